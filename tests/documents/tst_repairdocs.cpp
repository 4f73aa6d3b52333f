// The repair documents: the rights that refuse them, the rows of the act of completed work in
// both item modes, the row flags, and every template printed for a repair and read back from
// its PDF.
#include "documents/docsfixture.h"

#include "core/barcodenumbers.h"
#include "documents/frm_rdm_rs.h"

// Each test builds its own local fixture, so cleanup only restores the process-wide clock and the
// barcode format that templatesPrintTheRepair changes.
class TestRepairDocs : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetCurrentDateTimeForTests(QDateTime());
        Cfg().rgBarCode = BCodeFormatCode39;
    }
    void rightsRefuse_data();
    void rightsRefuse();
    void actRows_data();
    void actRows();
    void unconductedRowsOnlyInTheDiagnosticsAct_data();
    void unconductedRowsOnlyInTheDiagnosticsAct();
    void templatesPrintTheRepair_data();
    void templatesPrintTheRepair();
    void intakeDateWithoutTime_data();
    void intakeDateWithoutTime();
};

namespace {
// A moment on the given day and hour of one fixed month, so dated rows and the clock line up
// within a test.
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2025, 5, day), QTime(hour, 0)); }

// The number in each name is the print procedure it runs, except Request14, which goes through
// PrintRpt9 with another print item.
enum Document { Act1, Act2, Card3, Request9, Request14, WarrantyAct10, Diagnostics24 };

// Runs a document as the print dialog does: its item chosen, then its procedure.
void print(TRDM& rdm, int document)
{
    // The item is chosen before the procedure runs, as the dialog does; Request9 and Request14
    // differ only in that item.
    switch (Document(document)) {
    case Act1:
        PrnChoices().rgRpt = PrnItem::AcceptanceAct;
        rdm.PrintRpt1();
        break;
    case Act2:
        PrnChoices().rgRpt = PrnItem::CompletionAct;
        rdm.PrintRpt2();
        break;
    case Card3:
        PrnChoices().rgRpt = PrnItem::WarrantyCard;
        rdm.PrintRpt3();
        break;
    case Request9:
        PrnChoices().rgRpt = PrnItem::RequestBlank;
        rdm.PrintRpt9();
        break;
    case Request14:
        PrnChoices().rgRpt = PrnItem::RequestAct;
        rdm.PrintRpt9();
        break;
    case WarrantyAct10:
        PrnChoices().rgRpt = PrnItem::WarrantyAcceptanceAct;
        rdm.PrintRpt10();
        break;
    case Diagnostics24:
        PrnChoices().rgRpt = PrnItem::DiagnosticsAct;
        rdm.PrintRpt24();
        break;
    }
}
}  // namespace

// Each row grants at most one right. It expects either one refusal prompt with the given text or
// one preview.
void TestRepairDocs::rightsRefuse_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("warranty");
    QTest::addColumn<double>("money");  // 0: no money row
    QTest::addColumn<QList<int>>("statuses");  // added to the history after "accepted"
    QTest::addColumn<bool>("historyOpen");
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("refusal");  // empty: printed
    const QString rs015 = frm_rdm::rs015, rs019 = frm_rdm::rs019, rs007 = frm_rdm::rs007, rs018 = frm_rdm::rs018,
                  rs008 = frm_rdm::rs008;
    // With right 22, the acceptance act needs money received. A refund or no money row refuses it,
    // a payment prints it, and a warranty repair prints without money.
    QTest::newRow("22, refund beyond payments") << 22 << false << -10.0 << QList<int>{} << false << int(Act1) << rs015;
    QTest::newRow("22, no money") << 22 << false << 0.0 << QList<int>{} << false << int(Act1) << rs015;
    QTest::newRow("22, paid") << 22 << false << 100.0 << QList<int>{} << false << int(Act1) << QString();
    QTest::newRow("22, warranty repair without money") << 22 << true << -10.0 << QList<int>{} << false << int(Act1) << QString();
    // With right 29, the acceptance act is refused once status 6 is in the history, whether the
    // history query is open or not.
    QTest::newRow("29, issued, history open") << 29 << false << 0.0 << QList<int>{5, 6} << true << int(Act1) << rs019;
    QTest::newRow("29, issued, history closed") << 29 << false << 0.0 << QList<int>{6} << false << int(Act1) << rs019;
    QTest::newRow("29, not issued") << 29 << false << 0.0 << QList<int>{5} << true << int(Act1) << QString();
    // With right 17, the completion act prints when status 6 comes together with 5 or with 7;
    // either 5 or 6 alone refuses it.
    QTest::newRow("17, not repaired and issued") << 17 << false << 0.0 << QList<int>{7, 6} << false << int(Act2) << QString();
    QTest::newRow("17, ready and issued") << 17 << false << 0.0 << QList<int>{5, 6} << true << int(Act2) << QString();
    QTest::newRow("17, ready only") << 17 << false << 0.0 << QList<int>{5} << false << int(Act2) << rs007;
    QTest::newRow("17, issued only") << 17 << false << 0.0 << QList<int>{6} << true << int(Act2) << rs007;
    // With right 25, the completion act needs money.
    QTest::newRow("25, no money") << 25 << false << 0.0 << QList<int>{} << false << int(Act2) << rs018;
    QTest::newRow("25, paid") << 25 << false << 10.0 << QList<int>{} << false << int(Act2) << QString();
    // Right 18 refuses the warranty acceptance act for a repair that is not a warranty repair;
    // without the right it prints.
    QTest::newRow("18, not a warranty repair") << 18 << false << 0.0 << QList<int>{} << false << int(WarrantyAct10) << rs008;
    QTest::newRow("18, warranty repair") << 18 << true << 0.0 << QList<int>{} << false << int(WarrantyAct10) << QString();
    QTest::newRow("no right, not a warranty repair")
        << 0 << false << 0.0 << QList<int>{} << false << int(WarrantyAct10) << QString();
}

void TestRepairDocs::rightsRefuse()
{
    QFETCH(int, right);
    QFETCH(bool, warranty);
    QFETCH(double, money);
    QFETCH(QList<int>, statuses);
    QFETCH(bool, historyOpen);
    QFETCH(int, document);
    QFETCH(QString, refusal);
    ReportFixture f;
    // The repair is made on day 1 and its statuses follow on days 2, 3 and so on, keeping the
    // history in order.
    SetCurrentDateTimeForTests(at(1));
    const int repair = f.newRepair();
    f.setRepair(repair, {{QStringLiteral("WrntRpr"), warranty ? 1 : 0}});
    // An amount of 0 adds no money row, so "no money" stays distinct from a refund.
    if (money != 0)
        f.addMoney(money, repair);
    // The history query is opened beforehand to check that printing leaves it as it found it.
    if (historyOpen)
        f.dm->qrDvcStsHst.Open();
    int day = 2;
    for (int status : statuses)
        f.addStatusRow(repair, status, at(day++));
    if (right != 0)
        CurrentUserRights->SetPrm(right, true);

    print(*f.rdm, document);
    if (refusal.isEmpty()) {
        // On success there must be no prompt at all; the failure message lists any that came.
        QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
        QCOMPARE(f.previews(), 1);
    } else {
        QCOMPARE(f.previews(), 0);
        // A refusal is one information prompt with only OK, and nothing is previewed.
        QCOMPARE(f.prompts.size(), 1);
        QCOMPARE(f.prompts.first().text, refusal);
        QCOMPARE(f.prompts.first().type, mtInformation);
        QCOMPARE(f.prompts.first().buttons, mbOK);
    }
    // The history query keeps its open state, and the device query still stands on the repair
    // after printing.
    QCOMPARE(f.dm->qrDvcStsHst.Active(), historyOpen);
    QCOMPARE(f.dm->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(), repair);
    // The report queries are closed on both paths.
    QVERIFY(!f.rdm->qrRpt1.Active());
    QVERIFY(!f.rdm->qrRpt2_3.Active());
}

void TestRepairDocs::actRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("quantity");  // of the work (price 100)
    QTest::addColumn<double>("discount");  // of the work, in percent
    QTest::addColumn<bool>("unlinkedMaterial");  // a further material, not conducted, linked to no work
    // Each expected row is the five template fields joined by bars, with numbers shown to two
    // decimals.
    QTest::addColumn<QStringList>("rows");  // name | quantity | price | discount | amount
    QTest::addColumn<QString>("refusal");
    // Mode 0 lists the work, 2 × 100 less 10 % = 180, then each linked material on its own row.
    QTest::newRow("mode 0: works and materials")
        << 0 << 2.0 << 10.0 << false
        << QStringList{"Замена экрана | 2.00 | 100.00 | 10.00 | 180.00", "Дисплей | 1.00 | 30.00 | 0.00 | 30.00",
                       "Клей | 2.00 | 10.00 | 0.00 | 20.00"}
        << QString();
    // Mode 1 folds the linked materials into the work: 200 + 30 + 20 = 250 over quantity 2 gives a
    // price of 125.
    QTest::newRow("mode 1: the work with its materials")
        << 1 << 2.0 << 0.0 << false << QStringList{"Замена экрана | 2.00 | 125.00 | 0.00 | 250.00"} << QString();
    // The work's discount is already inside the folded amount: 180 + 50 = 230 and a price of 115,
    // with the discount shown as 0.
    QTest::newRow("mode 1: the work's discount stays in its amount")
        << 1 << 2.0 << 10.0 << false << QStringList{"Замена экрана | 2.00 | 115.00 | 0.00 | 230.00"} << QString();
    // With quantity 0 the work adds nothing, so the amount is the materials' 50, and that amount
    // also becomes the price.
    QTest::newRow("mode 1: a work of quantity 0 keeps the amount as its price")
        << 1 << 0.0 << 0.0 << false << QStringList{"Замена экрана | 0.00 | 50.00 | 0.00 | 50.00"} << QString();
    // In mode 1, a material tied to no work refuses the act, even when it is not conducted.
    QTest::newRow("mode 1: a material linked to no work") << 1 << 2.0 << 0.0 << true << QStringList{} << QString(frm_rdm::rs037);
}

void TestRepairDocs::actRows()
{
    QFETCH(int, mode);
    QFETCH(double, quantity);
    QFETCH(double, discount);
    QFETCH(bool, unlinkedMaterial);
    QFETCH(QStringList, rows);
    QFETCH(QString, refusal);
    ReportFixture f;
    const int repair = f.newRepair();
    const int work = f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 100, quantity, discount);
    const int writeOff = f.addDocument(QVariant(), f.mainSth, repair);
    // The last argument ties the material to the repair work; flags 1 marks it conducted.
    f.addRow(writeOff, f.addGoods(QStringLiteral("Дисплей")), 1, 30, 0, 1, 0, work);
    f.addRow(writeOff, f.addGoods(QStringLiteral("Клей")), 2, 10, 0, 1, 0, work);
    if (unlinkedMaterial)
        f.addRow(writeOff, f.addGoods(QStringLiteral("Винт")), 1, 5, QVariant(), 0);
    // A minimal template replaces the completion act's layout, so each printed row comes out as
    // one text line to compare.
    f.writeTemplate(QStringLiteral("mrp2.lrf"), QStringLiteral(R"(
<data dataset="frDBDS"><band type="row" height="6">
  <memo x="0" y="0" width="180" height="6" format="0.00">[frDBDS."Nm"] | [frDBDS."Qn"] | [frDBDS."Prc"] | [frDBDS."Dsc"] | [frDBDS."Amnt"]</memo>
</band></data>)"));
    // The item mode the completion act uses for its rows.
    PrnChoices().rgRpt02_ItemMode = mode;
    print(*f.rdm, Act2);
    if (refusal.isEmpty()) {
        QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
        QCOMPARE(f.lastLines(), rows);
    } else {
        QCOMPARE(f.previews(), 0);
        QCOMPARE(f.promptTexts(), QStringList{refusal});
    }
    // Both row queries are closed after printing, whether the act printed or was refused.
    QVERIFY(!f.rdm->qrRpt2.Active());
    QVERIFY(!f.rdm->qrRpt2_2.Active());
}

void TestRepairDocs::unconductedRowsOnlyInTheDiagnosticsAct_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<bool>("listed");
    QTest::newRow("2. act of completed work") << int(Act2) << false;
    QTest::newRow("3. warranty card") << int(Card3) << false;
    QTest::newRow("14. request and work act") << int(Request14) << false;
    // Only the diagnostics act lists the work and the material that are not conducted.
    QTest::newRow("24. diagnostics act") << int(Diagnostics24) << true;
}

void TestRepairDocs::unconductedRowsOnlyInTheDiagnosticsAct()
{
    QFETCH(int, document);
    QFETCH(bool, listed);
    ReportFixture f;
    const int repair = f.newRepair();
    f.addRepairWork(repair, f.addWork(QStringLiteral("Замена разъёма")), 700, 1);
    // Flags 0: this work is not conducted.
    f.addRepairWork(repair, f.addWork(QStringLiteral("Чистка платы")), 400, 1, QVariant(), 0);
    const int writeOff = f.addDocument(QVariant(), f.mainSth, repair);
    f.addRow(writeOff, f.addGoods(QStringLiteral("Разъём USB-C")), 1, 250);
    // Flags 0: this material is not conducted.
    f.addRow(writeOff, f.addGoods(QStringLiteral("Термопаста")), 1, 90, QVariant(), 0);
    print(*f.rdm, document);
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // The conducted work and material appear in every one of these documents.
    QVERIFY(text.contains(QStringLiteral("Замена разъёма")));
    QVERIFY(text.contains(QStringLiteral("Разъём USB-C")));
    QCOMPARE(text.contains(QStringLiteral("Термопаста")), listed);
    QCOMPARE(text.contains(QStringLiteral("Чистка платы")), listed);
}

void TestRepairDocs::templatesPrintTheRepair_data()
{
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("barcode");  // the repair's barcode heads the document
    // Per these rows, the acceptance acts and the requests carry the barcode; the completion act,
    // the warranty card and the diagnostics act do not.
    QTest::newRow("mrp1") << int(Act1) << int(PrnItem::AcceptanceAct) << "АКТ ПРИЕМКИ ОБОРУДОВАНИЯ В РЕМОНТ" << true;
    QTest::newRow("mrp2") << int(Act2) << int(PrnItem::CompletionAct) << "АКТ ВЫПОЛНЕННЫХ РАБОТ" << false;
    QTest::newRow("mrp3") << int(Card3) << int(PrnItem::WarrantyCard) << "ГАРАНТИЙНЫЙ ТАЛОН" << false;
    QTest::newRow("mrp9") << int(Request9) << int(PrnItem::RequestBlank) << "ЗАЯВКА НА РЕМОНТ" << true;
    QTest::newRow("mrp14") << int(Request14) << int(PrnItem::RequestAct) << "ЗАЯВКА НА РЕМОНТ" << true;
    QTest::newRow("mrp10") << int(WarrantyAct10) << int(PrnItem::WarrantyAcceptanceAct)
                           << "АКТ ПРИЕМКИ ОБОРУДОВАНИЯ В ГАРАНТИЙНЫЙ РЕМОНТ" << true;
    QTest::newRow("mrp28") << int(Diagnostics24) << int(PrnItem::DiagnosticsAct) << "АКТ ДИАГНОСТИКИ" << false;
}

void TestRepairDocs::templatesPrintTheRepair()
{
    QFETCH(int, document);
    QFETCH(int, item);
    QFETCH(QString, heading);
    QFETCH(bool, barcode);
    ReportFixture f;
    SetCurrentDateTimeForTests(at(14, 11));
    // EAN-13 is set so the code read back from the PDF can be compared with MakeBCode for the
    // repair.
    Cfg().rgBarCode = BCodeFormatEAN13;
    // The subdivision's name and address must show up in the printed text.
    f.exec("UPDATE SubDiv SET Nm = 'Сервисный центр Ремонт-Про', Adr = 'г. Самара, ул. Ленина, 10', "
           "Tel = '+7 846 200-00-00', INN = '6312345678' WHERE SubDivID = 1");
    const int repair = f.newRepair();
    const int client = f.addClient(QStringLiteral("Иванов Иван Петрович"), QStringLiteral("+7 927 123-45-67"));
    f.setRepair(repair, {{QStringLiteral("N"), QStringLiteral("25-0042")},
                         {QStringLiteral("Clnt"), client},
                         {QStringLiteral("DvcNm"), QStringLiteral("Galaxy A52")},
                         {QStringLiteral("SN"), QStringLiteral("R58N12345")},
                         {QStringLiteral("Cmpl"), QStringLiteral("Зарядное устройство\r\nЧехол\r\n")},
                         {QStringLiteral("DmgNm"), QStringLiteral("Не заряжается")},
                         {QStringLiteral("FDmgNm"), QStringLiteral("Окислен разъём питания")},
                         {QStringLiteral("WrntRpr"), 1},
                         {QStringLiteral("Mstr"), f.userKey},
                         {QStringLiteral("SubDiv"), 1}});
    f.addAdditionalData(repair, QStringLiteral("Пароль"), QStringLiteral("1234"));
    f.addAdditionalData(repair, QStringLiteral("Внешний вид"), QStringLiteral("Царапины на корпусе"));
    const int work = f.addRepairWork(repair, f.addWork(QStringLiteral("Замена разъёма питания")), 1500, 1);
    const int writeOff = f.addDocument(QVariant(), f.mainSth, repair);
    f.addRow(writeOff, f.addGoods(QStringLiteral("Разъём USB-C")), 1, 350, QVariant(), 1, 0, work);
    // A payment equal to the work's 1500 plus the material's 350.
    f.addMoney(1850, repair);

    print(*f.rdm, document);
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    // The preview is titled with the print item's text.
    QCOMPARE(f.lastPreview().title, PrnItemText(item));
    // The document is exported and its text is taken from the PDF, so the checks cover what is
    // actually printed.
    const QString pdf = f.exportPdf(QStringLiteral("document.pdf"));
    const QString text = ReportFixture::pdfText(pdf);
    for (const QString& expected :
         {heading, QStringLiteral("25-0042"), QStringLiteral("Иванов Иван Петрович"), QStringLiteral("+7 927 123-45-67"),
          QStringLiteral("Galaxy A52"), QStringLiteral("Acme"), QStringLiteral("Телефон"),
          QStringLiteral("Сервисный центр Ремонт-Про"), QStringLiteral("г. Самара, ул. Ленина, 10")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    // Barcodes are decoded from the PDF itself; a document without one yields an empty list.
    const QStringList codes = reporttest::pdfBarcodes(pdf);
    QCOMPARE(codes, barcode ? QStringList{QStringLiteral("EAN-13:") + MakeBCode(repair, BCodeFormatEAN13, BCodePrefixRepair)}
                            : QStringList{});
    // Who looks at the documents gets them as pictures too.
    if (qEnvironmentVariableIsSet("VLBRK_GRAB_DIR")) {
        // Named after the data tag, the PDF is copied, and its first two pages are turned into 90
        // dpi PNG images beside it.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QFile::copy(pdf, qEnvironmentVariable("VLBRK_GRAB_DIR") + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        reporttest::run(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-png"), QStringLiteral("-f"),
                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf,
                         qEnvironmentVariable("VLBRK_GRAB_DIR") + QLatin1Char('/') + name});
    }
}

void TestRepairDocs::intakeDateWithoutTime_data()
{
    QTest::addColumn<int>("item");
    // One row per print item, tagged with the item's text.
    for (int item : {PrnItem::AcceptanceAct, PrnItem::CompletionAct, PrnItem::RequestBlank, PrnItem::WarrantyAcceptanceAct,
                     PrnItem::RequestAct, PrnItem::DiagnosticsAct})
        QTest::newRow(qPrintable(PrnItemText(item))) << item;
}

// The repair keeps the day it was taken in, without a time: the documents print the day alone.
void TestRepairDocs::intakeDateWithoutTime()
{
    QFETCH(int, item);
    DocsFixture f;
    SetCurrentDateTimeForTests(at(14, 11));
    const int repair = f.newRepair();
    f.setRepair(repair, {{QStringLiteral("N"), QStringLiteral("25-0042")}, {QStringLiteral("WrntRpr"), 1}});
    // The main window shows the repair card, so PrintFromDialog prints for that repair.
    f.main.page = IFPrnMoneyBridge::TPage::RepairCard;
    // Prints by item number through the dialog path rather than a direct procedure call.
    PrintFromDialog(item);
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // The day appears, but never followed by a midnight time.
    QVERIFY2(text.contains(QStringLiteral("14.05.2025")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("14.05.2025 00:00")), qPrintable(text));
}

QTEST_MAIN(TestRepairDocs)
#include "tst_repairdocs.moc"
