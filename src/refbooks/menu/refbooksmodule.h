#pragma once
// The reference books in the program: the flat book, the tree book and the check-box picker take
// their places in the start; once the main window is there, the books' menu commands and the
// pages' book picker are registered (hbmenu.h).
void InstallRefBooksModule();
