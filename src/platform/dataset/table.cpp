#include "table.h"

#include "platform/dataset/datasource.h"

namespace {
QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }
}

TTable::TTable(db::Database* connection, const QString& tableName, const QString& name)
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
        const QStringList linked = splitFieldNames(LinkedFields.isEmpty() ? MasterFields : LinkedFields);
        QStringList where;
        for (const QString& f : linked)
            where << quoted(f) + QStringLiteral(" = ?");
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    return sql;
}

void TTable::bindSelect(db::Statement& statement)
{
    if (UpdateTable.isEmpty())
        UpdateTable = TableName;
    if (!MasterSource() || MasterFields.isEmpty())
        return;
    TDataSet* master = MasterSource()->DataSet();
    const QStringList from = splitFieldNames(MasterFields);
    for (int i = 0; i < from.size(); ++i) {
        QVariant v;
        if (master && master->Active() && !master->IsEmpty())
            v = master->FieldByName(from.at(i)).Value();
        statement.bind(i + 1, v);
    }
}
