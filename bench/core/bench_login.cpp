// The password's check at the login with 50 enabled users: by name and password, and by the
// password alone (the setting "only the password"), which must try every enabled user's stored
// hash to know whether it names one user, none or several. The aim of the password alone:
// 300 ms. The hashes are the program's own (salted, slow on purpose).
#include "../benchfigures.h"
#include "common/benchprogram.h"
#include "common/workshopgenerator.h"

#include "core/dm/users.h"
#include "core/frm_dm.h"
#include "core/passwordhash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    WorkshopSize size = WorkshopSize::ForRepairs(1000);
    size.goods = 1000;
    const double seconds = MakeBenchDatabase(dir.path(), [&](db::Database& database) { GenerateWorkshop(database, size); });
    std::printf("generated in %.1f s: %s\n", seconds, qPrintable(size.describe()));
    ConnectBenchDataModule();
    constexpr int Runs = 5;
    const auto time = [&](auto&& check, int& matches) {
        std::vector<double> times;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            matches = int(check().size());
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return bench::median(times);
    };
    int byName = 0, alone = 0, wrong = 0;
    const QString password = WorkshopUserPassword(size.users / 2);
    const double nameMs = time([&] { return DMUsers->OpenAuth(WorkshopUserName(size.users / 2), password); }, byName);
    const double aloneMs = time([&] { return DMUsers->OpenAuthByPassword(password); }, alone);
    const double wrongMs = time([&] { return DMUsers->OpenAuthByPassword(QStringLiteral("не тот")); }, wrong);
    // The same checks one after another, as a single thread makes them: on a busy machine the
    // side-by-side checks gain only what the cores left free allow.
    std::vector<QString> stored;
    {
        db::Statement st(DM->DB, QStringLiteral("SELECT UsrPwd FROM Usr WHERE Enabled <> 0"));
        while (st.step())
            stored.push_back(st.text(0));
    }
    int serialMatches = 0;
    QElapsedTimer serialTimer;
    serialTimer.start();
    const double cpuBefore = threadCpuMs();
    for (const QString& hash : stored)
        serialMatches += VerifyPassword(password, hash) ? 1 : 0;
    const double serialMs = serialTimer.nsecsElapsed() / 1e6;
    // One check in the processor time of the thread that made it: what a core alone gives it.
    // On a machine whose cores are free the checks side by side take as many rounds of it as
    // the cores need to share the users out.
    const double checkCpuMs = (threadCpuMs() - cpuBefore) / double(stored.size());
    const int cores = QThread::idealThreadCount();
    const int rounds = int((stored.size() + size_t(cores) - 1) / size_t(cores));
    std::printf("login by name and password           %7.1f ms   (%d match)\n", nameMs, byName);
    std::printf("login by the password alone          %7.1f ms   (%d match, %d enabled users)   aim <= 300 ms: %s\n", aloneMs,
                alone, size.users + 1, aloneMs <= 300 ? "met" : "NOT met");
    std::printf("  a wrong password alone             %7.1f ms   (%d match)\n", wrongMs, wrong);
    std::printf("  the %d checks one after another     %7.1f ms   (%d match): ratio %.2f\n", int(stored.size()), serialMs,
                serialMatches, aloneMs / serialMs);
    std::printf("  one check in processor time         %7.1f ms;  on %d free cores the password alone: %d rounds, about %.0f ms "
                "(aim <= 300 ms)\n",
                checkCpuMs, cores, rounds, rounds * checkCpuMs);
    std::printf("(medians of %d runs; %d threads available)\n", Runs, QThread::idealThreadCount());
    delete DM;
    DM = nullptr;
    return 0;
}
