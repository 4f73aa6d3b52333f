// The repair list of a large workshop through the main window, on a program folder made by
// make_workshop (a million repairs: `make_workshop FOLDER 1000000`):
//
//     bench_repairwindow FOLDER
//
// The list is scrolled from end to end (in strides: a few hundred screens), sorted by the client
// and scrolled again, filtered by one status and scrolled again, the process's resident memory
// read every few screens (the most of it is the figure, beside the peak the system kept); then the times of a quick find on the
// client, a status filter beside its statement, a card opened from the list and a card's save with
// the list open. Each step as the window does it, its first screen painted.
#include "benchmainwindow.h"
#include "common/enginetiming.h"
#include "common/uitiming.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/dm/repairs.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/query.h"
#include "platform/db/enginetempfiles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlcipher/sqlite3.h>

namespace {
using bench::median;
using bench::residentBytes;
using bench::timedMs;

constexpr int Runs = 5;

double mib(long bytes) { return bytes / 1048576.0; }

// The most the process was resident (VmHWM), in bytes.
long peakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024;
    return 0;
}

// Screens painted per pass over the list at most: a million rows are 33,000 screens, so a long
// list is crossed in strides of several screens, each landing on rows not read yet; the window
// of rows and the keys are what grows, and every part of the list is still read.
constexpr int ScreensPerPass = 400;

// The list scrolled from its start to its end, each screen painted and the rows still to come
// read as the window reads them; the most resident memory seen meanwhile, and the screens.
struct Scroll {
    long most = 0;
    int screens = 0;
    double ms = 0;
};
Scroll scrollEndToEnd(TwudloDBGrid& grid)
{
    Scroll s;
    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(0);
    s.ms = timedMs([&] {
        for (;;) {
            grid.viewport()->repaint();
            QApplication::processEvents();
            ++s.screens;
            if (s.screens % 4 == 0)
                s.most = std::max(s.most, residentBytes());
            if (bar->value() >= bar->maximum() && DM->qrDvc.AllRowsLoaded())
                break;
            // The stride follows the list as it grows while its keys are read.
            bar->setValue(bar->value() + std::max(bar->pageStep(), bar->maximum() / ScreensPerPass));
        }
    });
    s.most = std::max(s.most, residentBytes());
    return s;
}

void printScroll(const char* what, const Scroll& s, int rows)
{
    std::printf("%-34s rows %8d   screens %6d in %7.1f s   resident at most %6.1f MiB   aim <= 200 MiB: %s\n", what, rows,
                s.screens, s.ms / 1000, mib(s.most), mib(s.most) <= 200 ? "met" : "NOT met");
    // Where it lies: the engine's page caches and sorters, and the program's own heap.
    std::printf("%-34s engine %.1f MiB (at most %.1f), heap in use %.1f MiB, sorts spilled %.1f MiB to sealed files\n", "",
                mib(long(sqlite3_memory_used())), mib(long(sqlite3_memory_highwater(1))), mib(long(mallinfo2().uordblks)),
                mib(long(db::EngineTempBytesWritten())));
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2 || !QFileInfo::exists(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("vlbrk.mdb")))) {
        std::fprintf(stderr, "usage: bench_repairwindow FOLDER (a program folder made by make_workshop)\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    const long atStart = residentBytes();
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TwudloDBGrid& grid = *page->dbgDvc;
    TQuery& list = DM->qrDvc;
    const auto paint = [&grid] { grid.viewport()->repaint(); };
    std::printf("resident: %.1f MiB before the main window, %.1f MiB with the list's first screen\n", mib(atStart),
                mib(residentBytes()));

    // ---- memory while the user scrolls the whole list, sorts it and filters it
    const double opened = timedMs([&] {
        page->BuildRepairListQuery(false, true);
        paint();
    });
    std::printf("list opened to its first screen painted  %7.1f ms\n", opened);
    printScroll("scroll end to end (date order)", scrollEndToEnd(grid), list.RecordCount());
    const double sorted = timedMs([&] {
        page->dbgDvcTitleClick(grid.Columns()[6]);  // the client
        paint();
    });
    std::printf("title click (client) to its first screen %7.1f ms   resident %.1f MiB\n", sorted, mib(residentBytes()));
    printScroll("scroll end to end (client order)", scrollEndToEnd(grid), list.RecordCount());
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(b->property("Tag").toInt() == 6);
    const double filtered = timedMs([&] {
        page->RepairListFilterChanged(page->StatusButton(6), false);
        paint();
    });
    std::printf("status filter (issued) to its first screen %7.1f ms\n", filtered);
    printScroll("scroll end to end (issued)", scrollEndToEnd(grid), list.RecordCount());
    std::printf("the list's window: %.1f MiB of rows kept, %d groups read again by key\n", mib(long(list.RowWindowBytes())),
                list.RowGroupsReread());

    // ---- the status filter beside its statement (the list back in date order)
    page->dbgDvcTitleClick(grid.Columns()[0]);
    page->dbgDvcTitleClick(grid.Columns()[0]);
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(b->property("Tag").toInt() == 4);
    const double status = bench::medianMs(Runs, [&] {
        page->RepairListFilterChanged(page->StatusButton(4), false);
        paint();
        list.FetchAll();
    });
    int statusRows = 0;
    const double statusSql = EngineMs(DM->DB, list, Runs, statusRows);
    std::printf("status filter (in repair), read whole %7.1f ms   statement %7.1f ms   ratio %5.2f   aim <= 2x: %s\n", status,
                statusSql, status / statusSql, status <= 2 * statusSql ? "met" : "NOT met");

    // ---- quick find on the client, every status
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(true);
    page->RepairListFilterChanged(page->StatusButton(4), false);
    page->miQFnd_Click(page->QuickFindItems().at(qfClnt));
    page->edLstFltr->SetText(QStringLiteral("o'brien 1234"));
    std::vector<double> finds;
    for (int run = 0; run < Runs; ++run) {
        if (page->btLstFltr->isChecked())
            page->btLstFltrClick();  // off again, not timed
        finds.push_back(timedMs([&] {
            page->btLstFltrClick();
            paint();
        }));
    }
    const double find = median(finds);
    std::printf("quick find (client) to its first screen  %7.1f ms   rows %d   aim <= 50 ms: %s\n", find, list.RecordCount(),
                find <= 50 ? "met" : "NOT met");
    page->btLstFltrClick();

    // ---- a card opened from the list (the model hint on, as the settings start), and its save
    std::vector<double> cards, saves;
    for (int run = 0; run < Runs; ++run) {
        list.MoveBy(1000);
        cards.push_back(timedMs([&] {
            page->dbgDvcDblClick();
            window->repaint();
        }));
        TRepairCard* card = window->PageOf<TRepairCard>();
        card->edSN->setText(QStringLiteral("SN-bench-%1").arg(run));
        saves.push_back(timedMs([&] {
            card->btOk->click();
            window->repaint();
        }));
        QApplication::processEvents();
    }
    const double cardMs = median(cards), saveMs = median(saves);
    std::printf("card opened from the list, painted %7.1f ms   aim <= 100 ms: %s   (model hint %s)\n", cardMs,
                cardMs <= 100 ? "met" : "NOT met", Cfg().cbEnableModelHint ? "on" : "off");
    std::printf("OK on the card, list painted       %7.1f ms   aim <= 100 ms: %s\n", saveMs, saveMs <= 100 ? "met" : "NOT met");
    std::printf("resident now %.1f MiB, at most %.1f MiB (the system's peak of the process)\n", mib(residentBytes()),
                mib(peakBytes()));
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
