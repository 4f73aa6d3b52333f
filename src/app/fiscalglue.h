#pragma once
// The fiscal receipt window and the cash posting dialog meet the main window's money pages here,
// so that neither side includes the other's headers.

// The receipt window records a printed payment through the main window's money pages.
void InstallFiscalMoneyBridge();
// The card's cash posting button opens the cash posting dialog (once the dialog exists).
void InstallCashPostingIntoPages();
