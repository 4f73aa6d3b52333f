#pragma once
// Texts of the main window shown by its code.
#include "core/frm_dm_rs.h"
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs015, "Обработка, подождите...")
VLBRK_RESOURCESTRING(frm_main, rs039, "Вы действительно хотите выйти из %s ?")
VLBRK_RESOURCESTRING(frm_main, rs042, "Фильтр по полю ")
VLBRK_RESOURCESTRING(frm_main, rs043, "Необходимо добавить ремонт на вкладке <Список>.")
VLBRK_RESOURCESTRING(frm_main, rs073, "Ремонт был удален.")
// The count of repairs the list shows, in the status bar.
VLBRK_RESOURCESTRING(frm_main, rs901, "Ремонтов в списке: %d")
VLBRK_RESOURCESTRING(frm_main, rs902, "Не удалось создать папку %s.")
// The title of the statuses book's name column: the default name of a new status.
namespace frm_main {
inline const ResourceString& rs078 = NewStatusName;
}

// The repair card and its client and device fields.
VLBRK_RESOURCESTRING(frm_main, rs003, "Наим./ФИО")
VLBRK_RESOURCESTRING(frm_main, rs004, "Тел.")
VLBRK_RESOURCESTRING(frm_main, rs005, "EMail")
VLBRK_RESOURCESTRING(frm_main, rs006, "Адрес")
VLBRK_RESOURCESTRING(frm_main, rs007, "Скидка запч.(%)")
VLBRK_RESOURCESTRING(frm_main, rs008, "Скидка раб.(%)")
VLBRK_RESOURCESTRING(frm_main, rs009, "ИНН")
VLBRK_RESOURCESTRING(frm_main, rs010, "ОГРН")
VLBRK_RESOURCESTRING(frm_main, rs011, "Справочник: <Клиенты>")
VLBRK_RESOURCESTRING(frm_main, rs020, "Бренд")
VLBRK_RESOURCESTRING(frm_main, rs021, "Справочник: <Изготовитель>")
VLBRK_RESOURCESTRING(frm_main, rs031, "Заменить уже введенные данные о клиенте данными из справочника ?")
VLBRK_RESOURCESTRING(frm_main, rs035, "Тип")
VLBRK_RESOURCESTRING(frm_main, rs036, "Справочник: <Тип устройства>")
VLBRK_RESOURCESTRING(frm_main, rs047, "Гарантия до %0:s (осталось %1:s дней)")
VLBRK_RESOURCESTRING(frm_main, rs053, "Для подбора клиента заполните часть наименования/ФИО или(и) телефона.")
VLBRK_RESOURCESTRING(frm_main, rs066, "Заполните поле <Наименования/ФИО>.")
VLBRK_RESOURCESTRING(frm_main, rs067, "Заполните поле <Телефон>.")
VLBRK_RESOURCESTRING(frm_main, rs069, "Черный список")
VLBRK_RESOURCESTRING(frm_main, rs071, "Примечания")
VLBRK_RESOURCESTRING(frm_main, rs079, "Наименование банка")
VLBRK_RESOURCESTRING(frm_main, rs083, "КПП")
VLBRK_RESOURCESTRING(frm_main, rs084, "БИК")
VLBRK_RESOURCESTRING(frm_main, rs085, "№ кор. счета")
VLBRK_RESOURCESTRING(frm_main, rs086, "№ счета")
VLBRK_RESOURCESTRING(frm_main, rs099, "Папка с документацией на %s не найдена, создать?")
