// Works and materials of a repair: the amount of a row and the repair's totals (the same rule),
// the totals line, who may add, change and delete works and materials, the defaults of a new
// work, and the texts beside a material row.
#include "warehousefixture.h"

#include "core/dm/bridges.h"
#include "core/dm/events.h"
#include "core/waitscope.h"

namespace {

// Midnight of the fixed test day; init moves the clock to 09:00 on it, so a new work's Dt equal to
// Today shows the date is kept without the time of day.
const QDateTime Today(QDate(2025, 6, 2), QTime(0, 0));

// Card bridge whose answer the test sets; with answers false it reports no answer and leaves key
// untouched, so the repair's own repairer is used.
class Card : public IRepairCardBridge {
public:
    bool CardRepairerKey(QVariant& key) const override
    {
        if (!answers)
            return false;
        key = repairer;
        return true;
    }
    bool answers = false;
    QVariant repairer;
};

// A busy window that only remembers whether it is up.
class FakeBusyWindow : public IBusyWindow {
public:
    // Records the text so Text() can return it; only the shown flag is checked by the tests.
    void Show(const QString& text) override { shown = true, m_text = text; }
    void ShowNow() override {}
    void Hide(bool) override { shown = false; }
    void Progress(int&, int) override {}
    void SetProgress(int) override {}
    int GetProgress() const override { return 0; }
    bool Shown() const override { return shown; }
    bool Pending() const override { return false; }
    QString Text() const override { return m_text; }
    bool shown = false;

private:
    QString m_text;
};

// Turns each listed right on for the current user; it never turns a right off, so rights only add
// up within a test.
void grant(std::initializer_list<int> rights)
{
    for (int n : rights)
        CurrentUserRights->SetPrm(n, true);
}

}  // namespace

class TestRepairWorks : public QObject {
    Q_OBJECT

private slots:
    // Every test runs at 09:00 on Today, so dates that default to "now" are predictable.
    void init() { SetCurrentDateTimeForTests(Today.addSecs(9 * 3600)); }
    // An invalid QDateTime hands the clock back to the real time after each test.
    void cleanup() { SetCurrentDateTimeForTests(QDateTime()); }

    void rowAmountsAndTotalsAgree_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("discount");
        QTest::addColumn<QString>("amount");
        // Worked: 100.00 × 3 = 300.00, less 15 % is 255.00.
        QTest::newRow("100.00 x 3 at 15 %") << 100.0 << 3.0 << 15 << "255.00₽";
        // 10.00 less 33 % is 6.70, so a whole-percent discount can give a fractional amount.
        QTest::newRow("10.00 x 1 at 33 %") << 10.0 << 1.0 << 33 << "6.70₽";
        // The discount 0.105 is a tie: the row rounds the discounted amount 0.945 to 0.94.
        QTest::newRow("1.05 x 1 at 10 %") << 1.05 << 1.0 << 10 << "0.94₽";
        // A zero discount leaves 12.5 × 2 = 25.00 unchanged.
        QTest::newRow("no discount") << 12.5 << 2.0 << 0 << "25.00₽";
    }
    void rowAmountsAndTotalsAgree()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(int, discount);
        QFETCH(QString, amount);
        WarehouseFixture f;
        const int repair = f.newRepair();
        const int work = f.addWork(QStringLiteral("Замена экрана"));
        // Flgs 1 marks the work as counted in the totals, so the Wrk total equals the row amount.
        f.insert(
            QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pDvc, :pWrk, :pPrc, :pQnt, :pDsc, 1)"),
            {{"pDvc", repair}, {"pWrk", work}, {"pPrc", price}, {"pQnt", quantity}, {"pDsc", discount}});
        // The same line as a material of the repair.
        const int document = f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("M-1"));
        // The material row gets the same quantity, price and discount as the work, so all four
        // figures must match one expected string.
        f.addRow(document, f.addGoods(QStringLiteral("Экран")), quantity, price, discount);
        // The works, documents, materials and totals sets are all opened before any field is read.
        f.dm->qrDvcWrk.Open();
        f.dm->qrDvc_TMCDoc.Open();
        f.dm->qrDvc_TMCMv.Open();
        f.dm->qrDvc_Ttl.Open();
        // Comparing money() strings checks the rounding as displayed, not only the stored value.
        QCOMPARE(WarehouseFixture::money(f.dm->qrDvcWrk.FieldByName("clcAmnt")), amount);
        QCOMPARE(WarehouseFixture::money(f.dm->qrDvc_TMCMv.FieldByName("clcAmnt")), amount);
        QCOMPARE(WarehouseFixture::money(f.dm->qrDvc_Ttl.FieldByName("Wrk")), amount);
        QCOMPARE(WarehouseFixture::money(f.dm->qrDvc_Ttl.FieldByName("TMC")), amount);
    }

    void totalsCountFlaggedRowsUnlessIgnored()
    {
        WarehouseFixture f;
        const int repair = f.newRepair();
        const int work = f.addWork(QStringLiteral("Чистка"));
        // Four works, each at quantity 1 without discount: 100 flagged 1, 10 flagged 0, 1 with
        // Null flags and 1000 flagged 2.
        for (const auto& [price, flags] : {std::pair{100.0, QVariant(1)}, std::pair{10.0, QVariant(0)},
                                           std::pair{1.0, QVariant()}, std::pair{1000.0, QVariant(2)}})
            f.insert(
                QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pDvc, :pWrk, :pPrc, 1, 0, :pFlgs)"),
                {{"pDvc", repair}, {"pWrk", work}, {"pPrc", price}, {"pFlgs", flags}});
        const int document = f.addDocument(QVariant(), f.mainSth, repair);
        const int goods = f.addGoods(QStringLiteral("Клей"));
        // Two material rows differ in the trailing argument only: 0 here and Null on the next row.
        f.addRow(document, goods, 1, 7, QVariant(), 0);
        f.addRow(document, goods, 1, 5, QVariant(), QVariant());
        TDataSet& totals = f.dm->qrDvc_Ttl;
        totals.Open();
        // Only the rows with bit 0 set or with Null flags count, 100 + 1 = 101; flags 0 and 2
        // leave out 10 and 1000.
        QCOMPARE(NvlCurr(totals.FieldByName("Wrk").Value()), Currency::fromInt(101));  // bit 0 set, or Null
        // Of the two materials only the Null-flagged 5 counts, as with the works.
        QCOMPARE(NvlCurr(totals.FieldByName("TMC").Value()), Currency::fromInt(5));
        // With flags ignored every row counts: works 100 + 10 + 1 + 1000 = 1111 and materials 7 +
        // 5 = 12, once the totals are refreshed.
        f.dm->SetIgnFlgs(true);
        totals.Refresh();
        QCOMPARE(NvlCurr(totals.FieldByName("Wrk").Value()), Currency::fromInt(1111));
        QCOMPARE(NvlCurr(totals.FieldByName("TMC").Value()), Currency::fromInt(12));
        // Turns the switch back off once the checks are done.
        f.dm->SetIgnFlgs(false);
    }

    void totalsLineShowsMoneyOnlyWithRight26_data()
    {
        QTest::addColumn<bool>("moneyShown");
        QTest::addColumn<bool>("withMaterials");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("text");
        // 100 × 3 at 15 % gives 255.00 of work; with nothing paid the remainder equals the total.
        QTest::newRow("works only, right 26")
            << true << false << 0.0
            << "Работа: 255.00₽; Материалы: 0.00₽; Итого: 255.00₽; Деньги: "
               "0.00₽\nОстаток: 255.00₽";
        // Without right 26 the money and remainder figures are masked as ***, while the works,
        // materials and total still show.
        QTest::newRow("works only, no right 26")
            << false << false << 0.0
            << "Работа: 255.00₽; Материалы: 0.00₽; Итого: 255.00₽; Деньги: "
               "***₽\nОстаток: ***₽";
        // Materials are 2 × 50 less 10 % = 90.00, so the total is 345.00, and 100.00 paid leaves
        // 245.00.
        QTest::newRow("materials and money")
            << true << true << 100.0
            << "Работа: 255.00₽; Материалы: 90.00₽; Итого: 345.00₽; Деньги: "
               "100.00₽\nОстаток: 245.00₽";
        // A payment above the total gives a negative remainder, 255.00 − 300.50 = −45.50.
        QTest::newRow("paid too much")
            << true << false << 300.5
            << "Работа: 255.00₽; Материалы: 0.00₽; Итого: 255.00₽; Деньги: "
               "300.50₽\nОстаток: "
               "-45.50₽";
    }
    void totalsLineShowsMoneyOnlyWithRight26()
    {
        QFETCH(bool, moneyShown);
        QFETCH(bool, withMaterials);
        QFETCH(double, paid);
        QFETCH(QString, text);
        WarehouseFixture f;
        // Right 26 is set explicitly both ways so each row tests its own case.
        CurrentUserRights->SetPrm(26, moneyShown);
        const int repair = f.newRepair();
        f.insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pDvc, :pWrk, 100, 3, 15, 1)"),
                 {{"pDvc", repair}, {"pWrk", f.addWork(QStringLiteral("Пайка"))}});
        if (withMaterials) {
            // A write-off to the repair counts; a posting from it does not.
            f.addRow(f.addDocument(QVariant(), f.mainSth, repair), f.addGoods(QStringLiteral("Шлейф")), 2, 50, 10);
            // Warehouse first and no target: this 500.00 row is left out, which the 90.00
            // materials figure confirms.
            f.addRow(f.addDocument(f.mainSth, QVariant(), repair), f.addGoods(QStringLiteral("Корпус")), 1, 500);
        }
        // Money is added only when the row has a payment, so unpaid rows show 0.00.
        if (paid != 0)
            f.addMoney(paid, repair);
        f.dm->qrDvc_Ttl.Open();
        QCOMPARE(f.dm->qrDvc_Ttl.FieldByName("clcTxt").AsString(), text);
    }

    void worksNeedRight10AndASavedRepair()
    {
        WarehouseFixture f;
        TDataSet& works = f.dm->qrDvcWrk;
        f.newRepair();
        // The works set opens without right 10; only adding is refused.
        works.Open();
        // Without right 10 the append aborts with no prompt and the set stays in browse.
        QVERIFY_THROWS_EXCEPTION(EAbort, works.Append());
        QVERIFY(f.prompts.isEmpty());
        QCOMPARE(works.State(), dsBrowse);

        grant({10});
        TDataSet& repairs = f.dm->qrDvc;
        // A repair still in insert state makes any work added to it depend on saving the repair
        // first.
        repairs.Append();
        repairs.FieldByName("DvcTp").SetValue(f.typeKey);
        repairs.FieldByName("Brnd").SetValue(f.makerKey);
        // Refusing the save question aborts the append and leaves the repair unsaved.
        f.answer = mrNo;
        QVERIFY_THROWS_EXCEPTION(EAbort, works.Append());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral(
                                      "Прежде чем добавлять работы необходимо сохранить данные.\n\r Выполнить сохранение?")});
        QCOMPARE(repairs.State(), dsInsert);
        // Only the repair from newRepair is in the table, so the refusal wrote nothing.
        QCOMPARE(f.scalar("SELECT Count(*) FROM Dvc").toInt(), 1);
        QCOMPARE(works.State(), dsBrowse);
    }

    void newWorkTakesItsDefaults_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("cardAnswers");
        QTest::addColumn<QString>("performer");
        // Choice 0 takes the logged-in user whatever the card says.
        QTest::newRow("the logged-in user") << 0 << false << "Петров";
        // Choice 1 with an answering card takes the repairer chosen there.
        QTest::newRow("the repairer chosen on the card") << 1 << true << "Сидоров";
        // Choice 1 without a card answer falls back to the repair's Mstr, set to Admin below.
        QTest::newRow("no card: the repair's repairer") << 1 << false << "Admin";
        // The card answers but with a Null key, so the work gets no performer.
        QTest::newRow("no repairer chosen") << 1 << true << "";
    }
    void newWorkTakesItsDefaults()
    {
        QFETCH(int, choice);
        QFETCH(bool, cardAnswers);
        QFETCH(QString, performer);
        // The configuration text sets DfltPrfm, which the next line confirms reached the config.
        WarehouseFixture f(QStringLiteral("[Prfm]\r\nDfltPrfm=%1\r\n").arg(choice));
        QCOMPARE(Cfg().rgDfltPrfm, choice);
        const int other =
            f.insert(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, SubDiv, FltrOn) VALUES ('Сидоров', 1, 1, 0)"));
        // Refreshing the users table makes the new user visible to the performer lookup.
        f.dm->tbUsr.Refresh();
        Card card;
        card.answers = cardAnswers;
        // The key is left Null for the row that expects no performer.
        card.repairer = performer.isEmpty() ? QVariant() : QVariant(other);
        SetRepairCardBridge(&card);
        grant({10});

        TDataSet& repairs = f.dm->qrDvc;
        repairs.Append();
        repairs.FieldByName("DvcTp").SetValue(f.typeKey);
        repairs.FieldByName("Brnd").SetValue(f.makerKey);
        // The repair's work discount, which a new work copies.
        repairs.FieldByName("WDsc").SetValue(5);
        // Admin is the repair's repairer, the fallback when the card gives no answer.
        repairs.FieldByName("Mstr").SetValue(f.scalar("SELECT UsrID FROM Usr WHERE UsrNm = 'Admin'"));
        TDataSet& works = f.dm->qrDvcWrk;
        works.Open();
        f.answer = mrYes;
        // Answering Yes saves the repair and then adds the work, so exactly one prompt is raised.
        works.Append();  // the repair is saved first
        // Card is a local object, so the bridge is cleared before the test goes on.
        SetRepairCardBridge(nullptr);
        QCOMPARE(f.prompts.size(), 1);
        QCOMPARE(repairs.State(), dsBrowse);
        // The new work is linked to the key the repair received when it was saved.
        QCOMPARE(works.FieldByName("Dvc").AsInteger(), repairs.FieldByName("DvcID").AsInteger());
        // Defaults: quantity 1, the repair's work discount 5, flags 1 (counted in totals) and
        // today's date.
        QCOMPARE(works.FieldByName("Qnt").AsFloat(), 1.0);
        QCOMPARE(works.FieldByName("Dsc").AsInteger(), 5);
        QCOMPARE(works.FieldByName("Flgs").AsInteger(), 1);
        QCOMPARE(works.FieldByName("Dt").AsDateTime(), Today);
        // The lookup field shows the performer's name and is empty when Prfm stays Null.
        QCOMPARE(works.FieldByName("luPrfm").AsString(), performer);
        QCOMPARE(works.FieldByName("Prfm").IsNull(), performer.isEmpty());

        // A work must be named.
        f.prompts.clear();
        // Posting without a work name is stopped by a warning and nothing is written.
        QVERIFY_THROWS_EXCEPTION(EAbort, works.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Заполните поле <Наименование работы>.")});
        QCOMPARE(f.prompts.first().type, mtWarning);
        works.FieldByName("Wrk").SetValue(f.addWork(QStringLiteral("Диагностика")));
        works.Post();
        // The saved row records the logged-in user's name in _Usr, whoever performs the work.
        QCOMPARE(f.scalar("SELECT _Usr FROM DvcWrk").toString(), QStringLiteral("Петров"));
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcWrk").toInt(), 1);
    }

    void changingAndDeletingWorksFollowRights()
    {
        WarehouseFixture f;
        const int repair = f.newRepair();
        f.insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pDvc, :pWrk, 10, 1, 0, 1)"),
                 {{"pDvc", repair}, {"pWrk", f.addWork(QStringLiteral("Замена экрана"))}});
        TDataSet& works = f.dm->qrDvcWrk;
        works.Open();
        // Without right 11 Edit returns without an error but leaves the set in browse.
        works.Edit();
        QCOMPARE(works.State(), dsBrowse);  // no right 11: the edit does not start
        // Without right 12 Delete aborts without asking anything.
        QVERIFY_THROWS_EXCEPTION(EAbort, works.Delete());
        QVERIFY(f.prompts.isEmpty());  // no right 12: silent

        grant({11, 12});
        works.Edit();
        QCOMPARE(works.State(), dsEdit);
        works.Cancel();
        f.answer = mrNo;
        // With the rights, Delete first asks about the work by name; answering No aborts and keeps
        // the row.
        QVERIFY_THROWS_EXCEPTION(EAbort, works.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить < Замена экрана>?")});
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcWrk").toInt(), 1);
        f.answer = mrYes;
        // Answering Yes removes the row from the table.
        works.Delete();
        QCOMPARE(f.scalar("SELECT Count(*) FROM DvcWrk").toInt(), 0);
    }

    void materialsNeedAWarehouseForRepairs()
    {
        WarehouseFixture f;
        // Rights 32, 33 and 34 are granted, so the later refusals come only from the warehouse.
        grant({32, 33, 34});
        const int repair = f.newRepair();
        const int document = f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("M-1"));
        f.addRow(document, f.addGoods(QStringLiteral("Экран")), 1, 10);
        TDataSet& materials = f.dm->qrDvc_TMCMv;
        f.dm->qrDvc_TMCDoc.Open();
        materials.Open();
        // Tag 1 on the materials set allows changes while a warehouse allows write-offs to
        // repairs.
        QCOMPARE(materials.Tag, 1);
        QVERIFY(materials.FieldByName("clcAllow").AsBoolean());

        // No warehouse is left that allows a write-off to a repair.
        f.exec("DELETE FROM Sth");
        // Reloading the warehouses updates Tag and clcAllow at once, without reopening the
        // materials.
        f.reloadWarehouses();
        QCOMPARE(materials.Tag, 0);
        QVERIFY(!materials.FieldByName("clcAllow").AsBoolean());
        // Adding and editing are refused silently; only Delete shows the no-permission message.
        QVERIFY_THROWS_EXCEPTION(EAbort, materials.Append());
        QVERIFY(f.prompts.isEmpty());
        materials.Edit();
        QCOMPARE(materials.State(), dsBrowse);
        QVERIFY_THROWS_EXCEPTION(EAbort, materials.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Нет разрешений для этой операции.")});
        // The material row stays in the table after the refused delete.
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 1);
    }

    void materialRowTexts()
    {
        WarehouseFixture f;
        grant({33, 34});
        const int repair = f.newRepair();
        const int work = f.insert(
            QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs, Prfm) VALUES (:pDvc, :pWrk, 10, 1, 0, 1, :pUsr)"),
            {{"pDvc", repair}, {"pWrk", f.addWork(QStringLiteral("Замена экрана"))}, {"pUsr", f.userKey}});
        const int first = f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("M-1"));
        const int second = f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("M-2"));
        const int goods = f.addGoods(QStringLiteral("Экран"));
        // The last argument sets each row's work: none, a key with no work behind it, and the real
        // work.
        f.addRow(first, goods, 1, 10, QVariant(), 1, 0, QVariant());
        f.addRow(first, goods, 1, 10, QVariant(), 1, 0, 9999);
        f.addRow(second, goods, 1, 10, QVariant(), 1, 0, work);
        TDataSet& works = f.dm->qrDvcWrk;
        TDataSet& documents = f.dm->qrDvc_TMCDoc;
        TDataSet& materials = f.dm->qrDvc_TMCMv;
        works.Open();
        documents.Open();
        // Moving to the last document sets RecNo 2, checked later to show the texts do not move
        // it.
        documents.Last();
        materials.Open();

        // A pending edit of the works stays pending and no list moves while the texts are made.
        grant({11});
        works.Edit();
        // An unposted change that making the row texts must leave alone.
        works.FieldByName("Qnt").SetValue(2);
        const QString date = ShortDateText(QDateTime(QDate(2025, 5, 20), QTime(0, 0)));
        // A row without a work shows "-", a work key that matches nothing shows "?", and a found
        // work shows its name and performer.
        const QStringList expectedWork{QStringLiteral("-"), QStringLiteral("?"), QStringLiteral("Замена экрана; Петров")};
        // A document text is its warehouse name, number and short date; both rows of M-1 share one
        // text.
        const QStringList expectedDocument{QStringLiteral("Основной склад, № M-1, ") + date,
                                           QStringLiteral("Основной склад, № M-1, ") + date,
                                           QStringLiteral("Основной склад, № M-2, ") + date};
        for (int row = 0; row < 3; ++row) {
            // RowValue reads each row by index without moving the materials cursor.
            QCOMPARE(materials.RowValue(row, materials.FieldByName("clcDvcWrk")).toString(), expectedWork.at(row));
            QCOMPARE(materials.RowValue(row, materials.FieldByName("clcTMCDoc")).toString(), expectedDocument.at(row));
            QCOMPARE(materials.RowValue(row, materials.FieldByName("clcSthID")).toInt(), f.mainSth);
        }
        QCOMPARE(works.State(), dsEdit);
        QCOMPARE(documents.RecNo(), 2);
        works.Cancel();

        // The document of the first rows is gone (another copy deleted it).
        f.exec("DELETE FROM TMCDoc WHERE N = 'M-1'");
        documents.Refresh();
        materials.Resync();
        materials.First();
        // A row whose document is gone has an empty document text, warehouse 0 and no clcAllow.
        QCOMPARE(materials.FieldByName("clcTMCDoc").AsString(), QString());
        QCOMPARE(materials.FieldByName("clcSthID").AsInteger(), 0);
        QVERIFY(!materials.FieldByName("clcAllow").AsBoolean());
        // Editing such a row is refused silently, deleting it with the no-permission message.
        materials.Edit();
        QCOMPARE(materials.State(), dsBrowse);
        QVERIFY_THROWS_EXCEPTION(EAbort, materials.Delete());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Нет разрешений для этой операции.")});

        // The row of the remaining document may be changed and deleted, after the question.
        materials.Last();
        // The last row belongs to M-2, whose warehouse still allows changes.
        QVERIFY(materials.FieldByName("clcAllow").AsBoolean());
        materials.Edit();
        QCOMPARE(materials.State(), dsEdit);
        materials.Cancel();
        f.prompts.clear();
        f.answer = mrYes;
        // Delete asks about the goods by name first; answering Yes removes the only row of M-2.
        materials.Delete();
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <Экран>?")});
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv WHERE TMCDoc = :pKey", {{"pKey", second}}).toInt(), 0);
    }

    void newMaterialTakesTheRepairsDiscount()
    {
        WarehouseFixture f;
        grant({32});
        const int repair = f.newRepair();
        TDataSet& repairs = f.dm->qrDvc;
        repairs.Edit();
        // TDsc is the discount a new material takes from the repair.
        repairs.FieldByName("TDsc").SetValue(7);
        repairs.Post();
        const int document = f.addDocument(QVariant(), f.mainSth, repair, QStringLiteral("M-1"));
        f.dm->qrDvc_TMCDoc.Open();
        TDataSet& materials = f.dm->qrDvc_TMCMv;
        materials.Open();
        f.dm->qrDvc_Ttl.Open();
        // A new material starts with quantity 1, the repair's discount 7, flags 1 and no work.
        materials.Append();
        QCOMPARE(materials.FieldByName("Qnt").AsFloat(), 1.0);
        QCOMPARE(materials.FieldByName("Dsc").AsFloat(), 7.0);
        QCOMPARE(materials.FieldByName("Flgs").AsInteger(), 1);
        QVERIFY(materials.FieldByName("DvcWrk").IsNull());
        materials.FieldByName("TMCDoc").SetValue(document);
        // A row without goods is refused with the missing-name warning and not saved.
        QVERIFY_THROWS_EXCEPTION(EAbort, materials.Post());
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Заполните поле <Наименование материала>.")});
        materials.FieldByName("TMC").SetValue(f.addGoods(QStringLiteral("Экран")));
        materials.FieldByName("PrcOut").SetValue(100);
        // Posting 100.00 at 7 % puts 93.00 into the materials total without an explicit refresh.
        materials.Post();
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCMv").toInt(), 1);
        QCOMPARE(WarehouseFixture::money(f.dm->qrDvc_Ttl.FieldByName("TMC")), QStringLiteral("93.00₽"));  // refreshed
    }

    void refusedMaterialsDocumentBringsTheCardForward()
    {
        WarehouseFixture f;
        f.newRepair();
        FakeBusyWindow busy;
        // The fake busy window lets the test see whether the wait scope's window is up.
        SetBusyWindow(&busy);
        int cardCalls = 0;
        QObject context;
        // Counts the RepairNeedsCard signals; context ties the connection to this test.
        QObject::connect(&f.dm->Events, &TDMEvents::RepairNeedsCard, &context, [&] { ++cardCalls; });
        TDataSet& documents = f.dm->qrDvc_TMCDoc;
        documents.Open();
        {
            // The wait scope shows the busy window when it is created.
            const TWaitScope wait(QStringLiteral("Обработка, подождите..."));
            QVERIFY(busy.shown);
            documents.Append();
            // A source warehouse key with no warehouse makes the post be refused.
            documents.FieldByName("SthO").SetValue(777);  // no such warehouse
            QVERIFY_THROWS_EXCEPTION(EAbort, documents.Post());
            // The busy window is already hidden once the refusal is thrown, still inside the wait
            // scope.
            QVERIFY(!busy.shown);
        }
        SetBusyWindow(nullptr);
        // The refused post emits RepairNeedsCard once and shows the no-permission message.
        QCOMPARE(cardCalls, 1);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Нет разрешений для этой операции.")});
        // The refused document is cancelled: browse state and no row saved.
        QCOMPARE(documents.State(), dsBrowse);
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc").toInt(), 0);

        documents.Append();
        documents.FieldByName("SthO").SetValue(f.mainSth);
        // With the main warehouse the document is saved, linked to the repair and stamped with the
        // user's name.
        documents.Post();
        QCOMPARE(f.scalar("SELECT Count(*) FROM TMCDoc WHERE Dvc IS NOT NULL AND _Usr = 'Петров'").toInt(), 1);

        // Materials of a repair not yet saved: it is saved first, when the user agrees.
        grant({32});
        f.dm->qrDvc_TMCMv.Open();
        TDataSet& repairs = f.dm->qrDvc;
        // A repair in insert state makes both the documents and the materials ask to save it
        // first.
        repairs.Append();
        repairs.FieldByName("DvcTp").SetValue(f.typeKey);
        repairs.FieldByName("Brnd").SetValue(f.makerKey);
        f.prompts.clear();
        f.answer = mrNo;
        for (TDataSet* ds : std::initializer_list<TDataSet*>{&documents, &f.dm->qrDvc_TMCMv}) {
            QVERIFY_THROWS_EXCEPTION(EAbort, ds->Append());
            // takeLast removes each prompt as it is checked, so every set in the loop is checked
            // against its own prompt.
            QCOMPARE(f.prompts.takeLast().text,
                     QStringLiteral("Прежде чем добавлять материалы необходимо сохранить данные.\n\r Выполнить сохранение?"));
        }
        QCOMPARE(repairs.State(), dsInsert);
        // The unsaved repair is cancelled after the refusals.
        repairs.Cancel();
    }
};

QTEST_GUILESS_MAIN(TestRepairWorks)
#include "tst_repairworks.moc"
