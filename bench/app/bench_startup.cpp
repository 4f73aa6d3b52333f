// The way from the login to the main window on a database of 100,000 repairs, as a user meets it:
// the real program started in a program folder of its own under /usr/bin/time -v, the login
// answered with Enter by a driver loaded into it (startupdriver.cpp), which times the way to the
// main window's first screen painted and reads the memory the process then holds. Several
// starts on the offscreen platform and as many on a real X display (xcb under xvfb-run); the
// medians side by side beside their limits (100 ms; 100 MB at the main window, 120 MB once the
// list is read). With the xcb starts the driver also tells where the resident memory lies
// (heap, other anonymous memory, shared memory segments, libraries). An argument names another
// build of the program to measure the same way (an earlier one, say).
//
//   bench_startup [PROGRAM] [--repairs N] [--workshop FOLDER]
// (with --workshop, --repairs tells its size for the limits: 150 ms and 200 MB above 100,000; a
// FOLDER whose vlbrk.cfg names a server starts the program on that server's database)
#include "../benchfigures.h"
#include "common/benchprogram.h"
#include "common/workshopgenerator.h"

#include "core/databasefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int RepairCount = 100000;
constexpr int Runs = 5;
constexpr double TimeLimitMs = 100;
constexpr double MemoryLimitMiB = 100;
constexpr double MemoryReadLimitMiB = 120;
// A million repairs: the login 150 ms, the memory 200 MB at any moment.
constexpr double MillionTimeLimitMs = 150;
constexpr double MillionMemoryLimitMiB = 200;

enum class Platform { Offscreen, Xcb };

struct Start {
    double startToLoginMs = 0;
    double loginToMainMs = 0;
    double loginToMainCpuMs = 0;
    double loginClosedMs = 0;  // Enter to the login window closed: the password's check
    double rssMiB = 0;
    double rssAfterIdleMiB = 0;
    double peakMiB = 0;  // the whole process, as /usr/bin/time tells it
    QString memoryMap;  // where the resident memory lies (xcb starts)
};

bool runOnce(const QString& program, Platform platform, Start& start)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VLBRK_AUTO_ANSWER"), QStringLiteral("1"));
    if (platform == Platform::Offscreen) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VLBRK_STARTUP_DRIVER));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-v"), program});
    } else {
        // The driver goes into the program only, not into the X server xvfb-run starts.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VLBRK_STARTUP_MEMORY_MAP"), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xvfb-run"),
                      {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
                       QStringLiteral("/usr/bin/env"), QStringLiteral("LD_PRELOAD=" VLBRK_STARTUP_DRIVER),
                       QStringLiteral("/usr/bin/time"), QStringLiteral("-v"), program});
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    const auto number = [](const QString& text, const QString& name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(name) + QStringLiteral("[=:]\\s*([0-9.]+)")).match(text);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    start.startToLoginMs = number(out, QStringLiteral("start-to-login-ms"));
    start.loginToMainMs = number(out, QStringLiteral("login-to-main-ms"));
    start.loginToMainCpuMs = number(out, QStringLiteral("login-to-main-cpu-ms"));
    start.loginClosedMs = number(out, QStringLiteral("login-closed-ms"));
    start.rssMiB = number(out, QStringLiteral("rss-kib")) / 1024;
    start.rssAfterIdleMiB = number(out, QStringLiteral("rss-after-3s-kib")) / 1024;
    start.peakMiB = number(err, QStringLiteral("Maximum resident set size (kbytes)")) / 1024;
    const QRegularExpressionMatch map = QRegularExpression(QStringLiteral("\\[memory\\] ([^\n]*)")).match(out);
    start.memoryMap = map.hasMatch() ? map.captured(1) : QString();
    if (start.loginToMainMs < 0) {
        std::printf("the program did not reach its main window:\n%s\n%s\n", qPrintable(out), qPrintable(err));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    // --repairs N: a workshop of another size; --workshop FOLDER: a copy of the workshop that
    // make_workshop made there (a million repairs take minutes to generate).
    const auto option = [&](const QString& name) {
        const qsizetype at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const QString repairsText = option(QStringLiteral("--repairs"));
    const QString workshop = option(QStringLiteral("--workshop"));
    const int repairs = repairsText.isEmpty() ? RepairCount : repairsText.toInt();
    QTemporaryDir dir;
    bool server = false;  // the workshop on a server: the login's aim is 150 ms on loopback
    if (!workshop.isEmpty()) {
        // Its settings come along: with the [DB] keys of a server, the workshop is the server's
        // database that they name.
        const QString settings = QDir(workshop).filePath(QStringLiteral("vlbrk.cfg"));
        if (QFile::exists(settings) && !QFile::copy(settings, dir.filePath(QStringLiteral("vlbrk.cfg")))) {
            std::printf("cannot copy %s\n", qPrintable(settings));
            return 1;
        }
        server = !DatabaseServer(workshop).isEmpty();
        if (!server &&
            !QFile::copy(QDir(workshop).filePath(QStringLiteral("vlbrk.mdb")), dir.filePath(QStringLiteral("vlbrk.mdb")))) {
            std::printf("no workshop in %s\n", qPrintable(workshop));
            return 1;
        }
        std::printf("the workshop of %s%s\n", qPrintable(workshop), server ? " (on its server)" : "");
    } else {
        const double seconds = MakeBenchDatabase(
            dir.path(), [repairs](db::Database& database) { GenerateWorkshop(database, WorkshopSize::ForRepairs(repairs)); });
        std::printf("generated in %.1f s: %s\n", seconds, qPrintable(WorkshopSize::ForRepairs(repairs).describe()));
    }
    // The program folder is the folder of the program: a copy of it lies beside the database.
    const QString built = !args.isEmpty() ? args.first() : QStringLiteral(VLBRK_EXE);
    const QString program = dir.filePath(QStringLiteral("vlbrk"));
    if (!QFile::copy(built, program)) {
        std::printf("cannot copy %s\n", qPrintable(built));
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(built));

    Start warmUp;  // the first start gathers the engine's statistics of the new file
    if (!runOnce(program, Platform::Offscreen, warmUp))
        return 1;
    // The medians of each platform's starts: the clock, the CPU time, the password's check,
    // resident at the main window and 3 s later, the peak, and the start to the login window.
    struct Figures {
        bool measured = false;
        double toMain = 0, toMainCpu = 0, loginClosed = 0, rss = 0, rssIdle = 0, peak = 0, toLogin = 0;
        QString memoryMap;
    };
    const auto measure = [&](Platform platform, Figures& f) {
        std::vector<double> toLogin, toMain, toMainCpu, loginClosed, rss, rssIdle, peak;
        for (int run = 0; run < Runs; ++run) {
            Start s;
            if (!runOnce(program, platform, s))
                return false;
            toLogin.push_back(s.startToLoginMs);
            toMain.push_back(s.loginToMainMs);
            toMainCpu.push_back(s.loginToMainCpuMs);
            loginClosed.push_back(s.loginClosedMs);
            rss.push_back(s.rssMiB);
            rssIdle.push_back(s.rssAfterIdleMiB);
            peak.push_back(s.peakMiB);
            if (run == Runs / 2)
                f.memoryMap = s.memoryMap;
        }
        f.measured = true;
        f.toMain = bench::median(toMain);
        f.toMainCpu = bench::median(toMainCpu);
        f.loginClosed = bench::median(loginClosed);
        f.rss = bench::median(rss);
        f.rssIdle = bench::median(rssIdle);
        f.peak = bench::median(peak);
        f.toLogin = bench::median(toLogin);
        return true;
    };
    Figures offscreen, xcb;
    if (!measure(Platform::Offscreen, offscreen))
        return 1;
    const bool haveXvfb = !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty();
    if (haveXvfb && !measure(Platform::Xcb, xcb))
        return 1;

    const auto row = [&](const char* what, double Figures::*value, const char* unit, double limit) {
        std::printf("%-36s %9.1f %s", what, offscreen.*value, unit);
        if (xcb.measured)
            std::printf(" %9.1f %s", xcb.*value, unit);
        else
            std::printf(" %12s", "-");
        if (limit > 0) {
            const double worst = xcb.measured ? std::max(offscreen.*value, xcb.*value) : offscreen.*value;
            std::printf("   limit %5.0f %s   ratio %4.2f", limit, unit, worst / limit);
        }
        std::printf("\n");
    };
    const bool million = repairs > 100000;
    const double timeLimit = million || server ? MillionTimeLimitMs : TimeLimitMs;
    std::printf("%-36s %12s %12s\n", "", "offscreen", "xcb (Xvfb)");
    row("login to the main window painted", &Figures::toMain, "ms", timeLimit);
    row("  the same in CPU time (all threads)", &Figures::toMainCpu, "ms", timeLimit);
    row("  of which Enter to the login closed", &Figures::loginClosed, "ms", 0);
    row("resident at the main window", &Figures::rss, "MB", million ? MillionMemoryLimitMiB : MemoryLimitMiB);
    row("resident 3 s later (list read)", &Figures::rssIdle, "MB", million ? MillionMemoryLimitMiB : MemoryReadLimitMiB);
    row("peak of the process (time -v)", &Figures::peak, "MB", 0);
    row("start to the login window", &Figures::toLogin, "ms", 0);
    if (!haveXvfb)
        std::printf("(no xvfb-run: the xcb starts were left out)\n");
    else if (!xcb.memoryMap.isEmpty())
        std::printf("xcb, 3 s after the main window, resident MB by kind: %s\n", qPrintable(xcb.memoryMap));
    std::printf("(medians of %d starts each; MB are MiB; the ratio is the worse platform's)\n", Runs);
    return 0;
}
