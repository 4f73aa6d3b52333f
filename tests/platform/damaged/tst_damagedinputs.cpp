// Damaged input for every reader of outside data: the dataset stream, the filter text, the
// expression text and the INI text. Each gives its error (or, for the lenient INI reader, its
// plain result), quickly, and never a crash, a runaway allocation or a read out of bounds.
#include "platform/damaged/datasetstreams.h"
#include "platform/dataset/filterexpression.h"
#include "platform/dataset/memdataset.h"
#include "platform/ini/inifile.h"
#include "platform/report/expressionparser.h"

#include <QtTest>

using namespace damaged;

namespace {

// A stream as the program writes it: three fields, two rows of every kind of value.
QByteArray validStream()
{
    // The six fields cover integer, sized and unsized text, date-time, float and blob. The saved
    // stream therefore holds one value of each of these kinds for the cut and changed-byte tests
    // to walk through.
    TMemDataSet ds(QStringLiteral("bdsExtFltrCfg"));
    ds.AddField(QStringLiteral("N"), ftInteger);
    ds.AddField(QStringLiteral("Nm"), ftString, 255);
    ds.AddField(QStringLiteral("Cfg"), ftString);
    ds.AddField(QStringLiteral("Dt"), ftDateTime);
    ds.AddField(QStringLiteral("Am"), ftFloat);
    ds.AddField(QStringLiteral("Img"), ftBlob);
    ds.CreateDataSet();
    // The first row fills every field, with Cyrillic text and a multi-line text. The blob's length
    // is given explicitly as two bytes.
    ds.AppendRecord({1, QStringLiteral("Мои"), QStringLiteral("[FltrOptions]\nMstr=1\n"),
                     QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)), 2.5, QByteArray("\x01\x02", 2)});
    // Only N is set in the second row, so the stream also carries a null value for each of the
    // other field kinds.
    ds.AppendRecord({2, QVariant(), QString(), QVariant(), QVariant(), QVariant()});
    // These bytes serve as the reference stream in datasetStreamCutAnywhere and
    // datasetStreamChangedAnywhere.
    return ds.SaveToBytes();
}

// What a dataset holds, to see that a refused stream left it as it was.
QString contents(TMemDataSet& ds)
{
    // Field names come first, then each row's values as text, all joined by '|'. For
    // filledWithOneRow the result is "Keep|kept".
    QStringList out;
    for (TField* f : ds.Fields())
        out << f->FieldName();
    // An inactive dataset contributes only its field names, so a refused load that left the
    // dataset closed would not match the earlier string.
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            for (TField* f : ds.Fields())
                out << f->AsString();
    return out.join(QLatin1Char('|'));
}

// This is the known state every refusal test compares against: one text field and one row. A load
// that replaced even part of it would change contents().
void filledWithOneRow(TMemDataSet& ds)
{
    ds.AddField(QStringLiteral("Keep"), ftString);
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("kept")});
}

}  // namespace

class TestDamagedInputs : public QObject {
    Q_OBJECT

private slots:
    // ---------------------------------------------------------------- dataset stream

    void datasetStream_data()
    {
        // The rows are the three reproducers from damaged::reproducers(), then the cases built
        // below. Every row must be refused.
        QTest::addColumn<QByteArray>("stream");
        for (const Case& c : reproducers())
            QTest::newRow(c.name) << c.stream;
        // Names a row and fills it with the bytes that the writer puts through damaged::bytes,
        // always with the Qt_6_0 stream version.
        auto row = [](const char* name, const std::function<void(QDataStream&)>& write) { QTest::newRow(name) << bytes(write); };
        // With zero bytes, the reader fails while reading the marker itself.
        row("empty", [](QDataStream&) {});
        // Only the marker is wrong. The version, field count and row count that follow would
        // describe an empty dataset.
        row("another marker", [](QDataStream& s) { s << quint32(0x12345678) << quint16(1) << qint32(0) << qint32(0); });
        // This is the marker head() writes, but with version 2, so the version check alone must
        // refuse it.
        row("another version", [](QDataStream& s) { s << quint32(0x564D4453) << quint16(2) << qint32(0) << qint32(0); });
        row("negative field count", [](QDataStream& s) { head(s, -1); });
        row("negative row count", [](QDataStream& s) {
            head(s, 1);
            field(s, "Nm");
            s << qint32(-5);
        });
        // The field names are distinct and zero rows follow, so the stream is well-formed apart
        // from its size. Because every row must be refused, 1,001 fields lies above what the
        // reader accepts.
        row("1,001 fields", [](QDataStream& s) {
            head(s, 1001);
            for (int i = 0; i < 1001; ++i)
                field(s, QStringLiteral("F%1").arg(i));
            s << qint32(0);
        });
        // The row count claims three rows, but there is no field to hold a value.
        row("rows without fields", [](QDataStream& s) {
            head(s, 0);
            s << qint32(3);
        });
        // 99 is neither of the type codes that field() documents.
        row("unknown field type", [](QDataStream& s) {
            head(s, 1);
            field(s, "Nm", 99);
            s << qint32(0);
        });
        row("negative field type", [](QDataStream& s) {
            head(s, 1);
            field(s, "Nm", -1);
            s << qint32(0);
        });
        row("negative field size", [](QDataStream& s) {
            head(s, 1);
            field(s, "Nm", 1, -3);
            s << qint32(0);
        });
        row("empty field name", [](QDataStream& s) {
            head(s, 1);
            field(s, QString());
            s << qint32(0);
        });
        // The names differ only in case, so the test expects duplicate names to be found while
        // ignoring case.
        row("one name twice", [](QDataStream& s) {
            head(s, 2);
            field(s, "Nm");
            field(s, "NM");
            s << qint32(0);
        });
        // The name's length claims 0x7FFFFFF0 bytes, but a single UTF-16 unit follows. The reader
        // must refuse it without reserving the claimed size.
        row("name longer than the stream", [](QDataStream& s) {
            head(s, 1);
            s << quint32(0x7FFFFFF0) << quint16(0x41);
        });
        // QDataStream stores a QString's length in bytes of UTF-16, so a length of three bytes
        // cannot hold whole characters.
        row("name of odd length", [](QDataStream& s) {
            head(s, 1);
            s << quint32(3) << quint8(0) << quint8(0x41) << quint8(0);
        });
        // The comma operator chains the head, the field and the row into one statement. The
        // value's length claims 0x40000000 bytes, but only two follow.
        row("text value longer than the stream", [](QDataStream& s) {
            head(s, 1), field(s, "Nm"), s << qint32(1) << quint32(10) << qint8(0) << quint32(0x40000000) << quint16(0x41);
        });
        row("image value", [](QDataStream& s) {
            head(s, 1), field(s, "Nm"), s << qint32(1) << quint32(0x1006) << qint8(0) << quint32(0) << quint32(0);
        });
        row("pixmap value", [](QDataStream& s) {
            head(s, 1), field(s, "Nm"), s << qint32(1) << quint32(0x1001) << qint8(0) << QByteArray(40, '\0');
        });
        // The list is written with QVariant's own stream operator, so the bytes are a valid
        // QVariant, just of a kind the row must not hold.
        row("list value", [](QDataStream& s) { head(s, 1), field(s, "Nm"), s << qint32(1) << QVariant(QVariantList{1, 2}); });
        row("value of a user type", [](QDataStream& s) {
            head(s, 1), field(s, "Nm"), s << qint32(1) << quint32(0x10000) << qint8(0) << QByteArray("Currency") << qint64(5);
        });
        row("unregistered type",
            [](QDataStream& s) { head(s, 1), field(s, "Nm"), s << qint32(1) << quint32(0x7FFFFFFF) << qint8(0) << quint32(0); });
        // There are two fields but one value, so the row ends early.
        row("value missing", [](QDataStream& s) { head(s, 2), field(s, "A"), field(s, "B"), s << qint32(1) << QVariant(1); });
        // A complete one-row stream followed by a single extra byte. Trailing bytes must be
        // refused too.
        row("bytes after the rows",
            [](QDataStream& s) { head(s, 1), field(s, "A"), s << qint32(1) << QVariant(1) << quint8(0); });
    }

    void datasetStream()
    {
        QFETCH(QByteArray, stream);
        TMemDataSet ds(QStringLiteral("bdsExtFltrCfg"));
        // Filling the dataset first makes any partial load visible as changed contents.
        filledWithOneRow(ds);
        const QString before = contents(ds);
        // The load must throw EDatabaseError itself. A crash or a silent success both fail the
        // row.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.LoadFromBytes(stream));
        QCOMPARE(contents(ds), before);  // refused whole: the dataset is as it was
    }

    void datasetStreamCutAnywhere()
    {
        // Loading the whole stream first proves it is valid, so each failure in the loop comes
        // from the cut alone.
        const QByteArray stream = validStream();
        TMemDataSet check;
        check.LoadFromBytes(stream);
        QCOMPARE(check.RecordCount(), 2);
        // The size stops one short of the full length. For a 100-byte stream, the prefixes tried
        // run from 0 to 99 bytes.
        for (qsizetype size = 0; size < stream.size(); ++size) {
            TMemDataSet ds;
            filledWithOneRow(ds);
            try {
                ds.LoadFromBytes(stream.left(size));
                // QFAIL returns from the test rather than throwing, so the catch below does not
                // absorb it.
                QFAIL(qPrintable(QStringLiteral("a stream cut to %1 bytes loaded").arg(size)));
            } catch (const EDatabaseError&) {
                QCOMPARE(contents(ds), QStringLiteral("Keep|kept"));
            }
        }
    }

    // Every byte of a valid stream changed to a few telling values: the stream loads (the
    // byte was a value's) or is refused as damaged, and nothing else happens.
    void datasetStreamChangedAnywhere()
    {
        // Each byte is tried with up to five values, and a value the byte already holds is
        // skipped, so every trial really changes the stream.
        const QByteArray stream = validStream();
        int loaded = 0, refused = 0;
        for (qsizetype at = 0; at < stream.size(); ++at) {
            // The values are zero, one, both sides of the signed-byte boundary, and all bits set.
            // These are likely to turn counts, lengths and flags into extremes.
            for (const char b : {char(0x00), char(0x01), char(0x7F), char(0x80), char(0xFF)}) {
                if (stream.at(at) == b)
                    continue;
                QByteArray changed = stream;
                changed[at] = b;
                TMemDataSet ds;
                filledWithOneRow(ds);
                try {
                    ds.LoadFromBytes(changed);
                    ++loaded;
                } catch (const EDatabaseError&) {
                    // A successful load is not checked further, since the changed byte may simply
                    // lie inside a value. A refusal must leave the earlier row in place.
                    QCOMPARE(contents(ds), QStringLiteral("Keep|kept"));
                    ++refused;
                }
            }
        }
        // Both counters must be positive. This shows the changes reached value bytes as well as
        // structural ones, so a reader that accepted or refused everything would fail.
        QVERIFY(loaded > 0);
        QVERIFY(refused > 0);
    }

    // ---------------------------------------------------------------- filter text

    void filterText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("unclosed bracket") << "(a=1";
        QTest::newRow("IS at the end") << "a IS";
        QTest::newRow("IS NOT at the end") << "a IS NOT";
        QTest::newRow("IS without NULL") << "a IS 5";
        QTest::newRow("operator at the end") << "a =";
        QTest::newRow("sign at the end") << "a = -";
        QTest::newRow("NOT alone") << "NOT";
        QTest::newRow("AND at the end") << "a=1 AND";
        QTest::newRow("empty brackets") << "()";
        QTest::newRow("closing bracket first") << ")a=1";
        QTest::newRow("extra closing bracket") << "a=1)";
        QTest::newRow("unclosed field name") << "[Nm = 1";
        QTest::newRow("unclosed text") << "Nm = 'abc";
        QTest::newRow("blank") << "   ";
        QTest::newRow("unknown character") << "a # 1";
        // 25,000 brackets around a valid comparison must be refused. filterWithinTheLimits accepts
        // 150, so the nesting limit lies between the two.
        QTest::newRow("25,000 brackets") << QString(25000, QLatin1Char('(')) + QStringLiteral("a=1") +
                                                QString(25000, QLatin1Char(')'));
        QTest::newRow("25,000 unclosed brackets") << QString(25000, QLatin1Char('('));
        // Chained NOTs nest one level each, so they fall under the same depth limit as brackets.
        QTest::newRow("25,000 NOTs") << QStringLiteral("NOT ").repeated(25000) + QStringLiteral("a=1");
        // A flat chain of 5,001 comparisons is refused, while filterWithinTheLimits accepts 901
        // comparisons joined by OR.
        QTest::newRow("5,000 ANDs") << QStringLiteral("a=1 AND ").repeated(5000) + QStringLiteral("a=1");
        // Each "(a=1 OR " opens a bracket that closes only at the end, giving 5,000 levels.
        QTest::newRow("5,000 ORs in brackets")
            << QStringLiteral("(a=1 OR ").repeated(5000) + QStringLiteral("a=1") + QString(5000, QLatin1Char(')'));
    }

    void filterText()
    {
        QFETCH(QString, filter);
        // Only the constructor is called, so the error must come from parsing, before any
        // evaluation.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, FilterExpression{filter});
    }

    void filterWithinTheLimits()
    {
        // Nesting 150 levels deep and a chain of 901 comparisons must both parse and evaluate.
        const QString nested = QString(150, QLatin1Char('(')) + QStringLiteral("a=1") + QString(150, QLatin1Char(')'));
        const QString chain = QStringLiteral("a=2 OR ").repeated(900) + QStringLiteral("a=1");
        for (const QString& text : {nested, chain}) {
            const FilterExpression filter(text);
            // The resolver supplies every field's value. With 1, "a=1" holds at the core of the
            // nesting and as the last term of the chain. With 3, neither a=1 nor a=2 holds, so
            // both texts are false.
            QVERIFY(filter.evaluate([](const QString&) { return QVariant(1); }));
            QVERIFY(!filter.evaluate([](const QString&) { return QVariant(3); }));
        }
        // The dataset's own filter refuses a damaged text and keeps the one it had.
        TMemDataSet ds;
        filledWithOneRow(ds);
        ds.SetFilter(QStringLiteral("Keep = 'kept'"));
        ds.SetFiltered(true);
        // The text has an unclosed bracket, so SetFilter throws while the filter is active.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.SetFilter(QStringLiteral("(Keep = 'kept'")));
        // The refused text is not stored, and the active filter still passes the single row.
        QCOMPARE(ds.Filter(), QStringLiteral("Keep = 'kept'"));
        QCOMPARE(ds.RecordCount(), 1);
    }

    // ---------------------------------------------------------------- expression text

    void expressionText_data()
    {
        QTest::addColumn<QString>("expression");
        // Deep nesting, many signs, nots, nested calls and nested IFs must all end in EExprError,
        // not a stack overflow.
        QTest::newRow("25,000 brackets") << QString(25000, QLatin1Char('(')) + QLatin1Char('1') +
                                                QString(25000, QLatin1Char(')'));
        QTest::newRow("25,000 signs") << QString(25000, QLatin1Char('-')) + QLatin1Char('1');
        QTest::newRow("25,000 nots") << QStringLiteral("not ").repeated(25000) + QStringLiteral("1");
        QTest::newRow("5,000 nested calls") << QStringLiteral("TRIM(").repeated(5000) + QStringLiteral("'a'") +
                                                   QString(5000, QLatin1Char(')'));
        // Each IF has the condition 1, the next IF as its first branch and 2 as its second branch,
        // so the nesting is 5,000 deep.
        QTest::newRow("5,000 nested IFs") << QStringLiteral("IF(1, ").repeated(5000) + QLatin1Char('1') +
                                                 QStringLiteral(", 2)").repeated(5000);
        // A flat chain of 50,001 operands must be refused as well.
        QTest::newRow("50,000 additions") << QStringLiteral("1 + ").repeated(50000) + QLatin1Char('1');
        QTest::newRow("unclosed call") << "COPY('abc', 1";
        QTest::newRow("unclosed text") << "'abc";
        QTest::newRow("field without name") << "qrDvc.";
        QTest::newRow("operator at the end") << "1 *";
        // Even the empty text must raise EExprError.
        QTest::newRow("empty") << "";
        // The day count is 200000000000000. The test expects EExprError for date arithmetic with
        // day counts this large.
        QTest::newRow("date plus huge days") << "NOW() + 200000000000000";
        QTest::newRow("huge days minus date") << "DATE() - 200000000000000";
        QTest::newRow("year of a huge day number") << "YEAROF(200000000000000)";
    }

    void expressionText()
    {
        QFETCH(QString, expression);
        // Each data row gets a fresh parser, so no state carries over from an earlier row.
        report::ExpressionParser parser;
        QVERIFY_THROWS_EXCEPTION(report::EExprError, parser.evaluate(expression));
    }

    // ---------------------------------------------------------------- INI text

    // The INI reader is lenient by design (a settings text must never stop the start): lines
    // that are not sections, keys or comments are skipped. What it keeps is exact.
    void iniText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // "k=v" and "=x" come before any section and are dropped. The kept text ends with a line
        // break.
        QTest::newRow("keys before any section") << "k=v\n=x\n[A]\nx=1"
                                                 << "[A]\nx=1\n";
        // "[A" lacks its closing bracket, so it is no section, and "k=v" below it has no section
        // to belong to.
        QTest::newRow("unclosed section") << "[A\nk=v\n[B]\nx=1"
                                          << "[B]\nx=1\n";
        // The "[" and "]" lines before [A] are dropped. The final "[" sits inside [A], so it is
        // kept as a key named "[" with an empty value, written as "[=".
        QTest::newRow("lone bracket") << "[\n]\n[A]\n["
                                      << "[A]\n[=\n";
        // "[]" counts as a section whose name is empty.
        QTest::newRow("empty section name") << "[]\nk=v"
                                            << "[]\nk=v\n";
        // Both lines have an empty key. The text keeps a single entry, with an empty key and an
        // empty value.
        QTest::newRow("empty key") << "[A]\n=v\n = \n"
                                   << "[A]\n=\n";
        // A line without '=' becomes a key with an empty value.
        QTest::newRow("key without value") << "[A]\nflag"
                                           << "[A]\nflag=\n";
        QTest::newRow("NUL characters") << QStringLiteral("[A]\nk=a") + QChar(0) + QStringLiteral("b\n")
                                        << QStringLiteral("[A]\nk=a") + QChar(0) + QStringLiteral("b\n");
        // Line breaks alone leave nothing to keep.
        QTest::newRow("only line breaks") << "\r\n\r\r\n\n"
                                          << "";
        // "[a]" joins the earlier "[A]" because case is ignored. Its k=2 replaces k=1 and j=3 is
        // added. Sections are written in the order first seen, separated by a blank line.
        QTest::newRow("section twice") << "[A]\nk=1\n[B]\n[a]\nk=2\nj=3"
                                       << "[A]\nk=2\nj=3\n\n[B]\n";
        // 100,000 copies of one empty section collapse into a single "[S]".
        QTest::newRow("100,000 sections") << QStringLiteral("[S]\n").repeated(100000) << "[S]\n";
    }

    void iniText()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        IniFile ini;
        // text() writes back only what setText kept, in the reader's own layout, and the test
        // compares that exactly.
        ini.setText(text);
        QCOMPARE(ini.text(), kept);
    }
};

// No widget is created here, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestDamagedInputs)
#include "tst_damagedinputs.moc"
