// The data module's frame: connecting opens the shared tables in order, the version and write
// checks stop a wrong database, and the small user lookups.
#include "earliernumbering.h"
#include "programfolder.h"

#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/gunit_rs.h"
#include "core/halt.h"
#include "core/schema.h"
#include "core/translation.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "coreui/potranslator.h"
#include "platform/clock.h"
#include "platform/dataset/dbbusy.h"
#include "platform/db/buildmemory.h"

#include <sqlcipher/sqlite3.h>

#include <QTemporaryDir>
#include <QtTest>

class TestDataModule : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgramFolder> m_folder;

    static QStringList firstColumn(db::Database& database, const QString& sql)
    {
        QStringList values;
        db::Statement st(database, sql);
        while (st.step())
            values << st.text(0);
        return values;
    }

private slots:
    void init() { m_folder = std::make_unique<TestProgramFolder>(); }
    void cleanup() { m_folder.reset(); }

    void connectOpensTheSharedTablesInOrder()
    {
        TDM dm;
        QStringList progress;
        dm.ConnectDB([&](const QString& text) { progress << text; }, false, false);
        QVERIFY(dm.tbCfg.Active());
        QVERIFY(dm.tbUsr.Active());
        QVERIFY(dm.tbDvcOrd.Active());
        QCOMPARE(progress.first(), QStringLiteral("Opening table <Cfg>..."));
        QVERIFY(progress.contains(QStringLiteral("Opening table <Usr>...")));
        QCOMPARE(progress.last(), QStringLiteral("Opening table <Ord>..."));
        QVERIFY(!dm.DBID.isEmpty());
        QCOMPARE(dm.LastCurRate, 1.0);
        QCOMPARE(dm.RepairCount, 0);
        QVERIFY(dm.GetUsrID(QStringLiteral("Admin")) > 0);
        QCOMPARE(dm.GetUsrID(QStringLiteral("admin")), 0);  // exact match only
        QCOMPARE(dm.GetUsrID(QStringLiteral("Nobody")), 0);
        QCOMPARE(dm.GetUsrSubDiv(12345).toInt(), 0);
        QCOMPARE(dm.ConnectedSessionCount(), 1);
        dm.DisconnectDB();
        QVERIFY(!dm.tbCfg.Active());
    }

    void progressInTheEnglishCatalogue()
    {
        TDM dm;
        dm.ConnectDB({}, false, false);
        ApplyLanguage(int(LangSetting::English), AppDir, dm.DB);
        dm.DisconnectDB();
        QStringList progress;
        dm.ConnectDB([&](const QString& text) { progress << text; }, true, false);
        const QString connecting = gunit::rs006.text();
        ResetInterfaceLanguage();
        QCOMPARE(connecting, QStringLiteral("Loading database..."));  // the catalogue is in force
        QCOMPARE(progress.first(), QStringLiteral("Open table <Cfg>..."));
        QCOMPARE(progress.last(), QStringLiteral("Open table <Ord>..."));
    }

    // Every connection, a reconnection too, reads the update server's stored reply.
    void connectingReadsTheStoredUpdateReply()
    {
        UpdInfo() = TUpdInfo();
        TDM dm;
        dm.ConnectDB({}, false, false);
        QVERIFY(UpdInfo().newestVerText.isEmpty());
        dm.DisconnectDB();
        {
            db::Database other;
            OpenProgramDatabase(other, AppDir);
            db::Statement store(other, QStringLiteral("UPDATE DBInfo SET UChk = :p, UChkDt = :d"));
            store.bind(QStringLiteral("p"), StreamToBlobField("3.1.4.1\nhttps://example.org/get\n"));
            store.bind(QStringLiteral("d"), QDateTime(QDate(2026, 2, 3), QTime(4, 5)));
            store.step();
        }
        dm.ConnectDB({}, true, false);
        QCOMPARE(UpdInfo().newestVerText, QStringLiteral("3.1.4.1"));
        QCOMPARE(UpdInfo().link, QStringLiteral("https://example.org/get"));
        QCOMPARE(UpdInfo().lastCheckUtc, QDateTime(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC));
        UpdInfo() = TUpdInfo();
    }

    void wrongVersionStopsBeforeAnyTable()
    {
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("UPDATE DBInfo SET DBVer = '20251114'"));
        }
        TDM dm;
        try {
            dm.ConnectDB({}, false, false);
            QFAIL("connected to a database of another version");
        } catch (const EHalt& halt) {
            QCOMPARE(halt.message(), QStringLiteral("Invalid database version."));
            QVERIFY(halt.exitCode != 0);
        }
        QVERIFY(!dm.tbCfg.Active());
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().type, mtWarning);
    }

    void unreadableVersionRecordStopsWithTheConnectMessage()
    {
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("DROP TABLE DBInfo"));
        }
        TDM dm;
        try {
            dm.ConnectDB({}, false, false);
            QFAIL("connected without a version record");
        } catch (const EHalt& halt) {
            QVERIFY2(halt.message().startsWith(QStringLiteral("Error connecting to database.\n\r")), qPrintable(halt.message()));
            // Why, in the user's words (the engine's own message, which names the table, is logged).
            QCOMPARE(halt.message(), QStringLiteral("Error connecting to database.\n\r") + dberror::rs007.text());
            QVERIFY(halt.exitCode != 0);
        }
        QVERIFY(!dm.tbCfg.Active());
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().type, mtWarning);
    }

    void writeTestNeverStoresTheSameNumber()
    {
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("UPDATE DBInfo SET ROChk = 42"));
        }
        TDM dm;
        dm.DrawROChk = [] { return 42; };
        dm.ConnectDB({}, false, false);
        QCOMPARE(db::scalar(dm.DB, QStringLiteral("SELECT ROChk FROM DBInfo")).toInt(), 43);
        QVERIFY(!dm.DBReadOnly);
    }

    // A file made by an earlier build, with the narrower indexes of goods lines, receipts and the
    // repair list, and enough rows to have statistics, gets the current indexes at the connection (weighed by
    // statistics as well), loses the ones they replace, and keeps its rows.
    // The newest currency rate is read at every connection: the file's engine finds it through
    // the index of the documents that have one, however many newer documents have none.
    void theNewestRateIsReadWithoutPassingOverDocumentsWithoutOne()
    {
        TDM dm;
        dm.ConnectDB({}, false, false);
        if (testserver::Active())
            return;  // a server plans by its own statistics (the rate itself: tst_warehousedocs, on both engines)
        db::Statement plan(dm.DB, QStringLiteral("EXPLAIN QUERY PLAN ") + dm.qrLastCurRate.SQLText());
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        QVERIFY2(steps.join(QLatin1Char(' ')).contains(QStringLiteral("ixTMCDoc_Rate_Dt")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
    }

    void connectingBringsAnOlderFilesIndexesUpToDate()
    {
        const auto names = [](db::Database& database) {
            QStringList present;
            for (const char* name :
                 {"ixDvc_Dt", "ixDvc_Dt_Lst", "ixTMCDoc_SthI", "ixTMCDoc_SthI_Dt", "ixTMCMv_TMC", "ixTMCMv_TMC_TMCDoc",
                  "ixTMCMv_TMC_Qnt", "ixTMCDoc_Rate_Dt", "ixDvc_Clnt", "ixDvc_Clnt_Lst", "ixDvc_Clnt_LstKeys"})
                if (database.hasIndex(QLatin1String(name)))
                    present << QLatin1String(name);
            return present;
        };
        QStringList current;
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            current = names(database);
            database.exec(QStringLiteral(
                "DROP INDEX ixTMCMv_TMC_Qnt; DROP INDEX ixTMCDoc_SthI_Dt; CREATE INDEX ixTMCMv_TMC ON TMCMv (TMC); "
                "CREATE INDEX ixTMCMv_TMC_TMCDoc ON TMCMv (TMC, TMCDoc); "
                "CREATE INDEX ixTMCDoc_SthI ON TMCDoc (SthI); DROP INDEX ixDvc_Dt_Lst; CREATE INDEX ixDvc_Dt ON Dvc (Dt); "
                "DROP INDEX ixTMCDoc_Rate_Dt; DROP INDEX ixDvc_Clnt_LstKeys; CREATE INDEX ixDvc_Clnt ON Dvc (Clnt); "
                "CREATE INDEX ixDvc_Clnt_Lst ON Dvc (Clnt, Dt, DvcID, LSts, SubDiv, Mstr); "
                "INSERT INTO TMCDoc (Dt, SthI) VALUES ('2025-01-01', 1); "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                "INSERT INTO TMCMv (TMCDoc, TMC, Qnt) SELECT 1, i, 1 FROM n; ANALYZE"));
            QVERIFY(!names(database).contains(QStringLiteral("ixTMCMv_TMC_Qnt")));
        }
        QVERIFY(current.contains(QStringLiteral("ixTMCMv_TMC_Qnt")));
        QVERIFY(!current.contains(QStringLiteral("ixTMCMv_TMC_TMCDoc")));
        QVERIFY(current.contains(QStringLiteral("ixTMCDoc_SthI_Dt")));
        QVERIFY(current.contains(QStringLiteral("ixDvc_Dt_Lst")));
        QVERIFY(current.contains(QStringLiteral("ixTMCDoc_Rate_Dt")));
        QVERIFY(!current.contains(QStringLiteral("ixDvc_Dt")));
        QVERIFY(current.contains(QStringLiteral("ixDvc_Clnt_LstKeys")));
        QVERIFY(!current.contains(QStringLiteral("ixDvc_Clnt_Lst")));
        QVERIFY(!current.contains(QStringLiteral("ixDvc_Clnt")));
        TDM dm;
        dm.ConnectDB({}, false, false);
        QCOMPARE(names(dm.DB), current);
        QCOMPARE(db::scalar(dm.DB, QStringLiteral("SELECT count(*) FROM TMCMv")).toInt(), 1500);
        if (!testserver::Active())  // the file's statistics; a server keeps its own
            QCOMPARE(db::scalar(dm.DB, QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE idx = 'ixTMCMv_TMC_Qnt'")).toInt(),
                     1);
        // Connecting again changes nothing.
        dm.DisconnectDB();
        dm.ConnectDB({}, false, false);
        QCOMPARE(names(dm.DB), current);
    }

    // Bringing an older file up to date reads every repair to build the client's index of them.
    // The engine keeps no more memory afterwards than on the same file made with the index, and
    // while building it takes a few MB, not the whole table's pages (here 24 MB of repairs).
    void anOlderFilesIndexesAreBuiltInBoundedMemoryGivenBackAfter()
    {
        if (testserver::Active())
            return;  // the file's engine; a server builds in its own memory
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48000) "
                                         "INSERT INTO Dvc (Dt, Clnt, DvcTp, Brnd, LSts, WrntRpr, Nts) "
                                         "SELECT '2025-01-01', i % 5000, 1, 1, 1, 0, hex(randomblob(250)) FROM n"));
        }
        // The engine's memory once connected, and the most it took meanwhile, beyond what it held before.
        const auto connecting = [] {
            sqlite3_int64 before = 0, most = 0;
            sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &most, 1);
            TDM dm;
            dm.ConnectDB({}, false, false);
            sqlite3_int64 after = 0;
            sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &after, &most, 0);
            return std::pair{(after - before) / 1024, (most - before) / 1024};
        };
        const auto [made, madeMost] = connecting();
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral(
                "DROP INDEX ixDvc_Clnt_LstKeys; CREATE INDEX ixDvc_Clnt_Lst ON Dvc (Clnt, Dt, DvcID, LSts, SubDiv, Mstr)"));
        }
        const auto [older, olderMost] = connecting();
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        QVERIFY(database.hasIndex(QStringLiteral("ixDvc_Clnt_LstKeys")));
        QVERIFY(!database.hasIndex(QStringLiteral("ixDvc_Clnt_Lst")));
        const QString figures =
            QStringLiteral("KiB after / most: made new %1 / %2, older %3 / %4").arg(made).arg(madeMost).arg(older).arg(olderMost);
        qInfo().noquote() << figures;
        QVERIFY2(older <= made + 1024, qPrintable(figures));
        QVERIFY2(olderMost <= madeMost + 2 * db::BoundedBuildMemory::CacheKiB + 2048, qPrintable(figures));
    }

    // The count of repairs at the connection goes through a whole index of the repairs; its
    // pages do not stay in the connection's cache for the session (13 MB at a million repairs).
    void theRepairCountLeavesNoIndexInTheCache()
    {
        if (testserver::Active())
            return;  // the file's engine; a server keeps its own cache
        const auto cached = [] {
            TDM dm;
            dm.ConnectDB({}, false, false);
            int used = 0, most = 0;
            sqlite3_db_status(dm.DB.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &most, 0);
            return used / 1024;
        };
        const int few = cached();
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                                         "INSERT INTO Dvc (Dt, Clnt, DvcTp, Brnd, LSts, WrntRpr) "
                                         "SELECT '2025-01-01', i % 5000, 1, 1, 1, 0 FROM n"));
        }
        const int many = cached();
        const QString figures = QStringLiteral("KiB cached: %1 repairs more %2").arg(few).arg(many);
        qInfo().noquote() << figures;
        QVERIFY2(many <= few + 256, qPrintable(figures));
    }

    // A file of this version made before the structure numbered orders and warehouse documents
    // in their insert's statement gets the triggers at the connection: from then on a row stored
    // without a number is numbered by the statement that stores it, and one an earlier build left
    // without a number (stopped between its insert and its numbering) is numbered then. The
    // counters the numbers are drawn from go on from the keys those rows took, also where the
    // file lacks the counters too.
    void connectingGivesAnOlderFileTheNumberingTriggers_data()
    {
        QTest::addColumn<QString>("older");
        QTest::newRow("without the triggers") << QString();
        QTest::newRow("without triggers and counters") << QStringLiteral("DROP TABLE NumCntr");
    }
    void connectingGivesAnOlderFileTheNumberingTriggers()
    {
        QFETCH(QString, older);
        const auto triggers = [](db::Database& database) {
            QStringList present;
            for (const char* name : {"trOrd_Number", "trTMCDoc_Number"})
                if (database.hasTrigger(QLatin1String(name)))
                    present << QLatin1String(name);
            return present;
        };
        QStringList current;
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            current = triggers(database);
            if (!older.isEmpty())
                database.exec(older);
            database.exec(QStringLiteral("DROP TRIGGER trOrd_Number; DROP TRIGGER trTMCDoc_Number; "
                                         "INSERT INTO Ord (Dt) VALUES ('2025-11-30 00:00:00'); "
                                         "INSERT INTO Ord (Dt, N) VALUES ('2025-11-30 00:00:00', 'Н-6');"
                                         "INSERT INTO TMCDoc (Dt, N) VALUES ('2025-11-30 00:00:00', '')"));
        }
        QVERIFY(current.contains(QStringLiteral("trOrd_Number")));
        QVERIFY(current.contains(QStringLiteral("trTMCDoc_Number")));
        TDM dm;
        dm.ConnectDB({}, false, false);
        QCOMPARE(triggers(dm.DB), current);
        dm.DB.exec(QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2025-12-01 00:00:00'); "
                                  "INSERT INTO Ord (Dt, N) VALUES ('2025-12-01 00:00:00', '');"
                                  "INSERT INTO Ord (Dt, N) VALUES ('2025-12-01 00:00:00', 'Н-7');"
                                  "INSERT INTO TMCDoc (Dt) VALUES ('2025-12-01 00:00:00')"));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT N FROM Ord ORDER BY OrdID")),
                 QStringList({QStringLiteral("O-1"), QStringLiteral("Н-6"), QStringLiteral("O-3"), QStringLiteral("O-4"),
                              QStringLiteral("Н-7")}));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT N FROM TMCDoc ORDER BY TMCDocID")),
                 QStringList({QStringLiteral("S-1"), QStringLiteral("S-2")}));
    }

    // A file made before orders and documents had counters of their own numbered them from their
    // keys: at the connection its numbering is made anew, with counters that go on from the keys
    // (past a deleted newest order, as the key does), also for the keys of sales and money rows.
    void connectingGivesAnOlderFileNumberCountersFromItsKeys()
    {
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(EarlierKeyNumbering());
            database.exec(QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2025-11-30 00:00:00'); "
                                         "INSERT INTO Ord (Dt) VALUES ('2025-11-30 00:00:00'); "
                                         "INSERT INTO Ord (Dt) VALUES ('2025-11-30 00:00:00'); "
                                         "DELETE FROM Ord WHERE OrdID = 3; "
                                         "INSERT INTO TMCDoc (Dt, N) VALUES ('2025-11-30 00:00:00', 'П-1'); "
                                         "INSERT INTO TMCDoc (Dt) VALUES ('2025-11-30 00:00:00'); "
                                         "INSERT INTO ShopDoc (ShopDocID, Dt, N) VALUES (4, '2025-11-30 00:00:00', 'T-4'); "
                                         "INSERT INTO Csh (CshID, Dt, Amt) VALUES (2, '2025-11-30 00:00:00', 10)"));
        }
        TDM dm;
        dm.ConnectDB({}, false, false);
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT Tbl || '=' || Cntr FROM NumCntr ORDER BY Tbl")),
                 QStringList({QStringLiteral("Csh=2"), QStringLiteral("Dvc=0"), QStringLiteral("Ord=3"),
                              QStringLiteral("ShopDoc=4"), QStringLiteral("TMCDoc=2")}));
        // The next sale's key, its number, goes on from the highest, as a money row's does.
        dm.DB.exec(QStringLiteral("INSERT INTO ShopDoc (Dt) VALUES ('2025-12-01 00:00:00'); "
                                  "INSERT INTO Csh (Dt, Amt) VALUES ('2025-12-01 00:00:00', 30)"));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT ShopDocID FROM ShopDoc ORDER BY ShopDocID")),
                 QStringList({QStringLiteral("4"), QStringLiteral("5")}));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT CshID FROM Csh ORDER BY CshID")),
                 QStringList({QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT Cntr FROM NumCntr WHERE Tbl = 'Csh'")),
                 QStringList({QStringLiteral("3")}));
        dm.DB.exec(QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2025-12-01 00:00:00'); "
                                  "INSERT INTO Ord (Dt, N) VALUES ('2025-12-01 00:00:00', 'Н-7'); "
                                  "INSERT INTO Ord (Dt) VALUES ('2025-12-01 00:00:00'); "
                                  "INSERT INTO TMCDoc (Dt) VALUES ('2025-12-01 00:00:00')"));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT N FROM Ord ORDER BY OrdID")),
                 QStringList({QStringLiteral("O-1"), QStringLiteral("O-2"), QStringLiteral("O-4"), QStringLiteral("Н-7"),
                              QStringLiteral("O-6")}));
        QCOMPARE(firstColumn(dm.DB, QStringLiteral("SELECT N FROM TMCDoc ORDER BY TMCDocID")),
                 QStringList({QStringLiteral("П-1"), QStringLiteral("S-2"), QStringLiteral("S-3")}));
    }

    void unwritableDatabaseStopsWithTheWriteMessage()
    {
        // Root writes to any file, so the write is refused by a trigger in place of the file system.
        {
            db::Database database;
            OpenProgramDatabase(database, AppDir);
            database.exec(QStringLiteral("CREATE TRIGGER trTestReadOnly BEFORE UPDATE ON DBInfo BEGIN SELECT RAISE(ABORT, "
                                         "'attempt to write a readonly database'); END;"));
        }
        TDM dm;
        try {
            dm.ConnectDB({}, false, false);
            QFAIL("connected to a database that refuses writes");
        } catch (const EHalt& halt) {
            QVERIFY(halt.message().startsWith(frm_dm::rs050.text() + QStringLiteral("\r==============\r")));
            // The engine's words go to the log; the trigger's refusal is told as a refused write.
            QCOMPARE(halt.message(), frm_dm::rs050.text() + QStringLiteral("\r==============\r") + dberror::rs006.text());
            QVERIFY(halt.exitCode != 0);
        }
        QVERIFY(dm.DBReadOnly);
        QVERIFY(!dm.tbCfg.Active());
        QCOMPARE(m_folder->prompts.size(), 1);
        QCOMPARE(m_folder->prompts.first().type, mtWarning);
    }

    void settingsAreLoadedAndSaved()
    {
        TDM dm;
        dm.ConnectDB({}, false, false);
        QCOMPARE(SharedSettings().text(), QString());
        SharedSettings().writeString(QStringLiteral("AutoNum"), QStringLiteral("Fmt"), QStringLiteral("[YY]/[N]"));
        SharedSettings().writeString(QStringLiteral("Прочее"), QStringLiteral("Ключ"), QStringLiteral("Значение"));
        dm.SaveCfgToDB();
        const QString saved = SharedSettings().text();
        SharedSettings().clear();
        dm.LoadCfgFromDB(true);
        QCOMPARE(SharedSettings().text(), saved);
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 5, 1), QTime(10, 0)));
        QCOMPARE(dm.GetNewDocN(), QStringLiteral("25/0001"));
        QCOMPARE(dm.GetNewDocN(), QStringLiteral("25/0002"));
        SetCurrentDateTimeForTests({});
    }
};

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
