#pragma once
// The barcode search in the program: the start creates it (slot frmBCode) and it serves the
// pages' rows through the command registry (goodsservices.h): the warehouse document's rows and
// the repair's materials take goods by their barcode, into the rows the caller names.
class TfrmBCode;

// The window serves the pages: the services ScanGoodsIntoRows and ScanGoodsKey.
void ProvideBarcodeScans(TfrmBCode& search);

// Gives the start its frmBCode window, serving the pages once created.
void InstallBCodeWindow();
