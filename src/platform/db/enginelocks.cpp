#include "enginelocks.h"

#include <QFile>

#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

// The engine's lock bytes: in the database file its pending, reserved and shared bytes (at 1 GiB),
// in the "-shm" index the eight locks of the log's readers and writers and the byte every open
// connection holds (120 to 128).
constexpr off_t DatabaseLockStart = 0x40000000, DatabaseLockLength = 2 + 510;
constexpr off_t IndexLockStart = 120, IndexLockLength = 9;

// The descriptors of this process open on the file (compared by device and inode).
std::vector<int> ownDescriptorsOf(const QString& path)
{
    std::vector<int> found;
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return found;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (const dirent* entry = ::readdir(fds)) {
        const char* name = entry->d_name;
        const char* nameEnd = name + std::strlen(name);
        int fd = -1;
        const auto [end, error] = std::from_chars(name, nameEnd, fd);
        if (error != std::errc() || end == name || end != nameEnd || fd == ::dirfd(fds))
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            found.push_back(fd);
    }
    ::closedir(fds);
    return found;
}

// A lock within the range that conflicts with a write lock, as the command probes it (its owner
// in l_pid: -1 for a lock of an open file description), or F_UNLCK in l_type.
struct flock probe(int fd, int command, off_t start, off_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;  // required of the probe of an open file description's locks
    if (::fcntl(fd, command, &fl) != 0)
        fl.l_type = F_UNLCK;
    return fl;
}

// Another process holds a lock within the range. The engine takes the classic locks of the
// process, or locks of an open file description on a descriptor of its own that shares one of
// this process's descriptors of the file; its own locks never count either way:
// - a classic probe never meets this process's classic locks, so a classic lock it meets is
//   another process's;
// - a lock of an open file description that it meets may be this process's own: then the probe of
//   such locks through the descriptor sharing that description meets only the others' locks.
bool lockedByOtherProcesses(const std::vector<int>& fds, off_t start, off_t length)
{
    if (fds.empty())
        return false;
    const struct flock held = probe(fds.front(), F_GETLK, start, length);
    if (held.l_type == F_UNLCK)
        return false;
    if (held.l_pid != -1)
        return true;
    for (const int fd : fds)
        if (probe(fd, F_OFD_GETLK, start, length).l_type == F_UNLCK)
            return false;
    return true;
}

}  // namespace

EngineLocks otherProcessesOnFile(const QString& databasePath)
{
    if (lockedByOtherProcesses(ownDescriptorsOf(databasePath), DatabaseLockStart, DatabaseLockLength))
        return EngineLocks::Others;
    const std::vector<int> index = ownDescriptorsOf(databasePath + QStringLiteral("-shm"));
    if (index.empty())
        return EngineLocks::Unknown;
    return lockedByOtherProcesses(index, IndexLockStart, IndexLockLength) ? EngineLocks::Others : EngineLocks::None;
}

}  // namespace db
