/*
 * Shows or hides a tab only when its visibility actually differs, and ignores a negative index.
 */
#include "mainwindow/kit/tabshown.h"

#include <QTabWidget>

void SetTabShown(QTabWidget& tabs, int index, bool visible)
{
    if (index >= 0 && tabs.isTabVisible(index) != visible)
        tabs.setTabVisible(index, visible);
}
