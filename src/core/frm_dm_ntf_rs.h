#pragma once
// Texts of the data module's notifications: the send states the lists show.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_dm, rs035, "Ожидание")
VLBRK_RESOURCESTRING(frm_dm, rs036, "Обработка")
VLBRK_RESOURCESTRING(frm_dm, rs037, "Отправлено")
VLBRK_RESOURCESTRING(frm_dm, rs038, "Ошибка")
