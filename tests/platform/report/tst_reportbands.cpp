// How bands print: title and summary once, page header and footer on every page, one master
// line per row, details read again for every master row, groups with their sums, rows and
// columns of user datasets, labels across the columns of a page; memos that stretch push the
// objects below them, a band that does not fit goes to the next page without losing anything,
// and values show in the display formats as the locale writes them.
#include "platform/clock.h"
#include "platform/report/report.h"
#include "platform/report/textlayout.h"
#include "reporttesthelpers.h"

using namespace report;
using namespace reporttest;

namespace {

// The datasets and call-backs every case of the table prints from.
class Fixture {
public:
    // Each case builds its own Fixture, so the datasets start on their first rows and the walk
    // counters start empty.
    Fixture()
    {
        // Groups A, A and B; the amounts add to 10.5 + 20 + 5.25 = 35.75, which the group table's
        // summary expects.
        master =
            makeDataSet(QStringLiteral("qrMaster"), {{"ID", ftInteger}, {"Nm", ftString}, {"Grp", ftString}, {"Amt", ftCurrency}},
                        {{1, "Alpha", "A", 10.5}, {2, "Beta", "A", 20}, {3, "Gamma", "B", 5.25}});
        // Master 1 has two detail rows, master 2 none and master 3 one, which is why Beta never
        // prints a details header.
        detail =
            makeDataSet(QStringLiteral("qrDetail"), {{"MID", ftInteger}, {"Nm", ftString}}, {{1, "a1"}, {1, "a2"}, {3, "c1"}});
        // As the documents' handlers do: the detail follows the master's row.
        master->AfterScroll = [this](TDataSet& m) {
            // On each move of the master, the detail is narrowed to the current ID; on ID 3, only
            // 'c1' is left.
            detail->SetFilter(QStringLiteral("MID = %1").arg(m.FieldByName(QStringLiteral("ID")).AsInteger()));
            detail->SetFiltered(true);
        };
        master->First();

        // The templates name these links in their data elements, while memos may address a field
        // through the link or the dataset's own name.
        report.AddDataLink(frDBDS);
        report.AddDataLink(frDBDS1);
        frDBDS.DataSet = master.get();
        frDBDS1.DataSet = detail.get();
        // The counts are the numbers of rows each user dataset yields: 3 rows, 3 columns, 7 labels
        // and none.
        walk(rows, 3);
        walk(columns, 3);
        walk(labels, 7);
        walk(empty, 0);
        // vRow counts from 1 while vHdr counts from 0; vCell joins the master's first letter to
        // the column index, so Beta's column 1 gives 'B1'; other names return false.
        report.OnGetValue = [this](const QString& name, QVariant& value) {
            if (name == QLatin1String("vRow"))
                value = QStringLiteral("r%1").arg(index[&rows] + 1);
            else if (name == QLatin1String("vHdr"))
                value = QStringLiteral("H%1").arg(index[&columns]);
            else if (name == QLatin1String("vCell"))
                value = master->FieldByName(QStringLiteral("Nm")).AsString().left(1) + QString::number(index[&columns]);
            else if (name == QLatin1String("vLabel"))
                value = QStringLiteral("L%1").arg(index[&labels] + 1);
            else
                return false;
            return true;
        };
    }

    // Hooks a user dataset to a counter keyed by its address: OnFirst sets it to 0, OnNext adds 1,
    // and it reports EOF once the counter reaches count, so a count of 0 ends at once.
    void walk(ReportUserDataset& dataset, int count)
    {
        report.AddUserDataset(dataset);
        // The lambdas capture this and the member by reference, so they refer to this Fixture's
        // own members.
        dataset.OnFirst = [this, &dataset] { index[&dataset] = 0; };
        dataset.OnNext = [this, &dataset] { ++index[&dataset]; };
        dataset.OnCheckEOF = [this, &dataset, count](bool& eof) { eof = index[&dataset] >= count; };
    }

    std::unique_ptr<TMemDataSet> master, detail;
    ReportDataLink frDBDS{QStringLiteral("frDBDS")};
    ReportDataLink frDBDS1{QStringLiteral("frDBDS1")};
    ReportUserDataset rows{QStringLiteral("udsRows")};
    ReportUserDataset columns{QStringLiteral("udsCols")};
    ReportUserDataset labels{QStringLiteral("udsLabels")};
    ReportUserDataset empty{QStringLiteral("udsEmpty")};
    QHash<const ReportUserDataset*, int> index;
    Report report;
};

// Builds a one-line memo at the band's top with height 6; x and width place it across the band.
QString memo(const QString& text, double x = 0, double width = 80)
{
    return QStringLiteral(R"(<memo x="%1" y="0" width="%2" height="6">%3</memo>)").arg(x).arg(width).arg(text);
}

// extra is raw attribute text with its own leading space, put right after the height.
QString band(const QString& type, const QString& content, double height = 6, const QString& extra = QString())
{
    // The two-argument arg fills %3 and %4 in one pass, so a '%' inside content is not taken for a
    // marker.
    return QStringLiteral(R"(<band type="%1" height="%2"%3>%4</band>)").arg(type).arg(height).arg(extra, content);
}

// Margins of 5 on a 100 by 100 page leave 90 by 90 for bands, and items may reach down to 95.
const QString SmallPage = QStringLiteral(R"(<page width="100" height="100" left="5" top="5" right="5" bottom="5"/>)");

}  // namespace

class TstReportBands : public QObject {
    Q_OBJECT

private:
    // Holds the template files that the cases write and load back.
    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void bands_data();
    void bands();
    void stretchedMemoPushesObjectsBelow();
    void bandThatDoesNotFitStartsNewPage();
    void bandHigherThanPageGoesOnNothingCut();
    void displayFormats_data();
    void displayFormats();
    void callBackMayWalkOtherDatasets();
};

// The fixed day is what the '[Date]' row and the date columns of displayFormats print as
// 05.03.2024.
void TstReportBands::initTestCase() { SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 5), QTime(10, 30))); }

void TstReportBands::bands_data()
{
    QTest::addColumn<QString>("body");
    // Each page is a list of its text lines in print order; memos sharing a line are joined with a
    // space, as '1 Alpha' shows.
    QTest::addColumn<QList<QStringList>>("pages");

    const QString master = QStringLiteral(R"(<data dataset="frDBDS">%1</data>)");
    QTest::newRow("title, a master line per row, summary")
        << SmallPage + band("title", memo("Title")) +
               master.arg(band("row", memo(R"([frDBDS."ID"])", 0, 10) + memo(R"([qrMaster."Nm"])", 12, 40))) +
               band("summary", memo("Summary"))
        << QList<QStringList>{{"Title", "1 Alpha", "2 Beta", "3 Gamma", "Summary"}};

    // [Line] numbers the master rows from 1.
    QTest::newRow("line numbers and the date")
        << SmallPage + band("title", R"(<memo x="0" y="0" width="80" height="6" format="dd.mm.yyyy">[Date]</memo>)") +
               master.arg(band("row", memo(R"([Line]. [frDBDS."Nm"])")))
        << QList<QStringList>{{"05.03.2024", "1. Alpha", "2. Beta", "3. Gamma"}};

    // A 40 high page leaves 30; header and footer take 8 each, which leaves 14, room for one row
    // of 10, so there are three pages and [TotalPages] is 3.
    QTest::newRow("page header and footer on every page, page N of M")
        << QStringLiteral(R"(<page width="100" height="40" left="5" top="5" right="5" bottom="5"/>)") +
               band("pageheader", memo("Head [Page]"), 8) + band("pagefooter", memo("page [Page] of [TotalPages]"), 8) +
               master.arg(band("row", memo(R"([frDBDS."Nm"])"), 10))
        << QList<QStringList>{
               {"Head 1", "Alpha", "page 1 of 3"}, {"Head 2", "Beta", "page 2 of 3"}, {"Head 3", "Gamma", "page 3 of 3"}};

    // Beta has no detail rows, so neither 'Works:' nor any detail line appears under it.
    QTest::newRow("details read again for every master row")
        << SmallPage + master.arg(band("row", memo(R"([frDBDS."Nm"])")) +
                                  QStringLiteral(R"(<data dataset="frDBDS1">%1</data>)")
                                      .arg(band("header", memo("Works:")) + band("row", memo(R"(- [qrDetail."Nm"])"))))
        << QList<QStringList>{{"Alpha", "Works:", "- a1", "- a2", "Beta", "Gamma", "Works:", "- c1"}};

    // Group A sums IDs 1 + 2 = 3 over 2 rows and group B sums 3 over 1; COUNT(Rows) counts the
    // band named Rows, and the money total 35.75 is written as QLocale() writes it.
    QTest::newRow("groups with SUM and COUNT, totals of the report")
        << SmallPage +
               master.arg(QStringLiteral(R"(<group expression='frDBDS."Grp"'>%1</group>)")
                              .arg(band("header", memo(R"(Group [frDBDS."Grp"])")) +
                                   band("footer", memo(R"([frDBDS."Grp"]: sum [SUM(frDBDS."ID")] count [COUNT()])"))) +
                          band("row", memo(R"([frDBDS."Nm"])"), 6, R"( name="Rows")") +
                          band("footer", memo("All rows [COUNT()]"))) +
               band("summary", memo(R"(Total [SUM(frDBDS."ID")] of [COUNT(Rows)] money [SUM(frDBDS."Amt")])"))
        << QList<QStringList>{{"Group A", "Alpha", "Beta", "A: sum 3 count 2", "Group B", "Gamma", "B: sum 3 count 1",
                               "All rows 3", "Total 6 of 3 money " + QLocale().toString(35.75)}};

    QTest::newRow("rows of a user dataset")
        << SmallPage + QStringLiteral(R"(<data dataset="udsRows">%1</data>)").arg(band("row", memo("[vRow]")))
        << QList<QStringList>{{"r1", "r2", "r3"}};

    const QString cells = QStringLiteral(R"(<columns dataset="udsCols" x="40" width="15">%1</columns>)");
    // The columns element repeats its memo for each of the three udsCols rows, starting at x 40
    // with steps of 15, inside both the header and each master row.
    QTest::newRow("columns of a user dataset inside each row")
        << SmallPage + master.arg(band("header", memo("Name", 0, 30) + cells.arg(memo("[vHdr]", 0, 14))) +
                                  band("row", memo(R"([frDBDS."Nm"])", 0, 30) + cells.arg(memo("[vCell]", 0, 14))))
        << QList<QStringList>{{"Name H0 H1 H2", "Alpha A0 A1 A2", "Beta B0 B1 B2", "Gamma G0 G1 G2"}};

    // Three columns with gaps of 2 share a width of 90, about 28.7 each, so the 28 wide labels go
    // three to a line and L7 stands alone.
    QTest::newRow("seven labels on a page of three columns")
        << QStringLiteral(R"(<page width="100" height="100" left="5" top="5" right="5" bottom="5" columns="3" columngap="2"/>)") +
               QStringLiteral(R"(<data dataset="udsLabels">%1</data>)").arg(band("row", memo("[vLabel]", 0, 28), 10))
        << QList<QStringList>{{"L1 L2 L3", "L4 L5 L6", "L7"}};

    // 40 mm pages leave 30 mm for bands: the header of 6 and two rows of 10, or the header again
    // and the rows that go on; the footer follows the last row without the header.
    const QString shortPage = QStringLiteral(R"(<page width="100" height="40" left="5" top="5" right="5" bottom="5"/>)");
    // Page 1 holds title 10, header 6 and Alpha 10, which is 26; Beta would reach 36, so page 2
    // holds header, Beta and Gamma, 26; the footer of 6 would reach 32 and goes alone to page 3.
    QTest::newRow("a repeated header heads every page of its rows")
        << shortPage + band("title", memo("Title"), 10) +
               master.arg(band("header", memo("Name"), 6, R"( repeat="yes")") + band("row", memo(R"([frDBDS."Nm"])"), 10) +
                          band("footer", memo("End"), 6))
        << QList<QStringList>{{"Title", "Name", "Alpha"}, {"Name", "Beta", "Gamma"}, {"End"}};
    // Without repeat, page 2 gets only the rows Beta and Gamma, 20 of its 30.
    QTest::newRow("a header without repeat heads the first page only")
        << shortPage + band("title", memo("Title"), 10) +
               master.arg(band("header", memo("Name"), 6) + band("row", memo(R"([frDBDS."Nm"])"), 10))
        << QList<QStringList>{{"Title", "Name", "Alpha"}, {"Beta", "Gamma"}};
    // Page 1 reaches 26 with Masters, Alpha, Works and a1; a2 moves on under both repeated
    // headers, then Beta fills 26; Gamma at 32 goes to page 3 with its own Works.
    QTest::newRow("details repeat their own header under the master's")
        << shortPage +
               master.arg(
                   band("header", memo("Masters"), 6, R"( repeat="yes")") + band("row", memo(R"([frDBDS."Nm"])"), 6) +
                   QStringLiteral(R"(<data dataset="frDBDS1">%1</data>)")
                       .arg(band("header", memo("Works"), 6, R"( repeat="yes")") + band("row", memo(R"(- [qrDetail."Nm"])"), 8)))
        << QList<QStringList>{{"Masters", "Alpha", "Works", "- a1"},
                              {"Masters", "Works", "- a2", "Beta"},
                              {"Masters", "Gamma", "Works", "- c1"}};

    // udsEmpty ends at once, so its header and footer are left out and the summary's COUNT() gives
    // 0.
    QTest::newRow("data without rows prints neither header nor footer")
        << SmallPage + band("title", memo("Title")) +
               QStringLiteral(R"(<data dataset="udsEmpty">%1</data>)")
                   .arg(band("header", memo("Head")) + band("row", memo("[vRow]")) + band("footer", memo("[COUNT()]"))) +
               band("summary", memo("Rows: [COUNT()]"))
        << QList<QStringList>{{"Title", "Rows: 0"}};
}

void TstReportBands::bands()
{
    QFETCH(QString, body);
    QFETCH(QList<QStringList>, pages);
    Fixture fixture;
    // The template is written to the temporary directory and loaded from there before it is
    // prepared.
    fixture.report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("bands.lrf"), body));
    fixture.report.PrepareReport();
    QCOMPARE(reportLines(fixture.report.PreparedPages()), pages);
}

void TstReportBands::stretchedMemoPushesObjectsBelow()
{
    Fixture fixture;
    // Twenty-five 'word's with single spaces, far too long for one line of a memo 30 wide.
    const QString longText = QStringLiteral("word ").repeated(25).trimmed();
    fixture.report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("stretch.lrf"),
                                              SmallPage +
                                                  QStringLiteral(R"(<band type="title" height="20">
  <memo name="mLong" x="0" y="0" width="30" height="5" stretch="yes">%1</memo>
  <memo name="mRight" x="40" y="0" width="30" height="5">Right</memo>
  <memo name="mBelow" x="0" y="6" width="30" height="5">Below</memo>
</band>)")
                                                      .arg(longText) +
                                                  band("summary", memo("Next"))));
    fixture.report.PrepareReport();
    const PreparedPage& page = fixture.report.PreparedPages().pages.at(0);
    // Items are read in template order: mLong, mRight, mBelow, then the summary's memo.
    QCOMPARE(page.items.size(), 4);
    const PreparedItem& stretched = page.items[0];
    const PreparedItem& right = page.items[1];
    const PreparedItem& below = page.items[2];
    const PreparedItem& next = page.items[3];
    QCOMPARE(stretched.text, longText);
    // The whole text fits in the grown memo.
    QCOMPARE(stretched.rect.height(), layout::heightForText(longText, stretched.style, 30));
    QVERIFY(stretched.rect.height() > 10);
    // The top margin of 5 plus y 0; being beside the memo, not below it, mRight is not moved.
    QCOMPARE(right.rect.top(), 5.0);  // beside the memo: stays
    QCOMPARE(below.text, QStringLiteral("Below"));
    QVERIFY(qFuzzyCompare(below.rect.top(), stretched.rect.bottom() + 1));  // the gap of the template kept
    // The band grew by as much; the summary follows it.
    QVERIFY(qFuzzyCompare(next.rect.top(), 5 + 20 + (stretched.rect.height() - 5)));
}

// Title 50 plus a row of 30 is 80 of 90; a second row would reach 110, so Beta and Gamma, 60
// together, go to page 2.
void TstReportBands::bandThatDoesNotFitStartsNewPage()
{
    Fixture fixture;
    // 90 mm for bands: a title of 50, then rows of 30 (one fits), the third row goes over.
    fixture.report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("fit.lrf"),
                                              SmallPage + band("title", memo("Title"), 50) +
                                                  QStringLiteral(R"(<data dataset="frDBDS"><band type="row" height="30">
<memo x="0" y="0" width="80" height="6">[frDBDS."Nm"]</memo>
<memo x="0" y="24" width="80" height="6">end of [frDBDS."Nm"]</memo></band></data>)")));
    fixture.report.PrepareReport();
    const PreparedReport& prepared = fixture.report.PreparedPages();
    QCOMPARE(reportLines(prepared),
             (QList<QStringList>{{"Title", "Alpha", "end of Alpha"}, {"Beta", "end of Beta", "Gamma", "end of Gamma"}}));
    // The moved band starts at the top margin, with no leftover gap from page 1.
    QCOMPARE(prepared.pages[1].items[0].rect.top(), 5.0);  // the band starts at the top of the new page
    // No item may pass 95, the page height less the bottom margin; 0.001 allows for floating-point
    // error.
    for (const PreparedPage& page : prepared.pages)
        for (const PreparedItem& item : page.items)
            QVERIFY(item.rect.bottom() <= 95 + 0.001);
}

// The page keeps 50 between margins; header and footer take 6 each, which leaves 38 for a memo of
// 40 lines, so the title band is split over more than three pages.
void TstReportBands::bandHigherThanPageGoesOnNothingCut()
{
    Fixture fixture;
    QStringList paragraphs;
    for (int i = 1; i <= 40; ++i)
        paragraphs << QStringLiteral("Line %1 of the long description").arg(i);
    const QString text = paragraphs.join(QLatin1Char('\n'));
    // text is captured by reference and lives until this function ends, after PrepareReport has
    // run.
    fixture.report.OnGetValue = [&text](const QString& name, QVariant& value) {
        if (name != QLatin1String("vText"))
            return false;
        value = text;
        return true;
    };
    fixture.report.LoadFromFile(
        writeTemplate(m_dir, QStringLiteral("tall.lrf"),
                      QStringLiteral(R"(<page width="100" height="60" left="5" top="5" right="5" bottom="5"/>)") +
                          band("pageheader", memo("Header"), 6) + band("pagefooter", memo("Footer [Page]"), 6) +
                          QStringLiteral(R"(<band type="title" height="10">
  <memo x="0" y="0" width="80" height="5">Before</memo>
  <memo x="0" y="5" width="80" height="5" stretch="yes" frame="all">[vText]</memo>
</band>)") + band("summary", memo("After"))));
    fixture.report.PrepareReport();
    const PreparedReport& prepared = fixture.report.PreparedPages();
    QVERIFY(prepared.pages.size() > 3);
    QStringList printed;
    // Each page must start with Header and end with its own 'Footer N'; the lines between them,
    // joined over all pages, must be exactly Before, the 40 lines and After, so no line is lost or
    // doubled at a break.
    for (int p = 0; p < prepared.pages.size(); ++p) {
        QStringList lines = pageLines(prepared.pages[p]);
        QCOMPARE(lines.first(), QStringLiteral("Header"));
        QCOMPARE(lines.last(), QStringLiteral("Footer %1").arg(p + 1));
        printed << lines.mid(1, lines.size() - 2);
        for (const PreparedItem& item : prepared.pages[p].items)
            QVERIFY2(item.rect.bottom() <= 55 + 0.001 || item.text.startsWith(QLatin1String("Footer")),
                     qPrintable(item.text.left(20)));
    }
    QCOMPARE(printed, QStringList{QStringLiteral("Before")} + paragraphs + QStringList{QStringLiteral("After")});
}

void TstReportBands::displayFormats_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("expected");
    // The locale's no-break space between thousands is printed as a plain blank; a date without a
    // format is the desktop's short date with the year in full.
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia)
                             << QStringList{"1 234,50", "1 234,57", "05.03.2024", "5,25", "7", "05.03.2024", "1234,5"};
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringList{"1.234,50", "1.234,57", "05.03.2024", "5,25", "7", "05.03.2024", "1234,5"};
    QTest::newRow("English (US)") << QLocale(QLocale::English, QLocale::UnitedStates)
                                  << QStringList{"1,234.50", "1,234.57", "03/05/2024", "5.25", "7", "05.03.2024", "1234.5"};
}

void TstReportBands::displayFormats()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, expected);
    // Set before the Fixture and report are built, and put back to C right after PrepareReport,
    // before the compare can return early.
    QLocale::setDefault(locale);
    Fixture fixture;
    fixture.report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name == QLatin1String("vMoney"))
            value = QVariant::fromValue(Currency::fromDouble(1234.5));
        else if (name == QLatin1String("vFloat"))
            value = 1234.567;
        else if (name == QLatin1String("vDate"))
            value = QDate(2024, 3, 5);
        else if (name == QLatin1String("vPlain"))
            value = 5.25;
        else if (name == QLatin1String("vInt"))
            value = qint64(7);
        else
            return false;
        return true;
    };
    // Memos are 7 apart and 6 high, so each prints on its own line.
    auto formatted = [](const QString& format, const QString& name, int y) {
        return QStringLiteral(R"(<memo x="0" y="%1" width="80" height="6" format="%2">[%3]</memo>)").arg(y).arg(format, name);
    };
    fixture.report.LoadFromFile(
        writeTemplate(m_dir, QStringLiteral("formats.lrf"),
                      SmallPage + band("title",
                                       formatted("#,##0.00", "vMoney", 0) + formatted("#,##0.00", "vFloat", 7) +
                                           formatted("", "vDate", 14) + formatted("", "vPlain", 21) + formatted("0", "vInt", 28) +
                                           formatted("dd.mm.yyyy", "vDate", 35) + formatted("0.###", "vMoney", 42),
                                       49)));
    fixture.report.PrepareReport();
    QLocale::setDefault(QLocale::c());
    QCOMPARE(reportLines(fixture.report.PreparedPages()), QList<QStringList>{expected});
}

void TstReportBands::callBackMayWalkOtherDatasets()
{
    // A variable built by walking another dataset for every row (the works of a repair) and a
    // group footer over rows of it: the report's own walk over the master is not disturbed.
    Fixture fixture;
    // Walks the detail, which the master's AfterScroll has narrowed to the current master, and
    // joins the names of its rows.
    fixture.report.OnGetValue = [&fixture](const QString& name, QVariant& value) {
        if (name != QLatin1String("vWorks"))
            return false;
        QStringList works;
        TDataSet& detail = *fixture.detail;
        for (detail.First(); !detail.Eof(); detail.Next())
            works << detail.FieldByName(QStringLiteral("Nm")).AsString();
        value = works.join(QStringLiteral(", "));
        return true;
    };
    fixture.report.LoadFromFile(writeTemplate(
        m_dir, QStringLiteral("walk.lrf"),
        SmallPage + QStringLiteral(R"(<data dataset="frDBDS">%1</data>)").arg(band("row", memo(R"([frDBDS."Nm"]: [vWorks])")))));
    fixture.report.PrepareReport();
    // Each master prints once and in order, and Beta's empty list leaves only 'Beta:'.
    const QList<QStringList> expected{{"Alpha: a1, a2", "Beta:", "Gamma: c1"}};
    QCOMPARE(reportLines(fixture.report.PreparedPages()), expected);
}

QTEST_MAIN(TstReportBands)
#include "tst_reportbands.moc"
