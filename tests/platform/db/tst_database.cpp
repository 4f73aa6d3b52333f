// The database file: its key, the pre-check, the session roster and the engine's locks, a writer
// killed in its transaction, the journal, the statistics and the functions its readers know, on
// real files and with real second processes (what every engine does alike is tst_engine's).
#include "childprocess.h"
#include "core/databasefile.h"
#include "platform/db/database.h"
#include "platform/db/enginelocks.h"
#include "platform/db/filekey.h"
#include "platform/db/sessionlock.h"

#include <sqlcipher/sqlite3.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray Key = "k3y-for-tests";

// Child roles run by this same executable: "--child ROLE PATH [ARG]".
int runChild(QString role, const QString& path, const QString& arg)
{
    // "...-as UID[:GROUP]": the same role run by another account (a member of GROUP too).
    if (role.endsWith(QLatin1String("-as"))) {
        const auto id = static_cast<uid_t>(arg.section(QLatin1Char(':'), 0, 0).toUInt());
        const bool member = arg.contains(QLatin1Char(':'));
        const auto group = static_cast<gid_t>(arg.section(QLatin1Char(':'), 1, 1).toUInt());
        if (::setgroups(member ? 1 : 0, member ? &group : nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            return 4;
        role.chop(3);
    }
    db::Database database;
    try {
        if (role == QLatin1String("exclusive")) {
            database.open(path, Key, db::OpenMode::Exclusive);
            return 0;
        }
        if (role == QLatin1String("listed")) {  // 0 when this copy's count may be trusted
            database.open(path, Key);
            return database.sessionsMayBeUnlisted() ? 5 : 0;
        }
        if (role == QLatin1String("hold")) {
            database.open(path, Key);
            std::printf("ready\n");
            std::fflush(stdout);
            std::fgetc(stdin);  // holds the session until told to go or killed
            return 0;
        }
        if (role == QLatin1String("die-in-transaction")) {
            database.open(path, Key);
            database.exec(QStringLiteral("BEGIN IMMEDIATE"));
            db::Statement ins(database, QStringLiteral("INSERT INTO T (Who, N) VALUES ('doomed', :pN)"));
            for (int i = 0; i < 5000; ++i) {
                ins.bind(QStringLiteral("pN"), i);
                ins.execute();
            }
            std::printf("ready\n");
            std::fflush(stdout);
            ::pause();  // killed here, inside the open transaction
            return 0;
        }
    } catch (const EAppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 3;
}

constexpr uid_t OtherAccount = 65534;

struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    int mode = 0;
};

FileOwner ownerOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), gid_t(-1), -1};
    return {st.st_uid, st.st_gid, int(st.st_mode & 07777)};
}

// Another account can reach the file: every folder above it lets others through.
bool othersReach(const QString& path)
{
    for (QDir dir = QFileInfo(path).dir(); !dir.isRoot(); dir.cdUp())
        if (!(ownerOf(dir.path()).mode & S_IXOTH))
            return false;
    return true;
}

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;

    QProcess* startChild(const QString& role, const QString& arg = {}) { return childprocess::Start(this, {role, m_path, arg}); }
    static void waitReady(QProcess* p) { childprocess::WaitReady(p); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        QFile::remove(m_path);
        db::Database database;
        database.create(m_path, Key);
        database.exec(
            QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, Who TEXT COLLATE UNOCASE, N INTEGER)"));
    }

    void encryptedFileRefusesWithoutItsKey()
    {
        db::Database database;
        for (const QByteArray& key : {QByteArray(), QByteArray("wrong")}) {
            try {
                database.open(m_path, key);
                QFAIL("opened without the right key");
            } catch (const EDatabaseError& e) {
                QCOMPARE(e.code(), 26);  // "file is encrypted or is not a database"
            }
            QVERIFY(!database.isOpen());
        }
        database.open(m_path, Key);
        QVERIFY(database.isOpen());
    }

    // The key is derived from the passphrase once: the session's readers and a second connection
    // of the same file open with the derived key; a wrong passphrase never gets it.
    void theKeyIsDerivedOncePerFile()
    {
        const auto derivedSince = [](int before) { return db::FileKey::derivations() - before; };
        int before = db::FileKey::derivations();
        db::Database first;
        first.open(m_path, Key);
        QCOMPARE(derivedSince(before), 1);
        first.exec(QStringLiteral("INSERT INTO T (Who) VALUES ('один')"));

        before = db::FileKey::derivations();
        db::Connection* reader = first.leaseReader();
        QVERIFY(reader);
        db::Connection* another = first.leaseReader();
        QVERIFY(another && another != reader);
        QCOMPARE(db::scalar(*another, QStringLiteral("SELECT Who FROM T")).toString(), QStringLiteral("один"));
        db::Database second;
        second.open(m_path, Key);
        QCOMPARE(db::scalar(second, QStringLiteral("SELECT count(*) FROM T")).toInt(), 1);
        QCOMPARE(derivedSince(before), 0);

        // A wrong passphrase is derived on its own and refused, also while the right key is held;
        // the right one still opens after it.
        for (const QByteArray& wrong : {QByteArray("k3y-for-test"), QByteArray("k3y-for-tests "), QByteArray("K3Y-FOR-TESTS")}) {
            before = db::FileKey::derivations();
            db::Database intruder;
            try {
                intruder.open(m_path, wrong);
                QFAIL("opened with a wrong key");
            } catch (const EDatabaseError& e) {
                QCOMPARE(e.code(), 26);  // "file is encrypted or is not a database"
            }
            QCOMPARE(derivedSince(before), 1);
            QVERIFY(!intruder.isOpen());
        }
        before = db::FileKey::derivations();
        db::Database third;
        third.open(m_path, Key);
        QCOMPARE(derivedSince(before), 0);

        // Another file with the same passphrase has a salt of its own: its key is its own.
        const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
        QFile::remove(other);
        db::Database().create(other, Key);
        before = db::FileKey::derivations();
        db::Database otherFile;
        otherFile.open(other, Key);
        QCOMPARE(derivedSince(before), 1);
        otherFile.close();

        // Once the last connection of the file has closed, its key is gone: the next open
        // derives it again.
        first.close();
        second.close();
        third.close();
        before = db::FileKey::derivations();
        db::Database again;
        again.open(m_path, Key);
        QCOMPARE(derivedSince(before), 1);
        QCOMPARE(db::scalar(again, QStringLiteral("SELECT count(*) FROM T")).toInt(), 1);
    }

    void preCheckAcceptsOnlyAnEncryptedDatabase()
    {
        QCOMPARE(CheckDatabaseFile(m_path), QString());

        // A plain SQLite file opens without a key: it is not the program's database.
        const QString plain = m_dir.filePath(QStringLiteral("plain.mdb"));
        {
            db::Database database;
            database.create(plain, QByteArray());
            database.exec(QStringLiteral("CREATE TABLE X (A INTEGER)"));
        }
        QCOMPARE(CheckDatabaseFile(plain), QStringLiteral("Database connect error."));

        // A missing file gives the engine's own message.
        const QString missing = CheckDatabaseFile(m_dir.filePath(QStringLiteral("none/absent.mdb")));
        QVERIFY(!missing.isEmpty());
        QVERIFY(missing != QLatin1String("Database connect error."));
    }

    void passwordRoutine_data()
    {
        QTest::addColumn<QString>("scrambled");
        QTest::addColumn<QString>("password");
        // Worked by hand: n = 4, h = 1: k = 1, 1, 2, 3.
        QTest::newRow("even") << "ABCD"
                              << "@CAG";
        // n = 5, h = 2: k = 2, 3, 2, 3, 4.
        QTest::newRow("odd") << "abcde"
                             << "caaga";
        // '~' xor 1 = 127, mod 127 = 0, below 32 so 32 is added.
        QTest::newRow("wraps below 32") << "~~~~"
                                        << "  |}";
        QTest::newRow("one character") << "A"
                                       << "A";
        QTest::newRow("empty") << ""
                               << "";
    }
    void passwordRoutine()
    {
        QFETCH(QString, scrambled);
        QFETCH(QString, password);
        QCOMPARE(DatabasePassword(scrambled), password);
    }

    void passwordSourceComesFromTheSettingsFile()
    {
        QTemporaryDir appDir;
        QCOMPARE(StoredPasswordSource(appDir.path()), QString::fromLatin1(BuiltInPasswordSource));
        QFile cfg(appDir.filePath(QStringLiteral("vlbrk.cfg")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("[DB]\nPwdSrc=abcde\n");
        cfg.close();
        QCOMPARE(StoredPasswordSource(appDir.path()), QStringLiteral("abcde"));
        QCOMPARE(DatabaseKey(appDir.path()), QByteArray("caaga"));
    }

    // Copies run by two accounts on a folder they share: each is counted, and nobody gets the
    // file alone while the other works. The session list takes the database file's mode and
    // owner; a list left by an older build that the other account can't write (or not even
    // read) makes its copy unlisted, and then the count can't be trusted, the file is never
    // given out alone, and the list is left as it is until no copy is connected.
    void sessionsOfTwoAccounts_data()
    {
        QTest::addColumn<uint>("dbOwner");
        QTest::addColumn<int>("dbMode");
        QTest::addColumn<int>("oldListMode");  // a root-owned list of this mode lies there already (0: none)
        QTest::addColumn<bool>("otherFirst");
        QTest::addColumn<int>("counted");
        QTest::newRow("shared file, root's copy first") << uint(0) << 0666 << 0 << false << 2;
        QTest::newRow("the workshop account's file, root's copy first") << uint(OtherAccount) << 0660 << 0 << false << 2;
        QTest::newRow("shared file, the other copy first") << uint(0) << 0666 << 0 << true << 2;
        QTest::newRow("an old list put right by root's copy") << uint(0) << 0666 << 0644 << false << 2;
        QTest::newRow("an old list the other copy can't join") << uint(0) << 0666 << 0644 << true << 1;
        QTest::newRow("root's own list put right by root's copy") << uint(0) << 0666 << 0600 << false << 2;
        QTest::newRow("root's own list the other copy can't open") << uint(0) << 0666 << 0600 << true << 1;
    }
    void sessionsOfTwoAccounts()
    {
        QFETCH(uint, dbOwner);
        QFETCH(int, dbMode);
        QFETCH(int, oldListMode);
        QFETCH(bool, otherFirst);
        QFETCH(int, counted);
        if (::geteuid() != 0)
            QSKIP("only root can run a copy as another account");
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));  // rwx for all
        if (!othersReach(m_path))
            QSKIP("the temporary folder is out of other accounts' reach");
        const QString list = db::SessionLock::lockFilePath(m_path);
        QFile::remove(list);
        QCOMPARE(::chown(QFile::encodeName(m_path).constData(), dbOwner, dbOwner), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), mode_t(dbMode)), 0);
        if (oldListMode) {
            QFile old(list);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.close();
            QCOMPARE(::chmod(QFile::encodeName(list).constData(), mode_t(oldListMode)), 0);
        }

        db::Database mine;
        QProcess* other = nullptr;
        if (otherFirst) {
            other = startChild(QStringLiteral("hold-as"), QString::number(OtherAccount));
            waitReady(other);
        }
        mine.open(m_path, Key);
        if (!otherFirst) {
            const FileOwner owner = ownerOf(list);
            QCOMPARE(owner.uid, uid_t(dbOwner));
            QCOMPARE(owner.gid, gid_t(dbOwner));
            QCOMPARE(owner.mode, dbMode);
            other = startChild(QStringLiteral("hold-as"), QString::number(OtherAccount));
            waitReady(other);
        }
        QCOMPARE(mine.connectedSessionCount(), counted);
        QCOMPARE(mine.sessionsMayBeUnlisted(), counted < 2);
        QVERIFY(mine.sessionListed());
        if (oldListMode && otherFirst) {
            const FileOwner owner = ownerOf(list);  // not changed under the copy it leaves out
            QCOMPARE(owner.uid, uid_t(0));
            QCOMPARE(owner.mode, oldListMode);
        }
        mine.close();

        // With only the other copy connected, the file is not given out alone.
        db::Database exclusive;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, exclusive.open(m_path, Key, db::OpenMode::Exclusive));
        other->write("x");
        QVERIFY(other->waitForFinished());
        QCOMPARE(other->exitCode(), 0);
    }

    // A list deleted while a copy is connected: the next copy makes a new one and is alone on
    // it, but the engine's locks show the first copy. The count can't be trusted and the file is
    // not given out alone until that copy goes.
    void aListDeletedUnderAConnectedCopy()
    {
        QProcess* other = startChild(QStringLiteral("hold"));
        waitReady(other);
        QVERIFY(QFile::remove(db::SessionLock::lockFilePath(m_path)));

        db::Database mine;
        mine.open(m_path, Key);
        QCOMPARE(mine.connectedSessionCount(), 1);
        QVERIFY(mine.sessionsMayBeUnlisted());
        db::Database exclusive;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, exclusive.open(m_path, Key, db::OpenMode::Exclusive));
        mine.close();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, exclusive.open(m_path, Key, db::OpenMode::Exclusive));

        // Once it has gone, the new list holds everyone.
        other->write("x");
        QVERIFY(other->waitForFinished());
        mine.open(m_path, Key);
        QVERIFY(!mine.sessionsMayBeUnlisted());
        mine.close();
        exclusive.open(m_path, Key, db::OpenMode::Exclusive);
        QVERIFY(exclusive.isOpen());
    }

    // The engine's locks tell of other processes whichever kind of locks the engines take: the
    // classic locks of a process (the sqlcipher shell, older copies) or locks of an open file
    // description on a descriptor of its own, duplicated from one it opened. This process's own
    // never count; another process's of either kind always do.
    void engineLocksOfOtherProcesses_data()
    {
        QTest::addColumn<int>("mine");  // F_SETLK: classic, F_OFD_SETLK, 0: none
        QTest::addColumn<int>("theirs");
        QTest::addColumn<bool>("others");
        const std::pair<int, const char*> kinds[] = {{0, "none"}, {F_SETLK, "classic"}, {F_OFD_SETLK, "OFD"}};
        for (const auto& [mine, myName] : kinds)
            for (const auto& [theirs, theirName] : kinds)
                QTest::addRow("mine %s, theirs %s", myName, theirName) << mine << theirs << (theirs != 0);
    }
    void engineLocksOfOtherProcesses()
    {
        QFETCH(int, mine);
        QFETCH(int, theirs);
        QFETCH(bool, others);
        // Plain files at the engine's lock bytes: the shared range of the database file and the
        // byte of the index that every connection holds.
        const QString path = m_dir.filePath(QStringLiteral("locks"));
        const auto readLock = [](int fd, int command, off_t start, off_t length) {
            struct flock fl {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = start;
            fl.l_len = length;
            return ::fcntl(fd, command, &fl) == 0;
        };
        const auto lockBoth = [&](int database, int index, int command) {
            return readLock(database, command, 0x40000002, 510) && readLock(index, command, 128, 1);
        };
        std::vector<int> opened;
        const auto openFile = [&](const QString& name) {
            const int fd = ::open(QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            opened.push_back(fd);
            return fd;
        };
        // As the engine has it: a descriptor of each file per connection, two connections here,
        // the locks of an open file description on a duplicate of the second one's.
        openFile(path);
        openFile(path + QStringLiteral("-shm"));
        const int database = openFile(path), index = openFile(path + QStringLiteral("-shm"));
        QVERIFY(database >= 0 && index >= 0);
        if (mine == F_OFD_SETLK)
            QVERIFY(lockBoth(opened.emplace_back(::fcntl(database, F_DUPFD_CLOEXEC, 3)),
                             opened.emplace_back(::fcntl(index, F_DUPFD_CLOEXEC, 3)), mine));
        else if (mine)
            QVERIFY(lockBoth(database, index, mine));

        // Another process, which takes its locks and holds them until told to go.
        const QByteArray databaseName = QFile::encodeName(path), indexName = QFile::encodeName(path + QStringLiteral("-shm"));
        int ready[2], done[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(done), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int d = ::open(databaseName.constData(), O_RDWR), i = ::open(indexName.constData(), O_RDWR);
            char c = (d >= 0 && i >= 0 && (!theirs || lockBoth(d, i, theirs))) ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(done[0], &c, 1);
            ::_exit(0);
        }
        char answer = 0;
        QCOMPARE(::read(ready[0], &answer, 1), 1);
        QCOMPARE(answer, 'y');
        const db::EngineLocks seen = db::otherProcessesOnFile(path);
        (void)!::write(done[1], "x", 1);
        ::waitpid(child, nullptr, 0);
        for (const int fd : {ready[0], ready[1], done[0], done[1]})
            ::close(fd);
        for (const int fd : opened)
            ::close(fd);
        QCOMPARE(seen, others ? db::EngineLocks::Others : db::EngineLocks::None);
    }

    // An account of the database's group that makes the session list first gives it the
    // database's group, so that the group's other accounts may join it.
    void aListMadeByAGroupMemberTakesTheDatabasesGroup()
    {
        if (::geteuid() != 0)
            QSKIP("only root can run a copy as another account");
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));
        if (!othersReach(m_path))
            QSKIP("the temporary folder is out of other accounts' reach");
        constexpr gid_t Workshop = 65533;
        const QString list = db::SessionLock::lockFilePath(m_path);
        QFile::remove(list);
        QCOMPARE(::chown(QFile::encodeName(m_path).constData(), 0, Workshop), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0660), 0);
        QProcess* other = startChild(QStringLiteral("listed-as"), QStringLiteral("%1:%2").arg(OtherAccount).arg(Workshop));
        QVERIFY(other->waitForFinished(20000));
        QCOMPARE(other->exitCode(), 0);
        const FileOwner owner = ownerOf(list);
        QCOMPARE(owner.uid, OtherAccount);
        QCOMPARE(owner.gid, Workshop);
        QCOMPARE(owner.mode, 0660);
    }

    // A copy that can't join the session list can't hold the others out: it never opens the
    // file exclusively, and its own count says it may be missing some.
    void anUnlistedCopyNeverOpensExclusively()
    {
        if (::geteuid() != 0)
            QSKIP("only root can run a copy as another account");
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));
        if (!othersReach(m_path))
            QSKIP("the temporary folder is out of other accounts' reach");
        const QString list = db::SessionLock::lockFilePath(m_path);
        QFile::remove(list);
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0666), 0);
        QFile old(list);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QCOMPARE(::chown(QFile::encodeName(list).constData(), 0, 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(list).constData(), 0644), 0);

        QProcess* other = startChild(QStringLiteral("exclusive-as"), QString::number(OtherAccount));
        QVERIFY(other->waitForFinished(20000));
        QCOMPARE(other->exitCode(), 2);  // refused
        QVERIFY(other->readAllStandardError().contains("exclusively"));
    }

    // The file's engine knows only the SQL functions registered on a connection: those added to
    // the connection are known to every reader it lends, also to one opened before they were added.
    void readersKnowTheFunctionsAddedToTheConnection()
    {
        db::Database mine;
        mine.open(m_path, Key);
        db::Connection* early = mine.leaseReader();
        QVERIFY(early);
        mine.returnReader(early);
        mine.addFunctions([](sqlite3* handle) {
            sqlite3_create_function_v2(
                handle, "Twice", 1, SQLITE_UTF8, nullptr,
                [](sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_int64(c, 2 * sqlite3_value_int64(v[0])); },
                nullptr, nullptr, nullptr);
        });
        db::Connection* reader = mine.leaseReader();
        QCOMPARE(reader, early);
        db::Connection* another = mine.leaseReader();
        QVERIFY(another && another != reader);
        for (db::Connection* c : {static_cast<db::Connection*>(&mine), reader, another})
            QCOMPARE(db::scalar(*c, QStringLiteral("SELECT Twice(IIf(Nz(NULL, 1) = 1, 21, 0))")).toInt(), 42);
    }

    void killedWriterLeavesTheFileIntact()
    {
        {
            db::Database database;
            database.open(m_path, Key);
            database.exec(QStringLiteral("INSERT INTO T (Who, N) VALUES ('kept', 1), ('kept', 2)"));
        }
        QProcess* writer = startChild(QStringLiteral("die-in-transaction"));
        waitReady(writer);
        ::kill(static_cast<pid_t>(writer->processId()), SIGKILL);
        QVERIFY(writer->waitForFinished());

        db::Database database;
        database.open(m_path, Key);
        QCOMPARE(db::scalar(database, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM T WHERE Who = 'kept'")).toInt(), 2);
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT count(*) FROM T WHERE Who = 'doomed'")).toInt(), 0);
    }

    void checkpointLeavesTheWholeDatabaseInItsFile()
    {
        db::Database database;
        database.open(m_path, Key);
        QVERIFY(!db::onNetworkFileSystem(m_path));  // the temporary folder is on a local disk
        QCOMPARE(database.journalMode(), QStringLiteral("wal"));
        database.exec(QStringLiteral("INSERT INTO T (Who, N) VALUES ('logged', 1), ('logged', 2)"));
        // Before the checkpoint the rows may live in the log beside the file; after it a copy
        // of the file alone holds them.
        QVERIFY(database.checkpoint());
        const QString copy = m_dir.filePath(QStringLiteral("copy.mdb"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_path, copy));
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
        db::Database copied;
        copied.open(copy, Key);
        QCOMPARE(db::scalar(copied, QStringLiteral("SELECT count(*) FROM T WHERE Who = 'logged'")).toInt(), 2);
        QCOMPARE(db::scalar(copied, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void statisticsFollowTheGrowthOfLargeTables()
    {
        const auto statRows = [this](const char* table) {
            db::Database database;
            database.open(m_path, Key);  // the statistics are brought up to date here
            if (db::scalar(database, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt() ==
                0)
                return QString();
            return db::scalar(database,
                              QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = '%1' LIMIT 1").arg(QLatin1String(table)))
                .toString()
                .section(QLatin1Char(' '), 0, 0);
        };
        const auto addRows = [this](int count) {
            db::Database database;
            database.open(m_path, Key);
            db::Transaction tx(database);
            db::Statement ins(database, QStringLiteral("INSERT INTO T (Who, N) VALUES ('row', :pN)"));
            for (int i = 0; i < count; ++i) {
                ins.bind(QStringLiteral("pN"), i);
                ins.execute();
            }
            tx.commit();
        };
        {
            db::Database database;
            database.open(m_path, Key);
            database.exec(
                QStringLiteral("CREATE INDEX ixT_N ON T (N); CREATE TABLE Small (A INTEGER); INSERT INTO Small VALUES (1)"));
        }
        addRows(999);
        QCOMPARE(statRows("T"), QString());  // small tables go without
        addRows(1);
        QCOMPARE(statRows("T"), QStringLiteral("1000"));
        addRows(500);
        QCOMPARE(statRows("T"), QStringLiteral("1000"));  // not yet doubled
        addRows(600);
        QCOMPARE(statRows("T"), QStringLiteral("2100"));
        QCOMPARE(statRows("Small"), QString());
    }

    void aKeyIsLookedUpInTheIndexOfAMostlyEmptyColumn()
    {
        // Money rows: a few name a warehouse document, most name none. The list of a document's
        // money reads the few rows of its index, not the whole table in the order of the dates.
        {
            db::Database database;
            database.open(m_path, Key);
            db::Transaction tx(database);
            database.exec(QStringLiteral("CREATE TABLE M (MID INTEGER PRIMARY KEY, Dt TEXT, Doc INTEGER); "
                                         "CREATE INDEX ixM_Dt ON M (Dt); CREATE INDEX ixM_Doc ON M (Doc)"));
            db::Statement ins(database, QStringLiteral("INSERT INTO M (Dt, Doc) VALUES (:pDt, :pDoc)"));
            for (int i = 0; i < 3000; ++i) {
                ins.bind(QStringLiteral("pDt"), QStringLiteral("2024-01-01 10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')));
                ins.bind(QStringLiteral("pDoc"), i % 100 == 0 ? QVariant(1 + i % 7) : QVariant());
                ins.execute();
            }
            tx.commit();
        }
        db::Database database;
        database.open(m_path, Key);  // the statistics are gathered here
        const QString stat =
            db::scalar(database, QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = 'ixM_Doc'")).toString();
        QCOMPARE(stat, QStringLiteral("3000 5"));  // 30 filled rows of 7 values: 5 a value, the empty rows not counted
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = 'ixM_Dt'")).toString(),
                 QStringLiteral("3000 50"));  // a column filled everywhere keeps its figures
        QString plan;
        db::Statement explain(database, QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM M WHERE Doc = :pDoc ORDER BY Dt DESC"));
        explain.bind(QStringLiteral("pDoc"), 3);
        while (explain.step())
            plan += explain.text(3) + QLatin1Char('\n');
        QVERIFY2(plan.contains(QLatin1String("ixM_Doc")), qPrintable(plan));
        // And again at the next open: the figures stand, nothing is counted again.
        db::Database again;
        again.open(m_path, Key);
        QCOMPARE(db::scalar(again, QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE idx = 'ixM_Doc'")).toString(), stat);
    }
};

int main(int argc, char* argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                        argc > 4 ? QString::fromUtf8(argv[4]) : QString());
    }
    QCoreApplication app(argc, argv);
    TestDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database.moc"
