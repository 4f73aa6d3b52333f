// The updater's wizard driven as a user drives it, on program folders of the test's own: a
// database made by the program's schema code at a chosen version and a stand-in vlbrk carrying a
// version record. The payload is the newer stand-in, carried by this test as the updater carries
// vlbrk. An update either completes or leaves the database and the program file as they were.
#include "programfolder.h"
#include "updater/updaterdriver.h"

#include "core/databasefile.h"
#include "core/schema.h"
#include "core/versionrecord.h"
#include "updater/frm_main.h"
#include "updater/updaterun.h"
#include "updater/updfiles.h"
#include "updater/updlanguage.h"
#include "updater/updrelease.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

using namespace updater;

namespace {
// Tests compare this against the caption of the first recorded prompt, so any change to the
// wizard's wording of a failed update must be made here too.
const QString ErrorCaption = QStringLiteral("Ошибка обновления.");
// The program version the release applies to; thisReleaseAndThisBuild requires it to be the
// release's only accepted version, and the refusal messages below embed it literally.
const QString OldVersion = QStringLiteral("2025.11.14.1025");
// Compared both with the release's TargetVersion and with the FileVersion read back from the
// updated program file.
const QString NewVersion = QStringLiteral("2025.12.01.1602");

// A missing or unreadable file gives an empty array instead of failing, so tests that need a file
// to exist check that with QFileInfo::exists as well.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from this helper. The failure is recorded, and the calling test
// goes on to its next line.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Masking st_mode with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
// sticky bits. A regular file with rwxr-xr-x therefore gives exactly 0755. When stat fails, for
// example on an absent file, the result is -1.
int fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A program folder as a release left it: the database at dbVersion, vlbrk a stand-in.
class UpdaterFolder : public TestProgramFolder {
public:
    // The database version is set before the program is copied. QFile::copy refuses to overwrite,
    // so the QVERIFY fails if the base folder already holds a vlbrk.
    explicit UpdaterFolder(const QString& program = QStringLiteral(STANDIN_OLD),
                           const QString& dbVersion = QStringLiteral("20251114"))
    {
        setDbVersion(dbVersion);
        QVERIFY(QFile::copy(program, programFile()));
    }

    // The folder as the wizard's field shows it by default, ending in '/'. withoutSlash gives the
    // other form a user may type.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString programFile() const { return dir.filePath(QStringLiteral("vlbrk")); }

    // Opens a connection that lives only for this call, then writes the chosen version into the
    // single DBInfo row.
    void setDbVersion(const QString& version)
    {
        db::Database database;
        OpenProgramDatabase(database, dir.path());
        database.exec(QStringLiteral("UPDATE DBInfo SET DBVer = '%1'").arg(version));
    }
    // Reads DBInfo through the same settings-based opening the program uses, so it sees the
    // database the updater changed.
    QString dbVersion() const { return value(QStringLiteral("SELECT DBVer FROM DBInfo")).toString(); }
    QVariant value(const QString& sql) const { return ProgramDatabaseValue(dir.path(), sql); }
    void exec(const QString& sql) const { ProgramDatabaseExec(dir.path(), sql); }

    // Every file of the folder with its bytes. The engine's shared-memory index is left out:
    // every reader of the database writes to it. The test itself reads the database's files here,
    // while nothing is connected, so the guard answers for what came before and watches again
    // after.
    QMap<QString, QByteArray> files()
    {
        // Runs the listing through readByTheTest, so the guard first accounts for earlier access
        // and the test's own reads are not taken for access by others.
        return readByTheTest([this] {
            QMap<QString, QByteArray> contents;
            // Hidden is needed because the updater's temporaries start with a dot. Without it, the
            // checks for leftover temporaries would never see them.
            const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            for (const QString& name : names)
                if (!name.endsWith(QLatin1String("-shm")))
                    contents.insert(name, fileBytes(dir.filePath(name)));
            return contents;
        });
    }
    // Only the database file is read; its -shm and other companion files are not part of the
    // comparison.
    QByteArray databaseBytes()
    {
        return readByTheTest([this] { return fileBytes(dir.filePath(QStringLiteral("vlbrk.mdb"))); });
    }

private:
    // Checks the guard, drops it, reads, and rearms it when the scope ends, which also happens if
    // read() throws. invoke_result_t makes the return type whatever the lambda returns: the map
    // for files(), the bytes for databaseBytes().
    template <class Read>
    std::invoke_result_t<Read> readByTheTest(Read read)
    {
        // Must precede reset(): after the reset the pointer is null and nothing is left to check.
        guard->check();
        guard.reset();
        // The scope guard fires after read() has produced its value, so the test's own file reads
        // happen with no guard in place.
        const auto rearm = qScopeGuard([this] { guard = std::make_unique<DatabaseFilesGuard>(AppDir); });
        return read();
    }
};

// The names of the files that differ between two views of a folder: changed, added or removed.
QStringList changedFiles(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    // Names from before come first, in map order, followed by names that exist only after. A name
    // cannot appear twice, because the second loop skips every key of before.
    QStringList changed;
    // after.value() returns an empty array for a missing key. A file that was empty and then
    // removed compares equal by value, so only the contains() test catches it.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value() || !after.contains(it.key()))
            changed << it.key();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            changed << it.key();
    return changed;
}

// Precondition: the folder ends in '/', as folder() gives it. For example, "/tmp/x/" becomes
// "/tmp/x".
QString withoutSlash(const QString& folder) { return folder.chopped(1); }

// The payload this test carries: the newer stand-in.
QByteArray payload() { return fileBytes(QStringLiteral(":/payload/vlbrk")); }
}  // namespace

// Each slot drives a Wizard against a fresh UpdaterFolder. The program folder's own members hold
// the prompts the wizard raised.
class TestUpdater : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. englishTexts switches to English, so this keeps a failure
    // there from leaving later tests with English texts.
    void init() { ApplyUpdaterLanguage(QLocale::Russian); }

    // Ties the release description to the build: the versions it accepts and targets, the
    // FileVersion of the built vlbrk, and the payload's hash.
    void thisReleaseAndThisBuild()
    {
        const TUpdRelease release = ThisRelease();
        QCOMPARE(release.AppVersions, QStringList{OldVersion});
        QCOMPARE(release.DBVersions, QStringList{QStringLiteral("20251114")});
        QCOMPARE(release.TargetVersion, NewVersion);
        // vlbrk of this build is the version the release brings
        QCOMPARE(TFileVersionInfo(QStringLiteral(VLBRK_EXE)).value(QStringLiteral("FileVersion")), release.TargetVersion);
        // the hash the build computed is that of the payload
        QFile carried(release.PayloadResource);
        QVERIFY(carried.open(QIODevice::ReadOnly));
        // The hash computed over the carried resource must equal the one the build stored.
        // failureLeavesEverythingAsItWas breaks this equality on purpose.
        QCOMPARE(Sha256Hex(carried), release.PayloadSha256);
        // The carried payload must have the same bytes as the file STANDIN_NEW names, which is
        // also what the "program already updated" row installs.
        QCOMPARE(payload(), fileBytes(QStringLiteral(STANDIN_NEW)));
    }

    // The first page shows the release; Next leads to the folder page, which is filled with the
    // default program folder.
    void releasePageThenDefaultFolder()
    {
        Wizard wizard;
        QCOMPARE(wizard.window.windowTitle(), QStringLiteral("Обновление Velbrosket"));
        QCOMPARE(wizard.page(), QStringLiteral("ts1"));
        QCOMPARE(wizard.window.findChild<QLabel*>(QStringLiteral("lbHdr"))->text(),
                 QStringLiteral("Это обновление предназначено для версии: 2025.11.14.1025\n"
                                "Версия программы после обновления: 2025.12.01.1602"));
        QVERIFY(wizard.window.findChild<QPlainTextEdit*>(QStringLiteral("mNews"))->toPlainText().contains(NewVersion));
        QCOMPARE(wizard.next->text(), QStringLiteral("Далее >>"));
        wizard.clickNext();
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QCOMPARE(wizard.folder->text(), QStringLiteral("/opt/Velbrosket/"));
        // Pins the constant itself, so the field text above cannot match only by accident.
        QCOMPARE(QString::fromLatin1(DefaultProgramFolder), QStringLiteral("/opt/Velbrosket/"));
    }

    // The folder exists but holds no vlbrk. installed is only the parent of that folder and the
    // holder of the recorded prompts.
    void folderWithoutProgram()
    {
        UpdaterFolder installed;
        const QString empty = installed.folder() + QStringLiteral("empty");
        QVERIFY(QDir().mkdir(empty));
        Wizard wizard;
        wizard.update(empty);  // typed without the trailing "/"
        QCOMPARE(installed.prompts.size(), 1);
        QCOMPARE(installed.prompts.first().caption, ErrorCaption);
        QCOMPARE(installed.prompts.first().type, mtWarning);
        // The message appends '/' even though the folder was typed without it.
        QCOMPARE(installed.prompts.first().text, QStringLiteral("В папке %1/ программа не найдена!").arg(empty));
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QVERIFY(wizard.next->isEnabled());
        // Nothing was finished: the wizard stays on the folder page with Next enabled, so the user
        // can correct the path.
        QCOMPARE(wizard.finished.size(), 0);
        // The field keeps the text as typed and does not get the trailing '/' the message shows.
        QCOMPARE(wizard.folder->text(), empty);
    }

    // Each row sets up a folder the release must refuse: a program at another version, a program
    // with no version record, or a database past the release's version.
    void releaseDoesNotApply_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("dbVersion");
        QTest::addColumn<QString>("message");
        QTest::newRow("program already updated")
            << QStringLiteral(STANDIN_NEW) << QStringLiteral("20251114")
            << QStringLiteral(
                   "Это обновление применяется к версии \n<2025.11.14.1025>, \nа обнаружена версия \n<2025.12.01.1602>!");
        // With no version record, the found version is shown as empty angle brackets.
        QTest::newRow("program without a version record")
            << QStringLiteral(STANDIN_BARE) << QStringLiteral("20251114")
            << QStringLiteral("Это обновление применяется к версии \n<2025.11.14.1025>, \nа обнаружена версия \n<>!");
        QTest::newRow("database already updated")
            << QStringLiteral(STANDIN_OLD) << QStringLiteral("20251201")
            << QStringLiteral("Это обновление применяется к БД версии <20251114>, а обнаружена версия <20251201>!");
    }
    // Unlike a busy folder, a refused version ends the wizard: finished is recorded once with 0,
    // and no file of the folder changes.
    void releaseDoesNotApply()
    {
        QFETCH(QString, program);
        QFETCH(QString, dbVersion);
        QFETCH(QString, message);
        UpdaterFolder installed(program, dbVersion);
        const auto before = installed.files();
        Wizard wizard;
        wizard.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{message});
        QCOMPARE(installed.prompts.first().caption, ErrorCaption);
        QCOMPARE(wizard.finished.size(), 1);
        QCOMPARE(wizard.finished.first().first().toInt(), 0);
        QCOMPARE(changedFiles(before, installed.files()), QStringList());
    }

    // Two ways a copy can hold the installation: the program itself started from the folder, or a
    // separate process holding a database session.
    void runningCopyStopsTheUpdate_data()
    {
        QTest::addColumn<bool>("programRunning");
        QTest::newRow("the program running from the folder") << true;
        QTest::newRow("another process connected to the database") << false;
    }
    void runningCopyStopsTheUpdate()
    {
        QFETCH(bool, programRunning);
        UpdaterFolder installed;
        QProcess other;
        if (programRunning) {
            // Starts the folder's own vlbrk with no arguments.
            other.start(installed.programFile(), {});
            QVERIFY(other.waitForStarted());
        } else {
            // Re-runs this test binary with --hold-session; main passes it to
            // RunUpdaterChildIfAsked. The child prints "ready" once it holds the session, and the
            // test later closes the child's stdin before waiting for it to end.
            other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-session"), installed.folder()});
            QVERIFY(other.waitForStarted());
            // Waits up to 20 s for a line or for the child to exit. If it exited, readLine gives
            // an empty line and the compare below fails instead of hanging.
            QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine() || other.state() == QProcess::NotRunning, 20000);
            QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
        }
        const auto before = installed.files();
        Wizard wizard;
        wizard.update(installed.folder());
        // compared while the other process still holds what it holds
        const auto after = installed.files();
        // Lets the holding child end; its files were already captured in after.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());

        QCOMPARE(installed.promptTexts(),
                 QStringList{QStringLiteral("Невозможно обновить файл <%1>!\nЗавершите работу всех копий программы и "
                                            "попробуйте еще раз.")
                                 .arg(installed.programFile())});
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QVERIFY(wizard.next->isEnabled());
        QCOMPARE(wizard.finished.size(), 0);
        // before and after were both taken while the other process still ran, so this shows the
        // refused update changed no file.
        QCOMPARE(changedFiles(before, after), QStringList());
        // Read only after the other process has ended.
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251114"));
    }

    void success()
    {
        UpdaterFolder installed;
        const QByteArray oldProgram = fileBytes(installed.programFile());
        const QByteArray oldDatabase = installed.databaseBytes();
        Wizard wizard;
        // Passes the folder without its trailing slash, the form the folderWithoutProgram test
        // also types.
        wizard.update(withoutSlash(installed.folder()));

        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(installed.prompts.first().caption, QStringLiteral("Обновление завершено."));
        QCOMPARE(installed.prompts.first().type, mtInformation);
        QCOMPARE(wizard.finished.size(), 1);
        QCOMPARE(wizard.finished.first().first().toInt(), 0);
        QCOMPARE(wizard.page(), QStringLiteral("ts3"));

        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
        // Pins RequiredDBVersion to the literal, so the two assertions together fix the value the
        // release migrates to.
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251201"));
        QCOMPARE(fileBytes(installed.programFile()), payload());
        // The written program keeps the executable permissions rwxr-xr-x.
        QCOMPARE(fileMode(installed.programFile()), 0755);
        QCOMPARE(TFileVersionInfo(installed.programFile()).value(QStringLiteral("FileVersion")), NewVersion);

        const QStringList log = wizard.logLines();
        QCOMPARE(log.first(), QStringLiteral("Проверка текущей версии Velbrosket... - OK"));
        QVERIFY(log.contains(QStringLiteral("Обновление БД... - OK")));
        QVERIFY(log.contains(QStringLiteral("Обновление файла %1... - OK").arg(installed.programFile())));
        // Every log line must end in " - OK", so any warning or failure line fails the test and is
        // printed.
        for (const QString& line : log)
            QVERIFY2(line.endsWith(QLatin1String(" - OK")), qPrintable(line));

        // the backups are named in the log and hold what was there before
        const QString programBackup = installed.folder() + QStringLiteral("vlbrk-old-251201");
        const QString databaseBackup = installed.folder() + QStringLiteral("vlbrk-old-251201.mdb");
        QVERIFY(log.contains(QStringLiteral("Резервная копия БД: %1 - OK").arg(databaseBackup)));
        QVERIFY(log.contains(QStringLiteral("Резервная копия программы: %1 - OK").arg(programBackup)));
        // Both backups must be byte-identical to the files as they were before the run.
        QCOMPARE(fileBytes(programBackup), oldProgram);
        QCOMPARE(fileBytes(databaseBackup), oldDatabase);
        // no temporary file is left
        for (const QString& name : installed.files().keys())
            QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    }

    // fault selects how the release is broken; restored is the log line expected when the program
    // file had already been written and was put back.
    void failureLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("restored");
        QTest::newRow("the second statement fails")
            << 0 << QStringLiteral("no such table: NoSuchTable\n\nБД и файлы программы оставлены как были.") << QString();
        QTest::newRow("the payload does not match its hash")
            << 1 << QStringLiteral("Файл программы в обновлении поврежден: его контрольная сумма не совпадает.") << QString();
        QTest::newRow("a template missing after the program was written")
            << 2
            << QStringLiteral(
                   "Ресурс :/payload/reports/nosuch.lrf не найден в обновлении.\n\nБД и файлы программы оставлены как были.")
            << QStringLiteral("Файл %1vlbrk восстановлен из резервной копии.");
    }
    void failureLeavesEverythingAsItWas()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(QString, restored);
        TUpdRelease release = ThisRelease();
        switch (fault) {
        case 0:
            // Appended after the release's own statements for the old database version, so the
            // earlier statements run and must then be undone.
            release.DBUpdSQL[QStringLiteral("20251114")] << QStringLiteral("UPDATE NoSuchTable SET X = 1;");
            break;
        case 1:
            // Sixty-four characters, the length of a SHA-256 hex digest, so only the value and not
            // the format differs from the payload's hash.
            release.PayloadSha256 = QByteArray(64, '0');
            break;
        case 2:
            // Asks for a template for which the update carries no resource; per the row, this
            // fails only after the program has been written.
            release.UpdRptFull = true;
            release.RptNames = {QStringLiteral("nosuch")};
            break;
        }
        UpdaterFolder installed;
        const QByteArray oldProgram = fileBytes(installed.programFile());
        const QByteArray oldDatabase = installed.databaseBytes();
        Wizard wizard(release);
        wizard.update(installed.folder());

        QCOMPARE(installed.promptTexts(), QStringList{message});
        QCOMPARE(installed.prompts.first().caption, ErrorCaption);
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        QVERIFY(wizard.next->isEnabled());
        QCOMPARE(wizard.finished.size(), 0);
        QCOMPARE(fileBytes(installed.programFile()), oldProgram);
        QCOMPARE(installed.databaseBytes(), oldDatabase);
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251114"));
        // For the hash row, the test asks nothing of the log; it requires only that the program
        // and database are unchanged.
        if (fault != 1)
            QVERIFY(wizard.logLines().contains(QStringLiteral("Изменения БД отменены.")));
        if (!restored.isEmpty())
            QVERIFY(wizard.logLines().contains(restored.arg(installed.folder())));

        // the folder, corrected or not, can be tried again: with the release as built it updates
        installed.prompts.clear();
        // A Wizard built without a release argument; after any of the three faults it must
        // complete the update on the same folder.
        Wizard again;
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(fileBytes(installed.programFile()), payload());
    }

    // A program file that can't be put back after a failed step: the message says that the
    // installation is not as it was and names the backup to copy back; the next run finishes
    // the update.
    void aFileNotPutBackIsNamed()
    {
        TUpdRelease release = ThisRelease();
        release.UpdRptFull = true;
        release.RptNames = {QStringLiteral("nosuch")};  // fails once the program is written
        UpdaterFolder installed;
        const QString programBackup = installed.folder() + QStringLiteral("vlbrk-old-251201");
        // The hook runs with step names; deleting the backup right after the "program" step leaves
        // the restore with nothing to copy back.
        StepDone = [&](const QString& step) {
            if (step == QLatin1String("program"))
                QFile::remove(programBackup);
        };
        // The hook captures locals by reference, so it is reset to a no-op on leaving, whether the
        // test passes or fails.
        const auto reset = qScopeGuard([] { StepDone = [](const QString&) {}; });
        Wizard wizard(release);
        wizard.update(installed.folder());

        QCOMPARE(installed.promptTexts(),
                 QStringList{QStringLiteral("Ресурс :/payload/reports/nosuch.lrf не найден в обновлении.\n\n"
                                            "БД и файлы программы НЕ оставлены как были: не все файлы удалось восстановить из "
                                            "резервных копий.\n"
                                            "Скопируйте резервную копию %1 на место файла %2.\n"
                                            "Запустите обновление еще раз, чтобы завершить его, или восстановите эти файлы "
                                            "вручную.")
                                 .arg(programBackup, installed.programFile())});
        QCOMPARE(wizard.page(), QStringLiteral("ts2"));
        // The database was still undone, even though the program file could not be put back.
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251114"));
        QVERIFY(
            !wizard.logLines().contains(QStringLiteral("Файл %1 восстановлен из резервной копии.").arg(installed.programFile())));

        installed.prompts.clear();
        // Cleared before the second run, so that run keeps its backup.
        StepDone = [](const QString&) {};
        Wizard again;
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts(), QStringList{QStringLiteral("Обновление прошло успешно!")});
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251201"));
        QCOMPARE(fileBytes(installed.programFile()), payload());
    }

    // The updater killed after each step that changes the installation, and while it writes a
    // file (its temporary complete beside it, not yet in its place, before or after the record of
    // the update is written): the next run finishes the update, and the installation is the new
    // program on the database it requires, with the backups of what was there before and nothing
    // left over.
    void aKilledUpdateIsFinishedByTheNextRun_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("templates");
        // The rows named "temporary of X" stop the updater while X's complete temporary sits
        // beside X.
        for (const char* step : {"database backup", "program backup", "unfinished", "statements", "program", "commit",
                                 "temporary of vlbrk-old-251201.mdb", "temporary of vlbrk-old-251201",
                                 "temporary of vlbrkupd-old-251201.unfinished", "temporary of vlbrk"})
            QTest::newRow(step) << QString::fromLatin1(step) << false;
        // With templates, the rows add the "templates" step and the temporaries of the template
        // files.
        for (const char* step : {"unfinished", "program", "templates", "commit", "temporary of mrp3-old-251201.lrf",
                                 "temporary of mrp3.lrf", "temporary of mrp00.lrf"})
            QTest::addRow("%s, with templates", step) << QString::fromLatin1(step) << true;
    }
    void aKilledUpdateIsFinishedByTheNextRun()
    {
        QFETCH(QString, step);
        QFETCH(bool, templates);
        UpdaterFolder installed;
        const QByteArray oldProgram = fileBytes(installed.programFile());
        const QByteArray mrp3 = "<memo>[QRRPT2.Nm]</memo>\n";
        const QByteArray mrp00 = "<report version=\"1\"/>\n";
        if (templates) {
            writeFile(installed.folder() + QStringLiteral("mrp3.lrf"), mrp3);
            writeFile(installed.folder() + QStringLiteral("mrp00.lrf"), mrp00);
        }
        installed.exec(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Иванов', 0)"));

        QProcess updater;
        // The child gets the step, the folder, and either "templates" or an empty argument.
        updater.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--update-killed-after"), step, installed.folder(),
                                                                templates ? QStringLiteral("templates") : QString()});
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitStatus(), QProcess::CrashExit);  // killed, as asked
        // The output names the step, which shows the kill came at that step and not earlier.
        QVERIFY2(updater.readAllStandardOutput().contains("at " + step.toUtf8()), qPrintable(step));
        if (step.startsWith(QLatin1String("temporary of "))) {
            // mid(13) removes "temporary of ", which is thirteen characters. For example,
            // "temporary of vlbrk" looks for a leftover name starting ".vlbrk.".
            const QString left = QLatin1Char('.') + step.mid(13) + QLatin1Char('.');
            const QStringList names = installed.files().keys();
            QVERIFY2(std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.startsWith(left); }),
                     qPrintable(names.join(QLatin1Char(' '))));
        }

        TUpdRelease release = ThisRelease();
        // The finishing run uses the same template switches as the killed one.
        release.UpdRptFull = release.UpdRptPatch = templates;
        Wizard wizard(release);
        wizard.update(installed.folder());
        QCOMPARE(installed.promptTexts().value(0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Обновление прошло успешно!"));

        // what the new program checks when it starts
        QCOMPARE(TFileVersionInfo(installed.programFile()).value(QStringLiteral("FileVersion")), NewVersion);
        QCOMPARE(fileBytes(installed.programFile()), payload());
        QCOMPARE(fileMode(installed.programFile()), 0755);
        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
        // The row stored before the first run is present exactly once after the second run.
        QCOMPARE(installed.value(QStringLiteral("SELECT Count(*) FROM Clnt WHERE Nm = 'Иванов'")).toInt(), 1);
        // the backups hold what was there before the first run
        QCOMPARE(fileBytes(installed.folder() + QStringLiteral("vlbrk-old-251201")), oldProgram);
        QVERIFY(QFileInfo::exists(installed.folder() + QStringLiteral("vlbrk-old-251201.mdb")));
        if (templates) {
            // The patch rewrote QRRPT2.Nm to qrRpt2_1.Nm; the backup holds the original text.
            QCOMPARE(fileBytes(installed.folder() + QStringLiteral("mrp3.lrf")), QByteArray("<memo>[qrRpt2_1.Nm]</memo>\n"));
            QCOMPARE(fileBytes(installed.folder() + QStringLiteral("mrp3-old-251201.lrf")), mrp3);
            QCOMPARE(fileBytes(installed.folder() + QStringLiteral("mrp00.lrf")),
                     fileBytes(QStringLiteral(":/payload/reports/mrp00.lrf")));
            QCOMPARE(fileBytes(installed.folder() + QStringLiteral("mrp00-old-251201.lrf")), mrp00);
        }
        // nothing left over: a later run finds the update done
        for (const QString& name : installed.files().keys())
            QVERIFY2(!name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1String(".unfinished")), qPrintable(name));
        installed.prompts.clear();
        // A third run must now be refused because the program is at the new version; this shows no
        // unfinished update record is left.
        Wizard later(release);
        later.update(installed.folder());
        QCOMPARE(installed.promptTexts(),
                 QStringList{QStringLiteral(
                     "Это обновление применяется к версии \n<2025.11.14.1025>, \nа обнаружена версия \n<2025.12.01.1602>!")});
    }

    // A run that finishes a stopped update and fails itself puts back every file the stopped run
    // replaced, not only those it wrote, and the update can still be run again.
    void aResumedUpdateThatFailsPutsEverythingBack()
    {
        UpdaterFolder installed;
        const QByteArray oldProgram = fileBytes(installed.programFile());
        const QByteArray mrp3 = "<memo>[QRRPT2.Nm]</memo>\n";
        writeFile(installed.folder() + QStringLiteral("mrp3.lrf"), mrp3);
        QProcess updater;
        // The stopped run gets through the template step, so it has already replaced the program
        // and templates.
        updater.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--update-killed-after"), QStringLiteral("templates"), installed.folder(),
                       QStringLiteral("templates")});
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitStatus(), QProcess::CrashExit);
        QCOMPARE(fileBytes(installed.programFile()), payload());  // the stopped run had replaced them

        TUpdRelease failing = ThisRelease();
        failing.UpdRptFull = failing.UpdRptPatch = true;
        // The resuming run fails in its database step and must undo the stopped run's replacements
        // as well as its own.
        failing.DBUpdSQL[QStringLiteral("20251114")] << QStringLiteral("UPDATE NoSuchTable SET X = 1;");
        Wizard wizard(failing);
        wizard.update(installed.folder());
        // section(-1) takes the text after the last newline, the verdict line after the error.
        QCOMPARE(installed.promptTexts().value(0).section(QLatin1Char('\n'), -1),
                 QStringLiteral("БД и файлы программы оставлены как были."));
        QCOMPARE(fileBytes(installed.programFile()), oldProgram);
        QCOMPARE(fileBytes(installed.folder() + QStringLiteral("mrp3.lrf")), mrp3);
        // The folder had no mrp00.lrf before either run, and after the failed run it still has
        // none.
        QVERIFY(!QFileInfo::exists(installed.folder() + QStringLiteral("mrp00.lrf")));
        QCOMPARE(installed.dbVersion(), QStringLiteral("20251114"));

        installed.prompts.clear();
        TUpdRelease release = ThisRelease();
        release.UpdRptFull = release.UpdRptPatch = true;
        Wizard again(release);
        again.update(installed.folder());
        QCOMPARE(installed.promptTexts().value(0).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Обновление прошло успешно!"));
        QCOMPARE(fileBytes(installed.programFile()), payload());
        QCOMPARE(installed.dbVersion(), QString::fromLatin1(RequiredDBVersion));
    }

    void switchesMigrateRightsAndTemplates()
    {
        UpdaterFolder installed;
        // Three users: one with a well-formed rights value, one containing non-hex characters, and
        // one shorter than the others.
        installed.exec(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, UsrPrm, FltrOn) VALUES "
                                      "('Cleared', 1, 'FFFFB9C47FC8', 0), ('Broken', 1, 'FFFFFFFFFFZZ', 0), "
                                      "('Short', 1, 'FFFFFFFFFF', 0)"));
        const QByteArray mrp3 = "<memo>Клиент: [QRRPT2.Nm], [qrRpt2_1.Tel]</memo>\n";
        const QByteArray mrp00 = "<report version=\"1\"/>\n";
        writeFile(installed.folder() + QStringLiteral("mrp3.lrf"), mrp3);
        writeFile(installed.folder() + QStringLiteral("mrp00.lrf"), mrp00);

        TUpdRelease release = ThisRelease();
        release.UpdUsrPrm = true;
        release.UpdRptFull = true;
        release.UpdRptPatch = true;
        Wizard wizard(release);
        wizard.update(installed.folder());

        QCOMPARE(installed.promptTexts(),
                 QStringList{QStringLiteral("Обновление прошло успешно!\n"
                                            "Резервные копии бланков отчетов сохранены в файлах mrpXX-old-251201.lrf")});
        const auto rights = [&](const char* user) {
            return installed.value(QStringLiteral("SELECT UsrPrm FROM Usr WHERE UsrNm = '%1'").arg(QLatin1String(user)));
        };
        QCOMPARE(rights("Cleared").toString(), QStringLiteral("FFFFB9C47F88"));
        // The malformed value becomes NULL, and the shorter one stays as it was.
        QVERIFY(rights("Broken").isNull());
        QCOMPARE(rights("Short").toString(), QStringLiteral("FFFFFFFFFF"));

        const QString folder = installed.folder();
        // Only the old form QRRPT2.Nm is rewritten; qrRpt2_1.Tel is already in the new form and
        // stays.
        QCOMPARE(fileBytes(folder + QStringLiteral("mrp3.lrf")),
                 QByteArray("<memo>Клиент: [qrRpt2_1.Nm], [qrRpt2_1.Tel]</memo>\n"));
        QCOMPARE(fileBytes(folder + QStringLiteral("mrp3-old-251201.lrf")), mrp3);
        QCOMPARE(fileBytes(folder + QStringLiteral("mrp00.lrf")), fileBytes(QStringLiteral(":/payload/reports/mrp00.lrf")));
        QCOMPARE(fileBytes(folder + QStringLiteral("mrp00-old-251201.lrf")), mrp00);
        // templates the folder does not have are neither patched nor backed up
        QVERIFY(!QFile::exists(folder + QStringLiteral("mrp14.lrf")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("mrp14-old-251201.lrf")));
        for (const QString& line : wizard.logLines())
            QVERIFY2(line.endsWith(QLatin1String(" - OK")), qPrintable(line));
        // With both template switches on, this log line appears exactly twice.
        QCOMPARE(wizard.logLines().count(QStringLiteral("Выполняется обновление бланков отчетов ... - OK")), 2);
    }

    void englishTexts()
    {
        // Set before the Wizard is built, so the window's title and buttons come out in English.
        ApplyUpdaterLanguage(QLocale::English);
        Wizard wizard;
        QCOMPARE(wizard.window.windowTitle(), QStringLiteral("Velbrosket update"));
        QCOMPARE(wizard.next->text(), QStringLiteral("Next >>"));
        UpdaterFolder installed(QStringLiteral(STANDIN_NEW));
        wizard.update(installed.folder());
        QCOMPARE(installed.promptTexts(),
                 QStringList{QStringLiteral(
                     "This update applies to version \n<2025.11.14.1025>, \nbut version \n<2025.12.01.1602> was found!")});
        QCOMPARE(installed.prompts.first().caption, QStringLiteral("Update error."));
        ApplyUpdaterLanguage(QLocale::Russian);
        // A Wizard built after switching back shows Russian, so the texts follow the language in
        // effect when it is constructed.
        QCOMPARE(Wizard().window.windowTitle(), QStringLiteral("Обновление Velbrosket"));
    }
};

int main(int argc, char* argv[])
{
    // Runs before QApplication exists. When the arguments ask for an updater child (holding a
    // session, or an update killed at a step), its non-negative exit code is returned and no test
    // runs.
    if (const int child = RunUpdaterChildIfAsked(argc, argv); child >= 0)
        return child;
    QApplication app(argc, argv);
    TestUpdater test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updater.moc"
