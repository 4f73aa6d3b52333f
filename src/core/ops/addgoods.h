#pragma once
// Goods (and works) put into rows wherever the user stands: the rows of the open warehouse
// document, the materials of the open repair or, for a picked work, the repair's works. The
// same routines are the call-backs of the goods selection window, of the goods and works books'
// pick button and of the barcode search; each asks where the user stands (the window layer
// installs the answer) and adds to a row of the same goods and price instead of a second row.
#include "platform/currency.h"

#include <QVariant>
#include <functional>

enum class TGoodsTarget {
    None,  // elsewhere: nothing is added
    DocumentRows,  // the warehouse page, its document tab
    RepairMaterials,  // the repair card, its materials tab
    RepairWorks  // the repair card, its works tab
};

// Where goods go now; installed by the main window (None without one). The warehouse of the
// open document's editor comes with it for the document rows.
struct TGoodsPlace {
    TGoodsTarget target = TGoodsTarget::None;
    QVariant documentWarehouse;  // the warehouse shown by the document's warehouse editor
};
using TGoodsPlaceProvider = std::function<TGoodsPlace()>;
void SetGoodsPlaceProvider(TGoodsPlaceProvider provider);
TGoodsPlace CurrentGoodsPlace();

// The open repair's write-off document for the warehouse ("R-<number>/S<warehouse>", dated
// today), created when it has none.
int GetRepairTMCDoc(int sthID);
// One goods line added to the current rows (a row of the same goods and price takes the
// quantity); a purchase price, when given, must match too and goes into a new row.
void AddPickedGoods(int sthID, int tmcID, Currency price, double quantity, const Currency* purchasePrice = nullptr);
// The goods the availability list (qrAvlTMC) stands on, one more: receipts take it at zero
// prices, write-offs at its price; transfers take nothing; the card takes it from the default
// warehouse only.
void AddGoodsByBarcode();
// An item picked in the works or goods book (its key; the book's dataset stands on it).
void PickForGridRow(const QVariant& key);
