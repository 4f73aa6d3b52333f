// clang-format off
#include "mainwindow/mainwindowmodule.h"
