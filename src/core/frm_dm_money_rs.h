#pragma once
// Texts of the rules of money rows and payment purposes.
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_dm, rs017, "Прежде чем добавлять прочие данные необходимо сохранить ремонт.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs025, "Прежде чем добавлять позиции необходимо сохранить документ.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs042, "Приход")
VLBRK_RESOURCESTRING(frm_dm, rs043, "Расход")
VLBRK_RESOURCESTRING(frm_dm, rs072, "Назначение платежа используется в настройках по умолчанию.")
VLBRK_RESOURCESTRING(frm_dm, rs920, "Заполните поле <Сумма>.")
// The check of stored default payment purposes (a programming message, not translated).
inline constexpr const char* DfltDestPayUnsupportedType = "DfltDestPay_Check: Unsupported variant type";
