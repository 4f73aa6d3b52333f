#include "schema.h"

#include "core/databasefile.h"
#include "core/passwordhash.h"
#include "core/serverdatabase.h"
#include "platform/db/buildmemory.h"
#include "platform/i18n/resourcestring.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#include <utility>

// The branch and the warehouse a new database starts with.
VLBRK_RESOURCESTRING(frm_dm, rs951, "Мастерская")
VLBRK_RESOURCESTRING(frm_dm, rs952, "Основной склад")

static void initSchemaResources() { Q_INIT_RESOURCE(vlbrk_schema); }

static QString readResource(const QString& name)
{
    initSchemaResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Missing resource %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

QString SchemaSql() { return readResource(QStringLiteral(":/schema/schema.sql")); }

QString FirstRowsSql() { return readResource(QStringLiteral(":/schema/firstrows.sql")); }

QString NewDatabaseId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void CreateSchemaAndFirstRows(db::Database& database)
{
    const QString dbid = NewDatabaseId();
    const QString adminPassword = HashPassword(QString());
    db::Transaction transaction(database);
    database.exec(SchemaSql());
    for (const QString& sql : db::splitStatements(FirstRowsSql())) {
        db::Statement statement(database, sql);
        if (statement.parameterIndex(QStringLiteral("pDBID")) > 0)
            statement.bind(QStringLiteral("pDBID"), dbid);
        if (statement.parameterIndex(QStringLiteral("pAdminPwd")) > 0)
            statement.bind(QStringLiteral("pAdminPwd"), adminPassword);
        if (statement.parameterIndex(QStringLiteral("pSubDivNm")) > 0)
            statement.bind(QStringLiteral("pSubDivNm"), frm_dm::rs951.text());
        if (statement.parameterIndex(QStringLiteral("pSthNm")) > 0)
            statement.bind(QStringLiteral("pSthNm"), frm_dm::rs952.text());
        statement.execute();
    }
    SetNumberCountersFromKeys(database);
    transaction.commit();
}

namespace {
// Indexes of earlier structures that a wider index of the current one replaced.
const char* const ReplacedIndexes[] = {"ixTMCMv_TMC",        "ixTMCDoc_SthI", "ixDvc_Brnd", "ixDvc_Dt",
                                       "ixTMCMv_TMC_TMCDoc", "ixTMC_UpID",    "ixDvc_Clnt", "ixDvc_Clnt_Lst"};
// The tables numbered from a counter of NumCntr, each by its trigger: orders and warehouse
// documents take a number of their own, repairs, shop sales and money rows their keys (on the
// server the key's default draws it). What the trigger does for the rows stored before it, when
// it is made for a database that lacked it: an order or a warehouse document left without a
// number (by a process stopped between its insert and the numbering) is numbered from its key, as
// it was then.
struct NumberedTable {
    const char* table;
    const char* key;
    const char* trigger;
    const char* earlierRows;
};
const NumberedTable NumberedTables[] = {
    {"Ord", "OrdID", "trOrd_Number", "UPDATE Ord SET N = 'O-' || OrdID WHERE N IS NULL OR N = ''"},
    {"TMCDoc", "TMCDocID", "trTMCDoc_Number", "UPDATE TMCDoc SET N = 'S-' || TMCDocID WHERE N IS NULL OR N = ''"},
    {"Dvc", "DvcID", "trDvc_Key", nullptr},
    {"ShopDoc", "ShopDocID", "trShopDoc_Key", nullptr},
    {"Csh", "CshID", "trCsh_Key", nullptr},
};
}  // namespace

void SetNumberCountersFromKeys(db::Database& database, const QHash<QString, qint64>& keysGiven)
{
    for (const NumberedTable& numbered : NumberedTables) {
        const QString table = QLatin1String(numbered.table);
        // A key counter of the table's own, where it has one, also knows the keys of rows deleted.
        const qint64 keys =
            std::max({TableKeyCounter(database, table), keysGiven.value(table),
                      db::scalar(database, QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(numbered.key), table))
                          .toLongLong()});
        const bool present = db::scalar(database, QStringLiteral("SELECT count(*) FROM NumCntr WHERE Tbl = :pTbl"),
                                        {{QStringLiteral("pTbl"), table}})
                                 .toInt() > 0;
        db::Statement set(database, present
                                        ? QStringLiteral("UPDATE NumCntr SET Cntr = :pKeys WHERE Tbl = :pTbl AND Cntr < :pKeys")
                                        : QStringLiteral("INSERT INTO NumCntr (Tbl, Cntr) VALUES (:pTbl, :pKeys)"));
        set.bind(QStringLiteral("pTbl"), table);
        set.bind(QStringLiteral("pKeys"), keys);
        set.execute();
    }
}

void BringStructureUpToDate(db::Database& database, const std::function<void()>& beforeBuilding)
{
    static const QRegularExpression createNamed(
        QStringLiteral("^CREATE\\s+(?:UNIQUE\\s+)?(INDEX|TRIGGER|TABLE)\\s+(\\w+)(?:\\s+(?:.*?\\s)?ON\\s+(\\w+))?"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto exists = [&database](const QString& type, const QString& name) {
        if (type == QLatin1String("table"))
            return !database.tableColumns(name).empty();
        return type == QLatin1String("trigger") ? database.hasTrigger(name) : database.hasIndex(name);
    };
    // Numbering made before the counters numbered from the key: its triggers are made anew.
    const bool countersMissing = !exists(QStringLiteral("table"), QLatin1String(NumberCounterTable));
    QStringList outdated;
    if (countersMissing)
        for (const NumberedTable& numbered : NumberedTables)
            if (database.hasTrigger(QLatin1String(numbered.trigger)))
                outdated << QLatin1String(numbered.trigger);
    QStringList missing;
    QStringList indexedTables;
    QHash<QString, QStringList> newIndexes;  // by table
    bool numberingMade = countersMissing;
    for (const QString& statement : db::splitStatements(SchemaSql())) {
        QString sql = statement;
        // Comment lines before the statement belong to it.
        while (sql.startsWith(QLatin1String("--")))
            sql = sql.section(QLatin1Char('\n'), 1).trimmed();
        const QRegularExpressionMatch m = createNamed.match(sql);
        if (!m.hasMatch() || (!outdated.contains(m.captured(2)) && exists(m.captured(1).toLower(), m.captured(2))))
            continue;
        missing << sql;
        if (m.captured(1).compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0) {
            if (!indexedTables.contains(m.captured(3)))
                indexedTables << m.captured(3);
            newIndexes[m.captured(3)] << m.captured(2);
        }
        for (const NumberedTable& numbered : NumberedTables)
            if (m.captured(2) == QLatin1String(numbered.trigger)) {
                numberingMade = true;
                if (!outdated.contains(m.captured(2)) && numbered.earlierRows)
                    missing << QLatin1String(numbered.earlierRows);
            }
    }
    QStringList replaced;
    for (const char* name : ReplacedIndexes)
        if (exists(QStringLiteral("index"), QLatin1String(name)))
            replaced << QLatin1String(name);
    if (missing.isEmpty() && replaced.isEmpty())
        return;
    if (beforeBuilding)
        beforeBuilding();
    try {
        // Declared first, so that it gives the memory back once the transaction has ended.
        const db::BoundedBuildMemory memory(database);
        db::Transaction transaction(database);
        for (const QString& name : outdated)
            database.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        for (const QString& sql : missing)
            database.exec(sql);
        for (const QString& name : replaced)
            database.exec(QStringLiteral("DROP INDEX %1").arg(name));
        // The rows stored while the numbering was missing took keys, not numbers; the keys that
        // are numbers are drawn from their counters from now on.
        if (numberingMade) {
            SetNumberCountersFromKeys(database);
            QList<std::pair<QString, QString>> keys;
            for (const NumberedTable& numbered : NumberedTables)
                if (!numbered.earlierRows)
                    keys.append({QLatin1String(numbered.table), QLatin1String(numbered.key)});
            DrawServerKeysFromCounters(database, keys);
        }
        // The engine weighs the new indexes by statistics, as it does the others. On the file they
        // are read for the new indexes alone: the open keeps the others' current, and a million
        // repairs have a dozen. A server reads them for the whole table.
        for (const QString& table : indexedTables)
            if (db::scalar(database, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong() >=
                db::Database::StatisticsMinRows) {
                for (const QString& analyzed : database.handle() ? newIndexes.value(table) : QStringList{table})
                    database.exec(QStringLiteral("ANALYZE %1").arg(analyzed));
            }
        transaction.commit();
    } catch (const EDatabaseError&) {
        // read-only or busy: the next connection tries again
    }
}

void CreateDatabase(const QString& path, const QByteArray& key)
{
    if (QFileInfo::exists(path))
        throw EDatabaseError(QStringLiteral("The file already exists: %1").arg(path), SQLITE_CANTOPEN);
    db::Database database;
    database.create(path, key);
    try {
        CreateSchemaAndFirstRows(database);
    } catch (...) {
        database.close();
        QFile::remove(path);
        QFile::remove(db::SessionLock::lockFilePath(path));
        throw;
    }
    database.close();
}

void CreateProgramDatabase(const QString& appDir)
{
    if (DatabaseServer(appDir).isEmpty()) {
        CreateDatabase(DatabaseFilePath(appDir), DatabaseKey(appDir));
        return;
    }
    CreateServerDatabase(appDir);
}
