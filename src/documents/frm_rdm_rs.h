/*
 * Declares the report data module's translatable texts under the frm_rdm group: the captions of
 * works, materials, quantity and item kinds, and the messages that state what a document needs
 * before it can be printed or a receipt formed. rs021 takes two arguments, %0:s then %1:s (a
 * document number and a date), and rs040 one %s (the position's name), so whoever formats them
 * must pass matching arguments; every other text is used as it stands.
 */
#pragma once
// Texts of the report data module.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_rdm, rs001, "Выполненные работы")
VLBRK_RESOURCESTRING(frm_rdm, rs002, "Затраченные материалы")
VLBRK_RESOURCESTRING(frm_rdm, rs007,
                     "Для печати <Акт вып. работ> небходимо наличие статусов <Готово> (<Без ремонта>) и <Выданные>.")
VLBRK_RESOURCESTRING(frm_rdm, rs008, "Для печати <Гарантийный акт приемки> небходимо установить флажок <Гарантийный ремонт>")
VLBRK_RESOURCESTRING(frm_rdm, rs015, "Для печати <Акт приемки> необходимо наличие оплаты.")
VLBRK_RESOURCESTRING(frm_rdm, rs018, "Для печати <Акт вып. работ> необходимо наличие оплаты.")
VLBRK_RESOURCESTRING(frm_rdm, rs019, "Для печати <Акт приемки> необходимо отсуствие статуса <Выданные>.")
VLBRK_RESOURCESTRING(frm_rdm, rs037, "Все материалы должны быть привязаны к работам.")
VLBRK_RESOURCESTRING(frm_rdm, rs021, "Оплата по документу № %0:s от %1:s")
VLBRK_RESOURCESTRING(frm_rdm, rs023, "Сумма чека должна быть больше нуля.")
VLBRK_RESOURCESTRING(frm_rdm, rs024, "Документ склада должен быть списанием.")
VLBRK_RESOURCESTRING(frm_rdm, rs029, "Кол-во")
VLBRK_RESOURCESTRING(frm_rdm, rs030, "Товар")
VLBRK_RESOURCESTRING(frm_rdm, rs031, "Работа")
VLBRK_RESOURCESTRING(frm_rdm, rs032, "Услуга")
VLBRK_RESOURCESTRING(frm_rdm, rs033, "Ремонт")
VLBRK_RESOURCESTRING(frm_rdm, rs035, "Ед. измерения по умолчанию не найдена или не задана.")
VLBRK_RESOURCESTRING(frm_rdm, rs036, "Ед. измерения позиции чека ФР не найдена.")
VLBRK_RESOURCESTRING(frm_rdm, rs040, "Позиция чека \"%s\" с нулевым количеством имеет ненулевую сумму.")
