/*
 * Finds the label that names a widget, or a part of it, among the widget's siblings, with its
 * mnemonic removed.
 */
#include "controls/buddylabel.h"

#include <QLabel>
#include <QRegularExpression>

QString BuddyLabelText(const QWidget& widget, const QWidget* part)
{
    const QWidget* beside = widget.parentWidget();
    if (!beside)
        return QString();
    for (const QLabel* label : beside->findChildren<QLabel*>()) {
        if (label->buddy() != &widget && (!part || label->buddy() != part))
            continue;
        // Each "&x" becomes "x": "&Name:" gives "Name:", and "&&" gives "&".
        static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
        return QString(label->text()).replace(mnemonic, QStringLiteral("\\1"));
    }
    return QString();
}
