/*
 * Reads one reply's result set into memory: first the column descriptions through the metadata's
 * read, then rows × columns cells in row order, each led by a 32-bit type code. Integers and reals
 * are copied into their cell, while text and blob cells keep only the offset and size of their
 * bytes, so m_reply must hold the very bytes the reader walks. Every accessor goes through cell(),
 * which turns an out-of-range row or column into a shared Null cell, and converts between kinds on
 * request.
 */
#include "zproxysql_resultset.h"

namespace db {

void TZProxySQL_ResultSetMetadata::read(ProxyReader& reader)
{
    // A column takes at least its flags and the lengths of its name and declared type.
    const qint32 count = reader.count("the columns", 1 + 4 + 4);
    // Cleared first so that reading again replaces the columns instead of appending to them.
    m_columns.clear();
    m_columns.reserve(size_t(count));
    for (qint32 c = 0; c < count; ++c) {
        Column column;
        const quint8 flags = reader.int8();
        column.name = reader.text();
        column.declType = reader.text();
        // Only a flagged column carries table and origin, e.g. flags 0x00 reads two texts and 0x01
        // reads four; the others leave both empty.
        if (flags & FromTableColumn) {
            column.table = reader.text();
            column.origin = reader.text();
        }
        m_columns.push_back(std::move(column));
    }
}

const TZProxySQL_ResultSetMetadata::Column& TZProxySQL_ResultSetMetadata::column(int index) const
{
    // A reference has to outlive the call, so out-of-range indexes share this one empty Column.
    static const Column none;
    return index >= 0 && index < columnCount() ? m_columns[size_t(index)] : none;
}

TZProxySQL_CachedResultSet::TZProxySQL_CachedResultSet(const QByteArray& reply, ProxyReader& reader) : m_reply(reply)
{
    m_metadata.read(reader);
    const int columns = m_metadata.columnCount();
    // A row takes at least the type of each of its values.
    const qint32 rows = reader.count("the rows", qsizetype(columns) * 4);
    // With no columns, rows × columns is 0 and no cell would be read, so rows would pass
    // unchecked.
    if (columns == 0 && rows > 0)
        ProxyReader::damaged(QStringLiteral("%1 rows without columns").arg(rows));
    m_rows = rows;
    m_cells.reserve(size_t(rows) * size_t(columns));
    // Multiplied in 64 bits so the product of two 32-bit counts can't overflow, e.g. 2 rows × 3
    // columns reads 6 cells.
    for (qint64 n = qint64(rows) * columns; n > 0; --n) {
        Cell cell;
        const qint32 type = reader.int32();
        switch (ProxyValueType(type)) {
        case ProxyValueType::Null:
            break;
        case ProxyValueType::Integer:
            cell.kind = ValueKind::Integer;
            cell.integer = reader.int64();
            break;
        case ProxyValueType::Real:
            cell.kind = ValueKind::Real;
            cell.real = reader.real();
            break;
        case ProxyValueType::Text:
        case ProxyValueType::Blob: {
            cell.kind = ProxyValueType(type) == ProxyValueType::Text ? ValueKind::Text : ValueKind::Blob;
            const QByteArrayView data = reader.bytes();
            // The reader sits just past the bytes, so e.g. position 120 after a 20-byte text gives
            // offset 100.
            cell.offset = reader.position() - data.size();
            cell.size = data.size();
            break;
        }
        default:
            ProxyReader::damaged(QStringLiteral("a value of the unknown type %1").arg(type));
        }
        m_cells.push_back(cell);
    }
}

const TZProxySQL_CachedResultSet::Cell& TZProxySQL_CachedResultSet::cell(qsizetype row, int column) const
{
    static const Cell null;
    const int columns = m_metadata.columnCount();
    if (row < 0 || row >= m_rows || column < 0 || column >= columns)
        return null;
    // Row-major index, e.g. row 2, column 1 of 3 columns is cell 7.
    return m_cells[size_t(row * columns + column)];
}

qint64 TZProxySQL_CachedResultSet::int64(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.kind) {
    case ValueKind::Integer:
        return c.integer;
    case ValueKind::Real:
        // The conversion drops the fraction, e.g. 2.9 becomes 2 and -2.9 becomes -2.
        return qint64(c.real);
    case ValueKind::Text:
        // toLongLong answers 0 when the whole text is not a number, e.g. "12" gives 12 but "12a"
        // gives 0.
        return bytes(row, column).toByteArray().toLongLong();
    default:
        return 0;
    }
}

double TZProxySQL_CachedResultSet::real(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.kind) {
    case ValueKind::Integer:
        return double(c.integer);
    case ValueKind::Real:
        return c.real;
    case ValueKind::Text:
        return bytes(row, column).toByteArray().toDouble();
    default:
        return 0;
    }
}

QByteArrayView TZProxySQL_CachedResultSet::bytes(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    // Numbers have no bytes in the reply; a Null cell's offset 0 and size 0 yield an empty view as
    // well.
    if (c.kind == ValueKind::Integer || c.kind == ValueKind::Real)
        return {};
    return QByteArrayView(m_reply.constData() + c.offset, c.size);
}

QVariant TZProxySQL_CachedResultSet::value(qsizetype row, int column) const
{
    const Cell& c = cell(row, column);
    switch (c.kind) {
    case ValueKind::Integer:
        return QVariant::fromValue<qint64>(c.integer);
    case ValueKind::Real:
        return c.real;
    case ValueKind::Text:
        return QString::fromUtf8(bytes(row, column));
    case ValueKind::Blob:
        return bytes(row, column).toByteArray();
    default:
        return QVariant();
    }
}

}  // namespace db
