#pragma once
// A sale of the shop's basket. The documents are written all or nothing: the shop document,
// one write-off document per warehouse and the basket's lines, so that a line the rules refuse
// never leaves earlier lines written off while the basket still holds them (selling again would
// write them off twice). The money follows once the documents are stored, with the cashier's
// dialog open and no write transaction held meanwhile.
//
// A sale and its money are one outcome: a sale whose money was not taken is either undone
// whole (UndoShopSale) or stays owed. Owed is what the stored rows say (the sale's lines come to
// more than its money), so a sale written before a crash of the cashier's dialog is owed and
// shown so, with nothing to mark or to clear (OwedShopSales).
#include "platform/currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
namespace db {
class Database;
}

struct TShopSale {
    int shopDocID = 0;
    QString number;  // "T-<key>"
    QDateTime date;  // the shop document's
    Currency sum;  // Σ of the lines' amounts, each rounded to the kopeck as the receipt rounds it
};

// What the sale's receipt needs, checked before anything is written: with the register in use,
// every goods item of the basket needs the register's unit (its own or the default one). The
// message saying what is missing and where to set it; empty when nothing is.
QString ShopSaleReceiptProblem(TDataSet& basket);

// Goods the basket takes out of a warehouse beyond its stock there, asked once for each goods
// item and warehouse ("В наличии N. Продать всё равно?") before anything is written; false when
// the cashier declines.
bool ConfirmShopSaleStock(TDataSet& basket);

// What a stored sale comes to (its counted lines, each rounded as the receipt rounds it) and
// the money recorded for it so far; a sale left unpaid is paid later from its documents.
struct TShopSaleBalance {
    Currency total;
    Currency paid;
    Currency Remainder() const { return total - paid; }
};
TShopSaleBalance ShopSaleBalance(const QVariant& shopDocID);

// A sale whose money falls short of what it comes to.
struct TOwedShopSale {
    int shopDocID = 0;
    QString number;  // "T-<key>"
    QDateTime date;
    TShopSaleBalance balance;
};
// Every owed sale, oldest first.
QList<TOwedShopSale> OwedShopSales(db::Database& database);

// Undoes a sale whose money was not taken, in one transaction: its goods lines, its write-off
// documents and the shop document go, and the goods are back in stock. Raises EAppError (in the
// session's language) when money was recorded for the sale meanwhile, or it is gone; nothing
// is removed then.
void UndoShopSale(const QVariant& shopDocID);

// Writes the basket (SthID, TMCID, Qnt, Prc, Wrnt, WrntUnt per line) as one sale through the
// data module's shop datasets and their rules: the shop document numbered "T-<key>", for each
// warehouse of the lines the write-off document "T-<key>/S<warehouse key>", each line a posted
// goods line (Flgs 1) of its warehouse's document. A line the rules or the database refuse undoes
// the whole sale; the refusal has been shown (or is raised) and the basket is left as it was.
TShopSale WriteShopSale(TDataSet& basket);

// The sale's money row, Dt now, the sum, the note "<caption>, № <number> (<date and time>)", the
// sale's shop document and the user's default purpose for other operations, put in front of the
// cashier: 1 posts it with Dt now again, anything else cancels it (the sale's documents stay, to
// be undone or left owed by the caller). False when no money row was stored: cancelled, or its
// write failed (reported by the dataset).
bool RecordShopSaleMoney(const TShopSale& sale, const QString& caption, const std::function<int(TDataSet& money)>& cashier);

// The sale's money note: "<caption>, № <number> (<date and time>)".
QString ShopSaleNote(const TShopSale& sale, const QString& caption);
