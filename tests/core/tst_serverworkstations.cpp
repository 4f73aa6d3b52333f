// Several workstations on one server: each connection is a session the others count (the
// maintenance that needs the database alone is refused while another is connected, and a session
// that holds it alone keeps the others out); a workstation killed in the middle of a write leaves
// the server as it was and the others working; the numbers of repairs, orders and documents are
// given once each and none skipped, also past writes rolled back, as are the keys of shop sales,
// repairs and money rows (their numbers); a connection the server dropped
// (restarted) is told in the user's words, keeps what was typed, and stores it on the next try.
#include "programfolder.h"

#include "core/docnumbering.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/usrprm.h"

#include "platform/dataset/dbbusy.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <thread>

namespace {

// A workstation that begins a write and is killed before it ends: "--writer FOLDER" stores
// clients inside one transaction, says "written" and waits.
int RunWriterIfAsked(int argc, char* argv[])
{
    if (argc != 3 || QByteArray(argv[1]) != "--writer")
        return -1;
    try {
        db::Database database;
        OpenProgramDatabase(database, QString::fromLocal8Bit(argv[2]));
        db::Transaction transaction(database);
        for (int i = 0; i < 50; ++i)
            database.exec(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Убитый %1', 0)").arg(i));
        std::printf("written\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(5));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
        return 1;
    }
    return 0;
}

// A workstation that takes repair numbers: "--draw FOLDER COUNT" draws COUNT numbers, one line
// each.
int RunDrawIfAsked(int argc, char* argv[])
{
    if (argc != 4 || QByteArray(argv[1]) != "--draw")
        return -1;
    try {
        db::Database database;
        OpenProgramDatabase(database, QString::fromLocal8Bit(argv[2]));
        IniFile settings;
        for (int i = 0, n = QByteArray(argv[3]).toInt(); i < n; ++i)
            std::printf("%s\n", qPrintable(GetNewDocN(database, settings)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draw: %s\n", e.what());
        return 1;
    }
    return 0;
}

// A shop sale as the shop stores it: the document, then its number from its key; then its money.
void StoreSale(db::Database& database)
{
    database.exec(QStringLiteral("INSERT INTO ShopDoc (Dt) VALUES ('2026-01-01 10:00:00')"));
    const qint64 sale = database.lastInsertId();
    db::Statement number(database, QStringLiteral("UPDATE ShopDoc SET N = 'T-' || ShopDocID WHERE ShopDocID = :pKey"));
    number.bind(QStringLiteral("pKey"), sale);
    number.execute();
    db::Statement money(database, QStringLiteral("INSERT INTO Csh (Dt, Amt, ShopDoc) VALUES ('2026-01-01 10:00:00', 10, :pKey)"));
    money.bind(QStringLiteral("pKey"), sale);
    money.execute();
}

// The keys of a table's rows in ascending order.
QList<int> StoredKeys(db::Database& database, const QString& table, const QString& key)
{
    QList<int> keys;
    for (db::Statement st(database, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table)); st.step();)
        keys << int(st.int64(0));
    return keys;
}

// A workstation that stores orders and warehouse documents without numbers of their own, shop
// sales numbered by their keys as the shop numbers them with their money rows, and repairs: "--store FOLDER COUNT"
// stores COUNT of each, one by one; every third set is stored in a write that is then rolled
// back, as a save that fails is.
int RunStoreIfAsked(int argc, char* argv[])
{
    if (argc != 4 || QByteArray(argv[1]) != "--store")
        return -1;
    try {
        db::Database database;
        OpenProgramDatabase(database, QString::fromLocal8Bit(argv[2]));
        for (int i = 0, n = QByteArray(argv[3]).toInt(); i < n; ++i) {
            db::Transaction write(database);
            database.exec(QStringLiteral("INSERT INTO Ord (Dt) VALUES ('2026-01-01 10:00:00')"));
            database.exec(QStringLiteral("INSERT INTO TMCDoc (Dt, SthI) VALUES ('2026-01-01 10:00:00', 1)"));
            StoreSale(database);
            database.exec(QStringLiteral("INSERT INTO Dvc (DvcTp, Brnd, LSts, WrntRpr) VALUES (1, 1, 1, 0)"));
            if (i % 3 != 2)
                write.commit();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The numbers of a table's rows without their prefix, in ascending order.
QList<int> StoredNumbers(db::Database& database, const QString& table, const QString& prefix)
{
    QList<int> numbers;
    db::Statement st(database, QStringLiteral("SELECT N FROM %1").arg(table));
    while (st.step())
        numbers << (st.text(0).startsWith(prefix) ? st.text(0).mid(prefix.size()).toInt() : -1);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

const QString ServerLostWords = QStringLiteral(
    "Связь с сервером базы данных прервалась: сервер перезапущен или сеть недоступна. Введённое осталось на экране; когда "
    "сервер снова доступен, сохраните ещё раз — программа подключится к нему заново.");

// The server drops the connection of this session, as a restart of the server does.
void dropConnection(db::Database& database)
{
    const qint64 pid = db::scalar(database, QStringLiteral("SELECT pg_catalog.pg_backend_pid()")).toLongLong();
    testserver::Admin(QStringLiteral("SELECT pg_catalog.pg_terminate_backend(%1)").arg(pid));
}

// A workstation: the data module connected to the folder's server database, Admin logged in.
struct Workstation : TestProgramFolder {
    std::unique_ptr<TDM> dm;
    Workstation()
    {
        answer = mrYes;
        CurrentUserName = QStringLiteral("Admin");
        SetAdminRights(*CurrentUserRights);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->ConnectDB({}, false, false);
    }
    ~Workstation()
    {
        dm.reset();
        DM = nullptr;
        CurrentUserRights->Clear();
    }
    QVariant scalar(const char* sql) { return db::scalar(dm->DB, QString::fromUtf8(sql)); }
    int count(const char* sql, const QVariant& key)
    {
        return db::scalar(dm->DB, QString::fromUtf8(sql), {{QStringLiteral("pKey"), key}}).toInt();
    }
    void exec(const char* sql) { dm->DB.exec(QString::fromUtf8(sql)); }
};

}  // namespace

class TestServerWorkstations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testserver::Active()); }

    void sessionsAreCountedAcrossWorkstations()
    {
        Workstation f;
        // A connection closed a moment ago is counted until its server process has ended.
        QTRY_COMPARE_WITH_TIMEOUT(f.dm->ConnectedSessionCount(), 1, 10000);
        QVERIFY(f.dm->DatabaseAlone());
        {
            db::Database other;
            OpenProgramDatabase(other, AppDir);
            QCOMPARE(f.dm->ConnectedSessionCount(), 2);
            QVERIFY(!f.dm->DatabaseAlone());
            // Nobody takes the database alone while another is connected.
            db::Database alone;
            try {
                OpenProgramDatabase(alone, AppDir, db::OpenMode::Exclusive);
                QFAIL("opened alone beside another workstation");
            } catch (const EDatabaseError& e) {
                QCOMPARE(e.kind(), TDbErrorKind::Busy);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.dm->ConnectedSessionCount(), 1, 10000);
        QVERIFY(f.dm->DatabaseAlone());
    }

    void aSessionAloneKeepsTheOthersOut()
    {
        TestProgramFolder folder;
        db::Database alone;
        OpenProgramDatabase(alone, AppDir, db::OpenMode::Exclusive);
        QCOMPARE(alone.connectedSessionCount(), 1);
        db::Database other;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, OpenProgramDatabase(other, AppDir));
        alone.close();
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                try {
                    OpenProgramDatabase(other, AppDir);
                } catch (const EDatabaseError&) {}
                return other.isOpen();
            }(),
            10000);
    }

    // The optimisation's compaction is the server's VACUUM ANALYZE.
    void compactionVacuumsAndAnalyses()
    {
        Workstation f;
        f.exec("INSERT INTO Clnt (Nm, BLst) VALUES ('Для статистики', 0)");
        QVERIFY(f.dm->CompactDatabase());
        QVERIFY(!f.scalar("SELECT last_vacuum FROM pg_catalog.pg_stat_user_tables WHERE relname = 'clnt'").isNull());
        QVERIFY(!f.scalar("SELECT last_analyze FROM pg_catalog.pg_stat_user_tables WHERE relname = 'clnt'").isNull());
    }

    void killedWorkstationLeavesTheServerConsistent()
    {
        Workstation f;
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), AppDir});
        QVERIFY(writer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(writer.canReadLine() || writer.state() == QProcess::NotRunning, 60000);
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));
        QCOMPARE(f.dm->ConnectedSessionCount(), 2);
        // This workstation reads on while the other writes.
        QCOMPARE(f.count("SELECT Count(*) FROM Clnt WHERE Nm LIKE :pKey", QStringLiteral("Убитый%")), 0);

        writer.kill();  // kill -9 in the middle of its write
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        // Nothing of its write stays; this workstation writes on, and is alone again.
        TDataSet& clients = f.dm->tbClnt;
        clients.Append();
        clients.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("После сбоя"));
        clients.Post();
        QVERIFY(!clients.PostFailed());
        QCOMPARE(f.count("SELECT Count(*) FROM Clnt WHERE Nm LIKE :pKey", QStringLiteral("Убитый%")), 0);
        QCOMPARE(f.count("SELECT Count(*) FROM Clnt WHERE Nm = :pKey", QStringLiteral("После сбоя")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.dm->ConnectedSessionCount(), 1, 10000);
    }

    // Repair numbers drawn at once on several workstations: each number once, none skipped.
    void numbersAreNeverGivenTwice()
    {
        Workstation f;
        db::Statement cfg(f.dm->DB, QStringLiteral("UPDATE Cfg SET Data = :pData, DocCntr = 1"));
        cfg.bind(QStringLiteral("pData"), QStringLiteral("[AutoNum]\r\nEnable=1\r\nFmt=[N]\r\nNumCharCnt=0\r\n"));
        cfg.execute();
        constexpr int Workstations = 4;
        constexpr int Draws = 40;
        std::vector<std::unique_ptr<QProcess>> draws;
        for (int i = 0; i < Workstations; ++i) {
            draws.push_back(std::make_unique<QProcess>());
            draws.back()->start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--draw"), AppDir, QString::number(Draws)});
        }
        QList<int> numbers;
        for (const auto& draw : draws) {
            QVERIFY(draw->waitForFinished(120000));
            QVERIFY2(draw->exitCode() == 0, draw->readAllStandardError().constData());
            for (const QByteArray& line : draw->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    numbers << line.toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        QList<int> expected;
        for (int n = 1; n <= Workstations * Draws; ++n)
            expected << n;
        QCOMPARE(numbers, expected);
        QCOMPARE(f.scalar("SELECT DocCntr FROM Cfg").toInt(), Workstations * Draws + 1);
    }

    // Orders, documents, sales, money rows and repairs stored at once on several workstations,
    // some writes rolled back and one held open while the others wait: each number (a sale's, a
    // money row's and a repair's key) once, none skipped, the numbers of the writes rolled back
    // given to later rows.
    void numbersAreNeverGivenTwiceOrSkipped()
    {
        Workstation f;
        auto held = std::make_unique<db::Transaction>(f.dm->DB);
        f.exec("INSERT INTO Ord (Dt) VALUES ('2026-01-01 09:00:00')");
        f.exec("INSERT INTO TMCDoc (Dt, SthI) VALUES ('2026-01-01 09:00:00', 1)");
        StoreSale(f.dm->DB);
        f.exec("INSERT INTO Dvc (DvcTp, Brnd, LSts, WrntRpr) VALUES (1, 1, 1, 0)");
        QCOMPARE(f.scalar("SELECT N FROM Ord").toString(), QStringLiteral("O-1"));
        QCOMPARE(f.scalar("SELECT N FROM TMCDoc").toString(), QStringLiteral("S-1"));
        QCOMPARE(f.scalar("SELECT N FROM ShopDoc").toString(), QStringLiteral("T-1"));
        QCOMPARE(f.scalar("SELECT DvcID FROM Dvc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT CshID FROM Csh").toInt(), 1);
        constexpr int Workstations = 4;
        constexpr int Stores = 30;
        std::vector<std::unique_ptr<QProcess>> stores;
        for (int i = 0; i < Workstations; ++i) {
            stores.push_back(std::make_unique<QProcess>());
            stores.back()->start(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--store"), AppDir, QString::number(Stores)});
        }
        // The others wait until this write ends; it is rolled back, and its numbers go to them.
        db::Database observer;
        OpenProgramDatabase(observer, AppDir);
        QTRY_VERIFY_WITH_TIMEOUT(
            db::scalar(observer, QStringLiteral("SELECT count(*) FROM pg_catalog.pg_locks WHERE NOT granted")).toInt() > 0,
            60000);
        held.reset();  // rolled back
        for (const auto& store : stores) {
            QVERIFY(store->waitForFinished(120000));
            QVERIFY2(store->exitCode() == 0, store->readAllStandardError().constData());
        }
        QList<int> expected;
        for (int n = 1; n <= Workstations * (Stores - Stores / 3); ++n)
            expected << n;
        QCOMPARE(StoredNumbers(observer, QStringLiteral("Ord"), QStringLiteral("O-")), expected);
        QCOMPARE(StoredNumbers(observer, QStringLiteral("TMCDoc"), QStringLiteral("S-")), expected);
        QCOMPARE(StoredNumbers(observer, QStringLiteral("ShopDoc"), QStringLiteral("T-")), expected);
        QCOMPARE(StoredKeys(observer, QStringLiteral("Dvc"), QStringLiteral("DvcID")), expected);
        QCOMPARE(StoredKeys(observer, QStringLiteral("Csh"), QStringLiteral("CshID")), expected);
    }

    void lostConnectionKeepsTheRowAndStoresItOnRetry()
    {
        Workstation f;
        TDataSet& clients = f.dm->tbClnt;
        clients.Append();
        clients.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Сохранить после перезапуска"));
        dropConnection(f.dm->DB);
        f.prompts.clear();
        try {
            clients.Post();
        } catch (const EAbort&) {}
        QVERIFY(clients.PostFailed());
        QCOMPARE(f.promptTexts(), QStringList{frm_dm::rs046.text() + QLatin1Char('\r') + ServerLostWords});
        // What was typed stays on screen; the next try connects again and stores it.
        QCOMPARE(clients.State(), dsInsert);
        QCOMPARE(clients.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("Сохранить после перезапуска"));
        f.prompts.clear();
        clients.Post();
        QVERIFY(!clients.PostFailed());
        QCOMPARE(f.promptTexts(), QStringList());
        QCOMPARE(f.count("SELECT Count(*) FROM Clnt WHERE Nm = :pKey", QStringLiteral("Сохранить после перезапуска")), 1);
        // The session counts again among the workstations, and holds its place: a second
        // connection does not take the database alone.
        QTRY_COMPARE_WITH_TIMEOUT(f.dm->ConnectedSessionCount(), 1, 10000);
        db::Database alone;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, OpenProgramDatabase(alone, AppDir, db::OpenMode::Exclusive));
        // Its statements, prepared before the loss, run again on the new connection.
        for (int i = 0; i < 3; ++i) {
            clients.Append();
            clients.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Ещё %1").arg(i));
            clients.Post();
            QVERIFY(!clients.PostFailed());
        }
    }
};

QTEST_MAIN_WRAPPER(TestServerWorkstations, if (const int writer = RunWriterIfAsked(argc, argv); writer >= 0) return writer;
                   if (const int draw = RunDrawIfAsked(argc, argv); draw >= 0) return draw;
                   if (const int store = RunStoreIfAsked(argc, argv); store >= 0) return store; QTEST_MAIN_SETUP())
#include "tst_serverworkstations.moc"
