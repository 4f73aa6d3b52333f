// A workshop's database on the test server: a new one (vlbrk-newdb --server), refused in a
// database that is not empty, and a small generated workshop's file moved into one: every row of
// every table as the file holds it, pictures byte for byte, the keys and the numbers of orders and
// documents going on after the highest, the file left as it was, and a move that fails halfway
// leaving the server's database empty.
#include "earliernumbering.h"
#include "testserver.h"

#include "common/workshopgenerator.h"
#include "core/databasefile.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/serverdatabase.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    if (size > 2)
        bytes[1] = '\0';  // a zero byte inside
    return bytes;
}

// Every row of a table, in key order, as text (blobs as hex), for comparing two databases.
QStringList tableRows(db::Database& database, const QString& table)
{
    QStringList columns;
    QString key;
    for (const db::TableColumn& c : database.tableColumns(table)) {
        columns << QLatin1Char('[') + c.name + QLatin1Char(']');
        if (c.keyPosition == 1)
            key = c.name;
    }
    columns.sort(Qt::CaseInsensitive);
    QStringList rows;
    db::Statement s(database, QStringLiteral("SELECT %1 FROM [%2]%3")
                                  .arg(columns.join(QLatin1Char(',')), table,
                                       key.isEmpty() ? QString() : QStringLiteral(" ORDER BY [%1]").arg(key)));
    while (s.step()) {
        QStringList values;
        for (int c = 0; c < s.columnCount(); ++c) {
            if (s.isNull(c))
                values << QStringLiteral("<null>");
            else if (s.kind(c) == db::ValueKind::Blob)
                values << QString::fromLatin1(s.blob(c).toHex());
            else
                values << s.value(c).toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    if (key.isEmpty())
        rows.sort();
    return rows;
}

}  // namespace

class TestServerDatabase : public QObject {
    Q_OBJECT

    // A program folder whose vlbrk.cfg names a new database of the test server.
    struct Folder {
        QTemporaryDir dir;
        testserver::Database server;
        Folder()
        {
            QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
            if (!cfg.open(QIODevice::WriteOnly))
                qFatal("vlbrk.cfg can't be written");
            cfg.write("[DB]\nServer=" + server.Connection().toUtf8() + '\n');
        }
        QString path() const { return dir.path(); }
    };

    static db::Database& open(db::Database& database, const QString& folder)
    {
        OpenProgramDatabase(database, folder);
        return database;
    }

    // The small workshop in the folder's file, with pictures and streams, and keys whose
    // counter the file keeps above the highest (the newest repair deleted).
    static void makeWorkshopFile(const QString& folder)
    {
        CreateDatabase(DatabaseFilePath(folder), DatabaseKey(folder));
        db::Database file;
        file.open(DatabaseFilePath(folder), DatabaseKey(folder));
        WorkshopSize size = WorkshopSize::ForRepairs(300);
        size.goods = 200;
        size.users = 3;
        GenerateWorkshop(file, size);
        db::Transaction t(file);
        const auto setBlob = [&file](const QString& sql, const QByteArray& bytes) {
            db::Statement s(file, sql);
            s.bind(QStringLiteral("pB"), bytes);
            s.execute();
        };
        setBlob(QStringLiteral("UPDATE TMC SET Foto = :pB WHERE TMCID = (SELECT min(TMCID) FROM TMC)"), randomBytes(1 << 20, 1));
        setBlob(QStringLiteral("UPDATE TMC SET Foto = :pB WHERE TMCID = (SELECT max(TMCID) FROM TMC)"), randomBytes(3, 2));
        setBlob(QStringLiteral("UPDATE Usr SET FltrCfg = :pB WHERE UsrNm = 'Admin'"), randomBytes(81, 3));
        setBlob(QStringLiteral("UPDATE DvcSts SET Img = :pB WHERE StsID = 6"), QByteArray(""));
        file.exec(QStringLiteral("UPDATE Clnt SET Nm = 'Ёлкин «Ёж» O''Brien ' || ClntID WHERE ClntID <= 3"));
        file.exec(QStringLiteral("DELETE FROM Dvc WHERE DvcID = (SELECT max(DvcID) FROM Dvc)"));
        t.commit();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testserver::Active());
        InitGunit(QDir::tempPath(), QDir::temp().filePath(QStringLiteral("vlbrk-test-config")));
    }

    void newDatabaseOnTheServer()
    {
        Folder folder;
        QProcess newdb;
        newdb.start(QStringLiteral(VLBRK_NEWDB_PATH), {QStringLiteral("--server"), folder.path()});
        QVERIFY(newdb.waitForFinished(60000));
        QVERIFY2(newdb.exitCode() == 0, newdb.readAllStandardError().constData());
        db::Database database;
        open(database, folder.path());
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT DBVer FROM DBInfo")).toString(), QLatin1String(RequiredDBVersion));
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM Usr WHERE UsrNm = 'Admin'")).toInt(), 1);
        database.close();

        // Once more: the database is not empty now, and is left as it is.
        newdb.start(QStringLiteral(VLBRK_NEWDB_PATH), {QStringLiteral("--server"), folder.path()});
        QVERIFY(newdb.waitForFinished(60000));
        QCOMPARE(newdb.exitCode(), 1);
        QVERIFY(newdb.readAllStandardError().contains("is not empty"));
        open(database, folder.path());
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM Usr")).toInt(), 1);
    }

    // The server's notices (that a function to be replaced was not there yet, say) never reach
    // the terminal of vlbrk-newdb, making a database or moving one; its warnings go to the
    // program's log, its notices don't.
    void theServersNoticesStayOffTheTerminal()
    {
        const auto run = [](const QStringList& arguments) {
            QProcess newdb;
            newdb.setProcessChannelMode(QProcess::MergedChannels);
            newdb.start(QStringLiteral(VLBRK_NEWDB_PATH), arguments);
            if (!newdb.waitForFinished(120000) || newdb.exitCode() != 0)
                qWarning("vlbrk-newdb failed: %s", newdb.readAll().constData());
            return QString::fromUtf8(newdb.readAll());
        };
        Folder made;
        const QString madeOutput = run({QStringLiteral("--server"), made.path()});
        QCOMPARE(madeOutput.trimmed(), ProgramDatabaseName(made.path()));
        Folder moved;
        makeWorkshopFile(moved.path());
        const QString movedOutput = run({QStringLiteral("--server"), QStringLiteral("--move"), moved.path()});
        QVERIFY2(movedOutput.contains(QLatin1String("the file is left as it was")), qPrintable(movedOutput));
        QVERIFY2(!movedOutput.contains(QLatin1String("NOTICE")), qPrintable(movedOutput));

        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                                    const QString& text) {
            logged << QStringLiteral("%1 %2: %3")
                          .arg(QLatin1String(type == QtWarningMsg ? "warning" : "other"), QLatin1String(context.category), text);
        });
        db::Database database;
        open(database, made.path());
        auto* server = static_cast<db::PgConnection*>(database.engine());
        server->simple(
            QStringLiteral("DO $$BEGIN RAISE WARNING 'предупреждение сервера'; RAISE NOTICE 'уведомление сервера'; END$$"));
        qInstallMessageHandler(previous);
        QCOMPARE(logged,
                 QStringList(QStringLiteral("warning vlbrk.db: The database server says: WARNING:  предупреждение сервера")));
    }

    // The data mark that tells the lists whether to read their rows again moves with the commits
    // of this database's writes only: not with another database's, not before a commit, not for a
    // write rolled back; a database made before the mark was kept gets it on connecting.
    void dataMarkMovesWithThisDatabasesCommitsOnly()
    {
        testserver::Database mine, other;
        db::Database writer, reader, elsewhere;
        writer.connect(mine.Params());
        CreateSchemaAndFirstRows(writer);
        reader.connect(mine.Params());
        elsewhere.connect(other.Params());
        CreateSchemaAndFirstRows(elsewhere);
        const auto mark = reader.changeMark();
        elsewhere.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('other database')"));
        QCOMPARE(reader.changeMark(), mark);
        writer.exec(QStringLiteral("BEGIN"));
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('rolled back')"));
        QCOMPARE(reader.changeMark(), mark);  // not yet committed
        writer.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(reader.changeMark(), mark);
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('committed')"));
        QVERIFY(reader.changeMark() != mark);

        // A database of an earlier set: its tables without the mark's trigger.
        writer.close();
        reader.close();
        PGconn* conn = PQconnectdb(mine.Connection().toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        PQclear(PQexec(conn, "DROP TRIGGER zz_vlbrk_mark ON vlbrk.brnd; COMMENT ON SCHEMA vlbrk IS 'an earlier set'"));
        PQfinish(conn);
        writer.connect(mine.Params());
        reader.connect(mine.Params());
        const auto before = reader.changeMark();
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('after the upgrade')"));
        QVERIFY(reader.changeMark() != before);
    }

    // While this session holds the write lock no other session writes, so the mark read under it
    // is kept until this session writes or the transaction ends: every mark it gives is the
    // database's own (the one read again after the commit).
    void theMarkUnderTheWriteLockIsTheDatabasesMark()
    {
        testserver::Database mine;
        db::Database writer, other;
        writer.connect(mine.Params());
        CreateSchemaAndFirstRows(writer);
        other.connect(mine.Params());
        writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const auto begun = writer.changeMark();
        QCOMPARE(writer.changeMark(), begun);
        QCOMPARE(other.changeMark().first, begun.first);
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('one')"));
        const auto written = writer.changeMark();
        QVERIFY(written != begun);
        writer.exec(QStringLiteral("SAVEPOINT s"));
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('two')"));
        QVERIFY(writer.changeMark() != written);
        writer.exec(QStringLiteral("ROLLBACK TO s"));
        const auto undone = writer.changeMark();
        writer.exec(QStringLiteral("COMMIT"));
        QCOMPARE(writer.changeMark(), undone);
        QCOMPARE(other.changeMark().first, undone.first);
    }

    // A reader ends its read-only transaction when its rows are read without waiting for the
    // server's answer: the server holds no snapshot for it afterwards, and its next statement sees
    // what was committed meanwhile.
    void aReaderEndsItsTransactionWithItsRows()
    {
        testserver::Database mine;
        db::Database writer;
        writer.connect(mine.Params());
        CreateSchemaAndFirstRows(writer);
        const auto brands = [](db::Connection& on) {
            std::unique_ptr<db::Cursor> count = on.newCursor(QStringLiteral("SELECT count(*) FROM Brnd"));
            const qint64 n = count->step() ? count->int64(0) : -1;
            return count->step() ? -1 : n;
        };
        db::Connection* reader = writer.leaseReader();
        QVERIFY(reader);
        const qint64 before = brands(*reader);
        QVERIFY(before >= 0);
        PGconn* watch = PQconnectdb(mine.Connection().toUtf8().constData());
        QCOMPARE(PQstatus(watch), CONNECTION_OK);
        const auto holding = [&] {
            PGresult* r = PQexec(watch, "SELECT count(*) FROM pg_catalog.pg_stat_activity WHERE datname = "
                                        "pg_catalog.current_database() AND state LIKE 'idle in transaction%'");
            const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toInt() : -1;
            PQclear(r);
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(holding(), 0, 5000);
        PQfinish(watch);
        QVERIFY(!reader->inTransaction());
        writer.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('meanwhile')"));
        QCOMPARE(brands(*reader), before + 1);
        QCOMPARE(brands(*reader), before + 1);
        writer.returnReader(reader);
    }

    // A server database made before the keys of sales (or of money rows) were drawn from counters
    // took them from the server's sequence: on connecting they go on from the sequence (past a key
    // a write rolled back took, and past a deleted row) and come from the counters from then on,
    // so that a write rolled back gives its key back.
    void anOlderServerDatabaseDrawsItsKeysFromCounters_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("shop sales") << QStringLiteral("ShopDoc") << QStringLiteral("ShopDocID");
        QTest::newRow("money rows") << QStringLiteral("Csh") << QStringLiteral("CshID");
    }
    void anOlderServerDatabaseDrawsItsKeysFromCounters()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        testserver::Database mine;
        db::Database writer;
        writer.connect(mine.Params());
        CreateSchemaAndFirstRows(writer);
        writer.exec(QStringLiteral("DROP TRIGGER IF EXISTS tr%1_Key").arg(table));
        writer.exec(QStringLiteral("DELETE FROM NumCntr WHERE Tbl = '%1'").arg(table));
        writer.close();
        PGconn* conn = PQconnectdb(mine.Connection().toUtf8().constData());
        QCOMPARE(PQstatus(conn), CONNECTION_OK);
        const auto server = [conn](const QString& sql) {
            PGresult* r = PQexec(conn, sql.toUtf8().constData());
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            return ok;
        };
        const QString serverTable = QStringLiteral("vlbrk.") + table.toLower();
        const QString serverKey = key.toLower();
        // (a database of that build has the identity already)
        server(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP DEFAULT, ALTER COLUMN %2 ADD GENERATED BY DEFAULT AS IDENTITY")
                   .arg(serverTable, serverKey));
        QVERIFY(
            server(QStringLiteral("INSERT INTO %1 (dt) VALUES ('2026-01-01'), ('2026-01-01'), ('2026-01-01')").arg(serverTable)));
        QVERIFY(server(QStringLiteral("BEGIN; INSERT INTO %1 (dt) VALUES ('2026-01-01'); ROLLBACK").arg(serverTable)));
        QVERIFY(server(QStringLiteral("DELETE FROM %1 WHERE %2 = 3").arg(serverTable, serverKey)));
        PQfinish(conn);

        writer.connect(mine.Params());
        BringStructureUpToDate(writer);
        QCOMPARE(db::scalar(writer, QStringLiteral("SELECT Cntr FROM NumCntr WHERE Tbl = '%1'").arg(table)).toInt(), 4);
        writer.exec(QStringLiteral("BEGIN"));
        writer.exec(QStringLiteral("INSERT INTO %1 (Dt) VALUES ('2026-01-02 10:00:00')").arg(table));
        QCOMPARE(writer.lastInsertId(), 5);
        writer.exec(QStringLiteral("ROLLBACK"));
        writer.exec(QStringLiteral("INSERT INTO %1 (Dt) VALUES ('2026-01-02 10:00:00')").arg(table));
        QCOMPARE(writer.lastInsertId(), 5);
    }

    void aDatabaseHoldingOtherTablesIsRefused()
    {
        Folder folder;
        testserver::Admin(QStringLiteral("SELECT 1"));  // the server is there
        {
            db::Database database;
            open(database, folder.path());
            database.exec(QStringLiteral("CREATE TABLE Notes (NoteID INTEGER PRIMARY KEY, Txt TEXT)"));
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, CreateServerDatabase(folder.path()));
        db::Database database;
        open(database, folder.path());
        QVERIFY(database.tableColumns(QStringLiteral("DBInfo")).empty());
    }

    void workshopFileMovesWhole()
    {
        Folder folder;
        makeWorkshopFile(folder.path());
        const QString filePath = DatabaseFilePath(folder.path());
        const QByteArray before = fileHash(filePath);

        const QList<MovedTable> moved = MoveFileDatabaseToServer(folder.path());
        QCOMPARE(moved.size(), DescribedTableNames().size());
        QCOMPARE(fileHash(filePath), before);  // the file is only read

        db::Database file;
        file.open(filePath, DatabaseKey(folder.path()));
        db::Database server;
        open(server, folder.path());
        qint64 total = 0;
        for (const MovedTable& t : moved) {
            QCOMPARE(t.serverRows, t.fileRows);
            total += t.fileRows;
            const QStringList fileRows = tableRows(file, t.name);
            const QStringList serverRows = tableRows(server, t.name);
            QCOMPARE(serverRows.size(), fileRows.size());
            for (int i = 0; i < fileRows.size(); ++i)
                QVERIFY2(
                    serverRows.at(i) == fileRows.at(i),
                    qPrintable(
                        QStringLiteral("%1: %2\n  != %3").arg(t.name, serverRows.at(i).left(300), fileRows.at(i).left(300))));
        }
        QVERIFY(total > 3000);
        QCOMPARE(
            db::scalar(server, QStringLiteral("SELECT length(Foto) FROM TMC WHERE TMCID = (SELECT min(TMCID) FROM TMC)")).toInt(),
            1 << 20);

        // The keys go on after the file's: past the deleted newest repair, as on the file.
        const qint64 fileNext =
            db::scalar(file, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'Dvc'")).toLongLong() + 1;
        QVERIFY(fileNext > db::scalar(file, QStringLiteral("SELECT max(DvcID) FROM Dvc")).toLongLong() + 1);
        db::Statement insert(server, QStringLiteral("INSERT INTO Dvc (N, Dt, DvcTp, Brnd, LSts, WrntRpr) "
                                                    "SELECT 'new', Dt, DvcTp, Brnd, LSts, WrntRpr FROM Dvc WHERE DvcID = 1"));
        QCOMPARE(insert.executeAndReadBackKey(), fileNext);
        db::Statement ord(server, QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2026-01-01 10:00:00')"));
        const qint64 order = ord.executeAndReadBackKey();
        QCOMPARE(order, db::scalar(file, QStringLiteral("SELECT max(OrdID) FROM Ord")).toLongLong() + 1);
        // The tables' own rules are on again: a new order is numbered.
        QCOMPARE(
            db::scalar(server, QStringLiteral("SELECT N FROM Ord WHERE OrdID = :k"), {{QStringLiteral("k"), order}}).toString(),
            QStringLiteral("O-%1").arg(order));
    }

    // The numbers of orders, documents, sales and money rows go on on the server from the file's
    // highest: from its counters, or from its keys for a file made before it had counters (past its
    // newest document, sale and money row, deleted, as on the file).
    void movedNumbersGoOnFromTheFilesHighest_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::newRow("file with counters") << true;
        QTest::newRow("file made before them") << false;
    }
    void movedNumbersGoOnFromTheFilesHighest()
    {
        QFETCH(bool, counters);
        Folder folder;
        makeWorkshopFile(folder.path());
        qint64 highest[3] = {};
        {
            db::Database file;
            file.open(DatabaseFilePath(folder.path()), DatabaseKey(folder.path()));
            file.exec(QStringLiteral("INSERT INTO TMCDoc (Dt) VALUES ('2026-01-01 09:00:00'); "
                                     "INSERT INTO TMCDoc (Dt) VALUES ('2026-01-01 09:30:00'); "
                                     "DELETE FROM TMCDoc WHERE TMCDocID = (SELECT max(TMCDocID) FROM TMCDoc); "
                                     "INSERT INTO ShopDoc (Dt) VALUES ('2026-01-01 09:00:00'); "
                                     "INSERT INTO ShopDoc (Dt) VALUES ('2026-01-01 09:00:00'); "
                                     "INSERT INTO ShopDoc (Dt) VALUES ('2026-01-01 09:30:00'); "
                                     "DELETE FROM ShopDoc WHERE ShopDocID = 3; "
                                     "INSERT INTO Csh (Dt, Amt) VALUES ('2026-01-01 09:00:00', 10); "
                                     "INSERT INTO Csh (Dt, Amt) VALUES ('2026-01-01 09:30:00', 20); "
                                     "DELETE FROM Csh WHERE CshID = (SELECT max(CshID) FROM Csh)"));
            if (!counters)
                file.exec(EarlierKeyNumbering());
            highest[0] = TableKeyCounter(file, QStringLiteral("Ord"));
            highest[1] = TableKeyCounter(file, QStringLiteral("TMCDoc"));
            highest[2] = TableKeyCounter(file, QStringLiteral("Csh"));
            QVERIFY(highest[2] > db::scalar(file, QStringLiteral("SELECT max(CshID) FROM Csh")).toLongLong());
            QVERIFY(highest[1] > db::scalar(file, QStringLiteral("SELECT max(TMCDocID) FROM TMCDoc")).toLongLong());
            const QString kept =
                db::scalar(file, QStringLiteral("SELECT N FROM TMCDoc ORDER BY TMCDocID DESC LIMIT 1")).toString();
            QCOMPARE(kept, QStringLiteral("S-%1").arg(highest[1] - 1));
        }
        const QList<MovedTable> moved = MoveFileDatabaseToServer(folder.path());
        QCOMPARE(moved.size(), DescribedTableNames().size() - (counters ? 0 : 1));
        db::Database server;
        open(server, folder.path());
        server.exec(QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2026-01-02 10:00:00'); "
                                   "INSERT INTO TMCDoc (Dt) VALUES ('2026-01-02 10:00:00')"));
        QCOMPARE(db::scalar(server, QStringLiteral("SELECT N FROM Ord ORDER BY OrdID DESC LIMIT 1")).toString(),
                 QStringLiteral("O-%1").arg(highest[0] + 1));
        QCOMPARE(db::scalar(server, QStringLiteral("SELECT N FROM TMCDoc ORDER BY TMCDocID DESC LIMIT 1")).toString(),
                 QStringLiteral("S-%1").arg(highest[1] + 1));
        // The next sale's number, its key, follows the highest the file gave (a deleted one too).
        server.exec(QStringLiteral("INSERT INTO ShopDoc (Dt) VALUES ('2026-01-02 10:00:00')"));
        QCOMPARE(db::scalar(server, QStringLiteral("SELECT max(ShopDocID) FROM ShopDoc")).toInt(), 4);
        // So does the next money row's, its number.
        server.exec(QStringLiteral("INSERT INTO Csh (Dt, Amt) VALUES ('2026-01-02 10:00:00', 30)"));
        QCOMPARE(db::scalar(server, QStringLiteral("SELECT max(CshID) FROM Csh")).toLongLong(), highest[2] + 1);
    }

    // A move that fails halfway keeps nothing: the server's database stays empty.
    void failedMoveLeavesTheServerEmpty()
    {
        Folder folder;
        makeWorkshopFile(folder.path());
        {
            // A value the server's column can't take, in a table moved late.
            db::Database file;
            file.open(DatabaseFilePath(folder.path()), DatabaseKey(folder.path()));
            file.exec(QStringLiteral("UPDATE Usr SET FltrPnlHeight = 'not a number' WHERE UsrNm = 'Admin'"));
        }
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, MoveFileDatabaseToServer(folder.path()));
        db::Database server;
        open(server, folder.path());
        QCOMPARE(ServerTableCount(server), 0);
    }

    void aServerDatabaseNotEmptyIsNotMovedInto()
    {
        Folder folder;
        makeWorkshopFile(folder.path());
        CreateServerDatabase(folder.path());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, MoveFileDatabaseToServer(folder.path()));
        db::Database server;
        open(server, folder.path());
        QCOMPARE(db::scalar(server, QStringLiteral("SELECT count(*) FROM Dvc")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "tst_serverdatabase.moc"
