#pragma once
// Copying a file onto a path the user chose. The path may name the very file being copied (through
// a link, another letter case on a share, or a hard link): then nothing is written, because
// removing or truncating the target would destroy the source. Otherwise the copy goes to a
// temporary file beside the target, which replaces the target only once it is whole, so a failed
// copy leaves the old target as it was.
#include <QString>

// True when both paths lead to one file on disk (same device and inode, or same real path).
bool SameFile(const QString& a, const QString& b);

enum class TFileCopy { Copied, SameFile, Failed };

// Copies source onto target as above; error receives the reason of a failure.
TFileCopy CopyFileOnto(const QString& source, const QString& target, QString* error = nullptr);
