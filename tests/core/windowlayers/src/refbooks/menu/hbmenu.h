// clang-format off
  #  include <mainwindow/list/repairlistpage.h>
#include "../../mainwindow/frm_main.h"
#include "refbooks/frm_hdbk.h"
