#pragma once
// The quantity of a work, material or document row as the rules check it before the row is
// stored: above zero (a return is a movement kind of its own, not a negative row), and goods
// going out of a warehouse beyond its stock there asked about once, as a scanner's slip or a
// typo would otherwise go unseen.
#include <QString>
#include <QVariant>

class TDataSet;
namespace db {
class Database;
}

// 0 (or none) and negative quantities are refused with a message; the post stops.
void CheckRowQuantity(TDataSet& row);

// The counted stock of goods in a warehouse, leaving out one movement row (its key; Null: none).
double WarehouseStock(db::Database& database, int sthID, int tmcID, const QVariant& leftOutRow = QVariant());

// "В наличии N. Списать всё равно?" (or the question given, N as %1) when the quantity is above
// the stock; false when the user declines. Asked before a write begins, never inside one.
bool ConfirmOutgoingStock(db::Database& database, int sthID, int tmcID, double quantity, const QVariant& leftOutRow = QVariant(),
                          const QString& question = QString());

// A movement row being posted (fields TMCMvID, TMCDoc, TMC, Qnt): goods going out of the row's
// document's warehouse beyond its stock are asked about once, when the row is new or its goods
// or quantity changed; declined, the post stops. Not asked while a write is open or while a
// TStockAsked lives (the caller asked before its write began).
void ConfirmRowStock(TDataSet& row, db::Database& database);

class TStockAsked {
public:
    TStockAsked();
    ~TStockAsked();
    TStockAsked(const TStockAsked&) = delete;
    TStockAsked& operator=(const TStockAsked&) = delete;
    static bool Active();
};
