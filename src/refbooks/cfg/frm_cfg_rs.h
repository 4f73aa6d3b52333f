/*
 * Declares the frm_cfg resource strings, each a named text created through VLBRK_RESOURCESTRING.
 * The page builders read some of them through texts() to fill the page list, the radio groups and
 * the drop-down lists, where the order of the pointers passed sets the item order. The rest are
 * message, question and progress texts. rs034 to rs042 and rs046 are the page titles, handed to
 * the page list in the same order the pages are stacked. rs043 and rs902 hold %s where a value is
 * put in, and rs043 writes %% for a literal percent sign after it.
 */
#pragma once
// Texts of the settings window and its maintenance pages.
#include "platform/i18n/resourcestring.h"

// rs001 to rs006 read as the steps and outcome of a database optimisation: the demand for
// exclusive access, the confirmation, the progress stages and the closing report. rs014 to rs016
// do the same for merging records.
VLBRK_RESOURCESTRING(frm_cfg, rs001,
                     "Необходим монопольный доступ к БД. Закройте все другие запущенные копии программы и повторите попытку.")
VLBRK_RESOURCESTRING(frm_cfg, rs002, "Выполнить оптимизацию базы данных?")
VLBRK_RESOURCESTRING(frm_cfg, rs003, "Закрытие БД...")
VLBRK_RESOURCESTRING(frm_cfg, rs004, "Оптимизация БД...")
VLBRK_RESOURCESTRING(frm_cfg, rs005, "Подключени к БД...")
VLBRK_RESOURCESTRING(frm_cfg, rs006, "Оптимизация базы данных завершена.")
VLBRK_RESOURCESTRING(frm_cfg, rs012, "Товары")
VLBRK_RESOURCESTRING(frm_cfg, rs014,
                     "Для слияния записей необходим монопольный доступ. Закройте все другие запущенные копии программы и "
                     "повторите попытку.")
VLBRK_RESOURCESTRING(frm_cfg, rs015, "Отменить операцию будет невозможно. Выполнить слияние записей?")
VLBRK_RESOURCESTRING(frm_cfg, rs016, "Слияние записей завершено.")
VLBRK_RESOURCESTRING(frm_cfg, rs017, "Клиенты")
VLBRK_RESOURCESTRING(frm_cfg, rs018, "Работы")
VLBRK_RESOURCESTRING(frm_cfg, rs020, "по совпадениям с начала строки")
VLBRK_RESOURCESTRING(frm_cfg, rs021, "по совпадениям в любом месте строки")
VLBRK_RESOURCESTRING(frm_cfg, rs022, "фильтровать список по совпадениям с начала строки")
VLBRK_RESOURCESTRING(frm_cfg, rs023, "фильтровать список по совпадениям в любом месте строки")
VLBRK_RESOURCESTRING(frm_cfg, rs024, "не использовать фильтр списка")
VLBRK_RESOURCESTRING(frm_cfg, rs025, "Тип устройств")
VLBRK_RESOURCESTRING(frm_cfg, rs026, "Изготовитель")
VLBRK_RESOURCESTRING(frm_cfg, rs027, "EMail/EMail2SMS")
VLBRK_RESOURCESTRING(frm_cfg, rs028, "WhatsApp <Прямая связь>")
VLBRK_RESOURCESTRING(frm_cfg, rs029, "Услуги и товары")
VLBRK_RESOURCESTRING(frm_cfg, rs030, "Работы и товары")
VLBRK_RESOURCESTRING(frm_cfg, rs031, "Вся сумма одной позицией как услуга")
VLBRK_RESOURCESTRING(frm_cfg, rs032, "Вошедший в программу пользователь")
VLBRK_RESOURCESTRING(frm_cfg, rs033, "Мастер ремонта")
// The pages, in their order.
VLBRK_RESOURCESTRING(frm_cfg, rs034, "Нумерация")
VLBRK_RESOURCESTRING(frm_cfg, rs035, "Уведомления")
VLBRK_RESOURCESTRING(frm_cfg, rs036, "Поля со списком")
VLBRK_RESOURCESTRING(frm_cfg, rs037, "Разное")
VLBRK_RESOURCESTRING(frm_cfg, rs038, "Language")
VLBRK_RESOURCESTRING(frm_cfg, rs039, "Цвета")
VLBRK_RESOURCESTRING(frm_cfg, rs040, "Слияние записей справочника")
VLBRK_RESOURCESTRING(frm_cfg, rs041, "Фискальный регистратор")
VLBRK_RESOURCESTRING(frm_cfg, rs042, "Магазин")
VLBRK_RESOURCESTRING(frm_cfg, rs046, "Обслуживание БД")
VLBRK_RESOURCESTRING(frm_cfg, rs043,
                     "Выполнить переоценку всех товаров (материалов, запчастей) на %s%%? Отменить операцию будет невозможно.")
VLBRK_RESOURCESTRING(frm_cfg, rs044, "Переоценка завершена.")
VLBRK_RESOURCESTRING(frm_cfg, rs045, "Переоценка")
VLBRK_RESOURCESTRING(frm_cfg, rs047,
                     "Будут удалены все ремонты за указанный период, а также связанные с ними движения материалов по складу, "
                     "кассовые операции и файлы.")
VLBRK_RESOURCESTRING(frm_cfg, rs048, "Удаление...")
VLBRK_RESOURCESTRING(frm_cfg, rs049, "Не удалось удалить следующие файл(ы) ремонта №")
VLBRK_RESOURCESTRING(frm_cfg, rs050, "По умолчанию")
// A value the settings can't keep as typed.
VLBRK_RESOURCESTRING(frm_cfg, rs901, "Пароль SMTP не может начинаться или заканчиваться пробелом.")
VLBRK_RESOURCESTRING(frm_cfg, rs902, "Настройки не сохранены: %s")
