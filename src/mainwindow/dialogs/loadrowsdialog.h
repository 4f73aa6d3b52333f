#pragma once
// Rows from a text file for the warehouse page's receipts (btLoadTMC): the open dialog odLoadTMC
// chooses the file and, by its filter, the encoding; the import itself is core/ops/loadrows.h.
#include "core/ops/goodstarget.h"

class QFileDialog;

// The open dialog: UTF-16 or UTF-8 text files with tab separators.
QFileDialog* MakeLoadRowsDialog(QWidget* parent);
// The import into the document's rows: its header saved first (a new document asks), the file
// chosen, loaded, confirmed and written.
void LoadRowsFromFileDialog(const TGoodsTarget& document);
// Offers the import to the pages (Services::LoadRowsFromFile).
void InstallLoadRowsFromFile();
