#pragma once
// The reference books in the program: the flat book, the tree book, the check-box picker and the
// settings window take their places in the start (the settings window's command tbCfg with it);
// once the main window is there, the books' menu commands and the pages' book picker are
// registered (hbmenu.h).
void InstallRefBooksModule();
