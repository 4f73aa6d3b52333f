#pragma once
// Texts of the shared value helpers (the discount-by-sum box belongs to the main window's unit).
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs088, "Расчет % скидки по сумме")
VLBRK_RESOURCESTRING(frm_main, rs089, "Введите сумму")
