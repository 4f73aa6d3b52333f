#pragma once
// The goods tree book as the main window's pages open it to choose goods for a row.
#include "coreui/bookrequest.h"

// The goods tree book over the goods table (settings section "TMCHB"), positioned on a goods
// item, editable with the goods book's right.
TCardBookRequest GoodsBookRequest(int initialKey);
