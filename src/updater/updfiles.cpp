/*
 * Writes every file through a temporary in the target's folder. The data is copied in chunks,
 * flushed and synced, and checked by SHA-256 against the bytes read back from disk. The temporary
 * is then renamed over the target and the folder is synced. Resources and existing files reach
 * ReplaceFile through ExtractResToFile and ReplaceFileWithCopy.
 */
#include "updfiles.h"

#include "platform/errors.h"
#include "updater/updaterun.h"
#include "updater/vlbrkupd_rs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace updater {

namespace {
// Reads take 1 MiB at a time, so a large file is never held whole in memory.
constexpr qint64 ChunkSize = 1 << 20;

[[noreturn]] void failWrite(const QString& path, const QString& reason)
{
    throw EAppError(vlbrkupd::rs044.text().arg(path, reason));
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString deviceName(QIODevice& device)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return file ? file->fileName() : device.objectName();
}

}  // namespace

void SyncFolder(const QString& folder)
{
    // Syncing the folder makes a rename or unlink inside it durable; a folder that won't open is
    // skipped, and fsync's result is ignored.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray Sha256Hex(QIODevice& device)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!device.atEnd()) {
        const QByteArray chunk = device.read(ChunkSize);
        // An empty read before atEnd means a read error; the empty result then never equals a
        // 64-character hex digest.
        if (chunk.isEmpty())
            return {};
        hash.addData(chunk);
    }
    return hash.result().toHex();
}

QByteArray FileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Sha256Hex(file);
}

void ReplaceFile(const QString& target, QIODevice& source, QFileDevice::Permissions permissions, const QByteArray& expectedSha256)
{
    const QFileInfo info(target);
    QTemporaryFile temporary(info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    if (!temporary.open())
        failWrite(target, temporary.errorString());

    QCryptographicHash written(QCryptographicHash::Sha256);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(ChunkSize);
        if (chunk.isEmpty())
            throw EAppError(vlbrkupd::rs045.text().arg(deviceName(source), source.errorString()));
        written.addData(chunk);
        if (temporary.write(chunk) != chunk.size())
            failWrite(target, temporary.errorString());
    }
    // The data is on disk before the rename, so a crash leaves either the old target or the
    // complete new one.
    if (!temporary.flush() || ::fsync(temporary.handle()) != 0)
        failWrite(target, temporary.errorString());
    if (!temporary.setPermissions(permissions))
        failWrite(target, temporary.errorString());
    temporary.close();

    // What the disk gives back must be what was read, and what the caller expects.
    const QByteArray sourceHash = written.result().toHex();
    const QByteArray diskHash = FileSha256Hex(temporary.fileName());
    if (diskHash != sourceHash || (!expectedSha256.isEmpty() && diskHash != expectedSha256))
        throw EAppError(vlbrkupd::rs046.arg(target));
    // The hook runs while the target is still untouched, so a test that stops here leaves only the
    // temporary behind.
    StepDone(QStringLiteral("temporary of ") + info.fileName());

    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        failWrite(target, systemError());
    temporary.setAutoRemove(false);  // it is the target now
    SyncFolder(info.absolutePath());
}

void ExtractResToFile(const QString& resourceName, const QString& file, QFileDevice::Permissions permissions,
                      const QByteArray& expectedSha256)
{
    QFile resource(resourceName);
    if (!resource.open(QIODevice::ReadOnly))
        throw EAppError(vlbrkupd::rs039.arg(resourceName));
    ReplaceFile(file, resource, permissions, expectedSha256);
}

void ReplaceFileWithCopy(const QString& target, const QString& sourcePath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        throw EAppError(vlbrkupd::rs045.text().arg(sourcePath, source.errorString()));
    ReplaceFile(target, source, source.permissions());
}

QString BackupFileName(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString base = info.completeBaseName();
    // The suffix goes before the last extension: "vlbrk.mdb" with "-old" becomes "vlbrk-old.mdb",
    // "a.tar.gz" becomes "a.tar-old.gz", and a name like ".cfg" becomes ".cfg-old".
    const QString name =
        extension.isEmpty() || base.isEmpty() ? info.fileName() + suffix : base + suffix + QLatin1Char('.') + extension;
    return info.dir().filePath(name);
}

}  // namespace updater
