#pragma once
// The barcode search meets the card's materials here: the materials' barcode button and F10 on
// the card add the goods a scanned code names to the open repair's materials.
class QWidget;
class TCardMaterialsPage;
class TfrmBCode;
class TfrmMain;

// The card's barcode command, usable from now on.
void ConnectMaterialBarcodeSearch(TfrmMain& window);

// Runs the barcode search for the open repair, the search window in the bottom-right corner of
// the main window. With the goods selection switched off and a default warehouse set, each code
// handed over with F10 and the code confirmed on closing become materials from that warehouse at
// its price; otherwise the confirmed goods start a new material row whose warehouse and price
// the goods selection asks for.
void AddRepairMaterialsByBarcode(TCardMaterialsPage& page, TfrmBCode& search, const QWidget& mainWindow);
