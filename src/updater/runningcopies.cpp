/*
 * Finds other processes that run a given program file by scanning the numeric entries of /proc and
 * reading each one's exe link. A match by device and inode comes first. Otherwise the link target
 * is compared with the program's canonical path, after the kernel's " (deleted)" suffix is
 * stripped, which catches a process whose file was replaced.
 */
#include "runningcopies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace updater {

QList<qint64> ProcessesRunning(const QString& programFile)
{
    struct stat program {};
    const bool programExists = ::stat(QFile::encodeName(programFile).constData(), &program) == 0;
    const QString programPath = QFileInfo(programFile).canonicalFilePath();
    const QString deleted = QStringLiteral(" (deleted)");

    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == QCoreApplication::applicationPid())
            continue;
        const QString exe = QStringLiteral("/proc/") + entry + QStringLiteral("/exe");
        struct stat running {};
        if (programExists && ::stat(QFile::encodeName(exe).constData(), &running) == 0 && running.st_dev == program.st_dev &&
            running.st_ino == program.st_ino) {
            found << pid;
            continue;
        }
        QString target = QFile::symLinkTarget(exe);
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        // Both sides must be non-empty, so an unreadable link or a missing program file never
        // matches.
        if (!target.isEmpty() && !programPath.isEmpty() && target == programPath)
            found << pid;
    }
    return found;
}

}  // namespace updater
