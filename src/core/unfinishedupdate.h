#pragma once
// The record of an update under way: the updater keeps it in the program folder from the moment
// it begins to change the installation until the update is complete, and the next run of the
// updater finishes an update it finds recorded. The program names it when the database it starts
// on is not of its version.
#include <QString>
#include <QStringList>

// The record's name for an updater whose backups take the suffix given ("-old-251201"):
// "vlbrkupd-old-251201.unfinished".
QString UnfinishedUpdateRecordName(const QString& backupSuffix);

// The records of updates left unfinished in a program folder (of any release).
QStringList UnfinishedUpdateRecords(const QString& appDir);
