#include "updatesql.h"

#include "platform/dataset/query.h"

namespace {

db::Database& connectionOf(TQuery& query)
{
    if (!query.Connection() || !query.Connection()->isOpen())
        DatabaseError(QStringLiteral("%1: The database is not connected.").arg(query.Name));
    return *query.Connection();
}

// Runs a list of write statements for the current row; a list that changed no row found no row
// to write: another user deleted it meanwhile, and the write fails instead of vanishing.
void writeRow(TQuery& query, const QStringList& list, const TParams& params)
{
    int changed = 0;
    for (const QString& sql : list) {
        db::Statement st(connectionOf(query), params.engineSql(sql));
        query.bindRowParameters(st, &params);
        st.execute();
        changed += st.database().changes();
    }
    if (!list.isEmpty() && changed == 0)
        DatabaseError(QString::fromLatin1(RowNotFound));
}

bool switchedOn(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v != QLatin1String("false") && v != QLatin1String("0") && v != QLatin1String("no") && v != QLatin1String("off");
}

}  // namespace

QStringList TUpdateSQL::statements(const QStringList& sql) { return db::splitStatements(sql.join(QLatin1Char('\n'))); }

void TUpdateSQL::applyInsert(TQuery& query)
{
    const QStringList list = statements(InsertSQL);
    if (list.size() >= 2)
        DatabaseError(QString::fromLatin1(MultiInsertRefused));
    if (list.isEmpty())
        DatabaseError(QStringLiteral("%1: The update object has no insert statement").arg(query.Name));
    if (BeforeInsertSQL)
        BeforeInsertSQL(query);
    db::Statement insert(connectionOf(query), Params.engineSql(list.first()));
    query.bindRowParameters(insert, &Params);
    // The insert and the read-back of its key run on this connection in one step.
    const qint64 key = db::insertAndReadBackKey(insert);
    if (TField* autoNumber = query.rowAutoNumberField(list.first()))
        query.setAutoNumber(*autoNumber, key);
    // The connection's "defaults" switch (on unless set off) re-reads the new row, so that the
    // table's defaults and the joined names appear.
    if (switchedOn(connectionOf(query).property(QStringLiteral("defaults"), QStringLiteral("true"))))
        refreshRow(query);
    if (AfterInsertSQL)
        AfterInsertSQL(query);
}

void TUpdateSQL::applyModify(TQuery& query)
{
    if (BeforeModifySQL)
        BeforeModifySQL(query);
    writeRow(query, statements(ModifySQL), Params);
    refreshRow(query);
    if (AfterModifySQL)
        AfterModifySQL(query);
}

void TUpdateSQL::applyDelete(TQuery& query)
{
    if (BeforeDeleteSQL)
        BeforeDeleteSQL(query);
    writeRow(query, statements(DeleteSQL), Params);
    if (AfterDeleteSQL)
        AfterDeleteSQL(query);
}

bool TUpdateSQL::refreshRow(TQuery& query)
{
    const QStringList list = statements(RefreshSQL);
    if (list.isEmpty())
        return false;
    db::Statement st(connectionOf(query), Params.engineSql(list.first()));
    query.bindRowParameters(st, &Params);
    if (!st.step())
        return false;
    query.takeRow(st);
    return true;
}
