#pragma once
// The fiscal register's measure unit of a receipt line: the line's own unit, else the program's
// default unit. The register refuses a line without one, so a sale checks its goods by this rule
// before anything is written, and the receipt rows take their units by it.
#include "platform/i18n/resourcestring.h"

#include <QString>
#include <QVariant>

VLBRK_RESOURCESTRING(frm_rdm, rs035,
                     "Ед. измерения по умолчанию не найдена или не задана. Задайте её в окне <Настройки>, "
                     "раздел <Разное>, поле <Ед. изм. по умолчанию>.")
VLBRK_RESOURCESTRING(frm_rdm, rs036, "Ед. измерения позиции чека ФР не найдена.")
VLBRK_RESOURCESTRING(frm_rdm, rs937,
                     "Для ед. измерения по умолчанию <%1> не задана ед. изм. в чеке ФР. Задайте её в окне <Настройки>, "
                     "раздел <Фискальный регистратор>, колонка <Ед.изм. в чеке ФР>.")

// The register's unit (code and name) of a line whose own unit key is unitKey (Null or empty:
// none); false with the message saying what is missing.
bool ReceiptLineUnit(const QVariant& unitKey, int& code, QString& name, QString& problem);
