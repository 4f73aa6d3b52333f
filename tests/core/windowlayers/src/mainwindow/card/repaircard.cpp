// clang-format off
#include "mainwindow/kit/gridpage.h"
#include "mainwindow/frm_main.h"
