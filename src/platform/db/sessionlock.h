#pragma once
// The roster of sessions connected to a database file: a lock file beside the database
// ("vlbrk.ldb" for "vlbrk.mdb") in which each connection holds a byte-range lock on a slot
// of its own. Locks belong to the open file, so a process that dies stops counting at once.
//
// Byte 0 is the gate: every shared session holds a read lock on it, an exclusive session a
// write lock, so an exclusive open is refused while anyone is connected and keeps others out.
//
// The file takes the database file's mode and owner, so that every account that may write the
// database may join. A session that can only read the file works unlisted: it still holds the
// gate and marks itself on the byte after the slots, so the others know they can't count it.
// A session that can't open the file at all, or one on a file since deleted, leaves no mark here:
// the engine's own locks show it (enginelocks.h), and the database connection asks them too.
#include <QString>
#include <memory>

namespace db {

class SessionLock {
public:
    static constexpr int MaxSessions = 255;
    // Read-locked by every session that could not take a slot.
    static constexpr int UnlistedMark = MaxSessions + 1;

    // Joins the roster; raises EDatabaseError when the gate is held against this mode. A shared
    // session that can't take a slot (the file can't be created or written) works unlisted
    // (listed() false). An exclusive one is refused unless it holds the gate; the connection
    // then makes sure that no session may be connected unlisted.
    static std::unique_ptr<SessionLock> acquire(const QString& databasePath, bool exclusive);
    ~SessionLock();

    // Gives the roster the database file's mode and owner (where this session may). Called
    // only when no other process is connected to the database: a list changed under a copy
    // that could not join it would no longer show that one is missing.
    void matchDatabase(const QString& databasePath);

    // This session holds a slot of the roster.
    bool listed() const { return m_listed; }
    // Sessions connected to the file may be missing from the count: one of them marked itself
    // unlisted, the roster is not the file this session joined, or its mode and owner don't let
    // every account that may write the database join it.
    bool othersMayBeUnlisted(const QString& databasePath) const;

    // Sessions on the roster now, this process's own included.
    static int count(const QString& databasePath);
    static QString lockFilePath(const QString& databasePath);

private:
    SessionLock(int fd, bool listed) : m_fd(fd), m_listed(listed) {}
    int m_fd;
    bool m_listed;
};

}  // namespace db
