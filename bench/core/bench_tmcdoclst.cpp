// The warehouse document list on a database of 100,000 documents: opening it and computing the
// texts of its first screen (operation, warehouse, permission, the warehouses' names), beside
// the raw engine stepping the same statement with every column read, which is the limit.
#include "common/benchprogram.h"
#include "common/enginetiming.h"
#include "core/databasefile.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Documents generated, split into four kinds by i % 4.
constexpr int DocumentCount = 100000;
// Repairs that kind-3 documents reference as 1 + i % RepairCount.
constexpr int RepairCount = 2000;
// Rows of the list whose texts are computed after the open.
constexpr int Screen = 40;
// Runs for every median: the sorted open, the unsorted open and the engine.
constexpr int Runs = 5;

// Postings, write-offs, transfers and write-offs to repairs between four warehouses.
void generate(db::Database& database)
{
    // Every insert shares one transaction, committed at the end.
    db::Transaction tx(database);
    database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад 2'), ('Склад 3'), ('Магазин')"));
    // Repairs here have no client; they only give write-offs a target.
    db::Statement repair(database, QStringLiteral("INSERT INTO Dvc (Dt, N, DvcTp, Brnd, Mstr, SubDiv, LSts, WrntRpr) "
                                                  "VALUES (:pDt, :pN, 1, 1, 1, 1, 1, 0)"));
    for (int i = 0; i < RepairCount; ++i) {
        repair.bind(QStringLiteral("pDt"), QStringLiteral("2025-%1-01 10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')));
        repair.bind(QStringLiteral("pN"), QString::number(i + 1));
        repair.execute();
        repair.reset();
    }
    db::Statement doc(database, QStringLiteral("INSERT INTO TMCDoc (Dt, N, Nts, CurRate, SthI, SthO, Dvc, _Dt, _Usr) "
                                               "VALUES (:pDt, :pN, :pNts, :pRate, :pI, :pO, :pDvc, :pDt, 'Admin')"));
    for (int i = 0; i < DocumentCount; ++i) {
        const int kind = i % 4;  // posting, write-off, transfer, write-off to a repair
        // a and b are neighbouring warehouses on a cycle of four; i = 6 is a transfer into 3 out
        // of 4.
        const int a = 1 + i % 4, b = 1 + (i + 1) % 4;
        const QString dt = QStringLiteral("2025-%1-%2 %3:%4:00")
                               .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                               .arg(i % 24, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0'));
        doc.bind(QStringLiteral("pDt"), dt);
        doc.bind(QStringLiteral("pN"), QStringLiteral("S-%1").arg(i + 1));
        // Every fifth document has notes and every seventh a currency rate; i = 0 has both.
        doc.bind(QStringLiteral("pNts"), i % 5 ? QVariant() : QVariant(QStringLiteral("Поставка по счёту")));
        doc.bind(QStringLiteral("pRate"), i % 7 ? QVariant() : QVariant(90.5));
        doc.bind(QStringLiteral("pI"), kind == 0 || kind == 2 ? QVariant(a) : QVariant());
        doc.bind(QStringLiteral("pO"), kind == 1 || kind == 3 ? QVariant(a) : kind == 2 ? QVariant(b) : QVariant());
        doc.bind(QStringLiteral("pDvc"), kind == 3 ? QVariant(1 + i % RepairCount) : QVariant());
        doc.execute();
        doc.reset();
    }
    tx.commit();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Returns the seconds spent generating, which are printed next.
    const double seconds = MakeBenchDatabase(dir.path(), generate);
    std::printf("generated %d documents in %.1f s\n", DocumentCount, seconds);
    ConnectBenchDataModule();
    // Both calls run once, before any timed open.
    DM->PrepareSthDatasets();
    DM->ApplyWarehouseOpRights();

    TQuery& list = DM->qrTMCDocLst;
    // These names appear only in the printed line; the timing does not use them.
    const QStringList texts{QStringLiteral("clcOpr"), QStringLiteral("clcSth"), QStringLiteral("clcAllow"),
                            QStringLiteral("luSthI"), QStringLiteral("luSthO")};
    // seen is a checksum of the first screen's texts, printed at the end.
    const TListTimes times = ListOpenAndScreenMs(list, Runs, Screen);
    // The same open without keeping the rows sorted by date (the statement orders them already).
    const QString index = list.IndexFieldNames();
    // The index is saved, cleared while the list is closed, and restored after the loop, so the
    // later engine run and the printed name see it again.
    list.Close();
    list.SetIndexFieldNames(QString());
    std::vector<double> unsortedTimes;
    for (int run = 0; run < Runs; ++run) {
        // Closing before each run makes every Open a full one.
        list.Close();
        QElapsedTimer timer;
        timer.start();
        list.Open();
        unsortedTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    list.SetIndexFieldNames(index);
    const double unsorted = bench::median(unsortedTimes);

    int rows = 0;
    // rows receives the engine's row count, printed beside RecordCount().
    const double raw = EngineMs(DM->DB, list, Runs, rows);
    const double open = times.openMs;
    const double screen = times.screenMs;
    std::printf("rows %d (engine %d), first screen %d rows, calculated %s\n", list.RecordCount(), rows, Screen,
                qPrintable(texts.join(QStringLiteral(", "))));
    std::printf("raw engine stepping           %8.1f ms\n", raw);
    std::printf("list open                     %8.1f ms   ratio to raw %.2f\n", open, open / raw);
    // The share credited to keeping order is the difference of two medians, so noise can make it
    // small or even negative.
    std::printf("  of which rows kept by %-6s %8.1f ms   (open unsorted %.1f ms, ratio %.2f)\n", qPrintable(index),
                open - unsorted, unsorted, unsorted / raw);
    std::printf("first screen's texts          %8.2f ms   (%.3f ms a row)\n", screen, screen / Screen);
    std::printf("open + first screen           %8.1f ms   ratio to raw %.2f (bench_dataset prints its own open ratio)\n",
                open + screen, (open + screen) / raw);
    std::printf("(checksum %lld)\n", times.seen);

    // The data module is deleted and its global cleared before exit.
    delete DM;
    DM = nullptr;
    return 0;
}
