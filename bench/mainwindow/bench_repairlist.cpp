// The repair list on a database of 100,000 repairs through the main window: opening the list to
// its first screen painted, reading it to its end and the memory it then takes, a status filter
// and a quick find, each beside the same statement stepped by the engine alone (every column
// read as text), which is the limit.
#include "../benchfigures.h"
#include "benchmainwindow.h"
#include "common/benchprogram.h"
#include "common/enginetiming.h"
#include "common/workshopgenerator.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/query.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
using bench::median;
using bench::residentBytes;

constexpr int RepairCount = 100000;
constexpr int Runs = 5;
constexpr double FrameMs = 16.7;

// The list statement as it stands, stepped by the engine with its parameters bound: its first
// rows or all of them, every column read as the engine's text.
double rawMs(TQuery& query, int limit, int& rows)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        db::Statement st(DM->DB, query.Params().engineSql(query.SQLText()));
        const QStringList names = st.parameterNames();
        for (int i = 0; i < names.size(); ++i)
            if (TParam* p = query.Params().FindParam(names.at(i)))
                st.bind(i + 1, p->Value);
        sqlite3_stmt* h = st.handle();
        rows = 0;
        const int columns = st.columnCount();
        long long bytes = 0;
        while ((limit < 0 || rows < limit) && st.step()) {
            for (int c = 0; c < columns; ++c)
                bytes += sqlite3_column_bytes(h, c) + (sqlite3_column_text(h, c) ? 1 : 0);
            ++rows;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

template <typename F>
double windowMs(F&& action, int runs = Runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

void printStep(const char* what, int rows, double window, double raw, const char* rawWhat)
{
    const double aim = 2 * raw + FrameMs;
    std::printf("%-28s rows %6d   window %7.1f ms   engine %7.1f ms (%s)   ratio %5.2f   aim <= %6.1f ms: %s\n", what, rows,
                window, raw, rawWhat, window / raw, aim, window <= aim ? "met" : "NOT met");
}
}  // namespace

// --make-db FOLDER COUNT: only writes a program database with COUNT repairs into FOLDER.
int makeDatabase(const QString& folder, int count)
{
    MakeBenchDatabase(folder, [count](db::Database& database) { GenerateWorkshop(database, WorkshopSize::ForRepairs(count)); });
    std::printf("%s: %d repairs\n", qPrintable(DatabasePath), count);
    return 0;
}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--make-db")
        return makeDatabase(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    QTemporaryDir dir;
    const double seconds = MakeBenchDatabase(
        dir.path(), [](db::Database& database) { GenerateWorkshop(database, WorkshopSize::ForRepairs(RepairCount)); });
    std::printf("generated in %.1f s: %s\n", seconds, qPrintable(WorkshopSize::ForRepairs(RepairCount).describe()));
    TfrmMain* window = ShowBenchMainWindow();
    TRepairListPage* page = window->PageOf<TRepairListPage>();
    TQuery& list = DM->qrDvc;
    TwudloDBGrid* grid = page->dbgDvc;
    // The first screen is painted when the step is over, as the window does it.
    const auto paint = [grid] { grid->viewport()->repaint(); };
    int rows = 0;

    // Opening the list (every status) to its first screen painted; then the rest of it read,
    // and the memory it takes once read to its end. The first open is the one measured for
    // memory: later ones reuse the memory of the list they replace.
    const long before = residentBytes();
    const double firstOpen = windowMs(
        [&] {
            page->BuildRepairListQuery(false, true);
            paint();
        },
        1);
    const double firstFetch = windowMs([&] { list.FetchAll(); }, 1);
    const long after = residentBytes();
    const int total = list.RecordCount();
    std::vector<double> steps, screens, fetches;
    for (int run = 0; run < Runs; ++run) {
        steps.push_back(windowMs([&] { page->BuildRepairListQuery(false, true); }, 1));
        const double painted = windowMs(paint, 1);
        screens.push_back(steps.back() + painted);
        fetches.push_back(windowMs([&] { list.FetchAll(); }, 1));
    }
    const double rawFirst = rawMs(list, TSqlDataSet::DefaultPacketRecords, rows);
    const double rawAll = rawMs(list, -1, rows);
    const double open = median(steps), screen = median(screens), fetch = median(fetches);
    std::printf("open the list (no paint)     rows %6d   window %7.1f ms   engine %7.1f ms (first %d rows)   ratio %5.2f   aim "
                "<= 2x: %s\n",
                TSqlDataSet::DefaultPacketRecords, open, rawFirst, TSqlDataSet::DefaultPacketRecords, open / rawFirst,
                open <= 2 * rawFirst ? "met" : "NOT met");
    std::printf("open to the first screen painted               %7.1f ms   aim < 100 ms: %s   (first of the process %.1f ms)\n",
                screen, screen < 100 ? "met" : "NOT met", firstOpen);
    std::printf("full fetch                   rows %6d   list   %7.1f ms   engine %7.1f ms (all rows, texts)   ratio %5.2f   "
                "aim <= 2x: %s   (first fetch of the process %.1f ms)\n",
                total, open + fetch, rawAll, (open + fetch) / rawAll, open + fetch <= 2 * rawAll ? "met" : "NOT met",
                firstOpen + firstFetch);
    std::printf("memory of the list read to its end: %.0f bytes a row for %d columns (aim < 300)\n",
                double(after - before) / total, list.FieldCount());
    // How the engine runs the list statement.
    PrintEnginePlan(DM->DB, list);

    // A status filter: only the repairs in "В ремонте".
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(b->property("Tag").toInt() == 4);
    const double status = windowMs([&] {
        page->RepairListFilterChanged(page->StatusButton(4), false);
        paint();
    });
    printStep("status filter", list.RecordCount(), status, rawMs(list, -1, rows), "all rows");

    // A quick find on the client over every status.
    for (QToolButton* b : page->StatusButtons())
        b->setChecked(true);
    page->RepairListFilterChanged(page->StatusButton(4), false);
    list.FetchAll();  // the list shown before is a whole one
    page->miQFnd_Click(page->QuickFindItems().at(qfClnt));
    page->edLstFltr->SetText(QStringLiteral("o'brien 1234"));
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        if (page->btLstFltr->isChecked()) {
            page->btLstFltrClick();  // off again, the whole list back, not timed
            list.FetchAll();
        }
        QElapsedTimer timer;
        timer.start();
        page->btLstFltrClick();  // Enter in the editor: on, the list rebuilt
        paint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    printStep("quick find (client)", list.RecordCount(), median(times), rawMs(list, -1, rows), "all rows");
    std::printf("(a frame is %.1f ms)\n", FrameMs);

    // Where the engine's time goes: the parts of the statement counted alone.
    const std::pair<const char*, const char*> parts[] = {
        {"rows only", "SELECT Count(*) FROM Dvc"},
        {"joins", "SELECT Count(*) FROM Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr "
                  "LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt "
                  "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp"},
        {"order sub-select", "SELECT Count(*) FROM Dvc WHERE ((SELECT Count(DvcOrd.ID) FROM DvcOrd WHERE DvcOrd.Dvc=Dvc.DvcID "
                             "AND DvcOrd.Ord = 0)) >= 0"},
        {"branch, master Like", "SELECT Count(*) FROM Dvc WHERE Dvc.SubDiv Like '%' AND Dvc.Mstr Like '%'"},
        {"short notes",
         "SELECT Count(IIf(InStr(Dvc.PNts,Chr(13))>0,Mid(Dvc.PNts,1,InStr(Dvc.PNts,Chr(13))-1),Dvc.PNts)) FROM Dvc"},
        {"client Like",
         "SELECT Count(*) FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt WHERE Clnt.Nm Like '%o''brien 1234%' ESCAPE '\\'"},
        {"sorted", "SELECT Dvc.DvcID FROM Dvc ORDER BY Dvc.Dt DESC, Dvc.DvcID DESC"},
    };
    for (const auto& [name, sql] : parts) {
        QElapsedTimer timer;
        timer.start();
        db::Statement st(DM->DB, QString::fromUtf8(sql));
        while (st.step()) {}
        std::printf("  engine part %-22s %8.1f ms\n", name, timer.nsecsElapsed() / 1e6);
    }

    // A card opened from the list (the model hint on, as the settings start) to its first screen
    // painted, and back to the list; apart, the model hint list read as the card reads it.
    if (page->btLstFltr->isChecked())
        page->btLstFltrClick();
    page->BuildRepairListQuery(false, true);
    paint();
    std::vector<double> cardTimes;
    for (int run = 0; run < Runs; ++run) {
        list.MoveBy(1);
        QElapsedTimer timer;
        timer.start();
        page->dbgDvcDblClick();
        window->repaint();
        cardTimes.push_back(timer.nsecsElapsed() / 1e6);
        window->SelectPage(QStringLiteral("tsDvcLst"));
        QApplication::processEvents();
    }
    const double cardMs = median(cardTimes);
    std::printf("card opened from the list, painted %7.1f ms   aim <= 100 ms: %s   (model hint %s)\n", cardMs,
                cardMs <= 100 ? "met" : "NOT met", Cfg().cbEnableModelHint ? "on" : "off");
    const double hints = windowMs([&] {
        DM->qrSelectDvcMdl.Close();
        DM->qrSelectDvcMdl.Open();
        DM->qrSelectDvcMdl.FetchAll();
    });
    std::printf("  model hint list read alone        %7.1f ms   (%d models)\n", hints, DM->qrSelectDvcMdl.RecordCount());
    DM->qrSelectDvcMdl.Close();

    // A save of a repair (a row of its own read, changed and posted, as the card stores it) with
    // the whole list open and read only to its first screen, and the same save with the list
    // closed: the write does not wait for the rest of the list.
    if (page->btLstFltr->isChecked())
        page->btLstFltrClick();  // the quick find off: the whole list
    TQuery card(&DM->DB, QStringLiteral("qrCard"));
    card.SetSQL(QStringLiteral("SELECT * FROM Dvc WHERE DvcID = :pDvcID"));
    int saves = 0;
    const auto save = [&] {
        card.Close();
        card.ParamByName(QStringLiteral("pDvcID")).Value = 1 + (saves * 7919) % RepairCount;
        card.Open();
        card.Edit();
        card.FieldByName(QStringLiteral("Nts")).SetValue(QStringLiteral("saved %1").arg(++saves));
        card.Post();
    };
    std::vector<double> openSaves, closedSaves;
    for (int run = 0; run < Runs; ++run) {
        page->BuildRepairListQuery(false, true);
        paint();
        if (list.AllRowsLoaded())
            std::printf("(the list was read to its end before the save)\n");
        openSaves.push_back(windowMs(save, 1));
        list.Close();
        closedSaves.push_back(windowMs(save, 1));
    }
    const double withList = median(openSaves), withoutList = median(closedSaves);
    std::printf("save with the list open at its first screen %7.1f ms   with the list closed %7.1f ms   ratio %5.2f   aim <= "
                "1.5: %s\n",
                withList, withoutList, withList / withoutList, withList <= 1.5 * withoutList ? "met" : "NOT met");

    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
