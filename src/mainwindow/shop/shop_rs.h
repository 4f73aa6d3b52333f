/*
 * Declares the shop page's message texts in the frm_main group, each under its resource name. The
 * sale messages take the sale number as %1, and the unpaid-sale question also takes the sum as %2.
 */
#pragma once
// Texts of the shop page.
#include "platform/i18n/resourcestring.h"

// These texts have no placeholders; rs934 and rs735 below are filled in with arg().
VLBRK_RESOURCESTRING(frm_main, rs074, "Товар в магазине не найден.")
VLBRK_RESOURCESTRING(frm_main, rs096, "Все")
VLBRK_RESOURCESTRING(frm_main, rs106, "Товары в наличии")
VLBRK_RESOURCESTRING(frm_main, rs107, "Наличие аналогов для")
VLBRK_RESOURCESTRING(frm_main, rs934,
                     "Продажа %1 записана без оплаты. Оплатить её можно позже: вкладка <Склад>, документ продажи, "
                     "вкладка <Деньги>, пункт <Остаток>.")
VLBRK_RESOURCESTRING(frm_main, rs735,
                     "Оплата продажи %1 на сумму %2 не принята.\nОтменить продажу? Товар вернётся на склад, документы продажи "
                     "будут удалены.\nИли оставить продажу неоплаченной: её можно оплатить позже (вкладка <Склад>, "
                     "документ продажи, вкладка <Деньги>, пункт <Остаток>).")
// The question's two buttons.
VLBRK_RESOURCESTRING(frm_main, rs736, "Отменить продажу")
VLBRK_RESOURCESTRING(frm_main, rs737, "Оставить неоплаченной")
