#pragma once
// Writing the files of an installation so that none is ever left half written: a new content
// goes to a temporary file beside its target, flushed to disk and read back, and only then takes
// the target's place in one rename.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QIODevice;

namespace updater {

// The SHA-256 of what a device holds from its position to its end, in lower-case hexadecimal;
// empty when it can't be read.
QByteArray Sha256Hex(QIODevice& device);
QByteArray FileSha256Hex(const QString& path);

// Replaces (or creates) target with the rest of source and the given permissions. The written
// bytes are read back from the disk and must hash as the bytes read did and, when given, as
// expectedSha256. Raises EAppError naming the file when anything fails; target is then as it was.
void ReplaceFile(const QString& target, QIODevice& source, QFileDevice::Permissions permissions,
                 const QByteArray& expectedSha256 = {});
// Writes the resource of that name (":/payload/vlbrk") to the file in the same way; raises
// EAppError when the updater does not carry it.
void ExtractResToFile(const QString& resourceName, const QString& file, QFileDevice::Permissions permissions,
                      const QByteArray& expectedSha256 = {});
// The same with a copy of a file, which keeps its permissions.
void ReplaceFileWithCopy(const QString& target, const QString& sourcePath);

// Makes a rename or a removal in the folder durable.
void SyncFolder(const QString& folder);

// The name of a file's backup: "mrp3.lrf" -> "mrp3-old-251201.lrf", "vlbrk" -> "vlbrk-old-251201"
// for the suffix "-old-251201", in the same folder.
QString BackupFileName(const QString& path, const QString& suffix);

}  // namespace updater
