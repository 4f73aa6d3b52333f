// The report module itself: the additional-data table and its user dataset, the texts of the
// general provider, the functions templates call, the barcode objects, the clean-up after a
// failing document, the act of completed work that a status post opens, the order sheet's
// link, the price revaluation queries and the print choices.
#include "documents/reportfixture.h"

#include "core/barcodenumbers.h"
#include "core/databasefile.h"
#include "core/dm/connection.h"
#include "platform/report/reporterror.h"

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows that QFETCH
// reads in the slot of the same name, and that slot then runs once per row.
class TestReportModule : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after each of its data rows, so a frozen
    // clock or a barcode format set by one row does not reach the next: the clock gets a null
    // QDateTime and rgBarCode goes back to 0, the Code 39 format of barcodes_data.
    void cleanup()
    {
        SetCurrentDateTimeForTests(QDateTime());
        Cfg().rgBarCode = 0;
    }
    void additionalDataTable_data();
    void additionalDataTable();
    void repairTexts_data();
    void repairTexts();
    void functions_data();
    void functions();
    void barcodes_data();
    void barcodes();
    void barcodeTagsInAnyLetterCase();
    void aFailingDocumentIsCleanedUp();
    void actOnIssueOpensInsideTheStatusPost();
    void orderSheetFollowsItsRepairs();
    void revaluationQueries();
    void printChoices();
};

namespace {
// Builds a moment in May 2025 at ten o'clock unless told otherwise; at(12, 16, 30) is 12 May
// 16:30, the last issue date GetStsDate must print below.
QDateTime at(int day, int hour = 10, int minute = 0) { return QDateTime(QDate(2025, 5, day), QTime(hour, minute)); }

// A repair card whose notification list is open, as when the user works on the card.
class LoadedCard : public IRepairCardBridge {
public:
    // Answers yes whatever the card holds; actOnIssueOpensInsideTheStatusPost installs it through
    // SetRepairCardBridge and removes it with nullptr before its checks.
    bool RepairCardLoaded() const override { return true; }
};
}  // namespace

void TestReportModule::additionalDataTable_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("lines");
    // The additional data prints three name=value pairs a line, so n items need n/3 lines rounded
    // up: 0 gives none, 5 gives 3 + 2 with the sixth cell shown as ----=----, and 6 gives two full
    // lines.
    QTest::newRow("none: no line") << 0 << QStringList{};
    QTest::newRow("five: two lines, the last cell filled")
        << 5 << QStringList{"П1=З1 | П2=З2 | П3=З3", "П4=З4 | П5=З5 | ----=----"};
    QTest::newRow("six: two full lines") << 6 << QStringList{"П1=З1 | П2=З2 | П3=З3", "П4=З4 | П5=З5 | П6=З6"};
}

void TestReportModule::additionalDataTable()
{
    QFETCH(int, items);
    QFETCH(QStringList, lines);
    ReportFixture f;
    const int repair = f.newRepair();
    // Adds the pairs П1=З1 up to Пn=Зn in order, so the expected lines follow the numbering.
    for (int i = 1; i <= items; ++i)
        f.addAdditionalData(repair, QStringLiteral("П%1").arg(i), QStringLiteral("З%1").arg(i));
    // One row band over udsRpt1_3 with three memos side by side; vADtK1..3 and vADtV1..3 are the
    // names and values of the three pairs on the current row, and a printed line joins its cells
    // with " | ".
    f.writeTemplate(QStringLiteral("mrp1.lrf"), QStringLiteral(R"(
<data dataset="udsRpt1_3"><band type="row" height="6">
  <memo x="0" y="0" width="60" height="6">[vADtK1]=[vADtV1]</memo>
  <memo x="60" y="0" width="60" height="6">[vADtK2]=[vADtV2]</memo>
  <memo x="120" y="0" width="60" height="6">[vADtK3]=[vADtV3]</memo>
</band></data>)"));
    f.rdm->PrintRpt1();
    QCOMPARE(f.previews(), 1);
    QCOMPARE(f.lastLines(), lines);
    // The table lives only while its document is prepared.
    QVERIFY(f.rdm->ADtTable.isEmpty());
}

void TestReportModule::repairTexts_data()
{
    QTest::addColumn<QVariant>("complect");
    QTest::addColumn<QVariant>("damage");
    QTest::addColumn<QStringList>("lines");
    // Breaks inside a paragraph become "; ", a break at the end is dropped, an empty line starts a
    // paragraph on its own printed line, and an empty or null text prints no line at all.
    QTest::newRow("lines ended by breaks") << QVariant("Зарядка\r\nЧехол\r\n") << QVariant("Не включается")
                                           << QStringList{"Зарядка; Чехол", "Не включается"};
    QTest::newRow("last line without a break") << QVariant("Зарядка\nЧехол") << QVariant() << QStringList{"Зарядка; Чехол"};
    QTest::newRow("empty complect, paragraphs kept") << QVariant("") << QVariant("Не включается\r\n\r\nРазбит экран\r\nцарапины")
                                                     << QStringList{"Не включается", "Разбит экран; царапины"};
    QTest::newRow("one complect item") << QVariant("Зарядка") << QVariant() << QStringList{"Зарядка"};
}

void TestReportModule::repairTexts()
{
    QFETCH(QVariant, complect);
    QFETCH(QVariant, damage);
    QFETCH(QStringList, lines);
    ReportFixture f;
    const int repair = f.newRepair();
    // The two texts go into the repair's Cmpl and DmgNm fields, which the template reads as vCmpl
    // and vDmgNm.
    f.setRepair(repair, {{QStringLiteral("Cmpl"), complect}, {QStringLiteral("DmgNm"), damage}});
    // The damage memo stretches, so a second paragraph can take a printed line of its own.
    f.writeTemplate(QStringLiteral("mrp1.lrf"), QStringLiteral(R"(
<band type="title" height="30">
  <memo x="0" y="0" width="180" height="6">[vCmpl]</memo>
  <memo x="0" y="8" width="180" height="6" stretch="yes">[vDmgNm]</memo>
</band>)"));
    f.rdm->PrintRpt1();
    QCOMPARE(f.lastLines(), lines);
}

void TestReportModule::functions_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("printed");
    // TaxFree takes an amount with tax and a rate in percent and gives the amount without it: 120
    // at 20% is 120 / 1.2 = 100.00.
    QTest::newRow("TaxFree") << "[TaxFree(120,20)]"
                             << "0.00"
                             << "100.00";
    // A rate that is not a number gives 0, printed as "0" since no display format is set.
    QTest::newRow("TaxFree, a rate that is no number") << "[TaxFree(100,'x')]"
                                                       << ""
                                                       << "0";
    // 0.25 at 900% is 0.25 / 10 = 0.025, a tie on the second decimal that goes to the even 0.02.
    QTest::newRow("TaxFree, a tie to even") << "[TaxFree(0.25,900)]"
                                            << "0.00"
                                            << "0.02";
    // RoundTo's second argument is the power of ten to round to: -2 keeps hundredths, so 0.125
    // ties and goes to the even 0.12.
    QTest::newRow("RoundTo, a tie to even") << "[RoundTo(0.125,-2)]"
                                            << ""
                                            << "0.12";
    // The double nearest 2.675 lies just under it, yet 2.68 is expected: the tie is judged on the
    // decimal digits, and 7 goes up to the even 8.
    QTest::newRow("RoundTo, a tie on the shown digits") << "[RoundTo(2.675,-2)]"
                                                        << ""
                                                        << "2.68";
    // A power of 1 rounds to tens: 125 is 12.5 tens, which goes to the even 12, so 120.
    QTest::newRow("RoundTo, to tens") << "[RoundTo(125,1)]"
                                      << ""
                                      << "120";
    QTest::newRow("RoundTo, not a number") << "[RoundTo('x',-2)]"
                                           << ""
                                           << "0";
    // 1.7e308 to hundreds of places left rounds up past the largest double.
    QTest::newRow("RoundTo, past the largest double") << "[RoundTo(17" + QString(307, QLatin1Char('0')) + ".0,308)]"
                                                      << ""
                                                      << "0";
    // GetAData looks up the repair's additional data by name; the name may stand in parentheses or
    // as written, spaces included, and both find the items functions() adds.
    QTest::newRow("GetAData, a name in parentheses") << "[GetAData([qrRpt1.\"DvcID\"], (Пароль))]"
                                                     << ""
                                                     << "1234";
    QTest::newRow("GetAData, a name as written") << "[GetAData(qrRpt1.\"DvcID\", Цвет корпуса)]"
                                                 << ""
                                                 << "чёрный";
    // Status 6 is set on 10 May 9:00 and 12 May 16:30, and status 4 once between them; the latest
    // date of the asked status is returned, 12.05.2025 16:30.
    QTest::newRow("GetStsDate, the last issue") << "[FORMATDATETIME('dd.mm.yyyy hh:nn', GetStsDate([qrRpt1.\"DvcID\"], 6))]"
                                                << ""
                                                << "12.05.2025 16:30";
    // Status 7 never occurs in the history, so nothing prints between the angle brackets.
    QTest::newRow("GetStsDate, a status never set") << "<[GetStsDate([qrRpt1.\"DvcID\"], 7)]>"
                                                    << ""
                                                    << "<>";
    // MoneyToStr writes the amount in Russian words with the kopecks as two digits; the Mny field
    // below holds the 1234.5 that functions() adds through addMoney.
    QTest::newRow("MoneyToStr") << "[MoneyToStr(21.01)]"
                                << ""
                                << "Двадцать один рубль 01 копейка";
    QTest::newRow("MoneyToStr of money") << "[MoneyToStr(qrRpt1.\"Mny\")]"
                                         << ""
                                         << "Одна тысяча двести тридцать четыре рубля 50 копеек";
    // PartStr counts from 1: piece 2 of the ';'-separated list is the second name.
    QTest::newRow("PartStr") << "[PartStr('Иванов;Петров;Сидоров', 2)]"
                             << ""
                             << "Петров";
    QTest::newRow("vCurrName") << "[vCurrName]"
                               << ""
                               << "₽";
    QTest::newRow("vUserName") << "[vUserName]"
                               << ""
                               << "Петров";
    // vADt joins every additional data item as name:value with ", ", in the order the items were
    // added.
    QTest::newRow("vADt") << "[vADt]"
                          << ""
                          << "Пароль:1234, Цвет корпуса:чёрный";
    // vFDt and vLDt are the period ends functions() puts into PrnChoices before printing.
    QTest::newRow("vFDt, vLDt") << "[FORMATDATETIME('dd.mm.yyyy', vFDt)]-[FORMATDATETIME('dd.mm.yyyy', vLDt)]"
                                << ""
                                << "01.04.2025-30.04.2025";
    // Variable names match only in their own letter case: a lower-case vCurrName stays in the text
    // as written, unlike the barcode tags further on.
    QTest::newRow("a name in other letters is no variable") << "[vcurrname]"
                                                            << ""
                                                            << "[vcurrname]";
}

void TestReportModule::functions()
{
    QFETCH(QString, memo);
    QFETCH(QString, format);
    QFETCH(QString, printed);
    ReportFixture f;
    // The same data backs every row: two additional data items, three status rows, one money row
    // and an April period, so each memo finds what it reads.
    const int repair = f.newRepair();
    f.addAdditionalData(repair, QStringLiteral("Пароль"), QStringLiteral("1234"));
    f.addAdditionalData(repair, QStringLiteral("Цвет корпуса"), QStringLiteral("чёрный"));
    f.addStatusRow(repair, 6, at(10, 9));
    f.addStatusRow(repair, 6, at(12, 16, 30));
    f.addStatusRow(repair, 4, at(11));
    f.addMoney(1234.5, repair);
    PrnChoices().deFDt = QDate(2025, 4, 1);
    PrnChoices().deLDt = QDate(2025, 4, 30);
    // writeMemos puts the row's memo into mrp1.lrf with the row's display format, and the single
    // printed line must equal the expected text.
    f.writeMemos(QStringLiteral("mrp1.lrf"), {memo}, format);
    f.rdm->PrintRpt1();
    QCOMPARE(f.lastLines(), QStringList{printed});
}

void TestReportModule::barcodes_data()
{
    // The format is the rgBarCode setting: 0 prints the code tags as Code 39 and 1 as EAN-13,
    // whatever type the template gives the barcode object.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("barcode");  // the barcode object of the template
    QTest::addColumn<QString>("kind");  // what zbarimg reads
    QTest::addColumn<QString>("prefix");  // the kind of record of the code, empty for a fixed text
    // vRprBC carries the repair's own key under prefix 2; vBCode, vbcode and vDvcBC carry the
    // device key DID under prefix 0.
    QTest::newRow("repair, EAN-13") << 1 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\">[vRprBC]</barcode>"
                                    << "EAN-13"
                                    << "2";
    QTest::newRow("repair, Code 39") << 0 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\">[vRprBC]</barcode>"
                                     << "CODE-39"
                                     << "2";
    QTest::newRow("device, EAN-13") << 1 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\">[vBCode]</barcode>"
                                    << "EAN-13"
                                    << "0";
    QTest::newRow("device, tag in small letters, EAN-13")
        << 1 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\" type=\"code39\">[vbcode]</barcode>"
        << "EAN-13"
        << "0";
    QTest::newRow("device, tag in small letters, Code 39")
        << 0 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\">[vbcode]</barcode>"
        << "CODE-39"
        << "0";
    QTest::newRow("device, Code 39, template says EAN-13")
        << 0 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\" type=\"ean13\">[vDvcBC]</barcode>"
        << "CODE-39"
        << "0";
    // A fixed text keeps the template's ean13 type even with format 0, and EAN-13 adds its check
    // digit: for 460000000001 the weighted sum is 4 + 6·3 + 1·3 = 25, so the digit is 5 and
    // 4600000000015 is read.
    QTest::newRow("a code of its own keeps its type")
        << 0 << "<barcode x=\"0\" y=\"0\" width=\"60\" height=\"20\" type=\"ean13\">460000000001</barcode>"
        << "EAN-13"
        << "";
}

void TestReportModule::barcodes()
{
    QFETCH(int, format);
    QFETCH(QString, barcode);
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    ReportFixture f;
    const int repair = f.newRepair();
    // DID 77 is the key the device codes are built from; the repair codes are built from the
    // repair's own key.
    f.setRepair(repair, {{QStringLiteral("DID"), 77}});
    Cfg().rgBarCode = format;
    f.writeTemplate(QStringLiteral("mrp1.lrf"), QStringLiteral("<band type=\"title\" height=\"25\">%1</band>").arg(barcode));
    f.rdm->PrintRpt1();
    QCOMPARE(f.previews(), 1);
    // MakeBCode gets the key, the format and the prefix's first character; the fixed-text row
    // takes its 13-digit code directly.
    const QString code = prefix.isEmpty() ? QStringLiteral("4600000000015")
                                          : MakeBCode(prefix == QLatin1String("2") ? repair : 77, format, prefix.at(0));
    // The text under the bars is the code itself (Code 39 between its start and stop signs): no
    // check character is added to it.
    QCOMPARE(f.lastLines(), QStringList{kind == QLatin1String("CODE-39") ? QLatin1Char('*') + code + QLatin1Char('*') : code});
    // exportPdf writes the prepared pages to a PDF and pdfBarcodes gives each code read from it as
    // kind:code, so exactly one barcode of the expected kind and value must be found.
    QCOMPARE(reporttest::pdfBarcodes(f.exportPdf(QStringLiteral("code.pdf"))), QStringList{kind + QLatin1Char(':') + code});
}

void TestReportModule::barcodeTagsInAnyLetterCase()
{
    ReportFixture f;
    // Builds an object that asks for EAN-13 with a check digit, runs it through lrpEnterRect and
    // returns it as that call left it, so each check sees what the report would print.
    const auto entered = [&f](report::ObjectKind kind, const QString& text) {
        report::ReportObject object;
        object.kind = kind;
        object.text = text;
        object.barcodeType = report::BarcodeType::Ean13;
        object.checksum = true;
        f.rdm->lrpEnterRect(object);
        return object;
    };
    // Both formats: 0 must give Code 39 and 1 EAN-13 for every tag.
    for (int format : {0, 1}) {
        Cfg().rgBarCode = format;
        const report::BarcodeType configured = format == 1 ? report::BarcodeType::Ean13 : report::BarcodeType::Code39;
        // Each pair is the text as typed and as it must come out: the tag gets its own letter case
        // back, and text around it, as in "No [vDvcBc]", stays.
        const QList<QPair<QString, QString>> tags{{QStringLiteral("[vbcode]"), QStringLiteral("[vBCode]")},
                                                  {QStringLiteral("[VRPRBC]"), QStringLiteral("[vRprBC]")},
                                                  {QStringLiteral("No [vDvcBc]"), QStringLiteral("No [vDvcBC]")}};
        for (const auto& [text, printed] : tags) {
            const report::ReportObject barcode = entered(report::ObjectKind::Barcode, text);
            QCOMPARE(barcode.barcodeType, configured);
            // A code tag prints without the check digit, even though the object asked for one.
            QVERIFY(!barcode.checksum);
            QCOMPARE(barcode.text, printed);
        }
        // Other barcodes and other objects stay as the template made them.
        const report::ReportObject other = entered(report::ObjectKind::Barcode, QStringLiteral("[vPrc]"));
        QCOMPARE(other.barcodeType, report::BarcodeType::Ean13);
        QVERIFY(other.checksum);
        QVERIFY(entered(report::ObjectKind::Memo, QStringLiteral("[vBCode]")).checksum);
        QCOMPARE(entered(report::ObjectKind::Memo, QStringLiteral("[vbcode]")).text, QStringLiteral("[vbcode]"));
    }
}

void TestReportModule::aFailingDocumentIsCleanedUp()
{
    ReportFixture f;
    const int repair = f.newRepair();
    f.addAdditionalData(repair, QStringLiteral("Пароль"), QStringLiteral("1234"));
    // With the template gone, PrintRpt1 must throw report::ETemplateError; the repair has
    // additional data, so the checks below also show its table emptied.
    QVERIFY(QFile::remove(AppDir + QStringLiteral("mrp1.lrf")));
    try {
        f.rdm->PrintRpt1();
        QFAIL("a missing template must raise");
    } catch (const report::ETemplateError& e) {
        // What the application's handler does with it: an error box naming the file.
        f.dm->OnAppException(e);
    }
    // Exactly one error box, and it names the full path of the missing file.
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.first().type, mtError);
    QVERIFY2(f.prompts.first().text.contains(AppDir + QStringLiteral("mrp1.lrf")), qPrintable(f.prompts.first().text));
    QCOMPARE(f.previews(), 0);
    // The datasets, the additional data table and the prepared pages of the failed document are
    // all closed or empty, so nothing of it reaches the next document.
    QVERIFY(!f.rdm->qrRpt1.Active());
    QVERIFY(!f.rdm->qrRpt1_1.Active());
    QVERIFY(!f.rdm->qrRpt1_2.Active());
    QVERIFY(f.rdm->ADtTable.isEmpty());
    QVERIFY(f.rdm->lrp.PreparedPages().isEmpty());

    // The next document prints as if nothing had happened.
    f.rdm->PrintRpt3();
    // A different document, the warranty card of PrintRpt3, still previews, and qrRpt2_1 is closed
    // again after it.
    QCOMPARE(f.previews(), 1);
    QVERIFY(f.lastText().contains(QStringLiteral("ГАРАНТИЙНЫЙ ТАЛОН")));
    QVERIFY(!f.rdm->qrRpt2_1.Active());
}

void TestReportModule::actOnIssueOpensInsideTheStatusPost()
{
    // The settings text gives Rpt_1 two copies, the count the act's preview must carry.
    ReportFixture f(QStringLiteral("[RptCopies]\r\nRpt_1=2\r\n"));
    SetCurrentDateTimeForTests(at(20));
    // The user gets the rights to add a status and to print the act on issue.
    for (int right : {Rights::AddStatus, Rights::ActOnIssue})
        CurrentUserRights->SetPrm(right, true);
    const int repair = f.newRepair();
    // The repair's status history is opened so a row can be appended and posted, as the card does.
    f.dm->qrDvcStsHst.Open();
    LoadedCard card;
    SetRepairCardBridge(&card);
    // -1 means no document is chosen in the print dialog, so the preview title stays empty.
    PrnChoices().rgRpt = -1;

    // What the preview saw when it opened: the request's copies and title, whether the main
    // connection was still in a transaction, how many status-6 rows a second connection could
    // read, and the printed text.
    struct Seen {
        int copies = 0;
        QString title;
        bool inWrite = true;
        int issuedRowsElsewhere = -1;
        QString text;
    };
    QList<Seen> seen;
    // setCatcher returns the catcher in place before; it is put back right after the post.
    const report::PreviewCatcher::Catcher previous =
        report::PreviewCatcher::setCatcher([&f, &seen, repair](const report::PreviewRequest& request) {
            Seen s;
            s.copies = request.copies;
            s.title = request.title;
            s.inWrite = f.dm->DB.inTransaction();
            // Another copy of the program reads the database while the preview is open.
            db::Database other;
            OpenProgramDatabase(other, AppDir);
            s.issuedRowsElsewhere =
                db::scalar(other, QStringLiteral("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pKey AND Sts = 6"),
                           {{QStringLiteral("pKey"), repair}})
                    .toInt();
            s.text = report::reportToText(request.pages);
            seen << s;
        });
    // The post is dated a day after the repair was made, on 21 May.
    SetCurrentDateTimeForTests(at(21));
    TDataSet& history = f.dm->qrDvcStsHst;
    // Appending a status-6 row and posting it is what opens the act, so the catcher runs during
    // Post.
    history.Append();
    history.FieldByName(QStringLiteral("Sts")).SetValue(6);
    history.Post();
    report::PreviewCatcher::setCatcher(previous);
    SetRepairCardBridge(nullptr);

    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().copies, 2);
    // The write was committed before the preview opened: the main connection was out of its
    // transaction and a separate connection already counted the one new status-6 row.
    QVERIFY(!seen.first().inWrite);
    QCOMPARE(seen.first().issuedRowsElsewhere, 1);
    QVERIFY(seen.first().text.contains(QStringLiteral("АКТ ВЫПОЛНЕННЫХ РАБОТ")));
    QCOMPARE(seen.first().title, QString());  // no document chosen in the print dialog
    // The repair's LSts field follows the post; f.count reads the single value of the query.
    QCOMPARE(f.count("SELECT LSts FROM Dvc WHERE DvcID = :pKey", repair), 6);
}

void TestReportModule::orderSheetFollowsItsRepairs()
{
    ReportFixture f;
    const int first = f.newRepair();
    const int second = f.newRepair();
    const int work = f.addWork(QStringLiteral("Диагностика"));
    f.addRepairWork(first, work, 300, 1);
    f.addRepairWork(second, work, 500, 1);
    // Two repairs with one work each, 300 and 500, both linked to the same order through DvcOrd.
    const int order = f.insert(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2025-05-20 10:00:00', 'Н-1')"));
    for (int repair : {first, second})
        f.insert(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"),
                 {{QStringLiteral("pOrd"), order}, {QStringLiteral("pDvc"), repair}});
    TRDM& rdm = *f.rdm;
    // Opening the order query opens its detail qrRpt2_1 on the current repair; Next re-opens it
    // with the next repair's key, and closing the order query closes the detail.
    rdm.qrRpt16.ParamByName(QStringLiteral("pOrdID")).Value = order;
    rdm.qrRpt16.Open();
    QVERIFY(rdm.qrRpt2_1.Active());
    QCOMPARE(rdm.qrRpt2_1.ParamByName(QStringLiteral("pDvcID")).Value.toInt(), first);
    // NvlCurr turns the Amnt value into Currency so it compares with Currency::fromInt.
    QCOMPARE(NvlCurr(rdm.qrRpt2_1.FieldByName(QStringLiteral("Amnt")).Value()), Currency::fromInt(300));
    rdm.qrRpt16.Next();
    QCOMPARE(rdm.qrRpt2_1.ParamByName(QStringLiteral("pDvcID")).Value.toInt(), second);
    QCOMPARE(NvlCurr(rdm.qrRpt2_1.FieldByName(QStringLiteral("Amnt")).Value()), Currency::fromInt(500));
    rdm.qrRpt16.Close();
    QVERIFY(!rdm.qrRpt2_1.Active());
}

void TestReportModule::revaluationQueries()
{
    ReportFixture f;
    const int goods = f.addGoods(QStringLiteral("Дисплей"));
    const int older = f.addDocument(f.mainSth, QVariant(), QVariant(), QString(), QVariant(), at(1));
    const int newer = f.addDocument(f.mainSth, QVariant(), QVariant(), QString(), QVariant(), at(5));
    f.addRow(older, goods, 1, 80);
    const int conducted = f.addRow(newer, goods, 1, 100);
    const int draft = f.addRow(newer, goods, 1, 120, QVariant(), 0);
    const int later = f.addDocument(f.mainSth, QVariant(), QVariant(), QString(), QVariant(), at(9));
    // Rows: 80 on 1 May, 100 and 120 on 5 May, 150 on 9 May; the 120 and 150 rows pass 0 as the
    // last argument of addRow and are named draft and notConducted.
    const int notConducted = f.addRow(later, goods, 1, 150, QVariant(), 0);

    // Reopens the query on each call so it reads the current rows and the current SetIgnFlgs;
    // gives the key when exactly one row comes back and otherwise minus the row count, so two rows
    // show as -2 and none as 0.
    const auto lastMovement = [&f] {
        TDataSet& q = f.rdm->qrReValue_MvID;
        q.Close();
        q.Open();
        const int key = q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("MvID")).AsInteger();
        const int rows = q.RecordCount();
        q.Close();
        return rows == 1 ? key : -rows;
    };
    // The last receipt date counts conducted rows; on that date the last row entered is taken.
    QCOMPARE(lastMovement(), draft);
    f.dm->SetIgnFlgs(true);
    // With the flags ignored the 9 May row counts as well, and its later date wins.
    QCOMPARE(lastMovement(), notConducted);
    f.dm->SetIgnFlgs(false);
    QCOMPARE(lastMovement(), draft);

    TQuery& update = f.rdm->qrReValue_Upd;
    // pPrecent is the raise in percent: 100 + 10% = 110, and later 120 + 12.5% = 135.
    update.ParamByName(QStringLiteral("pPrecent")).Value = 10;
    update.ParamByName(QStringLiteral("pMvID")).Value = conducted;
    update.ExecSQL();
    QCOMPARE(f.scalar("SELECT PrcOut FROM TMCMv WHERE TMCMvID = :pKey", {{QStringLiteral("pKey"), conducted}}).toDouble(), 110.0);
    update.ParamByName(QStringLiteral("pPrecent")).Value = 12.5;
    update.ParamByName(QStringLiteral("pMvID")).Value = draft;
    update.ExecSQL();  // 135.00 exactly
    QCOMPARE(f.scalar("SELECT PrcOut FROM TMCMv WHERE TMCMvID = :pKey", {{QStringLiteral("pKey"), draft}}).toDouble(), 135.0);
}

void TestReportModule::printChoices()
{
    // Rpt_3 and Rpt_23 get 2 and 4 copies; every other item keeps 1.
    ReportFixture f(QStringLiteral("[RptCopies]\r\nRpt_3=2\r\nRpt_23=4\r\n"));
    const TPrnChoices& choices = PrnChoices();
    // One copies entry per print item; CopiesOf(Count), one past the last item, answers 1.
    QCOMPARE(choices.CopiesByItem.size(), PrnItem::Count);
    QCOMPARE(choices.CopiesOf(3), 2);
    // The Rpt_ number is the item's index, one less than the number in its text: Rpt_23 gives its
    // 4 copies to the DiagnosticsAct titled "24.", and Rpt_3 to the item numbered 4.
    QCOMPARE(choices.CopiesOf(PrnItem::DiagnosticsAct), 4);
    QCOMPARE(choices.CopiesOf(PrnItem::AcceptanceAct), 1);
    QCOMPARE(choices.CopiesOf(PrnItem::Count), 1);
    // The period of the dialog's creation: a month back to today.
    SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 31), QTime(12, 0)));
    PrnChoices().SetDefaultPeriod();
    QCOMPARE(choices.deLDt, QDate(2025, 3, 31));
    // A month back from 31 March has no 31 February, so it lands on 28 February 2025.
    QCOMPARE(choices.deFDt, QDate(2025, 2, 28));
    QCOMPARE(PrnItemText(PrnItem::AcceptanceAct), QStringLiteral("1. Акт приемки"));
    QCOMPARE(PrnItemText(PrnItem::CashOrder), QStringLiteral("21. Кассовый ордер"));
    QCOMPARE(PrnItemText(PrnItem::DiagnosticsAct), QStringLiteral("24. Акт диагностики"));
    // Count has no text, just as rgRpt -1 gives an empty item text below.
    QCOMPARE(PrnItemText(PrnItem::Count), QString());
    PrnChoices().rgRpt = PrnItem::RequestAct;
    // rgRptItemText reads the item rgRpt holds at the time, so it changes with each assignment.
    QCOMPARE(choices.rgRptItemText(), QStringLiteral("14. Заявка - Акт вып. работ"));
    PrnChoices().rgRpt = -1;
    QCOMPARE(choices.rgRptItemText(), QString());
}

QTEST_MAIN(TestReportModule)
#include "tst_reportmodule.moc"
