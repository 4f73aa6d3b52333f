// clang-format off
#include "mainwindow/frm_main.h"
