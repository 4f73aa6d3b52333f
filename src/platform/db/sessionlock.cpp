#include "sessionlock.h"

#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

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

}  // namespace

QString SessionLock::lockFilePath(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".ldb"));
}

std::unique_ptr<SessionLock> SessionLock::acquire(const QString& databasePath, bool exclusive)
{
    const QByteArray path = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    auto lock = std::unique_ptr<SessionLock>(new SessionLock(fd));

    if (exclusive) {
        if (!setLock(fd, F_WRLCK, 0))
            throw EDatabaseError(QStringLiteral("The database is in use by another session and can't be opened exclusively."), 5);
        return lock;
    }
    if (!setLock(fd, F_RDLCK, 0))
        throw EDatabaseError(QStringLiteral("The database is opened exclusively by another session."), 5);
    for (off_t slot = 1; slot <= MaxSessions; ++slot) {
        if (setLock(fd, F_WRLCK, slot))
            return lock;
    }
    throw EDatabaseError(QStringLiteral("Too many sessions are connected to the database."), 5);
}

SessionLock::~SessionLock()
{
    ::close(m_fd);  // releases every lock of this descriptor
}

int SessionLock::count(const QString& databasePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath(databasePath));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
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
