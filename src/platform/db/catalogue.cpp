#include "catalogue.h"

#include "platform/db/database.h"
#include "platform/db/pgconnection.h"

namespace db {

namespace {

// A name for the file engine's pragmas, which take names, not parameters.
QString quoted(const QString& name)
{
    // Each quote is doubled so that the name stays one identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace

QStringList TableNames(Database& database)
{
    if (auto* server = dynamic_cast<PgConnection*>(database.engine()))
        return server->tableNames();
    Statement st(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

QStringList IndexLeadingColumns(Database& database, const QString& table)
{
    if (auto* server = dynamic_cast<PgConnection*>(database.engine()))
        return server->indexLeadingColumns(table);
    // The index names are gathered first, and the list statement is closed at the end of the block
    // before the index_info statements are opened.
    QStringList indexes;
    {
        Statement list(database, QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)));
        while (list.step())
            indexes << list.text(1);
    }
    QStringList columns;
    for (const QString& index : std::as_const(indexes)) {
        Statement info(database, QStringLiteral("PRAGMA index_info(%1)").arg(quoted(index)));
        // Only the first row is read: index_info gives one row per key column in key order, and
        // column 2 holds that column's name.
        if (info.step())
            columns << info.text(2);
    }
    return columns;
}

}  // namespace db
