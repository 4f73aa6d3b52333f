// clang-format off
#include "coreui/kit/analogues.h"
/* #include "mainwindow/kit/grids.h" is gone */
