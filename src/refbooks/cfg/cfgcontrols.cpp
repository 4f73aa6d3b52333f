/*
 * Walks the settings table once in each direction and matches each setting to a descendant widget
 * by its control name. std::visit opens the member pointer of each entry, and if constexpr picks
 * the handling by the member's type, so each type is tried only against the controls that suit it.
 * A name containing ';' is a list of radio buttons and is handled apart from the single-control
 * case.
 */
#include "refbooks/cfg/cfgcontrols.h"

#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "platform/nullvalue.h"
#include "refbooks/cfg/radiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Searches all descendants of the window, not only its direct children, for a widget with that
// object name.
QWidget* control(QWidget& window, const QString& name) { return window.findChild<QWidget*>(name); }

// A number into the control that holds it; false when it is no such control.
bool showNumber(QWidget* widget, int value)
{
    // For a drop-down list, an index out of range clears the selection (value 5 in a three-item
    // list shows nothing selected); for a lookup editor, a key of 0 is shown as no key.
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value);
    else if (auto* list = qobject_cast<QComboBox*>(widget))
        list->setCurrentIndex(value >= 0 && value < list->count() ? value : -1);
    else if (auto* group = qobject_cast<TRadioGroup*>(widget))
        group->SetItemIndex(value);
    else if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(widget))
        lookup->SetKeyValue(value == 0 ? QVariant() : QVariant(value));
    else
        return false;
    return true;
}

int takeNumber(QWidget* widget, int unchanged)
{
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return spin->value();
    if (auto* list = qobject_cast<QComboBox*>(widget))
        return list->currentIndex();
    if (auto* group = qobject_cast<TRadioGroup*>(widget))
        return group->ItemIndex();
    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(widget)) {
        const QVariant key = lookup->KeyValue();
        return IsNullValue(key) ? 0 : key.toInt();
    }
    // A control of none of these kinds gives back the setting's value unchanged.
    return unchanged;
}

QList<QRadioButton*> radioList(QWidget& window, const char* names)
{
    QList<QRadioButton*> buttons;
    for (const QString& name : QString::fromLatin1(names).split(QLatin1Char(';')))
        buttons << window.findChild<QRadioButton*>(name);
    return buttons;
}

}  // namespace

void ShowSettingsInControls(const TCfgSettings& cfg, QWidget& window)
{
    for (const TCfgSettingKey& entry : CfgSettingKeys()) {
        const QString name = QLatin1String(entry.control);
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(cfg.*member)>;
                const T& value = cfg.*member;
                if (name.contains(QLatin1Char(';'))) {
                    if constexpr (std::is_same_v<T, int>) {
                        const QList<QRadioButton*> buttons = radioList(window, entry.control);
                        for (int i = 0; i < buttons.size(); ++i)
                            if (buttons.at(i)) {
                                // A checked auto-exclusive button refuses to be unchecked;
                                // switching that off lets every button be set, so a value of 0
                                // leaves all of them unchecked. With a value of 2, only the second
                                // button is checked.
                                buttons.at(i)->setAutoExclusive(false);
                                buttons.at(i)->setChecked(value == i + 1);
                                buttons.at(i)->setAutoExclusive(true);
                            }
                    }
                    return;
                }
                QWidget* widget = control(window, name);
                if (!widget)
                    return;
                if constexpr (std::is_same_v<T, bool>) {
                    if (auto* box = qobject_cast<QCheckBox*>(widget))
                        box->setChecked(value);
                } else if constexpr (std::is_same_v<T, int>) {
                    showNumber(widget, value);
                } else if constexpr (std::is_same_v<T, QString>) {
                    if (auto* edit = qobject_cast<QLineEdit*>(widget))
                        edit->setText(value);
                } else {
                    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(widget))
                        lookup->SetKeyValue(value);
                }
            },
            entry.field);
    }
}

void TakeSettingsFromControls(TCfgSettings& cfg, QWidget& window)
{
    for (const TCfgSettingKey& entry : CfgSettingKeys()) {
        const QString name = QLatin1String(entry.control);
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(cfg.*member)>;
                T& value = cfg.*member;
                if (name.contains(QLatin1Char(';'))) {
                    if constexpr (std::is_same_v<T, int>) {
                        const QList<QRadioButton*> buttons = radioList(window, entry.control);
                        // If any button is not found, the setting is left unchanged; otherwise
                        // none checked gives 0 and a checked button gives its position.
                        if (!buttons.contains(nullptr)) {
                            value = 0;
                            for (int i = 0; i < buttons.size(); ++i)
                                if (buttons.at(i)->isChecked())
                                    value = i + 1;
                        }
                    }
                    return;
                }
                QWidget* widget = control(window, name);
                if (!widget)
                    return;
                if constexpr (std::is_same_v<T, bool>) {
                    if (auto* box = qobject_cast<QCheckBox*>(widget))
                        value = box->isChecked();
                } else if constexpr (std::is_same_v<T, int>) {
                    // The setting's own value is passed in, so a control of an unknown kind keeps
                    // it.
                    value = takeNumber(widget, value);
                } else if constexpr (std::is_same_v<T, QString>) {
                    // Only Normal echo mode trims; in the password modes the text is kept exactly.
                    if (auto* edit = qobject_cast<QLineEdit*>(widget))
                        value = edit->echoMode() == QLineEdit::Normal ? edit->text().trimmed() : edit->text();
                } else {
                    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(widget)) {
                        const QVariant key = lookup->KeyValue();
                        // A Null key and a key of 0 are both stored as Null.
                        value = IsNullValue(key) || key.toInt() == 0 ? QVariant() : QVariant(key.toInt());
                    }
                }
            },
            entry.field);
    }
}
