// The updater on a server installation, driven as a user drives its wizard: a program folder
// whose settings name a database on the test server, at the version before this release, with a
// stand-in vlbrk. The database step runs in one transaction (a step that fails, or an updater
// killed before its commit, leaves the server's database exactly as it was, its structure and its
// rows), is refused while another workstation is connected, keeps other workstations out while it
// runs, and leaves a database the program opens and works on.
#include "programfolder.h"
#include "updater/updaterdriver.h"

#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "updater/updlanguage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

using namespace updater;

namespace {

const QString OldDbVersion = QStringLiteral("20251114");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's own dump program, as a workshop backs its database up.
QString pgDump()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (found.isEmpty()) {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& version : versions)
            if (QFileInfo(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(version)).isExecutable())
                found = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(version);
    }
    return found;
}

// A program folder of an installation on the server, as the release before this one left it.
class ServerInstallation : public TestProgramFolder {
public:
    ServerInstallation()
    {
        QVERIFY(server);
        exec(QStringLiteral("UPDATE DBInfo SET DBVer = '%1'").arg(OldDbVersion));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_OLD), programFile()));
    }

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString programFile() const { return dir.filePath(QStringLiteral("vlbrk")); }

    QVariant value(const QString& sql) const { return ProgramDatabaseValue(dir.path(), sql); }
    void exec(const QString& sql) const { ProgramDatabaseExec(dir.path(), sql); }
    QString dbVersion() const { return value(QStringLiteral("SELECT DBVer FROM DBInfo")).toString(); }

    // The whole database as the server's dump program writes it: every table, column, index,
    // trigger, function and comment, every row, and where each sequence stands.
    QByteArray dump() const
    {
        const QString program = pgDump();
        if (program.isEmpty())
            qFatal("pg_dump is not installed (the postgresql package brings it)");
        QProcess run;
        run.start(program, {QStringLiteral("--dbname=") + server->Connection()});
        if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            qFatal("pg_dump failed: %s", run.readAllStandardError().constData());
        // (less the key it draws afresh for each dump to fence its lines off)
        QByteArray dumped;
        for (const QByteArray& line : run.readAllStandardOutput().split('\n'))
            if (!line.startsWith("\\restrict ") && !line.startsWith("\\unrestrict "))
                dumped += line + '\n';
        return dumped;
    }

    // A program folder of another workstation: its own folder, its settings naming this database.
    QString otherWorkstation()
    {
        const QString other = dir.filePath(QStringLiteral("other"));
        QDir().mkpath(other);
        QFile::copy(dir.filePath(QStringLiteral("vlbrk.cfg")), other + QStringLiteral("/vlbrk.cfg"));
        return other;
    }

    // Waits until no session is left on the database (a killed updater's ends with its process).
    bool alone() const
    {
        try {
            db::Database database;
            OpenProgramDatabase(database, dir.path(), db::OpenMode::Exclusive);
            return true;
        } catch (const EDatabaseError&) {
            return false;
        }
    }
};

// Rows of every kind: a client, a repair, a money row (whose key a counter gives), a user's
// rights that the release's rights step would change.
void storeSomeRows(ServerInstallation& installed)
{
    installed.exec(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Иванов', 0); "
                                  "INSERT INTO Dvc (DvcTp, Brnd, LSts, WrntRpr) VALUES (1, 1, 1, 0); "
                                  "INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2025-11-30 10:00:00', 1500, 1); "
                                  "INSERT INTO Usr (UsrNm, Enabled, UsrPrm, FltrOn) VALUES ('Кассир', 1, 'FFFFB9C47FC8', 0)"));
}

// A release whose database step changes the structure and rows of every kind, then fails.
TUpdRelease failingRelease()
{
    TUpdRelease release = ThisRelease();
    release.UpdUsrPrm = true;
    release.DBUpdSQL[OldDbVersion] << QStringLiteral("CREATE TABLE UpdNote (UpdNoteID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                     "Txt TEXT(50) COLLATE UNOCASE);")
                                   << QStringLiteral("INSERT INTO UpdNote (Txt) VALUES ('новая');")
                                   << QStringLiteral("ALTER TABLE Clnt ADD COLUMN UpdMark TEXT(20);")
                                   << QStringLiteral("CREATE INDEX ixClnt_UpdMark ON Clnt (UpdMark);")
                                   << QStringLiteral("UPDATE Clnt SET Nm = 'Петров', UpdMark = 'x';")
                                   << QStringLiteral("DELETE FROM Csh;")
                                   << QStringLiteral("INSERT INTO Csh (Dt, Amt) VALUES ('2025-12-01 10:00:00', 700);")
                                   << QStringLiteral("DROP INDEX ixDvc_SN;") << QStringLiteral("UPDATE NoSuchTable SET X = 1;");
    return release;
}

const QString Refused = QStringLiteral("Невозможно обновить файл <%1>!\nЗавершите работу всех копий программы и "
                                       "попробуйте еще раз.");

}  // namespace

class TestServerUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testserver::Active()); }
    void init() { ApplyUpdaterLanguage(QLocale::Russian); }

    // The statements of the step change the structure and the rows, then one fails: the server's
    // database is exactly as before, and the update can be run again.
    void aFailedStepLeavesTheDatabaseAsItWas()
    {
        ServerInstallation installed;
        storeSomeRows(installed);
        const QByteArray before = installed.dump();
        const QByteArray oldProgram = fileBytes(installed.programFile());
        Wizard wizard(failingRelease());
        wizard.update(installed.folder());

        QCOMPARE(installed.prompts.size(), 1);
        QCOMPARE(installed.prompts.first().caption, QStringLiteral("Ошибка обновления."));
        QVERIFY2(installed.prompts.first().text.endsWith(QStringLiteral("\n\nБД и файлы программы оставлены как были.")),
                 qPrintable(installed.prompts.first().text));
        QVERIFY2(installed.prompts.first().text.contains(QLatin1String("nosuchtable"), Qt::CaseInsensitive),
                 qPrintable(installed.prompts.first().text));
        QVERIFY(wizard.logLines().contains(QStringLiteral("Изменения БД отменены.")));
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QCOMPARE(installed.dump(), before);
        QCOMPARE(fileBytes(installed.programFile()), oldProgram);
        QVERIFY(!QFileInfo::exists(installed.folder() + QStringLiteral("vlbrk.mdb")));

        installed.prompts.clear();
        Wizard again;
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
    }

    // The updater killed after the statements, before the commit: the server rolls its
    // transaction back when its connection goes, and the next run updates.
    void aKilledUpdateLeavesTheDatabaseAsItWas()
    {
        ServerInstallation installed;
        storeSomeRows(installed);
        const QByteArray before = installed.dump();
        QProcess updater;
        updater.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--update-killed-after"), QStringLiteral("statements"), installed.folder()});
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitStatus(), QProcess::CrashExit);
        QVERIFY(updater.readAllStandardOutput().contains("at statements"));
        QTRY_VERIFY_WITH_TIMEOUT(installed.alone(), 10000);
        QCOMPARE(installed.dump(), before);
        QCOMPARE(installed.dbVersion(), OldDbVersion);

        Wizard again;
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts().value(0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Обновление прошло успешно!"));
        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
        QCOMPARE(fileBytes(installed.programFile()), fileBytes(QStringLiteral(":/payload/vlbrk")));
    }

    // Another workstation (its own program folder, on another machine) connected to the database:
    // the update is refused with the user's message and changes nothing; once it has gone, the
    // update runs.
    void refusedWhileAnotherWorkstationIsConnected()
    {
        ServerInstallation installed;
        storeSomeRows(installed);
        const QByteArray before = installed.dump();
        const QByteArray oldProgram = fileBytes(installed.programFile());
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-session"), installed.otherWorkstation()});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine() || other.state() == QProcess::NotRunning, 20000);
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));

        Wizard wizard;
        wizard.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{Refused.arg(installed.programFile())});
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QVERIFY(wizard.next->isEnabled());
        QCOMPARE(wizard.finished.size(), 0);
        QCOMPARE(installed.dump(), before);
        QCOMPARE(fileBytes(installed.programFile()), oldProgram);
        QVERIFY(!QFileInfo::exists(installed.folder() + QStringLiteral("vlbrk-old-251201")));

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
        installed.prompts.clear();
        Wizard again;
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
    }

    // While the step runs, a workstation that starts is kept out; after it, the program's
    // database (which it refused before, at the old version) opens and works, and the log says
    // that the server's database is backed up by the server's tools.
    void afterTheUpdateTheProgramWorks()
    {
        ServerInstallation installed;
        storeSomeRows(installed);
        CurrentUserName = QStringLiteral("Admin");
        SetAdminRights(*CurrentUserRights);
        const auto clearRights = qScopeGuard([] { CurrentUserRights->Clear(); });
        {
            TDM dm;
            DM = &dm;
            const auto clearDm = qScopeGuard([] { DM = nullptr; });
            QVERIFY_THROWS_EXCEPTION(EHalt, dm.ConnectDB({}, false, false));
        }
        installed.prompts.clear();
        QStringList keptOut;
        StepDone = [&](const QString& step) {
            if (step != QLatin1String("statements"))
                return;
            db::Database workstation;
            try {
                OpenProgramDatabase(workstation, installed.otherWorkstation());
                keptOut << QStringLiteral("connected");
            } catch (const EDatabaseError& e) {
                keptOut << (e.kind() == TDbErrorKind::Busy ? QStringLiteral("busy") : e.message());
            }
        };
        const auto reset = qScopeGuard([] { StepDone = [](const QString&) {}; });
        Wizard wizard;
        wizard.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(keptOut, QStringList{QStringLiteral("busy")});
        const QStringList log = wizard.logLines();
        QVERIFY(log.contains(QStringLiteral("Обновление БД... - OK")));
        QVERIFY2(std::any_of(log.begin(), log.end(),
                             [](const QString& line) {
                                 return line.startsWith(QStringLiteral("БД на сервере ")) &&
                                        line.endsWith(QLatin1String(" - OK"));
                             }),
                 qPrintable(log.join(QLatin1Char('\n'))));
        for (const QString& line : log)
            QVERIFY2(line.endsWith(QLatin1String(" - OK")), qPrintable(line));
        QVERIFY(!QFileInfo::exists(installed.folder() + QStringLiteral("vlbrk.mdb")));
        QVERIFY(!QFileInfo::exists(installed.folder() + QStringLiteral("vlbrk-old-251201.mdb")));

        TDM dm;
        DM = &dm;
        const auto clearDm = qScopeGuard([] { DM = nullptr; });
        dm.ConnectDB({}, false, false);
        QCOMPARE(dm.RepairCount, 1);
        TDataSet& clients = dm.tbClnt;
        clients.Append();
        clients.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("После обновления"));
        clients.Post();
        QVERIFY(!clients.PostFailed());
        QCOMPARE(db::scalar(dm.DB, QStringLiteral("SELECT Count(*) FROM Clnt")).toInt(), 2);
        dm.DB.exec(QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2025-12-02 10:00:00', 300, 1)"));
        QCOMPARE(dm.DB.lastInsertId(), 2);
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
    }
};

int main(int argc, char* argv[])
{
    if (const int child = RunUpdaterChildIfAsked(argc, argv); child >= 0)
        return child;
    QApplication app(argc, argv);
    TestServerUpdate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverupdate.moc"
