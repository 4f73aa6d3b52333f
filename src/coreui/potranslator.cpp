/*
 * Translates window texts through a PoCatalog. The free functions replace, in one widget or action
 * or in a whole widget tree, each text the catalogue translates, and skip anything flagged as
 * data. TPoTranslator is installed as an event filter on the application. It translates each
 * widget when polished, and actions added or changed later on widgets already polished. While
 * installed it also serves WindowTexts. InstallWindowTranslator hands install and uninstall to the
 * language setting as one callback.
 */
#include "potranslator.h"

#include "core/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBox>

namespace {
// A QPointer turns null once the translator is deleted, whether by uninstall or with the
// application object. current() and the destructor's comparison then see null, not a freed object.
QPointer<TPoTranslator> installedTranslator;

// Applies the catalogue's translation of a text, when it has one, through the setter.
template <typename Setter>
void translateText(const QString& text, const PoCatalog& catalogue, Setter set)
{
    if (text.isEmpty())
        return;
    // The text is passed as its own default. The setter runs only for a non-empty result that
    // differs, so untranslated texts cause no set call and no change events.
    const QString translated = catalogue.translate(text, text);
    if (!translated.isEmpty() && translated != text)
        set(translated);
}
}  // namespace

void TranslateActionTexts(QAction* action, const PoCatalog& catalogue)
{
    // A flagged action keeps all four texts as they are.
    if (action->property(DataTextProperty).toBool())
        return;
    translateText(action->text(), catalogue, [&](const QString& t) { action->setText(t); });
    // An action without its own tool tip shows its text, which is translated already.
    translateText(action->toolTip(), catalogue, [&](const QString& t) { action->setToolTip(t); });
    translateText(action->statusTip(), catalogue, [&](const QString& t) { action->setStatusTip(t); });
    translateText(action->whatsThis(), catalogue, [&](const QString& t) { action->setWhatsThis(t); });
}

void TranslateWidgetTexts(QWidget* widget, const PoCatalog& catalogue)
{
    if (widget->property(DataTextProperty).toBool())
        return;
    translateText(widget->windowTitle(), catalogue, [&](const QString& t) { widget->setWindowTitle(t); });
    translateText(widget->toolTip(), catalogue, [&](const QString& t) { widget->setToolTip(t); });
    translateText(widget->statusTip(), catalogue, [&](const QString& t) { widget->setStatusTip(t); });
    translateText(widget->whatsThis(), catalogue, [&](const QString& t) { widget->setWhatsThis(t); });
    translateText(widget->accessibleName(), catalogue, [&](const QString& t) { widget->setAccessibleName(t); });
    translateText(widget->accessibleDescription(), catalogue, [&](const QString& t) { widget->setAccessibleDescription(t); });

    // The text-bearing kinds are tried in turn and the first match wins, so only one of these
    // texts is handled per widget.
    if (auto* label = qobject_cast<QLabel*>(widget))
        translateText(label->text(), catalogue, [&](const QString& t) { label->setText(t); });
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        translateText(button->text(), catalogue, [&](const QString& t) { button->setText(t); });
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        translateText(group->title(), catalogue, [&](const QString& t) { group->setTitle(t); });
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        translateText(edit->placeholderText(), catalogue, [&](const QString& t) { edit->setPlaceholderText(t); });
    else if (auto* menu = qobject_cast<QMenu*>(widget))
        translateText(menu->title(), catalogue, [&](const QString& t) { menu->setTitle(t); });

    // The page texts are looked up through the widget; the bar of a tab widget is a separate child
    // handled by the next branch.
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            translateText(tabs->tabText(i), catalogue, [&](const QString& t) { tabs->setTabText(i, t); });
            translateText(tabs->tabToolTip(i), catalogue, [&](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(widget)) {
        // A tab bar of its own; the bar of a tab widget holds the same texts, translated already.
        for (int i = 0; i < bar->count(); ++i) {
            translateText(bar->tabText(i), catalogue, [&](const QString& t) { bar->setTabText(i, t); });
            translateText(bar->tabToolTip(i), catalogue, [&](const QString& t) { bar->setTabToolTip(i, t); });
        }
    } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
        // Titles kept by the model (item models, table widgets). Models that compute their titles
        // when asked translate them there (the program's grids through WindowText()).
        if (QAbstractItemModel* model = header->model()) {
            const Qt::Orientation orientation = header->orientation();
            // A horizontal header titles columns and a vertical one titles rows, so the count
            // comes from the matching dimension of the model.
            const int count = orientation == Qt::Horizontal ? model->columnCount() : model->rowCount();
            for (int i = 0; i < count; ++i) {
                // The display-role title and the tool-tip title are handled separately, each
                // through the model's setHeaderData.
                translateText(model->headerData(i, orientation).toString(), catalogue,
                              [&](const QString& t) { model->setHeaderData(i, orientation, t); });
                translateText(model->headerData(i, orientation, Qt::ToolTipRole).toString(), catalogue,
                              [&](const QString& t) { model->setHeaderData(i, orientation, t, Qt::ToolTipRole); });
            }
        }
    } else if (auto* box = qobject_cast<QToolBox*>(widget)) {
        for (int i = 0; i < box->count(); ++i) {
            translateText(box->itemText(i), catalogue, [&](const QString& t) { box->setItemText(i, t); });
            translateText(box->itemToolTip(i), catalogue, [&](const QString& t) { box->setItemToolTip(i, t); });
        }
    }

    // An action shared by several widgets is visited once per widget. Later visits change only
    // texts the catalogue still translates.
    const QList<QAction*> actions = widget->actions();
    for (QAction* action : actions)
        TranslateActionTexts(action, catalogue);
}

void TranslateWidgetTree(QWidget* root, const PoCatalog& catalogue)
{
    TranslateWidgetTexts(root, catalogue);
    // findChildren searches recursively, so grandchildren are covered, with the root handled
    // first.
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        TranslateWidgetTexts(child, catalogue);
}

// A null catalogue is a precondition error: catalogue() and eventFilter dereference it without a
// check.
TPoTranslator::TPoTranslator(std::unique_ptr<PoCatalog> catalogue) : m_catalogue(std::move(catalogue)) { Q_ASSERT(m_catalogue); }

TPoTranslator::~TPoTranslator()
{
    // Only the installed translator clears WindowTexts, so deleting one that was never installed
    // leaves the installed one serving.
    if (installedTranslator == this)
        WindowTexts::setTranslator({});
}

void TPoTranslator::install(std::unique_ptr<TPoTranslator> translator)
{
    // The previous translator is deleted first and its destructor clears WindowTexts. A null
    // translator or a missing application therefore leaves none installed.
    uninstall();
    if (!translator || !qApp)
        return;
    // Owned by the application object, so it goes when the application does.
    installedTranslator = translator.release();
    installedTranslator->setParent(qApp);
    // A filter on the application sees the events of every object, which is how every widget's
    // Polish event reaches eventFilter.
    qApp->installEventFilter(installedTranslator);
    const TPoTranslator* self = installedTranslator.data();
    // The lambda holds a raw pointer. The destructor clears WindowTexts while installedTranslator
    // still equals this, so the lambda does not outlive the object it calls.
    WindowTexts::setTranslator([self](const QString& text) { return self->catalogue().translate(text, text); });
}

// Deleting a null pointer does nothing, so uninstalling with none installed is harmless.
void TPoTranslator::uninstall() { delete installedTranslator.data(); }

TPoTranslator* TPoTranslator::current() { return installedTranslator.data(); }

bool TPoTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // Events of objects that are not widgets pass on untouched.
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Polish) {
        // Sent once, before the widget is first shown: its texts are set by then.
        TranslateWidgetTexts(widget, *m_catalogue);
    } else if (event->type() == QEvent::ActionAdded && widget->testAttribute(Qt::WA_WState_Polished)) {
        // An action added to a widget that is already translated.
        TranslateActionTexts(static_cast<QActionEvent*>(event)->action(), *m_catalogue);
    } else if (event->type() == QEvent::ActionChanged && widget->testAttribute(Qt::WA_WState_Polished)) {
        // Texts given to an action later (a translated text is not in the catalogue, so the
        // change this makes ends here).
        TranslateActionTexts(static_cast<QActionEvent*>(event)->action(), *m_catalogue);
    }
    // Events are never consumed; every widget still gets each event after its texts are
    // translated.
    return false;
}

void InstallWindowTranslator()
{
    // A null catalogue from the language setting means no translation, so the current translator
    // is removed.
    SetWindowTranslatorInstaller([](std::unique_ptr<PoCatalog> catalogue) {
        if (catalogue)
            TPoTranslator::install(std::make_unique<TPoTranslator>(std::move(catalogue)));
        else
            TPoTranslator::uninstall();
    });
}
