// The emulated fiscal register: its constants, connection, shift, receipt state, document
// counter, faults and the journal it keeps in its folder.
#include "platform/fiscal/fiscalemulator.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// A register in a fresh folder, connected on COM4.
struct Register {
    // Writes the configuration into the fresh folder before connecting, because the emulator takes
    // its model, format version and faults from that folder. A default-constructed config gives
    // the defaults of FiscalEmulatorConfig.
    explicit Register(const FiscalEmulatorConfig& config = {})
    {
        config.save(dir.path());
        connect();
    }
    // Builds a new emulator on the same folder, which destroys any earlier one, and opens it on
    // COM4 at 115200 baud. stateOutlivesTheConnection calls it again to reconnect. A failing
    // QCOMPARE here marks the test failed but returns only from connect.
    void connect()
    {
        fr = std::make_unique<FiscalEmulator>(dir.path());
        fr->setSingleSetting(c("LIBFPTR_SETTING_PORT"), QString::number(c("LIBFPTR_PORT_COM")));
        fr->setSingleSetting(c("LIBFPTR_SETTING_COM_FILE"), QStringLiteral("COM4"));
        fr->setSingleSetting(c("LIBFPTR_SETTING_BAUDRATE"), QString::number(c("LIBFPTR_PORT_BR_115200")));
        // The three settings take effect only here. The journal records them together under this
        // call, not under each setSingleSetting.
        fr->applySingleSettings();
        QCOMPARE(fr->open(), 0);
    }
    // Looks a driver constant up by name. An unknown name throws EFiscalDriverError, so a misspelt
    // name fails the test instead of passing a zero. Needs fr, so it works only after connect.
    int c(const char* name) const { return fr->constant(QLatin1String(name)); }
    // Sets the sell receipt type, which openReceipt consumes. Like the other helpers it returns
    // the driver's result: 0 on success, -1 on failure with errorCode set.
    int openReceipt()
    {
        fr->setParam(c("LIBFPTR_PARAM_RECEIPT_TYPE"), c("LIBFPTR_RT_SELL"));
        return fr->openReceipt();
    }
    // Sets name, price, quantity and a no-VAT tax type, then registers one position. Under format
    // version 1.2 a position without the measure unit tag is refused with ErrMissingParam, so
    // withUnit adds that tag with value 0.
    int registration(const QString& name, double price, double quantity, bool withUnit = false)
    {
        fr->setParam(c("LIBFPTR_PARAM_COMMODITY_NAME"), name);
        fr->setParam(c("LIBFPTR_PARAM_PRICE"), price);
        fr->setParam(c("LIBFPTR_PARAM_QUANTITY"), quantity);
        if (withUnit)
            fr->setParam(FiscalTag::MeasureUnit, 0);
        fr->setParam(c("LIBFPTR_PARAM_TAX_TYPE"), c("LIBFPTR_TAX_NO"));
        return fr->registration();
    }
    int payment(double sum)
    {
        fr->setParam(c("LIBFPTR_PARAM_PAYMENT_TYPE"), c("LIBFPTR_PT_CASH"));
        fr->setParam(c("LIBFPTR_PARAM_PAYMENT_SUM"), sum);
        return fr->payment();
    }
    // Runs a whole sale: open, one position named Item, cash paid at exactly price × quantity,
    // then close. Each step runs only if the one before returned 0, and the first non-zero result
    // is returned. For example, a failing payment returns -1 and leaves the receipt open.
    int sell(double price, double quantity)
    {
        int r = openReceipt();
        if (r == 0)
            r = registration(QStringLiteral("Item"), price, quantity);
        if (r == 0)
            r = payment(price * quantity);
        return r == 0 ? fr->closeReceipt() : r;
    }
    int closeShift()
    {
        fr->setParam(c("LIBFPTR_PARAM_REPORT_TYPE"), c("LIBFPTR_RT_CLOSE_SHIFT"));
        return fr->report();
    }
    // Asks the fiscal storage for its last receipt and returns that document's number. It returns
    // -1 only when the query itself fails, so 0 means no receipt has been closed yet.
    int lastReceiptNumber()
    {
        fr->setParam(c("LIBFPTR_PARAM_FN_DATA_TYPE"), c("LIBFPTR_FNDT_LAST_RECEIPT"));
        if (fr->fnQueryData() != 0)
            return -1;
        return fr->getParamInt(c("LIBFPTR_PARAM_DOCUMENT_NUMBER"));
    }
    // Reads the state the emulator stores in its folder rather than asking the driver object, so
    // it stays valid across close and reconnect.
    FiscalEmulatorState state() const { return FiscalEmulatorState::load(dir.path()); }
    QList<FiscalJournalEntry> journal() const { return FiscalJournal::read(dir.path()); }

    // Declared before fr, so the folder exists when the constructor uses it and is removed only
    // after the emulator has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<FiscalEmulator> fr;
};

// A config with only the model and format version set; every other field keeps its default.
FiscalEmulatorConfig configWith(int model, const QString& ffd)
{
    FiscalEmulatorConfig config;
    config.model = model;
    config.ffd = ffd;
    return config;
}

}  // namespace

class TestFiscalEmulator : public QObject {
    Q_OBJECT

private slots:
    void constantsAreLookedUpByName();
    void connectionSettingsAreChecked_data();
    void connectionSettingsAreChecked();
    void callsNeedAnOpenConnection();
    void reportsModelAndFormatVersionOfItsConfiguration_data();
    void reportsModelAndFormatVersionOfItsConfiguration();
    void firstReceiptOpensTheShiftAndTheReportClosesIt();
    void oneReceiptAtATime();
    void receiptClosesOnlyWhenPaid();
    void positionChecks_data();
    void positionChecks();
    void journalHoldsEachCallWithTheParametersSetBeforeIt();
    void faultsAreInjectedPerMethodAndSwitchedOffAgain();
    void stateOutlivesTheConnection();
};

// Baud rate constants equal the rate itself, and distinct names give distinct values. An unknown
// name throws rather than returning a value.
void TestFiscalEmulator::constantsAreLookedUpByName()
{
    QTemporaryDir dir;
    FiscalEmulator fr(dir.path());
    QCOMPARE(fr.constant(QStringLiteral("LIBFPTR_PORT_BR_9600")), 9600);
    QVERIFY(fr.constant(QStringLiteral("LIBFPTR_PARAM_PRICE")) > 2108);  // above the tag numbers
    QVERIFY(fr.constant(QStringLiteral("LIBFPTR_TAX_VAT20")) != fr.constant(QStringLiteral("LIBFPTR_TAX_VAT10")));
    QVERIFY_THROWS_EXCEPTION(EFiscalDriverError, fr.constant(QStringLiteral("LIBFPTR_NO_SUCH_THING")));
}

// COM1 through COM256 open. COM0, COM257 and an empty port name fail with ErrNoConnection.
void TestFiscalEmulator::connectionSettingsAreChecked_data()
{
    QTest::addColumn<QString>("comFile");
    QTest::addColumn<QString>("baudRateName");
    QTest::addColumn<int>("error");
    QTest::newRow("COM1 9600") << "COM1"
                               << "LIBFPTR_PORT_BR_9600" << 0;
    QTest::newRow("COM256 921600") << "COM256"
                                   << "LIBFPTR_PORT_BR_921600" << 0;
    QTest::newRow("COM0") << "COM0"
                          << "LIBFPTR_PORT_BR_9600" << int(FiscalEmulator::ErrNoConnection);
    QTest::newRow("COM257") << "COM257"
                            << "LIBFPTR_PORT_BR_9600" << int(FiscalEmulator::ErrNoConnection);
    QTest::newRow("no port") << ""
                             << "LIBFPTR_PORT_BR_9600" << int(FiscalEmulator::ErrNoConnection);
    // An empty rate name makes the test pass 1234, which is no known baud rate and fails with
    // ErrInvalidParam.
    QTest::newRow("odd rate") << "COM3"
                              << "" << int(FiscalEmulator::ErrInvalidParam);
}

// In every row applySingleSettings succeeds; a bad port or rate shows up only when open is called.
// On failure open returns non-zero, the connection stays closed and errorDescription is filled. On
// success the description is empty.
void TestFiscalEmulator::connectionSettingsAreChecked()
{
    QFETCH(QString, comFile);
    QFETCH(QString, baudRateName);
    QFETCH(int, error);
    QTemporaryDir dir;
    FiscalEmulator fr(dir.path());
    auto c = [&](const char* name) { return fr.constant(QLatin1String(name)); };
    fr.setSingleSetting(c("LIBFPTR_SETTING_PORT"), QString::number(c("LIBFPTR_PORT_COM")));
    fr.setSingleSetting(c("LIBFPTR_SETTING_COM_FILE"), comFile);
    fr.setSingleSetting(c("LIBFPTR_SETTING_BAUDRATE"),
                        baudRateName.isEmpty() ? QStringLiteral("1234") : QString::number(fr.constant(baudRateName)));
    QCOMPARE(fr.applySingleSettings(), 0);
    QCOMPARE(fr.open() == 0, error == 0);
    QCOMPARE(fr.errorCode(), error);
    QCOMPARE(fr.isOpened(), error == 0);
    QCOMPARE(fr.errorDescription().isEmpty(), error == 0);
}

// After close every command returns -1 with ErrNotOpened and changes nothing stored: no shift
// opens and the document counter stays at 0.
void TestFiscalEmulator::callsNeedAnOpenConnection()
{
    Register r;
    QCOMPARE(r.fr->close(), 0);
    QVERIFY(!r.fr->isOpened());
    QCOMPARE(r.openReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrNotOpened));
    QCOMPARE(r.closeShift(), -1);
    QVERIFY(!r.state().shiftOpen);
    QCOMPARE(r.state().documentNumber, 0);
}

void TestFiscalEmulator::reportsModelAndFormatVersionOfItsConfiguration_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QString>("ffd");
    QTest::addColumn<QString>("ffdConstant");
    QTest::newRow("30F, 1.05") << 61 << "1.05"
                               << "LIBFPTR_FFD_1_0_5";
    QTest::newRow("25F, 1.2") << 57 << "1.2"
                              << "LIBFPTR_FFD_1_2";
    QTest::newRow("27F, 1.0") << 87 << "1.0"
                              << "LIBFPTR_FFD_1_0";
    QTest::newRow("1F, 1.1") << 93 << "1.1"
                             << "LIBFPTR_FFD_1_1";
    QTest::newRow("unknown version") << 78 << "2.0"
                                     << "LIBFPTR_FFD_UNKNOWN";
}

// The status query answers the configured model. The fiscal storage query answers the format
// constant matching the configured version string, and an unknown string such as 2.0 maps to
// LIBFPTR_FFD_UNKNOWN.
void TestFiscalEmulator::reportsModelAndFormatVersionOfItsConfiguration()
{
    QFETCH(int, model);
    QFETCH(QString, ffd);
    QFETCH(QString, ffdConstant);
    Register r(configWith(model, ffd));
    r.fr->setParam(r.c("LIBFPTR_PARAM_DATA_TYPE"), r.c("LIBFPTR_DT_STATUS"));
    QCOMPARE(r.fr->queryData(), 0);
    QCOMPARE(r.fr->getParamInt(r.c("LIBFPTR_PARAM_MODEL")), model);
    r.fr->setParam(r.c("LIBFPTR_PARAM_FN_DATA_TYPE"), r.c("LIBFPTR_FNDT_FFD_VERSIONS"));
    QCOMPARE(r.fr->fnQueryData(), 0);
    QCOMPARE(r.fr->getParamInt(r.c("LIBFPTR_PARAM_FFD_VERSION")), r.fr->constant(ffdConstant));
    // A query without its data type answers nothing.
    QCOMPARE(r.fr->queryData(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrMissingParam));
    // The failed query leaves no answer behind either, so the model read after it is 0.
    QCOMPARE(r.fr->getParamInt(r.c("LIBFPTR_PARAM_MODEL")), 0);
}

void TestFiscalEmulator::firstReceiptOpensTheShiftAndTheReportClosesIt()
{
    Register r;
    QCOMPARE(r.closeShift(), -1);  // nothing to close yet
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrShiftClosed));

    // The first sale opens shift 1 by itself; no separate shift-opening call is needed.
    QCOMPARE(r.sell(10, 2), 0);
    FiscalEmulatorState s = r.state();
    QVERIFY(s.shiftOpen);
    QCOMPARE(s.shiftNumber, 1);
    QCOMPARE(s.documentNumber, 2);  // the shift's opening report and the receipt
    QCOMPARE(r.lastReceiptNumber(), 2);

    // A sale inside an open shift adds no report, so its receipt takes the next number, 3.
    QCOMPARE(r.sell(5, 1), 0);
    QCOMPARE(r.lastReceiptNumber(), 3);
    // Closing the shift is itself a document and takes number 4.
    QCOMPARE(r.closeShift(), 0);
    s = r.state();
    QVERIFY(!s.shiftOpen);
    QCOMPARE(s.documentNumber, 4);

    // The next sale opens shift 2 with a report numbered 5, so its receipt is 6.
    QCOMPARE(r.sell(1, 1), 0);
    s = r.state();
    QVERIFY(s.shiftOpen);
    QCOMPARE(s.shiftNumber, 2);
    QCOMPARE(r.lastReceiptNumber(), 6);
}

// Only one receipt may be open at a time. While it is, a second openReceipt and the shift report
// both fail with ErrReceiptOpen. Cancelling closes it, and cancelling or registering with no open
// receipt fails with ErrNoReceipt.
void TestFiscalEmulator::oneReceiptAtATime()
{
    Register r;
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.openReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrReceiptOpen));
    QCOMPARE(r.closeShift(), -1);  // not while a receipt is open
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrReceiptOpen));
    QCOMPARE(r.fr->cancelReceipt(), 0);
    QVERIFY(!r.state().receiptOpen);
    QCOMPARE(r.fr->cancelReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrNoReceipt));
    QCOMPARE(r.registration(QStringLiteral("X"), 1, 1), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrNoReceipt));
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.lastReceiptNumber(), 0);  // a cancelled receipt is no receipt
}

// A receipt with no positions cannot close (ErrEmptyReceipt).
void TestFiscalEmulator::receiptClosesOnlyWhenPaid()
{
    Register r;
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.fr->closeReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrEmptyReceipt));
    QCOMPARE(r.registration(QStringLiteral("A"), 0.1, 3), 0);
    QCOMPARE(r.registration(QStringLiteral("B"), 9.5, 3), 0);
    // 0.1 × 3 + 9.5 × 3 = 28.8, which the state holds as raw 288000, that is ten thousand raw
    // units per unit.
    QCOMPARE(r.state().receiptTotal, Currency::fromRaw(288000));
    // 28.79 is one hundredth short of the total, so closing fails with ErrNotPaid and the receipt
    // stays open. Paying the missing 0.01 lets it close.
    QCOMPARE(r.payment(28.79), 0);
    QCOMPARE(r.fr->closeReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrNotPaid));
    QVERIFY(r.state().receiptOpen);
    QCOMPARE(r.payment(0.01), 0);
    QCOMPARE(r.fr->closeReceipt(), 0);
    QVERIFY(!r.state().receiptOpen);
}

// Every row uses model 61 and differs only in format version and position data. An empty name is a
// missing parameter, and a negative price or zero quantity is an invalid one. Format 1.2 demands
// the measure unit that 1.05 does not.
void TestFiscalEmulator::positionChecks_data()
{
    QTest::addColumn<QString>("ffd");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("withUnit");
    QTest::addColumn<int>("error");
    QTest::newRow("plain") << "1.05"
                           << "A" << 9.5 << 3.0 << false << 0;
    QTest::newRow("no name") << "1.05"
                             << "" << 9.5 << 3.0 << false << int(FiscalEmulator::ErrMissingParam);
    QTest::newRow("negative price") << "1.05"
                                    << "A" << -1.0 << 1.0 << false << int(FiscalEmulator::ErrInvalidParam);
    QTest::newRow("zero quantity") << "1.05"
                                   << "A" << 1.0 << 0.0 << false << int(FiscalEmulator::ErrInvalidParam);
    QTest::newRow("1.2 without unit") << "1.2"
                                      << "A" << 1.0 << 1.0 << false << int(FiscalEmulator::ErrMissingParam);
    QTest::newRow("1.2 with unit") << "1.2"
                                   << "A" << 1.0 << 1.0 << true << 0;
}

void TestFiscalEmulator::positionChecks()
{
    QFETCH(QString, ffd);
    QFETCH(QString, name);
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(bool, withUnit);
    QFETCH(int, error);
    Register r(configWith(61, ffd));
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.registration(name, price, quantity, withUnit), error == 0 ? 0 : -1);
    QCOMPARE(r.fr->errorCode(), error);
    // A refused position is not counted, so positions stays 0.
    QCOMPARE(r.state().positions, error == 0 ? 1 : 0);
}

// Each journal entry holds the call name, its result, error code and description, and the
// parameters set since the previous call. Tag parameters appear under their decimal tag number, as
// 1021 and 1203 here. Driver parameters and settings appear under their constant names.
void TestFiscalEmulator::journalHoldsEachCallWithTheParametersSetBeforeIt()
{
    Register r;
    r.fr->setParam(FiscalTag::CashierName, QStringLiteral("Иванов И.И."));
    // An empty value still counts as set: the entry keeps the key with an empty string.
    r.fr->setParam(FiscalTag::CashierInn, QString());
    QCOMPARE(r.fr->operatorLogin(), 0);
    QCOMPARE(r.fr->operatorLogin(), -1);  // the parameters went with the call before
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrMissingParam));
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.registration(QStringLiteral("Винт \"M3\""), 0.1, 3), 0);

    const QList<FiscalJournalEntry> journal = r.journal();
    QStringList calls;
    for (const FiscalJournalEntry& e : journal)
        calls << e.call;
    // Settings are recorded under applySingleSettings, and a failed call is journaled just like a
    // successful one.
    QCOMPARE(calls,
             (QStringList{"applySingleSettings", "open", "operatorLogin", "operatorLogin", "openReceipt", "registration"}));
    QCOMPARE(journal[0].param("LIBFPTR_SETTING_COM_FILE").toString(), QStringLiteral("COM4"));
    // Only the two cashier tags were set before the first login, so its entry holds exactly those.
    QCOMPARE(journal[2].params.size(), 2);
    QCOMPARE(journal[2].param("1021").toString(), QStringLiteral("Иванов И.И."));
    QVERIFY(journal[2].hasParam("1203"));
    QCOMPARE(journal[2].param("1203").toString(), QString());
    QCOMPARE(journal[3].result, -1);
    QCOMPARE(journal[3].errorCode, int(FiscalEmulator::ErrMissingParam));
    QVERIFY(!journal[3].errorDescription.isEmpty());
    QCOMPARE(journal[3].params.size(), 0);
    const FiscalJournalEntry& position = journal[5];
    // Parameters keep the order they were set in Register::registration, with the commodity name
    // first. The receipt type set earlier went into the openReceipt entry instead.
    QCOMPARE(position.params[0].first, QStringLiteral("LIBFPTR_PARAM_COMMODITY_NAME"));
    QCOMPARE(position.param("LIBFPTR_PARAM_COMMODITY_NAME").toString(), QStringLiteral("Винт \"M3\""));
    QCOMPARE(position.param("LIBFPTR_PARAM_PRICE").toDouble(), 0.1);
    QCOMPARE(position.param("LIBFPTR_PARAM_QUANTITY").toDouble(), 3.0);
    QCOMPARE(position.param("LIBFPTR_PARAM_TAX_TYPE").toInt(), r.c("LIBFPTR_TAX_NO"));
    // State reads are not journaled.
    r.fr->isOpened();
    r.fr->errorCode();
    r.fr->getParamInt(r.c("LIBFPTR_PARAM_MODEL"));
    QCOMPARE(r.journal().size(), journal.size());
}

// Faults live in the folder's configuration, keyed by method name with an error code and
// description. That is why they can be saved while a connection is open.
void TestFiscalEmulator::faultsAreInjectedPerMethodAndSwitchedOffAgain()
{
    Register r;
    FiscalEmulatorConfig config = FiscalEmulatorConfig::load(r.dir.path());
    config.faults.insert(QStringLiteral("payment"), {175, QStringLiteral("Нет бумаги")});
    QVERIFY(config.save(r.dir.path()));

    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.registration(QStringLiteral("A"), 2, 1), 0);
    // The faulty payment returns -1 and reports the configured code and description.
    QCOMPARE(r.payment(2), -1);
    QCOMPARE(r.fr->errorCode(), 175);
    QCOMPARE(r.fr->errorDescription(), QStringLiteral("Нет бумаги"));
    const FiscalJournalEntry failed = r.journal().last();
    QCOMPARE(failed.call, QStringLiteral("payment"));
    QCOMPARE(failed.errorCode, 175);
    QCOMPARE(failed.errorDescription, QStringLiteral("Нет бумаги"));
    QCOMPARE(failed.param("LIBFPTR_PARAM_PAYMENT_SUM").toDouble(), 2.0);
    // The failed payment adds nothing to the paid sum, which stays a default Currency.
    QCOMPARE(r.state().receiptPaid, Currency());

    // Clearing the faults and saving again switches the failure off.
    config.faults.clear();
    QVERIFY(config.save(r.dir.path()));
    QCOMPARE(r.payment(2), 0);  // read again at the next call, on the same connection
    QCOMPARE(r.fr->errorCode(), 0);
    QCOMPARE(r.fr->closeReceipt(), 0);
}

// The shift, counter and open receipt are kept in the folder, so a new driver object sees them.
void TestFiscalEmulator::stateOutlivesTheConnection()
{
    Register r;
    QCOMPARE(r.sell(3, 1), 0);
    QCOMPARE(r.openReceipt(), 0);
    QCOMPARE(r.fr->close(), 0);
    r.connect();  // a new driver object on the same folder: the register remembers
    QCOMPARE(r.lastReceiptNumber(), 2);
    // The receipt left open before close still blocks a new one until it is cancelled.
    QCOMPARE(r.openReceipt(), -1);
    QCOMPARE(r.fr->errorCode(), int(FiscalEmulator::ErrReceiptOpen));
    QCOMPARE(r.fr->cancelReceipt(), 0);
    // The shift is still open and the cancelled receipt took no number, so this receipt gets 3.
    QCOMPARE(r.sell(3, 1), 0);
    QCOMPARE(r.lastReceiptNumber(), 3);
}

QTEST_GUILESS_MAIN(TestFiscalEmulator)
#include "tst_fiscalemulator.moc"
