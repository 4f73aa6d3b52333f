// The availability of goods on two sizes of data: 20,000 goods, 5 warehouses and 200,000
// movements, then 100,000 goods and 1,000,000 movements. For each: the goods selection window
// from Enter in its search box to the list filled and its first screen painted (a phrase, "show
// all" of the chosen warehouse), the barcode search from F11 to the goods found, each with its
// limit and ratio; beside them the statement the window ran stepped by the engine alone (every
// column of every row read) and the statement over the saved queries that totals every movement
// (the one the lists read before), and "show all" over every warehouse (the shop, the
// availability page) read to its end.
//
// --plan prints how the engine runs each statement; --first-size measures the first size only.
#include "benchgoodsselection.h"
#include "common/benchprogram.h"
#include "common/enginetiming.h"
#include "common/uitiming.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/availability.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/warehouse.h"
#include "core/ops/anystockavailability.h"
#include "core/savedqueries.h"
#include "mainwindow/dialogs/barcodeedit.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

constexpr int WarehouseCount = 5;
constexpr int RowsPerDocument = 10;
constexpr int Runs = 5;
constexpr double PhraseLimitMs = 50;
constexpr double BarcodeLimitMs = 50;
constexpr double ShowAllLimitMs = 150;

struct Size {
    int goods;
    int documents;
};
constexpr Size Sizes[] = {{20000, 20000}, {100000, 100000}};

const char* const Kinds[] = {"Кабель", "Винт",       "Экран", "Аккумулятор", "Разъём",
                             "Шлейф",  "Клавиатура", "Плата", "Динамик",     "Камера"};
const char* const Makers[] = {"Samsung", "Apple", "Xiaomi", "Huawei", "Lenovo", "Asus", "Acer", "HP", "Dell", "Sony"};

// A fixed sequence, so that every run measures the same database.
struct Sequence {
    quint32 state = 12345;
    int next(int bound)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(bound));
    }
};

// Goods named "<kind> <maker> <model>"; receipts (60 %), write-offs (25 %) and transfers (15 %)
// between the warehouses, ten rows each, dated over two years.
void generate(db::Database& database, const Size& size)
{
    db::Transaction tx(database);
    for (int s = 2; s <= WarehouseCount; ++s)
        database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад %1')").arg(s));
    db::Statement goods(database,
                        QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCArt, TMCNm, Shop) VALUES (0, 0, :pArt, :pNm, 0)"));
    for (int i = 0; i < size.goods; ++i) {
        goods.bind(QStringLiteral("pArt"), QStringLiteral("A-%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        goods.bind(
            QStringLiteral("pNm"),
            QStringLiteral("%1 %2 M%3").arg(QString::fromUtf8(Kinds[i % 10]), QLatin1String(Makers[(i / 10) % 10])).arg(i / 100));
        goods.execute();
        goods.reset();
    }
    const int firstWarehouse = db::scalar(database, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
    db::Statement doc(database,
                      QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO, CurRate) VALUES (:pDt, :pN, :pI, :pO, 1)"));
    db::Statement row(
        database,
        QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, :pQ, :pIn, :pOut, 1)"));
    Sequence random;
    for (int i = 0; i < size.documents; ++i) {
        const int kind = random.next(100);
        const int a = firstWarehouse + random.next(WarehouseCount);
        const int b = firstWarehouse + (a - firstWarehouse + 1 + random.next(WarehouseCount - 1)) % WarehouseCount;
        doc.bind(QStringLiteral("pDt"), QStringLiteral("20%1-%2-%3 10:00:00")
                                            .arg(24 + i * 2 / size.documents)
                                            .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                            .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        doc.bind(QStringLiteral("pN"), QStringLiteral("B-%1").arg(i + 1));
        doc.bind(QStringLiteral("pI"), kind < 60 ? QVariant(a) : kind >= 85 ? QVariant(b) : QVariant());
        doc.bind(QStringLiteral("pO"), kind >= 60 ? QVariant(a) : QVariant());
        const int key = int(db::insertAndReadBackKey(doc));
        doc.reset();
        for (int r = 0; r < RowsPerDocument; ++r) {
            const int item = random.next(size.goods);
            row.bind(QStringLiteral("pDoc"), key);
            row.bind(QStringLiteral("pTMC"), item + 1);
            row.bind(QStringLiteral("pQ"), 1 + random.next(kind < 60 ? 20 : 5));
            row.bind(QStringLiteral("pIn"), 10 + item % 500);
            row.bind(QStringLiteral("pOut"), 15 + item % 700);
            row.execute();
            row.reset();
        }
    }
    tx.commit();
}

// One measure on one size: the window's time, the new statement's and the old one's.
struct Figures {
    int rows = 0;
    double windowMs = 0;
    double engineMs = 0;
    double oldMs = 0;
};

// The list's statement with its parameters as they are now, or the saved-query statement with
// the same parameters, stepped by the engine to its end.
double engineMs(TQuery& list, bool savedQueries, int runs, int& rows)
{
    if (!savedQueries)
        return EngineMs(DM->DB, list, runs, rows);
    TQuery old(&DM->DB);
    old.SetSQL(ExpandSavedQueries(SavedAvailabilitySql()));
    for (int i = 0; i < list.Params().Count(); ++i) {
        const TParam& p = list.Params().Items(i);
        old.FindOrAddParam(p.Name).Value = p.Value;
    }
    return EngineMs(DM->DB, old, runs, rows);
}

void plan(const char* what, TQuery& list, bool show)
{
    if (!show)
        return;
    std::printf("  how the engine runs \"%s\":\n", what);
    PrintEnginePlan(DM->DB, list);
}

// Enter in the search box, then the list's first screen painted: the median of the runs.
Figures searchFigures(TfrmTMCSel& window, int oldRuns)
{
    QWidget* box = window.lcbTMC->Edit();
    Figures f;
    f.windowMs = bench::medianMs(Runs, [&] {
        bench::pressEnter(box);
        window.dbgTMCLst->viewport()->repaint();
    });
    TQuery& list = window.qrAvlTMC;
    int rows = 0;
    f.engineMs = engineMs(list, false, Runs, f.rows);
    f.oldMs = engineMs(list, true, oldRuns, rows);
    return f;
}

// F11 in the barcode search over the availability (as a document's rows scan into it), each run
// another goods item received into the warehouse: the goods found and shown.
Figures barcodeFigures(int warehouse, int oldRuns)
{
    Figures f;
    std::vector<int> received;
    {
        db::Statement st(DM->DB, QStringLiteral("SELECT DISTINCT m.TMC FROM TMCMv AS m INNER JOIN TMCDoc AS d ON "
                                                "d.TMCDocID = m.TMCDoc WHERE d.SthI = :pSthID LIMIT %1 OFFSET 1000")
                                     .arg(Runs));
        st.bind(QStringLiteral("pSthID"), warehouse);
        while (st.step())
            received.push_back(int(st.int64(0)));
    }
    TfrmBCode search;
    TQuery& avl = DMWarehouse->qrAvlTMC;
    const TAvailabilityOfAnyStock anyStock(avl);
    QTimer::singleShot(0, &search, [&] {
        std::vector<double> times;
        for (const int goods : received) {
            search.edFndC->setText(MakeBCode(goods, Cfg().rgBarCode, BCodePrefixGoods));
            times.push_back(bench::timedMs([&] { bench::pressKey(search.edFndC, Qt::Key_F11); }));
            if (!search.btOk->isEnabled())
                std::printf("  (goods %d not found in warehouse %d)\n", goods, warehouse);
        }
        f.windowMs = bench::median(times);
        int rows = 0;
        f.engineMs = engineMs(avl, false, Runs, f.rows);
        f.oldMs = engineMs(avl, true, oldRuns, rows);
        search.reject();
    });
    search.ShowBCodeSearch(avl, QStringLiteral("[pTMCID]"), QStringLiteral("[pSthID]"), warehouse, QStringLiteral("TMCID"),
                           {QStringLiteral("TMCArt"), QStringLiteral("TMCNm")}, {QStringLiteral("a"), QStringLiteral("n")}, 3,
                           {});
    return f;
}

// "Show all" over every warehouse, as the shop and the availability page open it: the open with
// its first packet, then the whole list.
Figures everyWarehouseFigures(int oldRuns, double& firstPacketMs)
{
    TQuery& list = DMWarehouse->qrAvlTMC;
    std::vector<double> opens, alls;
    for (int run = 0; run < Runs; ++run) {
        list.Close();
        for (const char* name : {"[pSthID]", "[pTMCID]", "[pTMCNm]"})
            list.ParamByName(QLatin1String(name)).Value = QStringLiteral("%");
        QElapsedTimer timer;
        timer.start();
        list.Open();
        opens.push_back(timer.nsecsElapsed() / 1e6);
        list.FetchAll();
        alls.push_back(timer.nsecsElapsed() / 1e6);
    }
    firstPacketMs = bench::median(opens);
    Figures f;
    f.windowMs = bench::median(alls);
    int rows = 0;
    f.engineMs = engineMs(list, false, Runs, f.rows);
    f.oldMs = engineMs(list, true, oldRuns, rows);
    list.Close();
    return f;
}

struct SizeFigures {
    Figures phrase, barcode, showAll, everyWarehouse;
    double everyWarehouseFirstMs = 0;
    double generateSeconds = 0;
};

SizeFigures measureSize(const Size& size, bool showPlan)
{
    SizeFigures result;
    QTemporaryDir dir;
    result.generateSeconds = MakeBenchDatabase(dir.path(), [&size](db::Database& database) { generate(database, size); });
    std::printf("generated %d goods, %d warehouses, %d movements in %.1f s\n", size.goods, WarehouseCount,
                size.documents * RowsPerDocument, result.generateSeconds);
    std::fflush(stdout);
    ConnectBenchDataModule();
    DM->PrepareSthDatasets();
    DM->ApplyWarehouseOpRights();
    // The old statement takes seconds a run on the larger size.
    const int oldRuns = size.goods > 50000 ? 1 : 3;

    const int warehouse = InGoodsSelection([&](TfrmTMCSel& window) {
        window.lcbTMC->SetText(QStringLiteral("кабель sam"));
        result.phrase = searchFigures(window, oldRuns);
        plan("phrase", window.qrAvlTMC, showPlan);
        window.lcbTMC->SetText(QString());
        {
            const QSignalBlocker quiet(window.cbShowAllIfEmptyFltr);
            window.cbShowAllIfEmptyFltr->setChecked(true);
        }
        result.showAll = searchFigures(window, oldRuns);
        plan("show all", window.qrAvlTMC, showPlan);
    });

    result.barcode = barcodeFigures(warehouse, oldRuns);
    plan("barcode", DMWarehouse->qrAvlTMC, false);
    result.everyWarehouse = everyWarehouseFigures(oldRuns, result.everyWarehouseFirstMs);
    delete DM;
    DM = nullptr;
    return result;
}

void printLine(const char* what, const Figures (&f)[2], double limit)
{
    std::printf("%-34s", what);
    for (const Figures& each : f)
        std::printf(" | rows %6d  window %7.1f ms  engine %7.1f ms  old %8.1f ms  limit %5.0f ms ratio %5.2f", each.rows,
                    each.windowMs, each.engineMs, each.oldMs, limit, each.windowMs / limit);
    std::printf("\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool showPlan = args.contains(QStringLiteral("--plan"));
    const int sizes = args.contains(QStringLiteral("--first-size")) ? 1 : 2;
    SizeFigures figures[2];
    for (int i = 0; i < sizes; ++i)
        figures[i] = measureSize(Sizes[i], showPlan);

    std::printf("\n%-34s | %-104s | %s\n", "", "20,000 goods, 200,000 movements", "100,000 goods, 1,000,000 movements");
    printLine("phrase \"кабель sam\" to the list", {figures[0].phrase, figures[1].phrase}, PhraseLimitMs);
    printLine("barcode search to the goods found", {figures[0].barcode, figures[1].barcode}, BarcodeLimitMs);
    printLine("show all (one warehouse) to screen", {figures[0].showAll, figures[1].showAll}, ShowAllLimitMs);
    std::printf("%-34s", "every warehouse, read to its end");
    for (const SizeFigures& each : figures)
        std::printf(" | rows %6d  list   %7.1f ms  engine %7.1f ms  old %8.1f ms  first packet %6.1f ms        ",
                    each.everyWarehouse.rows, each.everyWarehouse.windowMs, each.everyWarehouse.engineMs,
                    each.everyWarehouse.oldMs, each.everyWarehouseFirstMs);
    std::printf("\n(window: the user's wait; engine: the statement the list ran, stepped alone; old: the statement over "
                "the saved queries with the same parameters; ratio: window / limit)\n");
    return 0;
}
