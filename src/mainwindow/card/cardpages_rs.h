/*
 * Declares, through VLBRK_RESOURCESTRING, the card pages' texts in the frm_main group, each under
 * its code: column titles, reference-book captions and prompts for kit details. rs012 and rs017
 * hold the same text under two codes. rs034 keeps a %s placeholder that its user fills in.
 */
#pragma once
// Texts of the card's pages shown by their code.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs012, "Наименование")
VLBRK_RESOURCESTRING(frm_main, rs013, "Цена")
VLBRK_RESOURCESTRING(frm_main, rs014, "Справочник: <Работы>")
VLBRK_RESOURCESTRING(frm_main, rs017, "Наименование")
VLBRK_RESOURCESTRING(frm_main, rs029, "Добавить деталь комплекта")
VLBRK_RESOURCESTRING(frm_main, rs034, "Удалить <%s>?")
VLBRK_RESOURCESTRING(frm_main, rs037, "Редактировать деталь комплекта")
VLBRK_RESOURCESTRING(frm_main, rs038, "Введите новое наименование:")
VLBRK_RESOURCESTRING(frm_main, rs049, "Справочник: <Метки>")
VLBRK_RESOURCESTRING(frm_main, rs059, "Примечания")
VLBRK_RESOURCESTRING(frm_main, rs104, " - cписок значений")
