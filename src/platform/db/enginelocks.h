#pragma once
// What the engine's own locks tell of other processes connected to a database file. The engine
// takes them whatever the session list says, so no list's mode, owner or deletion hides them:
// - in the write-ahead-log mode a connection holds a read lock on a byte of the "-shm" index
//   (the byte the engine's "first opener" test takes exclusively) for as long as it is open, and
//   a read lock on the database file's shared range;
// - a connection in a transaction, in any mode, holds locks on the database file's lock bytes.
// They are probed through this process's own descriptors of those files, which its engine
// opened: never through a new one, since closing any descriptor of a file drops every classic lock
// this process holds on it. The probe sees the locks of other processes only, whether the engines
// take classic (process) locks or locks of an open file description (OFD).
#include <QString>

namespace db {

enum class EngineLocks {
    Others,  // another process is connected
    None,  // none is: this process holds the index, and no other process holds a lock
    Unknown,  // this process has no index open (not connected, or the rollback journal): none seen
};

EngineLocks otherProcessesOnFile(const QString& databasePath);

}  // namespace db
