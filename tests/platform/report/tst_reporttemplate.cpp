// Loading report templates: a damaged file, an unknown band or object and a bad number are
// errors that name the file and the line, a missing file names its path, and the same report
// object then loads and prepares a good template. The engine's texts all have Russian entries.
#include "platform/i18n/pocatalog.h"
#include "platform/report/lr_const_rs.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "reporttesthelpers.h"

using namespace report;
using namespace reporttest;

// Each slot builds its own Report. Only m_dir is shared, and each broken row writes the same
// broken.lrf, replacing the previous row's file.
class TstReportTemplate : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The body without the XML head and root element. Its memo evaluates [1 + 2], so a successful
    // load and prepare gives the one line "Good 3".
    static QString goodBody()
    {
        return QStringLiteral(R"(<page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
<band type="title" height="10"><memo x="0" y="0" width="80" height="6">Good [1 + 2]</memo></band>)");
    }

private slots:
    void brokenFiles_data();
    void brokenFiles();
    void missingFileNamesItsPath();
    void failedLoadLeavesNoTemplate();
    void pageAndObjectAttributes();
    void datasetNamesTakeATextPatch();
    void everyTextHasItsRussianEntry();
};

void TstReportTemplate::brokenFiles_data()
{
    // Each row holds the file bytes, the line the error must report, and a text the message must
    // contain. An empty reason checks only the path and the line number.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\">\n";
    QTest::newRow("truncated XML") << head + "<band type=\"title\" height=\"10\">\n<memo x=\"0\" y=\"0\" wid" << 4 << QString();
    QTest::newRow("unclosed element") << head + "<band type=\"title\" height=\"10\">\n<memo x=\"0\" y=\"0\" width=\"5\" "
                                                "height=\"5\">text</band>\n</report>\n"
                                      << 4 << QString();
    QTest::newRow("unknown band") << head + "<page size=\"A4\"/>\n<band type=\"sidebar\" height=\"10\"/>\n</report>\n"
                                  << 4 << QStringLiteral("sidebar");
    QTest::newRow("row band outside data") << head + "<band type=\"row\" height=\"10\"/>\n</report>\n"
                                           << 3 << QStringLiteral("row");
    QTest::newRow("unknown object")
        << head + "<band type=\"title\" height=\"10\">\n<memo x=\"0\" y=\"0\" width=\"5\" height=\"5\">a</memo>\n"
                  "<ellipse x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>\n</band>\n</report>\n"
        << 5 << QStringLiteral("ellipse");
    QTest::newRow("bad number") << head + "<band type=\"title\" height=\"10\">\n\n<memo x=\"1,5\" y=\"0\" width=\"5\" "
                                          "height=\"5\">a</memo>\n</band>\n</report>\n"
                                << 5 << QStringLiteral("1,5");
    QTest::newRow("bad band height") << head + "<data dataset=\"frDBDS\">\n<band type=\"row\" height=\"ten\"/>\n</data>\n"
                                               "</report>\n"
                                     << 4 << QStringLiteral("ten");
    QTest::newRow("unknown attribute") << head + "<band type=\"title\" height=\"10\">\n<memo x=\"0\" y=\"0\" width=\"5\" "
                                                 "height=\"5\" colour=\"red\">a</memo>\n</band>\n</report>\n"
                                       << 4 << QStringLiteral("colour");
    QTest::newRow("missing attribute") << head + "<data>\n</data>\n</report>\n" << 3 << QStringLiteral("dataset");
    QTest::newRow("SUM over an unknown band")
        << head + "<data dataset=\"frDBDS\">\n<band type=\"row\" name=\"Rows\" height=\"5\"/>\n"
                  "<band type=\"footer\" height=\"5\">\n<memo x=\"0\" y=\"0\" width=\"5\" height=\"5\">[SUM(1, Lines)]</memo>\n"
                  "</band>\n</data>\n</report>\n"
        << 6 << QStringLiteral("Lines");
    QTest::newRow("not a template") << QByteArray("<?xml version=\"1.0\"?>\n<html>\n</html>\n") << 2
                                    << QStringLiteral("<report>");
    QTest::newRow("empty file") << QByteArray() << 1 << QString();
}

void TstReportTemplate::brokenFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);
    // The inner scope closes the QFile, so the bytes are on disk before LoadFromFile reads them.
    const QString path = m_dir.filePath(QStringLiteral("broken.lrf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Report report;
    try {
        report.LoadFromFile(path);
        // Reached only if the load returned normally; a template error jumps to the catch block
        // below.
        QFAIL("the broken template was loaded");
    } catch (const ETemplateError& e) {
        QCOMPARE(e.fileName(), path);
        QCOMPARE(e.line(), line);
        // The message shows the path with native separators, while fileName() keeps the path
        // exactly as passed.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("line %1").arg(line)), qPrintable(e.message()));
        if (!reason.isEmpty())
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // A failed load leaves no template behind, whichever check failed.
    QVERIFY(!report.HasTemplate());

    // The same report object goes on with a good template.
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("good.lrf"), goodBody()));
    // The same Report, now loaded with a good template, prepares one page holding "Good 3", so an
    // earlier failure leaves nothing that spoils later loads.
    report.PrepareReport();
    QCOMPARE(reportLines(report.PreparedPages()), QList<QStringList>{{QStringLiteral("Good 3")}});
}

void TstReportTemplate::missingFileNamesItsPath()
{
    Report report;
    // The folder exists but the file does not.
    const QString path = m_dir.filePath(QStringLiteral("mrp99.lrf"));
    try {
        report.LoadFromFile(path);
        QFAIL("a missing template was loaded");
    } catch (const ETemplateError& e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
        QCOMPARE(e.line(), 0);
    }
    try {
        // Without a template, PrepareReport raises EReportError whose message is exactly the rs020
        // text.
        report.PrepareReport();
        QFAIL("a report without a template was prepared");
    } catch (const EReportError& e) {
        QCOMPARE(e.message(), lr_const::rs020.text());
    }
}

void TstReportTemplate::failedLoadLeavesNoTemplate()
{
    // The last document's template must never print for the next document.
    Report report;
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("first.lrf"), goodBody()));
    QVERIFY(report.HasTemplate());
    // Loading an absent file after a good one must also drop the good template, so the next
    // PrepareReport throws instead of using first.lrf.
    QVERIFY_THROWS_EXCEPTION(ETemplateError, report.LoadFromFile(m_dir.filePath(QStringLiteral("absent.lrf"))));
    QVERIFY(!report.HasTemplate());
    QVERIFY_THROWS_EXCEPTION(EReportError, report.PrepareReport());
}

void TstReportTemplate::pageAndObjectAttributes()
{
    Report report;
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("attrs.lrf"), QStringLiteral(R"(
<page size="A5" orientation="landscape" left="12" top="8" right="6" bottom="7" columns="2" columngap="4"/>
<band type="title" height="10">
  <memo name="mHead" x="1" y="2" width="50" height="6" font="DejaVu Serif" size="14" style="bold underline"
        align="right" valign="middle" wrap="no" stretch="yes" frame="left bottom" linewidth="0.5" format="0.00">[1]</memo>
  <line x1="0" y1="9" x2="100" y2="9" linewidth="0.3"/>
  <rect name="rBox" x="0" y="0" width="20" height="8"/>
  <barcode name="bcCode" x="60" y="0" width="40" height="10" type="code39" checksum="no">[vBCode]</barcode>
</band>)")));
    const ReportTemplate& t = *report.Template();
    // A5 is 148 by 210 mm, and landscape swaps the sides: width 210, height 148.
    QCOMPARE(t.page.width, 210.0);  // A5 turned
    QCOMPARE(t.page.height, 148.0);
    QCOMPARE(t.page.leftMargin, 12.0);
    QCOMPARE(t.page.columns, 2);
    QCOMPARE(t.page.columnGap, 4.0);
    // The body holds only the title band. Its objects keep file order (memo, line, rect, barcode),
    // which the index checks below rely on.
    QCOMPARE(t.body.size(), size_t(1));
    const Band& band = *t.body.front().band;
    QCOMPARE(band.objects.size(), 4);
    const ReportObject& memo = band.objects[0];
    QCOMPARE(memo.name, QStringLiteral("mHead"));
    QCOMPARE(memo.rect, QRectF(1, 2, 50, 6));
    QCOMPARE(memo.style.fontFamily, QStringLiteral("DejaVu Serif"));
    QCOMPARE(memo.style.fontSize, 14.0);
    // "bold underline" sets exactly those two flags; italic stays off.
    QVERIFY(memo.style.bold && memo.style.underline && !memo.style.italic);
    QCOMPARE(memo.style.hAlign, HAlign::Right);
    QCOMPARE(memo.style.vAlign, VAlign::Middle);
    QVERIFY(!memo.style.wrap);
    QVERIFY(memo.stretch);
    // "left bottom" ORs the two frame flags together.
    QCOMPARE(memo.frame, unsigned(FrameLeft | FrameBottom));
    QCOMPARE(memo.lineWidth, 0.5);
    QCOMPARE(memo.format, QStringLiteral("0.00"));
    QCOMPARE(band.objects[1].line, QLineF(0, 9, 100, 9));
    QCOMPARE(band.objects[2].name, QStringLiteral("rBox"));
    QCOMPARE(band.objects[3].barcodeType, BarcodeType::Code39);
    QVERIFY(!band.objects[3].checksum);
    // The barcode keeps its bracketed expression as unevaluated text.
    QCOMPARE(band.objects[3].text, QStringLiteral("[vBCode]"));
}

void TstReportTemplate::datasetNamesTakeATextPatch()
{
    // The updater replaces "qrRpt2." by "qrRpt2_1." in a template's text, in any letter case.
    const QString path = writeTemplate(m_dir, QStringLiteral("mrp3.lrf"), QStringLiteral(R"(
<page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
<data dataset="frDBDS">
  <group expression='QRRPT2."Tp"'><band type="header" height="6"><memo x="0" y="0" width="80" height="6">[qrRpt2."Tp"]</memo></band></group>
  <band type="row" height="6"><memo x="0" y="0" width="80" height="6">[qrRpt2."Nm"] [qrrpt2."Amnt"]</memo></band>
</data>)"));
    // Reads the whole file, patches it in memory, then rewrites it. Truncate drops the old
    // contents before the write.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Case-insensitive matching also catches QRRPT2. and qrrpt2., but the replacement is always
    // written as "qrRpt2_1.". That makes every reference match the data set name used below.
    text.replace(QStringLiteral("qrRpt2."), QStringLiteral("qrRpt2_1."), Qt::CaseInsensitive);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    // Three rows in the order Works, Works, Parts. The group on Tp therefore prints a header for
    // Works before the first two rows and one for Parts before the third.
    auto rows = makeDataSet(QStringLiteral("qrRpt2_1"), {{"Tp", ftString}, {"Nm", ftString}, {"Amnt", ftInteger}},
                            {{"Works", "Diagnostics", 300}, {"Works", "Cleaning", 200}, {"Parts", "Fan", 450}});
    // The link name matches the template's data element, and the link points at the data set whose
    // name the patched references now use.
    ReportDataLink frDBDS(QStringLiteral("frDBDS"));
    frDBDS.DataSet = rows.get();
    Report report;
    report.AddDataLink(frDBDS);
    report.LoadFromFile(path);
    report.PrepareReport();
    // One page: each group header followed by its rows, with each row joining Nm and Amnt by a
    // space.
    QCOMPARE(reportLines(report.PreparedPages()),
             (QList<QStringList>{{"Works", "Diagnostics 300", "Cleaning 200", "Parts", "Fan 450"}}));
}

void TstReportTemplate::everyTextHasItsRussianEntry()
{
    bool readable = false;
    // Reads the catalogue from the Qt resource; readable is set false if it cannot be opened.
    const PoCatalog catalogue = PoCatalog::fromFile(QStringLiteral(":/lang/lr_const.ru.po"), &readable);
    QVERIFY(readable);
    QVERIFY(!catalogue.isDamaged());
    int checked = 0;
    // Walks every registered resource string and checks only those whose names start with
    // lr_const.
    for (const ResourceString* string : ResourceStrings::all()) {
        const QString name = QString::fromLatin1(string->name());
        if (!name.startsWith(QLatin1String("lr_const.")))
            continue;
        ++checked;
        QVERIFY2(!catalogue.translateIdentifier(name).isEmpty(), qPrintable(name));
        // Translating the string's default text must give the same Russian text as looking it up
        // by its identifier.
        QCOMPARE(catalogue.translate(QStringLiteral("lr_const.none"), string->defaultText()),
                 catalogue.translateIdentifier(name));
    }
    // Makes sure the loop actually checked many strings, so an empty or mis-prefixed list cannot
    // pass unnoticed.
    QVERIFY(checked > 40);
}

QTEST_MAIN(TstReportTemplate)
#include "tst_reporttemplate.moc"
