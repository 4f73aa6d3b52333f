#pragma once
// The rows of a proxy's reply (kind 0), held whole in memory: the description of each column
// and the values of every row, read from the reply's bytes and kept there (a text or blob
// value is a view into them).
#include "platform/db/connection.h"
#include "platform/db/proxywire.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace db {

class TZProxySQL_ResultSetMetadata {
public:
    struct Column {
        QString name;
        QString declType;  // empty for expressions
        QString table;  // the table and column the values are read from; empty for expressions
        QString origin;
    };
    // Flag of a column read from a table's column: its table and column names follow.
    static constexpr quint8 FromTableColumn = 0x01;

    void read(ProxyReader& reader);
    int columnCount() const { return int(m_columns.size()); }
    // A column out of range reads as an expression without a name.
    const Column& column(int index) const;

private:
    std::vector<Column> m_columns;
};

class TZProxySQL_CachedResultSet {
public:
    // Reads the columns and rows that follow the reply's kind; the reader reads `reply`.
    TZProxySQL_CachedResultSet(const QByteArray& reply, ProxyReader& reader);

    const TZProxySQL_ResultSetMetadata& metadata() const { return m_metadata; }
    qsizetype rowCount() const { return m_rows; }

    // A value of a row; out of range reads as Null.
    ValueKind kind(qsizetype row, int column) const { return cell(row, column).kind; }
    qint64 int64(qsizetype row, int column) const;
    double real(qsizetype row, int column) const;
    QByteArrayView bytes(qsizetype row, int column) const;
    QVariant value(qsizetype row, int column) const;

private:
    struct Cell {
        ValueKind kind = ValueKind::Null;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;  // a text's or blob's bytes in the reply
        qsizetype size = 0;
    };
    const Cell& cell(qsizetype row, int column) const;

    QByteArray m_reply;
    TZProxySQL_ResultSetMetadata m_metadata;
    std::vector<Cell> m_cells;  // row by row
    qsizetype m_rows = 0;
};

}  // namespace db
