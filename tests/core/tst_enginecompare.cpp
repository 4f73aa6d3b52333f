// The two engines side by side: the same statement, on a new database of the program in a file
// and on the test server, gives the same value of the same kind: the Jet functions, the text
// comparison (case and Ё), the numbering of repairs and documents, money and dates to the
// second, blobs byte for byte. Each case also names the value it must give.
#include "testserver.h"

#include "core/docnumbering.h"
#include "core/lineamount.h"
#include "core/schema.h"
#include "platform/clock.h"
#include "platform/currency.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A value as the case writes it: "I:5" an integer, "R:0.12" a real (its shortest text), "T:abc"
// a text, "B:<hex>" a blob, "N" Null.
QString shown(const QVariant& v)
{
    // Null is tested before the type, so an integer column with no value shows as N rather than
    // I:0.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("N");
    switch (v.typeId()) {
    // Both integer widths show as I, so an engine giving a 32-bit int and one giving a 64-bit int
    // still agree.
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QStringLiteral("I:") + QString::number(v.toLongLong());
    case QMetaType::Double:
        // The shortest text that reads back as the same double, so 0.125 rounded to two places
        // shows as R:0.12 and 5000000.00 as R:5e+06.
        return QStringLiteral("R:") + QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        // Lower-case hex, so the bytes 00 ff 5c show as B:00ff5c.
        return QStringLiteral("B:") + QString::fromLatin1(v.toByteArray().toHex());
    default:
        // Every other type, dates included, falls back to its text.
        return QStringLiteral("T:") + v.toString();
    }
}

// Each column goes through shown, with cells joined by commas and rows by '|'. The money case thus
// reads "R:12345678.5,R:-0.5,R:12345678.9999", and a result with no rows is an empty string.
QString rows(db::Connection& c, const QString& sql, const QVariantMap& params = {})
{
    const std::unique_ptr<db::Cursor> st = c.newCursor(sql);
    // Every map entry is bound under its key, which the cases write without a colon.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st->bind(it.key(), it.value());
    QStringList out;
    while (st->step()) {
        QStringList cells;
        for (int i = 0; i < st->columnCount(); ++i)
            cells << shown(st->value(i));
        out << cells.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('|'));
}

}  // namespace

// Keeps one database in a file and one on the test server, both built with the program's schema,
// and runs every case on the two.
class TestEngineCompare : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the server database that m_server connects to, so it stays alive as long as the test
    // object does.
    std::unique_ptr<testserver::Database> m_serverDb;
    db::Database m_file;
    db::Database m_server;

    // Runs on both engines: what each gives must be what the case expects.
    void compare(const QString& sql, const QVariantMap& params, const QString& expected)
    {
        // Both engines run before any check, so the warning can show both results.
        const QString file = rows(m_file, sql, params);
        const QString server = rows(m_server, sql, params);
        // The warning comes before the checks because the first failing QCOMPARE returns, which
        // would hide the server's result.
        if (file != expected || server != expected)
            qWarning().noquote() << sql << "\n  file:  " << file << "\n  server:" << server << "\n  wanted:" << expected;
        QCOMPARE(file, expected);
        QCOMPARE(server, expected);
    }

    template <typename Action>
    void onBoth(const Action& action)
    {
        // The file always runs first. Cases that index their results by an engine counter rely on
        // slot 0 being the file and slot 1 the server.
        action(m_file);
        action(m_server);
    }

private slots:
    void initTestCase()
    {
        // This test compares with the server: without one it fails, it never passes unrun.
        QVERIFY2(testserver::Active(), "VLBRK_TEST_SERVER is not set: run it through ctest (label pg)");
        // The file database lives in the temporary folder, which is removed with the test object.
        const QString path = m_dir.filePath(QStringLiteral("vlbrk.mdb"));
        CreateDatabase(path, "compare");
        m_file.open(path, "compare");
        // The line amount cases call LineAmount on the file connection, so it is registered there
        // before any case runs.
        RegisterLineAmount(m_file);
        m_serverDb = std::make_unique<testserver::Database>();
        m_server.connect(m_serverDb->Params());
        CreateSchemaAndFirstRows(m_server);
        // The twelve clients give the counts the cases expect: Иванов Пётр in two cases of
        // letters, Ёлкин and елкин, Latin names, a quote, a percent sign, and ю and Я for the
        // order of late Cyrillic letters. BLst is 0 on each, so the "nz number or text" case
        // counts all 12.
        onBoth([](db::Database& d) {
            d.exec(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Иванов Пётр', 0), ('иванов петр', 0), ('ПЕТРОВ', 0), "
                                  "('Ёлкин', 0), ('елкин', 0), ('apple', 0), ('Banana', 0), ('Яшин', 0), ('O''Brien', 0), "
                                  "('50% скидка', 0), ('Zed', 0), ('юла', 0)"));
        });
    }

    void cleanupTestCase()
    {
        m_file.close();
        m_server.close();
        SetCurrentDateTimeForTests(QDateTime());
    }

    void values_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;
        // Texts are read as UTF-8, so Cyrillic statements and expectations survive, and params
        // default to none.
        auto add = [&](const char* name, const char* sql, const char* expected, const QVariantMap& params = {}) {
            QTest::newRow(name) << QString::fromUtf8(sql) << params << QString::fromUtf8(expected);
        };
        // Jet functions
        add("iif true", "SELECT IIf(1 > 0, 'a', 'b')", "T:a");
        // A Null condition picks the false branch.
        add("iif null", "SELECT IIf(NULL, 'a', 'b')", "T:b");
        // Any nonzero number is true, and 0 is false.
        add("iif number", "SELECT IIf(2, 10, 20)", "I:10");
        add("iif zero", "SELECT IIf(0, 10, 20)", "I:20");
        add("nz null", "SELECT Nz(NULL, 5)", "I:5");
        add("nz value", "SELECT Nz(3, 5)", "I:3");
        add("nz text", "SELECT Nz(:p, 'none')", "T:none", {{"p", QVariant()}});
        add("ifnull", "SELECT IFNULL(NULL, 'x')", "T:x");
        // A number with a text for its Null is a text, as the filters' Nz(Dvc.SubDiv, '') LIKE :p take it.
        add("nz number or text", "SELECT count(*) FROM Clnt WHERE Nz(BLst, '') LIKE '0'", "I:12");
        add("nz no number, a text", "SELECT Nz(Max(BLst), '') FROM Clnt WHERE Nm = 'nobody'", "T:");
        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. With
        // places, 0.125 gives 0.12 but 0.135 gives 0.14.
        add("round tie down", "SELECT Round(2.5)", "R:2");
        add("round tie up", "SELECT Round(3.5)", "R:4");
        add("round 0.125", "SELECT Round(0.125, 2)", "R:0.12");
        add("round 0.135", "SELECT Round(0.135, 2)", "R:0.14");
        // As a double, 2.675 lies just below 2.675, yet both engines must give 2.68, whether it is
        // a literal or bound.
        add("round 2.675", "SELECT Round(2.675, 2)", "R:2.68");
        add("round negative tie", "SELECT Round(-2.5)", "R:-2");
        // -0.004 must come back as R:0, not as a negative zero.
        add("round small negative", "SELECT Round(-0.004, 2)", "R:0");
        // 5000000.005 is a tie at two places and goes to the even 5000000.00.
        add("round large tie", "SELECT Round(5000000.005, 2)", "R:5e+06");
        // Negative places round to the left of the point: 1250 is a tie at hundreds and goes to
        // the even 1200.
        add("round to hundreds", "SELECT Round(1250.0, -2)", "R:1200");
        add("round bound double", "SELECT Round(:p, 2)", "R:2.68", {{"p", 2.675}});
        // Any number of places gives one result on both; none past the largest double.
        add("round many places", "SELECT Round(1.5, 400)", "R:1.5");
        add("round to far left", "SELECT Round(1234.5, -400)", "R:0");
        // 4294967298 is past a 32-bit int. The places must not wrap, so the value stays 123.456.
        add("round bound places past int", "SELECT Round(:p, :n)", "R:123.456", {{"p", 123.456}, {"n", qint64(4294967298)}});
        // Rounding the largest double up at -307 places would pass it, so the result is Null.
        add("round up past the largest double", "SELECT Round(:p, -307)", "N", {{"p", 1.7976931348623157e308}});
        // Rounding the largest 64-bit integer to tens would pass it, so the result is Null.
        add("round huge whole to tens", "SELECT Round(9223372036854775807, -1)", "N");
        add("round integer", "SELECT Round(7)", "I:7");
        add("round null", "SELECT Round(NULL, 2)", "N");
        // Int floors (-1.5 gives -2), Fix cuts toward zero (-1.5 gives -1), and CLng sends halves
        // to the even neighbour (2.5 gives 2, 3.5 gives 4).
        add("int", "SELECT Int(-1.5)", "I:-2");
        add("fix", "SELECT Fix(-1.5)", "I:-1");
        add("clng tie", "SELECT CLng(2.5)", "I:2");
        add("clng up", "SELECT CLng(3.5)", "I:4");
        // A value past any integer gives Null rather than a wrapped number.
        add("int huge", "SELECT Int(:p)", "N", {{"p", 1e300}});
        // CAST to a number reads it as the file does: a fraction cut, a text's leading number or 0.
        add("cast fraction", "SELECT CAST(3.7 AS INTEGER)", "I:3");
        add("cast negative fraction", "SELECT CAST(-3.7 AS INTEGER)", "I:-3");
        add("cast bound fraction", "SELECT CAST(:p AS INTEGER)", "I:3", {{"p", 3.7}});
        add("cast fraction text", "SELECT CAST('3.7' AS INTEGER)", "I:3");
        add("cast empty text", "SELECT CAST('' AS INTEGER)", "I:0");
        add("cast bound empty text", "SELECT CAST(:p AS INTEGER)", "I:0", {{"p", QString()}});
        // In " 12ab" the leading space is skipped and 12 is read up to the first letter; adding 1
        // gives 13.
        add("cast bound text", "SELECT CAST(:p AS INTEGER) + 1", "I:13", {{"p", QStringLiteral(" 12ab")}});
        // The sign is read, and reading stops at the second '-'.
        add("cast signed text", "SELECT CAST('-42-7' AS INT)", "I:-42");
        // An integer read stops at 'e', so '1e3' is 1, while the REAL cast below reads '2.5e1x' as
        // 25.
        add("cast exponent text", "SELECT CAST('1e3' AS INTEGER)", "I:1");
        add("cast word", "SELECT CAST('abc' AS INTEGER)", "I:0");
        add("cast null", "SELECT CAST(NULL AS INTEGER)", "N");
        // The earliest money row is 2024-01-31 23:59:59, and its leading number is the year.
        add("cast date", "SELECT CAST(Dt AS INTEGER) FROM Csh WHERE Nts = 'money' ORDER BY Dt LIMIT 1", "I:2024");
        // InStr finds '-' at 3, Left takes 2 characters, and '12' casts to 12.
        add("cast key part", "SELECT CAST([Left]('12-7', InStr('12-7', '-') - 1) AS INTEGER)", "I:12");
        add("cast real text", "SELECT CAST('2.5e1x' AS REAL)", "R:25");
        add("cast real empty", "SELECT CAST('' AS REAL)", "R:0");
        add("cast real whole", "SELECT CAST(7 AS REAL)", "R:7");
        add("cdbl", "SELECT CDbl(3)", "R:3");
        // 1.23445 is cut to four decimals, and the tie goes to the even 4.
        add("ccur", "SELECT CCur(:p)", "R:1.2344", {{"p", 1.23445}});
        add("cstr number", "SELECT CStr(12)", "T:12");
        add("cstr real", "SELECT CStr(:p)", "T:12.5", {{"p", 12.5}});
        add("chr", "SELECT Chr(65)", "T:A");
        add("ucase", "SELECT UCase('ёж and Ы')", "T:ЁЖ AND Ы");
        add("lcase", "SELECT LCase('ЁЖ AND Ы')", "T:ёж and ы");
        // Len counts characters, not UTF-8 bytes: six for Привет.
        add("len", "SELECT Len('Привет')", "I:6");
        add("left", "SELECT [Left]('Привет', 3)", "T:При");
        // A negative length gives an empty text, not an error.
        add("left negative", "SELECT [Left]('Привет', -1)", "T:");
        add("right", "SELECT [Right]('Привет', 2)", "T:ет");
        add("mid", "SELECT Mid('Привет', 2, 3)", "T:рив");
        add("mid open", "SELECT Mid('Привет', 4)", "T:вет");
        // InStr ignores letter case, counts from 1 and gives 0 when the text is absent. The
        // three-argument form starts at the given place, so it finds the second b at 5.
        add("instr", "SELECT InStr('Привет', 'ИВ')", "I:3");
        add("instr absent", "SELECT InStr('abc', 'x')", "I:0");
        add("instr from", "SELECT InStr(3, 'abcabc', 'b')", "I:5");
        add("instr cr", "SELECT InStr('abc' || Chr(13) || 'def', Chr(13))", "I:4");
        // All date-part cases take the same moment, 2024-02-29 10:11:12.
        add("year", "SELECT Year(:p)", "I:2024", {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        add("month", "SELECT Month(:p)", "I:2", {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        add("day", "SELECT Day(:p)", "I:29", {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        add("hour", "SELECT Hour(:p)", "I:10", {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        add("minute", "SELECT Minute(:p)", "I:11", {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        add("datevalue", "SELECT DateValue(:p)", "T:2024-02-29 00:00:00",
            {{"p", QDateTime(QDate(2024, 2, 29), QTime(10, 11, 12))}});
        // Now and Date read the clock that values sets for every row.
        add("now", "SELECT Now()", "T:2025-03-04 05:06:07");
        add("date", "SELECT Date()", "T:2025-03-04 00:00:00");
        // 123.45 × 10 = 1234.5, and less 10 percent this gives 1111.05.
        add("line amount", "SELECT LineAmount(:pPrc, :pQnt, :pDsc)", "R:1111.05",
            {{"pPrc", 123.45}, {"pQnt", 10.0}, {"pDsc", 10}});
        // 0.05 less 50 percent is 0.025, a tie that goes to the even 0.02.
        add("line amount tie", "SELECT LineAmount(0.05, 1, 50)", "R:0.02");
        add("line product", "SELECT LineAmount(:pPrc, :pQnt)", "R:0.3333", {{"pPrc", 0.3333}, {"pQnt", 1.0}});
        // Null arguments give 0, not Null.
        add("line amount nulls", "SELECT LineAmount(NULL, 2, NULL)", "R:0");
        // A result past the money range gives Null, whether it comes from a price of 1e15 or from
        // the product of the two large numbers.
        add("line amount beyond money", "SELECT LineAmount(1e15, 1, 0)", "N");
        add("line product beyond money", "SELECT LineAmount(900000000000000, 900000000000000)", "N");
        // Text comparison: letter case never counts, Ё is Е, in = and LIKE; the order ignores case.
        add("equal case", "SELECT count(*) FROM Clnt WHERE Nm = :p", "I:2", {{"p", QStringLiteral("ИВАНОВ ПЕТР")}});
        add("equal yo", "SELECT count(*) FROM Clnt WHERE Nm = :p", "I:2", {{"p", QStringLiteral("ЕЛКИН")}});
        // Every client except Ёлкин and елкин: 12 - 2 = 10.
        add("not equal", "SELECT count(*) FROM Clnt WHERE Nm <> :p", "I:10", {{"p", QStringLiteral("ёлкин")}});
        add("in list", "SELECT count(*) FROM Clnt WHERE Nm IN ('APPLE', 'banana')", "I:2");
        // Matches Иванов Пётр, иванов петр and ПЕТРОВ.
        add("like inner", "SELECT count(*) FROM Clnt WHERE Nm LIKE :p", "I:3", {{"p", QStringLiteral("%петр%")}});
        add("like yo", "SELECT count(*) FROM Clnt WHERE Nm LIKE :p", "I:2", {{"p", QStringLiteral("ёл%")}});
        add("like underscore", "SELECT count(*) FROM Clnt WHERE Nm LIKE '_PPLE'", "I:1");
        // The escaped percent is taken literally, so only '50% скидка' matches.
        add("like escaped percent", "SELECT count(*) FROM Clnt WHERE Nm LIKE :p ESCAPE '\\'", "I:1",
            {{"p", QStringLiteral("50\\%%")}});
        // Five names hold a Cyrillic н, so 7 of 12 remain; the Latin n in Banana and O'Brien is a
        // different letter.
        add("not like", "SELECT count(*) FROM Clnt WHERE Nm NOT LIKE '%н%'", "I:7");
        add("lookup with coalesce", "SELECT count(*) FROM Clnt WHERE Coalesce(Nm, '') = :p COLLATE UNOCASE", "I:1",
            {{"p", QStringLiteral("o'brien")}});
        // Case is ignored in the order. Ёлкин and елкин sort as equal and fall back to ClntID, and
        // Latin names come before Cyrillic ones. The escaped pattern leaves out the percent row.
        add("order", "SELECT Nm FROM Clnt WHERE Nm NOT LIKE '%\\%%' ESCAPE '\\' ORDER BY Nm, ClntID",
            "T:apple|T:Banana|T:O'Brien|T:Zed|T:Ёлкин|T:елкин|T:Иванов Пётр|T:иванов петр|T:ПЕТРОВ|T:юла|T:Яшин");
        // Names equal but for case keep ClntID ascending even though Nm sorts descending.
        add("order descending", "SELECT Nm FROM Clnt WHERE Nm LIKE 'и%' OR Nm LIKE 'я%' ORDER BY Nm DESC, ClntID",
            "T:Яшин|T:Иванов Пётр|T:иванов петр");
        // Nulls come first in an ascending order and last in a descending one, as on the file.
#define SOME_NULLS "(SELECT NULL AS v UNION ALL SELECT 'b' UNION ALL SELECT 'a' UNION ALL SELECT NULL) AS s"
        add("nulls first", "SELECT v FROM " SOME_NULLS " ORDER BY v", "N|N|T:a|T:b");
        add("nulls last descending", "SELECT v FROM " SOME_NULLS " ORDER BY v DESC", "T:b|T:a|N|N");
        // The inner sub-select keeps the first row of an ascending order, which is a Null, so the
        // count is 1.
        add("nulls first in a sub-select",
            "SELECT count(*) FROM (SELECT v FROM " SOME_NULLS " ORDER BY v ASC, Len(v) DESC LIMIT 1) AS f WHERE v IS NULL",
            "I:1");
#undef SOME_NULLS
        // IS with a bound Null matches all 12 clients, since none was given an Adr.
        add("nulls as values", "SELECT count(*) FROM Clnt WHERE Adr IS :p", "I:12", {{"p", QVariant()}});
        add("sub-select with no name", "SELECT count(*) FROM (SELECT Nm FROM Clnt WHERE Nm LIKE '%петр%')", "I:3");
        add("union with no name", "SELECT v FROM (SELECT 1 AS v UNION ALL SELECT 2) ORDER BY v DESC", "I:2|I:1");
        // LIMIT -1 means no limit, so offset 10 leaves the last 2 of the 12 clients.
        add("limit none", "SELECT count(*) FROM (SELECT Nm FROM Clnt ORDER BY ClntID LIMIT -1 OFFSET 10) AS s", "I:2");
        add("bracketed alias", "SELECT Min(ClntID) AS [Min-ID] FROM Clnt WHERE Nm = 'apple'", "I:6");
        // Money as the file keeps it: four decimals, exact in sums.
        add("money", "SELECT Sum(Amt), Min(Amt), Max(Amt) FROM Csh WHERE Nts = 'money'", "R:12345678.5,R:-0.5,R:12345678.9999");
        // 0.0001 × 3 less 7 percent rounds to 0. 12345678.9999 × 3 = 37037036.9997, and less 7
        // percent this is 34444444.409721, which rounds to 34444444.41.
        add("money line", "SELECT LineAmount(Amt, 3, 7) FROM Csh WHERE Nts = 'money' AND Amt > 0 ORDER BY Amt",
            "R:0|R:34444444.41");
        // Money and REAL joined to a text read as the file writes a REAL, whole sums as whole numbers.
        add("money joined to text", "SELECT Amt || 'x' FROM Csh WHERE Nts = 'money' ORDER BY Amt",
            "T:-0.5x|T:0.0001x|T:12345678.9999x");
        // The whole sum 1200 is written as "1200.0", as a REAL is written.
        add("whole money joined to text",
            "SELECT '=' || (Amt - Amt + 1200) || 'x' FROM Csh WHERE Nts = 'money' ORDER BY Amt LIMIT 1", "T:=1200.0x");
        // Sum/Sum and 1.0 are REAL and show ".0". Count and a sum of integers stay whole: 3 rows,
        // adding 2 each, give 6.
        add("real joined to text",
            "SELECT (Sum(Amt) / Sum(Amt)) || '/' || 1.0 || '/' || Count(*) || '/' || Sum(CshID - CshID + 2) "
            "FROM Csh WHERE Nts = 'money'",
            "T:1.0/1.0/3/6");
        add("money as its text", "SELECT CStr(Amt) FROM Csh WHERE Nts = 'money' ORDER BY Amt", "T:-0.5|T:0.0001|T:12345678.9999");
        // Dates to the second, compared and cut as on the file.
        add("dates", "SELECT Dt FROM Csh WHERE Nts = 'money' ORDER BY Dt",
            "T:2024-01-31 23:59:59|T:2024-02-01 00:00:00|T:2024-02-29 12:30:45");
        // From midnight on 31 January up to 00:00:00 on 1 February takes in the 23:59:59 row and
        // the midnight row, but not 29 February.
        add("dates between", "SELECT count(*) FROM Csh WHERE Dt BETWEEN :a AND :b", "I:2",
            {{"a", QDate(2024, 1, 31)}, {"b", QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0))}});
        add("date of", "SELECT date(Dt) FROM Csh WHERE Nts = 'money' ORDER BY Dt DESC LIMIT 1", "T:2024-02-29");
        add("latest date", "SELECT Max(Dt) FROM Csh WHERE Nts = 'money'", "T:2024-02-29 12:30:45");
        // Blobs byte for byte, an empty one apart from Null.
        add("blob", "SELECT Img FROM Lbl WHERE Nm = 'blob' ", "B:00010203fdfeff5c78");
        add("blob literal", "SELECT X'00fF5c'", "B:00ff5c");
        // An empty blob is stored with length zero, not as Null.
        add("empty blob", "SELECT length(Img) FROM Lbl WHERE Nm = 'empty'", "I:0");
        add("no blob", "SELECT Img FROM Lbl WHERE Nm = 'none'", "N");
    }
    void values()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        // The fixed clock is set on every row, so the Now and Date cases always see 2025-03-04
        // 05:06:07.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
        // values runs once per data row. The static flag stores the money and blob rows on both
        // engines on the first row only, so the counts do not grow from row to row.
        static bool stored = false;
        if (!stored) {
            stored = true;
            onBoth([](db::Database& d) {
                db::Statement money(d, QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES (:pDt, :pAmt, 'money')"));
                // Raw amounts are in ten-thousandths, as the money cases show: 123456789999 is
                // 12345678.9999, 1 is 0.0001 and -5000 is -0.5.
                const QList<QPair<QDateTime, Currency>> rows{
                    {QDateTime(QDate(2024, 2, 29), QTime(12, 30, 45)), Currency::fromRaw(123456789999)},
                    {QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)), Currency::fromRaw(1)},
                    {QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0)), Currency::fromRaw(-5000)}};
                for (const auto& row : rows) {
                    money.bind(QStringLiteral("pDt"), row.first);
                    money.bind(QStringLiteral("pAmt"), QVariant::fromValue(row.second));
                    money.execute();
                }
                db::Statement blob(d, QStringLiteral("INSERT INTO Lbl (Nm, Img) VALUES (:pNm, :pImg)"));
                blob.bind(QStringLiteral("pNm"), QStringLiteral("blob"));
                blob.bind(QStringLiteral("pImg"), QByteArray::fromHex("00010203fdfeff5c78"));
                blob.execute();
                blob.bind(QStringLiteral("pNm"), QStringLiteral("empty"));
                // A non-null empty array, kept apart from the Null stored next.
                blob.bind(QStringLiteral("pImg"), QByteArray(""));
                blob.execute();
                blob.bind(QStringLiteral("pNm"), QStringLiteral("none"));
                blob.bind(QStringLiteral("pImg"), QVariant());
                blob.execute();
            });
        }
        compare(sql, params, expected);
    }

    // Numbering: repairs from the shared counter, documents and orders by the statement that
    // stores them.
    void numbering()
    {
        // The year 2025 makes [YY] read 25.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 6, 15), QTime(12, 0)));
        QStringList numbers[2];
        int engine = 0;
        onBoth([&](db::Database& d) {
            // With the counter at 41 and four digits, the format gives R25-0041, then R25-0042,
            // and the counter ends at 43.
            d.exec(QStringLiteral(
                "UPDATE Cfg SET DocCntr = 41, Data = '[AutoNum]\r\nEnable=1\r\nFmt=R[YY]-[N]\r\nNumCharCnt=4\r\n'"));
            IniFile settings;
            numbers[engine] << GetNewDocN(d, settings) << GetNewDocN(d, settings);
            db::Statement doc(d, QStringLiteral("INSERT INTO TMCDoc (Dt, N) VALUES (:pDt, :pN)"));
            doc.bind(QStringLiteral("pDt"), CurrentDateTime());
            doc.bind(QStringLiteral("pN"), QVariant());
            // A document stored with a Null number gets "S-<key>" from the insert.
            const qint64 unnamed = doc.executeAndReadBackKey();
            doc.bind(QStringLiteral("pN"), QStringLiteral("П-1"));
            doc.executeAndReadBackKey();
            numbers[engine]
                << QStringLiteral("S-%1").arg(unnamed)
                << db::scalar(d, QStringLiteral("SELECT N FROM TMCDoc WHERE TMCDocID = :p"), {{"p", unnamed}}).toString()
                << db::scalar(d, QStringLiteral("SELECT N FROM TMCDoc ORDER BY TMCDocID DESC LIMIT 1")).toString()
                << db::scalar(d, QStringLiteral("SELECT DocCntr FROM Cfg")).toString();
            ++engine;
        });
        // Slots 2 and 3 are both numbers[0].at(2), so the stored number must be exactly "S-<key>".
        // The document stored with "П-1" keeps its own number.
        QCOMPARE(numbers[0], (QStringList{"R25-0041", "R25-0042", numbers[0].at(2), numbers[0].at(2), "П-1", "43"}));
        QCOMPARE(numbers[1], numbers[0]);
    }

    // Orders stored without a number are numbered "O-<key>" by the statement that stores them; a
    // database that lacks the numbering (or an index) gets it when its structure is brought up to
    // date, and the orders stored before it are numbered then.
    void orderNumbering()
    {
        QStringList numbers[2];
        int engine = 0;
        onBoth([&](db::Database& d) {
            db::Statement order(d, QStringLiteral("INSERT INTO Ord (Dt, N) VALUES (:pDt, :pN)"));
            order.bind(QStringLiteral("pDt"), QDateTime(QDate(2025, 6, 15), QTime(12, 0)));
            // An empty text counts as no number, so the trigger numbers this order.
            order.bind(QStringLiteral("pN"), QStringLiteral(""));
            const qint64 unnamed = order.executeAndReadBackKey();
            order.bind(QStringLiteral("pN"), QStringLiteral("З-7"));
            const qint64 named = order.executeAndReadBackKey();
            // Dropping the trigger and the index makes the database look like one that lacks the
            // numbering.
            d.exec(QStringLiteral("DROP TRIGGER trOrd_Number"));
            d.exec(QStringLiteral("DROP INDEX ixOrd_Dt"));
            order.bind(QStringLiteral("pN"), QVariant());
            // Stored while there is no trigger, so this order is left without a number, which
            // shows as "none".
            const qint64 earlier = order.executeAndReadBackKey();
            const auto number = [&d](qint64 key) {
                return db::scalar(d, QStringLiteral("SELECT N FROM Ord WHERE OrdID = :p"), {{"p", key}}).toString();
            };
            // Removing the key's digits from "O-<key>" leaves "O-", so the list does not depend on
            // the key.
            numbers[engine] << number(unnamed).remove(QString::number(unnamed)) << number(named)
                            << (number(earlier).isEmpty() ? QStringLiteral("none") : number(earlier));
            QVERIFY(!d.hasTrigger(QStringLiteral("trOrd_Number")));
            // Must bring back the trigger and the index, and number the order stored without them.
            BringStructureUpToDate(d);
            QVERIFY(d.hasTrigger(QStringLiteral("trOrd_Number")));
            QVERIFY(d.hasIndex(QStringLiteral("ixOrd_Dt")));
            const qint64 later = order.executeAndReadBackKey();
            numbers[engine] << (number(earlier) == QStringLiteral("O-%1").arg(earlier) ? QStringLiteral("numbered")
                                                                                       : number(earlier))
                            << (number(later) == QStringLiteral("O-%1").arg(later) ? QStringLiteral("numbered") : number(later));
            ++engine;
        });
        QCOMPARE(numbers[0], (QStringList{"O-", "З-7", "none", "numbered", "numbered"}));
        QCOMPARE(numbers[1], numbers[0]);
    }

    // Keys given by the statement move the counter past them, as the file's AUTOINCREMENT does.
    void keysFollowGivenKeys()
    {
        qint64 keys[2];
        int engine = 0;
        onBoth([&](db::Database& d) {
            // The key 500 is given explicitly, so the next generated key must follow it.
            d.exec(QStringLiteral("INSERT INTO Brnd (BrndID, BrndNm) VALUES (500, 'given')"));
            db::Statement next(d, QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('next')"));
            keys[engine++] = next.executeAndReadBackKey();
        });
        // Both engines must give 501.
        QCOMPARE(keys[0], 501);
        QCOMPARE(keys[1], 501);
    }
};

QTEST_GUILESS_MAIN(TestEngineCompare)
#include "tst_enginecompare.moc"
