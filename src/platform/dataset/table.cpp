/*
 * A dataset over every column of one table, which it also writes to; with a master source and
 * MasterFields it reads only the rows whose linked columns equal the master row's fields. The
 * master values are bound as positional parameters and kept, so a refresh can skip rereading while
 * the table, master row and data stay the same.
 */
#include "table.h"

#include "platform/dataset/datasource.h"

namespace {
QString quoted(const QString& name)
{
    // Doubles any inner double quote, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}
}  // namespace

TTable::TTable(db::Connection* connection, const QString& tableName, const QString& name)
    : TSqlDataSet(connection, name.isEmpty() ? tableName : name), TableName(tableName)
{
    UpdateTable = tableName;
}

QString TTable::selectSql() const
{
    if (TableName.isEmpty())
        DatabaseError(QStringLiteral("%1: No table name").arg(Name));
    QString sql = QStringLiteral("SELECT * FROM %1").arg(quoted(TableName));
    if (MasterSource() && !MasterFields.isEmpty()) {
        // LinkedFields names this table's columns; without it the master's field names are taken
        // as the column names.
        const QStringList linked = splitFieldNames(LinkedFields.isEmpty() ? MasterFields : LinkedFields);
        QStringList where;
        for (const QString& f : linked)
            where << quoted(f) + QStringLiteral(" = ?");
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    return sql;
}

QVariantList TTable::linkValues() const
{
    QVariantList values;
    if (!MasterSource() || MasterFields.isEmpty())
        return values;
    TDataSet* master = MasterSource()->DataSet();
    for (const QString& name : splitFieldNames(MasterFields))
        values << (master && master->Active() && !master->IsEmpty() ? master->FieldByName(name).Value() : QVariant());
    return values;
}

void TTable::bindSelect(db::Cursor& statement)
{
    if (UpdateTable.isEmpty())
        UpdateTable = TableName;
    // Kept for InternalRefresh to compare with the master's values now.
    m_boundLinks = linkValues();
    for (int i = 0; i < m_boundLinks.size(); ++i)
        statement.bind(i + 1, m_boundLinks.at(i));
}

void TTable::InternalRefresh()
{
    // Rows read to the end, of the same table and master row, with nothing written since: the
    // database would give the same rows again.
    db::Connection* connection = Connection();
    if (AllRowsLoaded() && connection && connection->isOpen() && readSql() == selectSql() && linkValues() == m_boundLinks &&
        readMark() == connection->changeMark())
        return;
    TSqlDataSet::InternalRefresh();
}
