#include "core/ops/keyedwrite.h"

#include "core/writescope.h"

void RunKeyedWrite(db::Database& database, std::initializer_list<const char*> statements, const QString& parameter,
                   const QVariant& key)
{
    TWriteScope scope(database);
    for (const char* sql : statements) {
        db::Statement statement(database, QString::fromLatin1(sql));
        statement.bind(parameter, key);
        statement.execute();
    }
    scope.commit();
}
