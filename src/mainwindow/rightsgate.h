#pragma once
// The main window's table of the controls the user's rights enable, found by their names in
// the window and in windows of their own, applied step by step by the shell. Commands are not
// here: a command declares its right where it is registered (coreui/commands.h).
#include "mainwindow/kit/rights.h"

#include <QList>
#include <QStringList>

// A control or menu item that one right enables, by its name.
struct TRightsGate {
    int step;  // the step of the user's rights it belongs to (TfrmMain::ApplyUserRights)
    const char* window;  // null: the main window; else the object name of a window of its own
    const char* name;  // the control's object name
    int right;
    bool enabledWithRight;  // false: enabled only without the right
};
// Every control the rights enable, in the order of their steps.
const QList<TRightsGate>& RightsGates();
// "window.name" of a gate ("name" for the main window's).
QString RightsGateTarget(const TRightsGate& gate);
// Applies the gates of one step under the main window and in the named windows; returns the
// targets found nowhere (their windows or pages are not built yet).
QStringList ApplyRightsGates(QWidget& mainWindow, int step);
