#include "updatesql.h"

#include "platform/dataset/query.h"

namespace {

db::Connection& connectionOf(TQuery& query)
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
        std::unique_ptr<db::Cursor> st = connectionOf(query).reuseCursor(params.engineSql(sql));
        query.bindRowParameters(*st, &params);
        st->execute();
        changed += st->connection().changes();
        connectionOf(query).keepCursor(std::move(st));
    }
    if (!list.isEmpty() && changed == 0)
        DatabaseError(RowNotFound.text());
}

bool switchedOn(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return v != QLatin1String("false") && v != QLatin1String("0") && v != QLatin1String("no") && v != QLatin1String("off");
}

}  // namespace

QStringList TUpdateSQL::statements(const QStringList& sql) { return db::splitStatements(sql.join(QLatin1Char('\n'))); }

const QStringList& TUpdateSQL::statements(const QStringList& sql, SplitList& kept)
{
    if (!kept.split || kept.source != sql) {
        kept.statements = statements(sql);
        kept.source = sql;
        kept.split = true;
    }
    return kept.statements;
}

void TUpdateSQL::applyInsert(TQuery& query)
{
    const QStringList list = statements(InsertSQL, m_insert);
    if (list.size() >= 2)
        DatabaseError(QString::fromLatin1(MultiInsertRefused));
    if (list.isEmpty())
        DatabaseError(QStringLiteral("%1: The update object has no insert statement").arg(query.Name));
    if (BeforeInsertSQL)
        BeforeInsertSQL(query);
    // The statements of a row's write are kept prepared for the next row: a file of rows posted
    // one by one would otherwise spend most of its time preparing them again.
    std::unique_ptr<db::Cursor> insert = connectionOf(query).reuseCursor(Params.engineSql(list.first()));
    query.bindRowParameters(*insert, &Params);
    // The insert and the read-back of its key run on this connection in one step.
    const qint64 key = db::insertAndReadBackKey(*insert);
    connectionOf(query).keepCursor(std::move(insert));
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
    writeRow(query, statements(ModifySQL, m_modify), Params);
    refreshRow(query);
    if (AfterModifySQL)
        AfterModifySQL(query);
}

void TUpdateSQL::applyDelete(TQuery& query)
{
    if (BeforeDeleteSQL)
        BeforeDeleteSQL(query);
    writeRow(query, statements(DeleteSQL, m_delete), Params);
    if (AfterDeleteSQL)
        AfterDeleteSQL(query);
}

bool TUpdateSQL::refreshRow(TQuery& query)
{
    const QStringList list = statements(RefreshSQL, m_refresh);
    if (list.isEmpty())
        return false;
    std::unique_ptr<db::Cursor> st = connectionOf(query).reuseCursor(Params.engineSql(list.first()));
    query.bindRowParameters(*st, &Params);
    const bool found = st->step();
    if (found)
        query.takeRow(*st);
    connectionOf(query).keepCursor(std::move(st));
    return found;
}
