#pragma once
// Texts of the main window shown by its code.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs015, "Обработка, подождите...")
VLBRK_RESOURCESTRING(frm_main, rs039, "Вы действительно хотите выйти из %s ?")
VLBRK_RESOURCESTRING(frm_main, rs042, "Фильтр по полю ")
VLBRK_RESOURCESTRING(frm_main, rs043, "Необходимо добавить ремонт на вкладке <Список>.")
VLBRK_RESOURCESTRING(frm_main, rs073, "Ремонт был удален.")
// The count of repairs the list shows, in the status bar.
VLBRK_RESOURCESTRING(frm_main, rs901, "Ремонтов в списке: %d")
