#pragma once
// The documents in the program: the report data module, the print dialog, the fiscal receipt
// window and the cash posting dialog take their places in the start; what they offer the
// windows goes through the command registry (btPrn opens the print dialog).
void InstallDocumentsModule();
