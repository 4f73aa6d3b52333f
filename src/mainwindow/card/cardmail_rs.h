#pragma once
// Texts of the mail to the client that the card prepares.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs024, "Адрес электроной почты не задан.")
VLBRK_RESOURCESTRING(frm_main, rs025, "Ремонт ")
VLBRK_RESOURCESTRING(frm_main, rs026, "Уважаемый")
VLBRK_RESOURCESTRING(frm_main, rs027, "Уведомляем Вас о ходе ремонта аппарата")
VLBRK_RESOURCESTRING(frm_main, rs028, "Windows сообщает об ошибке: ")
