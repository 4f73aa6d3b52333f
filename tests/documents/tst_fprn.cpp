// The fiscal receipt window on the emulated register: the buttons show the total or why there is
// nothing to print; a printed receipt gives the payment kind and the receipt's number and is
// recorded as a money row through the main window when asked; a failing register shows its
// error, leaves no money row and ends with Abort; the option is kept for the workplace.
#include "fiscalfixture.h"

#include "controls/wudlodbgrid.h"
#include "coreui/moneyservices.h"
#include "documents/frm_fprn.h"
#include "platform/fiscal/fiscalemulator.h"
#include "platform/formatsettings.h"
#include "widgetwait.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {
// The main window as the receipt window sees it: the page shown and the rows asked for.
class FakeMoneyBridge : public IFPrnMoneyBridge {
public:
    // The page the window asks about; RepairCard unless a test sets another. In
    // cardReceiptRecordedOnTheRepair this default sends the receipt to repairRows.
    TPage page = TPage::RepairCard;
    // Each entry is the receipt text passed to the matching Add…Payment call, so one printed
    // receipt that is recorded adds exactly one entry.
    QStringList repairRows, warehouseRows;
    TPage ShownPage() const override { return page; }
    TOrderFilter ListOrderFilter() const override { return {}; }
    void AddRepairPayment(const QString& receiptText) override { repairRows << receiptText; }
    void AddWarehousePayment(const QString& receiptText) override { warehouseRows << receiptText; }
};
}  // namespace

class TestFPrn : public QObject {
    Q_OBJECT

private:
    // Remade in init for every test function. The window in w is built only after the fixture is
    // configured and the bridge is installed.
    std::unique_ptr<FiscalFixture> f;
    std::unique_ptr<TfrmFPrn> w;
    FakeMoneyBridge bridge;

    // The receipt rows: one line of each amount.
    void setRows(const QList<double>& amounts)
    {
        // Each call lists exactly the given amounts. An empty list, or only zeros, leaves nothing
        // to print.
        f->rdm->ResetReceiptRows();
        for (double amount : amounts) {
            // Each amount is stored as both the line's price and its amount, at quantity 1.0. So
            // {1000, 500} totals 1500.
            const QVariant money = QVariant::fromValue(Currency::fromDouble(amount));
            f->rdm->qrRpt20_0.AppendRecord({QStringLiteral("Ремонт"), 1.0, money, money, QVariant::fromValue(Currency()), 4, 1,
                                            QStringLiteral("Услуга"), 0, QStringLiteral("штука")});
        }
    }
    // Shows the window and clicks a button once it is up; the modal result.
    int printWith(const char* button)
    {
        // The step is queued before ShowModal, because ShowModal does not return until the window
        // closes. It fires once the window named frmFPrn is up.
        ModalSteps steps;
        steps.then(QStringLiteral("frmFPrn"), [button](QWidget* window) {
            QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        });
        return w->ShowModal();
    }
    QString amountText(const QString& kind, const QString& digits) const
    {
        // The expected button text has no space before the ruble sign. Plain spaces in digits
        // become the session's thousand separator: "1 500,00" gives "Наличными
        // 1<separator>500,00₽".
        return kind + QLatin1Char(' ') + QString(digits).replace(QLatin1Char(' '), ThousandSeparator()) + QStringLiteral("₽");
    }

private slots:
    void init()
    {
        f = std::make_unique<FiscalFixture>();
        f->configure();
        // Assigning a fresh bridge resets page to RepairCard and empties both row lists left by
        // the previous test.
        bridge = FakeMoneyBridge();
        SetFPrnMoneyBridge(&bridge);
        w = std::make_unique<TfrmFPrn>();
    }
    void cleanup()
    {
        // Teardown runs in reverse order: the window goes before the bridge is unset and before
        // the fixture is destroyed.
        w.reset();
        SetFPrnMoneyBridge(nullptr);
        f.reset();
    }

    // Each _data slot feeds rows to the slot of the same name defined below.
    void nothingToPrint_data();
    void nothingToPrint();
    void buttonsShowTheTotal();
    void cardReceiptRecordedOnTheRepair();
    void cashReceiptOnTheWarehousePage();
    void mainWindowPagesRecordThePayment_data();
    void mainWindowPagesRecordThePayment();
    void noMoneyRowWhenNotAsked_data();
    void noMoneyRowWhenNotAsked();
    void failingRegister_data();
    void failingRegister();
    void closedWithoutPrinting();
    void linesTheRegisterTakes_data();
    void linesTheRegisterTakes();
    void optionKeptForTheWorkplace();
    void connectedAtStartWhenUsed_data();
    void connectedAtStartWhenUsed();
};

void TestFPrn::nothingToPrint_data()
{
    QTest::addColumn<QList<double>>("amounts");
    // Both rows give a total of zero. The first has no lines; the second has two lines that sum to
    // 0.
    QTest::newRow("no rows") << QList<double>{};
    QTest::newRow("all zero") << QList<double>{0, 0};
}

void TestFPrn::nothingToPrint()
{
    QFETCH(QList<double>, amounts);
    setRows(amounts);
    ModalSteps steps;
    bool seen = false;
    // A failed QCOMPARE here only returns from the lambda. The seen flag checked after ShowModal
    // proves the step ran and passed.
    steps.then(QStringLiteral("frmFPrn"), [&](QWidget* window) {
        for (QPushButton* button : {w->btCash, w->btCard}) {
            QCOMPARE(button->text(), QStringLiteral("Сумма чека должна быть больше нуля."));
            QVERIFY(!button->isEnabled());
        }
        seen = true;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    QCOMPARE(w->ShowModal(), int(mrCancel));
    QVERIFY(seen);
    // An empty call list means the register was never touched when the total is zero.
    QCOMPARE(f->calls(), QStringList());
}

void TestFPrn::buttonsShowTheTotal()
{
    // 1000 + 500 = 1500, shown on both buttons as "1 500,00" in the session's format.
    setRows({1000, 500});
    ModalSteps steps;
    QString cash, card;
    steps.then(QStringLiteral("frmFPrn"), [&](QWidget* window) {
        cash = w->btCash->text();
        card = w->btCard->text();
        QVERIFY(w->btCash->isEnabled() && w->btCard->isEnabled());
        QCOMPARE(w->dbg->model()->rowCount(), 2);
        window->close();
    });
    w->ShowModal();
    QCOMPARE(cash, amountText(QStringLiteral("Наличными"), QStringLiteral("1 500,00")));
    QCOMPARE(card, amountText(QStringLiteral("Безналичными"), QStringLiteral("1 500,00")));
    // Once the window has closed, the rows' cursor is on the first record.
    QCOMPARE(f->rdm->qrRpt20_0.RecNo(), 1);
}

void TestFPrn::cardReceiptRecordedOnTheRepair()
{
    setRows({1500});
    QCOMPARE(printWith("btCard"), int(mrOk));
    QCOMPARE(w->FRDocInfo.PayKind, QStringLiteral("Безналичными"));
    // "7" is the receipt number the emulated register reports. FRDocInfo_ToStr joins the pay kind
    // and this number.
    QCOMPARE(w->FRDocInfo.DocN, QStringLiteral("7"));
    QCOMPARE(w->FRDocInfo_ToStr(), QStringLiteral("Безналичными; Чек ФР № 7"));
    QCOMPARE(bridge.repairRows, QStringList{QStringLiteral("Безналичными; Чек ФР № 7")});
    QVERIFY(bridge.warehouseRows.isEmpty());
    QVERIFY(f->promptTexts().isEmpty());
    // Connected on demand with the workplace's settings, then the receipt paid by card.
    const QList<FiscalJournalEntry> journal = FiscalJournal::read(f->folder);
    QVERIFY(f->calls().contains(QStringLiteral("open")));
    const auto payment =
        std::find_if(journal.cbegin(), journal.cend(), [](const auto& e) { return e.call == QLatin1String("payment"); });
    QVERIFY(payment != journal.cend());
    QCOMPARE(payment->param(QStringLiteral("LIBFPTR_PARAM_PAYMENT_SUM")).toDouble(), 1500.0);
    // The payment type is compared with the emulator's own constant, not with a number written
    // here.
    const FiscalEmulator emulator(f->folder);
    QCOMPARE(payment->param(QStringLiteral("LIBFPTR_PARAM_PAYMENT_TYPE")).toInt(),
             emulator.constant(QStringLiteral("LIBFPTR_PT_ELECTRONICALLY")));
    // The register is last asked for fiscal data, after the payment.
    QCOMPARE(f->calls().last(), QStringLiteral("fnQueryData"));
}

void TestFPrn::cashReceiptOnTheWarehousePage()
{
    setRows({250});
    // The Warehouse page routes the same receipt text to AddWarehousePayment and leaves repairRows
    // empty.
    bridge.page = IFPrnMoneyBridge::TPage::Warehouse;
    QCOMPARE(printWith("btCash"), int(mrOk));
    QCOMPARE(bridge.warehouseRows, QStringList{QStringLiteral("Наличными; Чек ФР № 7")});
    QVERIFY(bridge.repairRows.isEmpty());
}

// Without a bridge of its own the window records the payment through the services the main
// window's pages provide: the repair's money for the list and the card, the document's for the
// warehouse page, none for another page or without a main window.
void TestFPrn::mainWindowPagesRecordThePayment_data()
{
    QTest::addColumn<QString>("shown");  // empty: no main window
    QTest::addColumn<QString>("recorded");
    QTest::newRow("repair list") << "tsDvcLst"
                                 << "repair";
    QTest::newRow("card") << "tsDvc"
                          << "repair";
    QTest::newRow("warehouse") << "tsTMC"
                               << "warehouse";
    QTest::newRow("cash") << "tsCsh"
                          << "";
    QTest::newRow("no main window") << ""
                                    << "";
}

void TestFPrn::mainWindowPagesRecordThePayment()
{
    QFETCH(QString, shown);
    QFETCH(QString, recorded);
    // With no bridge installed, the window falls back to the services registered in Commands.
    SetFPrnMoneyBridge(nullptr);
    QObject pages;
    QStringList rows;
    // An empty shown registers no service at all, which is how the row stands for having no main
    // window.
    if (!shown.isEmpty()) {
        // Each service is tied to the local pages object.
        Commands().Provide(
            Services::ShownMainPage, [&shown] { return shown; }, &pages);
        Commands().Provide(
            Services::AddRepairPayment, [&rows](const QString& text) { rows << QStringLiteral("repair: ") + text; }, &pages);
        Commands().Provide(
            Services::AddWarehousePayment, [&rows](const QString& text) { rows << QStringLiteral("warehouse: ") + text; },
            &pages);
    }
    setRows({250});
    QCOMPARE(printWith("btCash"), int(mrOk));
    // Only pages that record a payment prefix the receipt text with "repair: " or "warehouse: ".
    // For the cash page and with no main window, rows stays empty.
    QCOMPARE(rows, recorded.isEmpty() ? QStringList() : QStringList{recorded + QStringLiteral(": Наличными; Чек ФР № 7")});
}

void TestFPrn::noMoneyRowWhenNotAsked_data()
{
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("page");
    // Every row keeps a page that records no money row except by the option: RepairList with the
    // option cleared or hidden, or Other with the option set.
    QTest::newRow("option cleared") << true << false << int(IFPrnMoneyBridge::TPage::RepairList);
    QTest::newRow("option hidden") << false << true << int(IFPrnMoneyBridge::TPage::RepairList);
    QTest::newRow("another page") << false << false << int(IFPrnMoneyBridge::TPage::Other);
}

void TestFPrn::noMoneyRowWhenNotAsked()
{
    QFETCH(bool, cleared);
    QFETCH(bool, hidden);
    QFETCH(int, page);
    setRows({1500});
    bridge.page = IFPrnMoneyBridge::TPage(page);
    w->cbToManyTab->setVisible(!hidden);
    ModalSteps steps;
    steps.then(QStringLiteral("frmFPrn"), [&](QWidget*) {
        if (cleared)
            QTest::mouseClick(w->cbToManyTab, Qt::LeftButton, {}, QPoint(5, w->cbToManyTab->height() / 2));
        QTest::mouseClick(w->btCash, Qt::LeftButton);
    });
    QCOMPARE(w->ShowModal(), int(mrOk));
    // Clearing the option does not stop the receipt. FRDocInfo is still filled even though no
    // money row is added.
    QCOMPARE(w->cbToManyTab->isChecked(), !cleared);
    QVERIFY(bridge.repairRows.isEmpty());
    QCOMPARE(w->FRDocInfo_ToStr(), QStringLiteral("Наличными; Чек ФР № 7"));
}

void TestFPrn::failingRegister_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("error");
    QTest::newRow("registration fails") << "registration" << 61 << "(-3807): Нет бумаги";
    QTest::newRow("payment fails") << "payment" << 61 << "(-3807): Нет бумаги";
    // Model 57 fails with the model mismatch error before any method runs, so no fault is injected
    // for this row.
    QTest::newRow("another model") << "" << 57 << "(-1): FR model(57) not match.";
}

void TestFPrn::failingRegister()
{
    QFETCH(QString, method);
    QFETCH(int, model);
    QFETCH(QString, error);
    f->configure(model);
    // A fault on one method makes that call fail with code -3807, which gives the error text in
    // the row.
    if (!method.isEmpty())
        f->setFault(method, -3807, QStringLiteral("Нет бумаги"));
    setRows({1500});
    QCOMPARE(printWith("btCash"), int(TfrmFPrn::mrAbort));
    // The one error prompt joins "Ошибка ФР." and the register's error with "\n\r".
    QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Ошибка ФР.\n\r") + error});
    QCOMPARE(f->prompts.first().type, mtError);
    QVERIFY(bridge.repairRows.isEmpty());
    QVERIFY(w->FRDocInfo.PayKind.isEmpty());
    // The window is enabled again after the failure and no pay kind is set.
    QVERIFY(w->isEnabled());
    if (!method.isEmpty()) {
        // A fault after opening a receipt ends in cancelReceipt, so the emulator holds no open
        // receipt. A model mismatch ends in close instead.
        QCOMPARE(f->calls().last(), QStringLiteral("cancelReceipt"));
        QVERIFY(!FiscalEmulatorState::load(f->folder).receiptOpen);
    } else {
        QCOMPARE(f->calls().last(), QStringLiteral("close"));
    }
}

void TestFPrn::closedWithoutPrinting()
{
    setRows({1500});
    ModalSteps steps;
    steps.then(QStringLiteral("frmFPrn"), [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    QCOMPARE(w->ShowModal(), int(mrCancel));
    // Closing with Escape before any button press never opens a receipt.
    QVERIFY(!f->calls().contains(QStringLiteral("openReceipt")));
}

void TestFPrn::optionKeptForTheWorkplace()
{
    w->cbToManyTab->setChecked(false);
    // Destroying the window writes the cleared option. The read below would give true if nothing
    // had been written.
    w.reset();
    QCOMPARE(LocalSettings().readBool(QStringLiteral("FPrn"), QStringLiteral("ToManyTab"), true), false);
    w = std::make_unique<TfrmFPrn>();
    QVERIFY(!w->cbToManyTab->isChecked());

    // Without the register the option is neither read nor written.
    Cfg().cbUseFR = false;
    // With cbUseFR false, this new window ignores the stored false and stays checked. Replacing
    // the previous window here also writes nothing.
    w = std::make_unique<TfrmFPrn>();
    QVERIFY(w->cbToManyTab->isChecked());
    w.reset();
    QCOMPARE(LocalSettings().readBool(QStringLiteral("FPrn"), QStringLiteral("ToManyTab"), true), false);
}

void TestFPrn::connectedAtStartWhenUsed_data()
{
    QTest::addColumn<bool>("useFR");
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("open");
    QTest::newRow("used") << true << 61 << true;
    QTest::newRow("not used") << false << 61 << false;
    // A mismatched model leaves the driver closed without any prompt, yet open is still called.
    QTest::newRow("used, another model: nothing said") << true << 57 << false;
}

void TestFPrn::connectedAtStartWhenUsed()
{
    QFETCH(bool, useFR);
    QFETCH(int, model);
    f->configure(model);
    Cfg().cbUseFR = useFR;
    Cfg().lcbFRMdl = 0;
    ConnectFRAtStart();
    // QTEST takes the expected value from the row's "open" column.
    QTEST(FRDrv() != nullptr && FRDrv()->IsOpened(), "open");
    // open is attempted only when the register is in use, whatever the model.
    QCOMPARE(f->calls().contains(QStringLiteral("open")), useFR);
    QVERIFY(f->prompts.isEmpty());
}

// The lines of a receipt reach the register in a form it takes: a price that looks whole but
// times the quantity is not the line's amount (0.33 for 150.5 units, 49.66) is sold as one item
// of the amount, and a money row with a fraction of a kopeck sells whole kopecks.
void TestFPrn::linesTheRegisterTakes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("registeredPrice");
    QTest::addColumn<double>("registeredQuantity");
    // 150.5 × 0.33 = 49.665, but the register gets a single item priced 49.66 at quantity 1.
    QTest::newRow("150.5 units at 0.33") << 1 << 49.66 << 1.0;
    // A cash row of 10.005 reaches the register as 10.00.
    QTest::newRow("a money row of 10.005") << 3 << 10.0 << 1.0;
}

void TestFPrn::linesTheRegisterTakes()
{
    QFETCH(int, mode);
    QFETCH(double, registeredPrice);
    int key = 0;
    if (mode == 1) {
        // Mode 1 prepares the receipt from the repair's write-off; mode 3 prepares it from the Csh
        // row whose key insert returns.
        key = f->newRepair();
        f->writeOff(key, QStringLiteral("Кабель"), f->pieces, 150.5, 0.33);
    } else {
        key = f->insert(QStringLiteral("INSERT INTO Csh (Dt, Amt) VALUES ('2025-05-20 10:00:00', 10.005)"));
    }
    QString error;
    Currency total;
    // The rows are reset first, so the register gets only the lines FRData_Prepare adds.
    f->rdm->ResetReceiptRows();
    f->rdm->FRData_Prepare(mode, key, f->rdm->qrRpt20_0, &total, false, error);
    QCOMPARE(error, QString());
    // The prepared total must already be the amount the register will take: 49.66 or 10.0.
    QCOMPARE(total.toDouble(), registeredPrice);
    QCOMPARE(printWith("btCash"), int(mrOk));
    QVERIFY2(f->promptTexts().isEmpty(), qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
    const QList<FiscalJournalEntry> journal = FiscalJournal::read(f->folder);
    const auto line =
        std::find_if(journal.cbegin(), journal.cend(), [](const auto& e) { return e.call == QLatin1String("registration"); });
    QVERIFY(line != journal.cend());
    // The journal's registration holds the price and quantity actually sent to the register.
    QTEST(line->param(QStringLiteral("LIBFPTR_PARAM_PRICE")).toDouble(), "registeredPrice");
    QTEST(line->param(QStringLiteral("LIBFPTR_PARAM_QUANTITY")).toDouble(), "registeredQuantity");
    const auto payment =
        std::find_if(journal.cbegin(), journal.cend(), [](const auto& e) { return e.call == QLatin1String("payment"); });
    QVERIFY(payment != journal.cend());
    // The paid sum equals the single item's price, so the receipt balances.
    QCOMPARE(payment->param(QStringLiteral("LIBFPTR_PARAM_PAYMENT_SUM")).toDouble(), registeredPrice);
}

QTEST_MAIN(TestFPrn)
#include "tst_fprn.moc"
