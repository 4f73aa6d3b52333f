#pragma once
// The barcode search meets the warehouse page here: its barcode button and F10 add the goods a
// scanned code names to the rows of the open document.
class TfrmBCode;
class TQuery;
class TfrmMain;
class TWarehousePage;

// The warehouse page's barcode command, usable from now on.
void ConnectGoodsBarcodeSearch(TfrmMain& window);

// Runs the barcode search for the open document of the page: each code handed over with F10 and
// the code confirmed on closing become rows (receipts at zero prices, write-offs at the goods'
// price, transfers nothing).
void AddDocumentRowsByBarcode(TWarehousePage& page, TfrmBCode& search);

// The barcode search over the warehouse's availability (article, name, stock, prices; a 3-second
// countdown): each code handed over with F10 and the goods confirmed on closing are added to the
// rows or materials where the user stands. The list must be opened for any stock.
void AddGoodsFromAvailabilityByBarcode(TfrmBCode& search, TQuery& avl, int warehouse);
