// clang-format off
// A sample for scripts/check-window-layers: 4 findings in this tree.
#include "documents/frm_prn.h"
#include "coreui/kit/moneyrow.h"
#include "mainwindow/kit/moneygrid.h"
// #include "mainwindow/frm_main.h"
const char* text = "mainwindow/frm_main.h";
