// The documents over goods, money and bills: the availability cross table and its filters, the
// turnover without transfers inside one warehouse, the cash report's client filter, the cash
// order of a money row by its sign, the bill's tax split and its sources, the order sheet, the
// goods labels asked line by line, and the price tags.
#include "documents/docsfixture.h"

#include "controls/wudlodblookupedit.h"
#include "core/barcodenumbers.h"
#include "core/dm/money.h"
#include "core/dm/orders.h"
#include "core/dm/warehousedocs.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/reportrights.h"
#include "mainwindow/dialogs/frm_tmcsel.h"

// Each private slot is a test; a _data slot fills the rows for the slot of the same name.
class TestStockBillDocs : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row: the clock gets a null QDateTime and the barcode
    // format returns to BCodeFormatCode39, so a row's settings do not reach the next.
    void cleanup()
    {
        SetCurrentDateTimeForTests(QDateTime());
        Cfg().rgBarCode = BCodeFormatCode39;
    }
    void availabilityColumns();
    void availabilityColumnPerWarehouse_data();
    void availabilityColumnPerWarehouse();
    void availabilityFilter_data();
    void availabilityFilter();
    void turnoverLeavesOutTransfersInsideOneWarehouse();
    void cashWithClientButNoneChosen();
    void cashOrderBySign_data();
    void cashOrderBySign();
    void billTax_data();
    void billTax();
    void billSources();
    void amountInWordsFollowsTheCurrency_data();
    void amountInWordsFollowsTheCurrency();
    void orderSheetWithoutOrder();
    void labelsAskLineByLine_data();
    void labelsAskLineByLine();
    void labelBarcodeFormats_data();
    void labelBarcodeFormats();
    void priceTags();
    void priceTagsOfGoodsFromTheBook();
};

namespace {
// A moment in May 2025, at ten o'clock unless another hour is given.
QDateTime at(int day, int hour = 10) { return QDateTime(QDate(2025, 5, day), QTime(hour, 0)); }

void inMay()
{
    // The clock stands at 31 May noon and the print period covers all of May, so documents dated
    // in May fall inside it.
    SetCurrentDateTimeForTests(at(31, 12));
    PrnChoices().deFDt = QDate(2025, 5, 1);
    PrnChoices().deLDt = QDate(2025, 5, 31);
}

// The headers of the cross table's value columns, after its three key columns.
QStringList valueColumns(TDataSet& table)
{
    QStringList names;
    // Starts at index 3 to skip the key columns and takes each later field's display name, the
    // header printed for it.
    for (int i = 3; i < table.FieldCount(); ++i)
        names << table.Fields().at(i)->DisplayName();
    return names;
}

// Opens the warehouse documents list on a document, as the warehouse page shows it.
void showDocument(DocsFixture& f, int document)
{
    TDataSet& documents = f.dm->qrTMCDocLst;
    // The list opens on first use only; Refresh then loads documents added after it opened so
    // Locate can find the new one, and a failed QVERIFY leaves the helper early.
    if (!documents.Active())
        documents.Open();
    documents.Refresh();
    QVERIFY(documents.Locate(QStringLiteral("TMCDocID"), document));
    // The rows follow the document chosen.
    if (!f.dm->qrTMCDoc_Tbl.Active())
        f.dm->qrTMCDoc_Tbl.Open();
}
}  // namespace

void TestStockBillDocs::availabilityColumns()
{
    DocsFixture f;
    const int second = f.addWarehouse(QStringLiteral("Склад Б"));
    const int third = f.addWarehouse(QStringLiteral("Склад В"));
    const int cable = f.addGoods(QStringLiteral("Кабель"));
    const int screen = f.addGoods(QStringLiteral("Экран"));
    // Cable goes into the third and second warehouses (4 and 1), the screen only into the main one
    // (2); addDocument's first argument is the warehouse receiving, the second the one giving.
    f.addRow(f.addDocument(third, QVariant()), cable, 4, 10);
    f.addRow(f.addDocument(second, QVariant()), cable, 1, 10);
    f.addRow(f.addDocument(f.mainSth, QVariant()), screen, 2, 10);
    CurrentUserRights->SetPrm(ReportRights::Availability, true);
    PrnChoices().rgRpt = PrnItem::Availability;

    // pickNext answers the next warehouse selection with these names; with every warehouse ticked
    // RptSelText2 is "Y".
    f.pickNext({QStringLiteral("Основной склад"), QStringLiteral("Склад Б"), QStringLiteral("Склад В")});
    f.rdm->PrintRpt5();
    QCOMPARE(f.previews(), 1);
    QCOMPARE(f.rdm->RptSelText2, QStringLiteral("Y"));
    // The first goods item's rows give the columns, in the order its warehouses come.
    QCOMPARE(valueColumns(*f.rdm->qrRpt5), (QStringList{"Основной склад", "Склад Б", "Склад В"}));
    const QString text = f.lastText();
    QVERIFY2(text.contains(QStringLiteral("Основной склад | Склад Б | Склад В")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Кабель | 0 | 1 | 4")));
    QVERIFY(text.contains(QStringLiteral("Экран | 2 | 0 | 0")));

    // A single warehouse gives one column, RptSelText2 "N", and RptSelText holds the chosen name.
    f.pickNext({QStringLiteral("Склад В")});
    f.rdm->PrintRpt5();
    QCOMPARE(f.rdm->RptSelText2, QStringLiteral("N"));
    QCOMPARE(valueColumns(*f.rdm->qrRpt5), QStringList{"Склад В"});
    QCOMPARE(f.rdm->RptSelText, QStringLiteral("Склад В"));
}

void TestStockBillDocs::availabilityColumnPerWarehouse_data()
{
    QTest::addColumn<QStringList>("names");  // of the warehouses besides the main one
    QTest::addColumn<QList<int>>("quantities");  // received into each
    // Duplicate names and names equal to the key columns TMCNm and TMCArt must neither merge nor
    // hide columns.
    QTest::newRow("two warehouses of one name") << QStringList{"Склад", "Склад"} << QList<int>{2, 5};
    QTest::newRow("a warehouse named as a key column") << QStringList{"TMCNm", "TMCArt"} << QList<int>{3, 4};
}

// Every warehouse chosen is a column of its own, headed by its name, whatever the name.
void TestStockBillDocs::availabilityColumnPerWarehouse()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, quantities);
    DocsFixture f;
    const int cable = f.addGoods(QStringLiteral("Кабель"), QStringLiteral("CB-1"));
    // One new warehouse per name, each receiving its quantity of cable; the main warehouse gets
    // none and prints 0.
    for (int i = 0; i < names.size(); ++i)
        f.addRow(f.addDocument(f.addWarehouse(names.at(i)), QVariant()), cable, quantities.at(i), 10);
    CurrentUserRights->SetPrm(ReportRights::Availability, true);
    // pickAllNext ticks every warehouse in the next selection; PrintFromDialog goes through the
    // print dialog, and remaining() of 0 shows each scripted step ran.
    f.pickAllNext();
    PrintFromDialog(PrnItem::Availability);
    QCOMPARE(f.steps.remaining(), 0);
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    QVERIFY2(text.contains(QStringLiteral("Основной склад | ") + names.join(QStringLiteral(" | "))), qPrintable(text));
    // For 2 and 5 the expected line is "CB-1 | Кабель | 0 | 2 | 5", the article before the name.
    QString line = QStringLiteral("CB-1 | Кабель | 0");
    for (int quantity : quantities)
        line += QStringLiteral(" | %1").arg(quantity);
    QVERIFY2(text.contains(line), qPrintable(text));
}

void TestStockBillDocs::availabilityFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("lines");  // goods | main | second
    QTest::newRow("all") << int(Rpt04::All) << QStringList{"Винт | 0 | 0", "Кабель | 3 | 0", "Шлейф | 0 | 0"};
    // The cells left out by the filter stay empty (a line shows the texts it has).
    QTest::newRow("only available") << int(Rpt04::Available) << QStringList{"Кабель | 3"};
    // The screw never moved through these warehouses: it is not "absent" from them.
    QTest::newRow("only absent") << int(Rpt04::NotAvailable) << QStringList{"Кабель | 0", "Шлейф | 0 | 0"};
}

void TestStockBillDocs::availabilityFilter()
{
    QFETCH(int, mode);
    QFETCH(QStringList, lines);
    DocsFixture f;
    f.addWarehouse(QStringLiteral("Склад Б"));
    const int cable = f.addGoods(QStringLiteral("Кабель"));
    const int ribbon = f.addGoods(QStringLiteral("Шлейф"));
    f.addGoods(QStringLiteral("Винт"));
    // The main warehouse receives 3 cables and 2 ribbons; Склад Б receives nothing and the screw
    // is never moved.
    f.addRow(f.addDocument(f.mainSth, QVariant()), cable, 3, 10);
    f.addRow(f.addDocument(f.mainSth, QVariant()), ribbon, 2, 10);
    // The ribbon's write-off of the same 2 leaves it at 0 in the main warehouse, which makes it
    // absent rather than never moved.
    f.addRow(f.addDocument(QVariant(), f.mainSth), ribbon, 2, 10);
    CurrentUserRights->SetPrm(ReportRights::Availability, true);
    PrnChoices().rgRpt04 = mode;
    f.pickNext({QStringLiteral("Основной склад"), QStringLiteral("Склад Б")});
    f.rdm->PrintRpt5();
    QCOMPARE(f.previews(), 1);
    QStringList found;
    // Keeps only goods lines and cuts each from the name on, so the columns before the name stay
    // out of the compare.
    for (const QString& line : f.lastLines())
        for (const QString goods : {"Винт", "Кабель", "Шлейф"})
            if (line.contains(QStringLiteral(" | %1 |").arg(goods)))
                found << line.mid(line.indexOf(goods)).trimmed();
    QCOMPARE(found, lines);
}

void TestStockBillDocs::turnoverLeavesOutTransfersInsideOneWarehouse()
{
    DocsFixture f;
    inMay();
    const int second = f.addWarehouse(QStringLiteral("Склад Б"));
    const int moved = f.addGoods(QStringLiteral("Перемещённый"));
    const int inside = f.addGoods(QStringLiteral("Внутри склада"));
    const int idle = f.addGoods(QStringLiteral("Без движения"));
    // Moves 2 from the main warehouse into Склад Б on 10 May with 50 and, as the last argument,
    // 40; the 80.00 below is 2 × 40.
    f.addRow(f.addDocument(second, f.mainSth, QVariant(), QString(), QVariant(), at(10)), moved, 2, 50, QVariant(), 1, 40);
    // A document from and to the same warehouse: its goods get no line at all.
    f.addRow(f.addDocument(f.mainSth, f.mainSth, QVariant(), QString(), QVariant(), at(11)), inside, 5, 50, QVariant(), 1, 40);
    // Received on 1 April, before the period, and not moved in May, so it has no line either.
    f.addRow(f.addDocument(f.mainSth, QVariant(), QVariant(), QString(), QVariant(), QDateTime(QDate(2025, 4, 1), QTime(9, 0))),
             idle, 1, 10);
    CurrentUserRights->SetPrm(ReportRights::Turnover, true);
    PrnChoices().rgRpt = PrnItem::Turnover;
    f.rdm->PrintRpt6();
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // A transfer counts at the purchase price in both warehouses.
    QVERIFY2(text.contains(QStringLiteral("Перемещённый | 0 | 0.00 | 2 | 80.00")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Перемещённый | 2 | 80.00 | 0 | 0.00")));
    QVERIFY(!text.contains(QStringLiteral("Внутри склада")));
    QVERIFY(!text.contains(QStringLiteral("Без движения")));
    QVERIFY(text.contains(QStringLiteral("Клиент: Все клиенты")));
}

void TestStockBillDocs::cashWithClientButNoneChosen()
{
    DocsFixture f;
    inMay();
    const int client = f.addClient(QStringLiteral("Иванов"), QStringLiteral("111"));
    // One cash row with the client, one without, both dated in May.
    f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts, Clnt) VALUES (:pDt, 100, 'с клиентом', :pClnt)"),
             {{QStringLiteral("pDt"), at(5)}, {QStringLiteral("pClnt"), client}});
    f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES (:pDt, 40, 'без клиента')"), {{QStringLiteral("pDt"), at(6)}});
    CurrentUserRights->SetPrm(Rights::ViewMoney, true);
    PrnChoices().rgRpt = PrnItem::Cash;
    // The client filter is on but edRpt10_Clnt is not set, so only rows without a client print and
    // the heading says so, in the report's own wording.
    PrnChoices().cbRpt10_Clnt = true;
    // pickNext answers the dialog's choice with the rs010 text.
    f.pickNext({frm_rdm::rs010.text()});
    f.rdm->PrintRpt11();
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    QVERIFY2(text.contains(QStringLiteral("без клиента")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("с клиентом")));
    QVERIFY(text.contains(QStringLiteral("Клиент: Опрерации в которых клиент не указан.")));

    // The client chosen: his rows only.
    PrnChoices().edRpt10_Clnt = {QStringLiteral("Иванов"), client};
    f.pickNext({frm_rdm::rs010.text()});
    f.rdm->PrintRpt11();
    QVERIFY(f.lastText().contains(QStringLiteral("с клиентом")));
    QVERIFY(!f.lastText().contains(QStringLiteral("без клиента")));
}

void TestStockBillDocs::cashOrderBySign_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("order");  // empty: nothing printed
    QTest::newRow("nothing") << 0.0 << QString();
    QTest::newRow("expense") << -50.0 << QStringLiteral("РАСХОДНЫЙ КАССОВЫЙ ОРДЕР");
    QTest::newRow("income") << 70.0 << QStringLiteral("ПРИХОДНЫЙ КАССОВЫЙ ОРДЕР");
}

void TestStockBillDocs::cashOrderBySign()
{
    QFETCH(double, amount);
    QFETCH(QString, order);
    DocsFixture f;
    // One cash row of the row's amount, located in qrCshAll, the list PrintRpt21 prints from.
    const int row = f.insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts) VALUES ('2025-05-20 10:00:00', :pAmt, 'за ремонт')"),
                             {{QStringLiteral("pAmt"), amount}});
    f.dm->qrCshAll.Open();
    QVERIFY(f.dm->qrCshAll.Locate(QStringLiteral("CshID"), row));
    // On the warehouse page the cash order is refused with the rs016 message.
    f.main.page = IFPrnMoneyBridge::TPage::Warehouse;
    f.rdm->PrintRpt21();
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs016.text()});
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    f.rdm->PrintRpt21();
    // The sign picks the order: 0 prints nothing, below 0 an expense order, above 0 an income
    // order, the amount shown without its sign, as 50.00 ₽.
    QCOMPARE(f.previews(), order.isEmpty() ? 0 : 1);
    if (!order.isEmpty()) {
        QVERIFY(f.lastText().contains(order));
        QVERIFY(f.lastText().contains(QStringLiteral("%1.00 ₽").arg(std::abs(amount))));
    }
}

void TestStockBillDocs::billTax_data()
{
    QTest::addColumn<bool>("tax");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("line");  // net price | net amount | rate | tax | with tax
    // With tax the price is taken as including it: 120 at 20% splits into 100.00 net and 20.00
    // tax; a rate that is not a number counts as 0%, and no tax prints "Без НДС" with the whole
    // 120.00 as net.
    QTest::newRow("tax 20%") << true << QStringLiteral("20") << QStringLiteral("100.00 | 100.00 | 20% | 20.00 | 120.00");
    QTest::newRow("not a number") << true << QStringLiteral("ab") << QStringLiteral("120.00 | 120.00 | 0% | 0.00 | 120.00");
    QTest::newRow("no tax") << false << QStringLiteral("20") << QStringLiteral("120.00 | 120.00 | Без НДС | 0.00 | 120.00");
}

void TestStockBillDocs::billTax()
{
    QFETCH(bool, tax);
    QFETCH(QString, rate);
    QFETCH(QString, line);
    DocsFixture f;
    const int repair = f.newRepair();
    f.addRepairWork(repair, f.addWork(QStringLiteral("Диагностика")), 120, 1);
    // A work of quantity 0 shows its amount as its price.
    f.addRepairWork(repair, f.addWork(QStringLiteral("Выезд")), 60, 0);
    PrnChoices().rgRpt = PrnItem::Bill;
    PrnChoices().rbRpt15_Inv = true;
    PrnChoices().cbRpt15_Tax = tax;
    PrnChoices().edRpt15_TaxRate = rate;
    f.rdm->PrintRpt16();
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // Each line starts with the name, two dashes and the quantity, then the row's five amounts.
    QVERIFY2(text.contains(QStringLiteral("Диагностика | - | - | 1 | ") + line), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Выезд | - | - | 0 | 0.00 | 0.00")));
}

void TestStockBillDocs::billSources()
{
    DocsFixture f;
    const int repair = f.newRepair();
    const int screen = f.addGoods(QStringLiteral("Экран"));
    f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 500, 1);
    // The screen leaves the main warehouse for the repair at 900, and the repair is linked to
    // order O-1.
    f.addRow(f.addDocument(QVariant(), f.mainSth, repair), screen, 1, 900);
    const int order = f.insert(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2025-05-20 10:00:00', 'O-1')"));
    f.insert(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"),
             {{QStringLiteral("pOrd"), order}, {QStringLiteral("pDvc"), repair}});
    PrnChoices().rgRpt = PrnItem::Bill;

    // The repair list with its order filter: the order's lines, the goods first.
    f.main.orderFilter = {true, order};
    f.rdm->PrintRpt16();
    const QString text = f.lastText();
    QVERIFY2(text.indexOf(QStringLiteral("Экран")) >= 0 &&
                 text.indexOf(QStringLiteral("Экран")) < text.indexOf(QStringLiteral("Замена экрана")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("O-1")));

    // A write-off to a repair is no bill source; a plain write-off is.
    f.main.page = IFPrnMoneyBridge::TPage::Warehouse;
    showDocument(f, f.addDocument(QVariant(), f.mainSth, repair));
    f.rdm->PrintRpt16();
    // The write-off to the repair is refused with the rs024 message and prints nothing.
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs024.text()});
    const int plain = f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("С-7"));
    // Two screens at 900 give 1,800.00, printed with a thousands separator.
    f.addRow(plain, screen, 2, 900);
    showDocument(f, plain);
    f.rdm->PrintRpt16();
    // The second preview; the order's bill above was the first.
    QCOMPARE(f.previews(), 2);
    QVERIFY(f.lastText().contains(QStringLiteral("С-7")));
    QVERIFY(f.lastText().contains(QStringLiteral("1,800.00")));
}

void TestStockBillDocs::amountInWordsFollowsTheCurrency_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("words");
    // Rubles and dollars have words for the currency and its hundredths; the euro has none, so the
    // cents stay as 47/100 followed by the symbol.
    QTest::newRow("rubles") << "₽"
                            << "Девяносто четыре рубля 47 копеек";
    QTest::newRow("dollars") << "$"
                             << "Девяносто четыре доллара 47 центов США";
    QTest::newRow("a currency without words") << "€"
                                              << "Девяносто четыре 47/100 €";
}

// The bill's amount in words names the currency its amounts are in.
void TestStockBillDocs::amountInWordsFollowsTheCurrency()
{
    QFETCH(QString, symbol);
    QFETCH(QString, words);
    DocsFixture f;
    // CurrencySymbol is global, and the words follow whichever symbol it holds.
    CurrencySymbol = symbol;
    const int repair = f.newRepair();
    // A single work of 94.47, so the amount in words is that sum.
    f.addRepairWork(repair, f.addWork(QStringLiteral("Чистка")), 94.47, 1);
    f.setRepair(repair, {});
    // PrintFromDialog prints the bill through the print dialog, and no message may come up on the
    // way.
    PrintFromDialog(PrnItem::Bill);
    QVERIFY2(f.prompts.isEmpty(), qPrintable(f.promptTexts().join(QLatin1Char('\n'))));
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    QVERIFY2(text.contains(words), qPrintable(text));
}

void TestStockBillDocs::orderSheetWithoutOrder()
{
    DocsFixture f;
    // Without any order, the repair list and orders pages answer with rs043 and preview nothing.
    PrnChoices().rgRpt = PrnItem::OrderSheet;
    // No order at all: the message names what is missing, on the pages that print the sheet.
    for (IFPrnMoneyBridge::TPage page : {IFPrnMoneyBridge::TPage::RepairList, IFPrnMoneyBridge::TPage::Orders}) {
        f.prompts.clear();
        f.main.page = page;
        f.rdm->PrintRpt17();
        QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs043.text()});
        QCOMPARE(f.previews(), 0);
    }
    // The money page refuses the sheet with rs014, both before and after an order exists.
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    f.prompts.clear();
    f.rdm->PrintRpt17();
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs014.text()});
    f.prompts.clear();

    const int repair = f.newRepair();
    f.addRepairWork(repair, f.addWork(QStringLiteral("Замена экрана")), 500, 1);
    const int order = f.insert(QStringLiteral("INSERT INTO Ord (Dt, N) VALUES ('2025-05-20 10:00:00', 'O-2')"));
    f.insert(QStringLiteral("INSERT INTO DvcOrd (Ord, Dvc) VALUES (:pOrd, :pDvc)"),
             {{QStringLiteral("pOrd"), order}, {QStringLiteral("pDvc"), repair}});
    // qrOrd is refreshed so the new order is in it when the sheet prints.
    f.dm->qrOrd.Refresh();
    PrnChoices().rgRpt = PrnItem::OrderSheet;
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    f.rdm->PrintRpt17();
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs014.text()});
    f.main.page = IFPrnMoneyBridge::TPage::RepairList;
    f.rdm->PrintRpt17();
    QCOMPARE(f.previews(), 1);
    // With no filter key the sheet has no repairs: it prints "ремонтов 0" and not the work.
    QVERIFY(!f.lastText().contains(QStringLiteral("Замена экрана")));
    QVERIFY(f.lastText().contains(QStringLiteral("ремонтов 0")));
    // The filter pair carries the order key; even with its flag false, the sheet prints that
    // order, O-2, with its repair's work.
    f.main.orderFilter = {false, order};
    f.rdm->PrintRpt17();
    QVERIFY(f.lastText().contains(QStringLiteral("НАРЯД № O-2")));
    QVERIFY(f.lastText().contains(QStringLiteral("Замена экрана")));
}

void TestStockBillDocs::labelsAskLineByLine_data()
{
    QTest::addColumn<QList<int>>("answers");  // mrNone: the box closed without a choice
    QTest::addColumn<int>("questions");
    QTest::addColumn<QList<int>>("copies");  // of the labels printed
    // Lines come as Провод, then Штекер; the wire's 2.5 asks for 1 copy and the plug's 3 for 3, so
    // Yes, Yes prints 1 and 3, and a closed box asks for the wire again before the plug.
    QTest::newRow("no, then yes") << QList<int>{mrNo, mrYes} << 2 << QList<int>{3};
    QTest::newRow("yes, yes") << QList<int>{mrYes, mrYes} << 2 << QList<int>{1, 3};
    QTest::newRow("cancel first") << QList<int>{mrCancel} << 1 << QList<int>{};
    QTest::newRow("closed, asked again") << QList<int>{mrNone, mrYes, mrNo} << 3 << QList<int>{1};
}

void TestStockBillDocs::labelsAskLineByLine()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, questions);
    QFETCH(QList<int>, copies);
    DocsFixture f;
    const int wire = f.addGoods(QStringLiteral("Провод"));
    const int plug = f.addGoods(QStringLiteral("Штекер"));
    const int document = f.addDocument(f.mainSth, QVariant());
    // A quantity of 2.5: its question reads Количество: 1.
    f.addRow(document, wire, 2.5, 12);
    f.addRow(document, plug, 3, 7);
    showDocument(f, document);
    PrnChoices().rgRpt11 = Rpt11::WarehouseDocument;
    QStringList asked;
    QList<int> queue = answers;
    // Records each question and answers from the queue; an empty queue answers Cancel, so a
    // question past the row's answers stops the printing.
    ScopedPromptAnswerer answerer([&](const TPrompt& prompt) {
        asked << prompt.text;
        return queue.isEmpty() ? mrCancel : TModalResult(queue.takeFirst());
    });
    f.rdm->PrintRpt12();
    QCOMPARE(asked.size(), questions);
    // The question joins its lines with \r: the word, the name, the code in brackets and the
    // copies.
    QCOMPARE(asked.first(), QStringLiteral("Печатать\rПровод\rКод: [%1]\rКоличество: 1").arg(MakeBCode(wire, 0, u'1')));
    // A box closed without a choice asks for the same line again.
    if (questions > 1)
        QCOMPARE(asked.at(1).section(QLatin1Char('\r'), 1, 1),
                 answers.first() == mrNone ? QStringLiteral("Провод") : QStringLiteral("Штекер"));
    QList<int> printed;
    // The catcher keeps every preview request in order, and their copies are the labels printed.
    for (int i = 0; i < f.previews(); ++i)
        printed << f.catcher->requests().at(i).copies;
    QCOMPARE(printed, copies);
}

void TestStockBillDocs::labelBarcodeFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("symbology");
    QTest::newRow("EAN-13") << BCodeFormatEAN13 << QStringLiteral("EAN-13");
    QTest::newRow("Code 39") << BCodeFormatCode39 << QStringLiteral("CODE-39");
}

void TestStockBillDocs::labelBarcodeFormats()
{
    QFETCH(int, format);
    QFETCH(QString, symbology);
    DocsFixture f;
    // The setting picks the label's symbology; the code read from the PDF must equal MakeBCode for
    // that format with prefix 1.
    Cfg().rgBarCode = format;
    const int wire = f.addGoods(QStringLiteral("Провод"));
    const int document = f.addDocument(f.mainSth, QVariant());
    f.addRow(document, wire, 1, 12);
    showDocument(f, document);
    PrnChoices().rgRpt11 = Rpt11::WarehouseDocument;
    // f.answer mrYes answers the single question about the line.
    f.answer = mrYes;
    f.rdm->PrintRpt12();
    QCOMPARE(f.previews(), 1);
    const QString pdf = f.exportPdf(QStringLiteral("label.pdf"));
    QCOMPARE(reporttest::pdfBarcodes(pdf), QStringList{symbology + QLatin1Char(':') + MakeBCode(wire, format, u'1')});
    QVERIFY(f.pdfText(pdf).contains(QStringLiteral("Провод")));
}

void TestStockBillDocs::priceTags()
{
    DocsFixture f;
    const int wire = f.addGoods(QStringLiteral("Провод"));
    const int repair = f.newRepair();
    // A write-off is refused, a receipt from a repair prints one tag a line.
    const int writeOff = f.addDocument(QVariant(), f.mainSth);
    f.addRow(writeOff, wire, 5, 12);
    f.main.page = IFPrnMoneyBridge::TPage::Warehouse;
    showDocument(f, writeOff);
    f.rdm->PrintRpt23();
    // The write-off's tags are refused with the rs025 message.
    QCOMPARE(f.promptTexts(), QStringList{frm_rdm::rs025.text()});
    const int fromRepair = f.addDocument(f.mainSth, QVariant(), repair);
    f.addRow(fromRepair, wire, 5, 12.5);
    showDocument(f, fromRepair);
    f.rdm->PrintRpt23();
    QCOMPARE(f.previews(), 1);
    // Five pieces still give one tag, and the price 12.5 prints as 12.50 ₽.
    QCOMPARE(f.lastText().count(QStringLiteral("Провод")), 1);
    QVERIFY(f.lastText().contains(QStringLiteral("12.50 ₽")));
    // Another page: the tags of a document are refused.
    f.main.page = IFPrnMoneyBridge::TPage::Money;
    f.rdm->PrintRpt23();
    QCOMPARE(f.promptTexts().last(), frm_rdm::rs026.text());
}

void TestStockBillDocs::priceTagsOfGoodsFromTheBook()
{
    DocsFixture f;
    const int wire = f.addGoods(QStringLiteral("Провод"));
    f.addGoods(QStringLiteral("Штекер"));
    // The selection lists the goods that went through a warehouse.
    f.addRow(f.addDocument(f.mainSth, QVariant()), wire, 4, 30);
    // The selection dialog is built here and handed over with ProvideGoodsSelection; the scripted
    // step below meets its window by the name frmTMCSel.
    TfrmTMCSel selection;
    ProvideGoodsSelection(selection);
    // Tags of goods picked from the book, seRpt22_Cnt of each, so 3 of the chosen goods.
    PrnChoices().rgRpt22 = Rpt22::Goods;
    PrnChoices().seRpt22_Cnt = 3;
    f.steps.then(QStringLiteral("frmTMCSel"), [](QWidget* window) {
        auto* goods = qobject_cast<TfrmTMCSel*>(window);
        QVERIFY(goods);
        QVERIFY(!goods->edQnt->isVisible());  // no quantity is asked
        QVERIFY(goods->lcbSth->isEnabled());  // the goods of any warehouse
        // Types part of the name and searches, then overwrites the price field with 45.5 before
        // OK.
        goods->lcbTMC->SetText(QStringLiteral("Пров"));
        QTest::mouseClick(goods->btFndNow, Qt::LeftButton);
        goods->edPrc->setFocus();
        goods->edPrc->selectAll();
        QTest::keyClicks(goods->edPrc, QStringLiteral("45.5"));
        QTest::mouseClick(goods->btOk, Qt::LeftButton);
    });
    f.rdm->PrintRpt23();
    QCOMPARE(f.steps.remaining(), 0);
    QCOMPARE(f.previews(), 1);
    const QString text = f.lastText();
    // Three tags of the found goods, each with the entered price as 45.50 ₽; the plug never went
    // through a warehouse and is not found.
    QCOMPARE(text.count(QStringLiteral("Провод")), 3);
    QCOMPARE(text.count(QStringLiteral("45.50 ₽")), 3);
    QVERIFY(!text.contains(QStringLiteral("Штекер")));
}

QTEST_MAIN(TestStockBillDocs)
#include "tst_stockbilldocs.moc"
