// The repair list on a database of 100,000 repairs: opening the list, a status filter and a
// quick find through the main window, each beside the same statement stepped by the engine
// alone (every column of every row read), which is the limit.
#include "repairgenerator.h"

#include "common/enginetiming.h"
#include "controls/wudlodblookupedit.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int RepairCount = 100000;
constexpr int Runs = 5;

template <typename F>
double windowMs(F&& action)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        action();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return MedianMs(times);
}

void printFigures(const char* what, double window, double raw, int rows)
{
    std::printf("%-26s rows %6d   window %8.1f ms   engine %8.1f ms   ratio %5.2f\n", what, rows, window, raw, window / raw);
}
}  // namespace

// --make-db FOLDER COUNT: only writes a program database with COUNT repairs into FOLDER.
int makeDatabase(const QString& folder, int count)
{
    InitGunit(QDir(folder).absolutePath() + QLatin1Char('/'), QDir(folder).filePath(QStringLiteral("config")));
    CreateDatabase(DatabasePath, DatabaseKey(AppDir));
    db::Database database;
    OpenProgramDatabase(database, AppDir);
    GenerateRepairs(database, count, std::max(10, count / 5));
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
    InitGunit(dir.path(), dir.filePath(QStringLiteral("config")));
    CreateDatabase(DatabasePath, DatabaseKey(AppDir));
    {
        db::Database database;
        OpenProgramDatabase(database, AppDir);
        QElapsedTimer timer;
        timer.start();
        GenerateRepairs(database, RepairCount, 20000);
        std::printf("generated %d repairs in %.1f s\n", RepairCount, timer.elapsed() / 1000.0);
    }
    DM = new TDM;
    DM->ConnectDB({}, false, false);
    CurrentUserName = QStringLiteral("Admin");
    SetAdminRights(*CurrentUserRights);
    auto* window = new TfrmMain;
    window->ApplyUserRights(true);
    TQuery& list = DM->qrDvc;
    int rows = 0;

    // Opening the list: every status.
    const double open = windowMs([&] { window->PageOf<TRepairListPage>()->BuildRepairListQuery(false, true); });
    printFigures("open the list", open, EngineMs(DM->DB, list, Runs, rows), list.RecordCount());

    // A status filter: only the repairs in "В ремонте".
    for (QToolButton* b : window->PageOf<TRepairListPage>()->StatusButtons())
        b->setChecked(b->property("Tag").toInt() == 4);
    const double status = windowMs([&] { window->PageOf<TRepairListPage>()->RepairListFilterChanged(window->PageOf<TRepairListPage>()->StatusButton(4), false); });
    printFigures("status filter", status, EngineMs(DM->DB, list, Runs, rows), list.RecordCount());

    // A quick find on the client over every status.
    for (QToolButton* b : window->PageOf<TRepairListPage>()->StatusButtons())
        b->setChecked(true);
    window->PageOf<TRepairListPage>()->RepairListFilterChanged(window->PageOf<TRepairListPage>()->StatusButton(4), false);
    window->PageOf<TRepairListPage>()->miQFnd_Click(window->PageOf<TRepairListPage>()->QuickFindItems().at(qfClnt));
    window->PageOf<TRepairListPage>()->edLstFltr->SetText(QStringLiteral("o'brien 1234"));
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        if (window->PageOf<TRepairListPage>()->btLstFltr->isChecked())
            window->PageOf<TRepairListPage>()->btLstFltrClick();  // off again, not timed
        QElapsedTimer timer;
        timer.start();
        window->PageOf<TRepairListPage>()->btLstFltrClick();  // Enter in the editor: on, the list rebuilt
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    printFigures("quick find (client)", MedianMs(times), EngineMs(DM->DB, list, Runs, rows), list.RecordCount());
    std::printf("(a frame is 16.7 ms)\n");

    // Where the engine's time goes: the parts of the statement counted alone.
    const std::pair<const char*, const char*> parts[] = {
        {"rows only", "SELECT Count(*) FROM Dvc"},
        {"joins", "SELECT Count(*) FROM Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr "
                  "LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt "
                  "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp"},
        {"order sub-select", "SELECT Count(*) FROM Dvc WHERE ((SELECT Count(DvcOrd.ID) FROM DvcOrd WHERE DvcOrd.Dvc=Dvc.DvcID "
                             "AND DvcOrd.Ord = 0)) >= 0"},
        {"branch, master Like", "SELECT Count(*) FROM Dvc WHERE Dvc.SubDiv Like '%' AND Dvc.Mstr Like '%'"},
        {"short notes", "SELECT Count(IIf(InStr(Dvc.PNts,Chr(13))>0,Mid(Dvc.PNts,1,InStr(Dvc.PNts,Chr(13))-1),Dvc.PNts)) FROM Dvc"},
        {"client Like", "SELECT Count(*) FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt WHERE Clnt.Nm Like '%o''brien 1234%' ESCAPE '\\'"},
        {"sorted", "SELECT Dvc.DvcID FROM Dvc ORDER BY Dvc.Dt DESC, Dvc.DvcID DESC"},
    };
    for (const auto& [name, sql] : parts) {
        QElapsedTimer timer;
        timer.start();
        db::Statement st(DM->DB, QString::fromUtf8(sql));
        while (st.step()) {
        }
        std::printf("  engine part %-22s %8.1f ms\n", name, timer.nsecsElapsed() / 1e6);
    }

    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
