// Checks against a small HTTP server on 127.0.0.1: what is asked, what is stored in DBInfo,
// the states the indicators get, and the spacing of timed checks.
#include "core/updcheck.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "programfolder.h"
#include "tinyhttpserver.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

// Runs TUpdChecker against a TinyHttpServer on the loopback address and checks the query it sends,
// what ends up in DBInfo.UChk, DBInfo.UChkDt and the global UpdInfo, the stateChanged sequence,
// and how TObjUpdChkTimer spaces its checks. init gives each test a fresh folder, a fresh program
// database and a small fake program file, resets UpdInfo and pins the clock to a fixed UTC time;
// cleanup undoes the clock and closes the database before the folder goes. The metatype
// declaration lets QFETCH and QVariant::value carry TUpdCheckState.
Q_DECLARE_METATYPE(TUpdCheckState)

namespace {

// DBInfo is read with a single-value query, so these helpers return the stored reply blob and its
// time from its first row.
QByteArray storedUChk(db::Database& db) { return db::scalar(db, QStringLiteral("SELECT UChk FROM DBInfo")).toByteArray(); }
QVariant storedUChkDt(db::Database& db) { return db::scalar(db, QStringLiteral("SELECT UChkDt FROM DBInfo")); }

}  // namespace

// Every slot runs the real checker; only the server address and the program path differ from the
// program's own setup.
class TestUpdCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<db::Database> database;
    QString exePath;

    // Runs a check and waits until it reports its end; the last state.
    TUpdCheckState check(TUpdChecker& checker)
    {
        // The spy is attached before the start, so the Checking emission and the end state are
        // both recorded.
        QSignalSpy spy(&checker, &TUpdChecker::stateChanged);
        checker.StartUpdChk(true);
        // A check has ended once at least one state has arrived and the latest one is no longer
        // Checking.
        const auto ended = [&] { return !spy.isEmpty() && spy.last().at(0).value<TUpdCheckState>() != TUpdCheckState::Checking; };
        // The request times out on its own; until then the events run.
        while (!ended())
            QTest::qWait(20);
        return spy.last().at(0).value<TUpdCheckState>();
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        database = std::make_unique<db::Database>();
        OpenProgramDatabase(*database, AppDir);
        // The fake program's name contains a space so that the request shows how p5 encodes it.
        exePath = folder->dir.filePath(QStringLiteral("my vlbrk"));
        QFile exe(exePath);
        QVERIFY(exe.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope at the end of init, so the bytes are on disk
        // before any check hashes them.
        exe.write("the program's bytes");
        // UpdInfo is global, so it is reset here; otherwise a reply learned in one test would leak
        // into the next.
        UpdInfo() = TUpdInfo();
        SetCurrentDateTimeForTests(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    }
    void cleanup()
    {
        SetCurrentDateTimeForTests(QDateTime());
        // The database is released before the folder so that its file is closed before the folder
        // is removed.
        database.reset();
        folder.reset();
    }

    void requestTellsTheInstallation()
    {
        TinyHttpServer server;
        server.body = "1.0.0.0\nhttps://example.org/get\n";
        // One device row is built from the new type and brand rows and the lowest status id, so
        // the count sent as p9 should be 1.
        database->exec(QStringLiteral("INSERT INTO DvcTp (DvcTpNm) VALUES ('Телефон')"));
        database->exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Acme')"));
        database->exec(QStringLiteral("INSERT INTO Dvc (DvcTp, Brnd, LSts, WrntRpr) SELECT DvcTpID, BrndID, "
                                      "(SELECT Min(StsID) FROM DvcSts), 0 FROM DvcTp, Brnd"));
        TUpdChecker checker(*database, server.address(), exePath);
        check(checker);
        QCOMPARE(server.requests.size(), 1);
        const QUrl url = server.requests.first();
        // The server address is the root, so the script path is just /upd_chk2.php.
        QCOMPARE(url.path(), QStringLiteral("/upd_chk2.php"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("p4")), ProgramVersionText());
        // The program's name "my vlbrk" arrives with its space turned into '*'.
        QCOMPARE(query.queryItemValue(QStringLiteral("p5")), QStringLiteral("my*vlbrk"));
        QCOMPARE(query.queryItemValue(QStringLiteral("p6")),
                 QString::fromLatin1(QCryptographicHash::hash("the program's bytes", QCryptographicHash::Md5).toHex()));
        // p8 must decode to the database's own DBID.
        QCOMPARE(query.queryItemValue(QStringLiteral("p8"), QUrl::FullyDecoded),
                 db::scalar(*database, QStringLiteral("SELECT DBID FROM DBInfo")).toString());
        QCOMPARE(query.queryItemValue(QStringLiteral("p9")), QStringLiteral("1"));
    }

    void newerThenSameVersion()
    {
        TinyHttpServer server;
        server.body = "9999.1.1.1\nhttps://example.org/get\n";
        TUpdChecker checker(*database, server.address(), exePath);
        QCOMPARE(check(checker), TUpdCheckState::Finished);
        // A newer version is stored as the raw reply bytes, in the same blob form that
        // StreamToBlobField produces.
        QCOMPARE(storedUChk(*database), StreamToBlobField(server.body));
        QCOMPARE(UpdInfo().newestVerText, QStringLiteral("9999.1.1.1"));
        QCOMPARE(UpdInfo().link, QStringLiteral("https://example.org/get"));
        // The check time is the pinned clock in UTC.
        QCOMPARE(UpdInfo().lastCheckUtc, CurrentDateTime().toUTC());

        // The same version again, in other bytes: the stored reply stays, the time moves.
        SetCurrentDateTimeForTests(QDateTime(QDate(2026, 3, 2), QTime(8, 30), Qt::UTC));
        // The version is the same but the line endings and link differ. The stored reply stays as
        // before, and only lastCheckUtc moves to the new time.
        server.body = "9999.1.1.1\r\nhttps://example.org/other\r\n";
        QCOMPARE(check(checker), TUpdCheckState::Finished);
        QCOMPARE(storedUChk(*database), StreamToBlobField("9999.1.1.1\nhttps://example.org/get\n"));
        QCOMPARE(UpdInfo().lastCheckUtc, QDateTime(QDate(2026, 3, 2), QTime(8, 30), Qt::UTC));
    }

    void failuresStoreNothing_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<TUpdCheckState>("state");
        // A server that cannot be reached ends as Finished, while replies that arrive but are
        // refused end as Failed.
        QTest::newRow("server down") << false << QByteArray() << TUpdCheckState::Finished;
        QTest::newRow("unreadable") << true << QByteArray("<html>moved</html>") << TUpdCheckState::Failed;
        QTest::newRow("file link") << true << QByteArray("9999.0.0.0\nfile:///etc/passwd\n") << TUpdCheckState::Failed;
        QTest::newRow("too long") << true << QByteArray("9999.0.0.0\nhttps://example.org/") + QByteArray(20000, 'a')
                                  << TUpdCheckState::Failed;
    }
    void failuresStoreNothing()
    {
        QFETCH(bool, serverUp);
        QFETCH(QByteArray, body);
        QFETCH(TUpdCheckState, state);
        // A reply stored before stays what the program knows.
        const QByteArray before = "2.0.0.0\nhttps://example.org/old\n";
        db::Statement store(*database, QStringLiteral("UPDATE DBInfo SET UChk = :p, UChkDt = :d"));
        store.bind(QStringLiteral("p"), StreamToBlobField(before));
        // The stored time is bound without a time spec, yet UpdInfo is expected to read it back as
        // the same clock time in UTC.
        store.bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        store.step();
        TinyHttpServer server;
        server.body = body;
        const QString address = server.address();
        if (!serverUp)
            server.server.close();
        TUpdChecker checker(*database, address, exePath);
        QCOMPARE(check(checker), state);
        // In every row the stored reply, its time and UpdInfo all keep the values stored before
        // the check.
        QCOMPARE(storedUChk(*database), StreamToBlobField(before));
        QCOMPARE(storedUChkDt(*database).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        QCOMPARE(UpdInfo().newestVerText, QStringLiteral("2.0.0.0"));
        QCOMPARE(UpdInfo().lastCheckUtc, QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC));
    }

    void noAddressAsksNothing()
    {
        TUpdChecker checker(*database, QString(), exePath);
        QSignalSpy spy(&checker, &TUpdChecker::stateChanged);
        checker.StartUpdChk(true);
        // Without an address no request is made: both state changes arrive inside StartUpdChk
        // itself, and the last one is Finished.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.last().at(0).value<TUpdCheckState>(), TUpdCheckState::Finished);
    }

    void tickSpacing_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<int>("requests");
        // The 12-hour boundary is tested through the timer. At 719 minutes no request is made, at
        // 720 minutes one is.
        QTest::newRow("719 minutes") << 719 << 0;
        QTest::newRow("720 minutes") << 720 << 1;
    }
    void tickSpacing()
    {
        QFETCH(int, minutesAgo);
        QFETCH(int, requests);
        const QDateTime last = CurrentDateTime().toUTC().addSecs(-qint64(minutesAgo) * 60);
        db::Statement store(*database, QStringLiteral("UPDATE DBInfo SET UChk = :p, UChkDt = :d"));
        store.bind(QStringLiteral("p"), StreamToBlobField("2.0.0.0\nhttps://example.org/old\n"));
        // The time is stored from its date and time parts, the same way as the pre-stored time in
        // failuresStoreNothing.
        store.bind(QStringLiteral("d"), QDateTime(last.date(), last.time()));
        store.step();
        TinyHttpServer server;
        server.body = "2.0.0.0\nhttps://example.org/old\n";
        TUpdChecker checker(*database, server.address(), exePath);
        TObjUpdChkTimer timer(checker);
        QSignalSpy spy(&checker, &TUpdChecker::stateChanged);
        // Tick must leave the timer running with a whole number of minutes from 10 to 50 in steps
        // of 5, whether or not a check was due.
        timer.Tick();
        QVERIFY(timer.timer().isActive());
        const int minutes = timer.timer().interval() / 60000;
        QVERIFY(minutes >= 10 && minutes <= 50 && minutes % 5 == 0);
        if (requests > 0)
            QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 2, 60000);
        QCOMPARE(server.requests.size(), requests);
        // Each request produces two state changes, and a tick that is not due produces none.
        QCOMPARE(spy.size(), requests * 2);
    }
};

QTEST_MAIN(TestUpdCheck)
#include "tst_updcheck.moc"
