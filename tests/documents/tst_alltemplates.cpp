// Every template of the program prepared on one database and read back from its PDF: each holds
// the key values of its document. A list longer than a page repeats its column titles on every
// page. With the largest amounts of eight digits, in both number forms, no text of any template
// is cut at its cell's edges.
#include "documents/docsfixture.h"

#include "core/dm/money.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/reportrights.h"
#include "platform/report/reportdesigner.h"

#include <QScopeGuard>

class TestAllTemplates : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void documentPrints_data();
    void documentPrints();
    void longListRepeatsItsHeader();
    void priceListLeavesGoodsSoldInParts();
    // Last: it builds a database of its own.
    void amountsFitTheirCells_data();
    void amountsFitTheirCells();

private:
    struct Amounts {
        double work, goodsOut, goodsIn, money, expense;  // expense: a money row paid out, 0 for none
    };
    void build(const Amounts& amounts);
    void print(int doc);
    bool m_largest = false;
    std::unique_ptr<DocsFixture> f;
    int repair = 0, document = 0, receipt = 0, order = 0, money = 0, shopDoc = 0;
};

namespace {
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2025, 5, day), QTime(hour, 0)); }

enum Doc {
    D1,
    D2,
    D3,
    D4,
    D5,
    D6,
    D7,
    D8,
    D9,
    D10,
    D11,
    D12,
    D12Goods,
    D13,
    D14,
    D15,
    D16,
    D16Inv,
    D17,
    D18,
    D19,
    D20,
    D21,
    D22,
    D23,
    D24,
    DShop,
    DPrices
};
}  // namespace

void TestAllTemplates::initTestCase() { build({1500, 2500, 1800, 4000, 0}); }

void TestAllTemplates::build(const Amounts& amounts)
{
    f.reset();
    f = std::make_unique<DocsFixture>();
    SetCurrentDateTimeForTests(at(3, 9));
    const int client = f->addClient(QStringLiteral("Иванов Пётр"), QStringLiteral("+7 900 111-22-33"));
    repair = f->newRepair();
    SetCurrentDateTimeForTests(at(31, 12));
    f->setRepair(repair, {{QStringLiteral("N"), QStringLiteral("R-77")},
                          {QStringLiteral("Clnt"), client},
                          {QStringLiteral("DvcNm"), QStringLiteral("Galaxy S9")},
                          {QStringLiteral("SN"), QStringLiteral("SN12345")},
                          {QStringLiteral("Mstr"), f->userKey},
                          {QStringLiteral("LSts"), 5},
                          {QStringLiteral("DmgNm"), QStringLiteral("Не включается")}});
    const int work = f->addWork(QStringLiteral("Замена экрана"));
    f->insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Flgs, Prfm) VALUES (:pDvc, :pWrk, :pPrc, 1, 1, :pPrfm)"),
              {{QStringLiteral("pDvc"), repair},
               {QStringLiteral("pWrk"), work},
               {QStringLiteral("pPrc"), amounts.work},
               {QStringLiteral("pPrfm"), f->userKey}});
    const int screen = f->addGoods(QStringLiteral("Экран AMOLED"), QStringLiteral("SCR-9"));
    f->exec("UPDATE TMC SET Shop = 1");
    receipt = f->addDocument(f->mainSth, QVariant(), QVariant(), QStringLiteral("П-5"), QVariant(), at(2));
    f->addRow(receipt, screen, 4, amounts.goodsOut, QVariant(), 1, amounts.goodsIn);
    document = f->addDocument(QVariant(), f->mainSth, QVariant(), QStringLiteral("С-1"), QVariant(), at(5));
    f->addRow(document, screen, 1, amounts.goodsOut);
    f->addRow(f->addDocument(QVariant(), f->mainSth, repair, QString(), QVariant(), at(6)), screen, 1, amounts.goodsOut);
    f->addStatusRow(repair, 4, at(7));
    f->addStatusRow(repair, 5, at(8));
    money =
        f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts, Dvc) VALUES (:pDt, :pAmt, 'за ремонт', :pDvc)"),
                  {{QStringLiteral("pDt"), at(9)}, {QStringLiteral("pAmt"), amounts.money}, {QStringLiteral("pDvc"), repair}});
    if (amounts.expense != 0)
        f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES (:pDt, :pAmt, :pNts)"),
                  {{QStringLiteral("pDt"), QDateTime(QDate(2025, 5, 28), QTime(22, 58))},
                   {QStringLiteral("pAmt"), amounts.expense},
                   {QStringLiteral("pNts"), QStringLiteral("возврат за неисправный экран, переданный поставщику по акту "
                                                           "сверки; деньги выданы из кассы в конце смены")}});
    order = f->insert(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2025-05-10 10:00:00', 'O-15')"));
    f->insert(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"),
              {{QStringLiteral("pOrd"), order}, {QStringLiteral("pDvc"), repair}});
    shopDoc = f->insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-05-11 12:00:00', 'M-3')"));
    f->insert(QStringLiteral("UPDATE TMCDoc SET ShopDoc = :pShop WHERE TMCDocID = :pDoc"),
              {{QStringLiteral("pShop"), shopDoc}, {QStringLiteral("pDoc"), document}});
    f->dm->qrOrd.Refresh();
    f->dm->qrDvc.Refresh();
    QVERIFY(f->dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
    f->dm->qrCshAll.Open();
    f->dm->qrTMCDocLst.Open();
    f->dm->qrTMCDoc_Tbl.Open();
    for (int right : {int(ReportRights::Availability), int(ReportRights::Turnover), int(ReportRights::TakenIn),
                      int(ReportRights::MastersAndStatuses), int(ReportRights::PerformersAndStatus),
                      int(ReportRights::PerformersDetailed), int(ReportRights::PerformersAndRepairs), int(Rights::ViewMoney)})
        CurrentUserRights->SetPrm(right, true);
}

void TestAllTemplates::cleanupTestCase()
{
    f.reset();
    SetCurrentDateTimeForTests(QDateTime());
}

void TestAllTemplates::documentPrints_data()
{
    QTest::addColumn<int>("doc");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    const QStringList repairTexts{"R-77", "Иванов Пётр", "Galaxy S9"};
    QTest::newRow("1") << int(D1) << "mrp1.lrf" << repairTexts;
    QTest::newRow("2") << int(D2) << "mrp2.lrf" << QStringList{"R-77", "Замена экрана", "Экран AMOLED"};
    QTest::newRow("3") << int(D3) << "mrp3.lrf" << QStringList{"R-77", "Замена экрана"};
    QTest::newRow("4") << int(D4) << "mrp4.lrf" << QStringList{"КОПИЯ ЧЕКА", "С-1", "SCR-9", "Экран AMOLED", "2,500.00"};
    QTest::newRow("5") << int(D5) << "mrp5.lrf" << QStringList{"НАЛИЧИЕ", "Основной склад", "Экран AMOLED", "2"};
    QTest::newRow("6") << int(D6) << "mrp6.lrf" << QStringList{"ОБОРОТ", "Экран AMOLED", "7,200.00", "5,000.00"};
    QTest::newRow("7") << int(D7) << "mrp7.lrf" << QStringList{"ПРИНЯТЫЕ", "R-77", "Иванов Пётр", "4,000.00"};
    QTest::newRow("8") << int(D8) << "mrp8.lrf" << QStringList{"МАСТЕРАМ", "Петров", "R-77", "Готово"};
    QTest::newRow("9") << int(D9) << "mrp9.lrf" << QStringList{"R-77"};
    QTest::newRow("10") << int(D10) << "mrp10.lrf" << repairTexts;
    QTest::newRow("11") << int(D11) << "mrp11.lrf" << QStringList{"КАССА", "за ремонт", "4,000.00", "Приход"};
    QTest::newRow("12, repair") << int(D12) << "mrp12.lrf" << QStringList{"R-77", "Galaxy S9"};
    QTest::newRow("12, goods") << int(D12Goods) << "mrp16.lrf" << QStringList{"Экран AMOLED", "2,500.00₽"};
    QTest::newRow("13") << int(D13) << "mrp13.lrf" << QStringList{"Петров", "1,500.00"};
    QTest::newRow("14") << int(D14) << "mrp14.lrf" << QStringList{"R-77", "Замена экрана"};
    QTest::newRow("15") << int(D15) << "mrp15.lrf" << QStringList{"R-77", "Иванов Пётр", "Замена экрана"};
    QTest::newRow("16, bill") << int(D16) << "mrp17.lrf" << QStringList{"СЧЕТ НА ОПЛАТУ", "R-77", "Иванов Пётр", "Замена экрана"};
    QTest::newRow("16, invoice") << int(D16Inv) << "mrp29.lrf" << QStringList{"СЧЕТ-ФАКТУРА", "Замена экрана", "Без НДС"};
    QTest::newRow("17") << int(D17) << "mrp18.lrf" << QStringList{"НАРЯД", "O-15", "R-77", "Замена экрана", "Не включается"};
    QTest::newRow("18") << int(D18) << "mrp19.lrf" << QStringList{"Петров", "R-77", "Замена экрана"};
    QTest::newRow("19") << int(D19) << "mrp20.lrf" << QStringList{"Петров", "R-77", "Замена экрана", "1,500.00"};
    QTest::newRow("20") << int(D20) << "mrp21.lrf" << QStringList{"R-77", "Иванов Пётр", "SN12345"};
    QTest::newRow("21") << int(D21) << "mrp22.lrf" << QStringList{"ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР", "Иванов Пётр", "4,000.00"};
    QTest::newRow("22") << int(D22) << "mrp24.lrf" << QStringList{"ЧЕК R", "Замена экрана", "Экран AMOLED"};
    QTest::newRow("23") << int(D23) << "mrp27.lrf" << QStringList{"Экран AMOLED", "2,500.00"};
    QTest::newRow("24") << int(D24) << "mrp28.lrf" << QStringList{"R-77"};
    QTest::newRow("shop document") << int(DShop) << "mrp25.lrf" << QStringList{"ТОВАРНЫЙ ЧЕК", "Экран AMOLED", "2,500.00"};
    QTest::newRow("shop prices") << int(DPrices) << "mrp26.lrf" << QStringList{"ПРАЙС-ЛИСТ", "SCR-9", "Экран AMOLED", "3"};
}

void TestAllTemplates::print(int doc)
{
    TRDM& rdm = *f->rdm;
    TPrnChoices& c = PrnChoices();
    c = TPrnChoices();
    c.deFDt = QDate(2025, 5, 1);
    c.deLDt = QDate(2025, 5, 31);
    f->main = FakeMainWindow();
    QVERIFY(f->dm->qrDvc.Locate(QStringLiteral("DvcID"), repair));
    QVERIFY(f->dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), receipt));
    switch (Doc(doc)) {
    case D1:
        c.rgRpt = PrnItem::AcceptanceAct;
        rdm.PrintRpt1();
        break;
    case D2:
        c.rgRpt = PrnItem::CompletionAct;
        rdm.PrintRpt2();
        break;
    case D3:
        c.rgRpt = PrnItem::WarrantyCard;
        rdm.PrintRpt3();
        break;
    case D4:
        QVERIFY(f->dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document));
        rdm.PrintRpt4();
        break;
    case D5:
        f->pickNext({QStringLiteral("Основной склад")});
        rdm.PrintRpt5();
        break;
    case D6:
        rdm.PrintRpt6();
        break;
    case D7:
        rdm.PrintRpt7();
        break;
    case D8:
        f->pickNext({QStringLiteral("Петров")});
        f->pickNext({QStringLiteral("Готово")});
        rdm.PrintRpt8();
        break;
    case D9:
        c.rgRpt = PrnItem::RequestBlank;
        rdm.PrintRpt9();
        break;
    case D10:
        c.rgRpt = PrnItem::WarrantyAcceptanceAct;
        rdm.PrintRpt10();
        break;
    case D11:
        f->pickNext({frm_rdm::rs010.text()});
        rdm.PrintRpt11();
        break;
    case D12:
        c.rgRpt11 = Rpt11::Repair;
        rdm.PrintRpt12();
        break;
    case D12Goods:
        c.rgRpt11 = Rpt11::WarehouseDocument;
        f->answer = mrYes;
        rdm.PrintRpt12();
        break;
    case D13:
        f->pickNext({QStringLiteral("Готово")});
        rdm.PrintRpt13();
        break;
    case D14:
        c.rgRpt = PrnItem::RequestAct;
        rdm.PrintRpt9();
        break;
    case D15:
        f->pickNext({QStringLiteral("Готово")});
        rdm.PrintRpt15();
        break;
    case D16:
        rdm.PrintRpt16();
        break;
    case D16Inv:
        c.rbRpt15_Inv = true;
        rdm.PrintRpt16();
        break;
    case D17:
        f->main.orderFilter = {true, order};
        rdm.PrintRpt17();
        break;
    case D18:
        f->pickNext({QStringLiteral("Готово")});
        rdm.PrintRpt18();
        break;
    case D19:
        f->pickNext({QStringLiteral("Петров")});
        f->pickNext({QStringLiteral("Готово")});
        rdm.PrintRpt19();
        break;
    case D20:
        rdm.PrintRpt20();
        break;
    case D21:
        f->main.page = IFPrnMoneyBridge::TPage::Money;
        QVERIFY(f->dm->qrCshAll.Locate(QStringLiteral("CshID"), money));
        rdm.PrintRpt21();
        break;
    case D22:
        rdm.PrintRpt22();
        break;
    case D23:
        f->main.page = IFPrnMoneyBridge::TPage::Warehouse;
        rdm.PrintRpt23();
        break;
    case D24:
        c.rgRpt = PrnItem::DiagnosticsAct;
        rdm.PrintRpt24();
        break;
    case DShop:
        rdm.PrintShopDoc(shopDoc);
        break;
    case DPrices:
        rdm.PrintShopPrices();
        break;
    }
}

void TestAllTemplates::documentPrints()
{
    QFETCH(int, doc);
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    const int before = f->previews();
    print(doc);
    QVERIFY2(f->previews() == before + 1, qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f->steps.remaining(), 0);
    const QString text = f->pdfText(f->exportPdf(QFileInfo(file).completeBaseName() + QStringLiteral(".pdf")));
    for (const QString& expected : texts)
        QVERIFY2(text.contains(expected),
                 qPrintable(file + QStringLiteral(": no \"") + expected + QStringLiteral("\" in ") + text));
    // An amount carries its currency symbol once.
    QVERIFY2(!text.contains(CurrencySymbol + CurrencySymbol), qPrintable(file + QStringLiteral(": ") + text));

    // Opened in the designer and saved unchanged: the same file, the same printed text.
    const QString exported = report::reportToText(f->lastPreview().pages);
    const QString path = AppDir + file;
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    {
        report::ReportDesigner designer(f->rdm->lrp, {.previewDisabled = true, .programDatasetsHidden = true});
        QVERIFY(designer.openFile(path));
        QVERIFY(QFile::remove(path));
        QVERIFY(designer.saveTo(path));
    }
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);
    print(doc);
    QCOMPARE(f->previews(), before + 2);
    QCOMPARE(report::reportToText(f->lastPreview().pages), exported);
}

void TestAllTemplates::longListRepeatsItsHeader()
{
    // Sixty goods in the price list: more than one page, each headed by the column titles.
    for (int i = 0; i < 60; ++i) {
        const int goods = f->addGoods(QStringLiteral("Товар %1").arg(i, 2, 10, QLatin1Char('0')));
        f->exec("UPDATE TMC SET Shop = 1");
        f->addRow(f->addDocument(f->mainSth, QVariant()), goods, 1, 10 + i);
    }
    f->rdm->PrintShopPrices();
    const QStringList pages = reporttest::pdfPages(f->exportPdf(QStringLiteral("prices.pdf")));
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
    for (const QString& page : pages)
        QVERIFY2(reporttest::simplified(page).contains(QStringLiteral("Артикул Наименование Склад Наличие Цена")),
                 qPrintable(page));
}

void TestAllTemplates::priceListLeavesGoodsSoldInParts()
{
    // A metre of each received; of one all ten tenths sold, of the other nine: the rounding left
    // by the parts is no goods to offer, a tenth left is.
    const int soldOut = f->addGoods(QStringLiteral("Провод продан"));
    const int partLeft = f->addGoods(QStringLiteral("Провод остаток"));
    f->exec("UPDATE TMC SET Shop = 1");
    const int receipt = f->addDocument(f->mainSth, QVariant());
    f->addRow(receipt, soldOut, 1, 10);
    f->addRow(receipt, partLeft, 1, 10);
    for (int i = 0; i < 10; ++i) {
        const int sale = f->addDocument(QVariant(), f->mainSth);
        f->addRow(sale, soldOut, 0.1, 10);
        if (i < 9)
            f->addRow(sale, partLeft, 0.1, 10);
    }
    f->rdm->PrintShopPrices();
    const QString text = f->lastPdfText(QStringLiteral("prices.pdf"));
    QVERIFY2(text.contains(QStringLiteral("Провод остаток")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Провод продан")), qPrintable(text));
}

void TestAllTemplates::amountsFitTheirCells_data()
{
    QTest::addColumn<int>("doc");
    QTest::addColumn<QLocale>("locale");
    const QList<QPair<const char*, int>> docs{{"1", D1},
                                              {"2", D2},
                                              {"3", D3},
                                              {"4", D4},
                                              {"5", D5},
                                              {"6", D6},
                                              {"7", D7},
                                              {"8", D8},
                                              {"9", D9},
                                              {"10", D10},
                                              {"11", D11},
                                              {"12, repair", D12},
                                              {"12, goods", D12Goods},
                                              {"13", D13},
                                              {"14", D14},
                                              {"15", D15},
                                              {"16, bill", D16},
                                              {"16, invoice", D16Inv},
                                              {"17", D17},
                                              {"18", D18},
                                              {"19", D19},
                                              {"20", D20},
                                              {"21", D21},
                                              {"22", D22},
                                              {"23", D23},
                                              {"24", D24},
                                              {"shop document", DShop},
                                              {"shop prices", DPrices}};
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)})
        for (const auto& [name, doc] : docs)
            QTest::addRow("%s, %s", name, qPrintable(locale.name())) << doc << locale;
}

// Amounts of eight digits, negative ones and long notes in every template: each amount and
// date prints whole in its cell.
void TestAllTemplates::amountsFitTheirCells()
{
    QFETCH(int, doc);
    QFETCH(QLocale, locale);
    if (!m_largest) {
        build({49999999.99, 24999999.99, 19999999.99, 99999999.99, -99999999.99});
        m_largest = true;
    }
    QLocale::setDefault(locale);
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    const int before = f->previews();
    print(doc);
    QVERIFY2(f->previews() == before + 1, qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
    QStringList clipped;
    for (const report::PreparedPage& page : f->lastPreview().pages.pages)
        for (const report::PreparedItem& item : report::clippedTexts(page))
            clipped << QStringLiteral("\"%1\" in %2 x %3 mm").arg(item.text).arg(item.rect.width()).arg(item.rect.height());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestAllTemplates)
#include "tst_alltemplates.moc"
