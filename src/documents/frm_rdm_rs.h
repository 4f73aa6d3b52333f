#pragma once
// Texts of the report data module.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_rdm, rs001, "Выполненные работы")
VLBRK_RESOURCESTRING(frm_rdm, rs002, "Затраченные материалы")
VLBRK_RESOURCESTRING(frm_rdm, rs007, "Для печати <Акт вып. работ> небходимо наличие статусов <Готово> (<Без ремонта>) и <Выданные>.")
VLBRK_RESOURCESTRING(frm_rdm, rs008, "Для печати <Гарантийный акт приемки> небходимо установить флажок <Гарантийный ремонт>")
VLBRK_RESOURCESTRING(frm_rdm, rs015, "Для печати <Акт приемки> необходимо наличие оплаты.")
VLBRK_RESOURCESTRING(frm_rdm, rs018, "Для печати <Акт вып. работ> необходимо наличие оплаты.")
VLBRK_RESOURCESTRING(frm_rdm, rs019, "Для печати <Акт приемки> необходимо отсуствие статуса <Выданные>.")
VLBRK_RESOURCESTRING(frm_rdm, rs037, "Все материалы должны быть привязаны к работам.")
