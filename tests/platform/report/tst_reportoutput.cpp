// What becomes of prepared pages: printed in the default number of copies (into a PDF, every
// page twice), cleared, saved to our own file and loaded back unchanged, exported to text, HTML,
// CSV and PDF with their lines in order, and the text export asks nothing.
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "reporttesthelpers.h"

#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>

using namespace report;
using namespace reporttest;

namespace {

// Counts the windows shown while it lives.
class ShownWindows : public QObject {
public:
    // Installing the filter on the application lets it see events sent to every object, so a
    // window shown anywhere while this object lives is counted; the destructor removes the filter
    // so later slots are not watched.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    // Number of Show events seen for top-level widgets; it stays zero if nothing opens a window.
    int count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Only widgets that are windows count, so child widgets becoming visible inside a window
        // do not raise the number.
        if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
            ++count;
        // Returning false passes every event on to its receiver; the filter only observes.
        return false;
    }
};

}  // namespace

// Most slots read the pages prepared once in initTestCase; the ones that clear pages or need other
// data build their own Report.
class TstReportOutput : public QObject {
    Q_OBJECT

private:
    // Holds the templates, exports and saved reports; it lives as long as the test object.
    QTemporaryDir m_dir;
    // Owns the rows m_link points at, so it must outlive every use of m_report's pages
    // preparation.
    std::unique_ptr<TMemDataSet> m_rows;
    // The templates name this link in their data sections and in their field expressions.
    ReportDataLink m_link{QStringLiteral("frDBDS")};
    Report m_report;
    // Two pages: a title, nine rows of which seven fit on the first page, a summary.
    const QList<QStringList> m_expected{{"Price list", "No;Name;Price", "1 Bolt M6 0.50", "2 Nut M6 0.20",
                                         "3 Washer \"wide\" 0.10", "4 Screw 3x20 1.20", "5 Screw 4x30 1.40", "6 Dowel <8> 2.00",
                                         "7 Anchor 12.00"},
                                        {"8 Hinge; left 35.00", "9 Hinge; right 35.00", "9 items"}};

private slots:
    void initTestCase();
    void defaultCopiesPrintEveryPageAgain_data();
    void defaultCopiesPrintEveryPageAgain();
    void clearingPagesLeavesNone();
    void preparedReportSavedAndLoadedBack();
    void damagedPreparedReportIsRefused_data();
    void damagedPreparedReportIsRefused();
    void textHtmlAndCsvHoldTheLinesInOrder();
    void csvCellsNeverBecomeFormulas_data();
    void csvCellsNeverBecomeFormulas();
    void csvExportOfDataThatLooksLikeFormulas();
    void pdfHoldsTheLinesInOrder();
    void textExportAsksNothing();
};

void TstReportOutput::initTestCase()
{
    // The expected lines are in an English session's form; the C library keeps the desktop's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Nine rows of integer, string and currency fields; some names carry quotes, angle brackets or
    // semicolons, so each export must escape or quote them.
    m_rows = makeDataSet(QStringLiteral("qrRpt22"), {{"N", ftInteger}, {"Nm", ftString}, {"Prc", ftCurrency}},
                         {{1, "Bolt M6", 0.5},
                          {2, "Nut M6", 0.2},
                          {3, "Washer \"wide\"", 0.1},
                          {4, "Screw 3x20", 1.2},
                          {5, "Screw 4x30", 1.4},
                          {6, "Dowel <8>", 2},
                          {7, "Anchor", 12},
                          {8, "Hinge; left", 35},
                          {9, "Hinge; right", 35}});
    // The link only points at the data set; ownership stays with m_rows.
    m_link.DataSet = m_rows.get();
    // The link is added before loading and preparing, since the template's data section refers to
    // it by name.
    m_report.AddDataLink(m_link);
    // Page height 80 less 5 top and 5 bottom leaves 70 mm; the 16 mm title leaves 54, room for
    // seven 7 mm rows (49), so rows 8 and 9 and the 7 mm summary fall on page two.
    m_report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("prices.lrf"), QStringLiteral(R"(
<page width="120" height="80" left="5" top="5" right="5" bottom="5"/>
<band type="title" height="16">
  <memo x="0" y="0" width="100" height="7" size="14" style="bold">Price list</memo>
  <memo x="0" y="9" width="100" height="6">No;Name;Price</memo>
</band>
<data dataset="frDBDS">
  <band type="row" height="7">
    <memo x="0" y="0" width="10" height="6">[frDBDS."N"]</memo>
    <memo x="12" y="0" width="60" height="6">[frDBDS."Nm"]</memo>
    <memo x="75" y="0" width="25" height="6" align="right" format="0.00">[frDBDS."Prc"]</memo>
  </band>
</data>
<band type="summary" height="7"><memo x="0" y="0" width="100" height="6">[COUNT()] items</memo></band>)")));
    // Prepared once here; later slots compare against these pages.
    m_report.PrepareReport();
    // Every later comparison with m_expected rests on this; a failure in initTestCase stops QtTest
    // from running the other slots.
    QCOMPARE(reportLines(m_report.PreparedPages()), m_expected);
}

void TstReportOutput::defaultCopiesPrintEveryPageAgain_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<bool>("collate");
    // For each printed page in turn, the index of the prepared page (and of m_expected) it must
    // show.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("one copy") << 1 << true << QList<int>{0, 1};
    // Collated copies print whole sets; page by page repeats each page before the next one.
    QTest::newRow("two copies, collated") << 2 << true << QList<int>{0, 1, 0, 1};
    QTest::newRow("two copies, page by page") << 2 << false << QList<int>{0, 0, 1, 1};
}

void TstReportOutput::defaultCopiesPrintEveryPageAgain()
{
    QFETCH(int, copies);
    QFETCH(bool, collate);
    QFETCH(QList<int>, order);
    // As the preview's print does: the printer starts from the report's default copies.
    m_report.DefaultCopies = copies;
    const QString pdf = m_dir.filePath(QStringLiteral("copies.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The copy count goes through the report's field rather than straight from the row, so the
    // path from DefaultCopies to the printer is what is tested.
    printer.setCopyCount(m_report.DefaultCopies);
    printer.setCollateCopies(collate);
    printReport(m_report.PreparedPages(), printer);
    const QStringList pages = pdfPages(pdf);
    // Two prepared pages times the copy count.
    QCOMPARE(pages.size(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        // Whitespace is collapsed because PDF text extraction may space or break lines
        // differently; each expected line is only checked for presence, not for order within the
        // page.
        const QString text = simplified(pages[i]);
        for (const QString& line : m_expected[order[i]])
            QVERIFY2(text.contains(line), qPrintable(QStringLiteral("page %1 lacks %2").arg(i + 1).arg(line)));
    }
}

void TstReportOutput::clearingPagesLeavesNone()
{
    // A report of its own, so clearing does not empty the pages other slots read from m_report.
    Report report;
    report.AddDataLink(m_link);
    // The same template file m_report was loaded from, with the shared link, gives the same two
    // pages.
    report.LoadFromFile(m_report.FileName());
    report.PrepareReport();
    QCOMPARE(report.PreparedPages().pages.size(), 2);
    report.ClearPreparedPages();
    QVERIFY(report.PreparedPages().isEmpty());
    // An empty prepared report still exports one line feed, not an empty string.
    QCOMPARE(reportToText(report.PreparedPages()), QStringLiteral("\n"));
    QVERIFY(report.HasTemplate());  // the template stays for the next document
}

void TstReportOutput::preparedReportSavedAndLoadedBack()
{
    const QString path = m_dir.filePath(QStringLiteral("saved.vrp"));
    // A round trip through the report's own file format.
    savePreparedReport(m_report.PreparedPages(), path);
    const PreparedReport loaded = loadPreparedReport(path);
    QCOMPARE(loaded.pages.size(), 2);
    for (int p = 0; p < loaded.pages.size(); ++p) {
        const PreparedPage& original = m_report.PreparedPages().pages[p];
        // Page size and each item's text, rectangle and style are compared one by one so a failure
        // names the field that differs; the equality below catches anything else.
        QCOMPARE(loaded.pages[p].size, original.size);
        QCOMPARE(loaded.pages[p].items.size(), original.items.size());
        for (int i = 0; i < original.items.size(); ++i) {
            QCOMPARE(loaded.pages[p].items[i].text, original.items[i].text);
            QCOMPARE(loaded.pages[p].items[i].rect, original.items[i].rect);
            QCOMPARE(loaded.pages[p].items[i].style, original.items[i].style);
        }
    }
    QVERIFY(loaded == m_report.PreparedPages());
    QCOMPARE(reportLines(loaded), m_expected);
}

void TstReportOutput::damagedPreparedReportIsRefused_data()
{
    QTest::addColumn<int>("keep");  // bytes of a good file kept; below 0: the damage of the row
    QTest::newRow("empty") << 0;
    QTest::newRow("only the mark") << 8;
    QTest::newRow("cut in the first page") << 60;
    QTest::newRow("one byte short") << -2;
    QTest::newRow("another kind of file") << -1;
    QTest::newRow("a font size beyond reason") << -3;
}

void TstReportOutput::damagedPreparedReportIsRefused()
{
    QFETCH(int, keep);
    // Each row starts from a good serialization of the prepared pages and damages it in its own
    // way.
    QByteArray bytes = preparedReportToBytes(m_report.PreparedPages());
    if (keep == -1) {
        // The whole content is replaced by another format's header and filler.
        bytes = QByteArray("%PDF-1.4\n") + QByteArray(200, 'x');
    } else if (keep == -2) {
        // A file one byte short of complete.
        bytes.chop(1);
    } else if (keep == -3) {
        PreparedReport absurd = m_report.PreparedPages();
        // Structurally sound bytes with an absurd value, so the loader must check values, not only
        // structure.
        absurd.pages[0].items[0].style.fontSize = 1e30;
        bytes = preparedReportToBytes(absurd);
    } else {
        // A keep of 0 writes an empty file; the other counts cut a good file at that length.
        bytes.truncate(keep);
    }
    const QString path = m_dir.filePath(QStringLiteral("damaged.vrp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The load must throw, and the message must carry the file's path in native separators.
    try {
        loadPreparedReport(path);
        QFAIL("a damaged file was loaded");
    } catch (const EReportError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    // A file that does not exist raises the same error type.
    QVERIFY_THROWS_EXCEPTION(EReportError, loadPreparedReport(m_dir.filePath(QStringLiteral("absent.vrp"))));
}

void TstReportOutput::textHtmlAndCsvHoldTheLinesInOrder()
{
    const PreparedReport& pages = m_report.PreparedPages();
    const QString text = m_dir.filePath(QStringLiteral("out.txt"));
    const QString html = m_dir.filePath(QStringLiteral("out.html"));
    const QString csv = m_dir.filePath(QStringLiteral("out.csv"));
    exportText(pages, text);
    exportHtml(pages, html, QStringLiteral("Prices & <more>"));
    exportCsv(pages, csv);
    // A failed open is not checked here; the file then reads as empty and the comparisons below
    // fail.
    auto read = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    };

    // Text: the pages separated by a form feed, each line's texts at their places.
    const QStringList textPages = read(text).split(QLatin1Char('\f'));
    QCOMPARE(textPages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        // Empty lines are dropped and runs of spaces collapsed, since the text export pads texts
        // out to their positions.
        QStringList lines = textPages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.simplified();
        QCOMPARE(lines, m_expected[p]);
    }
    QVERIFY(textPages[0].contains(QStringLiteral("\n1     Bolt M6")));  // 12 mm: the sixth column

    // HTML: a table per page, a row per line, the texts escaped.
    const QString htmlText = read(html);
    // The title passed to exportHtml is escaped as well: the ampersand and the angle brackets
    // become entities.
    QVERIFY(htmlText.contains(QStringLiteral("<title>Prices &amp; &lt;more&gt;</title>")));
    QList<QStringList> htmlPages;
    // Non-greedy with dot matching newlines, so each table is captured separately although it
    // spans lines; rows and cells are matched within one line.
    const QRegularExpression table(QStringLiteral("<table class=\"page\">(.*?)</table>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"));
    for (const QRegularExpressionMatch& t : table.globalMatch(htmlText)) {
        QStringList lines;
        for (const QRegularExpressionMatch& r : row.globalMatch(t.captured(1))) {
            QStringList cells;
            // The ampersand entity is undone last, so an escaped literal such as "&amp;lt;"
            // becomes "&lt;" and not "<".
            for (const QRegularExpressionMatch& c : cell.globalMatch(r.captured(1)))
                cells << c.captured(1)
                             .replace(QLatin1String("&lt;"), QLatin1String("<"))
                             .replace(QLatin1String("&gt;"), QLatin1String(">"))
                             .replace(QLatin1String("&quot;"), QLatin1String("\""))
                             .replace(QLatin1String("&amp;"), QLatin1String("&"));
            // Cells of a row are joined by one space to match the lines in m_expected.
            lines << cells.join(QLatin1Char(' '));
        }
        htmlPages << lines;
    }
    QCOMPARE(htmlPages, m_expected);

    // CSV: a record per line; fields with ";" or quotes are quoted.
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csvFile.readAll();
    QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));  // spreadsheets read it as UTF-8
    // Skips the three-byte mark checked just above.
    const QString csvText = QString::fromUtf8(csvBytes.mid(3));
    // Records end with a carriage return and line feed.
    QStringList records = csvText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One record per line across both pages: 9 plus 3 gives 12.
    QCOMPARE(records.size(), m_expected[0].size() + m_expected[1].size());
    // The header line is one cell holding semicolons, so the whole field is quoted.
    QCOMPARE(records[1], QStringLiteral("\"No;Name;Price\""));
    QCOMPARE(records[2], QStringLiteral("1;Bolt M6;0.50"));
    // Quotes inside a quoted field are doubled.
    QCOMPARE(records[4], QStringLiteral("3;\"Washer \"\"wide\"\"\";0.10"));
    // Only the name with a semicolon is quoted; number and price stay bare, the price with two
    // decimals.
    QCOMPARE(records[9], QStringLiteral("8;\"Hinge; left\";35.00"));
    QCOMPARE(records.last(), QStringLiteral("9 items"));
}

// A spreadsheet opens a field that begins with "=", "+", "-", "@", a tab or a carriage return
// as a formula (a client named =HYPERLINK(...) becomes a link). Such texts get a leading
// apostrophe, which spreadsheets read as "this is text"; numbers stay numbers.
void TstReportOutput::csvCellsNeverBecomeFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // The apostrophe goes first, then the quotes inside force quoting of the whole field and are
    // doubled.
    QTest::newRow("link") << "=HYPERLINK(\"http://x\",\"y\")"
                          << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
    QTest::newRow("sum") << "=SUM(A1:A9)"
                         << "'=SUM(A1:A9)";
    QTest::newRow("plus") << "+1+cmd|' /C calc'!A0"
                          << "'+1+cmd|' /C calc'!A0";
    QTest::newRow("minus") << "-2+3+cmd|' /C calc'!A0"
                           << "'-2+3+cmd|' /C calc'!A0";
    QTest::newRow("at") << "@SUM(A1:A9)"
                        << "'@SUM(A1:A9)";
    QTest::newRow("tab first") << "\t=1+1"
                               << "'\t=1+1";
    // A carriage return forces quoting, and the apostrophe sits inside the quotes.
    QTest::newRow("carriage return first") << "\r=1+1"
                                           << "\"'\r=1+1\"";
    // Leading blanks do not hide the "=": the field still gets the apostrophe.
    QTest::newRow("blanks before =") << "  =1+1"
                                     << "'  =1+1";
    // A sign followed by something that is not a plain number still gets the apostrophe.
    QTest::newRow("phone number") << "+7 999 123-45-67"
                                  << "'+7 999 123-45-67";
    QTest::newRow("lone minus") << "-"
                                << "'-";
    QTest::newRow("minus and text") << "-12.50 rub."
                                    << "'-12.50 rub.";
    QTest::newRow("formula with a separator") << "=A1;B1"
                                              << "\"'=A1;B1\"";
    // A signed number stays unchanged in either decimal style, grouped by space, no-break space or
    // comma, with a leading point or a percent sign.
    QTest::newRow("negative amount") << "-12.50"
                                     << "-12.50";
    QTest::newRow("negative amount, comma") << "-1 234,50"
                                            << "-1 234,50";
    QTest::newRow("negative amount, no-break space") << QStringLiteral("-1\u00A0234,50") << QStringLiteral("-1\u00A0234,50");
    QTest::newRow("negative amount, grouped") << "-1,234.50"
                                              << "-1,234.50";
    QTest::newRow("positive sign") << "+12.50"
                                   << "+12.50";
    QTest::newRow("negative fraction") << "-.5"
                                       << "-.5";
    QTest::newRow("negative percent") << "-5%"
                                      << "-5%";
    QTest::newRow("amount") << "12.50"
                            << "12.50";
    QTest::newRow("plain text") << "Bolt M6"
                                << "Bolt M6";
    // An "@" that is not first leaves the field as it is.
    QTest::newRow("address") << "user@shop.test"
                             << "user@shop.test";
    // A minus that is not first leaves the field as it is.
    QTest::newRow("range") << "1-2"
                           << "1-2";
    // An empty text gives an empty field, not a pair of quotes.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("separator") << "a;b"
                               << "\"a;b\"";
    QTest::newRow("quotes") << "say \"hi\""
                            << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "one\ntwo"
                               << "\"one\ntwo\"";
    QTest::newRow("carriage return inside") << "one\rtwo"
                                            << "\"one\rtwo\"";
    // Unlike a carriage return, a tab inside neither quotes the field nor adds the apostrophe.
    QTest::newRow("tab inside") << "one\ttwo"
                                << "one\ttwo";
}

void TstReportOutput::csvCellsNeverBecomeFormulas()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    // The cell rule is checked on its own, without a report around it.
    QCOMPARE(csvCell(text), field);
}

// Through the whole export: what a client typed as a name leaves as text, a negative amount as
// a number.
void TstReportOutput::csvExportOfDataThatLooksLikeFormulas()
{
    // One formula-looking name with a negative amount, and one name starting with "@".
    const auto rows = makeDataSet(QStringLiteral("qrRpt15"), {{"Nm", ftString}, {"Sum", ftCurrency}},
                                  {{"=HYPERLINK(\"http://x\",\"y\")", -12.5}, {"@cmd", 3}});
    ReportDataLink link(QStringLiteral("frDBDS"));
    link.DataSet = rows.get();
    Report report;
    report.AddDataLink(link);
    // No title or header band, so every record is one data row.
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("clients.lrf"), QStringLiteral(R"(
<page width="120" height="80" left="5" top="5" right="5" bottom="5"/>
<data dataset="frDBDS">
  <band type="row" height="7">
    <memo x="0" y="0" width="70" height="6">[frDBDS."Nm"]</memo>
    <memo x="75" y="0" width="25" height="6" align="right" format="0.00">[frDBDS."Sum"]</memo>
  </band>
</data>)")));
    report.PrepareReport();
    const QString csv = m_dir.filePath(QStringLiteral("clients.csv"));
    exportCsv(report.PreparedPages(), csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Skips the three-byte UTF-8 mark at the start of the export.
    const QStringList records = QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The link name gets the apostrophe and quoting; -12.50 stays a bare number, and 3 is
    // formatted as 3.00.
    const QStringList expected{"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\";-12.50", "'@cmd;3.00"};
    QCOMPARE(records, expected);
}

void TstReportOutput::pdfHoldsTheLinesInOrder()
{
    const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
    exportPdf(m_report.PreparedPages(), pdf, QStringLiteral("Prices"));
    const QStringList pages = pdfPages(pdf);
    // One PDF page per prepared page.
    QCOMPARE(pages.size(), 2);
    for (int p = 0; p < 2; ++p) {
        QStringList lines = pages[p].split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.simplified();
        // Lines of only spaces turn into empty strings after simplifying; they are removed before
        // comparing.
        lines.removeAll(QString());
        QCOMPARE(lines, m_expected[p]);
    }
}

void TstReportOutput::textExportAsksNothing()
{
    // Counting starts before the export and ends when shown goes out of scope.
    ShownWindows shown;
    exportText(m_report.PreparedPages(), m_dir.filePath(QStringLiteral("quiet.txt")));
    // Processing events lets any posted show happen before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(shown.count, 0);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    // The quiet export still wrote a file that is not empty.
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("quiet.txt"))).size() > 0);
}

QTEST_MAIN(TstReportOutput)
#include "tst_reportoutput.moc"
