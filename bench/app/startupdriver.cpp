// Loaded into the real program (LD_PRELOAD) by bench_startup: it presses Enter on the login
// window and times the way from there to the main window's first screen painted (on the clock and
// in the process's CPU time, which a busy machine disturbs less), then tells the
// memory the process holds at that moment and, a few seconds later, once the lists read their
// rows while the program was idle. It prints one line beginning "[startup]" and ends the process;
// with VLBRK_STARTUP_MEMORY_MAP set, a line "[memory]" before it tells where the resident memory
// then lies, by kind of mapping, and how much of the heap malloc holds unused.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace {

// CPU time of the whole process (every thread), in ms: steadier than the clock on a busy machine.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The system's monotonic clock, in seconds: what `perf record -k CLOCK_MONOTONIC` stamps its
// samples with, so that a profile can be cut to the way from the login to the main window.
double monotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// "VmRSS" or "VmHWM" of the process, in KiB.
long statusKiB(const char* name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Resident MiB by kind of mapping, from /proc/self/smaps, and malloc's own count.
QByteArray memoryMap()
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    double heap = 0, anonymous = 0, shared = 0, libraries = 0, files = 0, stacks = 0;
    double* kind = &anonymous;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("Rss:")) {
            *kind += line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(line.at(0))) || line.indexOf('-') < 0 ||
            line.indexOf(':') < line.indexOf(' '))
            continue;  // a field of the mapping, not its header
        const QList<QByteArray> parts = line.simplified().split(' ');
        const QByteArray path = parts.size() > 5 ? parts.mid(5).join(' ') : QByteArray();
        if (path == "[heap]")
            kind = &heap;
        else if (path.startsWith("[stack"))
            kind = &stacks;
        else if (path.isEmpty() || path.startsWith("["))
            kind = &anonymous;
        else if (path.startsWith("/SYSV") || path.startsWith("/dev/shm") || path.startsWith("/memfd:") ||
                 path.startsWith("/dev/dri"))
            kind = &shared;
        else if (path.contains(".so"))
            kind = &libraries;
        else
            kind = &files;
    }
    const struct mallinfo2 m = mallinfo2();
    return QStringLiteral("heap %1, other anonymous %2 (malloc's mapped blocks, thread stacks, arenas), shared memory %3, "
                          "libraries %4, other files %5, stack %6; malloc: in use %7, held free %8")
        .arg(heap, 0, 'f', 1)
        .arg(anonymous, 0, 'f', 1)
        .arg(shared, 0, 'f', 1)
        .arg(libraries, 0, 'f', 1)
        .arg(files, 0, 'f', 1)
        .arg(stacks, 0, 'f', 1)
        .arg((m.uordblks + m.hblkhd) / 1048576.0, 0, 'f', 1)
        .arg(m.fordblks / 1048576.0, 0, 'f', 1)
        .toUtf8();
}

class StartupDriver : public QObject {
public:
    StartupDriver() { m_sinceStart.start(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget->isWindow() && widget->objectName() == QLatin1String("frmAuth") &&
            !m_loginShown) {
            m_loginShown = true;
            m_startToLoginMs = m_sinceStart.nsecsElapsed() / 1e6;
            QPointer<QWidget> login = widget;
            QTimer::singleShot(0, this, [this, login] {
                if (!login)
                    return;
                m_sinceLogin.start();
                m_cpuAtLogin = processCpuMs();
                m_monotonicAtLogin = monotonicSeconds();
                QTest::keyClick(login->focusWidget() ? login->focusWidget() : login.data(), Qt::Key_Return);
            });
        } else if (event->type() == QEvent::Hide && widget->objectName() == QLatin1String("frmAuth") && m_sinceLogin.isValid() &&
                   m_loginClosedMs < 0) {
            m_loginClosedMs = m_sinceLogin.nsecsElapsed() / 1e6;  // the password checked
        } else if (event->type() == QEvent::Paint && m_sinceLogin.isValid() && !m_painted &&
                   widget->window()->objectName() == QLatin1String("frmMain")) {
            m_painted = true;
            // The rest of the paint pass first: the time is taken once the screen is done.
            QTimer::singleShot(0, this, [this] { mainPainted(); });
        }
        return false;
    }

private:
    void mainPainted()
    {
        const double loginToMainMs = m_sinceLogin.nsecsElapsed() / 1e6;
        const double loginToMainCpuMs = processCpuMs() - m_cpuAtLogin;
        const double monotonicAtMain = monotonicSeconds();
        const long rss = statusKiB("VmRSS:");
        const long hwm = statusKiB("VmHWM:");
        // VLBRK_STARTUP_IDLE_MS waits longer (or shorter) than the 3 s before the second reading.
        bool customIdle = false;
        const int idleMs = qEnvironmentVariableIntValue("VLBRK_STARTUP_IDLE_MS", &customIdle);
        QTimer::singleShot(customIdle ? idleMs : 3000, this, [=, this] {
            // Taken before the memory map is read, which itself takes memory.
            const long rssLater = statusKiB("VmRSS:");
            const long hwmLater = statusKiB("VmHWM:");
            if (qEnvironmentVariableIsSet("VLBRK_STARTUP_MEMORY_MAP"))
                std::printf("[memory] %s\n", memoryMap().constData());
            // The figures are read back by bench_startup: written in the C form, whatever the desktop.
            const QByteArray line =
                QString::asprintf("[startup] start-to-login-ms=%.1f login-to-main-ms=%.1f login-to-main-cpu-ms=%.1f "
                                  "login-closed-ms=%.1f rss-kib=%ld hwm-kib=%ld rss-after-3s-kib=%ld hwm-after-3s-kib=%ld "
                                  "login-at=%.6f main-at=%.6f\n",
                                  m_startToLoginMs, loginToMainMs, loginToMainCpuMs, m_loginClosedMs, rss, hwm, rssLater,
                                  hwmLater, m_monotonicAtLogin, monotonicAtMain)
                    .toUtf8();
            std::fputs(line.constData(), stdout);
            std::fflush(stdout);
            ::_exit(0);
        });
    }

    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceLogin;
    double m_startToLoginMs = 0;
    double m_cpuAtLogin = 0;
    double m_monotonicAtLogin = 0;
    double m_loginClosedMs = -1;
    bool m_loginShown = false;
    bool m_painted = false;
};

void installStartupDriver() { qApp->installEventFilter(new StartupDriver); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installStartupDriver)
