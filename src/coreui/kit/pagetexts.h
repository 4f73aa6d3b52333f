#pragma once
// Texts of the main window shown by the code of its shell and its pages, and by the books and
// documents opened from it; their names are the catalogue's keys.
#include "core/frm_dm_rs.h"
#include "core/frm_main_rs.h"
#include "platform/i18n/resourcestring.h"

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
VLBRK_RESOURCESTRING(frm_main, rs031, "Заменить уже введенные данные о клиенте данными из справочника ?")
VLBRK_RESOURCESTRING(frm_main, rs047, "Гарантия до %0:s (осталось %1:s дней)")
VLBRK_RESOURCESTRING(frm_main, rs053, "Для подбора клиента заполните часть наименования/ФИО или(и) телефона.")
VLBRK_RESOURCESTRING(frm_main, rs066, "Заполните поле <Наименования/ФИО>.")
VLBRK_RESOURCESTRING(frm_main, rs067, "Заполните поле <Телефон>.")
VLBRK_RESOURCESTRING(frm_main, rs099, "Папка с документацией на %s не найдена, создать?")

// The reference-book menu: column titles and window captions of the books.
VLBRK_RESOURCESTRING(frm_main, rs016, "Артикул")
VLBRK_RESOURCESTRING(frm_main, rs017, "Наименование")
VLBRK_RESOURCESTRING(frm_main, rs018, "Справочник: <Материалы>")
VLBRK_RESOURCESTRING(frm_main, rs019, "Справочник: <Свои реквизиты>")
VLBRK_RESOURCESTRING(frm_main, rs022, "Деталь комплекта")
VLBRK_RESOURCESTRING(frm_main, rs023, "Справочник: <Детали комплекта>")
VLBRK_RESOURCESTRING(frm_main, rs030, "Значение по умолчанию")
VLBRK_RESOURCESTRING(frm_main, rs040, "Неисправность")
VLBRK_RESOURCESTRING(frm_main, rs041, "Справочник: <Типовые неисправности>")
VLBRK_RESOURCESTRING(frm_main, rs044, "Справочник: <Прочие данные>")
VLBRK_RESOURCESTRING(frm_main, rs049, "Справочник: <Метки>")
VLBRK_RESOURCESTRING(frm_main, rs050, "Склад")
VLBRK_RESOURCESTRING(frm_main, rs051, "Справочник: <Склады>")
VLBRK_RESOURCESTRING(frm_main, rs052, "Справочник: <Назначение платежа>")
VLBRK_RESOURCESTRING(frm_main, rs068, "Магазин")
VLBRK_RESOURCESTRING(frm_main, rs070, "Сер. №")
VLBRK_RESOURCESTRING(frm_main, rs072, "Справочник: <Черный список сер. номеров>")
VLBRK_RESOURCESTRING(frm_main, rs076, "Справочник: <Статусы>")
VLBRK_RESOURCESTRING(frm_main, rs077, "Код")
VLBRK_RESOURCESTRING(frm_main, rs080, "Ед. изм.")
VLBRK_RESOURCESTRING(frm_main, rs081, "Код")
VLBRK_RESOURCESTRING(frm_main, rs082, "Справочник: <Ед. измерения>")
VLBRK_RESOURCESTRING(frm_main, rs097, "Модель")
VLBRK_RESOURCESTRING(frm_main, rs098, "Папка")
VLBRK_RESOURCESTRING(frm_main, rs100, "Справочник: <Папки с документацией на модели устройств>")
VLBRK_RESOURCESTRING(frm_main, rs101, "Примечание")
VLBRK_RESOURCESTRING(frm_main, rs102, "Справочник: <Примечания>")
VLBRK_RESOURCESTRING(frm_main, rs103, "Значения...")
VLBRK_RESOURCESTRING(frm_main, rs105, "Аналоги")

// The barcode search over the goods availability: the captions of the goods shown.
VLBRK_RESOURCESTRING(frm_main, rs054, "Артикул")
VLBRK_RESOURCESTRING(frm_main, rs055, "Наименование")
VLBRK_RESOURCESTRING(frm_main, rs056, "В наличии")
VLBRK_RESOURCESTRING(frm_main, rs057, "Цена")
VLBRK_RESOURCESTRING(frm_main, rs058, "Цена(закупка)")
