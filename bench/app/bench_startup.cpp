// The way from the login to the main window on a database of 100,000 repairs, as a user meets it:
// the real program started in a program folder of its own under /usr/bin/time -v, the login
// answered with Enter by a driver loaded into it (startupdriver.cpp), which times the way to the
// main window's first screen painted and reads the memory the process then holds. Several
// starts; the medians beside their limits (100 ms, 100 MB). An argument names another build of
// the program to measure the same way (an earlier one, say).
#include "../benchfigures.h"
#include "common/benchprogram.h"
#include "mainwindow/repairgenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int RepairCount = 100000;
constexpr int Runs = 5;
constexpr double TimeLimitMs = 100;
constexpr double MemoryLimitMiB = 100;

struct Start {
    double startToLoginMs = 0;
    double loginToMainMs = 0;
    double loginToMainCpuMs = 0;
    double loginClosedMs = 0;  // Enter to the login window closed: the password's check
    double rssMiB = 0;
    double rssAfterIdleMiB = 0;
    double peakMiB = 0;  // the whole process, as /usr/bin/time tells it
};

bool runOnce(const QString& program, Start& start)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VLBRK_AUTO_ANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VLBRK_STARTUP_DRIVER));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-v"), program});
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
    QTemporaryDir dir;
    const double seconds =
        MakeBenchDatabase(dir.path(), [](db::Database& database) { GenerateRepairs(database, RepairCount, 20000); });
    std::printf("generated %d repairs in %.1f s\n", RepairCount, seconds);
    // The program folder is the folder of the program: a copy of it lies beside the database.
    const QStringList args = QCoreApplication::arguments();
    const QString built = args.size() > 1 ? args.at(1) : QStringLiteral(VLBRK_EXE);
    const QString program = dir.filePath(QStringLiteral("vlbrk"));
    if (!QFile::copy(built, program)) {
        std::printf("cannot copy %s\n", qPrintable(built));
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(built));

    Start warmUp;  // the first start gathers the engine's statistics of the new file
    if (!runOnce(program, warmUp))
        return 1;
    std::vector<double> toLogin, toMain, toMainCpu, loginClosed, rss, rssIdle, peak;
    for (int run = 0; run < Runs; ++run) {
        Start s;
        if (!runOnce(program, s))
            return 1;
        toLogin.push_back(s.startToLoginMs);
        toMain.push_back(s.loginToMainMs);
        toMainCpu.push_back(s.loginToMainCpuMs);
        loginClosed.push_back(s.loginClosedMs);
        rss.push_back(s.rssMiB);
        rssIdle.push_back(s.rssAfterIdleMiB);
        peak.push_back(s.peakMiB);
    }
    const double main = bench::median(toMain), resident = bench::median(rss);
    std::printf("login to the main window painted  %7.1f ms   limit %5.0f ms   ratio %4.2f\n", main, TimeLimitMs,
                main / TimeLimitMs);
    const double cpu = bench::median(toMainCpu);
    std::printf("  the same in CPU time (all threads) %7.1f ms   limit %5.0f ms   ratio %4.2f\n", cpu, TimeLimitMs,
                cpu / TimeLimitMs);
    const double check = bench::median(loginClosed);
    std::printf("  of which Enter to the login window closed (the password's check) %.1f ms, the rest %.1f ms\n", check,
                main - check);
    std::printf("resident at the main window       %7.1f MB   limit %5.0f MB   ratio %4.2f\n", resident, MemoryLimitMiB,
                resident / MemoryLimitMiB);
    std::printf("resident 3 s later (lists read)   %7.1f MB\n", bench::median(rssIdle));
    std::printf("peak of the process (time -v)     %7.1f MB\n", bench::median(peak));
    std::printf("start to the login window         %7.1f ms\n", bench::median(toLogin));
    std::printf("(medians of %d starts; MB are MiB)\n", Runs);
    return 0;
}
