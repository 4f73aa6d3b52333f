// Every page of the main window on the realistic workshop (100,000 repairs; a size argument
// makes another): from a click on the page's tab to its first screen painted, each page entered
// from the list as a user goes to it, the first time (nothing of the page read yet) and the median
// of the later times; and the goods selection window ("Поиск материалов"): a phrase typed into its
// search box as a user types it (the window reads its lists meanwhile, as it does while the user
// types), then from Enter to its list's first screen painted. Each beside its limit and ratio.
//
//   bench_pages [REPAIRS]           a workshop of that many repairs generated for the run
//   bench_pages --workshop FOLDER   a copy of the workshop make_workshop made in FOLDER
//   ... --goods-only                the goods selection's search alone
//   ... --at-once                   its phrase put into the box at once as the window opens, not typed
#include "benchgoodsselection.h"
#include "benchmainwindow.h"
#include "common/uitiming.h"
#include "common/workshopgenerator.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "controls/wudlorxdbgrid.h"
#include "core/frm_dm.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::clickToPaintedMs;
using bench::userPause;

constexpr int Runs = 5;
constexpr double PageLimitMs = 100;
constexpr double SearchLimitMs = 50;
// A user's pause between two actions: the lists read in idle time meanwhile.
constexpr int PauseMs = 300;

void clickTab(TwudloPageControl& pages, int index)
{
    QTabBar* bar = pages.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

struct PageFigures {
    QString caption;
    double firstMs = 0;
    double laterMs = 0;
};

std::vector<PageFigures> measurePages(TfrmMain& window)
{
    TwudloPageControl& pages = *window.pcMain;
    std::vector<PageFigures> result;
    for (int index = 0; index < pages.count(); ++index) {
        PageFigures f;
        f.caption = pages.tabText(index).remove(QLatin1Char('&'));
        std::vector<double> later;
        for (int run = 0; run <= Runs; ++run) {
            // Entered from another page: the list's page is entered from the card's.
            const int from = index == 0 ? 1 : 0;
            clickTab(pages, from);
            userPause(PauseMs);
            const double ms = clickToPaintedMs([&] { clickTab(pages, index); });
            if (pages.currentIndex() != index) {
                std::printf("the page \"%s\" was not entered\n", qPrintable(f.caption));
                break;
            }
            if (run == 0)
                f.firstMs = ms;
            else
                later.push_back(ms);
            userPause(PauseMs);
        }
        f.laterMs = later.empty() ? 0 : bench::median(later);
        result.push_back(f);
    }
    clickTab(pages, 0);
    return result;
}

struct SearchFigures {
    double firstMs = 0;
    double laterMs = 0;
    int rows = 0;
};

// The phrase typed into the goods selection's search box as a user types it (or put there at once,
// the window just opened), then Enter, inside the window's modal loop: from Enter to the list's
// first screen painted.
SearchFigures measureGoodsSearch(const QString& phrase, bool atOnce)
{
    SearchFigures f;
    InGoodsSelection([&](TfrmTMCSel& window) {
        QWidget* box = window.lcbTMC->Edit();
        box->setFocus();
        std::vector<double> later;
        for (int run = 0; run <= Runs; ++run) {
            if (atOnce) {
                // Only the window's first paint before the phrase.
                QApplication::processEvents();
                window.lcbTMC->SetText(phrase);
            } else {
                // The window opened and painted (its list of every goods item) before the user types.
                userPause(PauseMs);
                window.lcbTMC->SelectAll();
                bench::typeText(box, phrase);
            }
            const double ms = clickToPaintedMs([&] { bench::pressEnter(box); });
            if (run == 0)
                f.firstMs = ms;
            else
                later.push_back(ms);
        }
        f.laterMs = bench::median(later);
        f.rows = window.qrAvlTMC.Active() ? window.qrAvlTMC.RecordCount() : 0;
    });
    return f;
}

void printRow(const QString& what, double first, double later, double limit)
{
    std::printf("%-56s %8.1f ms %8.1f ms   limit %4.0f ms   ratio %4.2f\n", qPrintable(what), first, later, limit,
                std::max(first, later) / limit);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ScopedPromptAnswerer answers(mrYes);
    const QStringList args = QCoreApplication::arguments();
    // A workshop made before by make_workshop (its folder) is copied instead of generated.
    const int workshopAt = int(args.indexOf(QStringLiteral("--workshop")));
    const QString workshop = workshopAt > 0 ? args.value(workshopAt + 1) : QString();
    const int repairs = args.size() > 1 && workshopAt != 1 ? args.at(1).toInt() : 100000;
    const WorkshopSize size = WorkshopSize::ForRepairs(repairs > 0 ? repairs : 100000);
    QTemporaryDir dir;
    if (!workshop.isEmpty()) {
        InitGunit(dir.path(), QDir(dir.path()).filePath(QStringLiteral("config")));
        if (!QFile::copy(QDir(workshop).filePath(QStringLiteral("vlbrk.mdb")), DatabasePath)) {
            std::printf("no workshop in %s\n", qPrintable(workshop));
            return 1;
        }
        std::printf("the workshop of %s\n", qPrintable(workshop));
    } else {
        const double seconds = MakeBenchDatabase(dir.path(), [&](db::Database& database) { GenerateWorkshop(database, size); });
        std::printf("generated in %.1f s: %s\n", seconds, qPrintable(size.describe()));
    }
    std::fflush(stdout);

    TfrmMain* window = ShowBenchMainWindow();
    userPause(PauseMs);
    const bool goodsOnly = args.contains(QStringLiteral("--goods-only"));
    const std::vector<PageFigures> pages = goodsOnly ? std::vector<PageFigures>{} : measurePages(*window);
    // A kind of goods with a model's maker, as a user narrows the list.
    const bool atOnce = args.contains(QStringLiteral("--at-once"));
    const SearchFigures search = measureGoodsSearch(QStringLiteral("дисплей для galaxy"), atOnce);

    std::printf("\n%-56s %11s %11s\n", "", "first", "later");
    for (const PageFigures& page : pages)
        printRow(QStringLiteral("page \"%1\": tab clicked to its first screen").arg(page.caption), page.firstMs, page.laterMs,
                 PageLimitMs);
    printRow(QStringLiteral("goods selection: Enter on a phrase %1 (%2 rows)")
                 .arg(atOnce ? QStringLiteral("put at once") : QStringLiteral("typed"))
                 .arg(search.rows),
             search.firstMs, search.laterMs, SearchLimitMs);
    std::printf("(first: the first time, nothing of it read yet; later: the median of %d more; offscreen, idle reading held "
                "while the click is handled and painted)\n",
                Runs);
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
