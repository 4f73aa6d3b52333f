#pragma once
// The main window of a bench on the connected bench database: the rights applied, shown at a
// common size and exposed, so that its list's grid has painted its first screen.
#include "common/benchprogram.h"
#include "mainwindow/frm_main.h"

#include <QApplication>

inline TfrmMain* ShowBenchMainWindow()
{
    ConnectBenchDataModule();
    auto* window = new TfrmMain;
    window->ApplyUserRights(true);
    window->resize(1280, 800);
    window->show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    return window;
}
