#pragma once
// Report names of the print dialog that the rights of the users window show as well.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_prn, rs005, "5. Наличие на складе")
VLBRK_RESOURCESTRING(frm_prn, rs006, "6. Оборот по складу за период")
VLBRK_RESOURCESTRING(frm_prn, rs007, "7. Принятые за период")
VLBRK_RESOURCESTRING(frm_prn, rs008, "8. По мастерам и статусам")
VLBRK_RESOURCESTRING(frm_prn, rs013, "13. По исполнителям и статусу за период")
VLBRK_RESOURCESTRING(frm_prn, rs018, "18. Подробно по исполнителям и статусу за период")
VLBRK_RESOURCESTRING(frm_prn, rs019, "19. Исполнители и ремонты")
