// A 100,000-row repair-like result (25 columns) opened into a dataset and shown through the
// model, beside the raw engine stepping the same rows: the cost of the dataset layer.
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int Rows = 100000;
const char* Select = "SELECT * FROM Dvc ORDER BY DvcID";

long residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * sysconf(_SC_PAGESIZE) : 0;
}

void createRows(db::Database& database)
{
    database.exec(QStringLiteral(
        "CREATE TABLE Dvc (DvcID INTEGER PRIMARY KEY AUTOINCREMENT, Dt DATETIME, N TEXT(50) COLLATE UNOCASE,"
        " SN TEXT(50) COLLATE UNOCASE, DvcNm TEXT(255) COLLATE UNOCASE, DmgNm TEXT(255) COLLATE UNOCASE,"
        " Nts TEXT COLLATE UNOCASE, LSts INTEGER, Wrnt INTEGER, DvcTp INTEGER, Brnd INTEGER, Cmpl TEXT(255) COLLATE UNOCASE,"
        " Mstr INTEGER, _Dt DATETIME, _Usr TEXT(50) COLLATE UNOCASE, WDsc REAL, TDsc REAL, WrntRpr YESNO,"
        " PNts TEXT COLLATE UNOCASE, DID INTEGER, WrntBgn DATETIME, WrntEnd DATETIME, Lbls TEXT(255) COLLATE UNOCASE,"
        " ChkDt DATETIME, Prc CURRENCY)"));
    db::Transaction tx(database);
    db::Statement ins(database, QStringLiteral(
        "INSERT INTO Dvc (Dt, N, SN, DvcNm, DmgNm, Nts, LSts, Wrnt, DvcTp, Brnd, Cmpl, Mstr, _Dt, _Usr, WDsc, TDsc,"
        " WrntRpr, PNts, DID, WrntBgn, WrntEnd, Lbls, ChkDt, Prc) VALUES (:Dt, :N, :SN, :DvcNm, :DmgNm, :Nts, :LSts,"
        " :Wrnt, :DvcTp, :Brnd, :Cmpl, :Mstr, :_Dt, :_Usr, :WDsc, :TDsc, :WrntRpr, :PNts, :DID, :WrntBgn, :WrntEnd,"
        " :Lbls, :ChkDt, :Prc)"));
    for (int i = 0; i < Rows; ++i) {
        const QString dt = QStringLiteral("2025-%1-%2 10:%3:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        ins.bind(QStringLiteral("Dt"), dt);
        ins.bind(QStringLiteral("N"), QString::number(i + 1));
        ins.bind(QStringLiteral("SN"), QStringLiteral("SN%1").arg(i * 7919));
        ins.bind(QStringLiteral("DvcNm"), QStringLiteral("Телефон Samsung Galaxy A%1").arg(i % 90));
        ins.bind(QStringLiteral("DmgNm"), QStringLiteral("Не включается"));
        ins.bind(QStringLiteral("Nts"), i % 3 ? QVariant() : QVariant(QStringLiteral("Клиент просил позвонить после обеда")));
        ins.bind(QStringLiteral("LSts"), 1 + i % 9);
        ins.bind(QStringLiteral("Wrnt"), 14);
        ins.bind(QStringLiteral("DvcTp"), 1 + i % 20);
        ins.bind(QStringLiteral("Brnd"), 1 + i % 50);
        ins.bind(QStringLiteral("Cmpl"), QStringLiteral("Без зарядного"));
        ins.bind(QStringLiteral("Mstr"), 1 + i % 5);
        ins.bind(QStringLiteral("_Dt"), dt);
        ins.bind(QStringLiteral("_Usr"), QStringLiteral("Admin"));
        ins.bind(QStringLiteral("WDsc"), 0.0);
        ins.bind(QStringLiteral("TDsc"), 5.0);
        ins.bind(QStringLiteral("WrntRpr"), i % 2);
        ins.bind(QStringLiteral("PNts"), QVariant());
        ins.bind(QStringLiteral("DID"), QVariant());
        ins.bind(QStringLiteral("WrntBgn"), dt);
        ins.bind(QStringLiteral("WrntEnd"), dt);
        ins.bind(QStringLiteral("Lbls"), QStringLiteral("1;3"));
        ins.bind(QStringLiteral("ChkDt"), dt);
        ins.bind(QStringLiteral("Prc"), 1000.5 + i % 100);
        ins.execute();
    }
    tx.commit();
}

// The engine alone: every column of every row read in its stored type.
double rawStepping(sqlite3* h, long long* checksum)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, Select, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    *checksum = sum;
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::Database database;
    database.create(dir.filePath(QStringLiteral("bench.mdb")), "bench-key");
    createRows(database);

    long long checksum = 0;
    rawStepping(database.handle(), &checksum);  // warm the page cache
    const double raw = rawStepping(database.handle(), &checksum);

    const long before = residentBytes();
    TQuery qr(&database, QStringLiteral("qrDvc"));
    qr.SetSQL(QString::fromLatin1(Select));
    QElapsedTimer t;
    t.start();
    qr.Open();
    const double open = t.nsecsElapsed() / 1e6;
    const long after = residentBytes();

    t.restart();
    TField& n = qr.FieldByName(QStringLiteral("N"));
    long long seen = 0;
    for (qr.First(); !qr.Eof(); qr.Next())
        seen += n.AsString().size();
    const double scroll = t.nsecsElapsed() / 1e6;

    // The model scrolled end to end as a view does it: one screen of 40 rows painted per step.
    t.restart();
    TDataSetModel model(qr);
    const int columns = model.columnCount();
    constexpr int Screen = 40;
    long long painted = 0;
    int screens = 0;
    for (int top = 0; top < model.rowCount(); top += Screen, ++screens)
        for (int r = top; r < qMin(top + Screen, model.rowCount()); ++r)
            for (int c = 0; c < columns; ++c)
                painted += model.data(model.index(r, c)).toString().size();
    const double paint = t.nsecsElapsed() / 1e6;

    std::printf("rows %d, columns %d\n", qr.RecordCount(), qr.FieldCount());
    std::printf("raw engine stepping          %8.1f ms\n", raw);
    std::printf("dataset open (load all rows) %8.1f ms   ratio to raw %.2f (aim <= 2)\n", open, open / raw);
    std::printf("dataset scroll end to end    %8.1f ms\n", scroll);
    std::printf("open + scroll                %8.1f ms   ratio to raw %.2f\n", open + scroll, (open + scroll) / raw);
    std::printf("model scrolled end to end    %8.1f ms   (%d screens of %d rows: %.2f ms a screen)\n", paint, screens,
                Screen, paint / screens);
    std::printf("memory per row               %8.0f bytes\n", double(after - before) / qr.RecordCount());
    std::printf("(checksums %lld %lld %lld)\n", checksum, seen, painted);
    return 0;
}
