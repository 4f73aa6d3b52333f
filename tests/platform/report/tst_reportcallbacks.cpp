// The owner's call-backs while a report is prepared (variables by their exact name, user
// functions with their argument texts, objects changed before they print), and barcodes that
// decode to their texts, read back from the PDF with zbarimg.
#include "platform/dataset/query.h"
#include "platform/dataset/testdb.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "reporttesthelpers.h"

using namespace report;
using namespace reporttest;

namespace {

// Builds a template body: one page 120 by 80 mm with 5 mm margins and a single title band holding
// the given objects. Callers pass ready XML, so a double quote inside an expression must arrive as
// &quot;.
QString title(const QString& objects, double height = 30)
{
    return QStringLiteral(R"(<page width="120" height="80" left="5" top="5" right="5" bottom="5"/>
<band type="title" height="%1">%2</band>)")
        .arg(height)
        .arg(objects);
}

// The memo is always named mText and sits at the band's top-left, 100 by 6 mm.
// enterRectChangesABarcode expects this name second in the order of objects entered.
QString memo(const QString& text)
{
    return QStringLiteral(R"(<memo name="mText" x="0" y="0" width="100" height="6">%1</memo>)").arg(text);
}

// The barcode is always named bcLabel, which refusedBarcodeNamesTheObject looks for in the error
// message. checksum is written out as yes or no in every case, never left to the default.
QString barcode(const QString& type, bool checksum, const QString& text)
{
    return QStringLiteral(R"(<barcode name="bcLabel" x="10" y="5" width="60" height="25" type="%1" checksum="%2">%3</barcode>)")
        .arg(type, checksum ? QStringLiteral("yes") : QStringLiteral("no"), text);
}

}  // namespace

class TstReportCallbacks : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves the whole test object. Every template and PDF is written into
    // it, and a later write under the same file name replaces the earlier file.
    QTemporaryDir m_dir;

    // Writes the body to callbacks.lrf, loads it into the given report, prepares it and returns
    // the first page's text lines. When no page was prepared, value(0) yields an empty page, so
    // the result is an empty list.
    QStringList preparedLines(Report& report, const QString& body)
    {
        report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("callbacks.lrf"), body));
        report.PrepareReport();
        return pageLines(report.PreparedPages().pages.value(0));
    }

    // The report as a PDF: what zbarimg finds on its first page and what pdftotext reads.
    std::pair<QStringList, QString> scan(const Report& report)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("barcode.pdf"));
        // Every call writes over the same barcode.pdf, so each scan reads the report as it was
        // last prepared.
        exportPdf(report.PreparedPages(), pdf, QString());
        return {pdfBarcodes(pdf), simplified(pdfPages(pdf).value(0))};
    }

private slots:
    void getValueTakesTheExactNameAndMayDecline();
    void userFunctionGetsItsNameAndArgumentTexts();
    void userFunctionErrorsPassOn();
    void callBacksQueryTheDatabase();
    void enterRectChangesABarcode();
    void textsPassThroughTheTranslator();
    void barcodesDecode_data();
    void barcodesDecode();
    void refusedBarcodeNamesTheObject_data();
    void refusedBarcodeNamesTheObject();
};

void TstReportCallbacks::getValueTakesTheExactNameAndMayDecline()
{
    Report report;
    QStringList asked;
    // The call-back is asked for every bracketed name, the engine's own Page and Line included.
    // Returning false leaves the name to the engine, and a name that nothing resolves prints as
    // written.
    report.OnGetValue = [&asked](const QString& name, QVariant& value) {
        asked << name;
        if (name != QLatin1String("vX"))
            return false;  // declined: the engine's own meaning, or none
        value = QStringLiteral("answered");
        return true;
    };
    // Names match case-sensitively: vX is answered, while vx is declined and stays in brackets.
    // Page gives 1 and Line gives 0 in the title band.
    QCOMPARE(preparedLines(report, title(memo("[vX] [vx] page [Page] [Line]"))),
             QStringList{QStringLiteral("answered [vx] page 1 0")});
    // The call-back saw each name exactly as spelt in the template, in the order written.
    QCOMPARE(asked, (QStringList{"vX", "vx", "Page", "Line"}));
}

void TstReportCallbacks::userFunctionGetsItsNameAndArgumentTexts()
{
    auto master = makeDataSet(QStringLiteral("qrRpt1"), {{"Nm", ftString}}, {{"Alpha"}});
    Report report;
    report.RegisterDataSet(QStringLiteral("qrRpt1"), master.get());
    // The second argument (index 1) of GetAData is raw. Its text is handed over unparsed, so
    // Serial number, which is no valid expression, reaches the call-back intact.
    report.SetRawArguments(QStringLiteral("GetAData"), {1});
    QStringList calls;
    // Function names reach the call-back upper-cased: MyFn and myfn both arrive as MYFN. Each
    // argument gives its source text through text() and its evaluated value through value().
    report.OnUserFunction = [&calls](const QString& name, const ExprArguments& arguments, QVariant& result) {
        QStringList texts;
        for (const ExprArgument& argument : arguments)
            texts << argument.text();
        calls << name + QLatin1Char(':') + texts.join(QLatin1Char('|'));
        if (name == QLatin1String("MYFN")) {
            // The second argument is evaluated on request; the first is only read as text.
            result = arguments.at(0).text() + QLatin1Char('=') + valueToText(arguments.at(1).value());
            return true;
        }
        if (name == QLatin1String("GETADATA")) {
            result = valueToText(arguments.at(0).value()) + QLatin1Char('/') + arguments.at(1).text();
            return true;
        }
        // Four would answer true without setting a result, but the expected calls show it never
        // reaches the call-back, and it prints as written.
        if (name == QLatin1String("FOUR"))
            return true;
        // Declining, as for Nope, prints the call unchanged with its brackets, and preparation
        // goes on without an error.
        return false;
    };
    // The template is XML, so &quot; becomes a double quote before the expression is read.
    // Argument texts keep their own spacing, parentheses and quotes, as the calls list shows.
    QCOMPARE(preparedLines(report, title(memo("[MyFn((Пароль), 6)] [myfn(x, qrRpt1.&quot;Nm&quot; + '!')] "
                                              "[GetAData(qrRpt1.&quot;Nm&quot;, Serial number)] [Nope(1)] "
                                              "[Four(1, 2, 3, 4)]")))
                 .join(QLatin1Char(' ')),
             QStringLiteral("(Пароль)=6 x=Alpha! Alpha/Serial number [Nope(1)] [Four(1, 2, 3, 4)]"));
    QCOMPARE(calls,
             (QStringList{"MYFN:(Пароль)|6", "MYFN:x|qrRpt1.\"Nm\" + '!'", "GETADATA:qrRpt1.\"Nm\"|Serial number", "NOPE:1"}));
}

void TstReportCallbacks::userFunctionErrorsPassOn()
{
    // A call-back that fails (a query that cannot run) stops the report with its error.
    Report report;
    // PrepareReport does not swallow the exception: the same EDatabaseError type must come out of
    // it.
    report.OnUserFunction = [](const QString&, const ExprArguments&, QVariant&) -> bool {
        throw EDatabaseError(QStringLiteral("no such table: Csh"), 1);
    };
    // MoneyToStr goes to OnUserFunction here, whose throw ends the preparation.
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("fails.lrf"), title(memo("[MoneyToStr(1)]"))));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, report.PrepareReport());
    // The failed preparation leaves no partial pages behind.
    QVERIFY(report.PreparedPages().isEmpty());
}

void TstReportCallbacks::callBacksQueryTheDatabase()
{
    // The rows come from the database, and a user function opens a query of its own for every
    // row, as the documents' GetStsDate does.
    TestDb database;
    TQuery qrDvc(&database.db, QStringLiteral("qrDvc"));
    qrDvc.SetSQL(QStringLiteral("SELECT DvcID, N, DvcNm FROM Dvc ORDER BY DvcID"));
    qrDvc.Open();
    // The link frDBDS wraps qrDvc. The template can therefore name fields through the link
    // (frDBDS."DvcNm") or through the dataset's own name (qrDvc."N"), and both print.
    ReportDataLink frDBDS(QStringLiteral("frDBDS"));
    frDBDS.DataSet = &qrDvc;
    Report report;
    report.AddDataLink(frDBDS);
    // The second argument of GetStsDate is raw, so the status 5 arrives as the text "5" and is
    // converted with toInt. The first argument is evaluated to the current row's DvcID.
    report.SetRawArguments(QStringLiteral("GetStsDate"), {1});
    report.OnUserFunction = [&database](const QString& name, const ExprArguments& arguments, QVariant& result) {
        if (name != QLatin1String("GETSTSDATE"))
            return false;
        // A separate query is opened on each call while qrDvc stands on its row. It is destroyed
        // when the lambda returns, so nothing is kept between rows.
        TQuery query(&database.db);
        query.SetSQL(QStringLiteral("SELECT Dt FROM DvcStsHst WHERE Dvc = :pDvcID AND Sts = :pSts ORDER BY Dt"));
        query.ParamByName(QStringLiteral("pDvcID")).Value = arguments.at(0).value();
        query.ParamByName(QStringLiteral("pSts")).Value = arguments.at(1).text().toInt();
        query.Open();
        // Rows are ordered by Dt, so Last moves to the latest date for that device and status. An
        // empty result gives a null QVariant, which prints as nothing.
        query.Last();
        result = query.IsEmpty() ? QVariant() : QVariant(query.FieldByName(QStringLiteral("Dt")).AsDateTime());
        return true;
    };
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("database.lrf"), QStringLiteral(R"(
<page width="120" height="80" left="5" top="5" right="5" bottom="5"/>
<data dataset="frDBDS"><band type="row" height="6">
  <memo x="0" y="0" width="60" height="6">[qrDvc."N"] [frDBDS."DvcNm"]</memo>
  <memo x="60" y="0" width="40" height="6" format="dd.mm.yyyy">[GetStsDate(frDBDS."DvcID", 5)]</memo>
</band></data>)")));
    report.PrepareReport();
    // Only device 2 gets a date. Rows 1 and 3 receive the null value and print without one, and
    // the format dd.mm.yyyy shapes the date of row 2.
    QCOMPARE(pageLines(report.PreparedPages().pages.value(0)), (QStringList{"1 Телефон", "2 Ноутбук 05.03.2025", "3 Планшет"}));
}

void TstReportCallbacks::enterRectChangesABarcode()
{
    Report report;
    report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name != QLatin1String("vBCode"))
            return false;
        // These are twelve digits, and EAN-13 computes the check digit when checksum is yes.
        // Weights 1 and 3 alternate from the left: 4 + 6·3 + 1·3 = 25, and 10 − 5 gives the final
        // 5 of 4600000000015.
        value = QStringLiteral("460000000001");
        return true;
    };
    const QString body =
        title(barcode(QStringLiteral("ean13"), true, QStringLiteral("[vBCode]")) + memo(QStringLiteral("[vBCode]")));
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("enter.lrf"), body));
    report.PrepareReport();
    // This first run, without OnEnterRect, shows what the template's own barcode prints.
    QCOMPARE(scan(report).first, QStringList{QStringLiteral("EAN-13:4600000000015")});

    QStringList entered;
    // OnEnterRect is called once per object, in template order. The object still holds the raw
    // text [vBCode], not its value, so the match is made on the expression, upper-cased to ignore
    // case.
    report.OnEnterRect = [&entered](ReportObject& object) {
        entered << object.name;
        if (object.kind == ObjectKind::Barcode && object.text.toUpper().contains(QLatin1String("[VBCODE]"))) {
            object.barcodeType = BarcodeType::Code39;
            object.checksum = false;
        }
    };
    report.PrepareReport();
    QCOMPARE(entered, (QStringList{"bcLabel", "mText"}));
    // Code 39 without a checksum encodes the twelve digits exactly as the variable gives them,
    // with no added character.
    QCOMPARE(scan(report).first, QStringList{QStringLiteral("CODE-39:460000000001")});

    // The change was made to the printed copy: the template itself still holds EAN-13.
    report.OnEnterRect = nullptr;
    report.PrepareReport();
    QCOMPARE(scan(report).first, QStringList{QStringLiteral("EAN-13:4600000000015")});
}

// The memos' texts as they print: each found by its text as written, expressions and all; a
// translation's SUM still adds up its rows; barcodes and texts without a translation stay.
void TstReportCallbacks::textsPassThroughTheTranslator()
{
    Report report;
    QStringList asked;
    // The translator gets each memo's text before its expressions are evaluated, so the lookup
    // keys contain [vN] and the SUM literally. Whatever it returns is then evaluated as if written
    // in the template.
    report.TranslateText = [&asked](const QString& text) {
        asked << text;
        if (text == QStringLiteral("Итого: [SUM(frDBDS.\"Amnt\")]"))
            return QStringLiteral("Total: [SUM(frDBDS.\"Amnt\")]");
        if (text == QStringLiteral("Акт № [vN]"))
            return QStringLiteral("Certificate No [vN]");
        // Returning the text unchanged keeps an untranslated text as written, as the second title
        // memo and the row memo show.
        return text;
    };
    report.OnGetValue = [](const QString& name, QVariant& value) {
        if (name != QLatin1String("vN"))
            return false;
        value = QStringLiteral("R-7");
        return true;
    };
    // Two rows with Amnt 2 and 4; the translated footer's SUM still totals them to 6.
    auto rows = makeDataSet(QStringLiteral("rows"), {{"Amnt", ftFloat}}, {{2.0}, {4.0}});
    ReportDataLink link(QStringLiteral("frDBDS"));
    link.DataSet = rows.get();
    report.AddDataLink(link);
    const QString body = QStringLiteral(R"(<page width="120" height="80" left="5" top="5" right="5" bottom="5"/>
<band type="title" height="30"><memo x="0" y="0" width="100" height="6">Акт № [vN]</memo>
<memo x="0" y="6" width="100" height="6">Своя надпись</memo>
<barcode x="10" y="12" width="60" height="15" type="code39">R7</barcode></band>
<data dataset="frDBDS"><band type="row" height="6"><memo x="0" y="0" width="100" height="6">[frDBDS."Amnt"]</memo></band>
<band type="footer" height="6"><memo x="0" y="0" width="100" height="6">Итого: [SUM(frDBDS."Amnt")]</memo></band></data>)");
    // *R7Y* is Code 39 text with start and stop asterisks and a check character, although this
    // barcode sets no checksum attribute. R counts 27 and 7 counts 7, giving 34 mod 43 = 34, which
    // is Y.
    QCOMPARE(preparedLines(report, body), (QStringList{"Certificate No R-7", "Своя надпись", "*R7Y*", "2", "4", "Total: 6"}));
    QVERIFY(!asked.contains(QStringLiteral("R7")));  // a barcode's text is never translated
    // Without a translator the template prints as written.
    report.TranslateText = nullptr;
    QCOMPARE(preparedLines(report, body), (QStringList{"Акт № R-7", "Своя надпись", "*R7Y*", "2", "4", "Итого: 6"}));
}

void TstReportCallbacks::barcodesDecode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("checksum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("shown");
    // The shown column is pdftotext's reading of the human-readable line under the symbol. For
    // EAN-13 it is grouped as 1, 6 and 6 digits.
    QTest::newRow("EAN-13, check digit computed") << "ean13" << true << "460000000001"
                                                  << "EAN-13:4600000000015"
                                                  << "4 600000 000015";
    // With checksum no, the thirteenth digit given is printed as it stands, and it decodes the
    // same as the computed case.
    QTest::newRow("EAN-13 with its check digit") << "ean13" << false << "4600000000015"
                                                 << "EAN-13:4600000000015"
                                                 << "4 600000 000015";
    // Code 39's check character is the sum of the character values mod 43. A 10, B 11, C 12, '-'
    // 36, then 1, 2 and 3 make 75, and 75 mod 43 = 32 is W. zbarimg reports it as part of the
    // data.
    QTest::newRow("Code 39 with check character") << "code39" << true << "ABC-123"
                                                  << "CODE-39:ABC-123W"
                                                  << "*ABC-123W*";
    QTest::newRow("Code 39 without check character") << "code39" << false << "ABC-123"
                                                     << "CODE-39:ABC-123"
                                                     << "*ABC-123*";
    // Leading zeros are kept, because Code 39 encodes characters, not a number.
    QTest::newRow("Code 39 of a device code") << "code39" << false << "00000000123"
                                              << "CODE-39:00000000123"
                                              << "*00000000123*";
}

void TstReportCallbacks::barcodesDecode()
{
    QFETCH(QString, type);
    QFETCH(bool, checksum);
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QFETCH(QString, shown);
    Report report;
    // Each data row gets a fresh Report, and the same barcode.lrf and barcode.pdf are overwritten
    // each time.
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("barcode.lrf"), title(barcode(type, checksum, text))));
    report.PrepareReport();
    // codes lists zbarimg's findings as "TYPE:data", one entry per symbol. Comparing with a
    // one-element list therefore also proves a single symbol was found.
    const auto [codes, pageText] = scan(report);
    QCOMPARE(codes, QStringList{decoded});
    QCOMPARE(pageText, shown);
}

void TstReportCallbacks::refusedBarcodeNamesTheObject_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("EAN-13 of letters") << "ean13"
                                       << "ABCDEFGHIJKL";
    // This text ends in 3, while the weights give 5 for these twelve digits, so with checksum yes
    // it is refused.
    QTest::newRow("EAN-13 with a wrong check digit") << "ean13"
                                                     << "4600000000013";
    QTest::newRow("EAN-13 too short") << "ean13"
                                      << "46000";
    // Cyrillic letters lie outside Code 39's character set.
    QTest::newRow("Code 39 of Cyrillic letters") << "code39"
                                                 << "Пароль";
    // The empty text is refused as well; the message then quotes it as "".
    QTest::newRow("empty Code 39") << "code39"
                                   << "";
}

void TstReportCallbacks::refusedBarcodeNamesTheObject()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    Report report;
    // Every refused case is prepared with checksum yes.
    report.LoadFromFile(writeTemplate(m_dir, QStringLiteral("refused.lrf"), title(barcode(type, true, text))));
    try {
        report.PrepareReport();
        // Reaching this line means PrepareReport returned normally, which fails the row.
        QFAIL("the barcode was printed");
    } catch (const EReportError& e) {
        // The message quotes the object's name and the refused text, so both can be found in the
        // template.
        QVERIFY2(e.message().contains(QLatin1String("\"bcLabel\"")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(e.message()));
    }
    // A refused barcode stops preparation with no partial page.
    QVERIFY(report.PreparedPages().isEmpty());
    // The report goes on with a barcode it can print.
    report.LoadFromFile(
        writeTemplate(m_dir, QStringLiteral("good.lrf"), title(barcode(QStringLiteral("code39"), false, QStringLiteral("OK")))));
    report.PrepareReport();
    QCOMPARE(report.PreparedPages().pages.size(), 1);
}

QTEST_MAIN(TstReportCallbacks)
#include "tst_reportcallbacks.moc"
