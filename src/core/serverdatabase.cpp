/*
 * Puts the program's database on a database server, either by making the structure and the first
 * rows in an empty server database or by moving the encrypted file's database there. The move runs
 * in one server transaction: it opens the file alone, checks its version, opens the empty server,
 * makes the structure, then copies every table the structure describes in batched multi-row
 * INSERTs. It then sets each key sequence and NumCntr counter to go on from the keys the file
 * gave, and compares row counts before the commit. The key-counter helpers read a file's
 * sqlite_sequence or a server's identity sequences.
 */
#include "serverdatabase.h"

#include "core/databasefile.h"
#include "core/schema.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgdialect.h"
#include "platform/db/pgfunctions.h"
#include "platform/db/pgtokens.h"

#include <libpq-fe.h>
#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <algorithm>

namespace {

// The server connection behind a database; throws when the database's engine is not a
// PgConnection.
db::PgConnection& serverOf(db::Database& database)
{
    auto* server = dynamic_cast<db::PgConnection*>(database.engine());
    if (!server)
        throw EDatabaseError(QStringLiteral("The program folder's settings name no database server ([DB] in vlbrk.cfg)."),
                             SQLITE_CANTOPEN);
    return *server;
}

QString bracketed(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// The server's database, held alone (no workstation connects meanwhile), which must be empty.
void openEmptyServer(db::Database& server, const QString& appDir)
{
    // Checked before opening, so a folder without a server setting gets an error naming the
    // setting.
    if (DatabaseServer(appDir).isEmpty())
        throw EDatabaseError(QStringLiteral("The program folder's settings name no database server ([DB] in vlbrk.cfg)."),
                             SQLITE_CANTOPEN);
    OpenProgramDatabase(server, appDir, db::OpenMode::Exclusive);
    // Any table at all, the program's or another's, makes the server unusable here.
    const int tables = ServerTableCount(server);
    if (tables > 0)
        throw EDatabaseError(QStringLiteral("The server's database %1 is not empty: it holds %2 table(s). The program's "
                                            "database is made only in an empty one.")
                                 .arg(server.path())
                                 .arg(tables),
                             SQLITE_CANTOPEN);
}

// Rows per INSERT: many rows in one round trip, within the server's limit of bound values.
int rowsPerInsert(int columns) { return std::clamp(20000 / std::max(columns, 1), 1, 500); }

// For table "Ord", columns A and B and 2 rows: INSERT INTO [Ord] ([A],[B]) VALUES
// (:v0_0,:v0_1),(:v1_0,:v1_1). The placeholders run row by row and column by column, the order in
// which copyRows binds them by position.
QString insertText(const QString& table, const QStringList& columns, int rows)
{
    QStringList names;
    for (const QString& c : columns)
        names << bracketed(c);
    QStringList tuples;
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int c = 0; c < columns.size(); ++c)
            values << QStringLiteral(":v%1_%2").arg(r).arg(c);
        tuples << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(bracketed(table), names.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')));
}

// Counted on both sides of a move to prove nothing was lost.
qint64 rowCount(db::Database& database, const QString& table)
{
    return db::scalar(database, QStringLiteral("SELECT count(*) FROM %1").arg(bracketed(table))).toLongLong();
}

// Copies the listed columns of every row of one table and returns the count of rows inserted.
qint64 copyRows(db::Database& file, db::Database& server, const QString& table, const QStringList& columns)
{
    QStringList names;
    for (const QString& c : columns)
        names << bracketed(c);
    db::Statement read(file, QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), bracketed(table)));
    // With 40 columns, 20000/40 = 500 rows per INSERT; with 60 columns, 333. With more than 20000
    // columns the quotient is 0, which the clamp raises to 1.
    const int batch = rowsPerInsert(int(columns.size()));
    std::vector<QVariant> values;
    // Holds the buffered rows' values one after another, row by row.
    values.reserve(size_t(batch) * size_t(columns.size()));
    qint64 copied = 0;
    const auto flush = [&] {
        // Zero when nothing is buffered (an empty table, or a last batch that filled exactly), so
        // no empty INSERT is sent.
        const int rows = int(values.size() / size_t(columns.size()));
        if (rows == 0)
            return;
        // Prepared anew at each flush because the last batch may hold fewer rows and so needs
        // other text; it is handed back to the server after it runs.
        std::unique_ptr<db::Statement> insert = server.prepare(insertText(table, columns, rows));
        for (size_t i = 0; i < values.size(); ++i)
            insert->bind(int(i) + 1, values[i]);
        insert->execute();
        server.release(std::move(insert));
        copied += rows;
        values.clear();
    };
    while (read.step()) {
        for (int c = 0; c < int(columns.size()); ++c)
            values.push_back(read.value(c));
        if (values.size() >= size_t(batch) * size_t(columns.size()))
            flush();
    }
    // Sends the rows left after the last full batch.
    flush();
    return copied;
}

}  // namespace

// The highest key a table's own counter has given, which also covers rows since deleted; 0 when
// there is none.
qint64 TableKeyCounter(db::Database& database, const QString& table)
{
    if (auto* server = dynamic_cast<db::PgConnection*>(database.engine())) {
        // The sequence behind the table's identity key, which has no value before its first draw.
        db::PgResult r = server->simple(
            QStringLiteral("SELECT coalesce(max(pg_catalog.pg_sequence_last_value(pg_catalog.pg_get_serial_sequence("
                           "c.oid::pg_catalog.regclass::text, a.attname))), 0) FROM pg_catalog.pg_class c JOIN "
                           "pg_catalog.pg_attribute a ON a.attrelid = c.oid WHERE c.relname = %1 AND c.relkind = 'r' AND "
                           "c.relnamespace = pg_catalog.to_regnamespace('%2') AND a.attidentity <> ''")
                .arg(db::pg::sqlString(table.toLower()), QLatin1String(db::pg::ProgramSchema)));
        // coalesce makes the single value 0 when no identity column exists or its sequence has
        // never been drawn.
        return QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
    }
    // The file's AUTOINCREMENT keeps its counters in sqlite_sequence.
    try {
        return db::scalar(database, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :pNm"),
                          {{QStringLiteral("pNm"), table}})
            .toLongLong();
    } catch (const EDatabaseError&) {
        // sqlite_sequence exists only once a table with AUTOINCREMENT is made, so reading it can
        // fail.
        return 0;  // a file without AUTOINCREMENT keys has no counters
    }
}

// On a server, turns each listed key column from an identity into one whose default draws from the
// table's NumCntr counter. On a file it does nothing.
void DrawServerKeysFromCounters(db::Database& database, const QList<std::pair<QString, QString>>& keys)
{
    auto* server = dynamic_cast<db::PgConnection*>(database.engine());
    if (!server)
        return;  // the file's key counter goes back with a write rolled back
    for (const auto& [table, key] : keys) {
        const QString column = QStringLiteral("%1.%2 ALTER COLUMN %3")
                                   .arg(QLatin1String(db::pg::ProgramSchema), db::pg::serverName(table), db::pg::serverName(key));
        // A PostgreSQL column can't have an identity and a default at once. IF EXISTS lets a
        // second call pass.
        server->simple(QStringLiteral("ALTER TABLE %1 DROP IDENTITY IF EXISTS").arg(column));
        server->simple(QStringLiteral("ALTER TABLE %1 SET DEFAULT vlbrk.nextnumber(%2)").arg(column, db::pg::sqlString(table)));
    }
}

// Counts relations of the kinds table, partitioned table, view, materialized view and foreign
// table outside the system schemas.
int ServerTableCount(db::Database& database)
{
    // (the driver's own data mark, made with its functions on connecting, is no table of the program)
    db::PgResult r = serverOf(database).simple(
        QStringLiteral(
            "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' "
            "AND c.oid IS DISTINCT FROM pg_catalog.to_regclass('%1')")
            .arg(QLatin1String(db::pg::DataMarkTable)));
    return QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
}

// The table names in the order their CREATE TABLE statements stand in the structure, each with or
// without IF NOT EXISTS or a bracket.
QStringList DescribedTableNames()
{
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\\[?(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QStringList names;
    QRegularExpressionMatchIterator it = createTable.globalMatch(SchemaSql());
    while (it.hasNext())
        names << it.next().captured(1);
    return names;
}

// Fails before anything is written when the server is unset or not empty.
void CreateServerDatabase(const QString& appDir)
{
    db::Database server;
    openEmptyServer(server, appDir);
    CreateSchemaAndFirstRows(server);
}

// Returns each table with its row counts in the file and on the server. progress is called once
// per table, before its copy, with the file's row count.
QList<MovedTable> MoveFileDatabaseToServer(const QString& appDir, const std::function<void(const QString&, qint64)>& progress)
{
    // The file alone: no copy of the program writes to it while it moves.
    db::Database file;
    file.open(DatabaseFilePath(appDir), DatabaseKey(appDir), db::OpenMode::Exclusive);
    // The file's structure must be exactly this program's; otherwise its columns might not match
    // the server's.
    const QString version = db::scalar(file, QStringLiteral("SELECT DBVer FROM DBInfo")).toString();
    if (version != QLatin1String(RequiredDBVersion))
        throw EAppError(QStringLiteral("The database file is of version %1, this program's is %2: bring the file up to date "
                                       "with the updater first.")
                            .arg(version, QLatin1String(RequiredDBVersion)));

    db::Database server;
    openEmptyServer(server, appDir);
    db::PgConnection& engine = serverOf(server);

    QList<MovedTable> moved;
    QHash<QString, qint64> keysGiven;
    // Everything up to the commit is one transaction, so a throw anywhere below keeps nothing on
    // the server, as the count check's message says.
    db::Transaction transaction(server);
    server.exec(SchemaSql());
    for (const QString& table : DescribedTableNames()) {
        const std::vector<db::TableColumn> fileColumns = file.tableColumns(table);
        const std::vector<db::TableColumn> serverColumns = server.tableColumns(table);
        QStringList columns;
        QString key;
        // Only the server's columns that the file also has are copied, matched case-insensitively.
        // The key is taken only from a single-column primary key.
        for (const db::TableColumn& c : serverColumns) {
            const bool inFile = std::any_of(fileColumns.begin(), fileColumns.end(), [&c](const db::TableColumn& f) {
                return f.name.compare(c.name, Qt::CaseInsensitive) == 0;
            });
            if (inFile)
                columns << c.name;
            if (c.keyPosition == 1 && std::count_if(serverColumns.begin(), serverColumns.end(),
                                                    [](const db::TableColumn& k) { return k.keyPosition > 0; }) == 1)
                key = c.name;
        }
        // A file made before the numbers of orders and documents had their counters gets them
        // below, from its keys, as a connection would give them to it.
        if (fileColumns.empty() && table == QLatin1String(NumberCounterTable))
            continue;
        // Nothing of the file may stay behind.
        for (const db::TableColumn& f : fileColumns)
            if (!columns.contains(f.name, Qt::CaseInsensitive))
                throw EAppError(
                    QStringLiteral("The file's table %1 has a column %2 that the program's structure lacks.").arg(table, f.name));
        // No columns read from the file means the file has no such table.
        if (fileColumns.empty())
            throw EAppError(QStringLiteral("The database file lacks the table %1.").arg(table));

        MovedTable entry;
        entry.name = table;
        entry.fileRows = rowCount(file, table);
        if (progress)
            progress(table, entry.fileRows);
        // The rows as stored: the tables' own triggers (numbering, notices) stay out of it.
        const QString serverTable = db::pg::serverName(table);
        // User triggers are off only for the copy, so rows keep their stored numbers and raise no
        // notices. They are turned on again before the next table.
        engine.simple(QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(serverTable));
        copyRows(file, server, table, columns);
        engine.simple(QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(serverTable));
        if (!key.isEmpty()) {
            // The larger of the highest key copied and the file's own counter, so keys of rows
            // deleted in the file are not given again.
            const qint64 highest = std::max(
                db::scalar(server, QStringLiteral("SELECT max(%1) FROM %2").arg(bracketed(key), bracketed(table))).toLongLong(),
                TableKeyCounter(file, table));
            // A key that its counter of NumCntr gives has no sequence: the counter goes on below.
            if (highest > 0)
                engine.simple(QStringLiteral("SELECT pg_catalog.setval(s, %4) FROM pg_catalog.pg_get_serial_sequence('%1.%2', "
                                             "'%3') AS s WHERE s IS NOT NULL")
                                  .arg(QLatin1String(db::pg::ProgramSchema), serverTable, db::pg::serverName(key))
                                  .arg(highest));
            // Passed on to SetNumberCountersFromKeys, so the counters in NumCntr also go on from
            // the file's keys.
            keysGiven.insert(table, highest);
        }
        entry.serverRows = rowCount(server, table);
        moved << entry;
    }
    SetNumberCountersFromKeys(server, keysGiven);
    // Any table whose counts differ throws before the commit.
    for (const MovedTable& t : moved)
        if (t.fileRows != t.serverRows)
            throw EAppError(QStringLiteral("The table %1 has %2 row(s) in the file but %3 on the server: nothing was kept.")
                                .arg(t.name)
                                .arg(t.fileRows)
                                .arg(t.serverRows));
    transaction.commit();
    // The server plans its reads by statistics, as it would have gathered them over time.
    server.vacuum();
    return moved;
}
