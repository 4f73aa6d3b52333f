/*
 * Copies a file through QSaveFile after SameFile has checked that source and target are distinct
 * files on disk.
 */
#include "platform/filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

bool SameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    // Device and inode also match hard links; if either stat fails, canonical paths decide, and
    // those are empty for a missing file, which never matches.
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    const QString real = QFileInfo(a).canonicalFilePath();
    return !real.isEmpty() && real == QFileInfo(b).canonicalFilePath();
}

TFileCopy CopyFileOnto(const QString& source, const QString& target, QString* error)
{
    if (SameFile(source, target))
        return TFileCopy::SameFile;
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return TFileCopy::Failed;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    // Reading 1 MiB at a time keeps memory bounded for any file size.
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        // An empty read is an error only when the device says so; otherwise the loop ends on
        // atEnd.
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            return failed(in.errorString());  // QSaveFile's destructor drops the temporary file
        if (out.write(bytes) != bytes.size())
            return failed(out.errorString());
    }
    // Only here does the temporary file replace the target.
    if (!out.commit())
        return failed(out.errorString());
    return TFileCopy::Copied;
}
