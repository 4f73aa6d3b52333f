/*
 * Translatable texts of the work-to-material link dialog, filled by argument.
 */
#pragma once
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_lnkwrkmat, rs001, "Изменить стомость работы с %0:s на %1:s")
VLBRK_RESOURCESTRING(frm_lnkwrkmat, rs002, "Стоимость работы %s")
