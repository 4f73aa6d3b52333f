// The journal of all money (qrCshAll) over 100,000 money rows spread over repairs, warehouse
// documents (some of them a repair's) and rows of a client only: opening it and computing the
// texts of its first screen (operation, document number, client, purpose, audit), beside the
// raw engine stepping the same statement with every column read, which is the limit.
#include "common/benchprogram.h"
#include "common/enginetiming.h"
#include "core/databasefile.h"
#include "core/dm/money.h"
#include "core/frm_dm.h"
#include "core/gunit.h"
#include "core/schema.h"
#include "core/usrprm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// Money rows in Csh, split over repairs, documents and clients by i % 10 in generate().
constexpr int MoneyRowCount = 100000;
// Clients referenced as 1 + i % ClientCount, giving 1 to 3000.
constexpr int ClientCount = 3000;
// Repairs referenced as 1 + i % RepairCount by documents and money rows.
constexpr int RepairCount = 20000;
// Warehouse documents referenced as 1 + i % DocumentCount by money rows.
constexpr int DocumentCount = 10000;
// How many rows of the opened journal get their texts computed.
constexpr int Screen = 40;
// Passed both to ListOpenAndScreenMs and to EngineMs.
constexpr int Runs = 5;

// Month, day, hour and minute all cycle with i, so i = 13 gives "2025-02-14 13:13:00"; days stop
// at 28, so every date exists in every month.
QString dateText(int i)
{
    return QStringLiteral("2025-%1-%2 %3:%4:00")
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .arg(i % 24, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

void generate(db::Database& database)
{
    // All inserts share one transaction, committed at the end.
    db::Transaction tx(database);
    // Four payment purposes, referenced as 1 + i % 4 by the money rows.
    database.exec(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES ('Запчасти'), ('Работы'), ('Поставка'), ('Прочее')"));
    db::Statement client(database, QStringLiteral("INSERT INTO Clnt (Nm, Tel, BLst) VALUES (:pNm, :pTel, 0)"));
    for (int i = 0; i < ClientCount; ++i) {
        client.bind(QStringLiteral("pNm"), QStringLiteral("Клиент %1").arg(i + 1));
        client.bind(QStringLiteral("pTel"), QStringLiteral("+7 900 %1").arg(i, 7, 10, QLatin1Char('0')));
        client.execute();
        // execute() then reset() lets the same prepared statement take the next row's binds.
        client.reset();
    }
    db::Statement repair(database, QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, Mstr, SubDiv, LSts, WrntRpr) "
                                                  "VALUES (:pDt, :pN, :pC, 1, 1, 1, 1, 1, 0)"));
    for (int i = 0; i < RepairCount; ++i) {
        repair.bind(QStringLiteral("pDt"), dateText(i));
        repair.bind(QStringLiteral("pN"), QString::number(i + 1));
        repair.bind(QStringLiteral("pC"), 1 + i % ClientCount);
        repair.execute();
        repair.reset();
    }
    // Postings with a supplier, and write-offs to a repair.
    db::Statement doc(
        database, QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO, Dvc, Clnt) VALUES (:pDt, :pN, :pI, :pO, :pDvc, :pC)"));
    for (int i = 0; i < DocumentCount; ++i) {
        // Odd i gives a write-off with outgoing warehouse 1 and a repair; even i gives a posting
        // with incoming warehouse 1 and a client.
        const bool toRepair = i % 2;
        doc.bind(QStringLiteral("pDt"), dateText(i));
        doc.bind(QStringLiteral("pN"), QStringLiteral("S-%1").arg(i + 1));
        doc.bind(QStringLiteral("pI"), toRepair ? QVariant() : QVariant(1));
        doc.bind(QStringLiteral("pO"), toRepair ? QVariant(1) : QVariant());
        doc.bind(QStringLiteral("pDvc"), toRepair ? QVariant(1 + i % RepairCount) : QVariant());
        doc.bind(QStringLiteral("pC"), toRepair ? QVariant() : QVariant(1 + i % ClientCount));
        doc.execute();
        doc.reset();
    }
    // Six rows in ten belong to a repair, three to a document, one to a client only.
    db::Statement money(database, QStringLiteral("INSERT INTO Csh (Dt, Amt, DestPay, Nts, Dvc, TMCDoc, Clnt, _Dt, _Usr) "
                                                 "VALUES (:pDt, :pA, :pDP, :pNts, :pDvc, :pDoc, :pC, :pDt, 'Admin')"));
    for (int i = 0; i < MoneyRowCount; ++i) {
        // Kinds 0–5 carry an amount from 100 to 5099, the others from −50 to −3049; for example, i
        // = 7 is kind 7, amount −57, document 8.
        const int kind = i % 10;
        money.bind(QStringLiteral("pDt"), dateText(i));
        money.bind(QStringLiteral("pA"), kind < 6 ? 100.0 + i % 5000 : -(50.0 + i % 3000));
        money.bind(QStringLiteral("pDP"), 1 + i % 4);
        // Notes of the same shape as repair payments, with the number varying by row.
        money.bind(QStringLiteral("pNts"), QStringLiteral("№ %1 (01.02.2025) - Работы").arg(i % RepairCount + 1));
        money.bind(QStringLiteral("pDvc"), kind < 6 ? QVariant(1 + i % RepairCount) : QVariant());
        money.bind(QStringLiteral("pDoc"), kind >= 6 && kind < 9 ? QVariant(1 + i % DocumentCount) : QVariant());
        money.bind(QStringLiteral("pC"), kind == 9 ? QVariant(1 + i % ClientCount) : QVariant());
        money.execute();
        money.reset();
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
    std::printf("generated %d money rows in %.1f s\n", MoneyRowCount, seconds);
    // Must come before DMMoney is used; the journal below is a query of that module.
    ConnectBenchDataModule();

    TQuery& journal = DMMoney->qrCshAll;
    // Medians of the open and of the first screen; seen is a checksum of the computed texts,
    // printed at the end.
    const TListTimes times = ListOpenAndScreenMs(journal, Runs, Screen);
    int rows = 0;
    // rows receives the engine's row count, printed beside RecordCount() so the two can be
    // compared.
    const double raw = EngineMs(DM->DB, journal, Runs, rows);
    const double open = times.openMs;
    const double screen = times.screenMs;
    std::printf("rows %d (engine %d), first screen %d rows of %d columns\n", journal.RecordCount(), rows, Screen,
                int(journal.Fields().size()));
    std::printf("raw engine stepping           %8.1f ms\n", raw);
    // Above 1 means the dataset's open costs more than stepping the statement raw.
    std::printf("journal open                  %8.1f ms   ratio to raw %.2f\n", open, open / raw);
    std::printf("first screen's texts          %8.2f ms   (%.3f ms a row)\n", screen, screen / Screen);
    std::printf("open + first screen           %8.1f ms   ratio to raw %.2f (bench_dataset prints its own open ratio)\n",
                open + screen, (open + screen) / raw);
    std::printf("(checksum %lld)\n", times.seen);

    // The data module is deleted and its global cleared before exit.
    delete DM;
    DM = nullptr;
    return 0;
}
