#pragma once
// What the pages ask of the goods windows through the command registry: the goods selection
// for a row, the barcode searches and the rows loaded from a file. Each names the rows the
// goods go into (goodstarget.h): the caller's own, never the page that happens to be shown.
#include "core/ops/goodstarget.h"
#include "coreui/commands.h"
#include "platform/currency.h"

class QWidget;

// One opening of the goods selection for a row.
struct TGoodsSelection {
    int goods = 0;  // in: the row's goods (0: a new row); out: the goods chosen
    int warehouse = 0;  // in and out
    double quantity = 1;  // in and out
    Currency price;  // in and out
    // A transfer: the row's purchase price comes back too, and no price is asked.
    Currency* purchasePrice = nullptr;
    bool warehouseChangeable = false;
    // Where goods added while the window stays open go (None: adding is not offered).
    TGoodsTarget addTo;
    bool askQuantity = true;  // false: no quantity is asked (price tags), quantity stays as it is
};

// Where the barcode search window stands: beside the anchor (its left edge at the anchor's,
// its middle at the anchor's middle), in the bottom-right corner of the anchor's window, or
// over the middle of the anchor's window.
enum class TBarcodeSearchPlace { BesideAnchor, AnchorWindowCorner, AnchorWindowCentre };

// One barcode search for rows.
struct TBarcodeScan {
    TGoodsTarget target;  // where the goods go
    int warehouse = 0;  // whose availability is searched
    const QWidget* anchor = nullptr;
    TBarcodeSearchPlace place = TBarcodeSearchPlace::BesideAnchor;
};

namespace Services {
// The goods selection: 1 when goods were chosen with OK.
inline constexpr TService<int(TGoodsSelection& selection)> SelectGoods{"SelectGoods"};
// The goods search of the tool bar: the goods selection only to look, nothing is picked.
inline constexpr TService<void()> SearchGoods{"SearchGoods"};
// The barcode search over the warehouse's availability: each code handed over with F10 and the
// goods confirmed on closing are added to the target (a document's receipts at zero prices,
// its write-offs at the goods' price, its transfers nothing; a repair from the default
// warehouse).
inline constexpr TService<void(const TBarcodeScan& scan)> ScanGoodsIntoRows{"ScanGoodsIntoRows"};
// The barcode search over the goods table: the goods confirmed, 0 for none.
inline constexpr TService<int(const TBarcodeScan& scan)> ScanGoodsKey{"ScanGoodsKey"};
// Rows loaded from a text file into the document's rows.
inline constexpr TService<void(const TGoodsTarget& document)> LoadRowsFromFile{"LoadRowsFromFile"};
}  // namespace Services
