#pragma once
// The user's rights on a window's controls, found by their names, so that a right applies to a
// control as soon as the part that builds it exists.
#include "core/usrprm.h"

#include <QList>
#include <QStringList>

class QWidget;

// The logged-in user holds the right.
inline bool HeldRight(int right) { return CurrentUserRights->GetPrm(right); }

// Enables every control or menu item of that name under root.
void EnableNamed(QWidget& root, const char* name, bool enabled);
// Shows or hides the page of that name in whichever tab control under root holds it; a page
// that is hidden while shown gives way to the fallback (or the first page) first.
void ShowNamedPage(QWidget& root, const char* name, bool visible, QWidget* fallback);

// The application's window of that object name (the print dialog "frmPrn", the goods selection
// "frmTMCSel", ...), null while none exists.
QWidget* NamedWindow(const char* name);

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
