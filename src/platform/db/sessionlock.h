#pragma once
// The roster of sessions connected to a database file: a lock file beside the database
// ("vlbrk.ldb" for "vlbrk.mdb") in which each connection holds a byte-range lock on a slot
// of its own. Locks belong to the open file, so a process that dies stops counting at once.
//
// Byte 0 is the gate: every shared session holds a read lock on it, an exclusive session a
// write lock, so an exclusive open is refused while anyone is connected and keeps others out.
#include <QString>
#include <memory>

namespace db {

class SessionLock {
public:
    static constexpr int MaxSessions = 255;

    // Joins the roster; raises EDatabaseError when the gate is held against this mode.
    // Returns null when the lock file can't be created (a read-only folder): the session
    // then works unlisted and the write test of the program reports the folder.
    static std::unique_ptr<SessionLock> acquire(const QString& databasePath, bool exclusive);
    ~SessionLock();

    // Sessions on the roster now, this process's own included.
    static int count(const QString& databasePath);
    static QString lockFilePath(const QString& databasePath);

private:
    explicit SessionLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace db
