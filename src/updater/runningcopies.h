#pragma once
// Copies of a program that are running now. Linux lets a running program's file be replaced, so
// the updater looks for them itself before it changes anything.
#include <QList>
#include <QString>

namespace updater {

// The processes whose executable is the given file: the same file (device and inode, so a path
// through a link counts too) or, for a file replaced since the process started, the same path.
// This process is never among them. Processes of other users are seen only as far as the system
// lets this user look at them; their database sessions show them all the same.
QList<qint64> ProcessesRunning(const QString& programFile);

}  // namespace updater
