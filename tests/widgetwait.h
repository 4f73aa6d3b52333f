#pragma once
// A widget shown as a user sees it: on screen (and, when asked, the active window) and exposed
// before the test goes on.
#include <QApplication>
#include <QTest>
#include <QWidget>

[[nodiscard]] inline bool ShowAndWait(QWidget* widget, bool activate = false)
{
    widget->show();
    if (activate) {
        widget->activateWindow();
        QApplication::setActiveWindow(widget);
    }
    return QTest::qWaitForWindowExposed(widget);
}
