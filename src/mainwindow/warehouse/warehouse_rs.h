#pragma once
// Texts of the warehouse documents page: the titles of the rows' purchase columns and the
// money page's add item.
#include "core/frm_dm_works_rs.h"
#include "core/frm_main_rs.h"
#include "platform/i18n/resourcestring.h"

VLBRK_RESOURCESTRING(frm_main, rs045, "Добавить ")
VLBRK_RESOURCESTRING(frm_main, rs109, "Цена (перемещ.)")
// The sums' titles are the totals line's captions.
namespace frm_main {
inline const ResourceString& rs110 = TMCDocSumBuyCaption;
inline const ResourceString& rs111 = TMCDocSumMoveCaption;
}  // namespace frm_main
