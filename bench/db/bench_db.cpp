// Prepared inserts and a full select through db::Statement beside the raw C API on the same
// file: the cost of our layer over the engine.
#include "platform/db/database.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Rows inserted into each table per round; also the count behind the rows-per-second figures.
constexpr int Rows = 100000;
// The same non-ASCII name goes into every row, so each UTF-8 conversion does real work on both
// sides.
const QString Name = QStringLiteral("Иванов Пётр Сергеевич");

// Inserts into L inside one transaction, with the statement prepared once and its parameters bound
// by name on every row.
double layerInsert(db::Database& database)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tx(database);
    db::Statement ins(database, QStringLiteral("INSERT INTO L (Nm, N, Prc) VALUES (:pNm, :pN, :pPrc)"));
    for (int i = 0; i < Rows; ++i) {
        ins.bind(QStringLiteral("pNm"), Name);
        ins.bind(QStringLiteral("pN"), i);
        ins.bind(QStringLiteral("pPrc"), i * 0.5);
        ins.execute();
    }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

// Inserts into R by hand. The parameter indices are looked up once, before the loop.
double rawInsert(sqlite3* h)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO R (Nm, N, Prc) VALUES (:pNm, :pN, :pPrc)", -1, &st, nullptr);
    const int iNm = sqlite3_bind_parameter_index(st, ":pNm");
    const int iN = sqlite3_bind_parameter_index(st, ":pN");
    const int iPrc = sqlite3_bind_parameter_index(st, ":pPrc");
    for (int i = 0; i < Rows; ++i) {
        const QByteArray nm = Name.toUtf8();  // the caller holds text as QString too
        // SQLITE_TRANSIENT makes the engine copy the bytes, so nm can be freed at the end of the
        // iteration.
        sqlite3_bind_text(st, iNm, nm.constData(), nm.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, iN, i);
        sqlite3_bind_double(st, iPrc, i * 0.5);
        sqlite3_step(st);
        // The reset is needed before the statement can be stepped again. Bindings survive a reset,
        // but all three are rebound each row anyway.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return t.nsecsElapsed() / 1e6;
}

// The checksum adds ID, name length, N and the truncated price of each row. Because L and R hold
// the same rows, it must match rawSelect.
double layerSelect(db::Database& database, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    db::Statement st(database, QStringLiteral("SELECT ID, Nm, N, Prc FROM L"));
    while (st.step()) {
        checksum += st.int64(0) + st.text(1).size() + st.int64(2);
        checksum += static_cast<qint64>(st.real(3));
    }
    return t.nsecsElapsed() / 1e6;
}

// The same through the typeless reads that datasets use (a QVariant per value).
double layerSelectVariant(db::Database& database, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    db::Statement st(database, QStringLiteral("SELECT ID, Nm, N, Prc FROM L"));
    while (st.step()) {
        checksum += st.value(0).toLongLong() + st.value(1).toString().size() + st.value(2).toLongLong();
        checksum += static_cast<qint64>(st.value(3).toDouble());
    }
    return t.nsecsElapsed() / 1e6;
}

double rawSelect(sqlite3* h, qint64& checksum)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT ID, Nm, N, Prc FROM R", -1, &st, nullptr);
    // The loop ends on SQLITE_DONE or on any error, since both differ from SQLITE_ROW.
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString nm =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
        checksum += sqlite3_column_int64(st, 0) + nm.size() + sqlite3_column_int64(st, 2);
        checksum += static_cast<qint64>(sqlite3_column_double(st, 3));
    }
    sqlite3_finalize(st);
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    db::Database database;
    database.create(dir.filePath(QStringLiteral("bench.mdb")), "bench-key");
    database.exec(
        QStringLiteral("CREATE TABLE L (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT COLLATE UNOCASE, N INTEGER, Prc REAL);"
                       "CREATE TABLE R (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT COLLATE UNOCASE, N INTEGER, Prc REAL);"));

    // Both run on the same connection and file; the raw side uses the engine's handle directly.
    // Each side runs three times in turns and keeps its best time, so caches favour neither.
    double li = 1e9, ri = 1e9, ls = 1e9, rs = 1e9, lv = 1e9;
    // The checksums are zeroed each round, so they hold the last round's sums, one pass of each
    // select.
    qint64 c1 = 0, c2 = 0, c3 = 0;
    for (int round = 0; round < 3; ++round) {
        // Both tables are emptied together. AUTOINCREMENT keeps counting across deletes, so round
        // two gives IDs 100,001 to 200,000 in both tables and the ID sums still match.
        database.exec(QStringLiteral("DELETE FROM L; DELETE FROM R;"));
        // The raw side runs before the layer in every round; only the best time of each is kept.
        ri = std::min(ri, rawInsert(database.handle()));
        li = std::min(li, layerInsert(database));
        c1 = c2 = c3 = 0;
        rs = std::min(rs, rawSelect(database.handle(), c2));
        ls = std::min(ls, layerSelect(database, c1));
        lv = std::min(lv, layerSelectVariant(database, c3));
    }

    std::printf("rows: %d\n", Rows);
    // Rows per second is Rows over milliseconds times 1000: 100,000 rows in 250 ms gives 400,000
    // rows/s.
    std::printf("insert  layer %8.1f ms (%9.0f rows/s)  raw %8.1f ms (%9.0f rows/s)  ratio %.2f\n", li, Rows / li * 1000, ri,
                Rows / ri * 1000, li / ri);
    std::printf("select  layer %8.1f ms (%9.0f rows/s)  raw %8.1f ms (%9.0f rows/s)  ratio %.2f\n", ls, Rows / ls * 1000, rs,
                Rows / rs * 1000, ls / rs);
    std::printf("select as QVariant %8.1f ms (%9.0f rows/s)  ratio to raw %.2f (aim <= 1.2)\n", lv, Rows / lv * 1000, lv / rs);
    std::printf("checksums %s\n", c1 == c2 && c2 == c3 ? "equal" : "DIFFER");
    // Exits with status 1 when the three selects disagree.
    return c1 == c2 && c2 == c3 ? 0 : 1;
}
