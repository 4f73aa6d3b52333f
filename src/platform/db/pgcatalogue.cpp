// What the server's catalogue tells of the program's structure: its tables and their indexes,
// named as the shared description names them.
#include "pgconnection.h"

#include "platform/db/pgdialect.h"
#include "platform/db/pgfunctions.h"

#include <libpq-fe.h>

namespace db {

// Only plain tables (relkind 'r') of the program's schema that carry a comment are listed, and the
// comment is the name given, so a table without one is left out.
QStringList PgConnection::tableNames()
{
    // The tables the description made carry its spelling of their names.
    PgResult r = simple(QStringLiteral("SELECT pg_catalog.obj_description(c.oid, 'pg_class') FROM pg_catalog.pg_class c "
                                       "WHERE c.relkind = 'r' AND c.relnamespace = pg_catalog.to_regnamespace('%1') "
                                       "AND pg_catalog.obj_description(c.oid, 'pg_class') IS NOT NULL")
                            .arg(QLatin1String(pg::ProgramSchema)));
    QStringList names;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
    return names;
}

// Gives, for each index on the table, its first column (indkey[0]), ordered by index oid. An
// expression index has 0 there and matches no attribute, so it drops out of the list.
QStringList PgConnection::indexLeadingColumns(const QString& name)
{
    const QByteArray table = pg::serverName(name).toUtf8();
    const char* values[] = {table.constData()};
    PgResult r(PQexecParams(m_conn,
                            "SELECT a.attname, pg_catalog.col_description(a.attrelid, a.attnum) FROM pg_catalog.pg_index i "
                            "JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
                            "WHERE i.indrelid = pg_catalog.to_regclass($1) ORDER BY i.indexrelid",
                            1, nullptr, values, nullptr, nullptr, 0));
    // Errors are thrown through raise with the code mapped from the server's SQLSTATE.
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        raise(r.get());
    QStringList columns;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const QString attname = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        // A column's comment holds its spelled name; a column without one is spelled from the
        // names loaded at connection.
        columns << (PQgetisnull(r.get(), i, 1) ? spelledName(attname)
                                               : pg::commentedName(QString::fromUtf8(PQgetvalue(r.get(), i, 1))));
    }
    return columns;
}

}  // namespace db
