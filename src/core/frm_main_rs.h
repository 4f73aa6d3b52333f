#pragma once
// Texts of the main window that windows outside it show too: the busy text of long operations,
// and the column titles and captions of the books the settings window opens as the main window
// does (clients, works, device types, makers). Their names are the catalogue's keys.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs003, "Наим./ФИО")
VLBRK_RESOURCESTRING(frm_main, rs004, "Тел.")
VLBRK_RESOURCESTRING(frm_main, rs005, "EMail")
VLBRK_RESOURCESTRING(frm_main, rs006, "Адрес")
VLBRK_RESOURCESTRING(frm_main, rs007, "Скидка запч.(%)")
VLBRK_RESOURCESTRING(frm_main, rs008, "Скидка раб.(%)")
VLBRK_RESOURCESTRING(frm_main, rs009, "ИНН")
VLBRK_RESOURCESTRING(frm_main, rs010, "ОГРН")
VLBRK_RESOURCESTRING(frm_main, rs011, "Справочник: <Клиенты>")
VLBRK_RESOURCESTRING(frm_main, rs012, "Наименование")
VLBRK_RESOURCESTRING(frm_main, rs013, "Цена")
// The purchase price of a warehouse row (its column, and what the rules say of it).
VLBRK_RESOURCESTRING(frm_main, rs108, "Цена (закупка)")
VLBRK_RESOURCESTRING(frm_main, rs014, "Справочник: <Работы>")
VLBRK_RESOURCESTRING(frm_main, rs015, "Обработка, подождите...")
VLBRK_RESOURCESTRING(frm_main, rs020, "Бренд")
VLBRK_RESOURCESTRING(frm_main, rs021, "Справочник: <Изготовитель>")
VLBRK_RESOURCESTRING(frm_main, rs035, "Тип")
VLBRK_RESOURCESTRING(frm_main, rs036, "Справочник: <Тип устройств>")
VLBRK_RESOURCESTRING(frm_main, rs059, "Примечания")
VLBRK_RESOURCESTRING(frm_main, rs069, "Черный список")
VLBRK_RESOURCESTRING(frm_main, rs071, "Примечания")
VLBRK_RESOURCESTRING(frm_main, rs079, "Наименование банка")
VLBRK_RESOURCESTRING(frm_main, rs083, "КПП")
VLBRK_RESOURCESTRING(frm_main, rs084, "БИК")
VLBRK_RESOURCESTRING(frm_main, rs085, "№ кор. счета")
VLBRK_RESOURCESTRING(frm_main, rs086, "№ счета")
