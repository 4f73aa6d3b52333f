// What a front desk does all day on a realistic workshop, through the main window, each step from
// the user's click to the window painted, beside its limit:
//
//     bench_repairedits FOLDER        (a program folder made by make_workshop; the bench writes
//                                      into its database, so give it a copy)
//
// - a status filter ("В ремонте", then "Выдан"), its rows read to the end, beside the list's
//   statement stepped to its end by the engine alone (the limit is twice that);
// - a new card (the list's "add" button to the card painted), cancelled again; the first of the
//   session apart, and on it the model's drop-down (the model hint list is read when the user
//   comes to the model), with the statement of every model by the engine alone;
// - a card opened from the list, a new status stored in it (Enter in the status row) and a new
//   work picked for it, and OK on the card (the list painted again with the repair's new status).
#include "benchmainwindow.h"
#include "common/enginetiming.h"
#include "common/uitiming.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "core/dm/modelhints.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/statuses.h"
#include "core/frm_dm.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <cstdio>
#include <vector>

namespace {
using bench::median;
using bench::timedMs;

constexpr int Runs = 5;

// A user's pause: the list reads the rest of its keys meanwhile, as it does while the program idles.
void userPause()
{
    bench::userPause(300, [] { return DM->qrDvc.AllRowsLoaded(); });
}

void printFigure(const char* what, double ms, double limit)
{
    std::printf("%-58s %7.1f ms   limit %5.1f ms   ratio %4.2f   %s\n", what, ms, limit, ms / limit,
                ms <= limit ? "met" : "NOT met");
}

// Only the status's button pressed, the list filtered as a click on it filters it, read whole.
void statusFilter(TRepairListPage& page, int status, const char* what)
{
    TQuery& list = DM->qrDvc;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        for (QToolButton* b : page.StatusButtons())
            b->setChecked(b->property("Tag").toInt() == status);
        times.push_back(timedMs([&] {
            page.RepairListFilterChanged(page.StatusButton(status), false);
            page.dbgDvc->viewport()->repaint();
            list.FetchAll();
        }));
    }
    const double window = median(times);
    int rows = 0;
    const double statement = EngineMs(DM->DB, list, Runs, rows);
    std::printf("%-24s rows %6d   read whole %7.1f ms (first %7.1f ms)   statement %7.1f ms   ratio %5.2f (first %5.2f)   "
                "aim <= 2x: %s\n",
                what, list.RecordCount(), window, times.front(), statement, window / statement, times.front() / statement,
                window <= 2 * statement ? "met" : "NOT met");
}
}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ScopedPromptAnswerer answers(mrYes);
    if (argc != 2 || !QFileInfo::exists(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("vlbrk.mdb")))) {
        std::fprintf(stderr, "usage: bench_repairedits FOLDER (a copy of a program folder made by make_workshop)\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage& page = *window->PageOf<TRepairListPage>();
    TQuery& list = DM->qrDvc;

    // ---- the status filter beside its statement
    statusFilter(page, 4, "status \"in repair\"");
    statusFilter(page, 6, "status \"issued\"");
    for (QToolButton* b : page.StatusButtons())
        b->setChecked(true);
    page.RepairListFilterChanged(page.StatusButton(4), false);
    QApplication::processEvents();

    // ---- a new card, cancelled
    std::vector<double> news;
    double firstDropDown = 0;
    for (int run = 0; run < Runs; ++run) {
        userPause();
        news.push_back(timedMs([&] {
            page.tbAdd->click();
            window->repaint();
        }));
        TRepairCard& card = *window->PageOf<TRepairCard>();
        if (run == 0) {
            firstDropDown = timedMs([&] {
                card.lcbMdl->Button()->click();
                window->repaint();
            });
            card.lcbMdl->Button()->click();
        }
        card.btCancel->click();
        QApplication::processEvents();
    }

    // ---- a card from the list, a new status and a new work, OK
    const QVariant work = db::scalar(DM->DB, QStringLiteral("SELECT Min(WrkID) FROM Wrk WHERE IsFld = 0"));
    std::vector<double> cards, statuses, oks;
    for (int run = 0; run < Runs; ++run) {
        list.MoveBy(1000);
        userPause();
        cards.push_back(timedMs([&] {
            page.dbgDvcDblClick();
            window->repaint();
        }));
        TRepairCard& card = *window->PageOf<TRepairCard>();
        // A status the repair is not in yet: "В ремонте" or, when in it, "Готов".
        const int status = NvlInt(list.FieldByName(QStringLiteral("LSts")).Value()) == 4 ? 5 : 4;
        userPause();
        card.tsOther->btAddSts->click();
        TDataSet& history = DM->qrDvcStsHst;
        statuses.push_back(timedMs([&] {
            history.FieldByName(QStringLiteral("Sts")).SetValue(status);
            history.Post();
            window->repaint();
        }));
        card.tsWrk->PickForGridRow(work);
        userPause();
        oks.push_back(timedMs([&] {
            card.btOk->click();
            window->repaint();
        }));
        QApplication::processEvents();
    }

    std::printf("\n");
    printFigure("new card: the add button to the card painted", median(news), 100);
    printFigure("the session's first new card, painted", news.front(), 100);
    printFigure("its model drop-down (the hint list read), painted", firstDropDown, 100);
    {
        // The list of every model (no type or maker chosen) by the engine alone.
        TReadOnlyQuery& hints = DMClients->qrSelectDvcMdl;
        SetModelHintFilter(hints, {}, {});
        int rows = 0;
        const double ms = EngineMs(DM->DB, hints, Runs, rows);
        std::printf("%-58s %7.1f ms   (%d models)\n", "  its statement alone, every model", ms, rows);
    }
    printFigure("card opened from the list, painted", median(cards), 100);
    printFigure("a new status stored on the card (Enter), painted", median(statuses), 100);
    printFigure("OK on the card with a new work and status, list painted", median(oks), 100);
    std::printf("(medians of %d runs; offscreen; the list open with every status; a pause of 0.3 s before each click)\n", Runs);
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
