#pragma once
// The goods chosen for the current material row of a repair (a row being edited or inserted)
// and the repair's write-off document it belongs to; the caller names the repair's materials.
#include "core/ops/goodstarget.h"
#include "platform/currency.h"

#include <functional>

// Writes goods, price and quantity into the current material row and puts it into the repair's
// document of the warehouse: the row stays in its document when that is the repair's document
// of the warehouse, goes into the repair's existing document of it otherwise; the row is left
// for the user to post. When the repair has no document of the warehouse yet, the document is
// created and the row written and posted in one transaction, so that neither stands alone.
void PutMaterialIntoRepairDoc(const TGoodsTarget& materials, int sthID, int tmcID, Currency price, double quantity);

// The sale price of goods in a warehouse as the availability list (qrAvlTMC) gives it, whatever
// the stock; 0 when the list has no row for them. The list is left closed and filtered again.
Currency AvailablePrice(int sthID, int tmcID);

// Runs a write of the current material row that may create the repair's document for it, in one
// transaction: when the write or the row's post fails, both are undone, a document created for
// the row is gone from the repair's documents and the row's pending change is cancelled. A write
// that can't begin or commit is reported as every failed write is; then the operation ends
// quietly (EAbort).
void WriteMaterialWithItsDocument(const TGoodsTarget& materials, const std::function<void()>& write);
