// What every engine of the database layer does alike, on the file and on the server: sessions
// counted across processes and the database given out alone only to one, concurrent inserts
// reading back their own keys, reader connections, errors with the engine's message, statements
// kept for their text, transactions, and values as they were stored. The cases reach the
// database only through the connection's parameters (what only a file has is tst_database's).
#include "childprocess.h"
#include "testserver.h"

#include "platform/db/database.h"
#include "platform/db/pgconnection.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

const QByteArray FileKey = "k3y-for-tests";

// Child roles run by this same executable: "--child ROLE PROTOCOL DATABASE KEY [ARG]".
int runChild(const QString& role, const db::ConnectParams& params, const QString& arg)
{
    db::Database database;
    try {
        if (role == QLatin1String("hold")) {
            database.connect(params);
            std::printf("ready\n");
            std::fflush(stdout);
            std::fgetc(stdin);  // holds the session until told to go or killed
            return 0;
        }
        if (role == QLatin1String("insert")) {
            database.connect(params);
            db::Statement ins(database, QStringLiteral("INSERT INTO T (Who, N) VALUES (:pWho, :pN)"));
            for (int i = 0; i < 1000; ++i) {
                ins.bind(QStringLiteral("pWho"), arg);
                ins.bind(QStringLiteral("pN"), i);
                const qint64 key = db::insertAndReadBackKey(ins);
                std::printf("%lld\n", static_cast<long long>(key));
            }
            std::fflush(stdout);
            return 0;
        }
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 3;
}

}  // namespace

class TestEngine : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<testserver::Database> m_server;
    db::ConnectParams m_params;
    int m_databases = 0;

    // Connects to this case's database (exclusive: alone, or refused).
    void connect(db::Database& database, db::OpenMode mode = db::OpenMode::Shared) const
    {
        db::ConnectParams params = m_params;
        params.mode = mode;
        database.connect(params);
    }

    QProcess* startChild(const QString& role, const QString& arg = {})
    {
        return childprocess::Start(this, {role, m_params.protocol, m_params.database, QString::fromUtf8(m_params.key), arg});
    }
    static void waitReady(QProcess* p) { childprocess::WaitReady(p); }

    // The sessions of a process that was killed, or a connection that just closed, are gone once
    // the engine has seen it go: at once on the file; on the server when its process for that
    // session has ended.
    static void waitSessions(db::Database& database, int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(database.connectedSessionCount(), count, 10000);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_server.reset();
        if (testserver::Active()) {
            m_server = std::make_unique<testserver::Database>();
            m_params = m_server->Params();
        } else {
            m_params = {};
            m_params.protocol = QString::fromLatin1(db::SqlCipherProtocol);
            m_params.database = m_dir.filePath(QStringLiteral("db%1.mdb").arg(++m_databases));
            m_params.key = FileKey;
            db::Database().create(m_params.database, m_params.key);
        }
        db::Database database;
        connect(database);
        database.exec(
            QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Who TEXT COLLATE UNOCASE, N INTEGER)"));
    }

    void cleanupTestCase() { m_server.reset(); }

    void sessionsAcrossProcesses()
    {
        db::Database mine;
        connect(mine);
        QCOMPARE(mine.connectedSessionCount(), 1);

        QProcess* other = startChild(QStringLiteral("hold"));
        waitReady(other);
        QCOMPARE(mine.connectedSessionCount(), 2);

        // Nobody gets the database alone while another session is connected.
        db::Database exclusive;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, connect(exclusive, db::OpenMode::Exclusive));

        // A killed process stops counting.
        ::kill(static_cast<pid_t>(other->processId()), SIGKILL);
        QVERIFY(other->waitForFinished());
        waitSessions(mine, 1);

        // Two connections of one process are two sessions; one closed stops counting at once.
        {
            db::Database second;
            connect(second);
            QCOMPARE(mine.connectedSessionCount(), 2);
        }
        QCOMPARE(mine.connectedSessionCount(), 1);
    }

    void exclusiveOpenKeepsOthersOut()
    {
        db::Database exclusive;
        connect(exclusive, db::OpenMode::Exclusive);
        QCOMPARE(exclusive.connectedSessionCount(), 1);

        QProcess* other = startChild(QStringLiteral("hold"));
        QVERIFY(other->waitForFinished(20000));
        QCOMPARE(other->exitCode(), 2);  // refused
        db::Database mine;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, connect(mine));

        // Closed, it lets the others in at once.
        exclusive.close();
        connect(mine);
        QProcess* after = startChild(QStringLiteral("hold"));
        waitReady(after);
        QCOMPARE(mine.connectedSessionCount(), 2);
        after->write("x");
        QVERIFY(after->waitForFinished());
        QCOMPARE(after->exitCode(), 0);
    }

    void concurrentInsertsReadBackTheirOwnKeys()
    {
        QProcess* a = startChild(QStringLiteral("insert"), QStringLiteral("A"));
        QProcess* b = startChild(QStringLiteral("insert"), QStringLiteral("B"));
        QVERIFY(a->waitForFinished(120000));
        QVERIFY(b->waitForFinished(120000));
        QVERIFY2(a->exitCode() == 0, a->readAllStandardError().constData());
        QVERIFY2(b->exitCode() == 0, b->readAllStandardError().constData());

        db::Database database;
        connect(database);
        for (auto [process, who] : {std::pair{a, QStringLiteral("A")}, std::pair{b, QStringLiteral("B")}}) {
            QSet<qint64> readBack;
            for (const QByteArray& line : process->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    readBack.insert(line.toLongLong());
            QCOMPARE(readBack.size(), 1000);
            QSet<qint64> stored;
            db::Statement st(database, QStringLiteral("SELECT ID FROM T WHERE Who = :pWho"));
            st.bind(QStringLiteral("pWho"), who);
            while (st.step())
                stored.insert(st.int64(0));
            QCOMPARE(readBack, stored);
        }
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(DISTINCT ID) FROM T")).toInt(), 2000);
    }

    // A reader connection counts as no session, reads what the connection committed, knows the
    // Jet functions and the collation, writes nothing, and is lent neither inside a transaction
    // nor by an exclusive connection.
    void readersAreNoSessionsAndWriteNothing()
    {
        db::Database mine;
        connect(mine);
        mine.exec(QStringLiteral("CREATE TABLE Nm (ID INTEGER PRIMARY KEY, Nm TEXT COLLATE UNOCASE)"));
        mine.exec(QStringLiteral("INSERT INTO Nm (ID, Nm) VALUES (1, 'Ёлка'), (2, 'елка'), (3, 'Сосна')"));
        db::Connection* reader = mine.leaseReader();
        QVERIFY(reader);
        QCOMPARE(mine.connectedSessionCount(), 1);
        QCOMPARE(db::scalar(*reader, QStringLiteral("SELECT count(*) FROM Nm WHERE Nm = 'ЕЛКА'")).toInt(), 2);
        QCOMPARE(db::scalar(*reader, QStringLiteral("SELECT IIf(Nz(NULL, 1) = 1, 42, 0)")).toInt(), 42);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, reader->exec(QStringLiteral("DELETE FROM Nm")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                                 db::scalar(*reader, QStringLiteral("UPDATE Nm SET Nm = 'Пихта' WHERE ID = :pID"), {{"pID", 3}}));
        QCOMPARE(db::scalar(mine, QStringLiteral("SELECT count(*) FROM Nm WHERE Nm <> 'Пихта'")).toInt(), 3);
        // Lists at the same time get readers of their own; given back, one is lent again, and
        // of those given back a few stay open.
        db::Connection* another = mine.leaseReader();
        QVERIFY(another && another != reader);
        db::Connection* third = mine.leaseReader();
        QVERIFY(third && third != another && third != reader);
        QCOMPARE(mine.readerCount(), 3);
        QCOMPARE(mine.connectedSessionCount(), 1);
        mine.returnReader(another);
        QCOMPARE(mine.leaseReader(), another);
        mine.returnReader(another);
        mine.returnReader(third);
        mine.returnReader(reader);
        const int keptIdle = m_server ? db::PgConnection::KeptIdleReaders : db::Database::KeptIdleReaders;
        QCOMPARE(mine.readerCount(), std::min(3, keptIdle));
        {
            db::Transaction tx(mine);
            QVERIFY(!mine.leaseReader());
        }
        mine.close();
        db::Database exclusive;
        connect(exclusive, db::OpenMode::Exclusive);
        QVERIFY(!exclusive.leaseReader());
    }

    // A failure carries the engine's own message, and leaves the statement, and the transaction
    // it failed in, usable: only the failed statement is undone.
    void errorsCarryTheEngineMessage()
    {
        db::Database database;
        connect(database);
        try {
            database.exec(QStringLiteral("INSERT INTO Missing VALUES (1)"));
            QFAIL("no error");
        } catch (const EDatabaseError& e) {
            const QString expected =
                m_server ? QStringLiteral("relation \"missing\" does not exist") : QStringLiteral("no such table: Missing");
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        database.exec(QStringLiteral("CREATE TABLE R (A INTEGER NOT NULL)"));
        db::Statement ins(database, QStringLiteral("INSERT INTO R VALUES (:pA)"));
        ins.bind(QStringLiteral("pA"), QVariant());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ins.execute());
        // The statement is usable again after the failure.
        ins.bind(QStringLiteral("pA"), 5);
        ins.execute();
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT A FROM R")).toInt(), 5);
        {
            db::Transaction tx(database);
            ins.bind(QStringLiteral("pA"), 6);
            ins.execute();
            ins.bind(QStringLiteral("pA"), QVariant());
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, ins.execute());
            QVERIFY(database.inTransaction());
            ins.bind(QStringLiteral("pA"), 7);
            ins.execute();
            tx.commit();
        }
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT sum(A) FROM R")).toInt(), 18);
    }

    void preparedStatementsAreKeptForTheirText()
    {
        db::Database database;
        connect(database);
        database.exec(QStringLiteral("INSERT INTO T (Who, N) VALUES ('a', 1), ('b', 5), ('c', 9)"));
        const QString sql = QStringLiteral("SELECT count(*) FROM T WHERE N >= :pN");
        std::unique_ptr<db::Cursor> first = database.reuseCursor(sql);
        const db::Cursor* kept = first.get();
        first->bind(QStringLiteral("pN"), 5);
        QVERIFY(first->step());
        QCOMPARE(first->int64(0), 2);
        database.keepCursor(std::move(first));
        std::unique_ptr<db::Cursor> again = database.reuseCursor(sql);
        QCOMPARE(again.get(), kept);  // the same statement, reset and unbound
        QVERIFY(again->step());
        QCOMPARE(again->int64(0), 0);
        again->bind(QStringLiteral("pN"), 1);
        QVERIFY(again->step());
        QCOMPARE(again->int64(0), 3);
        std::unique_ptr<db::Cursor> other = database.reuseCursor(sql);  // while in use: a new one
        QVERIFY(other.get() != kept);
        other->bind(QStringLiteral("pN"), 9);
        QVERIFY(other->step());
        QCOMPARE(other->int64(0), 1);
        // Through the program's statements alike.
        std::unique_ptr<db::Statement> statement = database.prepare(sql);
        statement->bind(QStringLiteral("pN"), 2);
        QVERIFY(statement->step());
        QCOMPARE(statement->int64(0), 2);
        database.release(std::move(statement));
        database.keepCursor(std::move(again));
        statement = database.prepare(sql);
        QVERIFY(statement->step());
        QCOMPARE(statement->int64(0), 0);
    }

    void transactionRollsBackUnlessCommitted()
    {
        db::Database database;
        connect(database);
        {
            db::Transaction tx(database);
            database.exec(QStringLiteral("INSERT INTO T (Who) VALUES ('gone')"));
            QVERIFY(database.inTransaction());
        }
        QVERIFY(!database.inTransaction());
        {
            db::Transaction tx(database);
            database.exec(QStringLiteral("INSERT INTO T (Who) VALUES ('stays')"));
            tx.commit();
        }
        QVERIFY(!database.inTransaction());
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM T WHERE Who IN ('gone','stays')")).toInt(), 1);
        db::Database other;
        connect(other);
        QCOMPARE(db::scalar(other, QStringLiteral("SELECT Who FROM T")).toString(), QStringLiteral("stays"));
    }

    void valuesRoundTrip()
    {
        db::Database database;
        connect(database);
        database.exec(QStringLiteral("CREATE TABLE V (I INTEGER, R REAL, S TEXT, B BLOB, D DATETIME)"));
        db::Statement ins(database, QStringLiteral("INSERT INTO V VALUES (:pI, :pR, :pS, :pB, :pD)"));
        const QByteArray bytes("\x00\x01\xff", 3);
        ins.bind(QStringLiteral("pI"), qint64(1) << 40);
        ins.bind(QStringLiteral("pR"), 1.25);
        ins.bind(QStringLiteral("pS"), QStringLiteral("Ёлка"));
        ins.bind(QStringLiteral("pB"), bytes);
        ins.bind(QStringLiteral("pD"), QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
        ins.execute();
        db::Statement sel(database, QStringLiteral("SELECT * FROM V"));
        QVERIFY(sel.step());
        QCOMPARE(sel.kind(0), db::ValueKind::Integer);
        QCOMPARE(sel.int64(0), qint64(1) << 40);
        QCOMPARE(sel.real(1), 1.25);
        QCOMPARE(sel.text(2), QStringLiteral("Ёлка"));
        QCOMPARE(sel.kind(3), db::ValueKind::Blob);
        QCOMPARE(sel.blob(3), bytes);
        QCOMPARE(sel.text(4), QStringLiteral("2024-02-29 08:00:00"));
        QCOMPARE(sel.columnDeclType(4), QStringLiteral("DATETIME"));
        QVERIFY(!sel.step());
    }
};

int main(int argc, char* argv[])
{
    if (argc >= 6 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        db::ConnectParams params;
        params.protocol = QString::fromUtf8(argv[3]);
        params.database = QString::fromUtf8(argv[4]);
        params.key = argv[5];
        return runChild(QString::fromUtf8(argv[2]), params, argc > 6 ? QString::fromUtf8(argv[6]) : QString());
    }
    QCoreApplication app(argc, argv);
    TestEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine.moc"
