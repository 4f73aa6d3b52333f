// The engine's locks on the database's files: they stay while other code of the process opens
// and closes those files (as a file dialog telling file types did), go with the engine's last
// descriptor of a file, and keep out and are kept out by the classic locks of other processes:
// the sqlcipher shell, whose engine is that of older copies of the program. Which files belong to
// an open database, for the dialogs that refuse them.
#include "platform/db/database.h"
#include "platform/db/enginefiles.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray Key = "k3y-for-tests";
// The log's index: bytes 120..127 its locks (120 the writer's), byte 128 every connected copy's.
constexpr off_t WriterByte = 120;
constexpr off_t PresenceByte = 128;
// The database file: its shared bytes, held by every connection in the write-ahead log's mode.
constexpr off_t SharedFirst = 0x40000002;

// The lock another owner (a descriptor of its own) meets on that byte when asking for a write
// lock: F_RDLCK, F_WRLCK, or F_UNLCK when nothing is held. Asked on a new open file description
// and answered before it closes, so the asking itself takes nothing away.
short heldOn(const QString& file, off_t byte)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    const short held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 ? lock.l_type : short(-1);
    ::close(fd);
    return held;
}

// What another part of the program did: a look at the file's first bytes, then its close.
void readAndClose(const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    f.read(16);
    f.close();
}

struct Shell {
    QProcess process;
    QString output;
};

}  // namespace

class TestEngineLocks : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

    QString index() const { return m_path + QStringLiteral("-shm"); }

    // The sqlcipher shell on the database: the statements given, then it waits for more when
    // `stay` (its transaction open) until finished with endShell().
    void startShell(Shell& shell, const QString& statements, bool stay = false)
    {
        shell.process.setProcessChannelMode(QProcess::MergedChannels);
        shell.process.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), m_path});
        QVERIFY2(shell.process.waitForStarted(), "the sqlcipher shell is not installed (scripts/install-deps)");
        shell.process.write("PRAGMA key = '" + Key + "';\n" + statements.toUtf8() + "\nSELECT 'done';\n");
        if (!stay)
            shell.process.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT((shell.output += QString::fromUtf8(shell.process.readAll())).contains(QLatin1String("done")),
                                 30000);
    }
    void endShell(Shell& shell, const QString& statements = QString())
    {
        shell.process.write(statements.toUtf8() + "\n.quit\n");
        shell.process.closeWriteChannel();
        QVERIFY(shell.process.waitForFinished(30000));
        shell.output += QString::fromUtf8(shell.process.readAll());
    }
    int rows(db::Database& database) { return db::scalar(database, QStringLiteral("SELECT Count(*) FROM T")).toInt(); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("db%1.mdb").arg(QTest::currentTestFunction()));
        db::Database database;
        database.create(m_path, Key);
        database.exec(QStringLiteral("CREATE TABLE T (N INTEGER, Who TEXT)"));
    }

    // A file dialog opened and closed the log, its index and the database file beside a
    // connection: the connection's locks stay, and other processes go on seeing it connected.
    void locksOutlastOtherDescriptorsOfTheFiles()
    {
        db::Database database;
        database.open(m_path, Key);
        QCOMPARE(database.journalMode(), QStringLiteral("wal"));
        QCOMPARE(heldOn(index(), PresenceByte), short(F_RDLCK));
        QCOMPARE(heldOn(m_path, SharedFirst), short(F_RDLCK));
        for (const QString& suffix : {QStringLiteral("-shm"), QStringLiteral("-wal"), QString()})
            readAndClose(m_path + suffix);
        QCOMPARE(heldOn(index(), PresenceByte), short(F_RDLCK));
        QCOMPARE(heldOn(m_path, SharedFirst), short(F_RDLCK));
        // And inside a write transaction, the writer's lock likewise.
        db::Transaction write(database, db::Transaction::Kind::Immediate);
        database.exec(QStringLiteral("INSERT INTO T (N) VALUES (1)"));
        readAndClose(index());
        QCOMPARE(heldOn(index(), WriterByte), short(F_WRLCK));
        write.commit();
        QCOMPARE(heldOn(index(), WriterByte), short(F_UNLCK));
    }

    // Two connections of this process share the locks; the last one closing gives them up.
    void theLastConnectionClosingGivesTheLocksUp()
    {
        auto first = std::make_unique<db::Database>();
        first->open(m_path, Key);
        db::Database second;
        second.open(m_path, Key);
        first.reset();
        readAndClose(index());
        QCOMPARE(heldOn(index(), PresenceByte), short(F_RDLCK));
        QCOMPARE(heldOn(m_path, SharedFirst), short(F_RDLCK));
        second.exec(QStringLiteral("INSERT INTO T (N) VALUES (2)"));
        QCOMPARE(rows(second), 1);
        second.close();
        QCOMPARE(heldOn(m_path, SharedFirst), short(F_UNLCK));
        // The last connection took the log and its index away with it.
        QVERIFY(!QFileInfo::exists(index()));
    }

    // The classic locks of another process and these keep each other out both ways.
    void theShellsWriteWaitsForThisOne()
    {
        db::Database database;
        database.open(m_path, Key);
        db::Transaction write(database, db::Transaction::Kind::Immediate);
        database.exec(QStringLiteral("INSERT INTO T (N, Who) VALUES (1, 'program')"));
        Shell shell;
        startShell(shell, QStringLiteral("INSERT INTO T (N, Who) VALUES (1, 'shell');"));
        QVERIFY2(shell.output.contains(QLatin1String("locked")), qPrintable(shell.output));
        write.commit();
        Shell again;
        startShell(again, QStringLiteral("INSERT INTO T (N, Who) VALUES (2, 'shell');"));
        QVERIFY2(!again.output.contains(QLatin1String("Error")), qPrintable(again.output));
        QCOMPARE(rows(database), 2);
    }
    void thisWriteWaitsForTheShells()
    {
        db::Database database;
        database.open(m_path, Key);
        Shell shell;
        startShell(shell, QStringLiteral("BEGIN IMMEDIATE; INSERT INTO T (N, Who) VALUES (1, 'shell');"), true);
        QCOMPARE(heldOn(index(), WriterByte), short(F_WRLCK));
        sqlite3_busy_timeout(database.handle(), 200);
        try {
            database.exec(QStringLiteral("INSERT INTO T (N, Who) VALUES (1, 'program')"));
            QFAIL("written while the shell held the write lock");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.code(), SQLITE_BUSY);
        }
        endShell(shell, QStringLiteral("COMMIT;"));
        database.exec(QStringLiteral("INSERT INTO T (N, Who) VALUES (2, 'program')"));
        QCOMPARE(rows(database), 2);
    }

    // Copies of the old kind that start, write and end, one after another, while this process
    // is connected and other code of it read the log's index: none of them takes the index for
    // unused, and every row of each is seen here and stays.
    void shellsComingAndGoingKeepTheIndex()
    {
        db::Database database;
        database.open(m_path, Key);
        database.exec(QStringLiteral("INSERT INTO T (N, Who) VALUES (0, 'program')"));
        readAndClose(index());
        readAndClose(m_path + QStringLiteral("-wal"));
        for (int n = 1; n <= 5; ++n) {
            Shell shell;
            startShell(shell, QStringLiteral("INSERT INTO T (N, Who) VALUES (%1, 'shell');").arg(n));
            QVERIFY2(!shell.output.contains(QLatin1String("Error")), qPrintable(shell.output));
            // Each shell found this connection there (had it not, it would have reset the index).
            QCOMPARE(heldOn(index(), PresenceByte), short(F_RDLCK));
            database.exec(QStringLiteral("INSERT INTO T (N, Who) VALUES (%1, 'program')").arg(n));
            QCOMPARE(rows(database), 2 * n + 1);
        }
        // The log is still the one this connection writes to: the shells never reset it.
        QVERIFY(QFileInfo::exists(m_path + QStringLiteral("-wal")));
        database.close();
        db::Database reopened;
        reopened.open(m_path, Key);
        QCOMPARE(rows(reopened), 11);
        QCOMPARE(db::scalar(reopened, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // A file on a network share keeps the classic locks of the rollback journal.
    void aNetworkShareKeepsTheClassicLocks()
    {
        db::setNetworkFileSystemProbe([](const QString&) { return true; });
        const auto restore = qScopeGuard([] { db::setNetworkFileSystemProbe({}); });
        db::Database database;
        database.open(m_path, Key);
        QCOMPARE(database.journalMode(), QStringLiteral("delete"));
        db::Transaction write(database, db::Transaction::Kind::Immediate);
        QFile locks(QStringLiteral("/proc/locks"));
        QVERIFY(locks.open(QIODevice::ReadOnly));
        const QByteArray own = " POSIX  ADVISORY  WRITE " + QByteArray::number(QCoreApplication::applicationPid()) + ' ';
        QVERIFY2(locks.readAll().contains(own), "the reserved lock is no classic lock of this process");
    }

    // The files of an open database, by any name that leads to them, and its companions' names
    // before they exist.
    void theDatabasesFiles()
    {
        QVERIFY(!db::IsDatabaseFile(m_path));
        db::Database database;
        database.open(m_path, Key);
        const QDir other(m_dir.filePath(QStringLiteral("other")));
        QVERIFY(QDir().mkpath(other.path()));
        QVERIFY(QFile::link(index(), other.filePath(QStringLiteral("index.png"))));
        QVERIFY(::link(QFile::encodeName(m_path).constData(),
                       QFile::encodeName(other.filePath(QStringLiteral("copy"))).constData()) == 0);
        QFile(other.filePath(QStringLiteral("db.mdb-wal"))).open(QIODevice::WriteOnly);
        QFile(m_dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
        const QString folder = QFileInfo(m_path).absolutePath(), name = QFileInfo(m_path).fileName();
        for (const QString& path : {m_path, m_path + QStringLiteral("-wal"), index(), m_path + QStringLiteral("-journal"),
                                    folder + QStringLiteral("/./") + name, other.filePath(QStringLiteral("index.png")),
                                    other.filePath(QStringLiteral("copy"))})
            QVERIFY2(db::IsDatabaseFile(path), qPrintable(path));
        for (const QString& path : {m_dir.filePath(QStringLiteral("notes.txt")), m_path + QStringLiteral("-walx"),
                                    other.filePath(QStringLiteral("db.mdb-wal")), m_dir.filePath(QStringLiteral("other"))})
            QVERIFY2(!db::IsDatabaseFile(path), qPrintable(path));
        database.close();
        QVERIFY(!db::IsDatabaseFile(m_path));
        QVERIFY(!db::IsDatabaseFile(m_path + QStringLiteral("-wal")));
    }
};

QTEST_GUILESS_MAIN(TestEngineLocks)
#include "tst_enginelocks.moc"
