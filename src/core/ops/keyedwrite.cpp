/*
 * Runs keyed statements in one transaction and commits only when the last one changed rows.
 */
#include "core/ops/keyedwrite.h"

#include "core/writescope.h"
#include "platform/dataset/updatesql.h"

void RunKeyedWrite(db::Database& database, std::initializer_list<const char*> statements, const QString& parameter,
                   const QVariant& key)
{
    TWriteScope scope(database);
    int lastChanged = 0;
    for (const char* sql : statements) {
        db::Statement statement(database, QString::fromLatin1(sql));
        statement.bind(parameter, key);
        statement.execute();
        // Only the count after the last statement is kept, so earlier statements may touch no
        // rows.
        lastChanged = database.changes();
    }
    if (statements.size() > 0 && lastChanged == 0)
        throw EDatabaseError(RowNotFound.text(), 0);
    scope.commit();
}
