#pragma once
// Texts of the rules of works, materials, warehouse movement kinds, warehouse documents and
// goods.
#include "platform/i18n/resourcestring.h"

// Names of the movement kinds of a warehouse document.
VLBRK_RESOURCESTRING(frm_dm, rs008, "Оприходование")
VLBRK_RESOURCESTRING(frm_dm, rs009, "Списание")
VLBRK_RESOURCESTRING(frm_dm, rs058, "Списание в ремонт")
VLBRK_RESOURCESTRING(frm_dm, rs059, "Перемещение на склад")
VLBRK_RESOURCESTRING(frm_dm, rs060, "Оприходование(ремонт)")
VLBRK_RESOURCESTRING(frm_dm, rs071, "Списание(магазин)")

// Works and materials of a repair.
VLBRK_RESOURCESTRING(frm_dm, rs011, "Удалить <%s>?")
VLBRK_RESOURCESTRING(frm_dm, rs018, "Прежде чем добавлять работы необходимо сохранить данные.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs019, "Заполните поле <Наименование работы>.")
VLBRK_RESOURCESTRING(frm_dm, rs020, "Прежде чем добавлять материалы необходимо сохранить данные.%s Выполнить сохранение?")
VLBRK_RESOURCESTRING(frm_dm, rs021, "Заполните поле <Наименование материала>.")
VLBRK_RESOURCESTRING(frm_dm, rs022, "Работа: %0:s; Материалы: %1:s; Итого: %2:s; Деньги: %3:s")
VLBRK_RESOURCESTRING(frm_dm, rs052, "Нет разрешений для этой операции.")
VLBRK_RESOURCESTRING(frm_dm, rs057, "Остаток")

// Warehouse documents, their rows and goods.
VLBRK_RESOURCESTRING(frm_dm, rs023, "Удалить документ <%s>?")
VLBRK_RESOURCESTRING(frm_dm, rs026, "Сначала добавьте документ.")
VLBRK_RESOURCESTRING(frm_dm, rs027, "Заполните поле <Наименование ТМЦ>.")
VLBRK_RESOURCESTRING(frm_dm, rs045, ": %0:s; Сумма: %1:s; Деньги: %2:s")
VLBRK_RESOURCESTRING(frm_dm, rs062, "Артикул <%0:s> уже есть в справочнике.")
// The schema keeps no references, so the rules refuse to delete what documents still name.
VLBRK_RESOURCESTRING(frm_dm, rs073, "Склад <%s> указан в документах склада, удалить его нельзя.")
VLBRK_RESOURCESTRING(frm_dm, rs074, "ТМЦ <%s> есть в строках документов склада, удалить его нельзя.")

// The captions of a document's totals line are those of the warehouse page, so the texts keep
// that window's catalogue names.
inline const ResourceString TMCDocSumBuyCaption{"frm_main.rs110", "Сумма (закупка)"};
inline const ResourceString TMCDocSumMoveCaption{"frm_main.rs111", "Сумма (перемещ.)"};

// The flags of work, material and document rows: bit 0, bit 1.
VLBRK_RESOURCESTRING(frm_dm, rs063, "Проведен")
VLBRK_RESOURCESTRING(frm_dm, rs065, "Гарантия")
