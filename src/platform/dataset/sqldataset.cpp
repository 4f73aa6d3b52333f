/*
 * Connects the dataset to a db::Connection: opening prepares the list's statement, matches its
 * result columns to fields, and reads rows into the RowStore packet by packet, or only keys when a
 * row window is read by KeyedSelect. Statements are borrowed with reuseCursor and handed back with
 * keepCursor; a list can read on a leased reader connection and later go on on the main connection
 * or through a rest-of-keys statement when that gives the same rows. KeptBindings records the
 * list's bindings so they can be replayed on another statement and compared later. Posting and
 * deleting build INSERT, UPDATE and DELETE statements against the target table and read the
 * written row back. A registry keyed by connection lets CloseDataSetsOf close every dataset of one
 * connection.
 */
#include "sqldataset.h"

#include "platform/db/filedatabase.h"
#include "platform/i18n/resourcestring.h"

#include <sqlcipher/sqlite3.h>

#include <QScopeGuard>

#include <cstring>

namespace {
// A QVariant that is invalid and one that holds a null value count alike as Null.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
// Doubles any inner quote: my"col becomes "my""col".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Passes a list's parameters on to its statement and keeps them, so that the same statement
// can be bound alike on another connection (the values the list opened with, whatever the
// parameters hold by then).
class KeptBindings final : public db::Cursor {
public:
    // The kept list is emptied here, so it holds only the bindings made through this wrapper.
    KeptBindings(db::Cursor& to, std::vector<TSqlDataSet::Binding>& kept) : m_to(to), m_kept(kept) { m_kept.clear(); }

    db::Connection& connection() const override { return m_to.connection(); }
    const QString& text() const override { return m_to.text(); }
    QStringList parameterNames() const override { return m_to.parameterNames(); }
    int parameterIndex(const QString& name) const override { return m_to.parameterIndex(name); }
    void bind(const QString& name, const QVariant& value) override
    {
        m_to.bind(name, value);
        // A named binding is recorded with index 0, a positional one with its index and a clear
        // with -1; bindAgain reads back the same three codes.
        m_kept.push_back({name, 0, value});
    }
    void bind(int index, const QVariant& value) override
    {
        m_to.bind(index, value);
        m_kept.push_back({QString(), index, value});
    }
    void clearBindings() override
    {
        m_to.clearBindings();
        m_kept.push_back({QString(), -1, QVariant()});
    }
    bool step() override { return m_to.step(); }
    void execute() override { m_to.execute(); }
    qint64 executeAndReadBackKey() override { return m_to.executeAndReadBackKey(); }
    void reset() override { m_to.reset(); }
    int columnCount() const override { return m_to.columnCount(); }
    QString columnName(int column) const override { return m_to.columnName(column); }
    QString columnDeclType(int column) const override { return m_to.columnDeclType(column); }
    QString columnTable(int column) const override { return m_to.columnTable(column); }
    QString columnOrigin(int column) const override { return m_to.columnOrigin(column); }
    db::ValueKind kind(int column) const override { return m_to.kind(column); }
    bool isNull(int column) const override { return m_to.isNull(column); }
    QVariant value(int column) const override { return m_to.value(column); }
    qint64 int64(int column) const override { return m_to.int64(column); }
    double real(int column) const override { return m_to.real(column); }
    QString text(int column) const override { return m_to.text(column); }
    QByteArray blob(int column) const override { return m_to.blob(column); }
    QByteArrayView bytes(int column) const override { return m_to.bytes(column); }
    bool restartsCheaply() const override { return m_to.restartsCheaply(); }

private:
    db::Cursor& m_to;
    std::vector<TSqlDataSet::Binding>& m_kept;
};

// Replays in recorded order, so a clear recorded between binds takes effect at the same point as
// it did before.
void bindAgain(db::Cursor& cursor, const std::vector<TSqlDataSet::Binding>& bindings)
{
    for (const TSqlDataSet::Binding& b : bindings) {
        if (b.index < 0)
            cursor.clearBindings();
        else if (b.index > 0)
            cursor.bind(b.index, b.value);
        else
            cursor.bind(b.name, b.value);
    }
}
}  // namespace

namespace {
// The datasets of each connection (GUI thread only).
QMultiHash<const db::Connection*, TSqlDataSet*>& datasetsByConnection()
{
    static QMultiHash<const db::Connection*, TSqlDataSet*> all;
    return all;
}
}  // namespace

// values() returns a list that is iterated, so the hash may change while Close runs.
void CloseDataSetsOf(db::Connection& connection)
{
    for (TSqlDataSet* ds : datasetsByConnection().values(&connection))
        ds->Close();
}

TSqlDataSet::TSqlDataSet(db::Connection* connection, const QString& name) : TDataSet(name), m_connection(connection)
{
    if (m_connection)
        datasetsByConnection().insert(m_connection, this);
}

// The cursor and the key reader are handed back before the dataset leaves the registry.
TSqlDataSet::~TSqlDataSet()
{
    releaseCursor();
    returnKeyReader();
    if (m_connection)
        datasetsByConnection().remove(m_connection, this);
}

void TSqlDataSet::SetConnection(db::Connection* connection)
{
    // The cursor and the key reader belong to the old connection and are handed back to it before
    // the switch.
    releaseCursor();
    returnKeyReader();
    if (m_connection)
        datasetsByConnection().remove(m_connection, this);
    m_connection = connection;
    // The cached table descriptions were read from the old connection.
    m_tables.clear();
    if (m_connection)
        datasetsByConnection().insert(m_connection, this);
}

db::Connection& TSqlDataSet::database() const
{
    // Every use of the connection goes through here, so a missing or closed connection is reported
    // by DatabaseError with the dataset's name.
    if (!m_connection || !m_connection->isOpen())
        DatabaseError(QStringLiteral("%1: The database is not connected.").arg(Name));
    return *m_connection;
}

void TSqlDataSet::releaseCursor()
{
    // The cursor goes back to the connection it was prepared on, the reader when there is one,
    // before that reader is returned to the main connection.
    db::Connection* source = m_reader ? m_reader : m_connection;
    if (m_cursor && source) {
        source->removePendingRead(this);
        source->keepCursor(std::move(m_cursor));  // kept for the next open of the same text
    }
    m_cursor.reset();
    if (m_reader && m_connection)
        m_connection->returnReader(m_reader);
    m_reader = nullptr;
}

void TSqlDataSet::InternalOpen()
{
    releaseCursor();
    // A window of rows read by key: the list's statement gives the keys alone, in its order;
    // the rows' columns are those of the statement that reads them by key.
    const QString keys = RowWindow() > 0 && !KeyedSelect.isEmpty() ? keysSql() : QString();
    m_keysOnly = !keys.isEmpty();
    m_readSql = m_keysOnly ? keys : selectSql();
    // The change mark taken here is compared later by ReadsSameRowsAgain, continueOnConnection and
    // continueThroughRest to detect writes made since the list opened.
    m_readMark = database().changeMark();
    // A list read whole at once keeps no statement open: it needs no reader of its own.
    m_reader = PacketRecords < 0 ? nullptr : database().leaseReader();
    m_cursor = (m_reader ? *m_reader : database()).reuseCursor(m_readSql);
    m_rowsRead = 0;
    m_restTried = false;
    std::unique_ptr<db::Cursor> keyed;
    try {
        // Bindings pass through to the cursor and are recorded in m_bindings for later replays.
        KeptBindings binding(*m_cursor, m_bindings);
        bindSelect(binding);
        if (m_keysOnly)
            keyed = database().reuseCursor(keyedSelectSql());
        db::Cursor& st = keyed ? *keyed : *m_cursor;
        const int columnCount = st.columnCount();
        QList<TField*> bound;
        std::vector<int> columnSlots;
        std::vector<ColumnInfo> columns;
        for (int c = 0; c < columnCount; ++c) {
            ColumnInfo info;
            info.name = st.columnName(c);
            // A repeated column name (joins) gets "_1", "_2"... as the Pascal datasets did.
            QString fieldName = info.name;
            // Counts up until the name is free: three columns named id become id, id_1 and id_2.
            for (int n = 1;
                 std::any_of(bound.begin(), bound.end(), [&](TField* f) { return sameName(f->FieldName(), fieldName); }); ++n)
                fieldName = info.name + QStringLiteral("_%1").arg(n);
            info.name = fieldName;
            info.originTable = st.columnTable(c);
            info.originColumn = st.columnOrigin(c);
            if (!info.originTable.isEmpty()) {
                const QStringList pk = primaryKey(info.originTable);
                const QString decl = st.columnDeclType(c);
                // Marks a column that is the whole single-column primary key and declared exactly
                // INTEGER (any case), which autoNumberField and genericInsert treat as the table's
                // generated key.
                info.rowidKey = pk.size() == 1 && sameName(pk.first(), info.originColumn) &&
                                decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
            int size = 0;
            const TFieldType type = fieldTypeFromDeclType(st.columnDeclType(c), &size);
            TField& field = bindDataField(fieldName, type, size);
            // bound holds the matched fields in column order; the loops below index it by column.
            bound << &field;
            columnSlots.push_back(field.slot());
            columns.push_back(info);
        }
        dropUnboundFields(bound);
        m_columns = std::move(columns);

        // A column declared NOT NULL in the table the dataset writes makes its field required.
        const QString target = targetTable();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const ColumnInfo& info = m_columns[c];
            TField* f = bound.at(qsizetype(c));
            const bool notNull = !target.isEmpty() && sameName(info.originTable, target) &&
                                 tableInfo(target).notNull.contains(info.originColumn.toLower());
            // A non-persistent field follows the table both ways, while a persistent one is only
            // ever made required, never relaxed.
            if (!f->persistent())
                f->Required = notNull;
            else if (notNull)
                f->Required = true;
        }

        // Expressions have no declared type: the first value that is not Null tells it.
        m_untyped.assign(size_t(columnCount), nullptr);
        for (int c = 0; c < columnCount; ++c)
            if (bound.at(c)->DataType() == ftUnknown)
                m_untyped[size_t(c)] = bound.at(c);

        if (keyed)
            database().keepCursor(std::move(keyed));
        setStoredColumns(columnSlots);
        // The first packet is the whole list when PacketRecords < 0, and otherwise at least one
        // row.
        const bool more = readRows(PacketRecords < 0 ? -1 : qMax(1, PacketRecords));
        if (more) {
            (m_reader ? *m_reader : database()).addPendingRead(this);
            setRowsPending(true, FetchInIdle);
        }
    } catch (...) {
        // An open that fails leaves no half-read cursor behind.
        releaseCursor();
        throw;
    }
}

// True only when a refresh would read the same rows: the whole list was loaded by the plain
// statement, nothing was written since, and bindSelect now binds the same sequence. A fresh
// statement is bound just to record that sequence, and it is compared entry by entry, clears
// included.
bool TSqlDataSet::ReadsSameRowsAgain()
{
    if (!Active() || State() != dsBrowse || !AllRowsLoaded() || m_keysOnly || !m_connection || !m_connection->isOpen() ||
        m_readSql != selectSql() || m_readMark != database().changeMark())
        return false;
    std::vector<Binding> now;
    std::unique_ptr<db::Cursor> statement = database().reuseCursor(m_readSql);
    {
        KeptBindings binding(*statement, now);
        bindSelect(binding);
    }
    database().keepCursor(std::move(statement));
    return std::equal(now.begin(), now.end(), m_bindings.begin(), m_bindings.end(), [](const Binding& a, const Binding& b) {
        return a.name == b.name && a.index == b.index && a.value == b.value;
    });
}

// A list with no open cursor has nothing more to read.
bool TSqlDataSet::InternalFetch(int rows) { return m_cursor && readRows(rows); }

int TSqlDataSet::packetRows() const { return PacketRecords > 0 ? PacketRecords : DefaultPacketRecords; }

void TSqlDataSet::InternalClose()
{
    releaseCursor();
    returnKeyReader();
}

void TSqlDataSet::returnKeyReader()
{
    if (m_keyReader && m_connection)
        m_connection->returnReader(m_keyReader);
    m_keyReader = nullptr;
}

void TSqlDataSet::finishReading() { FetchAll(); }

// The cursor is dropped without keepCursor and the reader is not returned, because its connection
// is closing.
void TSqlDataSet::abandonReading()
{
    m_cursor.reset();
    m_reader = nullptr;  // its connection closes
    setRowsPending(false);
}

namespace {
// The values of a statement's current row, read for the row store.
struct CursorValues {
    // Text and blob both come from bytes(), so addText receives the engine's bytes unconverted.
    db::Cursor& st;
    db::ValueKind kind(int c) const { return st.kind(c); }
    qint64 integer(int c) const { return st.int64(c); }
    double real(int c) const { return st.real(c); }
    QByteArrayView text(int c) const { return st.bytes(c); }
    QByteArrayView blob(int c) const { return st.bytes(c); }
};

// The program's own statements are read straight from the engine: a list of the program's
// file costs no more for the driver interface. Each cell is taken once as the engine's value
// (kind() first, then its value): one pass through the connection's lock per cell, not two.
struct EngineValues {
    // kind() fetches the column's sqlite3_value and caches it in cell; the value accessors ignore
    // their argument and read that cache, so kind(c) must be called first for the same column, as
    // storeRows does.
    sqlite3_stmt* h;
    mutable sqlite3_value* cell = nullptr;
    db::ValueKind kind(int c) const
    {
        cell = sqlite3_column_value(h, c);
        switch (sqlite3_value_type(cell)) {
        case SQLITE_NULL:
            return db::ValueKind::Null;
        case SQLITE_INTEGER:
            return db::ValueKind::Integer;
        case SQLITE_FLOAT:
            return db::ValueKind::Real;
        case SQLITE_TEXT:
            return db::ValueKind::Text;
        default:
            return db::ValueKind::Blob;
        }
    }
    qint64 integer(int) const { return sqlite3_value_int64(cell); }
    double real(int) const { return sqlite3_value_double(cell); }
    QByteArrayView text(int) const
    {
        // The text pointer is taken before the byte count, so the count measures the UTF-8 form
        // just produced.
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
        return QByteArrayView(data, sqlite3_value_bytes(cell));
    }
    QByteArrayView blob(int) const
    {
        const auto* data = static_cast<const char*>(sqlite3_value_blob(cell));
        return QByteArrayView(data, sqlite3_value_bytes(cell));
    }
};

// Reads rows of a statement into the store (the program's own statements, a final class, are
// stepped through direct calls).
template <typename Statement, typename Values, typename AddRow>
bool storeRows(Statement& st, const Values& values, int rows, RowStore& store, std::vector<TField*>& untyped,
               const AddRow& addRow, int& rowsRead)
{
    // rows < 0 reads to the end; the result is false when step() finds no further row and true
    // when the count was reached, in which case rows may remain. rowsRead keeps counting across
    // packets.
    const int columnCount = st.columnCount();
    for (int n = 0; rows < 0 || n < rows; ++n) {
        if (!st.step())
            return false;
        ++rowsRead;
        store.beginRow();
        for (int c = 0; c < columnCount; ++c) {
            const db::ValueKind kind = values.kind(c);
            switch (kind) {
            case db::ValueKind::Null:
                store.addNull();
                // continue skips the type check below, so a Null never decides an untyped column's
                // type.
                continue;
            case db::ValueKind::Integer:
                store.addInteger(values.integer(c));
                break;
            case db::ValueKind::Real:
                store.addReal(values.real(c));
                break;
            case db::ValueKind::Text: {
                const QByteArrayView text = values.text(c);
                store.addText(text.data(), int(text.size()));
                break;
            }
            case db::ValueKind::Blob: {
                const QByteArrayView blob = values.blob(c);
                store.addBlob(blob.data(), int(blob.size()));
                break;
            }
            }
            // The first non-Null value fixes the type once: an integer gives ftInteger, a real
            // ftFloat, a text ftString, a blob ftBlob.
            if (!untyped.empty() && untyped[size_t(c)]) {
                untyped[size_t(c)]->setDataType(kind == db::ValueKind::Integer ? ftInteger
                                                : kind == db::ValueKind::Real  ? ftFloat
                                                : kind == db::ValueKind::Text  ? ftString
                                                                               : ftBlob);
                untyped[size_t(c)] = nullptr;
            }
        }
        // Called only when the row's every cell is in the store.
        addRow();
    }
    return true;
}
}  // namespace

// KeyedSelect carries a %1 placeholder that becomes "?,?,?" when WindowGroupRows is 3.
QString TSqlDataSet::keyedSelectSql() const
{
    // Always as many places as a group has rows, the last key repeated: one statement, prepared
    // once and kept by the connection.
    QStringList places;
    for (int i = 0; i < WindowGroupRows; ++i)
        places << QStringLiteral("?");
    return KeyedSelect.arg(places.join(QLatin1Char(',')));
}

// Column 0 of the keys-only statement is taken as an integer key and handed to addKeyRow.
bool TSqlDataSet::readKeys(int rows)
{
    db::Cursor& st = *m_cursor;
    for (int n = 0; rows < 0 || n < rows; ++n) {
        if (!st.step())
            return false;
        ++m_rowsRead;
        addKeyRow(st.int64(0));
    }
    return true;
}

void TSqlDataSet::InternalReadRowsByKey(const std::vector<qint64>& keys)
{
    if (KeyedSelect.isEmpty() || keys.empty())
        return;
    // Inside a write of the connection the rows are read there: they may have been written in it.
    if (!m_keyReader && !database().inTransaction())
        m_keyReader = database().leaseReader();
    db::Connection& source = m_keyReader && !database().inTransaction() ? *m_keyReader : database();
    std::unique_ptr<db::Cursor> st = source.reuseCursor(keyedSelectSql());
    for (int i = 0; i < WindowGroupRows; ++i)
        st->bind(i + 1, QVariant::fromValue<qint64>(keys[std::min(size_t(i), keys.size() - 1)]));
    // Rows read by key go into the same store columns as the list's, so the shapes must agree.
    if (st->columnCount() != int(m_columns.size()))
        DatabaseError(QStringLiteral("%1: The rows read by key have other columns than the list").arg(Name));
    RowStore& store = rowStore();
    int rowsRead = 0;
    storeRows(
        *st, CursorValues{*st}, -1, store, m_untyped, [&] { keyedRowRead(store.endRow()); }, rowsRead);
    // The cursor goes back to the connection it came from, the reader or the main one.
    source.keepCursor(std::move(st));
}

// The list goes on reading from the cursor when it gives the same rows; else the cursor is kept
// for another time and the list reads on as it did.
bool TSqlDataSet::readOnWith(bool same, std::unique_ptr<db::Cursor> cursor)
{
    if (!same) {
        database().keepCursor(std::move(cursor));
        return false;
    }
    // releaseCursor hands back the old cursor and the reader first; m_reader is null afterwards,
    // so the new cursor is later kept on the main connection.
    releaseCursor();
    m_cursor = std::move(cursor);
    // Registered on the main connection, where the cursor now reads.
    database().addPendingRead(this);
    return true;
}

// Moves an unfinished read from the reader to the main connection by running the same statement
// there with the recorded bindings and stepping past the rows already read.
bool TSqlDataSet::continueOnConnection()
{
    // The rows read so far are stepped over again there: worth it for the first few packets.
    constexpr int RowsSteppedOverAtMost = 1000;
    // A list that was sorted (or needed an index built) would be sorted again from the start:
    // it goes on on its reader, where that work is done.
    if (!m_reader || !m_cursor || m_rowsRead > RowsSteppedOverAtMost || database().changeMark() != m_readMark ||
        !m_cursor->restartsCheaply())
        return false;
    // Nothing was written since the list opened: the connection sees the rows the reader does.
    std::unique_ptr<db::Cursor> cursor = database().reuseCursor(m_readSql);
    bool same = cursor->columnCount() == int(m_columns.size());
    if (same) {
        bindAgain(*cursor, m_bindings);
        // A statement that ends before reaching m_rowsRead rows is not the same list and is not
        // used.
        for (int n = 0; same && n < m_rowsRead; ++n)
            same = cursor->step();
    }
    return readOnWith(same, std::move(cursor));
}

// In keys-only mode, tries restKeysSql on the main connection; it is used only when its bindings
// equal the recorded ones and its first m_rowsRead keys match the stored keys one by one.
bool TSqlDataSet::continueThroughRest()
{
    const QString sql = m_keysOnly ? restKeysSql() : QString();
    // A row filter holds fewer rows than were read; an edit or a write changes what is read.
    if (sql.isEmpty() || !m_cursor || State() != dsBrowse || Filtered() || m_rowsRead > RowsLoaded() ||
        database().changeMark() != m_readMark)
        return false;
    std::unique_ptr<db::Cursor> cursor = database().reuseCursor(sql);
    std::vector<Binding> bindings;
    {
        KeptBindings binding(*cursor, bindings);
        bindSelect(binding);
    }
    const auto sameBinding = [](const Binding& a, const Binding& b) {
        return a.name == b.name && a.index == b.index && a.value == b.value;
    };
    // Bindings are compared entry by entry as in ReadsSameRowsAgain, clears included.
    bool same = cursor->columnCount() == m_cursor->columnCount() &&
                std::equal(bindings.begin(), bindings.end(), m_bindings.begin(), m_bindings.end(), sameBinding);
    // The keys read so far come first there, each the same.
    for (int n = 0; same && n < m_rowsRead; ++n)
        same = cursor->step() && rowRecord(n).key == cursor->int64(0);
    return readOnWith(same, std::move(cursor));
}

bool TSqlDataSet::readRows(int rows)
{
    RowStore& store = rowStore();
    const auto addRow = [&] { addStoredRow(endStoredRow()); };
    try {
        // A reader's pages are read and decrypted anew for its one list, the connection's are
        // mostly in its cache already: the rest of a list read whole now is read there.
        if (rows < 0 && m_reader)
            continueOnConnection();
        // The rest statement is tried once per open, and only once some rows have been read.
        if (!m_restTried && m_rowsRead > 0) {
            m_restTried = true;
            continueThroughRest();
        }
        // A db::FileStatement is read through its engine handle with EngineValues; any other
        // cursor goes through the virtual calls of CursorValues.
        auto* own = dynamic_cast<db::FileStatement*>(m_cursor.get());
        const bool more = m_keysOnly ? readKeys(rows)
                          : own      ? storeRows(*own, EngineValues{own->handle()}, rows, store, m_untyped, addRow, m_rowsRead)
                                     : storeRows(*m_cursor, CursorValues{*m_cursor}, rows, store, m_untyped, addRow, m_rowsRead);
        if (more)
            return true;
        // At the end the cursor is handed back; a column that held only Nulls gets ftString.
        releaseCursor();
        for (TField* f : m_untyped)
            if (f && f->DataType() == ftUnknown)
                f->setDataType(ftString);
        m_untyped.clear();
        return false;
    } catch (...) {
        // A statement that failed can't go on: the rows read so far stay, the error is raised.
        releaseCursor();
        // No more rows are reported pending, so nothing goes on reading from the failed statement.
        setRowsPending(false);
        throw;
    }
}

const TSqlDataSet::TableInfo& TSqlDataSet::tableInfo(const QString& table) const
{
    // Cached by lower-case name, so "Orders" and "orders" share one entry; notNull and defaults
    // are kept by lower-case column name too.
    const QString k = table.toLower();
    auto it = m_tables.constFind(k);
    if (it != m_tables.constEnd())
        return it.value();
    QList<QPair<int, QString>> parts;
    TableInfo info;
    for (const db::TableColumn& c : database().tableColumns(table)) {
        if (c.keyPosition > 0)
            parts.append({c.keyPosition, c.name});
        if (c.notNull)
            info.notNull << c.name.toLower();
        if (!c.defaultValue.isNull())
            info.defaults.insert(c.name.toLower(), c.defaultValue);
    }
    // Pairs sort by key position, giving a composite key in declared order: (2, "b"), (1, "a")
    // give a, b.
    std::sort(parts.begin(), parts.end());
    for (const auto& p : parts)
        info.key << p.second;
    return m_tables.insert(k, info).value();
}

QStringList TSqlDataSet::primaryKey(const QString& table) const { return tableInfo(table).key; }

// UpdateTable wins; otherwise the first column that has an origin table, and an empty string when
// every column is an expression.
QString TSqlDataSet::targetTable() const
{
    if (!UpdateTable.isEmpty())
        return UpdateTable;
    for (const ColumnInfo& c : m_columns)
        if (!c.originTable.isEmpty())
            return c.originTable;
    return QString();
}

// Gives the result's field names, renamed ones included, and an empty list as soon as one key
// column of the target table is missing from the result.
QStringList TSqlDataSet::defaultKeyFields() const
{
    const QString table = targetTable();
    if (table.isEmpty())
        return {};
    QStringList names;
    for (const QString& k : primaryKey(table)) {
        auto it = std::find_if(m_columns.begin(), m_columns.end(), [&](const ColumnInfo& c) {
            return sameName(c.originTable, table) && sameName(c.originColumn, k);
        });
        if (it == m_columns.end())
            return {};
        names << it->name;
    }
    return names;
}

// A NOT NULL boolean column of the target table starts a new row at its declared default: "1" or
// TRUE gives true, and any other default, or none, gives false.
void TSqlDataSet::initNewRecord()
{
    TDataSet::initNewRecord();
    const QString table = targetTable();
    if (table.isEmpty())
        return;
    const TableInfo& info = tableInfo(table);
    for (const ColumnInfo& c : m_columns) {
        TField* f = FindField(c.name);
        if (!f || f->DataType() != ftBoolean || !sameName(c.originTable, table) ||
            !info.notNull.contains(c.originColumn.toLower()))
            continue;
        const QString declared = info.defaults.value(c.originColumn.toLower()).trimmed();
        const bool yes = declared == QLatin1String("1") || declared.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        setCurrentValue(f->slot(), f->toStored(yes));
    }
}

// An empty table name matches a generated key column of any table.
TField* TSqlDataSet::autoNumberField(const QString& table) const
{
    for (const ColumnInfo& c : m_columns)
        if (c.rowidKey && (table.isEmpty() || sameName(c.originTable, table)))
            return FindField(c.name);
    return nullptr;
}

// Values are appended to the caller's list, so an UPDATE's SET values come first and the
// placeholders line up; "IS ?" matches a Null to a Null, which "= ?" would not.
QStringList TSqlDataSet::rowCondition(const QStringList& key, bool oldValues, QVariantList& values)
{
    // By the table's key; a table without one (a settings row, a rights pair) is found by the
    // values of all its columns, Nulls included.
    QStringList where;
    if (!key.isEmpty()) {
        for (const QString& k : key) {
            TField* f = FindField(k);
            if (!f)
                DatabaseError(QStringLiteral("%1: The key field %2 is not in the dataset").arg(Name, k));
            where << quoted(k) + QStringLiteral(" = ?");
            values << (oldValues ? oldStoredValue(*f) : storedValue(*f));
        }
        return where;
    }
    const QList<TField*> fields = writableFields();
    if (fields.isEmpty())
        DatabaseError(QStringLiteral("%1: No columns to find the row by").arg(Name));
    for (TField* f : fields) {
        where << quoted(f->FieldName()) + QStringLiteral(" IS ?");
        values << (oldValues ? oldStoredValue(*f) : storedValue(*f));
    }
    return where;
}

// A column is written only when it comes from the target table under its own name, so aliased or
// renamed columns, and repeats named id_1, stay read-only.
QList<TField*> TSqlDataSet::writableFields() const
{
    const QString table = targetTable();
    QList<TField*> fields;
    for (const ColumnInfo& c : m_columns)
        if (sameName(c.originTable, table) && sameName(c.originColumn, c.name))
            if (TField* f = FindField(c.name))
                fields << f;
    return fields;
}

// Columns are matched to fields by name; calculated and lookup fields, and with onlyTarget
// anything outside writableFields, keep their values.
void TSqlDataSet::takeRowValues(db::Cursor& statement, bool onlyTarget)
{
    if (!activeRecord())
        return;
    const QList<TField*> targets = onlyTarget ? writableFields() : QList<TField*>();
    for (int c = 0; c < statement.columnCount(); ++c) {
        TField* f = FindField(statement.columnName(c));
        if (!f || f->FieldKind() != fkData || (onlyTarget && !targets.contains(f)))
            continue;
        setCurrentValue(f->slot(), statement.value(c));
    }
}

void TSqlDataSet::InternalPost()
{
    TDataSet::InternalPost();
    // The base class runs first, and the state it leaves decides between INSERT and UPDATE.
    if (State() == dsInsert)
        genericInsert();
    else
        genericUpdate();
}

void TSqlDataSet::genericInsert()
{
    const QString table = targetTable();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("%1: No table to write the row to").arg(Name));
    TField* autoKey = autoNumberField(table);
    QStringList names;
    QVariantList values;
    for (TField* f : writableFields()) {
        const QVariant v = storedValue(*f);
        // Null values are left out so the table's defaults apply; when every value is Null the row
        // is inserted with DEFAULT VALUES.
        if (isNullValue(v))
            continue;
        names << quoted(f->FieldName());
        values << v;
    }
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(table), names.join(QLatin1Char(',')),
                                       QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QLatin1Char(',')));
    // Both statements stay prepared for the next row of the same columns (rows posted one by one).
    std::unique_ptr<db::Cursor> insert = database().reuseCursor(sql);
    for (int i = 0; i < values.size(); ++i)
        insert->bind(i + 1, values.at(i));
    // The new row's key goes into the generated key field when the table has one.
    const qint64 rowid = db::insertAndReadBackKey(*insert);
    database().keepCursor(std::move(insert));
    if (autoKey)
        setCurrentValue(autoKey->slot(), QVariant::fromValue(rowid));
    // Re-read the stored row so that defaults of the table appear: by its key, or where the
    // table has none by the engine's own name of the row (a row of a keyless table on an engine
    // without one keeps what was posted).
    QString rowName = database().rowIdColumn();
    for (const ColumnInfo& c : m_columns)
        if (autoKey && c.rowidKey && sameName(c.originTable, table))
            rowName = quoted(c.originColumn);
    if (rowName.isEmpty())
        return;
    std::unique_ptr<db::Cursor> reread =
        database().reuseCursor(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(quoted(table), rowName));
    reread->bind(1, QVariant::fromValue(rowid));
    if (reread->step())
        takeRowValues(*reread, true);
    database().keepCursor(std::move(reread));
}

void TSqlDataSet::genericUpdate()
{
    const QString table = targetTable();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("%1: No table to write the row to").arg(Name));
    const QStringList key = primaryKey(table);
    QStringList sets;
    QVariantList values;
    for (TField* f : writableFields()) {
        const QVariant now = storedValue(*f);
        const QVariant before = oldStoredValue(*f);
        // A field is unchanged when both values are Null, or both are non-Null and equal; only
        // changed fields go into SET, and nothing is written when none changed.
        if (isNullValue(now) == isNullValue(before) && (isNullValue(now) || now == before))
            continue;
        sets << quoted(f->FieldName()) + QStringLiteral(" = ?");
        values << now;
    }
    if (sets.isEmpty())
        return;
    // Over the row as read: every column compared, not only the key.
    const QStringList where = rowCondition(WriteOnlyOverReadRow ? QStringList() : key, /*oldValues*/ true, values);
    const std::unique_ptr<db::Cursor> update =
        database().newCursor(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(quoted(table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        update->bind(i + 1, values.at(i));
    update->execute();
    // No row changed means the row as read is no longer there, under its key or with all its
    // values.
    if (database().changes() == 0) {
        if (WriteOnlyOverReadRow)
            DatabaseError(RowChangedMeanwhileText());
        DatabaseError(QStringLiteral("%1: The row was not found; another user may have deleted it").arg(Name));
    }
    QVariantList keyValues;
    // Read back by the new key values, since the key itself may have been edited.
    const QStringList keyWhere = rowCondition(key, /*oldValues*/ false, keyValues);
    const std::unique_ptr<db::Cursor> reread = database().newCursor(
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), keyWhere.join(QStringLiteral(" AND "))));
    for (int i = 0; i < keyValues.size(); ++i)
        reread->bind(i + 1, keyValues.at(i));
    if (reread->step())
        takeRowValues(*reread, true);
}

// The text RowChangedMeanwhileText returns, raised when an update over the row as read finds no
// matching row.
VLBRK_RESOURCESTRING(frm_dm, rs705,
                     "Строку изменил или удалил другой пользователь, пока вы её правили: ваши изменения не сохранены. "
                     "Строка показана такой, какая она сейчас.")

QString RowChangedMeanwhileText() { return frm_dm::rs705.text(); }

TDataSet::KeyedRead TSqlDataSet::InternalReadRowByKey(const TField& keyField, qint64 key, QList<QVariant>& values)
{
    // The key must be a column of the result under its own name (not one renamed for a repeat).
    const auto keyColumn = std::find_if(m_columns.begin(), m_columns.end(),
                                        [&](const ColumnInfo& c) { return sameName(c.name, keyField.FieldName()); });
    // Trailing semicolons are cut because the statement is wrapped as a subquery; "SELECT id, name
    // FROM t;" becomes SELECT * FROM (SELECT id, name FROM t) AS keyed_row WHERE keyed_row."id" =
    // :vlbrkKeyedRow.
    QString statement = m_readSql.trimmed();
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    if (keyColumn == m_columns.end() || statement.isEmpty() || !Active())
        return KeyedRead::Unsupported;
    const QString sql = QStringLiteral("SELECT * FROM (%1) AS keyed_row WHERE keyed_row.%2 = :vlbrkKeyedRow")
                            .arg(statement, quoted(keyColumn->name));
    std::unique_ptr<db::Cursor> read;
    try {
        read = database().reuseCursor(sql);
    } catch (const EDatabaseError&) {
        // Only an EDatabaseError from preparing is turned into Unsupported; other exceptions pass
        // on.
        return KeyedRead::Unsupported;  // a statement that can't be narrowed so: the rows are read instead
    }
    if (read->columnCount() != int(m_columns.size())) {
        database().keepCursor(std::move(read));
        return KeyedRead::Unsupported;
    }
    // The list's recorded bindings are replayed first, then the extra key parameter is bound by
    // name.
    bindAgain(*read, m_bindings);
    read->bind(QStringLiteral("vlbrkKeyedRow"), key);
    // Once the guard exists, every return hands the cursor back.
    const auto keep = qScopeGuard([&] { database().keepCursor(std::move(read)); });
    if (!read->step())
        return KeyedRead::NotFound;
    // Values are laid out by field slot, one entry per slot; slots of fields not matched to a
    // column stay invalid.
    values = QList<QVariant>(slotCount());
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (TField* f = FindField(m_columns[size_t(c)].name); f && f->FieldKind() == fkData && f->slot() < values.size())
            values[f->slot()] = read->value(c);
    return KeyedRead::Found;
}

bool TSqlDataSet::ReadStoredRow(QHash<QString, QVariant>& stored)
{
    stored.clear();
    if (!activeRecord())
        return false;
    // By the key as read: a key being edited is not the stored row's.
    const std::unique_ptr<db::Cursor> read = readTargetRow(State() == dsEdit);
    if (!read)
        return false;
    const QList<TField*> targets = writableFields();
    for (int c = 0; c < read->columnCount(); ++c) {
        TField* f = FindField(read->columnName(c));
        if (f && targets.contains(f))
            stored.insert(f->FieldName(), read->value(c));
    }
    return true;
}

bool TSqlDataSet::FieldEdited(const TField& field) const
{
    // In insert every field counts as edited; in any state but edit and insert, none does.
    if (State() != dsEdit)
        return State() == dsInsert;
    const QVariant now = const_cast<TSqlDataSet*>(this)->storedValue(field);
    const QVariant before = oldStoredValue(field);
    return !(isNullValue(now) == isNullValue(before) && (isNullValue(now) || now == before));
}

void TSqlDataSet::RebaseOnStoredRow(const QHash<QString, QVariant>& stored)
{
    if (State() != dsEdit)
        return;
    for (TField* f : writableFields()) {
        const auto it = stored.constFind(f->FieldName());
        if (it == stored.cend())
            continue;
        // FieldEdited compares with the old value, so it must run before setOldStoredValue
        // replaces that value; fields the user did not touch take the stored row's value.
        if (!FieldEdited(*f))
            setCurrentValue(f->slot(), *it);
        // Every old value becomes the stored one, so a later update over the row as read compares
        // with the row as it is now.
        setOldStoredValue(f->slot(), *it);
    }
    Resync();
}

// Returns a cursor already stepped onto the row, or nullptr when there is no target table or the
// row is not found.
std::unique_ptr<db::Cursor> TSqlDataSet::readTargetRow(bool oldKey)
{
    const QString table = targetTable();
    if (table.isEmpty())
        return nullptr;
    QVariantList values;
    const QStringList where = rowCondition(primaryKey(table), oldKey, values);
    if (where.isEmpty())
        return nullptr;
    std::unique_ptr<db::Cursor> read =
        database().newCursor(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        read->bind(i + 1, values.at(i));
    if (!read->step())
        return nullptr;
    return read;
}

// False when the row could not be found again; otherwise only the target table's columns are
// refreshed.
bool TSqlDataSet::InternalRefreshRow()
{
    const std::unique_ptr<db::Cursor> reread = readTargetRow(false);
    if (!reread)
        return false;
    takeRowValues(*reread, true);
    return true;
}

void TSqlDataSet::InternalDelete()
{
    const QString table = targetTable();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("%1: No table key to delete the row by").arg(Name));
    QVariantList values;
    // Current values find the row; a keyless table is matched on every writable column with "IS
    // ?", and the number of rows deleted is not checked.
    const QStringList where = rowCondition(primaryKey(table), /*oldValues*/ false, values);
    const std::unique_ptr<db::Cursor> del =
        database().newCursor(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        del->bind(i + 1, values.at(i));
    del->execute();
}
