#pragma once
// The user's rights as pages apply them to their own controls: a right held, a control or a
// page enabled or shown by its name (so that a right applies to a control as soon as the part
// that builds it exists), and a window of its own found by its name.
#include "core/usrprm.h"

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
