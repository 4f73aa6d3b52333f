#include "updaterun.h"

#include "core/databasefile.h"
#include "core/unfinishedupdate.h"
#include "core/versionrecord.h"
#include "platform/db/databasefilereader.h"
#include "updater/runningcopies.h"
#include "updater/templatepatch.h"
#include "updater/updfiles.h"
#include "updater/usrprmmigration.h"
#include "updater/vlbrkupd_rs.h"

#include <sqlcipher/sqlite3.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace updater {

namespace {
using Then = EUpdStop::Then;

[[noreturn]] void stop(const QString& message, Then then) { throw EUpdStop(message, then); }

QString templateFile(const QString& folder, const QString& name) { return folder + name + QStringLiteral(".lrf"); }

QString errorText(const std::exception& e)
{
    if (const auto* app = dynamic_cast<const EAppError*>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

constexpr QFileDevice::Permissions ProgramPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                        QFileDevice::ExeOther;
constexpr QFileDevice::Permissions TemplatePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The files of the installation that the update replaces, with the backups they are put back
// from when a later step fails (none for a file that did not exist: it is removed).
class TUndoFiles {
public:
    explicit TUndoFiles(TUpdLog& log) : m_log(log) {}

    // A file already listed is put back once.
    void replaced(const QString& target, const QString& backup)
    {
        for (const auto& file : m_files)
            if (file.first == target)
                return;
        m_files.emplace_back(target, backup);
    }

    // Puts every file back; returns those that could not be, each with its backup.
    std::vector<std::pair<QString, QString>> undo()
    {
        std::vector<std::pair<QString, QString>> failed;
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
            const auto& [target, backup] = *it;
            if (backup.isEmpty()) {
                if (QFile::remove(target) || !QFileInfo::exists(target))
                    m_log.Log_Msg(vlbrkupd::rs037.arg(target));
                else
                    failed.emplace_back(target, backup);
                continue;
            }
            try {
                ReplaceFileWithCopy(target, backup);
                m_log.Log_Msg(vlbrkupd::rs035.arg(target));
            } catch (const EAppError& e) {
                m_log.Log_Msg(vlbrkupd::rs036.text().arg(target, backup, e.message()));
                failed.emplace_back(target, backup);
            }
        }
        m_files.clear();
        return failed;
    }

private:
    TUpdLog& m_log;
    std::vector<std::pair<QString, QString>> m_files;
};

// A template the update replaces or patches, and its backup (empty: there was no such file).
struct TTemplateFile {
    enum Kind { Full, Patch };
    Kind kind;
    QString target, backup;
};

// The record of an update under way: written once every backup is made, before anything
// changes, and removed once the update is complete. A run that finds it finishes that update
// from the backups it lists instead of making them again.
QString unfinishedFile(const TUpdRelease& release, const QString& folder)
{
    return folder + UnfinishedUpdateRecordName(release.BackupSuffix);
}

void writeUnfinished(const QString& path, const QList<TTemplateFile>& templates)
{
    QByteArray text = "vlbrkupd\n";
    for (const TTemplateFile& t : templates)
        text += (t.kind == TTemplateFile::Full ? "full\t" : "patch\t") + t.target.toUtf8() + '\t' + t.backup.toUtf8() + '\n';
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    ReplaceFile(path, buffer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

QList<TTemplateFile> readUnfinished(const QString& path)
{
    QList<TTemplateFile> templates;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(vlbrkupd::rs045.text().arg(path, file.errorString()));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || (fields[0] != "full" && fields[0] != "patch"))
            continue;
        templates << TTemplateFile{fields[0] == "full" ? TTemplateFile::Full : TTemplateFile::Patch, QString::fromUtf8(fields[1]),
                                   QString::fromUtf8(fields[2])};
    }
    return templates;
}

void removeDurably(const QString& path)
{
    if (!QFile::remove(path) && QFileInfo::exists(path))
        throw EAppError(vlbrkupd::rs044.text().arg(path, QStringLiteral("unlink")));
    SyncFolder(QFileInfo(path).absolutePath());
}

// The temporary files that a killed run left beside the files it writes.
void removeLeftTemporaries(const QStringList& written)
{
    for (const QString& file : written) {
        if (file.isEmpty())
            continue;  // a template that had no backup
        const QFileInfo info(file);
        const QString pattern = QStringLiteral(".") + info.fileName() + QStringLiteral(".??????");
        for (const QFileInfo& left : info.dir().entryInfoList({pattern}, QDir::Files | QDir::Hidden))
            QFile::remove(left.absoluteFilePath());
    }
}

// Opens the database of the folder and reads its version; a file that does not open as the
// program's database is unknown, one held by another session belongs to a running copy.
QString openDatabase(db::Database& database, const QString& folder, db::OpenMode mode, const QString& programFile)
{
    try {
        OpenProgramDatabase(database, folder, mode);
        return db::scalar(database, QStringLiteral("SELECT DBVer FROM DBInfo")).toString();
    } catch (const EDatabaseError& e) {
        database.close();
        if (e.code() == SQLITE_BUSY)
            stop(vlbrkupd::rs016.arg(programFile), Then::Back);
        // A server that can't be reached says what failed and what to check.
        if (!DatabaseServer(folder).isEmpty())
            stop(e.message(), Then::Back);
        stop(vlbrkupd::rs014.arg(DatabaseFilePath(folder)), Then::Back);
    }
}

// The templates each switched-on template step reads, and their sizes.
qint64 templateBytes(const TUpdRelease& release, const QString& folder)
{
    qint64 bytes = 0;
    if (release.UpdRptFull)
        for (const QString& name : release.RptNames)
            bytes += fileSize(templateFile(folder, name)) +
                     fileSize(release.ReportsResource + QLatin1Char('/') + name + QStringLiteral(".lrf"));
    if (release.UpdRptPatch)
        for (const QString& name : release.PatchedRpts)
            bytes += 2 * fileSize(templateFile(folder, name));
    return bytes;
}

void checkPayload(const TUpdRelease& release)
{
    QFile payload(release.PayloadResource);
    if (release.PayloadSha256.isEmpty() || !payload.open(QIODevice::ReadOnly) || Sha256Hex(payload) != release.PayloadSha256)
        stop(vlbrkupd::rs030.text(), Then::Back);
}

// Room for the backups and the temporary files, with a little over for the database's journal.
void checkFreeSpace(const TUpdRelease& release, const QString& folder, const QString& programFile)
{
    constexpr qint64 MiB = 1024 * 1024;
    qint64 needed = fileSize(DatabaseFilePath(folder)) + templateBytes(release, folder) + MiB;
    if (release.UpdExe)
        needed += fileSize(programFile) + fileSize(release.PayloadResource);
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available >= 0 && available < needed)
        stop(vlbrkupd::rs031.text().arg((needed + MiB - 1) / MiB).arg(available / MiB), Then::Back);
}

// Every file is replaced through a rename in the folder, and the database's file is written in
// place (a server's database has no file here: the server tells whether it may be written).
void checkWritable(const QString& folder, const QString& programFile)
{
    if (!QFileInfo(folder).isWritable())
        stop(vlbrkupd::rs016.arg(programFile), Then::Back);
    if (!DatabaseServer(folder).isEmpty())
        return;
    const QString database = DatabaseFilePath(folder);
    if (!QFileInfo(database).isWritable())
        stop(vlbrkupd::rs016.arg(database), Then::Back);
}

void backUp(const QString& file, const QString& backup, const ResourceString& line, TUpdLog& log)
{
    log.Log_Msg(line.arg(backup));
    try {
        ReplaceFileWithCopy(backup, file);
    } catch (const EAppError& e) {
        stop(vlbrkupd::rs038.arg(e.message()), Then::Back);
    }
    log.Log_OK();
}

// The database's file is copied through the update's own connection, which holds it alone and
// checkpointed: nothing but the engine opens the database's files.
void backUpDatabase(db::Database& database, const QString& backup, TUpdLog& log)
{
    if (!database.handle()) {
        // A server's database: no file here to copy.
        log.Log_Msg(vlbrkupd::rs052.arg(database.path()));
        log.Log_OK();
        return;
    }
    log.Log_Msg(vlbrkupd::rs032.arg(backup));
    try {
        db::DatabaseFileReader file(database);
        if (!file.isOpen())
            throw EAppError(vlbrkupd::rs045.text().arg(database.path(), file.errorString()));
        ReplaceFile(backup, file, QFileInfo(database.path()).permissions());
    } catch (const EAppError& e) {
        stop(vlbrkupd::rs038.arg(e.message()), Then::Back);
    }
    log.Log_OK();
}

// The failure of a step that changes the installation, once what could be was put back.
[[noreturn]] void stopAfterUndo(const QString& reason, const std::vector<std::pair<QString, QString>>& failed)
{
    if (failed.empty())
        stop(vlbrkupd::rs038.arg(reason), Then::Back);
    QStringList lines;
    for (const auto& [target, backup] : failed)
        lines << (backup.isEmpty() ? target : vlbrkupd::rs049.text().arg(backup, target));
    stop(vlbrkupd::rs048.text().arg(reason, lines.join(QLatin1Char('\n'))), Then::Back);
}

// The changes, in one transaction that is committed last: until then a failure rolls the
// database back and puts every replaced file back. Each file is written from the payload or
// from its backup, so a run that finishes an unfinished update writes the same again.
void applyChanges(const TUpdRelease& release, const QString& programFile, const QString& programBackup, const QString& dbVersion,
                  bool resuming, bool dbUpdated, const QList<TTemplateFile>& templates, db::Database& database, TUpdLog& log)
{
    TUndoFiles undo(log);
    if (resuming) {
        // The run that was stopped may have replaced any of these already: a failure now puts
        // them all back, as if this update had never begun.
        if (release.UpdExe)
            undo.replaced(programFile, programBackup);
        for (const TTemplateFile& t : templates)
            if (t.kind == TTemplateFile::Full ? release.UpdRptFull : release.UpdRptPatch)
                undo.replaced(t.target, t.backup);
    }
    try {
        db::Transaction transaction(database);
        if (release.UpdDB) {
            log.Log_Msg(vlbrkupd::rs017.text());
            if (!dbUpdated) {
                if (release.UpdUsrPrm)
                    UpdUsrPrm(database);
                for (const QString& sql : release.DBUpdSQL.value(dbVersion))
                    if (!sql.trimmed().isEmpty())
                        database.exec(sql);
            }
            log.Log_OK();
            StepDone(QStringLiteral("statements"));
        }
        if (release.UpdExe) {
            log.Log_Msg(vlbrkupd::rs018.arg(programFile));
            ExtractResToFile(release.PayloadResource, programFile, ProgramPermissions, release.PayloadSha256);
            undo.replaced(programFile, programBackup);
            log.Log_OK();
            StepDone(QStringLiteral("program"));
        }
        for (const TTemplateFile::Kind kind : {TTemplateFile::Full, TTemplateFile::Patch}) {
            if (kind == TTemplateFile::Full ? !release.UpdRptFull : !release.UpdRptPatch)
                continue;
            log.Log_Msg(vlbrkupd::rs019.text());
            for (const TTemplateFile& t : templates) {
                if (t.kind != kind)
                    continue;
                if (kind == TTemplateFile::Full) {
                    const QString name = QFileInfo(t.target).completeBaseName();
                    ExtractResToFile(release.ReportsResource + QLatin1Char('/') + name + QStringLiteral(".lrf"), t.target,
                                     t.backup.isEmpty() ? TemplatePermissions : QFileInfo(t.backup).permissions());
                } else {
                    QFile original(t.backup);
                    if (!original.open(QIODevice::ReadOnly))
                        throw EAppError(vlbrkupd::rs045.text().arg(t.backup, original.errorString()));
                    QByteArray patched = ReplaceIgnoringCase(original.readAll(), release.PatchFrom, release.PatchTo);
                    QBuffer buffer(&patched);
                    buffer.open(QIODevice::ReadOnly);
                    ReplaceFile(t.target, buffer, original.permissions());
                }
                undo.replaced(t.target, t.backup);
            }
            log.Log_OK();
            StepDone(QStringLiteral("templates"));
        }
        transaction.commit();
        StepDone(QStringLiteral("commit"));
    } catch (const std::exception& e) {
        // The transaction has rolled back on leaving its scope.
        if (dbUpdated) {
            // An earlier run committed the database: the old files would not start on it.
            stop(vlbrkupd::rs051.arg(errorText(e)), Then::Back);
        }
        log.Log_Msg(vlbrkupd::rs034.text());
        const auto failed = undo.undo();
        if (failed.empty()) {
            // As it was before the update began: nothing is left to finish.
            try {
                removeDurably(unfinishedFile(release, QFileInfo(programFile).path() + QLatin1Char('/')));
            } catch (const EAppError&) {}
        }
        stopAfterUndo(errorText(e), failed);
    }
}
}  // namespace

QString ProgramFolder(const QString& typed)
{
    QString folder = typed.trimmed();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

std::function<void(const QString&)> StepDone = [](const QString&) {};

TUpdResult RunUpdate(const TUpdRelease& release, const QString& folder, TUpdLog& log)
{
    const QString programFile = folder + QString::fromLatin1(ProgramFileName);
    if (!QFileInfo(programFile).isFile())
        stop(vlbrkupd::rs012.arg(folder), Then::Back);

    // An update that an earlier run left unfinished may have replaced the program or updated the
    // database already: this run finishes it.
    const QString unfinished = unfinishedFile(release, folder);
    const bool resuming = QFileInfo::exists(unfinished);

    const QString found = TFileVersionInfo(programFile).value(QStringLiteral("FileVersion"));
    const bool programUpdated = resuming && found == release.TargetVersion;
    if (!release.AppVersions.contains(found) && !programUpdated)
        stop(vlbrkupd::rs013.text().arg(release.AppVersions.join(QStringLiteral(", ")), found), Then::Quit);

    db::Database database;
    const QString dbVersion = openDatabase(database, folder, db::OpenMode::Shared, programFile);
    const bool dbUpdated = resuming && !release.TargetDBVersion.isEmpty() && dbVersion == release.TargetDBVersion;
    if (!release.DBVersions.contains(dbVersion) && !dbUpdated)
        stop(vlbrkupd::rs015.text().arg(release.DBVersions.value(0), dbVersion), Then::Quit);
    log.Log_OK();

    // Nobody may use the program or its database while they change.
    if (!ProcessesRunning(programFile).isEmpty() || database.connectedSessionCount() > 1)
        stop(vlbrkupd::rs016.arg(programFile), Then::Back);
    database.close();

    if (release.UpdExe)
        checkPayload(release);
    checkFreeSpace(release, folder, programFile);
    checkWritable(folder, programFile);

    // From here on the database is this update's alone; a copy started meanwhile is refused.
    openDatabase(database, folder, db::OpenMode::Exclusive, programFile);
    if (!ProcessesRunning(programFile).isEmpty() || !database.checkpoint())
        stop(vlbrkupd::rs016.arg(programFile), Then::Back);

    const QString databaseBackup = BackupFileName(DatabaseFilePath(folder), release.BackupSuffix);
    const QString programBackup = BackupFileName(programFile, release.BackupSuffix);
    // A run killed while it wrote a file left that file's temporary beside it, whether or not it
    // had got as far as its record: no other run writes them now, so they go.
    QStringList written{programFile, programBackup, databaseBackup, unfinished};
    for (const QStringList* names : {&release.RptNames, &release.PatchedRpts})
        for (const QString& name : *names)
            written << templateFile(folder, name) << BackupFileName(templateFile(folder, name), release.BackupSuffix);
    QList<TTemplateFile> templates;
    if (resuming) {
        log.Log_Msg(vlbrkupd::rs050.text());
        try {
            templates = readUnfinished(unfinished);
        } catch (const EAppError& e) {
            stop(e.message(), Then::Back);
        }
    }
    for (const TTemplateFile& t : templates)
        written << t.target << t.backup;
    removeLeftTemporaries(written);
    if (resuming)
        log.Log_OK();

    // The backups hold what was there before the update began: what an unfinished update
    // changed already keeps the backup made then.
    if (!dbUpdated) {
        backUpDatabase(database, databaseBackup, log);
        StepDone(QStringLiteral("database backup"));
    }
    if (release.UpdExe && !programUpdated) {
        backUp(programFile, programBackup, vlbrkupd::rs033, log);
        StepDone(QStringLiteral("program backup"));
    }
    if (!resuming) {
        try {
            if (release.UpdRptFull)
                for (const QString& name : release.RptNames) {
                    const QString target = templateFile(folder, name);
                    const bool existed = QFileInfo::exists(target);
                    const QString backup = existed ? BackupFileName(target, release.BackupSuffix) : QString();
                    if (existed)
                        ReplaceFileWithCopy(backup, target);
                    templates << TTemplateFile{TTemplateFile::Full, target, backup};
                }
            if (release.UpdRptPatch)
                for (const QString& name : release.PatchedRpts) {
                    const QString target = templateFile(folder, name);
                    if (!QFileInfo::exists(target))
                        continue;
                    const QString backup = BackupFileName(target, release.BackupSuffix);
                    ReplaceFileWithCopy(backup, target);
                    templates << TTemplateFile{TTemplateFile::Patch, target, backup};
                }
            writeUnfinished(unfinished, templates);
        } catch (const EAppError& e) {
            stop(vlbrkupd::rs038.arg(e.message()), Then::Back);
        }
        StepDone(QStringLiteral("unfinished"));
    }

    applyChanges(release, programFile, programBackup, dbVersion, resuming, dbUpdated, templates, database, log);
    database.close();
    try {
        removeDurably(unfinished);
    } catch (const EAppError& e) {
        // Complete all the same: a later run finds nothing to change and says so.
        log.Log_Msg(e.message());
    }

    TUpdResult result;
    result.templatesBackedUp = release.UpdRptFull || release.UpdRptPatch;
    return result;
}

}  // namespace updater
