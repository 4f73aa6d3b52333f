#pragma once
// Shop sales whose money was not taken, where the cashier looks (the shop and the cash pages):
// a note naming each owed sale and what it still owes, and where to take its money (the sale's
// document on the warehouse page, its money page's "Остаток"). Hidden while nothing is owed; it
// reads the sales again when shown and when this copy writes sales, their rows or money.
#include <QLabel>

class TTableWatch;

class TOwedSalesNote : public QLabel {
    Q_OBJECT
public:
    explicit TOwedSalesNote(QWidget* parent = nullptr);

    // Reads the owed sales and shows them (hidden when none).
    void Reload();

private:
    TTableWatch* m_watch = nullptr;
};
