#include "sessionlock.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int Busy = 5;  // the engine's code for a file held by another session

// Open-file-description locks: owned by the descriptor, not the process, so two
// connections of one process hold separate slots and see each other.
bool setLock(int fd, short type, off_t start)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool lockedByOthers(int fd, off_t start)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// The roster gets the database file's mode and owner, as the engine gives them to its own files
// beside the database, so that whoever may write the database may join. Root gives it the
// database's owner and group; the owner of the roster gives it the database's group (where the
// owner belongs to it: a file is made with its maker's group) and mode. Only a plain file with
// one name is changed; the group before the mode, which a change of group may clear bits of.
void matchDatabaseFile(int fd, const struct stat& database)
{
    struct stat roster {};
    if (::fstat(fd, &roster) != 0 || !S_ISREG(roster.st_mode) || roster.st_nlink != 1)
        return;
    const uid_t me = ::geteuid();
    if (me == 0 && (roster.st_uid != database.st_uid || roster.st_gid != database.st_gid))
        (void)::fchown(fd, database.st_uid, database.st_gid);
    else if (roster.st_uid == me && roster.st_gid != database.st_gid)
        (void)::fchown(fd, uid_t(-1), database.st_gid);  // refused where the owner is not of that group
    const mode_t wanted = database.st_mode & 0666;
    if ((me == 0 || roster.st_uid == me) && (roster.st_mode & 07777) != wanted)
        (void)::fchmod(fd, wanted);
}

// Every account that may write the database may read and write the roster too (going by the
// file modes: the owner, the group and the others of each).
bool admitsWritersOf(const struct stat& roster, const struct stat& database)
{
    constexpr mode_t OwnerRW = S_IRUSR | S_IWUSR, GroupRW = S_IRGRP | S_IWGRP, OthersRW = S_IROTH | S_IWOTH;
    const mode_t mode = roster.st_mode;
    const bool others = (mode & OthersRW) == OthersRW;
    const bool group = others || (roster.st_gid == database.st_gid && (mode & GroupRW) == GroupRW);
    const bool owner = group || database.st_uid == 0 || (roster.st_uid == database.st_uid && (mode & OwnerRW) == OwnerRW);
    if ((database.st_mode & S_IWOTH) && !others)
        return false;
    if ((database.st_mode & S_IWGRP) && !group)
        return false;
    return !(database.st_mode & S_IWUSR) || owner;
}

}  // namespace

QString SessionLock::lockFilePath(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
}

std::unique_ptr<SessionLock> SessionLock::acquire(const QString& databasePath, bool exclusive)
{
    const QByteArray path = QFile::encodeName(lockFilePath(databasePath));

    // A new file is made without following a link, an existing one is opened so too.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    bool listed = fd >= 0;
    if (!listed)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat roster {};
    if (fd >= 0 && (::fstat(fd, &roster) != 0 || !S_ISREG(roster.st_mode))) {
        ::close(fd);
        fd = -1;
        listed = false;
    }
    auto lock = std::unique_ptr<SessionLock>(new SessionLock(fd, listed));

    if (exclusive) {
        // Without a slot of its own this session can't hold the gate against those it can't see.
        if (!listed)
            throw EDatabaseError(
                QStringLiteral(
                    "The list of sessions of the database can't be written: the database can't be opened exclusively."),
                Busy, TDbErrorKind::Busy);
        if (!setLock(fd, F_WRLCK, 0))
            throw EDatabaseError(QStringLiteral("The database is in use by another session and can't be opened exclusively."),
                                 Busy, TDbErrorKind::Busy);
        return lock;
    }
    if (fd < 0)
        return lock;  // nothing to hold: the others see the roster's mode instead
    if (!setLock(fd, F_RDLCK, 0))
        throw EDatabaseError(QStringLiteral("The database is opened exclusively by another session."), Busy, TDbErrorKind::Busy);
    if (!listed) {
        setLock(fd, F_RDLCK, UnlistedMark);
        return lock;
    }
    for (off_t slot = 1; slot <= MaxSessions; ++slot) {
        if (setLock(fd, F_WRLCK, slot))
            return lock;
    }
    throw EDatabaseError(QStringLiteral("Too many sessions are connected to the database."), Busy, TDbErrorKind::Busy);
}

void SessionLock::matchDatabase(const QString& databasePath)
{
    struct stat database {};
    if (m_listed && m_fd >= 0 && ::stat(QFile::encodeName(databasePath).constData(), &database) == 0)
        matchDatabaseFile(m_fd, database);
}

SessionLock::~SessionLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases every lock of this descriptor
}

bool SessionLock::othersMayBeUnlisted(const QString& databasePath) const
{
    const QByteArray path = QFile::encodeName(lockFilePath(databasePath));
    const int probe = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (probe < 0)
        return true;
    bool may = false;
    struct stat roster {
    }, mine{}, database{};
    if (::fstat(probe, &roster) != 0 || !S_ISREG(roster.st_mode))
        may = true;
    else if (lockedByOthers(probe, UnlistedMark))
        may = true;
    else if (m_fd >= 0 && (::fstat(m_fd, &mine) != 0 || mine.st_ino != roster.st_ino || mine.st_dev != roster.st_dev))
        may = true;  // the file was replaced: sessions since then joined another
    else if (::stat(QFile::encodeName(databasePath).constData(), &database) == 0 && !admitsWritersOf(roster, database))
        may = true;
    ::close(probe);
    return may;
}

int SessionLock::count(const QString& databasePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    int sessions = 0;
    off_t start = 1;
    while (start <= MaxSessions) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = MaxSessions + 1 - start;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
            break;
        ++sessions;
        start = fl.l_start + (fl.l_len > 0 ? fl.l_len : 1);
    }
    ::close(fd);
    return sessions;
}

}  // namespace db
