#pragma once
// Texts of the money pages.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs045, "Добавить ")
VLBRK_RESOURCESTRING(frm_rdm, rs004, "Нет разрешения.")
