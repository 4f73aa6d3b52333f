#include "schema.h"

#include "core/databasefile.h"
#include "core/passwordhash.h"
#include "core/serverdatabase.h"
#include "platform/db/buildmemory.h"
#include "platform/db/enginesteps.h"
#include "platform/i18n/resourcestring.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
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

namespace {
// How far a structure change is: each statement has its share of the whole by the time it is
// expected to take, the steps the engine reports against the steps it is expected to take move the
// share on within it, and the caller hears of it at most every StructureProgressMs.
class StructureProgress {
public:
    StructureProgress(db::Database& database, const std::function<void(int)>& progress)
        : m_progress(progress), m_steps(database, [this] { tell(); })
    {
        m_told.start();
    }
    void plan(qint64 weight) { m_total += weight; }
    // Runs one planned statement of that weight, expected to take so many of the engine's steps.
    template <typename Run>
    void run(qint64 weight, qint64 steps, Run&& runIt)
    {
        m_weight = weight;
        m_expected = std::max<qint64>(1, steps);
        m_begun = m_steps.steps();
        runIt();
        m_done += weight;
        m_weight = 0;
        tell();
    }

private:
    void tell()
    {
        if (!m_progress || m_told.elapsed() < StructureProgressMs)
            return;
        const qint64 within = m_weight * std::min(m_steps.steps() - m_begun, m_expected) / m_expected;
        // 100 only once it stands: the commit is still to come.
        const int percent = m_total > 0 ? int(std::min<qint64>(99, (m_done + within) * 100 / m_total)) : 0;
        m_progress(percent);
        m_told.start();
    }

    const std::function<void(int)>& m_progress;
    db::EngineSteps m_steps;
    QElapsedTimer m_told;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_weight = 0;
    qint64 m_expected = 1;
    qint64 m_begun = 0;
};

// The engine's steps a row takes: an index built reads the row's columns into a key and sorts it,
// then stores it; its statistics read the key's columns again.
qint64 indexBuildSteps(int columns) { return columns + 8; }
qint64 indexStatisticsSteps(int columns) { return columns + 5; }
// The time a row takes, in about a third of a microsecond: sorting the keys takes the most, but
// does not show in the engine's steps; the commit writes the new indexes out.
constexpr qint64 IndexBuildWeight = 8;
constexpr qint64 IndexStatisticsWeight = 1;
constexpr qint64 IndexCommitWeight = 2;

int indexColumns(const QString& sql)
{
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    const qsizetype close = sql.lastIndexOf(QLatin1Char(')'));
    return open < 0 || close < open ? 1 : int(sql.mid(open, close - open).count(QLatin1Char(',')) + 1);
}
}  // namespace

void BringStructureUpToDate(db::Database& database, const std::function<void(int percent)>& progress)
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
    struct Made {
        QString sql;
        QString table;  // of an index, with its count of columns
        int columns = 0;
    };
    QList<Made> missing;
    QStringList indexedTables;
    QHash<QString, QList<std::pair<QString, int>>> newIndexes;  // by table, with their columns
    bool numberingMade = countersMissing;
    for (const QString& statement : db::splitStatements(SchemaSql())) {
        QString sql = statement;
        // Comment lines before the statement belong to it.
        while (sql.startsWith(QLatin1String("--")))
            sql = sql.section(QLatin1Char('\n'), 1).trimmed();
        const QRegularExpressionMatch m = createNamed.match(sql);
        if (!m.hasMatch() || (!outdated.contains(m.captured(2)) && exists(m.captured(1).toLower(), m.captured(2))))
            continue;
        if (m.captured(1).compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0) {
            if (!indexedTables.contains(m.captured(3)))
                indexedTables << m.captured(3);
            newIndexes[m.captured(3)].append({m.captured(2), indexColumns(sql)});
            missing.append({sql, m.captured(3), indexColumns(sql)});
        } else {
            missing.append({sql, QString(), 0});
        }
        for (const NumberedTable& numbered : NumberedTables)
            if (m.captured(2) == QLatin1String(numbered.trigger)) {
                numberingMade = true;
                if (!outdated.contains(m.captured(2)) && numbered.earlierRows)
                    missing.append({QLatin1String(numbered.earlierRows), QString(), 0});
            }
    }
    QStringList replaced;
    for (const char* name : ReplacedIndexes)
        if (exists(QStringLiteral("index"), QLatin1String(name)))
            replaced << QLatin1String(name);
    if (missing.isEmpty() && replaced.isEmpty())
        return;
    if (progress)
        progress(0);
    try {
        // Declared first, so that it gives the memory back once the transaction has ended.
        const db::BoundedBuildMemory memory(database);
        db::Transaction transaction(database);
        // From here on the user is told how far it is.
        StructureProgress told(database, progress);
        QHash<QString, qint64> rows;
        // A replaced index is named after its table ("ix" table "_" columns).
        const auto tableOf = [](const QString& index) { return index.mid(2).section(QLatin1Char('_'), 0, 0); };
        // A table made now has none (nor is it there yet).
        QStringList counted;
        for (const QString& table : indexedTables)
            if (!database.tableColumns(table).empty())
                counted << table;
        for (const QString& name : replaced)
            if (!database.tableColumns(tableOf(name)).empty())
                counted << tableOf(name);
        // On the file the largest key bounds a table's rows from above, one step down its tree:
        // counting them would read every page of it (half a second at a million repairs, in one
        // step of the engine that tells nothing meanwhile).
        const QString rowsSql =
            database.handle() ? QStringLiteral("SELECT max(rowid) FROM %1") : QStringLiteral("SELECT count(*) FROM %1");
        for (const QString& table : counted)
            if (!rows.contains(table))
                rows[table] = db::scalar(database, rowsSql.arg(table)).toLongLong();
        // The engine weighs the new indexes by statistics, as it does the others. On the file they
        // are read for the new indexes alone: the open keeps the others' current, and a million
        // repairs have a dozen. A server reads them for the whole table.
        struct Analyzed {
            QString name;  // an index, or on a server a table
            qint64 rows;
            int columns;
        };
        QList<Analyzed> statistics;
        for (const QString& table : indexedTables) {
            if (rows.value(table) < db::Database::StatisticsMinRows)
                continue;
            if (!database.handle()) {
                statistics.append({table, rows.value(table), 1});
                continue;
            }
            for (const auto& [index, columns] : newIndexes.value(table))
                statistics.append({index, rows.value(table), columns});
        }
        // Triggers, tables and the few rows numbered weigh little beside an index over a table.
        const auto weightOf = [&rows](const Made& made) {
            return made.table.isEmpty() ? 1 : std::max<qint64>(1, rows.value(made.table) * IndexBuildWeight);
        };
        const auto stepsOf = [&rows](const Made& made) { return rows.value(made.table) * indexBuildSteps(made.columns); };
        for (const Made& made : missing) {
            told.plan(weightOf(made));
            told.plan(rows.value(made.table) * IndexCommitWeight);
        }
        for (const Analyzed& analyzed : statistics)
            told.plan(analyzed.rows * IndexStatisticsWeight);
        // An index dropped gives its pages back one by one.
        for (const QString& name : replaced)
            told.plan(rows.value(tableOf(name)) * IndexCommitWeight);
        for (const QString& name : outdated)
            database.exec(QStringLiteral("DROP TRIGGER %1").arg(name));
        for (const Made& made : missing)
            told.run(weightOf(made), stepsOf(made), [&] { database.exec(made.sql); });
        for (const QString& name : replaced)
            told.run(rows.value(tableOf(name)) * IndexCommitWeight, 0,
                     [&] { database.exec(QStringLiteral("DROP INDEX %1").arg(name)); });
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
        for (const Analyzed& analyzed : statistics)
            told.run(analyzed.rows * IndexStatisticsWeight, analyzed.rows * indexStatisticsSteps(analyzed.columns),
                     [&] { database.exec(QStringLiteral("ANALYZE %1").arg(analyzed.name)); });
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
