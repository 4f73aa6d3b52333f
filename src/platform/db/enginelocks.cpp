#include "enginelocks.h"

#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

// The engine's lock bytes: in the database file its pending, reserved and shared bytes (at 1 GiB),
// in the "-shm" index the eight locks of the log's readers and writers and the byte every open
// connection holds (120 to 128).
constexpr off_t DatabaseLockStart = 0x40000000, DatabaseLockLength = 2 + 510;
constexpr off_t IndexLockStart = 120, IndexLockLength = 9;

// A descriptor of this process open on the file (compared by device and inode), or -1.
int ownDescriptorOf(const QString& path)
{
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return -1;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == ::dirfd(fds))
            continue;
        struct stat st {};
        if (::fstat(int(fd), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
            found = int(fd);
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// Another process holds a lock within the range (the locks of this process never conflict
// with its own probe).
bool lockedByOtherProcesses(int fd, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace

EngineLocks otherProcessesOnFile(const QString& databasePath)
{
    const int database = ownDescriptorOf(databasePath);
    if (database >= 0 && lockedByOtherProcesses(database, DatabaseLockStart, DatabaseLockLength))
        return EngineLocks::Others;
    const int index = ownDescriptorOf(databasePath + QStringLiteral("-shm"));
    if (index < 0)
        return EngineLocks::Unknown;
    return lockedByOtherProcesses(index, IndexLockStart, IndexLockLength) ? EngineLocks::Others : EngineLocks::None;
}

}  // namespace db
