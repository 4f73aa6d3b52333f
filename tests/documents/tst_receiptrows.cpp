// The receipt rows of the report module: a repair's works and materials (line by line or as one
// service), a write-off document, a money row and a shop sale; prices the register takes (a
// price with a fraction of a kopeck folds the line into one item), the register's measure units
// with their two failures and the tolerant mode, and the register's item kinds.
#include "reportfixture.h"

#include "core/frm_dm.h"
#include "platform/errors.h"

#include <QTest>

namespace {
// One receipt row as read back from the destination. Prices, amounts and discounts are Currency
// strings, so a trailing zero never counts. The register unit stays a QVariant, so a null unit
// stays distinct from code 0.
struct Line {
    QString name;
    double qnt;
    QString prc;
    QString amt;
    QString dsc;
    int tp;
    int n;
    QVariant unit;
};
}  // namespace

// Each test runs on a fresh ReportFixture that init builds and cleanup drops, so keys, units and
// rows never carry over from one test to the next.
class TestReceiptRows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReportFixture> f;
    // Key of the repair made in init; mode 1 prepares the rows of this repair.
    int repair = 0;
    int pieces = 0;  // a unit the register knows as a piece (code 0)
    int loose = 0;  // a unit without a register unit
    // Key of the catalog work "Диагностика" that the repair works point to.
    int wrk = 0;

    // The destination FRData_Prepare fills; every helper and check reads this one dataset.
    TMemDataSet& rows() { return f->rdm->qrRpt20_0; }

    // The error is seeded with a non-empty text, so a result equal to an empty QString proves
    // FRData_Prepare cleared it. Unit failures do not come back here; they are thrown as
    // EAppError.
    QString prepare(int mode, const QVariant& key, Currency* total = nullptr, bool tolerate = false)
    {
        QString error = QStringLiteral("untouched");
        f->rdm->FRData_Prepare(mode, key, rows(), total, tolerate, error);
        return error;
    }
    QList<Line> lines()
    {
        QList<Line> result;
        TDataSet& ds = rows();
        // Walks the destination from its first row, so the list keeps the order FRData_Prepare
        // wrote.
        for (ds.First(); !ds.Eof(); ds.Next())
            result << Line{NvlStr(ds.FieldByName(QStringLiteral("Nm")).Value()),
                           NvlFloat(ds.FieldByName(QStringLiteral("Qnt")).Value()),
                           NvlCurr(ds.FieldByName(QStringLiteral("Prc")).Value()).toString(),
                           NvlCurr(ds.FieldByName(QStringLiteral("Amt")).Value()).toString(),
                           NvlCurr(ds.FieldByName(QStringLiteral("DscSum")).Value()).toString(),
                           NvlInt(ds.FieldByName(QStringLiteral("Tp")).Value()),
                           NvlInt(ds.FieldByName(QStringLiteral("N")).Value()),
                           ds.FieldByName(QStringLiteral("MsrUnt")).Value()};
        // Rewinds after the walk so direct field reads that follow, such as MsrUntNm or TpNm, see
        // the first row.
        ds.First();
        return result;
    }
    int addUnit(const QString& name, const QVariant& frUnit)
    {
        // FRUntID is the register's unit code; a null QVariant makes a unit the register does not
        // know.
        const int key = f->insert(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES (:pNm, :pFR)"),
                                  {{QStringLiteral("pNm"), name}, {QStringLiteral("pFR"), frUnit}});
        // Refreshed so the unit lookup sees the row just inserted.
        f->dm->tbUnt.Refresh();
        return key;
    }
    int addGoodsOf(const QString& name, int unit)
    {
        const int goods = f->addGoods(name);
        // The goods' unit is set by a direct update after addGoods has created the goods.
        f->dm->DB.exec(QStringLiteral("UPDATE TMC SET Unt = %1 WHERE TMCID = %2").arg(unit).arg(goods));
        return goods;
    }
    // A write-off of the repair with one row.
    void writeOff(int goods, double qnt, double price, const QVariant& discount = QVariant(), const QVariant& flags = 1)
    {
        // No receiving storage and the main storage as source make a write-off tied to the repair.
        // Swapping the two, as repairLinesWorksFirstCountedOnly does, makes a receipt of goods
        // instead.
        const int doc = f->addDocument(QVariant(), f->mainSth, repair);
        // Flags 1 marks the row conducted; 0 leaves it out of the receipt.
        f->addRow(doc, goods, qnt, price, discount, flags);
    }

private slots:
    void init()
    {
        f = std::make_unique<ReportFixture>();
        repair = f->newRepair();
        pieces = addUnit(QStringLiteral("шт"), 0);
        loose = addUnit(QStringLiteral("уп"), QVariant());
        wrk = f->addWork(QStringLiteral("Диагностика"));
        // Line mode 0: works and materials each get their own row.
        Cfg().rgFRRprItemType = 0;
        // Works have no unit of their own and take this default, which the register knows as code
        // 0.
        Cfg().lcbDfltUnt = pieces;
    }
    void cleanup()
    {
        f.reset();
        // Settings live outside the fixture, so they are reset here; otherwise a changed line mode
        // or a cleared default unit would leak into the next test.
        Cfg() = TCfgSettings();
    }

    void linePrices_data();
    void linePrices();
    void repairLinesWorksFirstCountedOnly();
    void repairAsOneService();
    void unitFailures_data();
    void unitFailures();
    void zeroQuantityLineIsSkipped();
    void writeOffDocumentOnly_data();
    void writeOffDocumentOnly();
    void moneyRow_data();
    void moneyRow();
    void shopSaleGroupedByNameAndPrice();
    void unknownMode();
    void destinationEmptiedByEachCall();
    void itemKinds_data();
    void itemKinds();
};

void TestReceiptRows::linePrices_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("qnt");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("linePrice");
    QTest::addColumn<double>("lineQnt");
    QTest::addColumn<QString>("discountSum");
    QTest::addColumn<QString>("name");

    // 3 × 100 at 10 % gives a price of 90 and an amount of 3 × 90 = 270. The discount is 300 − 270
    // = 30. The price is whole kopecks, so the line keeps its quantity.
    QTest::newRow("3 x 100.00 at 10 %") << 100.0 << 3.0 << 10.0 << "270"
                                        << "90" << 3.0 << "30"
                                        << "Экран";
    QTest::newRow("3 x 10.00 at 5 %") << 10.0 << 3.0 << 5.0 << "28.5"
                                      << "9.5" << 3.0 << "1.5"
                                      << "Экран";
    // 3.33 less 5 % is 3.1635 a piece, a fraction of a kopeck, so the line folds. It gets quantity
    // 1 and a price equal to the amount, 9.49, and the quantity moves into the name. The discount
    // is 9.99 − 9.49 = 0.5.
    QTest::newRow("3 x 3.33 at 5 %: a fraction of a kopeck") << 3.33 << 3.0 << 5.0 << "9.49"
                                                             << "9.49" << 1.0 << "0.5"
                                                             << "Экран (Кол-во: 3шт)";
    QTest::newRow("2 x 0.25 at 10 %: 0.225 a piece") << 0.25 << 2.0 << 10.0 << "0.45"
                                                     << "0.45" << 1.0 << "0.05"
                                                     << "Экран (Кол-во: 2шт)";
    // A fractional quantity alone does not fold: the price 3.34 is whole kopecks, so quantity 0.5
    // stays and the amount is 1.67.
    QTest::newRow("0.5 x 3.34: a fraction of a piece") << 3.34 << 0.5 << 0.0 << "1.67"
                                                       << "3.34" << 0.5 << "0"
                                                       << "Экран";
    QTest::newRow("0.10 x 3") << 0.10 << 3.0 << 0.0 << "0.3"
                              << "0.1" << 3.0 << "0"
                              << "Экран";
    // The price is whole kopecks, but 150.5 × 0.33 = 49.665 while the amount is 49.66. Because
    // price times quantity misses the amount, the line folds too, and the half kopeck shows up as
    // the discount.
    QTest::newRow("150.5 x 0.33: a whole price whose product is not the amount") << 0.33 << 150.5 << 0.0 << "49.66"
                                                                                 << "49.66" << 1.0 << "0.005"
                                                                                 << "Экран (Кол-во: 150.5шт)";
}

void TestReceiptRows::linePrices()
{
    QFETCH(double, price);
    QFETCH(double, qnt);
    QFETCH(double, discount);
    // The goods use the unit the register knows as code 0.
    writeOff(addGoodsOf(QStringLiteral("Экран"), pieces), qnt, price, discount);

    QCOMPARE(prepare(1, repair), QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 1);
    QTEST(got[0].amt, "amount");
    QTEST(got[0].prc, "linePrice");
    QTEST(got[0].qnt, "lineQnt");
    QTEST(got[0].dsc, "discountSum");
    QTEST(got[0].name, "name");
    // The row carries register unit code 0, and MsrUntNm holds the register's name for that code.
    QCOMPARE(got[0].unit, QVariant(0));
    QCOMPARE(NvlStr(rows().FieldByName(QStringLiteral("MsrUntNm")).Value()), QStringLiteral("штука"));
}

void TestReceiptRows::repairLinesWorksFirstCountedOnly()
{
    writeOff(addGoodsOf(QStringLiteral("Шлейф"), pieces), 2, 150);
    writeOff(addGoodsOf(QStringLiteral("Клей"), pieces), 1, 40, QVariant(), 0);  // not conducted
    f->addRepairWork(repair, wrk, 500, 1);
    f->addRepairWork(repair, wrk, 700, 1, QVariant(), 0);  // not conducted
    // A receipt of goods into a warehouse is no material of the repair.
    const int in = f->addDocument(f->mainSth, QVariant(), repair);
    f->addRow(in, addGoodsOf(QStringLiteral("Корпус"), pieces), 1, 999);

    Currency total;
    // Passing a total pointer collects the sum of the rows written.
    QCOMPARE(prepare(1, repair, &total), QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 2);
    // Works come before materials whatever the insertion order, and only conducted rows count.
    QCOMPARE(got[0].name, QStringLiteral("Диагностика"));
    // Before SetReceiptItemKinds runs, Tp marks a work with 0 and goods with 1.
    QCOMPARE(got[0].tp, 0);
    QCOMPARE(got[0].n, 1);
    QCOMPARE(got[0].unit, QVariant(0));  // a work takes the default unit
    QCOMPARE(got[1].name, QStringLiteral("Шлейф"));
    QCOMPARE(got[1].tp, 1);
    QCOMPARE(got[1].n, 2);
    // 500 for the conducted work plus 2 × 150 for the conducted material. The 700 work, the 40
    // glue and the 999 receipt are left out.
    QCOMPARE(total.toString(), QStringLiteral("800"));
    QCOMPARE(rows().RecNo(), 1);
    // The helper query is left closed after a prepare.
    QVERIFY(!f->rdm->qrRpt20_1.Active());
}

void TestReceiptRows::repairAsOneService()
{
    // The maker and the model become part of the single line's name.
    f->dm->DB.exec(QStringLiteral("UPDATE Brnd SET BrndNm = 'Apple'"));
    f->setRepair(repair, {{QStringLiteral("DvcNm"), QStringLiteral("iPhone")}});
    writeOff(addGoodsOf(QStringLiteral("Шлейф"), loose), 2, 150);  // its unit does not matter here
    f->addRepairWork(repair, wrk, 500, 1, 10);
    // Line mode 2 folds the whole repair into one service row.
    Cfg().rgFRRprItemType = 2;

    Currency total;
    QCOMPARE(prepare(1, repair, &total), QString());
    QList<Line> got = lines();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].name, QStringLiteral("Ремонт Телефон Apple iPhone (Ser.No: -)"));
    // The work, 500 less 10 %, is 450; the materials add 2 × 150 = 300, giving 750. The folded row
    // has quantity 1 and a price equal to its amount.
    QCOMPARE(got[0].amt, QStringLiteral("750"));
    QCOMPARE(got[0].prc, QStringLiteral("750"));
    QCOMPARE(got[0].qnt, 1.0);
    QCOMPARE(total.toString(), QStringLiteral("750"));
    // For a repair, setting the kinds turns the single folded row into a service (4).
    f->rdm->SetReceiptItemKinds(rows(), 1);
    QCOMPARE(lines()[0].tp, 4);
    QCOMPARE(NvlStr(rows().FieldByName(QStringLiteral("TpNm")).Value()), QStringLiteral("Услуга"));

    // Without a model the maker ends the device's part; a serial number is shown.
    f->setRepair(repair, {{QStringLiteral("DvcNm"), QString()}, {QStringLiteral("SN"), QStringLiteral("A1B2")}});
    QCOMPARE(prepare(1, repair), QString());
    QCOMPARE(lines()[0].name, QStringLiteral("Ремонт Телефон Apple (Ser.No: A1B2)"));
}

void TestReceiptRows::unitFailures_data()
{
    QTest::addColumn<bool>("goodsUnitKnown");
    QTest::addColumn<bool>("defaultUnitSet");
    QTest::addColumn<bool>("tolerate");
    QTest::addColumn<QString>("failure");  // empty: no failure

    QTest::newRow("goods unit without a register unit") << false << true << false << "Ед. измерения позиции чека ФР не найдена.";
    QTest::newRow("work without a default unit")
        << true << false << false
        << "Ед. измерения по умолчанию не найдена или не задана. Задайте её в окне <Настройки>, раздел <Разное>, "
           "поле <Ед. изм. по умолчанию>.";
    // With tolerate set, the same two gaps raise nothing and both rows carry a null unit.
    QTest::newRow("both missing, register not in use") << false << false << true << "";
}

void TestReceiptRows::unitFailures()
{
    QFETCH(bool, goodsUnitKnown);
    QFETCH(bool, defaultUnitSet);
    QFETCH(bool, tolerate);
    QFETCH(QString, failure);
    f->addRepairWork(repair, wrk, 500, 1);
    writeOff(addGoodsOf(QStringLiteral("Шлейф"), goodsUnitKnown ? pieces : loose), 1, 150);
    if (!defaultUnitSet)
        Cfg().lcbDfltUnt = QVariant();

    // Unit failures are thrown as EAppError rather than returned through the error text, and only
    // when tolerate is off.
    if (!failure.isEmpty()) {
        try {
            prepare(1, repair, nullptr, tolerate);
            QFAIL("no failure raised");
        } catch (const EAppError& e) {
            QCOMPARE(e.message(), failure);
        }
        // The helper query is closed even when the prepare ends in an exception.
        QVERIFY(!f->rdm->qrRpt20_1.Active());
        return;
    }
    QCOMPARE(prepare(1, repair, nullptr, tolerate), QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 2);
    // In tolerant mode both the work and the material carry a null register unit.
    QVERIFY(IsNullValue(got[0].unit));
    QVERIFY(IsNullValue(got[1].unit));
}

void TestReceiptRows::zeroQuantityLineIsSkipped()
{
    // A work of quantity 0 produces no receipt row.
    f->addRepairWork(repair, wrk, 500, 0);
    f->addRepairWork(repair, wrk, 300, 1);
    QCOMPARE(prepare(1, repair), QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].amt, QStringLiteral("300"));
}

void TestReceiptRows::writeOffDocumentOnly_data()
{
    QTest::addColumn<bool>("writeOff");
    QTest::newRow("write-off") << true;
    QTest::newRow("receipt of goods") << false;
}

void TestReceiptRows::writeOffDocumentOnly()
{
    QFETCH(bool, writeOff);
    // Mode 2 takes the key of a storage document. Only a write-off, with the main storage as its
    // source, is accepted.
    const int doc = writeOff ? f->addDocument(QVariant(), f->mainSth) : f->addDocument(f->mainSth, QVariant());
    f->addRow(doc, addGoodsOf(QStringLiteral("Кабель"), pieces), 2, 50);
    f->addRow(doc, addGoodsOf(QStringLiteral("Зарядка"), pieces), 1, 300);
    // An open document list standing on another document changes nothing: the key decides.
    const QString error = prepare(2, doc);
    if (!writeOff) {
        // A receipt of goods is refused through the error text and leaves the destination empty.
        QCOMPARE(error, QStringLiteral("Документ склада должен быть списанием."));
        QCOMPARE(rows().RecordCount(), 0);
        return;
    }
    QCOMPARE(error, QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].name, QStringLiteral("Кабель"));
    QCOMPARE(got[0].prc, QStringLiteral("50"));
    QCOMPARE(got[0].qnt, 2.0);
    QCOMPARE(got[1].amt, QStringLiteral("300"));
}

void TestReceiptRows::moneyRow_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("price");
    // The stored moment of the money row; a null date falls back to the current date.
    const QVariant stored = QStringLiteral("2025-05-20 10:00:00");
    QTest::newRow("income") << 1500.0 << stored << ""
                            << "1500";
    QTest::newRow("income without a date: today") << 1500.0 << QVariant() << ""
                                                  << "1500";
    // The register takes whole kopecks: never a price of 10.005.
    QTest::newRow("a fraction of a kopeck") << 10.005 << stored << ""
                                            << "10";
    // A payout or a zero amount is refused through the error text, with no rows written.
    QTest::newRow("payout") << -200.0 << stored << "Сумма чека должна быть больше нуля."
                            << "";
    QTest::newRow("zero") << 0.0 << stored << "Сумма чека должна быть больше нуля."
                          << "";
}

void TestReceiptRows::moneyRow()
{
    QFETCH(double, amount);
    QFETCH(QVariant, date);
    QFETCH(QString, error);
    // The clock is fixed so a money row without a date shows a known day.
    SetCurrentDateTimeForTests(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    const int cash = f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt) VALUES (:pDt, :pAmt)"),
                               {{QStringLiteral("pDt"), date}, {QStringLiteral("pAmt"), amount}});
    Currency total;
    QCOMPARE(prepare(3, cash, &total), error);
    if (!error.isEmpty()) {
        QCOMPARE(rows().RecordCount(), 0);
        return;
    }
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 1);
    // The date in the name comes from the row when it has one, else from the fixed clock.
    const QDate shown = date.isValid() ? QDate(2025, 5, 20) : QDate(2026, 3, 2);
    // The name carries the money row's key and its short date.
    QCOMPARE(got[0].name, QStringLiteral("Оплата по документу № %1 от %2").arg(cash).arg(ShortDateText(shown)));
    QTEST(got[0].prc, "price");
    QTEST(got[0].amt, "price");
    QCOMPARE(got[0].qnt, 1.0);
    // A money row becomes a single row of kind 1 with quantity 1.
    QCOMPARE(got[0].tp, 1);
    QTEST(total.toString(), "price");
}

void TestReceiptRows::shopSaleGroupedByNameAndPrice()
{
    // Mode 4 takes the key of a shop sale; its goods come from every storage document that points
    // to the sale.
    const int sale = f->insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2025-05-20 10:00:00', '1')"));
    const int cable = addGoodsOf(QStringLiteral("Кабель"), pieces);
    const int charger = addGoodsOf(QStringLiteral("Зарядка"), pieces);
    const auto saleDoc = [&] {
        return f->insert(QStringLiteral("INSERT INTO TMCDoc (Dt, SthO, ShopDoc) VALUES ('2025-05-20 10:00:00', :pSth, :pSale)"),
                         {{QStringLiteral("pSth"), f->mainSth}, {QStringLiteral("pSale"), sale}});
    };
    // Two storage documents of one sale, both leaving the main storage.
    const int first = saleDoc(), second = saleDoc();
    f->addRow(first, cable, 1, 50);
    f->addRow(second, cable, 2, 50);
    f->addRow(second, cable, 1, 70);
    f->addRow(first, charger, 1, 300);

    Currency total;
    // Rows of both documents with the same name and price merge: the cable at 50 becomes 1 + 2 = 3
    // pieces for 150, and the cable at 70 stays apart. Rows come sorted by name, then price. The
    // total is 300 + 150 + 70 = 520.
    QCOMPARE(prepare(4, sale, &total), QString());
    const QList<Line> got = lines();
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0].name, QStringLiteral("Зарядка"));
    QCOMPARE(got[1].name, QStringLiteral("Кабель"));
    QCOMPARE(got[1].qnt, 3.0);
    QCOMPARE(got[1].amt, QStringLiteral("150"));
    QCOMPARE(got[2].prc, QStringLiteral("70"));
    QCOMPARE(total.toString(), QStringLiteral("520"));
}

void TestReceiptRows::unknownMode()
{
    // An unknown mode is reported through the error text, not thrown.
    QCOMPARE(prepare(7, repair), QStringLiteral("FRData_Prepare: Unknown mode 7"));
    QCOMPARE(rows().RecordCount(), 0);
}

void TestReceiptRows::destinationEmptiedByEachCall()
{
    f->addRepairWork(repair, wrk, 500, 1);
    QCOMPARE(prepare(1, repair), QString());
    // A second prepare replaces the rows instead of adding to them, so one work still gives one
    // row.
    QCOMPARE(prepare(1, repair), QString());
    QCOMPARE(rows().RecordCount(), 1);
}

void TestReceiptRows::itemKinds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lineMode");
    QTest::addColumn<int>("workKind");
    QTest::addColumn<int>("goodsKind");
    QTest::addColumn<QString>("workText");

    // For a repair in line mode 0, works become services (4) and goods stay goods (1).
    QTest::newRow("repair, services and goods") << 1 << 0 << 4 << 1 << "Услуга";
    // In line mode 1, works become works (3).
    QTest::newRow("repair, works and goods") << 1 << 1 << 3 << 1 << "Работа";
    // With no line mode chosen, both rows become services.
    QTest::newRow("repair, nothing chosen") << 1 << -1 << 4 << 4 << "Услуга";
    // Outside a repair, both rows are goods whatever the line mode.
    QTest::newRow("document") << 2 << 1 << 1 << 1 << "Товар";
    QTest::newRow("sale") << 4 << 0 << 1 << 1 << "Товар";
}

void TestReceiptRows::itemKinds()
{
    QFETCH(int, mode);
    QFETCH(int, lineMode);
    Cfg().rgFRRprItemType = lineMode;
    TMemDataSet& ds = rows();
    // Empties the destination so it holds only the two rows appended below.
    f->rdm->ResetReceiptRows();
    // The last value is Tp: 0 for the work row and 1 for the goods row, as FRData_Prepare writes
    // them.
    ds.AppendRecord({QStringLiteral("Работа"), 1.0, QVariant(), QVariant(), QVariant(), 0});
    ds.AppendRecord({QStringLiteral("Товар"), 1.0, QVariant(), QVariant(), QVariant(), 1});
    f->rdm->SetReceiptItemKinds(ds, mode);
    // Setting the kinds leaves the cursor on the first row.
    QCOMPARE(ds.RecNo(), 1);
    QTEST(NvlInt(ds.FieldByName(QStringLiteral("Tp")).Value()), "workKind");
    QTEST(NvlStr(ds.FieldByName(QStringLiteral("TpNm")).Value()), "workText");
    ds.Next();
    QTEST(NvlInt(ds.FieldByName(QStringLiteral("Tp")).Value()), "goodsKind");
}

QTEST_MAIN(TestReceiptRows)
#include "tst_receiptrows.moc"
