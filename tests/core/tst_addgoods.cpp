// Goods added to the rows the caller names: the document rows (same goods and price add up, a
// transfer's purchase price, barcode scans by the document's kind), the repair's materials (one
// write-off document per warehouse, created with its first row in one write), works picked from
// the book; rows that were closed meanwhile are opened for the add and closed again.
#include "warehousefixture.h"

#include "core/ops/addgoods.h"
#include "core/ops/repairmaterialdoc.h"

namespace {

const QDateTime Now(QDate(2025, 6, 2), QTime(9, 0));

Currency cur(double value) { return Currency::fromDouble(value); }

// The rows of a document as "goods:quantity:out:in", in the order of their keys.
QStringList documentRows(WarehouseFixture& f, int document)
{
    QStringList rows;
    db::Statement st(f.dm->DB, QStringLiteral("SELECT TMC, Qnt, PrcOut, PrcIn FROM TMCMv WHERE TMCDoc = :pDoc ORDER BY TMCMvID"));
    st.bind(QStringLiteral("pDoc"), document);
    while (st.step())
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(st.value(0).toInt())
                    .arg(st.value(1).toDouble())
                    .arg(st.value(2).toDouble())
                    .arg(st.value(3).toDouble());
    return rows;
}

// The document list open on the document, its rows open.
void openDocument(WarehouseFixture& f, int document)
{
    f.dm->qrTMCDocLst.Open();
    QVERIFY(f.dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document));
    f.dm->qrTMCDoc_Tbl.Open();
}

// The rows of the document the list stands on, from its warehouse.
TGoodsTarget rowsOfDocument(WarehouseFixture& f, int warehouse)
{
    return DocumentRowsTarget(f.dm->qrTMCDocLst, f.dm->qrTMCDoc_Tbl, warehouse);
}
TGoodsTarget repairMaterials(WarehouseFixture& f)
{
    return RepairMaterialsTarget(f.dm->qrDvc, f.dm->qrDvc_TMCDoc, f.dm->qrDvc_TMCMv);
}

// The availability list standing on the goods in the warehouse.
void standOnGoods(WarehouseFixture& f, int warehouse, int goods)
{
    TQuery& avl = f.dm->qrAvlTMC;
    avl.Close();
    avl.ParamByName(QStringLiteral("[pSthID]")).Value = warehouse;
    avl.ParamByName(QStringLiteral("[pTMCID]")).Value = goods;
    avl.ParamByName(QStringLiteral("[pTMCNm]")).Value = QStringLiteral("%");
    avl.SetFiltered(false);
    avl.Open();
    QVERIFY(!avl.IsEmpty());
}

}  // namespace

class TestAddGoods : public QObject {
    Q_OBJECT

private slots:
    void init() { SetCurrentDateTimeForTests(Now); }
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    void pickedGoodsAddUpByPrice()
    {
        WarehouseFixture f;
        const int document = f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("W-1"));
        const int cable = f.addGoods(QStringLiteral("Кабель"));
        const int screen = f.addGoods(QStringLiteral("Экран"));
        openDocument(f, document);
        const TGoodsTarget target = rowsOfDocument(f, f.mainSth);

        // The blank row appended before the pick goes; the goods come as rows of their own.
        f.dm->qrTMCDoc_Tbl.Append();
        AddPickedGoods(target, f.mainSth, cable, cur(10), 1);
        AddPickedGoods(target, f.mainSth, cable, cur(10), 1);
        AddPickedGoods(target, f.mainSth, cable, cur(12), 1);
        AddPickedGoods(target, f.mainSth, screen, cur(10), 2.5);
        QCOMPARE(documentRows(f, document),
                 QStringList({QStringLiteral("%1:2:10:0").arg(cable), QStringLiteral("%1:1:12:0").arg(cable),
                              QStringLiteral("%1:2.5:10:0").arg(screen)}));
        QCOMPARE(f.dm->qrTMCDoc_Tbl.State(), dsBrowse);

        // A transfer's pick: the purchase price must match as well.
        const Currency in100 = cur(100), in90 = cur(90);
        AddPickedGoods(target, f.mainSth, screen, cur(10), 1, &in100);
        AddPickedGoods(target, f.mainSth, screen, cur(10), 1, &in100);
        AddPickedGoods(target, f.mainSth, screen, cur(10), 1, &in90);
        QCOMPARE(documentRows(f, document).mid(3),
                 QStringList({QStringLiteral("%1:2:10:100").arg(screen), QStringLiteral("%1:1:10:90").arg(screen)}));

        // No target: nothing is added.
        AddPickedGoods(TGoodsTarget(), f.mainSth, screen, cur(10), 1);
        QCOMPARE(documentRows(f, document).size(), 5);
    }

    // The document named by the caller takes the goods wherever its list stands meanwhile, and
    // when its list and rows were closed they are opened for the add and closed again.
    void goodsLandInTheNamedDocument_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("list moved to another document") << false;
        QTest::newRow("list and rows closed") << true;
    }
    void goodsLandInTheNamedDocument()
    {
        QFETCH(bool, closed);
        WarehouseFixture f;
        const int named = f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("W-1"));
        const int other = f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("W-2"));
        const int cable = f.addGoods(QStringLiteral("Кабель"));
        openDocument(f, named);
        const TGoodsTarget target = rowsOfDocument(f, f.mainSth);
        if (closed) {
            f.dm->qrTMCDoc_Tbl.Close();
            f.dm->qrTMCDocLst.Close();
        } else {
            QVERIFY(f.dm->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), other));
        }
        AddPickedGoods(target, f.mainSth, cable, cur(10), 1);
        AddPickedGoods(target, f.mainSth, cable, cur(10), 2);
        QCOMPARE(documentRows(f, named), QStringList{QStringLiteral("%1:3:10:0").arg(cable)});
        QVERIFY(documentRows(f, other).isEmpty());
        QCOMPARE(f.dm->qrTMCDocLst.Active(), !closed);
        QCOMPARE(f.dm->qrTMCDoc_Tbl.Active(), !closed);
        // A document that is gone takes nothing, and nothing else does.
        f.exec("DELETE FROM TMCMv");
        f.dm->DB.exec(QStringLiteral("DELETE FROM TMCDoc WHERE TMCDocID = %1").arg(named));
        if (!closed)
            f.dm->qrTMCDocLst.Refresh();
        AddPickedGoods(target, f.mainSth, cable, cur(10), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 0);
    }

    void scansFollowTheDocumentKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("rows");  // after scanning the goods once (%1 = goods)
        QTest::newRow("receipt: zero-price row counts up") << 0 << QStringList({"%1:2:0:0", "%1:1:50:40"});
        QTest::newRow("write-off: at the price") << 1 << QStringList({"%1:1:0:0", "%1:1:50:40", "%1:1:120:0"});
        QTest::newRow("transfer: nothing") << 3 << QStringList({"%1:1:0:0", "%1:1:50:40"});
    }

    void scansFollowTheDocumentKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, rows);
        WarehouseFixture f;
        const int other = f.addWarehouse(QStringLiteral("Второй"));
        const int goods = f.addGoods(QStringLiteral("Кабель"));
        // The goods came in once at 100/120.
        f.addRow(f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("P-0")), goods, 5, 120, QVariant(), 1, 100);
        const QVariant sthI = kind == 0 || kind == 3 ? QVariant(kind == 0 ? f.mainSth : other) : QVariant();
        const QVariant sthO = kind == 0 ? QVariant() : QVariant(f.mainSth);
        const int document = f.addDocument(sthI, sthO, QVariant(), QStringLiteral("D-1"));
        f.addRow(document, goods, 1, 0, QVariant(), 1, 0);
        f.addRow(document, goods, 1, 50, QVariant(), 1, 40);
        openDocument(f, document);
        standOnGoods(f, f.mainSth, goods);
        const TGoodsTarget target = rowsOfDocument(f, f.mainSth);
        AddGoodsByBarcode(target, f.dm->qrAvlTMC);
        QStringList expected;
        for (const QString& row : rows)
            expected << row.arg(goods);
        QCOMPARE(documentRows(f, document), expected);
        // A priced receipt row does not take the scan: the second scan counts the zero row up.
        if (kind == 0) {
            AddGoodsByBarcode(target, f.dm->qrAvlTMC);
            QCOMPARE(documentRows(f, document).first(), QStringLiteral("%1:3:0:0").arg(goods));
        }
    }

    void cardMaterialsGoToOneDocumentPerWarehouse()
    {
        WarehouseFixture f;
        CurrentUserRights->SetPrm(32, true);  // add materials
        CurrentUserRights->SetPrm(33, true);  // change them
        const int second = f.addWarehouse(QStringLiteral("Второй"));
        const int goods = f.addGoods(QStringLiteral("Экран"));
        const int repair = f.newRepair();
        const QString number = f.dm->qrDvc.FieldByName(QStringLiteral("N")).AsString();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        const TGoodsTarget materials = repairMaterials(f);

        AddPickedGoods(materials, f.mainSth, goods, cur(10), 1);
        AddPickedGoods(materials, second, goods, cur(10), 1);
        AddPickedGoods(materials, f.mainSth, goods, cur(10), 2);
        AddPickedGoods(materials, second, goods, cur(11), 1);
        auto documents = [&] {
            QStringList names;
            db::Statement st(f.dm->DB,
                             QStringLiteral("SELECT N, SthO, SthI, Dt FROM TMCDoc WHERE Dvc = :pDvc ORDER BY TMCDocID"));
            st.bind(QStringLiteral("pDvc"), repair);
            while (st.step())
                names << st.value(0).toString() + QLatin1Char('|') +
                             (st.isNull(2) ? QStringLiteral("-") : QStringLiteral("SthI")) + QLatin1Char('|') +
                             st.value(3).toString();
            return names;
        };
        QCOMPARE(documents(), QStringList({QStringLiteral("R-%1/S%2|-|2025-06-02 00:00:00").arg(number).arg(f.mainSth),
                                           QStringLiteral("R-%1/S%2|-|2025-06-02 00:00:00").arg(number).arg(second)}));
        const int firstDoc = f.scalar("SELECT Min(TMCDocID) FROM TMCDoc WHERE Dvc IS NOT NULL").toInt();
        QCOMPARE(documentRows(f, firstDoc), QStringList{QStringLiteral("%1:3:10:0").arg(goods)});
        QCOMPARE(documentRows(f, firstDoc + 1),
                 QStringList({QStringLiteral("%1:1:10:0").arg(goods), QStringLiteral("%1:1:11:0").arg(goods)}));

        // Scans and book picks take the default warehouse; without one they add nothing.
        standOnGoods(f, f.mainSth, goods);
        AddGoodsByBarcode(materials, f.dm->qrAvlTMC);
        QCOMPARE(documentRows(f, firstDoc).size(), 1);
        QCOMPARE(f.scalar("SELECT Sum(Qnt) FROM TMCMv").toDouble(), 5.0);
        PickForGridRow(materials, goods);
        QCOMPARE(f.scalar("SELECT Sum(Qnt) FROM TMCMv").toDouble(), 5.0);
        Cfg().lcbDfltSth = second;
        AddGoodsByBarcode(materials, f.dm->qrAvlTMC);  // at the list's price: 0 in the main warehouse, a new row
        PickForGridRow(materials, goods);
        QCOMPARE(documents().size(), 2);
        QCOMPARE(documentRows(f, firstDoc + 1),
                 QStringList({QStringLiteral("%1:1:10:0").arg(goods), QStringLiteral("%1:1:11:0").arg(goods),
                              QStringLiteral("%1:2:0:0").arg(goods)}));
        Cfg().lcbDfltSth = QVariant();
    }

    // Materials beyond the warehouse's stock are asked about once, before the row and its new
    // document are written; declined, nothing is written. Within the stock nothing is asked.
    void materialsAboveTheStockAskedOnce()
    {
        WarehouseFixture f;
        CurrentUserRights->SetPrm(32, true);
        CurrentUserRights->SetPrm(33, true);
        const int goods = f.addGoods(QStringLiteral("Экран"));
        f.addRow(f.addDocument(f.mainSth, QVariant()), goods, 6, 0);
        f.newRepair();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        const TGoodsTarget materials = repairMaterials(f);
        const auto materialsStored = [&f] {
            return f
                .scalar("SELECT IFNULL(Sum(m.Qnt), 0) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                        "WHERE d.Dvc IS NOT NULL")
                .toDouble();
        };

        f.prompts.clear();
        f.answer = mrNo;
        AddPickedGoods(materials, f.mainSth, goods, cur(10), 100);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("В наличии 6. Списать всё равно?")});
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc WHERE Dvc IS NOT NULL").toInt(), 0);

        f.prompts.clear();
        AddPickedGoods(materials, f.mainSth, goods, cur(10), 4);
        QVERIFY(f.promptTexts().isEmpty());
        QCOMPARE(materialsStored(), 4.0);

        // The row's own quantity counts as taken already: 4 more of the 6 is asked about.
        f.answer = mrYes;
        AddPickedGoods(materials, f.mainSth, goods, cur(10), 4);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("В наличии 6. Списать всё равно?")});
        QCOMPARE(materialsStored(), 8.0);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // The card's row picked with its goods: the first material of a warehouse (its document is
    // written with it) is asked about like any other, once; declined, nothing is written.
    void firstMaterialOfAWarehouseAskedAboutStock_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<double>("stored");
        QTest::newRow("declined") << int(mrNo) << 0.0;
        QTest::newRow("taken") << int(mrYes) << 100.0;
    }
    void firstMaterialOfAWarehouseAskedAboutStock()
    {
        QFETCH(int, answer);
        QFETCH(double, stored);
        WarehouseFixture f;
        CurrentUserRights->SetPrm(32, true);
        CurrentUserRights->SetPrm(33, true);
        const int goods = f.addGoods(QStringLiteral("Экран"));
        f.addRow(f.addDocument(f.mainSth, QVariant()), goods, 6, 0);
        f.newRepair();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        f.dm->qrDvc_TMCMv.Append();
        f.prompts.clear();
        f.answer = TModalResult(answer);
        bool aborted = false;
        try {
            PutMaterialIntoRepairDoc(repairMaterials(f), f.mainSth, goods, cur(10), 100);
        } catch (const EAbort&) {
            aborted = true;
        }
        if (f.dm->qrDvc_TMCMv.State() == dsInsert)
            f.dm->qrDvc_TMCMv.Cancel();  // as the card does with a declined row
        QCOMPARE(aborted, answer == mrNo);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("В наличии 6. Списать всё равно?")});
        QCOMPARE(f.scalar("SELECT IFNULL(Sum(m.Qnt), 0) FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                          "WHERE d.Dvc IS NOT NULL")
                     .toDouble(),
                 stored);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc WHERE Dvc IS NOT NULL").toInt(), answer == mrNo ? 0 : 1);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    // A new repair document and the row that needed it are one write: a row that can't be
    // stored takes its document with it.
    void newRepairDocumentGoesWithItsRow()
    {
        WarehouseFixture f;
        CurrentUserRights->SetPrm(32, true);
        const int goods = f.addGoods(QStringLiteral("Экран"));
        f.newRepair();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        f.exec("CREATE TRIGGER NoRows BEFORE INSERT ON TMCMv BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const TGoodsTarget materials = repairMaterials(f);
        try {
            AddPickedGoods(materials, f.mainSth, goods, cur(10), 1);
        } catch (const EAbort&) {}
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 0);
        QCOMPARE(f.dm->qrDvc_TMCDoc.RecordCount(), 0);
        QCOMPARE(f.dm->qrDvc_TMCMv.RecordCount(), 0);
        f.exec("DROP TRIGGER NoRows");
        AddPickedGoods(materials, f.mainSth, goods, cur(10), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 1);
    }

    void pickedWorksAddUp()
    {
        WarehouseFixture f;
        CurrentUserRights->SetPrm(10, true);  // add works
        CurrentUserRights->SetPrm(11, true);  // change them
        const int work = f.addWork(QStringLiteral("Замена экрана"));
        f.exec("UPDATE Wrk SET WrkPrc = 750");
        f.dm->tbWrk.Refresh();
        const int repair = f.newRepair();
        f.dm->qrDvcWrk.Open();
        const TGoodsTarget works = RepairWorksTarget(f.dm->qrDvc, f.dm->qrDvcWrk);
        PickForGridRow(works, work);
        PickForGridRow(works, work);
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcWrk WHERE Dvc = :pKey", {{"pKey", repair}}).toInt(), 1);
        QCOMPARE(f.scalar("SELECT Qnt FROM DvcWrk").toDouble(), 2.0);
        QCOMPARE(f.scalar("SELECT Prc FROM DvcWrk").toDouble(), 750.0);
    }
};

QTEST_GUILESS_MAIN(TestAddGoods)
#include "tst_addgoods.moc"
