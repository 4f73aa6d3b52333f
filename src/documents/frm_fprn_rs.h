#pragma once
// Texts of the fiscal receipt window (the print dialog shows its error text too).
#include "core/fiscalreceipts.h"  // frm_fprn.rs003, the receipt word of the notes
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_fprn, rs001, "Печать чека")
VLBRK_RESOURCESTRING(frm_fprn, rs002, "Ошибка ФР.")
VLBRK_RESOURCESTRING(frm_fprn, rs004, "Наличными")
VLBRK_RESOURCESTRING(frm_fprn, rs005, "Безналичными")
