#pragma once
// The guard of a program folder's database files, which are the engine's alone
// (src/platform/db/enginefiles.h). While it watches:
// - no process opens a file of the database read-only. The engine opens them only for writing,
//   and so do other copies and the sqlcipher shell: a read-only open is some other code looking
//   at them (a file dialog telling a file's type, a thumbnail, a copy), whose close would take
//   away the classic locks of its process;
// - while this process has the log's index ("-shm") open, it holds its lock on the index's
//   byte 128, which tells other copies that it is there (seen in /proc/self/fdinfo, sampled).
// A test program folder watches from its making to its end and fails the test that saw a fault.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <limits>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// Whether /proc/locks shows a lock that covers the byte of the file, whoever holds it (the
// system names no process for the locks of an open file description).
inline bool HeldInProcLocks(const QString& file, qint64 byte)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    // "1: OFDLCK ADVISORY  READ -1 fe:00:1234 128 128": the device as major:minor in hex.
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        if (line.contains("->"))
            continue;  // a lock waited for, not held
        const QList<QByteArray> words = line.simplified().split(' ');
        const qsizetype at = words.indexOf(id);
        if (at < 0 || at + 2 >= words.size())
            continue;
        const qint64 start = words.at(at + 1).toLongLong();
        const qint64 end = words.at(at + 2) == "EOF" ? std::numeric_limits<qint64>::max() : words.at(at + 2).toLongLong();
        if (start <= byte && byte <= end)
            return true;
    }
    return false;
}

class DatabaseFilesGuard {
public:
    explicit DatabaseFilesGuard(const QString& folder) : m_folder(QFileInfo(folder).canonicalFilePath())
    {
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify >= 0)
            m_watch = inotify_add_watch(m_inotify, QFile::encodeName(m_folder).constData(), IN_CLOSE_NOWRITE);
        if (m_inotify < 0 || m_watch < 0)
            record(QStringLiteral("the folder can't be watched"));
        m_sampler = std::thread([this] { sampleLocks(); });
    }
    ~DatabaseFilesGuard()
    {
        m_stop = true;
        m_sampler.join();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }
    DatabaseFilesGuard(const DatabaseFilesGuard&) = delete;
    DatabaseFilesGuard& operator=(const DatabaseFilesGuard&) = delete;

    static bool isDatabaseFile(const QString& name)
    {
        return name == QLatin1String("vlbrk.mdb") || name == QLatin1String("vlbrk.mdb-wal") ||
               name == QLatin1String("vlbrk.mdb-shm") || name == QLatin1String("vlbrk.mdb-journal");
    }

    // The faults seen so far, each once.
    QStringList faults()
    {
        readEvents();
        const QMutexLocker lock(&m_mutex);
        return m_faults;
    }

    // Fails the running test (or, outside one, the test program) with the faults seen.
    void check()
    {
        const QStringList seen = faults();
        if (seen.isEmpty())
            return;
        const QByteArray text = "the database's files are the engine's alone: " + seen.join(QStringLiteral("; ")).toUtf8();
        if (QTest::currentTestFunction() && !QTest::currentTestFailed())
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        else if (!QTest::currentTestFunction())
            qFatal("%s", text.constData());
    }

private:
    void record(const QString& fault)
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_faults.contains(fault))
            m_faults << fault;
    }

    void readEvents()
    {
        if (m_inotify < 0)
            return;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if ((event->mask & IN_CLOSE_NOWRITE) && !(event->mask & IN_ISDIR) && isDatabaseFile(name))
                    record(QStringLiteral("%1 was opened read-only and closed").arg(name));
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

    // This process's descriptors of the index, and whether one of them shows the lock on byte 128.
    void sampleLocks()
    {
        const QString index = m_folder + QStringLiteral("/vlbrk.mdb-shm");
        int unlocked = 0;  // samples in a row with the index open and no lock on it
        while (!m_stop) {
            bool open = false, locked = false;
            const QDir fds(QStringLiteral("/proc/self/fd"));
            for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
                if (QFile::symLinkTarget(fds.filePath(fd)) != index)
                    continue;
                open = true;
                QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
                if (info.open(QIODevice::ReadOnly))
                    locked = locked || holdsPresenceLock(info.readAll());
            }
            unlocked = open && !locked ? unlocked + 1 : 0;
            // Three samples in a row: a lock taken or given up just then is no fault.
            if (unlocked == 3)
                record(QStringLiteral("this process had vlbrk.mdb-shm open without its lock on it"));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    // "lock:\t1: OFDLCK ADVISORY  READ -1 fe:00:123 128 128" (or POSIX, WRITE, a range over 128).
    static bool holdsPresenceLock(const QByteArray& fdinfo)
    {
        for (const QByteArray& line : fdinfo.split('\n')) {
            if (!line.startsWith("lock:"))
                continue;
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() < 4)
                continue;
            bool startOk = false, endOk = false;
            const qint64 start = words.at(words.size() - 2).toLongLong(&startOk);
            const QByteArray endText = words.last();
            const qint64 end = endText == "EOF" ? std::numeric_limits<qint64>::max() : endText.toLongLong(&endOk);
            if (startOk && (endOk || endText == "EOF") && start <= 128 && 128 <= end)
                return true;
        }
        return false;
    }

    QString m_folder;
    int m_inotify = -1;
    int m_watch = -1;
    QMutex m_mutex;
    QStringList m_faults;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};
