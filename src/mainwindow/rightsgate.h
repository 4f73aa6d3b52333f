#pragma once
// The user's rights on a window's controls, found by their names, so that a right applies to a
// control as soon as the part that builds it exists.
#include "core/usrprm.h"

class QWidget;

// The logged-in user holds the right.
inline bool HeldRight(int right) { return CurrentUserRights->GetPrm(right); }

// Enables every control or menu item of that name under root.
void EnableNamed(QWidget& root, const char* name, bool enabled);
// Shows or hides the page of that name in whichever tab control under root holds it; a page
// that is hidden while shown gives way to the fallback (or the first page) first.
void ShowNamedPage(QWidget& root, const char* name, bool visible, QWidget* fallback);
