// Warehouse movement kinds and operation rights: the kind of a document from its references,
// the one check of every warehouse movement, the search for a warehouse allowing operations,
// the rules of deleting a warehouse, and the kinds' names in the interface language.
#include "warehousefixture.h"

#include "core/dm/warehousekinds.h"
#include "core/translation.h"

// Tests the warehouse movement rules of the data module against a fixture database holding one
// warehouse, to which some tests add a second under key 2. The kind tests feed every combination
// of present and absent references to the kind lookup. The movement check is run per row on a
// fresh fixture, and it must leave the cursor of the warehouses-with-rights list where it was. The
// language test prepares the kind and warehouse datasets under one language and resets the
// language before reading them.
class TestWarehouseKinds : public QObject {
    Q_OBJECT

private slots:
    void kindFollowsTheReferences_data()
    {
        QTest::addColumn<int>("set");  // bit 0 SthI, 1 SthO, 2 Dvc, 3 ShopDoc
        QTest::addColumn<int>("kind");
        // Indexed by the reference bits, so set 5 (SthI and Dvc) expects kind 4 and set 10 (SthO
        // and ShopDoc) expects kind 5. Every combination with no kind expects 255, which
        // SthMvTpName shows as "?".
        const int kinds[16] = {255, 0, 1, 3, 255, 4, 2, 255, 255, 255, 5, 255, 255, 255, 255, 255};
        for (int set = 0; set < 16; ++set) {
            // Builds a unique row name from the bits, so set 5 gives "SthI Dvc " trimmed to "SthI
            // Dvc". Set 0 gives an empty string and is named "none".
            const QString name =
                QStringLiteral("%1%2%3%4")
                    .arg(set & 1 ? "SthI " : "", set & 2 ? "SthO " : "", set & 4 ? "Dvc " : "", set & 8 ? "ShopDoc" : "");
            QTest::newRow(qPrintable(name.isEmpty() ? QStringLiteral("none") : name.trimmed())) << set << kinds[set];
        }
    }
    void kindFollowsTheReferences()
    {
        QFETCH(int, set);
        QFETCH(int, kind);
        // Only null versus non-null counts: Dvc gets key 0 and the others key 7, so a zero key
        // must still be read as present.
        const auto value = [set](int bit) { return set & bit ? QVariant(bit == 4 ? 0 : 7) : QVariant(); };  // a key 0 is set too
        // The arguments go in the order SthI, SthO, ShopDoc, Dvc, which is not the bit order:
        // ShopDoc is bit 8 and Dvc is bit 4.
        QCOMPARE(TDMWarehouseKinds::GetSthMvTp(value(1), value(2), value(8), value(4)), kind);
    }

    void movementsNeedTheirWarehouses_data()
    {
        QTest::addColumn<QVariant>("sthI");
        QTest::addColumn<QVariant>("sthO");
        QTest::addColumn<QVariant>("shopDoc");
        QTest::addColumn<QVariant>("dvc");
        QTest::addColumn<bool>("allowed");
        const QVariant none;
        // Warehouses 1 and 2 exist (the fixture renames them), 99 does not.
        QTest::newRow("posting") << QVariant(1) << none << none << none << true;
        QTest::newRow("posting into no warehouse") << QVariant(99) << none << none << none << false;
        QTest::newRow("write-off") << none << QVariant(2) << none << none << true;
        QTest::newRow("write-off to a repair") << none << QVariant(1) << none << QVariant(5) << true;
        QTest::newRow("transfer") << QVariant(2) << QVariant(1) << none << none << true;
        // Both sides name the same warehouse, so the transfer is refused even though both
        // references exist.
        QTest::newRow("transfer within one warehouse") << QVariant(1) << QVariant(1) << none << none << false;
        QTest::newRow("transfer from no warehouse") << QVariant(1) << QVariant(99) << none << none << false;
        QTest::newRow("posting from a repair") << QVariant(2) << none << none << QVariant(5) << true;
        QTest::newRow("shop write-off") << none << QVariant(1) << QVariant(3) << none << true;
        // SthI, SthO and Dvc together are set 7, which has no kind, so the movement is refused.
        QTest::newRow("three references") << QVariant(1) << QVariant(2) << none << QVariant(5) << false;
        QTest::newRow("nothing") << none << none << none << none << false;
    }
    void movementsNeedTheirWarehouses()
    {
        QFETCH(QVariant, sthI);
        QFETCH(QVariant, sthO);
        QFETCH(QVariant, shopDoc);
        QFETCH(QVariant, dvc);
        QFETCH(bool, allowed);
        WarehouseFixture f;
        QCOMPARE(f.mainSth, 1);
        // Key 2 must go to this warehouse, because the data rows use 2 as an existing warehouse.
        QCOMPARE(f.addWarehouse(QStringLiteral("Склад 2")), 2);
        QCOMPARE(f.dm->SthMvAllowed(sthI, sthO, shopDoc, dvc), allowed);
        QCOMPARE(f.dm->tbSthWithUsrPrm.RecNo(), 1);  // the list did not move
    }

    void oneWarehouse()
    {
        WarehouseFixture f;
        const int only = f.mainSth;
        TDMWarehouseKinds& w = *f.dm;
        // The second argument is a warehouse to look past. With a single warehouse, kind 3 finds
        // nothing, while with 0 it finds that warehouse.
        QCOMPARE(w.FindSthWithOps({0, 3}, only), 0);  // a transfer needs another warehouse
        QCOMPARE(w.FindSthWithOps({0, 3}, 0), only);
        QCOMPARE(w.FindSthWithOps({0, 1, 2}, 0), only);
        QCOMPARE(w.FindSthWithOps({}, 0), 0);
        QVERIFY(!w.NoSthOpsAllowed());
        // Kind 3 is refused while no other warehouse exists. Adding one turns this into true, as
        // checked further down.
        QVERIFY(!w.SthMvTpAllowed(3, only));
        for (int kind : {0, 1, 2, 4, 5})
            QVERIFY2(w.SthMvTpAllowed(kind, only), qPrintable(QString::number(kind)));
        // Kind 6 is past the six known kinds, so it is refused.
        QVERIFY(!w.SthMvTpAllowed(6, only));
        QVERIFY(!w.SthMvTpAllowed(0, QVariant()));
        QVERIFY(w.KindsAllowedHere({0, 3}, false));
        // With true, the known kind 1 is enough beside the unknown 7. With false, the 7 makes the
        // next check fail. An empty list fails either way.
        QVERIFY(w.KindsAllowedHere({7, 1}, true));
        QVERIFY(!w.KindsAllowedHere({7, 1}, false));
        QVERIFY(!w.KindsAllowedHere({}, true));
        QVERIFY(!w.KindAllowedHere(-1));
        QVERIFY(!w.KindAllowedHere(QVariant()));

        const int second = f.addWarehouse(QStringLiteral("Склад 2"));
        QCOMPARE(w.FindSthWithOps({0, 3}, only), second);
        QVERIFY(w.SthMvTpAllowed(3, only));

        // Removing every warehouse leaves no operation allowed and no warehouse to find, once the
        // datasets are reloaded.
        f.exec("DELETE FROM Sth");
        f.reloadWarehouses();
        QVERIFY(w.NoSthOpsAllowed());
        QCOMPARE(w.FindSthWithOps({0}, 0), 0);
        QCOMPARE(f.dm->qrDvc_TMCMv.Tag, 0);
    }

    void deletingAWarehouse()
    {
        WarehouseFixture f;
        TDataSet& warehouses = f.dm->tbSth;
        // The last warehouse stays, silently.
        QVERIFY_THROWS_EXCEPTION(EAbort, warehouses.Delete());
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(f.scalar("SELECT Count(*) FROM Sth").toInt(), 1);

        const int second = f.addWarehouse(QStringLiteral("Склад 2"));
        // A stock document that references the second warehouse blocks its deletion with a warning
        // that names it.
        f.addDocument(second, f.mainSth);
        QVERIFY(warehouses.Locate("SthID", second));
        QVERIFY_THROWS_EXCEPTION(EAbort, warehouses.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Склад <Склад 2> указан в документах склада, удалить его нельзя.")});
        QCOMPARE(f.prompts.first().type, mtWarning);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Sth").toInt(), 2);

        // Once the documents are gone, the same delete goes through without asking anything.
        f.exec("DELETE FROM TMCDoc");
        f.prompts.clear();
        warehouses.Delete();
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(f.scalar("SELECT Count(*) FROM Sth").toInt(), 1);
    }

    void kindsAndOperationsAreNamedInTheInterfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("operations");
        QTest::newRow("Russian") << int(LangSetting::Russian) << QStringList{"Оприходование",         "Списание",
                                                                             "Списание в ремонт",     "Перемещение на склад",
                                                                             "Оприходование(ремонт)", "Списание(магазин)"}
                                 << QStringList{"Оприходование", "Списание со склада", "Списание в ремонт"};
        QTest::newRow("English") << int(LangSetting::English)
                                 << QStringList{"Posting",         "Write-off",        "Write-off to repair",
                                                "Move to storage", "Posting (repair)", "Write-off(shop)"}
                                 << QStringList{"Posting", "Storage write-off", "Write-off to repair"};
    }
    void kindsAndOperationsAreNamedInTheInterfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, operations);
        WarehouseFixture f;
        ApplyLanguage(language, AppDir, f.dm->DB);
        f.dm->PrepareSthDatasets();
        // The language is reset only after the datasets are prepared, so the names read below come
        // from the language used at preparation.
        ResetInterfaceLanguage();
        TDataSet& table = f.dm->tbSthMvTp;
        QCOMPARE(table.RecordCount(), 6);
        for (int row = 0; row < 6; ++row) {
            // Each kind's ID equals its row, rows 0 to 5, so SthMvTpName(row) can be compared
            // against the same list.
            QCOMPARE(table.RowValue(row, table.FieldByName("ID")).toInt(), row);
            QCOMPARE(table.RowValue(row, table.FieldByName("Nm")).toString(), kinds.at(row));
            QCOMPARE(f.dm->SthMvTpName(row), kinds.at(row));
        }
        QCOMPARE(f.dm->SthMvTpName(255), QStringLiteral("?"));
        QCOMPARE(f.dm->WarehouseOpNames, operations);
        // Prepared twice, the warehouses keep one field per operation.
        TDataSet& warehouses = f.dm->tbSthWithUsrPrm;
        QVERIFY(warehouses.Active());
        // Five fields, three of which are the operation rights. A second preparation must not add
        // another set of them.
        QCOMPARE(warehouses.FieldCount(), 5);
        for (int operation = 0; operation < 3; ++operation)
            QVERIFY(warehouses.FieldByName(RightFieldName(operation)).AsBoolean());
    }
};

QTEST_GUILESS_MAIN(TestWarehouseKinds)
#include "tst_warehousekinds.moc"
