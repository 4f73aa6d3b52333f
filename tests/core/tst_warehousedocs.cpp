// Warehouse documents, their rows and totals, and the goods table: the defaults of a new
// document, its number and rate, the check of its movement, the list's texts, the rows'
// amounts and purchase prices, the totals line, deleting a document with its rows, and the
// rules of goods (duplicate articles, folders, photos, goods in use).
#include "warehousefixture.h"

#include "core/dm/bridges.h"

#include <QDir>
#include <QFile>

namespace {

// The fixed day used by every test. init sets the clock to 09:00 on it, yet a new document's date
// is expected to equal this midnight value, so the time of day is dropped from new documents.
const QDateTime Today(QDate(2025, 6, 2), QTime(0, 0));

// The warehouse documents page as the data module sees it.
class DocPage : public IWarehouseDocPageBridge {
public:
    // The page records what the data module asks of it. calls lists the wait, detach, restart and
    // end-rows requests in order. waiting is set by the wait request and cleared by the restart,
    // and a test may set it to act as if the wait page were already shown.
    bool DocWaitPageShown() const override { return waiting; }
    void ShowDocWaitPage() override { waiting = true, calls << QStringLiteral("wait"); }
    void DetachTMCDocCtrls() override { calls << QStringLiteral("detach"); }
    void RestartDocOpening() override { waiting = false, calls << QStringLiteral("restart"); }
    // shownKind stays -1 until the module reports a movement kind.
    void ShowMovementKind(int kind) override { shownKind = kind; }
    void ApplyTMCDocEditState() override { ++editStates; }
    void EndRowsEditing() override { calls << QStringLiteral("end rows"); }
    // The module reads this to decide whether the totals line shows the document's money, so a
    // test sets moneyTab before opening the totals.
    bool MoneyTabVisible() const override { return moneyTab; }
    bool waiting = false;
    bool moneyTab = false;
    int shownKind = -1;
    int editStates = 0;
    QStringList calls;
};

// Installs the page for the module for the scope's lifetime and removes it at the end, so no later
// test meets a page object that no longer exists.
struct PageScope {
    explicit PageScope(DocPage* page) { SetWarehouseDocPageBridge(page); }
    ~PageScope() { SetWarehouseDocPageBridge(nullptr); }
};

// Writes four bytes at the path. A QVERIFY inside this helper returns only from the helper, but a
// failed open is still recorded against the running test.
void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
}

}  // namespace

class TestWarehouseDocs : public QObject {
    Q_OBJECT

private slots:
    // Each test runs at 09:00 on the fixed day. cleanup passes a null date-time so that the real
    // clock is used again.
    void init() { SetCurrentDateTimeForTests(Today.addSecs(9 * 3600)); }
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    // A new document defaults to a posting into the main warehouse, with no source and no repair.
    // The module reports kind 0 to the page, and the page reapplies its edit state. LastCurRate is
    // 1.0 while no document has a rate, and it follows each saved document's rate.
    void newDocumentStartsWithAPostingAndTheNewestRate()
    {
        WarehouseFixture f;
        const int second = f.addWarehouse(QStringLiteral("Склад 2"));
        DocPage page;
        PageScope scope(&page);
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        QCOMPARE(f.dm->LastCurRate, 1.0);  // no document has a rate
        list.Append();
        QCOMPARE(list.FieldByName("SthI").AsInteger(), f.mainSth);
        QVERIFY(list.FieldByName("SthO").IsNull());
        QVERIFY(list.FieldByName("Dvc").IsNull());
        QCOMPARE(page.shownKind, 0);
        QVERIFY(page.editStates > 0);  // the page reshapes itself after the kind
        QCOMPARE(list.FieldByName("Dt").AsDateTime(), Today);
        QCOMPARE(list.FieldByName("CurRate").AsFloat(), 1.0);
        // Saved without a number: "S-" and its key.
        list.FieldByName("CurRate").SetValue(92.5);
        // No number was typed, so saving names the document "S-" plus its key. The stored author
        // is the fixture's current user.
        list.Post();
        const int key = list.FieldByName("TMCDocID").AsInteger();
        QCOMPARE(list.FieldByName("N").AsString(), QStringLiteral("S-%1").arg(key));
        QCOMPARE(f.scalar("SELECT N FROM TMCDoc").toString(), QStringLiteral("S-%1").arg(key));
        QCOMPARE(f.scalar("SELECT _Usr FROM TMCDoc").toString(), QStringLiteral("Петров"));
        QCOMPARE(f.dm->LastCurRate, 92.5);  // the rate of the document just saved
        // The next new document starts with the rate just saved.
        list.Append();
        QCOMPARE(list.FieldByName("CurRate").AsFloat(), 92.5);
        list.Cancel();

        // At the next connection: the rate of the newest document that has one.
        f.addDocument(second, QVariant(), QVariant(), QStringLiteral("old"), 70, Today.addDays(-30));
        f.addDocument(second, QVariant(), QVariant(), QStringLiteral("new"), 80, Today.addDays(1));
        f.addDocument(second, QVariant(), QVariant(), QStringLiteral("newest, no rate"), QVariant(), Today.addDays(2));
        // Reconnecting rebuilds the rate from the newest dated document that has one. The 70
        // document is 30 days back, the 80 document one day ahead, and the newest, two days ahead,
        // has no rate, so 80 wins over 70 and over the 92.5 document dated today.
        f.dm->DisconnectDB();
        f.dm->ConnectDB({}, false, false);
        QCOMPARE(f.dm->LastCurRate, 80.0);
    }

    // The number is part of the document's own write: a process that ends right after the
    // insert (here: the rules after the post never run) leaves no document without a number.
    void documentIsNumberedByItsOwnWrite()
    {
        WarehouseFixture f;
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        // The post handler is saved and cleared so that only the write itself runs, then put back
        // for the second document. A number found in the table therefore proves the insert set it.
        const TDataSetNotifyEvent afterPost = list.AfterPost;
        list.AfterPost = nullptr;
        list.Append();
        list.Post();
        list.AfterPost = afterPost;
        const int key = list.FieldByName("TMCDocID").AsInteger();
        QCOMPARE(f.scalar("SELECT N FROM TMCDoc WHERE TMCDocID = :pKey", {{QStringLiteral("pKey"), key}}).toString(),
                 QStringLiteral("S-%1").arg(key));
        QCOMPARE(list.FieldByName("N").AsString(), QStringLiteral("S-%1").arg(key));
        // A number typed by the user stays.
        list.Append();
        // A typed number is kept as typed and is not replaced by "S-" and the key.
        list.FieldByName("N").SetValue(QStringLiteral("П-17"));
        list.Post();
        const int typed = list.FieldByName("TMCDocID").AsInteger();
        QCOMPARE(f.scalar("SELECT N FROM TMCDoc WHERE TMCDocID = :pKey", {{QStringLiteral("pKey"), typed}}).toString(),
                 QStringLiteral("П-17"));
    }

    // The rows rely on the main warehouse having key 1 and the added one key 2. clcAllow is false
    // when a document has source, target and repair at once, which has no operation text, and also
    // when source and target are the same warehouse.
    void listTexts_data()
    {
        QTest::addColumn<QVariant>("sthI");
        QTest::addColumn<QVariant>("sthO");
        QTest::addColumn<bool>("repair");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<bool>("allowed");
        const QVariant none;
        QTest::newRow("posting") << QVariant(1) << none << false << "Оприходование"
                                 << "Склад 1" << true;
        QTest::newRow("write-off") << none << QVariant(2) << false << "Списание"
                                   << "Склад 2" << true;
        QTest::newRow("write-off to a repair") << none << QVariant(2) << true << "Списание в ремонт"
                                               << "Склад 2" << true;
        QTest::newRow("transfer") << QVariant(2) << QVariant(1) << false << "Перемещение на склад \"Склад 2\""
                                  << "Склад 1" << true;
        QTest::newRow("posting from a repair") << QVariant(1) << none << true << "Оприходование(ремонт)"
                                               << "Склад 1" << true;
        QTest::newRow("no kind") << QVariant(1) << QVariant(2) << true << "?"
                                 << "?" << false;
        QTest::newRow("transfer within one warehouse")
            << QVariant(1) << QVariant(1) << false << "Перемещение на склад \"Склад 1\""
            << "Склад 1" << false;
    }
    void listTexts()
    {
        QFETCH(QVariant, sthI);
        QFETCH(QVariant, sthO);
        QFETCH(bool, repair);
        QFETCH(QString, operation);
        QFETCH(QString, warehouse);
        QFETCH(bool, allowed);
        WarehouseFixture f;
        // The main warehouse is the only one at this point, so it alone is renamed before the
        // second is added.
        f.exec("UPDATE Sth SET SthNm = 'Склад 1'");
        f.addWarehouse(QStringLiteral("Склад 2"));
        f.addDocument(sthI, sthO, repair ? QVariant(f.newRepair()) : QVariant());
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        QCOMPARE(list.FieldByName("clcOpr").AsString(), operation);
        QCOMPARE(list.FieldByName("clcSth").AsString(), warehouse);
        QCOMPARE(list.FieldByName("clcAllow").AsBoolean(), allowed);
    }

    // A client stays only on a plain posting or write-off. A transfer, or any document tied to a
    // repair, is saved with the client cleared and without a question.
    void savingChecksTheMovementAndDropsTheClient_data()
    {
        QTest::addColumn<QVariant>("sthI");
        QTest::addColumn<QVariant>("sthO");
        QTest::addColumn<bool>("repair");
        QTest::addColumn<bool>("keepsClient");
        const QVariant none;
        QTest::newRow("posting") << QVariant(1) << none << false << true;
        QTest::newRow("write-off") << none << QVariant(1) << false << true;
        QTest::newRow("write-off to a repair") << none << QVariant(1) << true << false;
        QTest::newRow("transfer") << QVariant(2) << QVariant(1) << false << false;
        QTest::newRow("posting from a repair") << QVariant(1) << none << true << false;
    }
    void savingChecksTheMovementAndDropsTheClient()
    {
        QFETCH(QVariant, sthI);
        QFETCH(QVariant, sthO);
        QFETCH(bool, repair);
        QFETCH(bool, keepsClient);
        WarehouseFixture f;
        f.addWarehouse(QStringLiteral("Склад 2"));
        const int client = f.insert(QStringLiteral("INSERT INTO Clnt (Nm, BLst) VALUES ('Поставщик', 0)"));
        const QVariant repairKey = repair ? QVariant(f.newRepair()) : QVariant();
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        list.Append();
        list.FieldByName("SthI").SetValue(sthI);
        list.FieldByName("SthO").SetValue(sthO);
        list.FieldByName("Dvc").SetValue(repairKey);
        list.FieldByName("Clnt").SetValue(client);
        list.Post();
        QCOMPARE(f.scalar("SELECT Clnt FROM TMCDoc").isNull(), !keepsClient);
        QVERIFY(f.prompts.isEmpty());
    }

    // The repair text is the number, the short date in brackets, then the kind and the brand and
    // model names. With date, number and model cleared and brand 999, the text keeps its spaces,
    // shows "-" for the date and leaves the brand empty.
    void repairsADocumentMayBelongTo()
    {
        WarehouseFixture f;
        f.newRepair();
        TDataSet& repairs = f.dm->qrDvc;
        repairs.Edit();
        repairs.FieldByName("N").SetValue(QStringLiteral("25-0001"));
        repairs.FieldByName("DvcNm").SetValue(QStringLiteral("A52"));
        repairs.Post();
        TDataSet& list = f.dm->qrTMCDoc_Dvc;
        list.Open();
        QCOMPARE(list.FieldByName("clcDvcStr").AsString(),
                 QStringLiteral("25-0001 (%1) Телефон Acme A52").arg(ShortDateText(Today)));
        f.exec("UPDATE Dvc SET Dt = NULL, N = NULL, DvcNm = NULL, Brnd = 999");
        list.Refresh();
        QCOMPARE(list.FieldByName("clcDvcStr").AsString(), QStringLiteral(" (-) Телефон  "));
    }

    // A repair without a repairer (or without a branch) belongs to no one: its documents stay in
    // the list and it can be linked while the user sees every repair; a user who sees only his
    // own repairs sees neither.
    void repairWithoutARepairer_data()
    {
        // cleared names the repair column set to NULL, or is empty for none. master is the pMstr
        // value given to all three lists: "%" for every repair, and "7" for a repairer other than
        // the repair's own 3.
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("master");  // the list's restriction
        QTest::addColumn<bool>("shown");
        QTest::newRow("no repairer, every repair") << "Mstr"
                                                   << "%" << true;
        QTest::newRow("no branch, every repair") << "SubDiv"
                                                 << "%" << true;
        QTest::newRow("no repairer, own repairs") << "Mstr"
                                                  << "7" << false;
        QTest::newRow("repairer, every repair") << ""
                                                << "%" << true;
    }
    void repairWithoutARepairer()
    {
        QFETCH(QString, cleared);
        QFETCH(QString, master);
        QFETCH(bool, shown);
        WarehouseFixture f;
        const int repair = f.newRepair();
        // Every repair first gets repairer 3 and branch 1, so the row's cleared column is the only
        // one missing.
        f.exec("UPDATE Dvc SET Mstr = 3, SubDiv = 1");
        if (!cleared.isEmpty())
            f.exec(QStringLiteral("UPDATE Dvc SET %1 = NULL").arg(cleared).toUtf8().constData());
        const int doc =
            f.insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, Dvc, CurRate) VALUES (:pDt, 'R', :pO, :pDvc, 1)"),
                     {{QStringLiteral("pDt"), Today}, {QStringLiteral("pO"), f.mainSth}, {QStringLiteral("pDvc"), repair}});
        TQuery& list = f.dm->qrTMCDocLst;
        TQuery& repairs = f.dm->qrTMCDoc_Dvc;
        TQuery& repairList = f.dm->qrDvc;
        // The three lists share the pMstr restriction and are reopened so that it takes effect.
        for (TQuery* query : {&list, &repairs, &repairList}) {
            query->Close();
            query->ParamByName(QStringLiteral("pMstr")).Value = master;
            query->Open();
        }
        QCOMPARE(list.Locate(QStringLiteral("TMCDocID"), doc), shown);
        QCOMPARE(repairs.Locate(QStringLiteral("DvcID"), repair), shown);
        QCOMPARE(repairList.Locate(QStringLiteral("DvcID"), repair), shown);
    }

    // A new document added while an older one of the same day is current is stored at the top,
    // where the list's own order puts it (the newest first), not between the older ones.
    void newDocumentTakesItsSortedPlace()
    {
        WarehouseFixture f;
        DocPage page;
        PageScope scope(&page);
        f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("S-1"), QVariant(), Today);
        f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("S-2"), QVariant(), Today);
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        QVERIFY(list.Locate(QStringLiteral("N"), QStringLiteral("S-1")));
        // Insert places the new row before the current S-1 in the buffer. After the post, the list
        // must put it where its own order says, newest first, and keep it current as record 1.
        list.Insert();  // the page's add button
        list.FieldByName("N").SetValue(QStringLiteral("S-3"));
        list.Post();
        QStringList order;
        for (int row = 0; row < list.RecordCount(); ++row)
            order << list.RowValue(row, list.FieldByName("N")).toString();
        QCOMPARE(order, (QStringList{"S-3", "S-2", "S-1"}));
        QCOMPARE(list.FieldByName("N").AsString(), QStringLiteral("S-3"));
        QCOMPARE(list.RecNo(), 1);
    }

    void refusedMovementIsCancelled()
    {
        WarehouseFixture f;
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        list.Append();
        // The new row already has the main warehouse as its target. Setting it as the source too
        // makes a transfer within one warehouse, which saving refuses with a warning.
        list.FieldByName("SthO").SetValue(f.mainSth);  // a transfer within one warehouse
        QVERIFY_THROWS_EXCEPTION(EAbort, list.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Нет разрешений для этой операции.")});
        QCOMPARE(f.prompts.first().type, mtWarning);
        // The refusal cancels the append: the list is back to browsing, it is empty, and nothing
        // was stored.
        QCOMPARE(list.State(), dsBrowse);
        QVERIFY(list.IsEmpty());
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 0);
    }

    // Posting: 2 x 10.00 = 20.00 plus 1.05 with the discount ignored gives 21.05, and the purchase
    // is 2 x 6.00 + 0.50 = 12.50. Write-off: 20.00 less 10 % is 18.00, and 1.05 less 10 % is
    // 0.945, so the total 18.94 is 18.00 plus a shown 0.94. The third row is uncounted and left
    // out.
    void rowAmountsAndTotals_data()
    {
        QTest::addColumn<bool>("posting");
        QTest::addColumn<QString>("amountOut");
        QTest::addColumn<QString>("text");
        // Two rows: 2 x 10.00 bought at 6.00, 10 % off; 1 x 1.05 bought at 0.50, 10 % off.
        // Money of the document: 5.00. Rights 24 and 26 are not held.
        QTest::newRow("posting ignores the discount")
            << true << "20.00₽"
            << "Сумма (закупка): 12.50₽; Сумма: 21.05₽; Деньги: ***₽";
        QTest::newRow("write-off takes it") << false << "18.00₽"
                                            << "Сумма (закупка): ---; Сумма: 18.94₽; Деньги: ***₽";
    }
    void rowAmountsAndTotals()
    {
        QFETCH(bool, posting);
        QFETCH(QString, amountOut);
        QFETCH(QString, text);
        WarehouseFixture f;
        // A posting goes into the main warehouse and a write-off comes out of it. The kind decides
        // whether the discount applies.
        const int document = posting ? f.addDocument(f.mainSth, QVariant()) : f.addDocument(QVariant(), f.mainSth);
        // The arguments after the goods are quantity, price, discount percent, counted flag and
        // purchase price, as the data comment's numbers show.
        f.addRow(document, f.addGoods(QStringLiteral("А-товар")), 2, 10, 10, 1, 6);
        f.addRow(document, f.addGoods(QStringLiteral("Б-товар")), 1, 1.05, 10, QVariant(), 0.5);
        f.addRow(document, f.addGoods(QStringLiteral("В-не в счёт")), 1, 1000, 0, 0, 1000);
        f.addMoney(5, QVariant(), document);
        f.dm->qrTMCDocLst.Open();
        TDataSet& rows = f.dm->qrTMCDoc_Tbl;
        rows.Open();
        // The first row is current. Its sale amount depends on the kind, while its purchase
        // amount, 2 x 6.00 = 12.00, does not.
        QCOMPARE(WarehouseFixture::money(rows.FieldByName("clcAmntOut")), amountOut);
        QCOMPARE(WarehouseFixture::money(rows.FieldByName("clcAmntIn")), QStringLiteral("12.00₽"));
        TDataSet& totals = f.dm->qrTMCDoc_Ttl;
        totals.Open();
        QCOMPARE(totals.FieldByName("clcTxt").AsString(), text);
        // The total is the sum of what the counted rows show.
        Currency shown;
        // Only the first two rows are summed, because the third is uncounted and the total must
        // leave it out as well.
        for (int row = 0; row < 2; ++row)
            shown += NvlCurr(rows.RowValue(row, rows.FieldByName("clcAmntOut")));
        QCOMPARE(NvlCurr(totals.FieldByName("AmOut").Value()), shown);
    }

    // One row of 2 x 15.00 with a purchase price of 10.00 gives 30.00 and 20.00. Money of 5.00
    // leaves 25.00, which is shown on a second line only with the money tab. Transfers label the
    // purchase sum as a transfer sum, and each row lists the rights granted beforehand.
    void totalsLineByKindRightsAndMoneyTab_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("moneyTab");
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<QString>("text");
        QTest::newRow("posting, money tab")
            << 0 << true << QList<int>{26}
            << "Сумма (закупка): 20.00₽; Сумма: 30.00₽; Деньги: 5.00₽\nОстаток: 25.00₽";
        QTest::newRow("purchase prices hidden")
            << 0 << false << QList<int>{24, 26} << "Сумма (закупка): ***; Сумма: 30.00₽; Деньги: ---";
        QTest::newRow("write-off, money tab")
            << 1 << true << QList<int>{}
            << "Сумма (закупка): ---; Сумма: 30.00₽; Деньги: 5.00₽\nОстаток: 25.00₽";
        QTest::newRow("transfer") << 3 << false << QList<int>{}
                                  << "Сумма (перемещ.): 20.00₽; Сумма: 30.00₽; Деньги: ***₽";
        QTest::newRow("transfer, money tab")
            << 3 << true << QList<int>{}
            << "Сумма (перемещ.): 20.00₽; Сумма: 30.00₽; Деньги: 5.00₽\nОстаток: 25.00₽";
    }
    void totalsLineByKindRightsAndMoneyTab()
    {
        QFETCH(int, kind);
        QFETCH(bool, moneyTab);
        QFETCH(QList<int>, rights);
        QFETCH(QString, text);
        WarehouseFixture f;
        // Rights are set on the current user before any data is opened.
        for (int right : rights)
            CurrentUserRights->SetPrm(right, true);
        const int second = f.addWarehouse(QStringLiteral("Склад 2"));
        const QVariant none;
        // Kind 0 posts into the main warehouse, kind 1 writes off from it, and any other value
        // transfers from it into the second warehouse.
        const int document = kind == 0   ? f.addDocument(f.mainSth, none)
                             : kind == 1 ? f.addDocument(none, f.mainSth)
                                         : f.addDocument(second, f.mainSth);
        f.addRow(document, f.addGoods(QStringLiteral("Кабель")), 2, 15, 0, 1, 10);
        f.addMoney(5, none, document);
        DocPage page;
        page.moneyTab = moneyTab;
        PageScope scope(&page);
        f.dm->qrTMCDocLst.Open();
        f.dm->qrTMCDoc_Ttl.Open();
        QCOMPARE(f.dm->qrTMCDoc_Ttl.FieldByName("clcTxt").AsString(), text);
    }

    void rowsOfTheDocument()
    {
        WarehouseFixture f;
        // The document's rate is 90, so a purchase price of 2 in the other currency becomes 2 x 90
        // = 180.
        const int document = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("П-1"), 90);
        const int cable = f.addGoods(QStringLiteral("Кабель"), QStringLiteral("K-1"));
        const int screen = f.addGoods(QStringLiteral("Экран"), QStringLiteral("E-7"));
        f.addRow(document, cable, 1, 10);
        f.addRow(document, screen, 1, 50);
        TDataSet& list = f.dm->qrTMCDocLst;
        TDataSet& rows = f.dm->qrTMCDoc_Tbl;
        list.Open();
        rows.Open();
        f.dm->qrTMCDoc_Ttl.Open();

        // A purchase price in the other currency is converted at the document's rate.
        rows.First();
        rows.Edit();
        rows.FieldByName("CurPrcIn").SetValue(2);
        QCOMPARE(NvlCurr(rows.FieldByName("PrcIn").Value()), Currency::fromInt(180));
        // The row being edited shows the goods it now names; the other row its own.
        rows.FieldByName("TMC").SetValue(screen);
        QCOMPARE(rows.FieldByName("TMCNm").DisplayText(), QStringLiteral("Экран"));
        QCOMPARE(rows.FieldByName("TMCArt").DisplayText(), QStringLiteral("E-7"));
        QCOMPARE(rows.RowDisplayText(1, rows.FieldByName("TMCNm")), QStringLiteral("Экран"));
        rows.FieldByName("TMC").SetValue(cable);
        QCOMPARE(rows.FieldByName("TMCNm").DisplayText(), QStringLiteral("Кабель"));
        QCOMPARE(rows.RowDisplayText(1, rows.FieldByName("TMCNm")), QStringLiteral("Экран"));
        rows.FieldByName("TMC").Clear();
        QCOMPARE(rows.FieldByName("TMCNm").DisplayText(), QString());
        // A row without goods can't be saved. The prompt names the missing field and the post is
        // aborted, leaving the row in edit.
        QVERIFY_THROWS_EXCEPTION(EAbort, rows.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Заполните поле <Наименование ТМЦ>.")});
        rows.FieldByName("TMC").SetValue(cable);
        rows.Post();
        // After the post the stored purchase price is 180, and the totals were refreshed to the
        // cable row's 180.
        QCOMPARE(f.scalar("SELECT PrcIn FROM TMCMv WHERE TMC = :pKey", {{"pKey", cable}}).toDouble(), 180.0);
        QCOMPARE(WarehouseFixture::money(f.dm->qrTMCDoc_Ttl.FieldByName("AmIn")), QStringLiteral("180.00₽"));  // refreshed

        // Without a rate the purchase price stays.
        list.Edit();
        // With the rate cleared, a new currency price no longer recalculates PrcIn, so it stays at
        // 180.
        list.FieldByName("CurRate").Clear();
        list.Post();
        rows.First();
        rows.Edit();
        rows.FieldByName("CurPrcIn").SetValue(3);
        QCOMPARE(NvlCurr(rows.FieldByName("PrcIn").Value()), Currency::fromInt(180));
        rows.Cancel();

        // A new row: its defaults; the question before a row goes.
        rows.Append();
        // A new row belongs to the current document, has quantity 1 and counted flag 1, and has no
        // repair work.
        QCOMPARE(rows.FieldByName("TMCDoc").AsInteger(), document);
        QCOMPARE(rows.FieldByName("Qnt").AsFloat(), 1.0);
        QCOMPARE(rows.FieldByName("Flgs").AsInteger(), 1);
        QVERIFY(rows.FieldByName("DvcWrk").IsNull());
        rows.Cancel();
        f.prompts.clear();
        // Answering no aborts the delete. Answering yes removes the cable row and leaves only the
        // screen row, which adds nothing to the purchase total.
        f.answer = mrNo;
        QVERIFY_THROWS_EXCEPTION(EAbort, rows.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <Кабель>?")});
        f.answer = mrYes;
        rows.Delete();
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 1);
        QCOMPARE(WarehouseFixture::money(f.dm->qrTMCDoc_Ttl.FieldByName("AmIn")), QStringLiteral("0.00₽"));
    }

    // The last prices of goods: from the latest earlier document of the same direction, counted
    // rows only (all rows with the ignore-flags value on), never the asking row itself.
    void lastPricesOfGoods_data()
    {
        // The documents are: 1 May, a receipt selling at 120, bought at 100, currency price 2; 10
        // May, a write-off at 150; 15 May, an uncounted receipt bought at 999; 1 July, a receipt
        // and a transfer; 1 June, the asking row. Receipts before 1 June give the 1 May row, or
        // the 15 May row once uncounted rows count. The only transfer falls after 1 June.
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("ignoreFlags");
        QTest::addColumn<bool>("otherGoods");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("curIn");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("receipts") << 1 << false << false << true << 2.0 << 100.0 << 120.0;
        QTest::newRow("receipts, uncounted rows too") << 1 << true << false << true << 0.0 << 999.0 << 0.0;
        QTest::newRow("write-offs") << 2 << false << false << true << 0.0 << 0.0 << 150.0;
        QTest::newRow("transfers: none before") << 3 << false << false << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("goods never moved") << 1 << false << true << false << 0.0 << 0.0 << 0.0;
    }

    void lastPricesOfGoods()
    {
        QFETCH(int, direction);
        QFETCH(bool, ignoreFlags);
        QFETCH(bool, otherGoods);
        QFETCH(bool, found);
        QFETCH(double, curIn);
        QFETCH(double, in);
        QFETCH(double, out);
        WarehouseFixture f;
        const int second = f.addWarehouse(QStringLiteral("Второй"));
        const int goods = f.addGoods(QStringLiteral("Кабель"));
        const int other = f.addGoods(QStringLiteral("Экран"));
        auto day = [](int month, int d) { return QDateTime(QDate(2025, month, d), QTime(0, 0)); };
        const int receipt = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("1"), QVariant(), day(5, 1));
        // The currency purchase price is set by a direct update on the row whose key addRow
        // returned.
        f.dm->DB.exec(QStringLiteral("UPDATE TMCMv SET CurPrcIn = 2 WHERE TMCMvID = %1")
                          .arg(f.addRow(receipt, goods, 1, 120, QVariant(), 1, 100)));
        const int writeOff = f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("2"), QVariant(), day(5, 10));
        f.addRow(writeOff, goods, 1, 150);
        const int uncounted = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("3"), QVariant(), day(5, 15));
        f.addRow(uncounted, goods, 1, 0, QVariant(), 0, 999);
        const int later = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("4"), QVariant(), day(7, 1));
        f.addRow(later, goods, 1, 700, QVariant(), 1, 500);
        const int transferLater = f.addDocument(second, f.mainSth, QVariant(), QStringLiteral("5"), QVariant(), day(7, 1));
        f.addRow(transferLater, goods, 1, 70, QVariant(), 1, 50);
        const int current = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("6"), QVariant(), day(6, 1));
        const int asking = f.addRow(current, goods, 1, 1, QVariant(), 1, 1);

        // The ignore-flags setting is module state. It is set for each data row and put back to
        // false at the end so that later tests count only flagged rows.
        f.dm->SetIgnFlgs(ignoreFlags);
        TReadOnlyQuery& last = f.dm->qrTMCMvLastPrices;
        last.ParamByName(QStringLiteral("pDt")).Value = day(6, 1);
        last.ParamByName(QStringLiteral("pMvTp")).Value = direction;
        last.ParamByName(QStringLiteral("pTMC")).Value = otherGoods ? other : goods;
        // pSID names the asking row, which the query must leave out.
        last.ParamByName(QStringLiteral("pSID")).Value = asking;
        last.Open();
        QCOMPARE(!last.IsEmpty(), found);
        if (found) {
            QCOMPARE(NvlCurr(last.FieldByName(QStringLiteral("CurPrcIn")).Value()), Currency::fromDouble(curIn));
            QCOMPARE(NvlCurr(last.FieldByName(QStringLiteral("PrcIn")).Value()), Currency::fromDouble(in));
            QCOMPARE(NvlCurr(last.FieldByName(QStringLiteral("PrcOut")).Value()), Currency::fromDouble(out));
        }
        last.Close();
        // The asking row itself is left out even as the only one.
        last.ParamByName(QStringLiteral("pDt")).Value = day(12, 31);
        last.ParamByName(QStringLiteral("pMvTp")).Value = 1;
        last.ParamByName(QStringLiteral("pTMC")).Value = goods;
        f.dm->DB.exec(QStringLiteral("DELETE FROM TMCMv WHERE TMCMvID <> %1").arg(asking));
        last.Open();
        QVERIFY(last.IsEmpty());
        last.Close();
        f.dm->SetIgnFlgs(false);
    }

    void rowsNeedASavedDocument()
    {
        WarehouseFixture f;
        DocPage page;
        PageScope scope(&page);
        TDataSet& list = f.dm->qrTMCDocLst;
        TDataSet& rows = f.dm->qrTMCDoc_Tbl;
        list.Open();
        rows.Open();
        // With no document in the list, adding a row is aborted with a prompt, and the page is
        // told to end rows editing.
        QVERIFY_THROWS_EXCEPTION(EAbort, rows.Append());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Сначала добавьте документ.")});
        QVERIFY(page.calls.contains(QStringLiteral("end rows")));

        // A new document is saved first, without a question, and the row belongs to it.
        f.prompts.clear();
        // While a document is being added, the rows are closed. The page would reopen them, and
        // here the test does it by hand.
        list.Append();
        QVERIFY(!rows.Active());  // the page opens the new document's rows once the list stands still
        rows.Open();
        // Adding a row to an unsaved document first posts the document without a question, then
        // ties the row to its key.
        rows.Append();
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(list.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 1);
        QCOMPARE(rows.FieldByName("TMCDoc").AsInteger(), list.FieldByName("TMCDocID").AsInteger());
        rows.FieldByName("TMC").SetValue(f.addGoods(QStringLiteral("Кабель")));
        rows.Post();
        QCOMPARE(f.scalar("SELECT TMCDoc FROM TMCMv").toInt(), list.FieldByName("TMCDocID").AsInteger());

        // A new document that can't be saved is given up.
        list.Append();
        rows.Open();
        // With its target cleared, the new document has no kind. Saving it fails with the prompt,
        // the append is cancelled and the row add is aborted, so the table still holds one
        // document.
        list.FieldByName("SthI").Clear();
        f.prompts.clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, rows.Append());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Нет разрешений для этой операции.")});
        QCOMPARE(list.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 1);
    }

    void movingInTheListLeavesTheOpenDocument()
    {
        WarehouseFixture f;
        f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("1"));
        f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("2"));
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        // Without the page the rows follow the list.
        f.dm->qrTMCDoc_Tbl.Open();
        list.Next();
        QVERIFY(f.dm->qrTMCDoc_Tbl.Active());

        DocPage page;
        PageScope scope(&page);
        f.dm->qrTMCDoc_Ttl.Open();
        // With the page installed, moving asks for the wait page, detaches the document controls
        // and restarts the delayed opening. Rows and totals stay closed until the page reopens
        // them.
        list.First();
        QCOMPARE(page.calls, (QStringList{"wait", "detach", "restart"}));
        QVERIFY(!f.dm->qrTMCDoc_Tbl.Active());
        QVERIFY(!f.dm->qrTMCDoc_Ttl.Active());
        // While the waiting page shows, moving again only restarts the delayed opening.
        page.waiting = true;
        page.calls.clear();
        list.Next();
        QCOMPARE(page.calls, QStringList{"restart"});
        page.calls.clear();
        list.Edit();
        list.Cancel();
        QCOMPARE(page.calls, (QStringList{"wait", "detach", "restart"}));
        const int states = page.editStates;
        // Changing the source while editing changes the kind, and the page applies its edit state
        // exactly once.
        list.Edit();
        list.FieldByName("SthO").SetValue(f.mainSth);
        QCOMPARE(page.editStates, states + 1);
        list.Cancel();
    }

    void deletingADocumentKeepsItsMoney()
    {
        WarehouseFixture f;
        const int kept = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("1"));
        const int document = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("П-2"), QVariant(), Today);
        const int goods = f.addGoods(QStringLiteral("Кабель"));
        f.addRow(kept, goods, 1, 10);
        f.addRow(document, goods, 1, 10);
        f.addRow(document, goods, 2, 10);
        // The document to delete carries 2 rows and money of -20, and the kept one carries 1 row
        // and 7. The money sum is taken before the delete.
        f.addMoney(-20, QVariant(), document);
        f.addMoney(7, QVariant(), kept);
        const double money = f.scalar("SELECT Sum(Amt) FROM Csh").toDouble();
        TDataSet& list = f.dm->qrTMCDocLst;
        list.Open();
        QVERIFY(list.Locate("TMCDocID", document));
        bool askedInWrite = false;
        f.answers.reset();
        // The answerer notes whether any question is asked while a transaction is open, because
        // the question must come before the write.
        ScopedPromptAnswerer answers([&](const TPrompt& prompt) {
            f.prompts << prompt;
            askedInWrite = askedInWrite || f.dm->DB.inTransaction();
            return f.answer;
        });
        f.answer = mrNo;
        // Answering no aborts the delete and leaves all three rows.
        QVERIFY_THROWS_EXCEPTION(EAbort, list.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить документ <№ П-2 (%1)>?").arg(ShortDateText(Today))});
        QCOMPARE(f.prompts.first().type, mtWarning);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 3);
        f.answer = mrYes;
        // Deleting removes the document and its two rows but keeps its money entry, unlinked: the
        // sum is unchanged, and one entry now has no document.
        list.Delete();
        QVERIFY(!askedInWrite);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv WHERE TMCDoc NOT IN (SELECT TMCDocID FROM TMCDoc)").toInt(), 0);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 1);
        QCOMPARE(f.scalar("SELECT Sum(Amt) FROM Csh").toDouble(), money);
        QCOMPARE(f.scalar("SELECT Count(*) FROM Csh WHERE TMCDoc IS NULL").toInt(), 1);
        QVERIFY(!f.dm->DB.inTransaction());
    }

    void duplicateArticleIsShownAndKept()
    {
        // The fixture's settings text switches the duplicate-article warning on.
        WarehouseFixture f(QStringLiteral("[TMCArtDupWarn]\r\nEnable=1\r\n"));
        f.addGoods(QStringLiteral("Кабель USB"), QStringLiteral("A-100"));
        f.addGoods(QStringLiteral("Кабель USB-C"), QStringLiteral("a-100"));  // the same article, in other letters
        f.addGoods(QStringLiteral("Экран"), QStringLiteral("E-1"));
        TDataSet& goods = f.dm->tbTMC;
        goods.Append();
        // The match ignores letter case, so both A-100 and a-100 goods are listed, one name per
        // line after the separator. The warning is informational, and the typed article is kept.
        goods.FieldByName("TMCArt").SetValue(QStringLiteral("A-100"));
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                      "Артикул <A-100> уже есть в справочнике.\n---------------\nКабель USB\nКабель USB-C\n")});
        QCOMPARE(f.prompts.first().type, mtInformation);
        QCOMPARE(goods.FieldByName("TMCArt").AsString(), QStringLiteral("A-100"));
        f.prompts.clear();
        // Unique and empty articles raise no message.
        goods.FieldByName("TMCArt").SetValue(QStringLiteral("N-1"));
        goods.FieldByName("TMCArt").SetValue(QString());
        QVERIFY(f.prompts.isEmpty());
        goods.Cancel();

        // Switched off, nothing is said.
        Cfg().cbTMCArtDupWarn = false;
        // The setting was changed in memory and takes effect without a reload.
        goods.Append();
        goods.FieldByName("TMCArt").SetValue(QStringLiteral("A-100"));
        QVERIFY(f.prompts.isEmpty());
        goods.Cancel();
    }

    void newGoodsAndFolders()
    {
        WarehouseFixture f;
        const int unit = f.insert(QStringLiteral("INSERT INTO Unt (Nm) VALUES ('шт.')"));
        IniFile settings;
        // The default unit comes from the DfltUnt section, key Val, and fills Unt on each new
        // goods row.
        settings.writeInteger(QStringLiteral("DfltUnt"), QStringLiteral("Val"), unit);
        Cfg().Load(settings);
        QCOMPARE(Cfg().lcbDfltUnt.toInt(), unit);
        TDataSet& goods = f.dm->tbTMC;
        goods.Append();
        QCOMPARE(goods.FieldByName("Unt").AsInteger(), unit);
        // While the row is a folder, setting Shop is overridden to false. Once it is plain goods,
        // the value is kept.
        goods.FieldByName("IsFld").SetValue(1);
        goods.FieldByName("Shop").SetValue(true);
        QCOMPARE(goods.FieldByName("Shop").AsBoolean(), false);  // a folder is never sold
        goods.FieldByName("IsFld").SetValue(0);
        goods.FieldByName("Shop").SetValue(true);
        QCOMPARE(goods.FieldByName("Shop").AsBoolean(), true);
        goods.Cancel();
        // A cleared default unit is stored as 0, and new goods then get no unit.
        Cfg().lcbDfltUnt = QVariant();
        Cfg().Store(settings);
        QCOMPARE(settings.readInteger(QStringLiteral("DfltUnt"), QStringLiteral("Val"), -1), 0);  // none is stored as 0
        goods.Append();
        QVERIFY(goods.FieldByName("Unt").IsNull());
        goods.Cancel();

        f.addGoods(QStringLiteral("Экран"));
        // The third argument makes the goods a folder. The photo list holds only the non-folder
        // goods, each named with its key.
        f.addGoods(QStringLiteral("Запчасти"), QVariant(), true);
        TDataSet& photos = f.dm->qrTMCFotoLst;
        photos.Open();
        QCOMPARE(photos.RecordCount(), 1);
        QCOMPARE(photos.FieldByName("Nm").AsString(),
                 QStringLiteral("Экран [ID:%1]").arg(photos.FieldByName("TMCID").AsInteger()));

        // New goods given only their place and name are stored, not offered in the shop.
        goods.Append();
        // Goods given only parent 0, the non-folder flag and a name post without failure and are
        // stored with Shop 0.
        goods.FieldByName("UpID").SetValue(0);
        goods.FieldByName("IsFld").SetValue(0);
        goods.FieldByName("TMCNm").SetValue(QStringLiteral("Кабель"));
        goods.Post();
        QVERIFY(!goods.PostFailed());
        QCOMPARE(f.scalar("SELECT Shop FROM TMC WHERE TMCNm = 'Кабель'").toInt(), 0);
    }

    void deletingGoodsTakesTheirPhotos()
    {
        WarehouseFixture f;
        // used appears in a document row. unused has only a photo folder. linked's photo folder is
        // a link to a folder outside the photo root.
        const int used = f.addGoods(QStringLiteral("Кабель"));
        const int unused = f.addGoods(QStringLiteral("Экран"));
        const int linked = f.addGoods(QStringLiteral("Шлейф"));
        f.addRow(f.addDocument(f.mainSth, QVariant()), used, 1, 10);
        for (int key : {used, unused}) {
            QVERIFY(QDir().mkpath(PrtDir + QString::number(key)));
            // Files with both lower- and upper-case extensions are laid down, and the whole folder
            // must go.
            writeFile(PrtDir + QString::number(key) + QStringLiteral("/1.jpg"));
            writeFile(PrtDir + QString::number(key) + QStringLiteral("/2.JPG"));
        }
        // A goods folder that is a link to a folder elsewhere: what lies there stays.
        const QString elsewhere = f.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        writeFile(elsewhere + QStringLiteral("/keep.jpg"));
        QVERIFY(QFile::link(elsewhere, PrtDir + QString::number(linked)));

        TDataSet& goods = f.dm->tbTMC;
        QVERIFY(goods.Locate("TMCID", used));
        // Goods in use can't be deleted: the delete aborts with a prompt, and both the photos and
        // the table row stay.
        QVERIFY_THROWS_EXCEPTION(EAbort, goods.Delete());
        QCOMPARE(f.promptTexts(),
                 QStringList{QStringLiteral("ТМЦ <Кабель> есть в строках документов склада, удалить его нельзя.")});
        QVERIFY(QFile::exists(PrtDir + QString::number(used) + QStringLiteral("/1.jpg")));
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCID = :pKey", {{"pKey", used}}).toInt(), 1);

        f.prompts.clear();
        QVERIFY(goods.Locate("TMCID", unused));
        // Unused goods go without a question, together with their photo folder.
        goods.Delete();
        QVERIFY(f.prompts.isEmpty());
        QVERIFY(!QDir(PrtDir + QString::number(unused)).exists());
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMC WHERE TMCID = :pKey", {{"pKey", unused}}).toInt(), 0);

        QVERIFY(goods.Locate("TMCID", linked));
        // Deleting the linked goods must leave the files in the folder the link points to.
        goods.Delete();
        QVERIFY(QFile::exists(elsewhere + QStringLiteral("/keep.jpg")));
    }

    void availabilityShowsADashForNothingLeft()
    {
        WarehouseFixture f;
        const int cable = f.addGoods(QStringLiteral("Кабель"));
        const int screen = f.addGoods(QStringLiteral("Экран"));
        const int posting = f.addDocument(f.mainSth, QVariant());
        // Cable has 2 posted and 2 written off, so none is left. Screen has 3 posted, sold at 50
        // and bought at 30.
        f.addRow(posting, cable, 2, 10, QVariant(), 1, 4);
        f.addRow(posting, screen, 3, 50, QVariant(), 1, 30);
        f.addRow(f.addDocument(QVariant(), f.mainSth), cable, 2, 10);
        TQuery& stock = f.dm->qrAvlTMC;
        stock.Open();
        // The list is filtered to goods in stock. Unfiltered, it also shows the cable, with "-"
        // for nothing left.
        QCOMPARE(stock.RecordCount(), 1);  // filtered to what is in stock
        QCOMPARE(stock.FieldByName("TMCNm").AsString(), QStringLiteral("Экран"));
        QCOMPARE(stock.FieldByName("Avl").DisplayText(), QStringLiteral("3"));
        QCOMPARE(NvlCurr(stock.FieldByName("Prc").Value()), Currency::fromInt(50));
        QCOMPARE(NvlCurr(stock.FieldByName("PrcIn").Value()), Currency::fromInt(30));
        stock.SetFiltered(false);
        QCOMPARE(stock.RecordCount(), 2);
        QVERIFY(stock.Locate("TMCID", cable));
        QCOMPARE(stock.FieldByName("Avl").DisplayText(), QStringLiteral("-"));
        stock.Close();
        // The bracketed parameters narrow the list to one warehouse and one goods key, and the
        // screen alone matches.
        stock.Params().ParamByName("[pSthID]").Value = f.mainSth;
        stock.Params().ParamByName("[pTMCID]").Value = screen;
        stock.Open();
        QCOMPARE(stock.RecordCount(), 1);
        TQuery& shop = f.dm->qrShopAvl;
        shop.Open();
        // The shop list holds only goods offered in the shop, so it stays empty until Shop is set.
        QVERIFY(shop.IsEmpty());  // only goods offered in the shop
        f.exec("UPDATE TMC SET Shop = 1");
        shop.Refresh();
        QCOMPARE(shop.RecordCount(), 1);
        QCOMPARE(shop.FieldByName("Avl").DisplayText(), QStringLiteral("3"));
    }
};

QTEST_GUILESS_MAIN(TestWarehouseDocs)
#include "tst_warehousedocs.moc"
