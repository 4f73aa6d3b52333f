// The availability report ("5. Наличие на складе") over 20,000 goods in five warehouses: the
// time to build its cross table qrRpt5 (the source query read and pivoted into one row a goods
// item, one column a warehouse), beside the engine stepping the source query alone, which is
// the limit; printed as a ratio.
#include "common/benchprogram.h"
#include "common/enginetiming.h"
#include "documents/frm_rdm.h"
#include "documents/prnchoices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int GoodsCount = 20000;
constexpr int WarehouseCount = 5;
constexpr int RowsPerDocument = 200;
constexpr int Runs = 5;

void generate(db::Database& database)
{
    db::Transaction tx(database);
    for (int i = 2; i <= WarehouseCount; ++i)
        database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад %1')").arg(i));
    db::Statement goods(database,
                        QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (0, 0, :pNm, :pArt, 0)"));
    for (int i = 0; i < GoodsCount; ++i) {
        goods.bind(QStringLiteral("pNm"), QStringLiteral("Товар %1").arg(i, 5, 10, QLatin1Char('0')));
        goods.bind(QStringLiteral("pArt"), QStringLiteral("A-%1").arg(i));
        goods.execute();
        goods.reset();
    }
    // Each goods item is received into two warehouses and partly issued from one of them.
    db::Statement doc(database,
                      QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO) VALUES ('2025-05-01 10:00:00', :pN, :pI, :pO)"));
    db::Statement row(
        database, QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pD, :pT, :pQ, 10, 15, 1)"));
    int document = 0;
    const auto movement = [&](int goodsKey, const QVariant& in, const QVariant& out, double quantity, int index) {
        if (index % RowsPerDocument == 0) {
            doc.bind(QStringLiteral("pN"), QStringLiteral("D-%1").arg(index));
            doc.bind(QStringLiteral("pI"), in);
            doc.bind(QStringLiteral("pO"), out);
            doc.execute();
            doc.reset();
            document = int(database.lastInsertId());
        }
        row.bind(QStringLiteral("pD"), document);
        row.bind(QStringLiteral("pT"), goodsKey);
        row.bind(QStringLiteral("pQ"), quantity);
        row.execute();
        row.reset();
    };
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < GoodsCount; ++i) {
            const int warehouse = 1 + (i + pass) % WarehouseCount;
            movement(i + 1, pass < 2 ? QVariant(warehouse) : QVariant(), pass < 2 ? QVariant() : QVariant(1 + i % WarehouseCount),
                     pass < 2 ? 5 : 2, pass * GoodsCount + i);
        }
    tx.commit();
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const double seconds = MakeBenchDatabase(dir.path(), generate);
    std::printf("generated %d goods in %d warehouses in %.1f s\n", GoodsCount, WarehouseCount, seconds);
    ConnectBenchDataModule();
    auto* rdm = new TRDM;
    RDM = rdm;
    QList<int> warehouses;
    for (int i = 1; i <= WarehouseCount; ++i)
        warehouses << i;

    std::vector<double> builds;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        rdm->BuildRpt5(warehouses);
        builds.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double build = bench::median(builds);
    const int tableRows = rdm->qrRpt5->RecordCount();
    const int columns = rdm->qrRpt5->FieldCount();

    // The limit: the source query alone, stepped by the engine with its parameters bound.
    int sourceRows = 0;
    rdm->qrRpt5_Src.ParamByName(QStringLiteral("pIgnFlgs")).Value = false;
    const double source = EngineMs(DM->DB, rdm->qrRpt5_Src, Runs, sourceRows);
    std::printf("source rows %d, cross table %d rows of %d columns\n", sourceRows, tableRows, columns);
    std::printf("source query stepped (limit)  %8.1f ms\n", source);
    std::printf("qrRpt5 built                  %8.1f ms   ratio to the limit %.2f\n", build, build / source);

    delete rdm;
    delete DM;
    DM = nullptr;
    return 0;
}
