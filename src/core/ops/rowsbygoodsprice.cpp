#include "core/ops/rowsbygoodsprice.h"

#include "core/valuehelpers.h"
#include "platform/dataset/dataset.h"

TRowsByGoodsAndPrice::Key TRowsByGoodsAndPrice::currentKey() const
{
    return {NvlInt(m_rows.FieldByName(QStringLiteral("TMC")).Value()),
            NvlCurr(m_rows.FieldByName(QStringLiteral("PrcIn")).Value()).raw()};
}

void TRowsByGoodsAndPrice::read()
{
    m_rows.FetchAll();
    const TField& goods = m_rows.FieldByName(QStringLiteral("TMC"));
    const TField& price = m_rows.FieldByName(QStringLiteral("PrcIn"));
    m_entries.clear();
    const int count = m_rows.RecordCount();
    m_entries.reserve(count);
    for (int row = 0; row < count; ++row)
        m_entries[Key{NvlInt(m_rows.RowValue(row, goods)), NvlCurr(m_rows.RowValue(row, price)).raw()}].append(
            Entry{m_rows.RowBookmark(row), row});
    m_read = true;
}

int TRowsByGoodsAndPrice::rowOf(Entry& entry)
{
    if (entry.row < 0 || entry.row >= m_rows.RowsLoaded() || m_rows.RowBookmark(entry.row).rowId != entry.bookmark.rowId)
        entry.row = m_rows.BookmarkRow(entry.bookmark);
    return entry.row;
}

int TRowsByGoodsAndPrice::Find(int goods, Currency price)
{
    if (!m_read)
        read();
    m_foundId = 0;
    const auto it = m_entries.find(Key{goods, price.raw()});
    if (it == m_entries.end())
        return -1;
    // Several rows of one goods and price: the one the rows show first.
    int first = -1;
    for (Entry& entry : *it) {
        const int row = rowOf(entry);
        if (row < 0) {
            // Rows read again behind this index's back: read it again too.
            m_read = false;
            return Find(goods, price);
        }
        if (first < 0 || row < first) {
            first = row;
            m_foundId = entry.bookmark.rowId;
        }
    }
    m_found = it.key();
    return first;
}

void TRowsByGoodsAndPrice::Posted()
{
    if (!m_read)
        return;
    // A filtered dataset may not show the row posted: read again when asked next.
    if (m_rows.Filtered()) {
        m_read = false;
        return;
    }
    const TBookmark bookmark = m_rows.GetBookmark();
    const Key key = currentKey();
    if (m_foundId != 0 && m_foundId == bookmark.rowId) {
        if (key == m_found)
            return;
        // The rules changed what the row was found by: it moves to its new key.
        QList<Entry>& old = m_entries[m_found];
        old.removeIf([&](const Entry& e) { return e.bookmark.rowId == bookmark.rowId; });
        if (old.isEmpty())
            m_entries.remove(m_found);
    }
    m_entries[key].append(Entry{bookmark, m_rows.CurrentRow()});
    m_foundId = 0;
}
