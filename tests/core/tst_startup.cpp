// The real program started headless on a program folder of its own: a wrong or missing database
// stops the start with its message (on standard error too) and a non-zero exit code; a good one
// reaches the connected state. Messages are answered by VLBRK_AUTO_ANSWER=1.
#include "core/databasefile.h"
#include "core/schema.h"
#include "platform/db/sessionlock.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString out;
        QString err;
        qint64 pid = 0;
    };

    // A program folder with its own copy of the program (the folder of the executable is the
    // program folder).
    static QString makeProgramFolder(const QTemporaryDir& dir)
    {
        const QString exe = dir.filePath(QStringLiteral("vlbrk"));
        if (!QFile::copy(QStringLiteral(VLBRK_EXE), exe))
            return {};
        return exe;
    }

    // On the test server: the databases of the folders, dropped after each test.
    std::vector<std::unique_ptr<testserver::Database>> m_servers;

    static bool onServer() { return testserver::Active(); }

    // The folder's settings name a new database of the test server (on the server runs).
    void nameServerDatabase(const QTemporaryDir& dir)
    {
        if (!onServer())
            return;
        m_servers.push_back(std::make_unique<testserver::Database>());
        QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
        if (!cfg.open(QIODevice::WriteOnly))
            qFatal("The program folder's settings can't be written");
        cfg.write("[DB]\nServer=" + m_servers.back()->Connection().toUtf8() + '\n');
    }

    // The program's database of a folder: the file, or the server's database its settings name.
    void createDatabase(const QTemporaryDir& dir)
    {
        nameServerDatabase(dir);
        CreateProgramDatabase(dir.path());
    }

    // Sessions still connected to the folder's database (a server ends a session a moment after
    // its program).
    static int sessionsLeft(const QTemporaryDir& dir)
    {
        if (!onServer())
            return db::SessionLock::count(DatabaseFilePath(dir.path()));
        db::Database database;
        OpenProgramDatabase(database, dir.path());
        return database.connectedSessionCount() - 1;
    }

    // The same with the program's database, changed by a statement first.
    QString makeProgramFolder(const QTemporaryDir& dir, const char* sql)
    {
        const QString exe = makeProgramFolder(dir);
        if (exe.isEmpty())
            return {};
        createDatabase(dir);
        db::Database database;
        OpenProgramDatabase(database, dir.path());
        database.exec(QString::fromUtf8(sql));
        return exe;
    }

    static QProcessEnvironment environment(const QTemporaryDir& dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VLBRK_AUTO_ANSWER"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        return env;
    }

    static Run run(const QTemporaryDir& dir, const QString& exe)
    {
        QProcess process;
        process.setProcessEnvironment(environment(dir));
        process.start(exe, {});
        Run result;
        if (!process.waitForStarted())
            return result;
        result.pid = process.processId();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.status = process.exitStatus();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // The process's own temporary folder is gone when it ended.
    static bool tempFolderGone(qint64 pid)
    {
        return !QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("vlbrk-%1").arg(pid)));
    }

private slots:
    void cleanup() { m_servers.clear(); }

    void fatalStartErrors_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "none"
                                 << "Database not found.";
        QTest::newRow("plain file") << "plain"
                                    << "Database connect error.";
        QTest::newRow("old version") << "old"
                                     << "Invalid database version.";
        // An update stopped before its database was changed: the program names the updater, in
        // the language of the program's settings.
        QTest::newRow("unfinished update, Russian")
            << "unfinished 2"
            << "Invalid database version.\nОбновление программы не завершено: БД ещё не обновлена для этой версии "
               "программы. Запустите программу обновления vlbrkupd ещё раз, чтобы завершить обновление.";
        QTest::newRow("unfinished update, English")
            << "unfinished 1"
            << "Invalid database version.\nThe update of the program is unfinished: the database is not yet updated for "
               "this version of the program. Run the updater vlbrkupd again to finish the update.";
    }
    void fatalStartErrors()
    {
        QFETCH(QString, database);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString exe = makeProgramFolder(dir);
        QVERIFY(!exe.isEmpty());
        const QString path = DatabaseFilePath(dir.path());
        if (onServer() && database == QLatin1String("plain"))
            QSKIP("a file that is not the program's");
        if (onServer() && database == QLatin1String("none")) {
            // A server without the database: it is named in the message.
            QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write("[DB]\nServer=" + testserver::AdminConnection().toUtf8() + " dbname=vlbrk_missing_db\n");
            cfg.close();
            message = QStringLiteral("vlbrk_missing_db");
        }
        if (database == QLatin1String("plain")) {
            db::Database plain;
            plain.create(path, QByteArray());  // no key: an ordinary unencrypted file
            plain.exec(QStringLiteral("CREATE TABLE T (X INTEGER)"));
        } else if (database == QLatin1String("old") || database.startsWith(QLatin1String("unfinished"))) {
            createDatabase(dir);
            db::Database old;
            OpenProgramDatabase(old, dir.path());
            old.exec(QStringLiteral("UPDATE DBInfo SET DBVer = '20251114', ROChk = 7"));
            if (database != QLatin1String("old")) {
                old.exec(QStringLiteral("UPDATE Cfg SET Data = '[Lang]' || Chr(10) || 'Value=%1' || Chr(10)")
                             .arg(database.section(QLatin1Char(' '), 1)));
                QFile record(dir.filePath(QStringLiteral("vlbrkupd-old-251201.unfinished")));
                QVERIFY(record.open(QIODevice::WriteOnly));
                record.write("vlbrkupd\n");
            }
        }

        const Run result = run(dir, exe);
        QCOMPARE(result.status, QProcess::NormalExit);
        QVERIFY2(result.exitCode != 0, qPrintable(result.err));
        if (!(onServer() && database == QLatin1String("none")))  // (a server's failure: in the message box)
            QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY2(result.out.contains(message), qPrintable(result.out));  // the answered message box
        QVERIFY(!result.out.contains(QStringLiteral("Connected to the database")));
        QVERIFY(tempFolderGone(result.pid));

        if (database != QLatin1String("none") && database != QLatin1String("plain")) {
            // Stopped before the write test: nothing was written.
            db::Database old;
            OpenProgramDatabase(old, dir.path());
            QCOMPARE(db::scalar(old, QStringLiteral("SELECT ROChk FROM DBInfo")).toInt(), 7);
        }
    }

    // A server that does not answer (nothing listens at its port): the program says so in the
    // desktop's language, with what to check, and ends.
    void serverThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("message");
        QTest::newRow("Russian desktop") << "ru_RU.UTF-8"
                                         << "Сервер базы данных 127.0.0.1:1 не отвечает. Проверьте, что сервер включён";
        QTest::newRow("English desktop") << "en_US.UTF-8"
                                         << "The database server 127.0.0.1:1 does not answer. Check that the server is on";
    }
    void serverThatDoesNotAnswer()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString exe = makeProgramFolder(dir);
        QVERIFY(!exe.isEmpty());
        QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write("[DB]\nHost=127.0.0.1\nPort=1\nDatabase=workshop\nUser=vlbrk\n");
        cfg.close();
        QProcessEnvironment env = environment(dir);
        env.insert(QStringLiteral("LANG"), desktop);
        env.insert(QStringLiteral("LC_ALL"), desktop);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(exe, {});
        QVERIFY(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() != 0, qPrintable(err));
        QVERIFY2(out.contains(message), qPrintable(out));  // the answered message box
        QVERIFY(!out.contains(QStringLiteral("Connected to the database")));
    }

    // The real program in a Russian session, used as a user would: the login, then the main
    // window closed. The exit question is a real message box with Russian buttons, answered by a
    // key: No keeps the program, Yes ends it with exit code 0, its session gone from the roster.
    void exitQuestionEndsTheProgram()
    {
        QTemporaryDir dir;
        // A Russian session.
        const QString exe = makeProgramFolder(dir, "UPDATE Cfg SET Data = '[Lang]' || Chr(10) || 'Value=2' || Chr(10)");
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = environment(dir);
        env.remove(QStringLiteral("VLBRK_AUTO_ANSWER"));  // real message boxes
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VLBRK_SESSION_DRIVER));
        env.insert(QStringLiteral("VLBRK_DRIVE_ANSWERS"), QStringLiteral("Escape,Return"));
        const QString shots = qEnvironmentVariable("VLBRK_TEST_SHOTS");
        if (!shots.isEmpty())
            env.insert(QStringLiteral("VLBRK_DRIVE_SHOTS"), shots);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(exe, {});
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        const bool ended = process.waitForFinished(60000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(ended, qPrintable(QStringLiteral("still running after Yes\n") + out + err));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString question = QStringLiteral("[box] Вы действительно хотите выйти из Velbrosket ? | &Да|&Нет");
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{question, QStringLiteral("[main] open"), question}));
        QTRY_COMPARE_WITH_TIMEOUT(sessionsLeft(dir), 0, 10000);
        QVERIFY(tempFolderGone(pid));
    }

    // However the session ends, the log of the last writes is in the database file itself and
    // no log file is left behind (this was the last session): a copy of vlbrk.mdb alone is a
    // whole backup.
    void everyWayOutLeavesTheDatabaseWhole_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("answers");
        QTest::newRow("title bar's close, Yes") << "close"
                                                << "Return";
        QTest::newRow("log-out, login cancelled, Yes") << "logout"
                                                       << "Return";
        QTest::newRow("the desktop session ends") << "term"
                                                  << "";
    }
    void everyWayOutLeavesTheDatabaseWhole()
    {
        QFETCH(QString, end);
        QFETCH(QString, answers);
        QTemporaryDir dir;
        const QString exe = makeProgramFolder(dir, "UPDATE DBInfo SET ROChk = 200");  // the start writes a new one
        QVERIFY(!exe.isEmpty());
        QProcessEnvironment env = environment(dir);
        env.remove(QStringLiteral("VLBRK_AUTO_ANSWER"));  // real message boxes
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VLBRK_SESSION_DRIVER));
        env.insert(QStringLiteral("VLBRK_DRIVE_ANSWERS"), answers);
        env.insert(QStringLiteral("VLBRK_DRIVE_END"), end);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(exe, {});
        QVERIFY(process.waitForStarted());
        const bool ended = process.waitForFinished(60000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        const QString out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        QVERIFY2(ended, qPrintable(out));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sessionsLeft(dir), 0, 10000);
        if (onServer()) {
            // The session's write stands on the server (it keeps no log of its own beside a file).
            db::Database server;
            OpenProgramDatabase(server, dir.path());
            const int written = db::scalar(server, QStringLiteral("SELECT ROChk FROM DBInfo")).toInt();
            QVERIFY2(written >= 0 && written <= 100, qPrintable(QString::number(written)));
            return;
        }
        const QString database = DatabaseFilePath(dir.path());
        QVERIFY2(!QFileInfo::exists(database + QStringLiteral("-wal")), qPrintable(out));
        // The write of the session is in the file alone.
        QTemporaryDir copyDir;
        QVERIFY(QFile::copy(DatabaseFilePath(dir.path()), DatabaseFilePath(copyDir.path())));
        QFile::copy(QDir(dir.path()).filePath(QStringLiteral("vlbrk.cfg")),
                    QDir(copyDir.path()).filePath(QStringLiteral("vlbrk.cfg")));
        db::Database copy;
        copy.open(DatabaseFilePath(copyDir.path()), DatabaseKey(dir.path()));
        const int written = db::scalar(copy, QStringLiteral("SELECT ROChk FROM DBInfo")).toInt();
        QVERIFY2(written >= 0 && written <= 100, qPrintable(QString::number(written)));
    }

    void goodDatabaseReachesTheLogin()
    {
        QTemporaryDir dir;
        const QString exe = makeProgramFolder(dir, "UPDATE DBInfo SET ROChk = 200");  // never drawn
        QVERIFY(!exe.isEmpty());

        // The start connects, opens its tables and waits for the user at the login window.
        QProcess process;
        process.setProcessEnvironment(environment(dir));
        process.start(exe, {});
        QVERIFY(process.waitForStarted());
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(process.readAllStandardOutput()),
                                  out.contains(QLatin1String("[window] frmAuth")) || process.state() == QProcess::NotRunning),
                                 60000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.state() == QProcess::Running, qPrintable(out + err));
        QVERIFY2(out.contains(QLatin1String("[window] frmAuth")), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1String("[window] frmMain")), qPrintable(out));  // not before the login
        process.kill();
        process.waitForFinished();

        // The connection really wrote its write test.
        db::Database database;
        OpenProgramDatabase(database, dir.path());
        const int written = db::scalar(database, QStringLiteral("SELECT ROChk FROM DBInfo")).toInt();
        QVERIFY(written >= 0 && written <= 100);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
