#pragma once
// Texts of the shop page.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs074, "Товар в магазине не найден.")
VLBRK_RESOURCESTRING(frm_main, rs096, "Все")
VLBRK_RESOURCESTRING(frm_main, rs106, "Товары в наличии")
VLBRK_RESOURCESTRING(frm_main, rs107, "Наличие аналогов для")
