#pragma once
// The files of a database (the database, its write-ahead log, the log's index "-shm" and the
// rollback journal) are the engine's alone. The engine's locks on them are byte-range locks, and
// the system's classic (POSIX) locks belong to the process: all of them on a file go as soon as
// the process closes *any* descriptor of that file. One look at such a file by other code of the
// program (a file dialog telling a file's type by its first bytes, a thumbnail, a copy) would
// take the engine's locks away unseen, and another copy of the program would then take the log's
// index as unused and reset it under this one (a bus error, and writes of the other copy lost).
//
// So the engine takes its locks as locks of an open file description (Linux's OFD locks) on a
// descriptor of its own for each file, which only the engine's closing of its last descriptor of
// that file gives up. Towards other processes they are the same locks: they and the classic locks
// of the sqlcipher shell or of an older copy of the program keep each other out exactly as two
// classic locks of two processes do. A file on a network share keeps the classic locks.
#include <QString>

namespace db {

// Makes the engine take its locks as above. Done once, before the first database file opens
// (Database does it); files the engine opened before keep the classic locks.
void KeepEngineLocks();

// True when the path leads to a file that the engine has open in this process (through any link
// to it), or names a companion of an open database beside it ("-wal", "-shm", "-journal") even
// before that exists. Such a file is never opened outside the engine: a file dialog refuses it.
bool IsDatabaseFile(const QString& path);

}  // namespace db
