#pragma once
// Texts of the data module: the names of the system statuses and of the warranty units,
// which the interface language writes into the database at start.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_dm, rs001, "Принят")
VLBRK_RESOURCESTRING(frm_dm, rs002, "На согласовании")
VLBRK_RESOURCESTRING(frm_dm, rs003, "Ожидание запчастей")
VLBRK_RESOURCESTRING(frm_dm, rs004, "В ремонте")
VLBRK_RESOURCESTRING(frm_dm, rs005, "Готово")
VLBRK_RESOURCESTRING(frm_dm, rs006, "Выданные")
VLBRK_RESOURCESTRING(frm_dm, rs007, "Без ремонта")
VLBRK_RESOURCESTRING(frm_dm, rs040, "Заявка")
VLBRK_RESOURCESTRING(frm_dm, rs041, "Сделано на месте")
VLBRK_RESOURCESTRING(frm_dm, rs066, "дней")
VLBRK_RESOURCESTRING(frm_dm, rs067, "мес.")

// Connection checks.
VLBRK_RESOURCESTRING(frm_dm, rs030, "Error connecting to database.")
VLBRK_RESOURCESTRING(frm_dm, rs031, "Invalid database version.")
VLBRK_RESOURCESTRING(frm_dm, rs050, "БД недоступна для записи. Проверьте права доступа на папку программы и файлы в ней.")
