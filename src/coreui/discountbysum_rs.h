#pragma once
// Texts of the discount-by-sum question (they belong to the main window's unit).
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs088, "Расчет % скидки по сумме")
VLBRK_RESOURCESTRING(frm_main, rs089, "Введите сумму")
