#include "platform/db/enginefiles.h"

#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace db {

namespace {

// The engine's unix layer calls the system through a table of its own, which may be replaced
// entry by entry (sqlite3_vfs::xSetSystemCall): open, close and fcntl are taken over here.
using OpenCall = int (*)(const char*, int, int);
using CloseCall = int (*)(int);
using FcntlCall = int (*)(int, int, ...);

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileId& other) const { return std::tie(device, inode) < std::tie(other.device, other.inode); }
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

struct EngineFile {
    int descriptors = 0;  // the engine's own open descriptors of the file
    int lockDescriptor = -1;  // the one its locks are taken on, from the first lock on
    bool classicLocks = false;  // on a network share, or where the system has no OFD locks
    FileId folder;
    QString path;  // as the engine opened it first
};

struct Registry {
    std::mutex mutex;
    std::map<int, FileId> byDescriptor;
    std::map<FileId, EngineFile> files;
    OpenCall open = nullptr;
    CloseCall close = nullptr;
    FcntlCall fcntl = nullptr;
};

// Never destroyed: the engine may still close files while the process ends.
Registry& registry()
{
    static auto* r = new Registry;
    return *r;
}

std::pair<bool, FileId> idOf(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return {false, {}};
    return {true, {st.st_dev, st.st_ino}};
}

FileId folderOf(const QString& path) { return idOf(QFile::encodeName(QFileInfo(path).absolutePath()).constData()).second; }

int engineOpen(const char* path, int flags, int mode)
{
    Registry& r = registry();
    const int fd = r.open(path, flags, mode);
    if (fd < 0)
        return fd;
    const int error = errno;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const FileId id{st.st_dev, st.st_ino};
        const QString name = QFile::decodeName(path);
        const FileId folder = folderOf(name);
        const std::lock_guard lock(r.mutex);
        r.byDescriptor[fd] = id;
        EngineFile& file = r.files[id];
        if (file.descriptors++ == 0) {
            file.folder = folder;
            file.path = name;
        }
    }
    errno = error;
    return fd;
}

int engineClose(int fd)
{
    Registry& r = registry();
    int lockDescriptor = -1;
    {
        // Forgotten before the number can be handed out again.
        const std::lock_guard lock(r.mutex);
        const auto known = r.byDescriptor.find(fd);
        if (known != r.byDescriptor.end()) {
            const auto file = r.files.find(known->second);
            if (file != r.files.end() && --file->second.descriptors == 0) {
                lockDescriptor = file->second.lockDescriptor;
                r.files.erase(file);
            }
            r.byDescriptor.erase(known);
        }
    }
    const int result = r.close(fd);
    const int error = errno;
    // The engine's last descriptor of the file is gone: its locks go with it, as they would have.
    if (lockDescriptor >= 0)
        r.close(lockDescriptor);
    errno = error;
    return result;
}

int ofdCommand(int command)
{
    switch (command) {
    case F_SETLK:
        return F_OFD_SETLK;
    case F_SETLKW:
        return F_OFD_SETLKW;
    default:
        return F_OFD_GETLK;
    }
}

// The first lock on a file: a descriptor of the engine's own, above the standard streams so that
// nothing written to those can reach the file; its open file description owns the locks. False
// where the classic locks stay: a network share, or a system without OFD locks.
bool takeLockDescriptor(Registry& r, int fd, EngineFile& file)
{
    if (onNetworkFileSystem(file.path))
        return false;
    const int descriptor = r.fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (descriptor < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (r.fcntl(descriptor, F_OFD_GETLK, &probe) != 0) {
        r.close(descriptor);
        return false;
    }
    file.lockDescriptor = descriptor;
    return true;
}

int engineFcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    Registry& r = registry();
    if (command != F_SETLK && command != F_SETLKW && command != F_GETLK)
        return r.fcntl(fd, command, argument);

    auto* asked = static_cast<struct flock*>(argument);
    std::unique_lock lock(r.mutex);
    const auto known = r.byDescriptor.find(fd);
    const auto file = known == r.byDescriptor.end() ? r.files.end() : r.files.find(known->second);
    if (file == r.files.end() || file->second.classicLocks) {
        lock.unlock();
        return r.fcntl(fd, command, argument);
    }
    EngineFile& kept = file->second;
    if (kept.lockDescriptor < 0 && !takeLockDescriptor(r, fd, kept)) {
        kept.classicLocks = true;
        lock.unlock();
        return r.fcntl(fd, command, argument);
    }
    struct flock own = *asked;
    own.l_pid = 0;  // required of OFD locks
    const int descriptor = kept.lockDescriptor;
    if (command == F_SETLKW)
        lock.unlock();  // a waiting lock never holds the others up
    const int result = r.fcntl(descriptor, ofdCommand(command), &own);
    if (result == 0 && command == F_GETLK)
        *asked = own;
    return result;
}

}  // namespace

void KeepEngineLocks()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || !vfs->xSetSystemCall)
            return;
        Registry& r = registry();
        r.open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        r.close = reinterpret_cast<CloseCall>(vfs->xGetSystemCall(vfs, "close"));
        r.fcntl = reinterpret_cast<FcntlCall>(vfs->xGetSystemCall(vfs, "fcntl"));
        if (!r.open || !r.close || !r.fcntl)
            return;
        // One table serves every unix variant of the engine.
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&engineOpen));
        vfs->xSetSystemCall(vfs, "close", reinterpret_cast<sqlite3_syscall_ptr>(&engineClose));
        vfs->xSetSystemCall(vfs, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&engineFcntl));
    });
}

bool IsDatabaseFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const auto [exists, id] = idOf(QFile::encodeName(info.absoluteFilePath()).constData());
    const FileId folder = folderOf(info.absoluteFilePath());
    const QString name = info.fileName();
    static const std::array<QString, 3> companions{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    for (const auto& [fileId, file] : r.files) {
        if (exists && fileId == id)
            return true;
        if (!(file.folder == folder))
            continue;
        // The database's own name, whichever of its files the engine has open.
        QString base = QFileInfo(file.path).fileName();
        for (const QString& companion : companions)
            if (base.endsWith(companion))
                base.chop(companion.size());
        if (name == base)
            return true;
        for (const QString& companion : companions)
            if (name == base + companion)
                return true;
    }
    return false;
}

}  // namespace db
