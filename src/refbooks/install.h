#pragma once
// Gives the start its reference books: the flat book (slot frmHdBk), the tree book (frmTreeHB),
// the users window (frmUsrs) and the check-box picker (frmHBChkBxs). The tree book's slot comes after the main window's,
// so mainFormReady then gets the main form (to install what the books offer it).
#include <functional>

class QWidget;

void InstallReferenceBookWindows(std::function<void(QWidget* mainForm)> mainFormReady = {});
