// The cash posting dialog over a new money row: the change as the money received is typed and
// which of the two OK buttons may be used; a receipt that cannot be prepared ends it before it
// shows; the chosen payment purpose goes into the row; a receipt printed through the receipt
// window ends the row's note, a failing one leaves the note as it was.
#include "fiscalfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodblookupedit.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Tests of TfrmCshRec::ShowCshRec, each over a fresh fixture from init and a one-row money dataset
// from newMoneyRow. The work inside the dialog and the receipt window is scripted as ModalSteps
// keyed by window name. Results are then read back from the row's fields, the fixture's register
// call log and its prompts.
class TestCshRec : public QObject {
    Q_OBJECT

private:
    // Created for each test in init and destroyed last in cleanup, after the dialog and the row
    // that depend on it.
    std::unique_ptr<FiscalFixture> f;
    std::unique_ptr<TfrmCshRec> w;
    std::unique_ptr<TMemDataSet> money;
    // The repair created in init. Its single work at 1000 × 1 makes a repair total of 1000, which
    // the amounts in the tests below are measured against.
    int repair = 0;
    // Id of the payment purpose inserted in init, written into or read from the row's DestPay
    // field.
    int purpose = 0;

    // The caller's new money row, being inserted.
    void newMoneyRow(double amount, const QVariant& destPay = QVariant(), const QString& note = QString())
    {
        // Replaced on every call, so each test works on exactly one row. That row is appended and
        // left unposted, in insert state, as a caller's new row would be.
        money = std::make_unique<TMemDataSet>(QStringLiteral("qrDvcCsh"));
        money->AddField(QStringLiteral("Amt"), ftCurrency);
        money->AddField(QStringLiteral("DestPay"), ftInteger);
        money->AddField(QStringLiteral("Nts"), ftString, 255);
        money->CreateDataSet();
        money->Append();
        money->FieldByName(QStringLiteral("Amt")).SetValue(QVariant::fromValue(Currency::fromDouble(amount)));
        money->FieldByName(QStringLiteral("DestPay")).SetValue(destPay);
        // An empty note is stored as null rather than as an empty string, which
        // issuedReceiptIsNotIssuedAgain relies on when it checks isNull.
        money->FieldByName(QStringLiteral("Nts")).SetValue(note.isEmpty() ? QVariant() : QVariant(note));
    }
    int show(ModalSteps& steps)
    {
        // The steps are not passed to the dialog; show only runs ShowCshRec over the row's three
        // field names, the value 1 and the repair id.
        Q_UNUSED(steps);
        return w->ShowCshRec(*money, QStringLiteral("Amt"), QStringLiteral("DestPay"), QStringLiteral("Nts"), 1, repair);
    }
    static void type(QDoubleSpinBox* editor, const QString& text)
    {
        // Focus and selectAll come first so the typed keys replace the whole value instead of
        // being inserted into it.
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    QVariant field(const char* name) const { return money->FieldByName(QLatin1String(name)).Value(); }

private slots:
    void init()
    {
        f = std::make_unique<FiscalFixture>();
        f->configure();
        repair = f->newRepair();
        f->addRepairWork(repair, f->addWork(QStringLiteral("Замена экрана")), 1000, 1);
        purpose = f->insert(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES ('Оплата ремонта')"));
        // Refreshed so the purpose just inserted is present in the table the dialog's lookup
        // reads.
        f->dm->tbDestPay.Refresh();
        // frmFPrn is the global receipt window. It is created before the dialog and deleted in
        // cleanup through data().
        frmFPrn = new TfrmFPrn;
        w = std::make_unique<TfrmCshRec>();
    }
    void cleanup()
    {
        // Order matters: the dialog goes before the receipt window and the row it was shown over,
        // and the fixture goes last.
        w.reset();
        delete frmFPrn.data();
        money.reset();
        f.reset();
    }

    void changeAsTheMoneyIsTyped();
    void whichButtonsMayBeUsed_data();
    void whichButtonsMayBeUsed();
    void unpreparedReceiptShowsNoDialog_data();
    void unpreparedReceiptShowsNoDialog();
    void clearedPurposeIsStoredAsNull();
    void chosenPurposeGoesIntoTheRow();
    void receiptTextEndsTheNote_data();
    void receiptTextEndsTheNote();
    void failingReceiptLeavesTheNote();
    void cancel();
    void purposeKeptForTheWorkplace();
    void enterTakesTheReceiptWithTheRegister_data();
    void enterTakesTheReceiptWithTheRegister();
    void issuedReceiptIsNotIssuedAgain_data();
    void issuedReceiptIsNotIssuedAgain();
};

void TestCshRec::changeAsTheMoneyIsTyped()
{
    newMoneyRow(1000);
    ModalSteps steps;
    bool checked = false;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget* window) {
        // Focus arrives with the window's activation, which a loaded machine delivers late.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edRecv));
        // The money received starts at the row's amount of 1000.
        QCOMPARE(w->edRecv->value(), 1000.0);
        QVERIFY(w->dbeToPay->text().startsWith(QStringLiteral("1")));
        // The amount to pay reads as the money received does.
        QCOMPARE(w->dbeToPay->text(), w->edRecv->text());
        // 500 is under the 1000 to pay, so both OK buttons turn off and the change stays at 0
        // rather than going negative.
        type(w->edRecv, QStringLiteral("500"));
        QCOMPARE(w->edRecv->value(), 500.0);
        QVERIFY(!w->btOK_NoFR->isEnabled());
        QVERIFY(!w->btOK_FR->isEnabled());
        QCOMPARE(w->edRmd->value(), 0.0);
        // 1200 against 1000 gives change of 200 and enables both buttons again.
        type(w->edRecv, QStringLiteral("1200"));
        QCOMPARE(w->edRmd->value(), 200.0);
        QVERIFY(w->btOK_NoFR->isEnabled());
        QVERIFY(w->btOK_FR->isEnabled());
        checked = true;
        QTest::mouseClick(w->btOK_NoFR, Qt::LeftButton);
        Q_UNUSED(window);
    });
    QCOMPARE(show(steps), int(mrOk));
    QVERIFY(checked);
    QCOMPARE(f->calls(), QStringList());  // without a receipt nothing goes to the register
    // The receipt query stays closed when the dialog is confirmed without a receipt.
    QVERIFY(!f->rdm->qrRpt20_0.Active());
    // After the dialog closes, its amount editor is still bound to the dialog's data source, but
    // that source no longer holds the row.
    QVERIFY(w->dbeToPay->DataLink()->DataSource() == &w->ds && !w->ds.DataSet());
}

void TestCshRec::whichButtonsMayBeUsed_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("useFR");
    QTest::addColumn<bool>("withoutReceipt");
    QTest::addColumn<bool>("withReceipt");

    // Rows compare the row's amount with the repair total of 1000 set up in init. Only the full
    // total with the register in use enables the receipt button; 600 leaves it off, and zero or a
    // payout disables both OK buttons.
    QTest::newRow("the whole repair") << 1000.0 << true << true << true;
    QTest::newRow("paid in part before: the rest") << 600.0 << true << true << false;
    QTest::newRow("register not in use") << 1000.0 << false << true << false;
    QTest::newRow("zero") << 0.0 << true << false << false;
    QTest::newRow("payout") << -100.0 << true << false << false;
}

void TestCshRec::whichButtonsMayBeUsed()
{
    QFETCH(double, amount);
    QFETCH(bool, useFR);
    // Cfg is global, so each row sets the register flag itself.
    Cfg().cbUseFR = useFR;
    newMoneyRow(amount);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget* window) {
        QTEST(w->btOK_NoFR->isEnabled(), "withoutReceipt");
        QTEST(w->btOK_FR->isEnabled(), "withReceipt");
        QVERIFY(w->btCancel->isEnabled());
        // Escape ends the dialog as Cancel, which show must then return.
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QCOMPARE(show(steps), int(mrCancel));
    // Zero remaining means every scripted step ran.
    QCOMPARE(steps.remaining(), 0);
}

void TestCshRec::unpreparedReceiptShowsNoDialog_data()
{
    QTest::addColumn<bool>("useFR");
    QTest::addColumn<QString>("warning");
    // With the register in use, the material written off below leaves the receipt unprepared and
    // this warning is expected; without the register the dialog shows as usual and is cancelled.
    QTest::newRow("register in use") << true << "Ед. измерения позиции чека ФР не найдена.";
    QTest::newRow("register not in use: shown") << false << "";
}

void TestCshRec::unpreparedReceiptShowsNoDialog()
{
    QFETCH(bool, useFR);
    QFETCH(QString, warning);
    Cfg().cbUseFR = useFR;
    // The written-off material adds 100 to the 1000 work, so the row's 1100 equals the whole
    // repair total.
    f->writeOff(repair, QStringLiteral("Клей"), f->loose, 1, 100);
    newMoneyRow(1100);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    const int result = show(steps);
    if (warning.isEmpty()) {
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(steps.remaining(), 0);
        QVERIFY(f->prompts.isEmpty());
        return;
    }
    // A result of 0 with the one step still unrun means the dialog never appeared. Only the
    // warning was prompted, and both receipt queries and the dialog's data source are left empty.
    QCOMPARE(result, 0);
    QCOMPARE(steps.remaining(), 1);
    QCOMPARE(f->promptTexts(), QStringList{warning});
    QCOMPARE(f->prompts.first().type, mtWarning);
    QVERIFY(!f->rdm->qrRpt20_0.Active());
    QVERIFY(!f->rdm->qrRpt20_1.Active());
    QVERIFY(!w->ds.DataSet());
}

void TestCshRec::clearedPurposeIsStoredAsNull()
{
    newMoneyRow(1000, purpose);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) {
        QCOMPARE(w->lcbDestPay->GetText(), QStringLiteral("Оплата ремонта"));
        // Clearing the purpose and then confirming without a receipt must write null into DestPay.
        QTest::mouseClick(w->btDestPay_Clear, Qt::LeftButton);
        QTest::mouseClick(w->btOK_NoFR, Qt::LeftButton);
    });
    QCOMPARE(show(steps), int(mrOk));
    QVERIFY(IsNullValue(field("DestPay")));
    // The dialog leaves the row in insert state; posting it is left to the caller.
    QCOMPARE(money->State(), dsInsert);
}

void TestCshRec::chosenPurposeGoesIntoTheRow()
{
    newMoneyRow(1000);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) {
        // Setting the key directly stands in for picking an entry in the lookup.
        w->lcbDestPay->SetKeyValue(purpose);
        QTest::mouseClick(w->btOK_NoFR, Qt::LeftButton);
    });
    QCOMPARE(show(steps), int(mrOk));
    QCOMPARE(NvlInt(field("DestPay")), purpose);
}

void TestCshRec::receiptTextEndsTheNote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    // The receipt's text is appended after a "; " separator when the note already has text, and
    // stands alone when the note is empty. The receipt number 7 comes from the fixture's register.
    QTest::newRow("empty note") << ""
                                << "Наличными; Чек ФР № 7";
    QTest::newRow("note kept before") << "№ 25-0001 (20.05.2025)"
                                      << "№ 25-0001 (20.05.2025); Наличными; Чек ФР № 7";
}

void TestCshRec::receiptTextEndsTheNote()
{
    QFETCH(QString, note);
    newMoneyRow(1000, QVariant(), note);
    ModalSteps steps;
    bool optionHidden = false;
    QString kind;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) { QTest::mouseClick(w->btOK_FR, Qt::LeftButton); });
    steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) {
        // Both values are read while the receipt window is still open, because the receipt query
        // is closed again afterwards (checked at the end).
        optionHidden = frmFPrn->cbToManyTab->isHidden();
        kind = NvlStr(f->rdm->qrRpt20_0.FieldByName(QStringLiteral("TpNm")).Value());
        QTest::mouseClick(frmFPrn->btCash, Qt::LeftButton);
    });
    QCOMPARE(show(steps), int(mrOk));
    QCOMPARE(steps.remaining(), 0);
    QVERIFY(optionHidden);
    QCOMPARE(kind, QStringLiteral("Услуга"));
    QTEST(NvlStr(field("Nts")), "expected");
    // The register's call log must show that the receipt was closed.
    QVERIFY(f->calls().contains(QStringLiteral("closeReceipt")));
    QVERIFY(!f->rdm->qrRpt20_0.Active());
}

void TestCshRec::failingReceiptLeavesTheNote()
{
    // The fixture makes the registration step fail with this code and message. The prompt expected
    // below joins them as "(code): message" after a header line.
    f->setFault(QStringLiteral("registration"), -3807, QStringLiteral("Нет бумаги"));
    newMoneyRow(1000, QVariant(), QStringLiteral("№ 1"));
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) { QTest::mouseClick(w->btOK_FR, Qt::LeftButton); });
    steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) { QTest::mouseClick(frmFPrn->btCash, Qt::LeftButton); });
    // Confirmed: the caller posts the row, without the receipt's text.
    QCOMPARE(show(steps), int(mrOk));
    QCOMPARE(NvlStr(field("Nts")), QStringLiteral("№ 1"));
    QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Ошибка ФР.\n\r(-3807): Нет бумаги")});
}

void TestCshRec::cancel()
{
    newMoneyRow(1000, purpose);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) {
        QTest::mouseClick(w->btDestPay_Clear, Qt::LeftButton);
        // Cancelling after the clear discards it: the row keeps its purpose and the register is
        // never called.
        QTest::mouseClick(w->btCancel, Qt::LeftButton);
    });
    QCOMPARE(show(steps), int(mrCancel));
    QCOMPARE(NvlInt(field("DestPay")), purpose);
    QVERIFY(f->calls().isEmpty());
}

void TestCshRec::purposeKeptForTheWorkplace()
{
    newMoneyRow(1000, purpose);
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) { QTest::mouseClick(w->btOK_NoFR, Qt::LeftButton); });
    // The result is not checked here; only what persists after the dialog matters.
    show(steps);
    // The dialog is destroyed before the local setting is read. A new dialog must then start with
    // the same purpose preselected.
    w.reset();
    QCOMPARE(LocalSettings().readInteger(QStringLiteral("CshRec"), QStringLiteral("DestPay"), -1), purpose);
    w = std::make_unique<TfrmCshRec>();
    QCOMPARE(NvlInt(w->lcbDestPay->KeyValue()), purpose);
}

void TestCshRec::enterTakesTheReceiptWithTheRegister_data()
{
    QTest::addColumn<bool>("useFR");
    QTest::newRow("register in use: with the receipt") << true;
    QTest::newRow("no register: without") << false;
}

// Enter confirms with the receipt whenever the register is in use, so it is never skipped by
// a cashier who only presses Enter.
void TestCshRec::enterTakesTheReceiptWithTheRegister()
{
    QFETCH(bool, useFR);
    Cfg().cbUseFR = useFR;
    newMoneyRow(1000);
    ModalSteps steps;
    bool receiptShown = false;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->edRecv));
        QTest::keyClick(w->edRecv, Qt::Key_Return);
    });
    // The receipt step is scripted only when the register is in use; receiptShown records whether
    // that step ran.
    if (useFR)
        steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) {
            receiptShown = true;
            QTest::mouseClick(frmFPrn->btCash, Qt::LeftButton);
        });
    QCOMPARE(show(steps), int(mrOk));
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(receiptShown, useFR);
    QCOMPARE(f->calls().contains(QStringLiteral("closeReceipt")), useFR);
}

void TestCshRec::issuedReceiptIsNotIssuedAgain_data()
{
    QTest::addColumn<QString>("note");  // of the repair's payment stored before
    QTest::addColumn<QString>("issued");  // the receipt the dialog names; empty: none
    // Rows cover a receipt named in the Russian note form, in the English form, with an unread
    // number "-", and a note that names no receipt, which leaves the receipt button usable.
    QTest::newRow("a receipt of this workplace") << "№ 3 (01.07.2024); Наличными; Чек ФР № 5"
                                                 << "Чек ФР № 5";
    QTest::newRow("written by an English session") << "Card; Receipt № 12"
                                                   << "Receipt № 12";
    QTest::newRow("its number unread") << "Наличными; Чек ФР № -"
                                       << "Чек ФР № -";
    QTest::newRow("no receipt: a paid note only") << "Наличными"
                                                  << "";
}

// The repair's payment that took its fiscal receipt, then refunded: the money posted again has
// no second receipt on the register, and the dialog says which receipt it has.
void TestCshRec::issuedReceiptIsNotIssuedAgain()
{
    QFETCH(QString, note);
    QFETCH(QString, issued);
    // Inserts a payment of 1000 for this repair carrying the row's note, then its refund of -1000
    // an hour later, so the two stored payments net to zero.
    f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts, Dvc) VALUES ('2024-07-01 10:00:00', 1000, :pNts, :pDvc)"),
              {{QStringLiteral("pNts"), note}, {QStringLiteral("pDvc"), repair}});
    f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Nts, Dvc) VALUES ('2024-07-01 11:00:00', -1000, 'возврат', :pDvc)"),
              {{QStringLiteral("pDvc"), repair}});
    newMoneyRow(1000);
    // Snapshot of the register calls made so far, so the test can show the dialog adds none when a
    // receipt was already issued.
    const QStringList before = f->calls();
    ModalSteps steps;
    steps.then(QStringLiteral("frmCshRec"), [&](QWidget*) {
        QCOMPARE(w->btOK_FR->isEnabled(), issued.isEmpty());
        QVERIFY(w->btOK_NoFR->isEnabled());
        QCOMPARE(w->lbIssuedReceipt->isVisible(), !issued.isEmpty());
        if (!issued.isEmpty())
            QVERIFY2(w->lbIssuedReceipt->text().contains(issued), qPrintable(w->lbIssuedReceipt->text()));
        // A named receipt disables the receipt button, so that case confirms without one.
        QTest::mouseClick(issued.isEmpty() ? w->btOK_FR : w->btOK_NoFR, Qt::LeftButton);
    });
    if (issued.isEmpty())
        steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) { QTest::mouseClick(frmFPrn->btCash, Qt::LeftButton); });
    QCOMPARE(show(steps), int(mrOk));
    QCOMPARE(steps.remaining(), 0);
    if (issued.isEmpty()) {
        QVERIFY(f->calls().contains(QStringLiteral("closeReceipt")));
        return;
    }
    // The register was not touched, and the row's note names no receipt of its own.
    QCOMPARE(f->calls(), before);
    // The row's note was null from newMoneyRow and must stay null.
    QVERIFY(field("Nts").isNull());
}

QTEST_MAIN(TestCshRec)
#include "tst_cshrec.moc"
