#pragma once
// A widget shown as a user sees it: on screen (and, when asked, the active window) and exposed
// before the test goes on.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

[[nodiscard]] inline bool ShowAndWait(QWidget* widget, bool activate = false)
{
    widget->show();
    if (activate) {
        widget->activateWindow();
        QApplication::setActiveWindow(widget);
    }
    return QTest::qWaitForWindowExposed(widget);
}

// Runs the steps once the dialog is the active modal window; closes it if the steps did not.
// The returned timer waits until then.
inline QTimer* whenShown(QDialog* dialog, const std::function<void()>& steps)
{
    auto* poll = new QTimer(dialog);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, steps] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        poll->stop();
        poll->deleteLater();
        struct Closer {
            QDialog* d;
            ~Closer()
            {
                if (d->isVisible())
                    d->reject();
            }
        } closer{dialog};
        steps();
    });
    poll->start();
    return poll;
}
