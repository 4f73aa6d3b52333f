/*
 * An application-wide event filter turns Return or Enter on a focused, enabled, visible push
 * button into a click. InstallButtonKeys creates the filter once, as a child of the application
 * object.
 */
#include "coreui/buttonkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out so keypad Enter counts; Shift, Ctrl or any other
        // modifier lets the key pass through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        // A dialog's buttons take Enter themselves (their default is automatic there).
        if (!button || button->autoDefault() || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        // Returning true consumes the key, so no other widget receives it.
        return true;
    }
};
}  // namespace

void InstallButtonKeys()
{
    // The QPointer becomes null when the filter dies with the application object, allowing
    // installation for a later one.
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    installed = new EnterPressesButton(qApp);
    qApp->installEventFilter(installed);
}
