// The goods selection window on a database of 20,000 goods, 5 warehouses and 200,000 movements:
// the time from Enter in its search box to the list filled and its first screen painted, for a
// phrase and for "show all", beside the same availability statement stepped by the engine alone
// (every column of every row read), which is the limit.
#include "common/benchprogram.h"
#include "common/enginetiming.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/savedqueries.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

constexpr int GoodsCount = 20000;
constexpr int WarehouseCount = 5;
constexpr int DocumentCount = 20000;
constexpr int RowsPerDocument = 10;  // 200,000 movements
constexpr int Runs = 5;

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
void generate(db::Database& database)
{
    db::Transaction tx(database);
    for (int s = 2; s <= WarehouseCount; ++s)
        database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад %1')").arg(s));
    db::Statement goods(database,
                        QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCArt, TMCNm, Shop) VALUES (0, 0, :pArt, :pNm, 0)"));
    for (int i = 0; i < GoodsCount; ++i) {
        goods.bind(QStringLiteral("pArt"), QStringLiteral("A-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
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
    for (int i = 0; i < DocumentCount; ++i) {
        const int kind = random.next(100);
        const int a = firstWarehouse + random.next(WarehouseCount);
        const int b = firstWarehouse + (a - firstWarehouse + 1 + random.next(WarehouseCount - 1)) % WarehouseCount;
        doc.bind(QStringLiteral("pDt"), QStringLiteral("20%1-%2-%3 10:00:00")
                                            .arg(24 + i * 2 / DocumentCount)
                                            .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                            .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        doc.bind(QStringLiteral("pN"), QStringLiteral("B-%1").arg(i + 1));
        doc.bind(QStringLiteral("pI"), kind < 60 ? QVariant(a) : kind >= 85 ? QVariant(b) : QVariant());
        doc.bind(QStringLiteral("pO"), kind >= 60 ? QVariant(a) : QVariant());
        const int key = int(db::insertAndReadBackKey(doc));
        doc.reset();
        for (int r = 0; r < RowsPerDocument; ++r) {
            const int item = random.next(GoodsCount);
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

// Enter in the search box, then the list's first screen painted: the median of the runs.
double enterToListMs(TfrmTMCSel& window)
{
    std::vector<double> times;
    QWidget* box = window.lcbTMC->Edit();
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &press);
        window.dbgTMCLst->viewport()->repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(times);
}

// One search measured: the window's time, the engine's, their ratio.
void measure(const char* what, TfrmTMCSel& window, bool showPlan)
{
    const double windowMs = enterToListMs(window);
    TQuery& list = window.qrAvlTMC;
    const int shown = list.Active() ? list.RecordCount() : 0;
    int rows = 0;
    const double engineMs = EngineMs(DM->DB, list, Runs, rows);
    std::printf("%-26s rows shown %6d (engine %6d)   window %8.1f ms   engine %8.1f ms   ratio %5.2f\n", what, shown, rows,
                windowMs, engineMs, windowMs / engineMs);
    if (showPlan)
        PrintEnginePlan(DM->DB, list);
}

// Where the engine's time goes: each saved query the statement reads, counted alone (it is
// computed whole, whatever the phrase or the warehouse).
void printParts()
{
    for (const QString& name : {QStringLiteral("vwAvl_IDs"), QStringLiteral("vwAvl"), QStringLiteral("vwAvl_LastPrc")}) {
        std::vector<double> times;
        qint64 count = 0;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            db::Statement st(DM->DB, ExpandSavedQueries(QStringLiteral("SELECT Count(*) FROM ") + name));
            if (st.step())
                count = st.value(0).toLongLong();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  %-14s rows %7lld   engine %8.1f ms\n", qPrintable(name), count, bench::median(times));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const double seconds = MakeBenchDatabase(dir.path(), generate);
    std::printf("generated %d goods, %d warehouses, %d movements in %.1f s\n", GoodsCount, WarehouseCount,
                DocumentCount * RowsPerDocument, seconds);
    ConnectBenchDataModule();
    DM->PrepareSthDatasets();
    DM->ApplyWarehouseOpRights();
    const bool showPlan = argc > 1 && QByteArray(argv[1]) == "--plan";

    auto* window = new TfrmTMCSel;
    window->resize(1000, 700);
    // The measures run inside the window's modal loop, as the user meets it.
    QTimer::singleShot(0, window, [window, showPlan] {
        window->lcbTMC->SetText(QStringLiteral("кабель sam"));
        measure("phrase \"кабель sam\"", *window, showPlan);
        window->lcbTMC->SetText(QStringLiteral("M17"));
        measure("phrase \"M17\"", *window, false);
        window->lcbTMC->SetText(QString());
        {
            const QSignalBlocker quiet(window->cbShowAllIfEmptyFltr);
            window->cbShowAllIfEmptyFltr->setChecked(true);
        }
        measure("show all", *window, showPlan);
        {
            const QSignalBlocker quiet(window->cbOnlyAvl);
            window->cbOnlyAvl->setChecked(false);
        }
        measure("show all, out of stock too", *window, false);
        std::printf("saved queries the statement reads, each counted alone:\n");
        printParts();
        window->reject();
    });
    int goods = 0, warehouse = 0;
    double quantity = 1;
    Currency price;
    window->SelectTMC(goods, warehouse, &quantity, price, true, nullptr, nullptr);
    std::printf("(bench_dataset prints the dataset's own open ratio over a plain table)\n");
    delete window;
    delete DM;
    DM = nullptr;
    return 0;
}
