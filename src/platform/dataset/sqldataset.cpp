#include "sqldataset.h"

#include <sqlcipher/sqlite3.h>

#include <cstring>

namespace {
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
}  // namespace

namespace {
// The datasets of each connection (GUI thread only).
QMultiHash<const db::Database*, TSqlDataSet*>& datasetsByConnection()
{
    static QMultiHash<const db::Database*, TSqlDataSet*> all;
    return all;
}
}  // namespace

void CloseDataSetsOf(db::Database& connection)
{
    for (TSqlDataSet* ds : datasetsByConnection().values(&connection))
        ds->Close();
}

TSqlDataSet::TSqlDataSet(db::Database* connection, const QString& name) : TDataSet(name), m_connection(connection)
{
    if (m_connection)
        datasetsByConnection().insert(m_connection, this);
}

TSqlDataSet::~TSqlDataSet()
{
    releaseCursor();
    if (m_connection)
        datasetsByConnection().remove(m_connection, this);
}

void TSqlDataSet::SetConnection(db::Database* connection)
{
    releaseCursor();
    if (m_connection)
        datasetsByConnection().remove(m_connection, this);
    m_connection = connection;
    m_tables.clear();
    if (m_connection)
        datasetsByConnection().insert(m_connection, this);
}

db::Database& TSqlDataSet::database() const
{
    if (!m_connection || !m_connection->isOpen())
        DatabaseError(QStringLiteral("%1: The database is not connected.").arg(Name));
    return *m_connection;
}

void TSqlDataSet::releaseCursor()
{
    if (!m_cursor)
        return;
    if (m_connection) {
        m_connection->removePendingRead(this);
        m_connection->release(std::move(m_cursor));  // kept for the next open of the same text
    }
    m_cursor.reset();
}

void TSqlDataSet::InternalOpen()
{
    releaseCursor();
    m_readSql = selectSql();
    m_readMark = database().changeMark();
    m_cursor = database().prepare(m_readSql);
    try {
        db::Statement& st = *m_cursor;
        bindSelect(st);
        const int columnCount = st.columnCount();
        QList<TField*> bound;
        std::vector<int> columnSlots;
        std::vector<ColumnInfo> columns;
        sqlite3_stmt* handle = st.handle();
        for (int c = 0; c < columnCount; ++c) {
            ColumnInfo info;
            info.name = st.columnName(c);
            // A repeated column name (joins) gets "_1", "_2"... as the Pascal datasets did.
            QString fieldName = info.name;
            for (int n = 1;
                 std::any_of(bound.begin(), bound.end(), [&](TField* f) { return sameName(f->FieldName(), fieldName); }); ++n)
                fieldName = info.name + QStringLiteral("_%1").arg(n);
            info.name = fieldName;
            if (const char* t = sqlite3_column_table_name(handle, c))
                info.originTable = QString::fromUtf8(t);
            if (const char* o = sqlite3_column_origin_name(handle, c))
                info.originColumn = QString::fromUtf8(o);
            if (!info.originTable.isEmpty()) {
                const QStringList pk = primaryKey(info.originTable);
                const QString decl = st.columnDeclType(c);
                info.rowidKey = pk.size() == 1 && sameName(pk.first(), info.originColumn) &&
                                decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
            int size = 0;
            const TFieldType type = fieldTypeFromDeclType(st.columnDeclType(c), &size);
            TField& field = bindDataField(fieldName, type, size);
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

        setStoredColumns(columnSlots);
        const bool more = readRows(PacketRecords < 0 ? -1 : qMax(1, PacketRecords));
        if (more) {
            database().addPendingRead(this);
            setRowsPending(true, FetchInIdle);
        }
    } catch (...) {
        releaseCursor();
        throw;
    }
}

bool TSqlDataSet::InternalFetch(int rows) { return m_cursor && readRows(rows); }

int TSqlDataSet::packetRows() const { return PacketRecords > 0 ? PacketRecords : DefaultPacketRecords; }

void TSqlDataSet::InternalClose() { releaseCursor(); }

void TSqlDataSet::finishReading() { FetchAll(); }

void TSqlDataSet::abandonReading()
{
    m_cursor.reset();
    setRowsPending(false);
}

bool TSqlDataSet::readRows(int rows)
{
    db::Statement& st = *m_cursor;
    sqlite3_stmt* handle = st.handle();
    const int columnCount = st.columnCount();
    RowStore& store = rowStore();
    try {
        for (int n = 0; rows < 0 || n < rows; ++n) {
            if (!st.step()) {
                releaseCursor();
                for (TField* f : m_untyped)
                    if (f && f->DataType() == ftUnknown)
                        f->setDataType(ftString);
                m_untyped.clear();
                return false;
            }
            store.beginRow();
            for (int c = 0; c < columnCount; ++c) {
                const int type = sqlite3_column_type(handle, c);
                switch (type) {
                case SQLITE_NULL:
                    store.addNull();
                    continue;
                case SQLITE_INTEGER:
                    store.addInteger(sqlite3_column_int64(handle, c));
                    break;
                case SQLITE_FLOAT:
                    store.addReal(sqlite3_column_double(handle, c));
                    break;
                case SQLITE_TEXT:
                    store.addText(reinterpret_cast<const char*>(sqlite3_column_text(handle, c)), sqlite3_column_bytes(handle, c));
                    break;
                default:
                    store.addBlob(sqlite3_column_blob(handle, c), sqlite3_column_bytes(handle, c));
                    break;
                }
                if (!m_untyped.empty() && m_untyped[size_t(c)]) {
                    m_untyped[size_t(c)]->setDataType(type == SQLITE_INTEGER ? ftInteger
                                                      : type == SQLITE_FLOAT ? ftFloat
                                                      : type == SQLITE_TEXT  ? ftString
                                                                             : ftBlob);
                    m_untyped[size_t(c)] = nullptr;
                }
            }
            addStoredRow(store.endRow());
        }
    } catch (...) {
        // A statement that failed can't go on: the rows read so far stay, the error is raised.
        releaseCursor();
        setRowsPending(false);
        throw;
    }
    return true;
}

const TSqlDataSet::TableInfo& TSqlDataSet::tableInfo(const QString& table) const
{
    const QString k = table.toLower();
    auto it = m_tables.constFind(k);
    if (it != m_tables.constEnd())
        return it.value();
    QList<QPair<int, QString>> parts;
    TableInfo info;
    db::Statement st(database(), QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    while (st.step()) {
        const int pk = int(st.int64(5));
        if (pk > 0)
            parts.append({pk, st.text(1)});
        if (st.int64(3) != 0)
            info.notNull << st.text(1).toLower();
        if (!st.isNull(4))
            info.defaults.insert(st.text(1).toLower(), st.text(4));
    }
    std::sort(parts.begin(), parts.end());
    for (const auto& p : parts)
        info.key << p.second;
    return m_tables.insert(k, info).value();
}

QStringList TSqlDataSet::primaryKey(const QString& table) const { return tableInfo(table).key; }

QString TSqlDataSet::targetTable() const
{
    if (!UpdateTable.isEmpty())
        return UpdateTable;
    for (const ColumnInfo& c : m_columns)
        if (!c.originTable.isEmpty())
            return c.originTable;
    return QString();
}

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

TField* TSqlDataSet::autoNumberField(const QString& table) const
{
    for (const ColumnInfo& c : m_columns)
        if (c.rowidKey && (table.isEmpty() || sameName(c.originTable, table)))
            return FindField(c.name);
    return nullptr;
}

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

void TSqlDataSet::takeRowValues(db::Statement& statement, bool onlyTarget)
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
    db::Statement insert(database(), sql);
    for (int i = 0; i < values.size(); ++i)
        insert.bind(i + 1, values.at(i));
    const qint64 rowid = db::insertAndReadBackKey(insert);
    if (autoKey)
        setCurrentValue(autoKey->slot(), QVariant::fromValue(rowid));
    // Re-read the stored row so that defaults of the table appear.
    db::Statement reread(database(), QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoted(table)));
    reread.bind(1, QVariant::fromValue(rowid));
    if (reread.step())
        takeRowValues(reread, true);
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
        if (isNullValue(now) == isNullValue(before) && (isNullValue(now) || now == before))
            continue;
        sets << quoted(f->FieldName()) + QStringLiteral(" = ?");
        values << now;
    }
    if (sets.isEmpty())
        return;
    const QStringList where = rowCondition(key, /*oldValues*/ true, values);
    db::Statement update(database(),
                         QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(quoted(table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        update.bind(i + 1, values.at(i));
    update.execute();
    if (database().changes() == 0)
        DatabaseError(QStringLiteral("%1: The row was not found; another user may have deleted it").arg(Name));
    QVariantList keyValues;
    const QStringList keyWhere = rowCondition(key, /*oldValues*/ false, keyValues);
    db::Statement reread(database(),
                         QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), keyWhere.join(QStringLiteral(" AND "))));
    for (int i = 0; i < keyValues.size(); ++i)
        reread.bind(i + 1, keyValues.at(i));
    if (reread.step())
        takeRowValues(reread, true);
}

bool TSqlDataSet::InternalRefreshRow()
{
    const QString table = targetTable();
    if (table.isEmpty())
        return false;
    QVariantList values;
    const QStringList where = rowCondition(primaryKey(table), /*oldValues*/ false, values);
    if (where.isEmpty())
        return false;
    db::Statement reread(database(),
                         QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        reread.bind(i + 1, values.at(i));
    if (!reread.step())
        return false;
    takeRowValues(reread, true);
    return true;
}

void TSqlDataSet::InternalDelete()
{
    const QString table = targetTable();
    if (table.isEmpty())
        DatabaseError(QStringLiteral("%1: No table key to delete the row by").arg(Name));
    QVariantList values;
    const QStringList where = rowCondition(primaryKey(table), /*oldValues*/ false, values);
    db::Statement del(database(),
                      QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(table), where.join(QStringLiteral(" AND "))));
    for (int i = 0; i < values.size(); ++i)
        del.bind(i + 1, values.at(i));
    del.execute();
}
