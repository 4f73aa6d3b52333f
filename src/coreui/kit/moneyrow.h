#pragma once
// Storing a money row that the user paid or a fiscal receipt was printed for, shared by the main
// window's money pages and the documents' receipt window, and the amount as the money menus and
// the question write it.
#include "platform/currency.h"

#include <QString>

class TDataSet;

// An amount as the money menus write it: the general number form, a blank, the currency symbol.
QString MenuAmountText(Currency amount);

// Stores a money row the user has paid or a fiscal receipt was printed for (a row being added
// or edited): a write that fails (a busy file, a rule) keeps the row as it stands, note and all,
// and asks whether to try again. False when the user chose not to: the row is still being
// edited where it was, never cancelled.
bool StoreMoneyRow(TDataSet& money);
