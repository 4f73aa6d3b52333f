/*
 * Builds the name of an update record from a backup suffix, and lists the files of that shape in a
 * folder by wildcard.
 */
#include "unfinishedupdate.h"

#include <QDir>

namespace {
constexpr const char* RecordPrefix = "vlbrkupd";
constexpr const char* RecordSuffix = ".unfinished";
}  // namespace

QString UnfinishedUpdateRecordName(const QString& backupSuffix)
{
    return QLatin1String(RecordPrefix) + backupSuffix + QLatin1String(RecordSuffix);
}

// Hidden files are included, and the wildcard matches any suffix.
QStringList UnfinishedUpdateRecords(const QString& appDir)
{
    // By name only: the folder's files are listed, never opened.
    return QDir(appDir).entryList({QLatin1String(RecordPrefix) + QLatin1Char('*') + QLatin1String(RecordSuffix)},
                                  QDir::Files | QDir::Hidden);
}
