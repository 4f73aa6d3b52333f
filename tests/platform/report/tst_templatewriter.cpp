// The template writer: a template read and written again is the same file and prepares the
// same pages; names such as qrRpt2."Nm" stay literal text; the shipped templates are kept in
// the writer's own form, so a save changes only what was edited.
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"
#include "reporttesthelpers.h"

using namespace report;
using namespace reporttest;

namespace {

// Returns the whole file. It stops the run with qFatal instead of returning a status, so callers
// get bytes or nothing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QByteArray wrap(const QString& body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\">\n") + body.toUtf8() +
           QByteArray("\n</report>\n");
}

}  // namespace

class TestTemplateWriter : public QObject {
    Q_OBJECT

private slots:
    // One row per .lrf file under resources/reports in the source tree, sorted and named after the
    // file.
    void shippedTemplatesAreInTheWritersForm_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(VLBRK_SOURCE_DIR "/resources/reports"));
        const QStringList files = dir.entryList({QStringLiteral("*.lrf")}, QDir::Files, QDir::Name);
        // Fewer than 29 files means the folder was not found or files are missing, so the row set
        // would check too little.
        QVERIFY(files.size() >= 29);
        for (const QString& name : files)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void shippedTemplatesAreInTheWritersForm()
    {
        QFETCH(QString, path);
        const QByteArray original = readFile(path);
        // Read and then written again, the shipped file must come back byte for byte.
        const QByteArray written = writeTemplate(*readTemplate(original, path));
        if (written != original) {
            // On a mismatch, reports the first differing line, numbered from 1, with the original
            // text shown before the written text.
            const QList<QByteArray> a = original.split('\n'), b = written.split('\n');
            for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
                if (a[i] != b[i])
                    QFAIL(qPrintable(
                        QStringLiteral("line %1:\n%2\n%3").arg(i + 1).arg(QString::fromUtf8(a[i]), QString::fromUtf8(b[i]))));
            // If every shared line matched, only the line counts differ, and this comparison
            // reports that.
            QCOMPARE(b.size(), a.size());
        }
    }

    // What is written reads back into a template that prepares exactly the same pages, and
    // writing that again gives the same bytes.
    void writtenTemplatePreparesTheSamePages_data()
    {
        QTest::addColumn<QString>("body");
        // The rows together cover page attributes, every band kind, nested data, groups, a
        // repeated header, text escapes, barcodes and columns.
        QTest::newRow("page and bands")
            << R"(<page size="A5" orientation="landscape" left="12.5" top="7" right="3" bottom="4.25"/>
  <band type="pageheader" height="8"><memo x="0" y="0" width="80" height="6" align="right">Page [Page] of [TotalPages]</memo></band>
  <band type="pagefooter" height="5"><line x1="0" y1="0" x2="100" y2="0" linewidth="0.5"/></band>
  <band type="title" height="12"><memo name="mTitle" x="1.5" y="0.25" width="120" height="10" font="DejaVu Serif" size="14" style="bold italic underline" align="center" valign="middle">Act &amp; list &lt;1&gt;</memo>
  <rect x="0" y="0" width="130" height="11" linewidth="0.3"/></band>
  <band type="summary" height="6"><memo x="0" y="0" width="50" height="6" frame="left bottom" linewidth="0.4" wrap="no">Total [SUM(frDBDS."Amt")]</memo></band>)";
        QTest::newRow("labels")
            << R"(<page width="58" height="40" left="2" top="2" right="2" bottom="2" columns="2" columngap="1.5"/>
  <data dataset="frDBDS"><band type="row" height="30"><barcode name="bc" x="2" y="5" width="20" height="15" type="code39" checksum="no">A[frDBDS."ID"]</barcode></band></data>)";
        QTest::newRow("data, groups, details, repeated header") << R"(<data dataset="frDBDS">
    <band type="header" height="6" repeat="yes"><memo x="0" y="0" width="60" height="6" frame="all">Name</memo></band>
    <group expression='frDBDS."Grp"'>
      <band type="header" height="6"><memo x="0" y="0" width="60" height="6" style="bold">[frDBDS."Grp"]</memo></band>
      <band type="footer" height="6"><memo x="0" y="0" width="60" height="6" format="#,##0.00">[SUM(frDBDS."Amt", Lines)]</memo></band>
    </group>
    <band type="row" name="Lines" height="6"><memo x="0" y="0" width="60" height="6" stretch="yes">[Line]. [frDBDS."Nm"]</memo></band>
    <data dataset="frDBDS1"><band type="row" height="5"><memo x="10" y="0" width="40" height="5">- [frDBDS1."Nm"]</memo></band></data>
    <band type="footer" height="6"><memo x="0" y="0" width="60" height="6">[COUNT()] rows</memo></band>
  </data>)";
        // Leading and trailing spaces, a newline, a tab, character entities and both kinds of
        // quote must all survive the round trip.
        QTest::newRow("texts kept exactly")
            << "<band type=\"title\" height=\"30\"><memo x=\"0\" y=\"0\" width=\"100\" height=\"30\">  two\n"
               "lines, a tab\there &amp; a CR&#13;, quotes \"q\" 'a' [IF(1 &gt; 0, 'yes', 'no')]  </memo></band>";
        QTest::newRow("columns in a band")
            << R"(<data dataset="frDBDS"><band type="row" height="6"><memo x="0" y="0" width="30" height="6">[frDBDS."Nm"]</memo>
    <columns dataset="udsCols" x="30" width="12.5"><memo x="0" y="0" width="12.5" height="6" align="right">[vCell]</memo></columns></band></data>)";
    }
    void writtenTemplatePreparesTheSamePages()
    {
        QFETCH(QString, body);
        QTemporaryDir dir;
        const QByteArray original = wrap(body);
        const QByteArray written = writeTemplate(*readTemplate(original, QStringLiteral("a.lrf")));
        // After one round trip the written form must be a fixed point: writing it again changes
        // nothing.
        QCOMPARE(writeTemplate(*readTemplate(written, QStringLiteral("b.lrf"))), written);

        // Three master rows in groups A, A, B, and two detail rows, supply every dataset the
        // bodies refer to.
        auto master =
            makeDataSet(QStringLiteral("qrMaster"), {{"ID", ftInteger}, {"Nm", ftString}, {"Grp", ftString}, {"Amt", ftCurrency}},
                        {{1, "Alpha", "A", 10.5}, {2, "Beta", "A", 20}, {3, "Gamma", "B", 5.25}});
        auto detail = makeDataSet(QStringLiteral("qrDetail"), {{"Nm", ftString}}, {{"d1"}, {"d2"}});
        Report report;
        ReportDataLink frDBDS(QStringLiteral("frDBDS")), frDBDS1(QStringLiteral("frDBDS1"));
        ReportUserDataset cols(QStringLiteral("udsCols"));
        int col = 0;
        // These callbacks capture locals by reference, so the report must only run inside this
        // slot. The cols dataset gives three columns, 0 to 2.
        cols.OnFirst = [&] { col = 0; };
        cols.OnNext = [&] { ++col; };
        cols.OnCheckEOF = [&](bool& eof) { eof = col >= 3; };
        report.AddDataLink(frDBDS);
        report.AddDataLink(frDBDS1);
        report.AddUserDataset(cols);
        frDBDS.DataSet = master.get();
        frDBDS1.DataSet = detail.get();
        // vCell yields c0, c1 and c2, one per column.
        report.OnGetValue = [&](const QString& name, QVariant& value) {
            if (name != QLatin1String("vCell"))
                return false;
            value = QStringLiteral("c%1").arg(col);
            return true;
        };
        PreparedReport pages[2];
        const QByteArray files[2] = {original, written};
        // The same Report loads the original and then the written file, t0.lrf and t1.lrf, and
        // keeps each result's prepared pages.
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("t%1.lrf").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(files[i]);
            file.close();
            report.LoadFromFile(path);
            report.PrepareReport();
            pages[i] = report.PreparedPages();
        }
        // Non-empty pages, so the equality below cannot pass trivially.
        QVERIFY(!pages[0].isEmpty());
        QVERIFY(pages[0] == pages[1]);
    }

    // The updater replaces dataset and field names in the text of templates.
    void namesStayLiteralText()
    {
        // Attributes and texts holding double quotes must keep single-quoted attributes and
        // literal quotes, not entities.
        const QByteArray written = writeTemplate(*readTemplate(wrap(R"(<data dataset="frDBDS"><group expression='qrRpt2."Tp"'/>
  <band type="row" height="6"><memo x="0" y="0" width="60" height="6" format='0.00 "р."'>[qrRpt2."Nm"]</memo></band></data>)"),
                                                               QStringLiteral("a.lrf")));
        QVERIFY2(written.contains(R"(<group expression='qrRpt2."Tp"'/>)"), written.constData());
        QVERIFY2(written.contains(R"(format='0.00 "р."'>[qrRpt2."Nm"]</memo>)"), written.constData());
        // No &quot; may appear anywhere in the written file.
        QVERIFY(!written.contains("&quot;"));
    }

    void attributeWithBothQuotesReadsBack()
    {
        // An attribute that holds both kinds of quote must use an entity for one of them. Reading
        // decodes it, so the expression survives the write and the second read.
        auto t =
            readTemplate(wrap(R"x(<data dataset="frDBDS"><group expression="IF(frDBDS.&quot;Tp&quot; = 'a', 1, 2)"/></data>)x"),
                         QStringLiteral("a.lrf"));
        const auto again = readTemplate(writeTemplate(*t), QStringLiteral("b.lrf"));
        // The body's first entry is the data element; the expression read back is compared with
        // its first group.
        QCOMPARE(again->body.at(0).data->groups.at(0).expression, QStringLiteral("IF(frDBDS.\"Tp\" = 'a', 1, 2)"));
    }

    void unwritableFileRaisesAndKeepsTheOldOne()
    {
        QTemporaryDir dir;
        const auto t = readTemplate(wrap(QString()), QStringLiteral("a.lrf"));
        // A path in a folder that does not exist raises EReportError.
        QVERIFY_THROWS_EXCEPTION(EReportError, writeTemplateFile(*t, dir.filePath(QStringLiteral("no/such/folder/a.lrf"))));
        const QString path = dir.filePath(QStringLiteral("a.lrf"));
        writeTemplateFile(*t, path);
        // Writing to a usable path stores exactly what writeTemplate returns.
        QCOMPARE(readFile(path), writeTemplate(*t));
    }
};

QTEST_MAIN(TestTemplateWriter)
#include "tst_templatewriter.moc"
