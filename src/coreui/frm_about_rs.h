#pragma once
// Texts of the About window.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_about, rs001, "О программе")
VLBRK_RESOURCESTRING(frm_about, rs002, "Проверить")
VLBRK_RESOURCESTRING(frm_about, rs003, "Software for repair service or workshop.")
VLBRK_RESOURCESTRING(frm_about, rs004, "Error open link.")
VLBRK_RESOURCESTRING(frm_about, rs005, "Версия")
