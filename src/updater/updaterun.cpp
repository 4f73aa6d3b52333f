#include "updaterun.h"

#include "core/databasefile.h"
#include "core/versionrecord.h"
#include "updater/runningcopies.h"
#include "updater/templatepatch.h"
#include "updater/updfiles.h"
#include "updater/usrprmmigration.h"
#include "updater/vlbrkupd_rs.h"

#include <sqlcipher/sqlite3.h>

#include <QBuffer>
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

    void replaced(const QString& target, const QString& backup) { m_files.emplace_back(target, backup); }

    void undo()
    {
        for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
            const auto& [target, backup] = *it;
            if (backup.isEmpty()) {
                QFile::remove(target);
                m_log.Log_Msg(vlbrkupd::rs037.arg(target));
                continue;
            }
            try {
                ReplaceFileWithCopy(target, backup);
                m_log.Log_Msg(vlbrkupd::rs035.arg(target));
            } catch (const EAppError& e) {
                m_log.Log_Msg(vlbrkupd::rs036.text().arg(target, backup, e.message()));
            }
        }
        m_files.clear();
    }

private:
    TUpdLog& m_log;
    std::vector<std::pair<QString, QString>> m_files;
};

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
        stop(vlbrkupd::rs014.arg(DatabaseFilePath(folder)), Then::Back);
    }
}

QString templateFile(const QString& folder, const QString& name) { return folder + name + QStringLiteral(".lrf"); }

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

// Every file is replaced through a rename in the folder, and the database is written in place.
void checkWritable(const QString& folder, const QString& programFile)
{
    if (!QFileInfo(folder).isWritable())
        stop(vlbrkupd::rs016.arg(programFile), Then::Back);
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

// The changes, in one transaction that is committed last: until then a failure rolls the
// database back and puts every replaced file back.
void applyChanges(const TUpdRelease& release, const QString& folder, const QString& programFile, const QString& programBackup,
                  const QString& dbVersion, db::Database& database, TUpdLog& log)
{
    TUndoFiles undo(log);
    try {
        db::Transaction transaction(database);
        if (release.UpdDB) {
            log.Log_Msg(vlbrkupd::rs017.text());
            if (release.UpdUsrPrm)
                UpdUsrPrm(database);
            for (const QString& sql : release.DBUpdSQL.value(dbVersion))
                if (!sql.trimmed().isEmpty())
                    database.exec(sql);
            log.Log_OK();
        }
        if (release.UpdExe) {
            log.Log_Msg(vlbrkupd::rs018.arg(programFile));
            ExtractResToFile(release.PayloadResource, programFile, ProgramPermissions, release.PayloadSha256);
            undo.replaced(programFile, programBackup);
            log.Log_OK();
        }
        if (release.UpdRptFull) {
            log.Log_Msg(vlbrkupd::rs019.text());
            for (const QString& name : release.RptNames) {
                const QString target = templateFile(folder, name);
                const QString backup = BackupFileName(target, release.BackupSuffix);
                const bool existed = QFileInfo::exists(target);
                if (existed)
                    ReplaceFileWithCopy(backup, target);
                ExtractResToFile(release.ReportsResource + QLatin1Char('/') + name + QStringLiteral(".lrf"), target,
                                 existed ? QFileInfo(target).permissions() : TemplatePermissions);
                undo.replaced(target, existed ? backup : QString());
            }
            log.Log_OK();
        }
        if (release.UpdRptPatch) {
            log.Log_Msg(vlbrkupd::rs019.text());
            for (const QString& name : release.PatchedRpts) {
                const QString target = templateFile(folder, name);
                if (!QFileInfo::exists(target))
                    continue;
                const QString backup = BackupFileName(target, release.BackupSuffix);
                ReplaceFileWithCopy(backup, target);
                QFile original(backup);
                if (!original.open(QIODevice::ReadOnly))
                    throw EAppError(vlbrkupd::rs045.text().arg(backup, original.errorString()));
                QByteArray patched = ReplaceIgnoringCase(original.readAll(), release.PatchFrom, release.PatchTo);
                QBuffer buffer(&patched);
                buffer.open(QIODevice::ReadOnly);
                ReplaceFile(target, buffer, original.permissions());
                undo.replaced(target, backup);
            }
            log.Log_OK();
        }
        transaction.commit();
    } catch (const std::exception& e) {
        // The transaction has rolled back on leaving its scope.
        log.Log_Msg(vlbrkupd::rs034.text());
        undo.undo();
        stop(vlbrkupd::rs038.arg(errorText(e)), Then::Back);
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

TUpdResult RunUpdate(const TUpdRelease& release, const QString& folder, TUpdLog& log)
{
    const QString programFile = folder + QString::fromLatin1(ProgramFileName);
    if (!QFileInfo(programFile).isFile())
        stop(vlbrkupd::rs012.arg(folder), Then::Back);

    const QString found = TFileVersionInfo(programFile).value(QStringLiteral("FileVersion"));
    if (!release.AppVersions.contains(found))
        stop(vlbrkupd::rs013.text().arg(release.AppVersions.join(QStringLiteral(", ")), found), Then::Quit);

    db::Database database;
    const QString dbVersion = openDatabase(database, folder, db::OpenMode::Shared, programFile);
    if (!release.DBVersions.contains(dbVersion))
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

    const QString programBackup = BackupFileName(programFile, release.BackupSuffix);
    backUp(DatabaseFilePath(folder), BackupFileName(DatabaseFilePath(folder), release.BackupSuffix), vlbrkupd::rs032, log);
    if (release.UpdExe)
        backUp(programFile, programBackup, vlbrkupd::rs033, log);

    applyChanges(release, folder, programFile, programBackup, dbVersion, database, log);
    database.close();

    TUpdResult result;
    result.templatesBackedUp = release.UpdRptFull || release.UpdRptPatch;
    return result;
}

}  // namespace updater
