// The list's quick find through the main window on a program folder made by make_workshop
// (`make_workshop FOLDER 1000000` for a chain's million repairs):
//
//     bench_quickfind FOLDER
//
// For each text field of the quick find and a few texts (one found nowhere, one found in many
// rows, one that differs from the stored text only in case and Ё/Е), the time from switching the
// quick find on to its first screen painted, beside the same statement stepped by the engine alone,
// and how the engine runs it.
#include "benchmainwindow.h"
#include "common/enginetiming.h"
#include "common/uitiming.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "mainwindow/list/repairlistfilter.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QToolButton>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {
using bench::median;
using bench::timedMs;

constexpr int Runs = 5;

struct Case {
    int field;
    const char* what;
    QString text;
};

// How the list found the repairs of the clients found.
const char* way(const QString& line)
{
    if (!line.contains(QStringLiteral("Dvc.Clnt In (")))
        return "along the list";
    return line.contains(QStringLiteral("SELECT Clnt.ClntID")) ? "by client" : "by client, found in the client book";
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2 || !QFileInfo::exists(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("vlbrk.mdb")))) {
        std::fprintf(stderr, "usage: bench_quickfind FOLDER [--plan] [--at-once] [--case N] [--runs R] (a program folder made by "
                             "make_workshop)\n");
        return 2;
    }
    // --plan: how the engine runs each statement; --case N --runs R: one case only, R times (to
    // profile it).
    bool plans = false, atOnce = false;
    int only = -1, runs = Runs;
    for (int i = 2; i < argc; ++i) {
        if (qstrcmp(argv[i], "--plan") == 0)
            plans = true;
        else if (qstrcmp(argv[i], "--at-once") == 0)
            atOnce = true;
        else if (qstrcmp(argv[i], "--case") == 0 && i + 1 < argc)
            only = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, QByteArray(argv[++i]).toInt());
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    InitGunit(folder, QDir(folder).filePath(QStringLiteral("config")));
    TfrmMain* window = ShowBenchMainWindow();
    // A user types a quick find a few seconds after the main window showed: the lists the
    // program reads in idle time (the client book) are read by then. --at-once: right away.
    if (!atOnce) {
        QElapsedTimer idle;
        idle.start();
        while (!DMClients->tbClnt.AllRowsLoaded() && idle.elapsed() < 20000)
            QApplication::processEvents();
        std::printf("the client book read in idle time within %lld ms (%d clients)\n", idle.elapsed(),
                    DMClients->tbClnt.RecordCount());
    }
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TwudloDBGrid& grid = *page->dbgDvc;
    TQuery& list = DM->qrDvc;
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(true);
    page->RepairListFilterChanged(page->StatusButton(4), false);

    const Case cases[] = {
        {qfClnt, "client, found nowhere", QStringLiteral("o'brien 1234")},
        {qfClnt, "client, a number", QStringLiteral("12345")},
        {qfClnt, "client, a surname", QStringLiteral("ОРЛОВ АННА 1")},
        {qfClnt, "client, Ё for Е", QStringLiteral("федоров")},
        {qfClntTel, "phone", QStringLiteral("911 1234")},
        {qfAdr, "address", QStringLiteral("кв. 299")},
    };
    double worstClient = 0;
    int index = -1;
    for (const Case& c : cases) {
        if (++index != only && only >= 0)
            continue;
        page->miQFnd_Click(page->QuickFindItems().at(c.field));
        page->edLstFltr->SetText(c.text);
        std::vector<double> times, rest;
        for (int run = 0; run < runs; ++run) {
            if (page->btLstFltr->isChecked())
                page->btLstFltrClick();  // off again, not timed
            times.push_back(timedMs([&] {
                page->btLstFltrClick();  // Enter in the editor: on, the list rebuilt
                grid.viewport()->repaint();
            }));
            // The found repairs the first screen did not need, read to their end (the count shows).
            rest.push_back(timedMs([&] { list.FetchAll(); }));
        }
        const double ms = median(times);
        const int shown = list.RecordCount();
        int rows = 0;
        const double engine = EngineMs(DM->DB, list, Runs, rows);
        int keyRows = 0;
        const double keys = list.KeysSelect.isEmpty() ? 0 : EngineKeysMs(DM->DB, list, Runs, keyRows);
        if (c.field == qfClnt)
            worstClient = std::max(worstClient, ms);
        std::printf("quick find %-24s to its first screen %7.1f ms   rest read %7.1f ms   rows %7d   statement to its end "
                    "%7.1f ms (%d rows)   its keys alone %7.1f ms   %s\n",
                    c.what, ms, median(rest), shown, engine, rows, keys, way(list.SQL.value(4)));
        if (plans)
            PrintEnginePlan(DM->DB, list, !list.KeysSelect.isEmpty());
        if (QuickFindSearchesClients(c.field)) {
            // The client book searched alone, as the list does before its statement.
            std::vector<double> book;
            std::optional<QList<qint64>> found;
            for (int run = 0; run < Runs; ++run)
                book.push_back(timedMs([&] {
                    found = DMClients->ClientKeysContaining(QuickFindColumn(c.field).section(QLatin1Char('.'), 1), c.text,
                                                            std::numeric_limits<int>::max());
                }));
            std::printf("  the client book searched %7.1f ms: %s\n", median(book),
                        found ? qPrintable(QStringLiteral("%1 clients").arg(found->size())) : "not searched (not read whole)");
        }
        page->btLstFltrClick();
    }
    std::printf("quick find on the client at most %.1f ms   aim <= 50 ms: %s\n", worstClient,
                worstClient <= 50 ? "met" : "NOT met");
    delete window;
    return 0;
}
