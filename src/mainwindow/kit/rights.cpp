/*
 * Applies user rights to controls by object name: it enables every widget and action with a given
 * name, shows or hides a page in whichever tab control holds it, and finds a top-level window by
 * name. Each lookup walks the object tree anew on every call, so a control built after an earlier
 * call is still found on the next one.
 */
#include "mainwindow/kit/rights.h"

#include "controls/wudlopagecontrol.h"
#include "mainwindow/kit/tabshown.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QWidget>

void EnableNamed(QWidget& root, const char* name, bool enabled)
{
    const QString objectName = QLatin1String(name);
    for (QWidget* w : root.findChildren<QWidget*>(objectName))
        w->setEnabled(enabled);
    for (QAction* a : root.findChildren<QAction*>(objectName))
        a->setEnabled(enabled);
}

void ShowNamedPage(QWidget& root, const char* name, bool visible, QWidget* fallback)
{
    QWidget* page = root.findChild<QWidget*>(QLatin1String(name));
    if (!page)
        return;
    // Every tab control under root is asked about the page; those that do not hold it return index
    // -1 and are skipped.
    for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
        const int index = tabs->indexOf(page);
        if (index < 0)
            continue;
        // The current page is moved away before its tab is hidden. The fallback is used only when
        // this tab control holds it, else page 0 is used. A TwudloPageControl is switched through
        // SetActivePage instead of setCurrentWidget.
        if (!visible && tabs->currentWidget() == page) {
            QWidget* target = fallback && tabs->indexOf(fallback) >= 0 ? fallback : tabs->widget(0);
            if (auto* pc = qobject_cast<TwudloPageControl*>(tabs))
                pc->SetActivePage(target);
            else
                tabs->setCurrentWidget(target);
        }
        SetTabShown(*tabs, index, visible);
    }
}

QWidget* NamedWindow(const char* name)
{
    const QString objectName = QLatin1String(name);
    // Only top-level widgets are searched, and the first one whose object name matches is
    // returned.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}
