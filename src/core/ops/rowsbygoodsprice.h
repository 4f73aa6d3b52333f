#pragma once
// A document's rows by goods and purchase price, for work that adds many lines to them (a file
// of goods lines): read once, kept current as rows are posted, answering what a walk through the
// rows would find first: the row of the goods at that price that comes first in the rows' present
// order, among the rows the dataset shows.
#include "platform/currency.h"
#include "platform/dataset/fieldtypes.h"

#include <QHash>
#include <QList>
#include <utility>

class TDataSet;

class TRowsByGoodsAndPrice {
public:
    explicit TRowsByGoodsAndPrice(TDataSet& rows) : m_rows(rows) {}

    // The 0-based row of the first row with the goods at the price; -1 when none.
    int Find(int goods, Currency price);
    // The rows' current row was just posted: a new row, or the row Find gave, edited.
    void Posted();

private:
    using Key = std::pair<int, qint64>;  // goods, price in ten-thousandths
    struct Entry {
        TBookmark bookmark;
        int row;  // where it was last seen; checked before use, since rows may move
    };
    Key currentKey() const;
    int rowOf(Entry& entry);
    void read();

    TDataSet& m_rows;
    QHash<Key, QList<Entry>> m_entries;
    bool m_read = false;
    Key m_found{0, 0};  // the key Find answered last with a row
    quint64 m_foundId = 0;  // that row's identity
};
