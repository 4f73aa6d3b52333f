// A 100,000-row repair-like result (25 columns) opened into a dataset, read to its end, walked,
// shown through the model and closed, each beside the raw engine doing the same: the cost of
// the dataset layer.
#include "../benchfigures.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
using bench::median;
using bench::residentBytes;

// Rows inserted into Dvc. The memory-per-row figure divides by the query's RecordCount rather than
// by this constant.
constexpr int Rows = 100000;
// Each timed figure is the median of three runs. The close times also come to three: two from the
// loop and one after the model has been shown.
constexpr int Runs = 3;
// The same text is stepped by the raw side and set as the query's SQL, so both read the same rows
// in the same order.
const char* Select = "SELECT * FROM Dvc ORDER BY DvcID";

// Creates the 25-column table and fills it through one statement prepared once and rebound for
// every row.
void createRows(db::Database& database)
{
    database.exec(QStringLiteral(
        "CREATE TABLE Dvc (DvcID INTEGER PRIMARY KEY AUTOINCREMENT, Dt DATETIME, N TEXT(50) COLLATE UNOCASE,"
        " SN TEXT(50) COLLATE UNOCASE, DvcNm TEXT(255) COLLATE UNOCASE, DmgNm TEXT(255) COLLATE UNOCASE,"
        " Nts TEXT COLLATE UNOCASE, LSts INTEGER, Wrnt INTEGER, DvcTp INTEGER, Brnd INTEGER, Cmpl TEXT(255) COLLATE UNOCASE,"
        " Mstr INTEGER, _Dt DATETIME, _Usr TEXT(50) COLLATE UNOCASE, WDsc REAL, TDsc REAL, WrntRpr YESNO,"
        " PNts TEXT COLLATE UNOCASE, DID INTEGER, WrntBgn DATETIME, WrntEnd DATETIME, Lbls TEXT(255) COLLATE UNOCASE,"
        " ChkDt DATETIME, Prc CURRENCY)"));
    // The transaction wraps all 100,000 inserts so they commit once; without it the engine would
    // commit each insert on its own, which would make building the table far slower.
    db::Transaction tx(database);
    db::Statement ins(
        database,
        QStringLiteral(
            "INSERT INTO Dvc (Dt, N, SN, DvcNm, DmgNm, Nts, LSts, Wrnt, DvcTp, Brnd, Cmpl, Mstr, _Dt, _Usr, WDsc, TDsc,"
            " WrntRpr, PNts, DID, WrntBgn, WrntEnd, Lbls, ChkDt, Prc) VALUES (:Dt, :N, :SN, :DvcNm, :DmgNm, :Nts, :LSts,"
            " :Wrnt, :DvcTp, :Brnd, :Cmpl, :Mstr, :_Dt, :_Usr, :WDsc, :TDsc, :WrntRpr, :PNts, :DID, :WrntBgn, :WrntEnd,"
            " :Lbls, :ChkDt, :Prc)"));
    // Worked example for i = 13: month 1 + 13 % 12 = 2, day 1 + 13 % 28 = 14 and minute 13 % 60 =
    // 13, each padded to two digits, give "2025-02-14 10:13:00".
    for (int i = 0; i < Rows; ++i) {
        const QString dt = QStringLiteral("2025-%1-%2 10:%3:00")
                               .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0'));
        ins.bind(QStringLiteral("Dt"), dt);
        ins.bind(QStringLiteral("N"), QString::number(i + 1));
        ins.bind(QStringLiteral("SN"), QStringLiteral("SN%1").arg(i * 7919));
        ins.bind(QStringLiteral("DvcNm"), QStringLiteral("Телефон Samsung Galaxy A%1").arg(i % 90));
        ins.bind(QStringLiteral("DmgNm"), QStringLiteral("Не включается"));
        // Only rows where i % 3 is 0 get text, which is 33,334 of the 100,000 rows; the rest store
        // NULL.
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
        // Alternates 0 and 1 from row to row.
        ins.bind(QStringLiteral("WrntRpr"), i % 2);
        ins.bind(QStringLiteral("PNts"), QVariant());
        ins.bind(QStringLiteral("DID"), QVariant());
        ins.bind(QStringLiteral("WrntBgn"), dt);
        ins.bind(QStringLiteral("WrntEnd"), dt);
        ins.bind(QStringLiteral("Lbls"), QStringLiteral("1;3"));
        ins.bind(QStringLiteral("ChkDt"), dt);
        // Prices run from 1000.5 to 1099.5 and repeat every 100 rows.
        ins.bind(QStringLiteral("Prc"), 1000.5 + i % 100);
        ins.execute();
    }
    tx.commit();
}

// The engine alone: the first rows, or every row, with every column read in its stored type
// (texts as the engine's UTF-8 text), or turned into the text a grid paints.
enum class Cells { Stored, Painted };

// Times the prepare, the stepping and the finalize together. The checksum is written through the
// pointer so the caller can print it and every read counts as used.
double rawStepping(sqlite3* h, int rows, Cells cells, long long* checksum)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, Select, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    long long sum = 0;
    // A negative row count reads to the end. Otherwise the loop stops after that many rows, or
    // earlier when step no longer returns SQLITE_ROW.
    for (int n = 0; (rows < 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW; ++n) {
        for (int c = 0; c < columns; ++c) {
            if (cells == Cells::Painted) {
                // Painted mode reads every cell as text, so the engine turns numbers into text,
                // and then converts that text into a QString. A NULL cell gives a null pointer and
                // zero bytes and so adds 0.
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c))
                           .size();
                continue;
            }
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                // Floats are truncated toward zero: 1000.5 adds 1000.
                sum += static_cast<long long>(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                // Adds the byte count plus one for a non-null text pointer: "1;3" adds 4.
                sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    *checksum = sum;
    return t.nsecsElapsed() / 1e6;
}

// Times any callable, in milliseconds with fractions.
template <typename F>
double ms(F&& step)
{
    QElapsedTimer t;
    t.start();
    step();
    return t.nsecsElapsed() / 1e6;
}

// The ratio is the dataset time over the raw time: 130 ms against 100 ms prints 1.30, to read
// against the aim.
void line(const char* what, double dataset, double raw, const char* aim)
{
    std::printf("%-34s %9.1f ms   raw engine %8.1f ms   ratio %6.2f   %s\n", what, dataset, raw, dataset / raw, aim);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::Database database;
    // The database lives in the temporary folder, which QTemporaryDir removes when it is destroyed
    // at the end of main.
    database.create(dir.filePath(QStringLiteral("bench.mdb")), "bench-key");
    createRows(database);

    long long checksum = 0;
    // This untimed pass reads every row, so the first timed run does not alone pay for the first
    // reads from disk.
    rawStepping(database.handle(), -1, Cells::Stored, &checksum);  // warm the page cache
    // Each time is the median of a few runs: the machine is shared. The memory is that of the
    // first run, before any list was freed.
    std::vector<double> rawFirsts, rawAlls, opens, fetches, closes;
    // One query object is opened and closed on every run, so each run reuses its settings.
    TQuery qr(&database, QStringLiteral("qrDvc"));
    qr.SetSQL(QString::fromLatin1(Select));
    long memory = 0;
    for (int run = 0; run < Runs; ++run) {
        // The raw side reads exactly the count the printout names as the first packet, to set
        // beside Open.
        rawFirsts.push_back(rawStepping(database.handle(), TSqlDataSet::DefaultPacketRecords, Cells::Stored, &checksum));
        rawAlls.push_back(rawStepping(database.handle(), -1, Cells::Stored, &checksum));
        // Resident memory is sampled before Open and again after FetchAll, only on run 0. The
        // figure is therefore the growth caused by the fetched rows.
        const long before = residentBytes();
        opens.push_back(ms([&] { qr.Open(); }));
        fetches.push_back(ms([&] { qr.FetchAll(); }));
        if (run == 0)
            memory = residentBytes() - before;
        // The last run is left open so the walk and the model below see the fetched rows. Its
        // close is timed at the end instead, which keeps the count of close times at Runs.
        if (run + 1 < Runs)
            closes.push_back(ms([&] { qr.Close(); }));
    }
    const double rawFirst = median(rawFirsts), rawAll = median(rawAlls), open = median(opens), fetch = median(fetches);
    long long rawText = 0;
    // The painted-mode raw time is the limit for the model, which also turns every cell into text.
    const double rawPaint = rawStepping(database.handle(), -1, Cells::Painted, &rawText);

    // Walking the list as a rule does, one field read per row.
    TField& n = qr.FieldByName(QStringLiteral("N"));
    long long seen = 0;
    const double walk = ms([&] {
        for (qr.First(); !qr.Eof(); qr.Next())
            seen += n.AsString().size();
    });

    // The model scrolled end to end as a view does it: one screen of 40 rows painted per step.
    TDataSetModel model(qr);
    const int columns = model.columnCount();
    constexpr int Screen = 40;
    long long painted = 0;
    int screens = 0;
    const double paint = ms([&] {
        // Counts screens for the per-screen figure: 100,000 rows in steps of 40 give 2,500
        // screens.
        for (int top = 0; top < model.rowCount(); top += Screen, ++screens)
            for (int r = top; r < qMin(top + Screen, model.rowCount()); ++r)
                for (int c = 0; c < columns; ++c)
                    painted += model.data(model.index(r, c)).toString().size();
    });
    // Read while the rows are still open; it is the divisor for memory per row.
    const int rows = qr.RecordCount();
    closes.push_back(ms([&] { qr.Close(); }));
    const double close = median(closes);

    // Reading on demand from a fresh open to the end, walking forward.
    const double openWalk = ms([&] {
        // A freshly opened query starts at its first row, so this walk needs no call to First.
        qr.Open();
        for (; !qr.Eof(); qr.Next())
            seen += n.AsString().size();
    });
    qr.Close();

    std::printf("rows %d, columns %d, first packet %d rows\n", rows, qr.FieldCount(), TSqlDataSet::DefaultPacketRecords);
    line("open (first packet)", open, rawFirst, "(the engine's first rows)");
    line("full fetch", fetch, rawAll, "(aim <= 1.3)");
    line("open and walk forward to the end", openWalk, rawAll, "");
    line("walk the read list (First..Eof)", walk, rawAll, "");
    line("model scrolled end to end", paint, rawPaint, "(every cell's text; aim <= 2)");
    std::printf("%-34s %9.2f ms a screen of %d rows\n", "", paint / screens, Screen);
    std::printf("%-34s %9.1f ms\n", "close (release the rows)", close);
    // Example: a growth of 15,000,000 bytes over 100,000 rows prints 150.
    std::printf("%-34s %9.0f bytes (aim <= 170)\n", "memory per row", double(memory) / rows);
    // Every total is printed so none of the timed reads can be treated as unused.
    std::printf("(checksums %lld %lld %lld %lld)\n", checksum, rawText, seen, painted);
    return 0;
}
