#pragma once
// Goods (and works) put into the rows the caller names: the rows of a warehouse document, the
// materials of a repair or, for a picked work, the repair's works. The same routines are the
// call-backs of the goods selection window, of the goods and works books' pick button and of
// the barcode search; each adds to a row of the same goods and price instead of a second row.
// The target's rows are opened for the time of the add when its page closed them meanwhile.
#include "core/ops/goodstarget.h"
#include "platform/currency.h"

#include <QVariant>

class TDataSet;

// The repair's write-off document for the warehouse ("R-<number>/S<warehouse>", dated today),
// created when it has none; the target's repair documents stand on it.
int GetRepairTMCDoc(const TGoodsTarget& materials, int sthID);
// One goods line added to the target's rows (a row of the same goods and price takes the
// quantity); a purchase price, when given, must match too and goes into a new row.
void AddPickedGoods(const TGoodsTarget& target, int sthID, int tmcID, Currency price, double quantity,
                    const Currency* purchasePrice = nullptr);
// The goods the availability list stands on, one more: a document's receipts take it at zero
// prices, its write-offs at its price, its transfers take nothing; a repair takes it from the
// default warehouse only.
void AddGoodsByBarcode(const TGoodsTarget& target, TDataSet& availability);
// An item picked in the works or goods book (its key; the book's dataset stands on it).
void PickForGridRow(const TGoodsTarget& target, const QVariant& key);
