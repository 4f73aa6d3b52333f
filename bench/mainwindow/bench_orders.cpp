// Orders on a database of 100,000 repairs through the repair list: 10,000 selected repairs put
// into a new order, beside the same pair checks and inserts stepped by the engine alone in one
// transaction; and a new status for an order of 1,000 repairs, beside its history rows and last
// statuses written by the engine alone, one write per repair as the list writes them.
#include "../benchfigures.h"
#include "benchmainwindow.h"
#include "common/benchprogram.h"
#include "common/workshopgenerator.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/frm_dm.h"
#include "core/ops/orderrepairs.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/prompter.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int RepairCount = 100000;
constexpr int Selected = 10000;
constexpr int OrderSize = 1000;

double msSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

void printRatio(const char* what, int rows, double window, double raw)
{
    std::printf("%-36s rows %6d   window %8.1f ms   engine %8.1f ms   ratio %5.2f\n", what, rows, window, raw, window / raw);
}

// The engine alone: each pair checked and, when missing, inserted, in one transaction.
double rawPairsMs(db::Database& database, qint64 order, qint64 firstRepair, int count)
{
    sqlite3* handle = database.handle();
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, "SELECT Count(*) FROM DvcOrd WHERE Dvc = ?1 AND Ord = ?2", -1, &check, nullptr);
    sqlite3_prepare_v2(handle, "INSERT INTO DvcOrd (Dvc, Ord) VALUES (?1, ?2)", -1, &insert, nullptr);
    for (qint64 repair = firstRepair; repair < firstRepair + count; ++repair) {
        sqlite3_bind_int64(check, 1, repair);
        sqlite3_bind_int64(check, 2, order);
        const bool present = sqlite3_step(check) == SQLITE_ROW && sqlite3_column_int64(check, 0) > 0;
        sqlite3_reset(check);
        if (present)
            continue;
        sqlite3_bind_int64(insert, 1, repair);
        sqlite3_bind_int64(insert, 2, order);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(check);
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    return msSince(timer);
}

// The engine alone: a history row and the repair's last status for each repair, each repair its
// own transaction.
double rawStatusMs(db::Database& database, const QList<qint64>& repairs, int status)
{
    sqlite3* handle = database.handle();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(handle, "INSERT INTO DvcStsHst (Dvc, Sts, Dt, _Dt, _Usr) VALUES (?1, ?2, ?3, ?3, 'Admin')", -1, &insert,
                       nullptr);
    sqlite3_prepare_v2(handle, "UPDATE Dvc SET LSts = ?2, _Dt = ?3, _Usr = 'Admin' WHERE DvcID = ?1", -1, &update, nullptr);
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    for (const qint64 repair : repairs) {
        sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : {insert, update}) {
            sqlite3_bind_int64(st, 1, repair);
            sqlite3_bind_int(st, 2, status);
            sqlite3_bind_text(st, 3, now.constData(), int(now.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    return msSince(timer);
}
}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ScopedPromptAnswerer answers(mrYes);
    QTemporaryDir dir;
    const double seconds = MakeBenchDatabase(
        dir.path(), [](db::Database& database) { GenerateWorkshop(database, WorkshopSize::ForRepairs(RepairCount)); });
    std::printf("generated in %.1f s: %s\n", seconds, qPrintable(WorkshopSize::ForRepairs(RepairCount).describe()));
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TQuery& list = DM->qrDvc;

    // 10,000 rows of the list selected, then put into a new order (the list then shows it).
    list.FetchAll();
    for (int row = 0; row < Selected; ++row) {
        list.SetRecNo(row + 1);
        page->dbgDvc->SelectCurrentRow(true);
    }
    QElapsedTimer timer;
    timer.start();
    page->btAddToNewOrdClick();
    const double window10k = msSince(timer);
    const int listed = list.RecordCount();
    const qint64 order = page->ChosenOrder().toLongLong();
    // The engine alone, on another order of the same repairs.
    const double raw10k = rawPairsMs(DM->DB, order + 1000, 1, Selected);
    printRatio("10,000 selected into a new order", listed, window10k, raw10k);

    // A new status for an order of 1,000 repairs.
    const QList<qint64> repairs = OrderRepairs(DM->DB, order).mid(0, OrderSize);
    const QList<qint64> others = OrderRepairs(DM->DB, order).mid(OrderSize, OrderSize);
    DM->DB.exec(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2024-01-01 00:00:00', 'bench')"));
    const qint64 small = DM->DB.lastInsertId();
    AddRepairsToOrder(DM->DB, small, repairs);
    DM->qrOrd.Refresh();
    page->ShowOrderRepairs(order);  // the filter on
    page->lcbOrdFltr->SetKeyValue(small);
    timer.restart();
    page->miChStsClick(9);
    const double windowStatus = msSince(timer);
    const double rawStatus = rawStatusMs(DM->DB, others, 9);
    printRatio("new status for an order of 1,000", int(repairs.size()), windowStatus, rawStatus);
    std::printf("(compare with bench_dataset's ratios: the cost of the dataset layer alone)\n");

    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
