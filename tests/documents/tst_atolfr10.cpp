// The fiscal register's driver wrapper against the emulated register: connection and model
// check, row checks, the receipt's calls in their order, failures that cancel the receipt,
// shift closing and the last document number. Everything is read back from the register's
// journal and state.
#include "documents/atolfr10.h"
#include "platform/dataset/memdataset.h"
#include "platform/fiscal/fiscalemulator.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One receipt line as receiptRows writes it. The amount is given apart from price × quantity so
// that rows can make the two disagree. kind goes to Tp and discount to DscSum.
struct Row {
    QString name;
    double price;
    double quantity;
    double amount;
    QVariant unit = 0;  // the register's measure unit code; Null for none
    int kind = 1;
    double discount = 0;
};

// Builds one record per Row and leaves the dataset on its first record. Money fields are stored as
// Currency. Leaving out the DscSum field makes the wrapper fail when it reaches the discount of
// the first position.
std::unique_ptr<TMemDataSet> receiptRows(const QList<Row>& rows, bool withDiscountField = true)
{
    auto ds = std::make_unique<TMemDataSet>(QStringLiteral("qrRpt20_0"));
    ds->AddField(QStringLiteral("Nm"), ftString, 1020);
    ds->AddField(QStringLiteral("Qnt"), ftFloat);
    ds->AddField(QStringLiteral("Prc"), ftCurrency);
    ds->AddField(QStringLiteral("Amt"), ftCurrency);
    if (withDiscountField)
        ds->AddField(QStringLiteral("DscSum"), ftCurrency);
    ds->AddField(QStringLiteral("Tp"), ftInteger);
    ds->AddField(QStringLiteral("MsrUnt"), ftInteger);
    ds->CreateDataSet();
    for (const Row& r : rows) {
        // Values follow the field order: name, quantity, price, amount, then the discount only
        // when its field exists, then kind and unit.
        QVariantList values{r.name, r.quantity, QVariant::fromValue(Currency::fromDouble(r.price)),
                            QVariant::fromValue(Currency::fromDouble(r.amount))};
        if (withDiscountField)
            values << QVariant::fromValue(Currency::fromDouble(r.discount));
        values << r.kind << r.unit;
        ds->AppendRecord(values);
    }
    ds->First();
    return ds;
}

QStringList callsOf(const QList<FiscalJournalEntry>& journal)
{
    QStringList calls;
    for (const FiscalJournalEntry& e : journal)
        calls << e.call;
    return calls;
}

QStringList paramNames(const FiscalJournalEntry& entry)
{
    QStringList names;
    for (const auto& [name, value] : entry.params)
        names << name;
    return names;
}

const QString Cashier = QStringLiteral("Иванова А.П.");

}  // namespace

// Each test gets a fresh temporary folder for the emulated register and frees the driver
// afterwards, so no journal, state or connection carries over between tests.
class TestAtolFR10 : public QObject {
    Q_OBJECT

private:
    // The register's folder, configured, and the wrapper connected with the settings.
    QString connect(int model = 61, const QString& ffd = QStringLiteral("1.05"), TFRSettings settings = {})
    {
        // The model and format version are written before ConnectFR, so the emulated register
        // answers the connection with them.
        FiscalEmulatorConfig config = FiscalEmulatorConfig::load(m_dir->path());
        config.model = model;
        config.ffd = ffd;
        config.save(m_dir->path());
        QString error;
        ConnectFR(settings, error);
        // This is the journal length right after connecting; journal() skips these entries, so
        // each test sees only its own calls.
        m_connected = FiscalJournal::read(m_dir->path()).size();
        return error;
    }
    void setFault(const QString& method, int code, const QString& text)
    {
        FiscalEmulatorConfig config = FiscalEmulatorConfig::load(m_dir->path());
        // Earlier faults are cleared, so at most one method fails at a time, and an empty method
        // name leaves none failing.
        config.faults.clear();
        if (!method.isEmpty())
            config.faults.insert(method, {code, text});
        QVERIFY(config.save(m_dir->path()));
    }
    QString print(TDataSet& rows, int taxSystem = 0, int taxType = 3, int paymentType = 0, int direction = 0,
                  const QString& cashier = Cashier)
    {
        // A marker value, so a call that never sets error is seen as "untouched" rather than as
        // success.
        QString error = QStringLiteral("untouched");
        // The 4 passed here is the value receiptCallsInTheirOrder later reads back from tag 1214.
        PrintReceipt(FRDrv(), taxSystem, taxType, paymentType, rows, direction, cashier, 4, error);
        return error;
    }
    // The calls since the connection.
    QList<FiscalJournalEntry> journal() const { return FiscalJournal::read(m_dir->path()).mid(m_connected); }
    FiscalEmulatorState state() const { return FiscalEmulatorState::load(m_dir->path()); }
    int constant(const char* name) const { return FiscalEmulator(m_dir->path()).constant(QLatin1String(name)); }
    int lastDocNumber()
    {
        int number = -1;
        QString error;
        GetLastDocNumber(FRDrv(), number, error);
        // QCOMPARE returns from the function it sits in. Inside the lambda it leaves only the
        // lambda, so this int function still returns the number after recording a failure.
        [&] { QCOMPARE(error, QString()); }();
        return number;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    qsizetype m_connected = 0;

private slots:
    // With the C locale, amounts in error texts read as 9.49. rowChecks sets ru_RU for one row,
    // and cleanup puts C back.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Points the driver at the new folder before any test connects.
        SetFiscalDriverFolder(m_dir->path());
    }
    void cleanup()
    {
        // After this FRDrv() is null again, which nothingWorksBeforeConnecting depends on.
        FreeFRDrv();
        QLocale::setDefault(QLocale::c());
    }

    void modelCheck_data();
    void modelCheck();
    void connectionSettings_data();
    void connectionSettings();
    void connectionFailures_data();
    void connectionFailures();
    void nothingWorksBeforeConnecting();
    void closeShiftLogsInAndReports();
    void rowChecks_data();
    void rowChecks();
    void indexOutsideItsTable_data();
    void indexOutsideItsTable();
    void receiptCallsInTheirOrder_data();
    void receiptCallsInTheirOrder();
    void receiptWithoutCashierSkipsTheLogin();
    void failureCancelsTheReceipt_data();
    void failureCancelsTheReceipt();
    void ffd12RowWithoutUnitOpensNothing();
    void exceptionCancelsTheReceipt();
    void listTables();
};

void TestAtolFR10::modelCheck_data()
{
    QTest::addColumn<int>("registerModel");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("error");
    // Chosen indexes follow FRModels: 0 is 30Ф (61), 1 is 15Ф (78), 3 is 25Ф (57) and 4 is 27Ф
    // (87). A register of 57 against index 0, which expects 61, fails with the register's model in
    // the text. Indexes -1 and 5 lie outside the list and fall back to 61, which matches a 30Ф.
    QTest::newRow("25F while 30F chosen") << 57 << 0 << "(-1): FR model(57) not match.";
    QTest::newRow("25F chosen") << 57 << 3 << "";
    QTest::newRow("30F, nothing chosen") << 61 << -1 << "";
    QTest::newRow("30F, unknown index") << 61 << 5 << "";
    QTest::newRow("1F while 15F chosen") << 93 << 1 << "(-1): FR model(93) not match.";
    QTest::newRow("27F chosen") << 87 << 4 << "";
}

void TestAtolFR10::modelCheck()
{
    QFETCH(int, registerModel);
    QFETCH(int, chosen);
    QFETCH(QString, error);
    TFRSettings settings;
    settings.Mdl = chosen;
    QCOMPARE(connect(registerModel, QStringLiteral("1.05"), settings), error);
    QVERIFY(FRDrv());
    // On a mismatch the wrapper still exists but is left closed.
    QCOMPARE(FRDrv()->IsOpened(), error.isEmpty());
    const QList<FiscalJournalEntry> all = FiscalJournal::read(m_dir->path());
    // Settings are applied, the port opened and the model queried before anything else; a mismatch
    // ends the journal with close.
    QCOMPARE(callsOf(all).mid(0, 3), (QStringList{"applySingleSettings", "open", "queryData"}));
    QCOMPARE(all.last().call, error.isEmpty() ? QStringLiteral("queryData") : QStringLiteral("close"));
}

void TestAtolFR10::connectionSettings_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("speedIndex");
    QTest::addColumn<QString>("comFile");
    QTest::addColumn<QString>("baudRate");
    // Speed indexes follow FRPortSpeeds: 0 is 1200, 3 is 9600 and 10 is 921600. Index 11 is past
    // the eleven entries and falls back to 1200. The port number becomes "COM" followed by the
    // number.
    QTest::newRow("default") << 4 << 0 << "COM4"
                             << "LIBFPTR_PORT_BR_1200";
    QTest::newRow("9600") << 1 << 3 << "COM1"
                          << "LIBFPTR_PORT_BR_9600";
    QTest::newRow("921600") << 256 << 10 << "COM256"
                            << "LIBFPTR_PORT_BR_921600";
    QTest::newRow("speed out of list") << 7 << 11 << "COM7"
                                       << "LIBFPTR_PORT_BR_1200";
}

void TestAtolFR10::connectionSettings()
{
    QFETCH(int, port);
    QFETCH(int, speedIndex);
    QFETCH(QString, comFile);
    QFETCH(QString, baudRate);
    TFRSettings settings;
    settings.Port = port;
    settings.PortSpeed = speedIndex;
    QCOMPARE(connect(61, QStringLiteral("1.05"), settings), QString());
    // The very first journal entry is the settings call, and its parameter names must come in this
    // order.
    const FiscalJournalEntry applied = FiscalJournal::read(m_dir->path()).first();
    QCOMPARE(paramNames(applied), (QStringList{"LIBFPTR_SETTING_MODEL", "LIBFPTR_SETTING_PORT", "LIBFPTR_SETTING_COM_FILE",
                                               "LIBFPTR_SETTING_BAUDRATE"}));
    // The journal records numbers, so each value is compared with the emulator's constant of that
    // name.
    QCOMPARE(applied.param("LIBFPTR_SETTING_MODEL").toString(), QString::number(constant("LIBFPTR_MODEL_ATOL_AUTO")));
    QCOMPARE(applied.param("LIBFPTR_SETTING_PORT").toString(), QString::number(constant("LIBFPTR_PORT_COM")));
    QCOMPARE(applied.param("LIBFPTR_SETTING_COM_FILE").toString(), comFile);
    QCOMPARE(applied.param("LIBFPTR_SETTING_BAUDRATE").toString(), QString::number(constant(qPrintable(baudRate))));
}

void TestAtolFR10::connectionFailures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("error");
    // A refused open gives the wrapper's own text with code -1. A failed status query passes on
    // the register's code 42 and its text.
    QTest::newRow("open refused") << "open"
                                  << "(-1): Not enable FR.";
    QTest::newRow("status query fails") << "queryData"
                                        << "(42): Нет связи";
}

void TestAtolFR10::connectionFailures()
{
    QFETCH(QString, method);
    QFETCH(QString, error);
    setFault(method, 42, QStringLiteral("Нет связи"));
    QCOMPARE(connect(), error);
    // The wrapper stays in place, closed.
    QVERIFY(!FRDrv()->IsOpened());
    QString closeError;
    // A wrapper that failed to connect answers exactly as if there were no wrapper at all.
    CloseShift(FRDrv(), Cashier, closeError);
    QCOMPARE(closeError, QStringLiteral("(): FR not connected."));
}

void TestAtolFR10::nothingWorksBeforeConnecting()
{
    // Before ConnectFR there is no wrapper; each call reports an empty code in parentheses and
    // reaches nothing.
    QCOMPARE(FRDrv(), nullptr);
    QString error;
    CloseShift(FRDrv(), Cashier, error);
    QCOMPARE(error, QStringLiteral("(): FR not connected."));
    int number = -1;
    GetLastDocNumber(FRDrv(), number, error);
    QCOMPARE(error, QStringLiteral("(): FR not connected."));
    // The number is set to 0 even though the call failed.
    QCOMPARE(number, 0);
    auto rows = receiptRows({{QStringLiteral("X"), 1, 1, 1}});
    QCOMPARE(print(*rows), QStringLiteral("(): FR not connected."));
    // The rows' controls are enabled again after the refused print.
    QVERIFY(!rows->ControlsDisabled());
    OpenFR(nullptr, 61, 4, 0, true, error);
    QCOMPARE(error, QStringLiteral("(): Object not created."));
    // A wrapper made directly but never opened reports -1, with the method's name before the text;
    // Close on it still returns true.
    TAtolFRDrv unopened;
    QCOMPARE(unopened.CashierLogin(Cashier), -1);
    QCOMPARE(unopened.LastErrCode, -1);
    QCOMPARE(unopened.LastErrText, QStringLiteral("CashierLogin: FR not connected."));
    QVERIFY(unopened.Close());
    // Not one of these calls reached the register's journal.
    QVERIFY(FiscalJournal::read(m_dir->path()).isEmpty());
}

void TestAtolFR10::closeShiftLogsInAndReports()
{
    QCOMPARE(connect(), QString());
    auto rows = receiptRows({{QStringLiteral("Диагностика"), 500, 1, 500}});
    QCOMPARE(print(*rows), QString());
    QVERIFY(state().shiftOpen);
    // The journal restarts here, so the receipt's calls do not count among the closing calls.
    m_connected = FiscalJournal::read(m_dir->path()).size();

    QString error = QStringLiteral("untouched");
    CloseShift(FRDrv(), QStringLiteral("Петров П.П."), error);
    QCOMPARE(error, QString());
    const QList<FiscalJournalEntry> calls = journal();
    QCOMPARE(callsOf(calls), (QStringList{"operatorLogin", "report"}));
    // The login sets 1021 to the cashier and 1203 to an empty text.
    QCOMPARE(paramNames(calls[0]), (QStringList{"1021", "1203"}));
    QCOMPARE(calls[0].param("1021").toString(), QStringLiteral("Петров П.П."));
    QCOMPARE(calls[0].param("1203").toString(), QString());
    QCOMPARE(calls[1].param("LIBFPTR_PARAM_REPORT_TYPE").toInt(), constant("LIBFPTR_RT_CLOSE_SHIFT"));
    QVERIFY(!state().shiftOpen);

    // A closed shift cannot be closed again: the register's own error comes back.
    CloseShift(FRDrv(), QStringLiteral("Петров П.П."), error);
    // The code in parentheses is the emulator's ErrShiftClosed.
    QCOMPARE(error, QStringLiteral("(%1): The shift is closed").arg(int(FiscalEmulator::ErrShiftClosed)));
}

void TestAtolFR10::rowChecks_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("error");
    // 9.5 × 3 = 28.5 passes. 0.3333 × 3 = 0.9999 fails against 1, so the product is not rounded to
    // two places before comparing. 9.49 × 3 = 28.47 fails against 28.5. Numbers in the message
    // follow the default locale, as in 9,49 under ru_RU.
    QTest::newRow("9.50 x 3 = 28.50") << 9.5 << 3.0 << 28.5 << "C"
                                      << "";
    QTest::newRow("0.10 x 3 = 0.30") << 0.1 << 3.0 << 0.3 << "C"
                                     << "";
    QTest::newRow("0.3333 x 3 = 1.00") << 0.3333 << 3.0 << 1.0 << "C"
                                       << "(): Sum not match: \"X\" - 0.3333x3 <> 1";
    QTest::newRow("9.49 x 3 = 28.50") << 9.49 << 3.0 << 28.5 << "C"
                                      << "(): Sum not match: \"X\" - 9.49x3 <> 28.5";
    QTest::newRow("9.49 x 3 = 28.50, ru") << 9.49 << 3.0 << 28.5 << "ru_RU"
                                          << "(): Sum not match: \"X\" - 9,49x3 <> 28,5";
    // A negative price or quantity gets its own message rather than the sum check.
    QTest::newRow("quantity 0, amount 5") << 5.0 << 0.0 << 5.0 << "C"
                                          << "(): Sum not match: \"X\" - 5x0 <> 5";
    QTest::newRow("negative price") << -1.0 << 1.0 << -1.0 << "C"
                                    << "(): Negative value not allowed: \"X\"";
    QTest::newRow("negative quantity") << 1.0 << -1.0 << 1.0 << "C"
                                       << "(): Negative value not allowed: \"X\"";
}

void TestAtolFR10::rowChecks()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, amount);
    QFETCH(QString, locale);
    QFETCH(QString, error);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(connect(), QString());
    // The failing row comes second: the first row that fails stops the check.
    auto rows = receiptRows({{QStringLiteral("Первая"), 1, 1, 1}, {QStringLiteral("X"), price, quantity, amount}});
    QCOMPARE(print(*rows), error);
    QVERIFY(!rows->ControlsDisabled());
    const QStringList calls = callsOf(journal());
    // Rows are checked before anything is opened, so a failing row leaves no openReceipt in the
    // journal.
    QCOMPARE(calls.contains(QStringLiteral("openReceipt")), error.isEmpty());
    if (error.isEmpty())
        QCOMPARE(calls.last(), QStringLiteral("closeReceipt"));
}

void TestAtolFR10::indexOutsideItsTable_data()
{
    QTest::addColumn<int>("taxSystem");
    QTest::addColumn<int>("taxType");
    QTest::addColumn<int>("paymentType");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("error");
    // Indexes follow the tables: tax systems 0–5, tax types 0–8, payment 0 cash or 1 electronic,
    // direction 0 sell or 1 buy. One past either end fails before opening. Type 8 has an empty
    // text in FRTaxTypes, yet it is accepted.
    QTest::newRow("tax system 6") << 6 << 3 << 0 << 0 << "(): Unknown tax system.";
    QTest::newRow("tax system -1") << -1 << 3 << 0 << 0 << "(): Unknown tax system.";
    QTest::newRow("tax type 9") << 5 << 9 << 0 << 0 << "(): Unknown tax type.";
    QTest::newRow("tax type 8, no list item") << 5 << 8 << 1 << 0 << "";
    QTest::newRow("payment type 2") << 0 << 0 << 2 << 0 << "(): Unknown payment type.";
    QTest::newRow("direction 2") << 0 << 0 << 0 << 2 << "(): Unknown pay direction.";
    QTest::newRow("buying") << 0 << 7 << 0 << 1 << "";
}

void TestAtolFR10::indexOutsideItsTable()
{
    QFETCH(int, taxSystem);
    QFETCH(int, taxType);
    QFETCH(int, paymentType);
    QFETCH(int, direction);
    QFETCH(QString, error);
    QCOMPARE(connect(), QString());
    auto rows = receiptRows({{QStringLiteral("X"), 10, 2, 20}});
    QCOMPARE(print(*rows, taxSystem, taxType, paymentType, direction), error);
    QVERIFY(!rows->ControlsDisabled());
    const QList<FiscalJournalEntry> calls = journal();
    QCOMPARE(callsOf(calls).contains(QStringLiteral("openReceipt")), error.isEmpty());
    // Whether the print succeeds or fails early, no receipt stays open.
    QVERIFY(!state().receiptOpen);
    if (error.isEmpty()) {
        // These lists follow the index order of FRTaxTypes and FRTaxSystems, so an index picks the
        // constant the wrapper must send.
        static const char* const taxTypes[] = {"LIBFPTR_TAX_VAT0",  "LIBFPTR_TAX_VAT10",  "LIBFPTR_TAX_VAT18",
                                               "LIBFPTR_TAX_NO",    "LIBFPTR_TAX_VAT110", "LIBFPTR_TAX_VAT118",
                                               "LIBFPTR_TAX_VAT20", "LIBFPTR_TAX_VAT120", "LIBFPTR_TAX_DEPARTMENT"};
        static const char* const taxSystems[] = {"LIBFPTR_TT_OSN",  "LIBFPTR_TT_USN_INCOME", "LIBFPTR_TT_USN_INCOME_OUTCOME",
                                                 "LIBFPTR_TT_ENVD", "LIBFPTR_TT_ESN",        "LIBFPTR_TT_PATENT"};
        // calls[0] is fnQueryData. The tax system rides on the login at [1], the receipt type on
        // openReceipt at [2], the tax type on the one registration at [3] and the payment type on
        // payment at [4].
        QCOMPARE(calls[1].param("1055").toInt(), constant(taxSystems[taxSystem]));
        QCOMPARE(calls[2].param("LIBFPTR_PARAM_RECEIPT_TYPE").toInt(),
                 constant(direction == 0 ? "LIBFPTR_RT_SELL" : "LIBFPTR_RT_BUY"));
        QCOMPARE(calls[3].param("LIBFPTR_PARAM_TAX_TYPE").toInt(), constant(taxTypes[taxType]));
        QCOMPARE(calls[4].param("LIBFPTR_PARAM_PAYMENT_TYPE").toInt(),
                 constant(paymentType == 0 ? "LIBFPTR_PT_CASH" : "LIBFPTR_PT_ELECTRONICALLY"));
    }
}

void TestAtolFR10::receiptCallsInTheirOrder_data()
{
    QTest::addColumn<QString>("ffd");
    QTest::newRow("FFD 1.05") << "1.05";
    QTest::newRow("FFD 1.2") << "1.2";
}

void TestAtolFR10::receiptCallsInTheirOrder()
{
    QFETCH(QString, ffd);
    // Only format 1.2 adds tag 2108, carrying the row's unit.
    const bool units = ffd == QLatin1String("1.2");
    QCOMPARE(connect(61, ffd), QString());
    // The rows are: a work of kind 4 with no discount, a screw of kind 0 with a 0.06 discount, and
    // a cable of unit 22 and kind 1 with a 100 discount.
    auto rows = receiptRows({{QStringLiteral("Замена экрана"), 1500, 1, 1500, 0, 4, 0},
                             {QStringLiteral("Винт"), 0.1, 3, 0.3, 0, 0, 0.06},
                             {QStringLiteral("Кабель"), 250, 2, 500, 22, 1, 100}});
    // This print uses tax system 1 (USN income), tax type 6 (VAT20) and payment 1 (electronic).
    QCOMPARE(print(*rows, 1, 6, 1), QString());
    QVERIFY(!rows->ControlsDisabled());

    const QList<FiscalJournalEntry> calls = journal();
    QCOMPARE(callsOf(calls), (QStringList{"fnQueryData", "operatorLogin", "openReceipt", "registration", "registration",
                                          "registration", "payment", "closeReceipt"}));
    // The first call asks the register for its format versions before anything is registered.
    QCOMPARE(calls[0].param("LIBFPTR_PARAM_FN_DATA_TYPE").toInt(), constant("LIBFPTR_FNDT_FFD_VERSIONS"));
    // The tax system is set before the login, in this order.
    QCOMPARE(paramNames(calls[1]), (QStringList{"1055", "1021", "1203"}));
    QCOMPARE(calls[1].param("1055").toInt(), constant("LIBFPTR_TT_USN_INCOME"));
    QCOMPARE(calls[1].param("1021").toString(), Cashier);
    QCOMPARE(paramNames(calls[2]), QStringList{"LIBFPTR_PARAM_RECEIPT_TYPE"});

    // Every registration carries these parameters in this order, with 2108 after the quantity only
    // under 1.2.
    QStringList positionParams{"LIBFPTR_PARAM_COMMODITY_NAME", "LIBFPTR_PARAM_PRICE", "LIBFPTR_PARAM_QUANTITY"};
    if (units)
        positionParams << "2108";
    positionParams << "LIBFPTR_PARAM_POSITION_SUM"
                   << "LIBFPTR_PARAM_INFO_DISCOUNT_SUM"
                   << "1212"
                   << "LIBFPTR_PARAM_TAX_TYPE"
                   << "LIBFPTR_PARAM_TAX_SUM"
                   << "LIBFPTR_PARAM_TAX_MODE"
                   << "1214"
                   << "LIBFPTR_PARAM_DEPARTMENT";
    const FiscalJournalEntry& screw = calls[4];
    QCOMPARE(paramNames(screw), positionParams);
    QCOMPARE(screw.param("LIBFPTR_PARAM_COMMODITY_NAME").toString(), QStringLiteral("Винт"));
    QCOMPARE(screw.param("LIBFPTR_PARAM_PRICE").toDouble(), 0.1);
    QCOMPARE(screw.param("LIBFPTR_PARAM_QUANTITY").toDouble(), 3.0);
    QCOMPARE(screw.param("LIBFPTR_PARAM_POSITION_SUM").toDouble(), 0.3);
    QCOMPARE(screw.param("LIBFPTR_PARAM_INFO_DISCOUNT_SUM").toDouble(), 0.06);
    QCOMPARE(screw.param("1212").toInt(), 1);  // kind 0 goes as 1
    QCOMPARE(screw.param("LIBFPTR_PARAM_TAX_TYPE").toInt(), constant("LIBFPTR_TAX_VAT20"));
    // The tax sum is sent as 0, with the tax reckoned per position.
    QCOMPARE(screw.param("LIBFPTR_PARAM_TAX_SUM").toInt(), 0);
    QCOMPARE(screw.param("LIBFPTR_PARAM_TAX_MODE").toInt(), constant("LIBFPTR_TM_POSITION"));
    QCOMPARE(screw.param("1214").toInt(), 4);
    QCOMPARE(screw.param("LIBFPTR_PARAM_DEPARTMENT").toInt(), 0);
    QCOMPARE(calls[3].param("1212").toInt(), 4);
    QCOMPARE(calls[5].param("1212").toInt(), 1);
    if (units)
        QCOMPARE(calls[5].param("2108").toInt(), 22);

    QCOMPARE(calls[6].param("LIBFPTR_PARAM_PAYMENT_TYPE").toInt(), constant("LIBFPTR_PT_ELECTRONICALLY"));
    // 1500 + 0.3 + 500 = 2000.3, the sum of the amounts; the 0.06 and 100 discounts go only as
    // informational sums and are not taken off.
    QCOMPARE(calls[6].param("LIBFPTR_PARAM_PAYMENT_SUM").toDouble(), 2000.3);

    // Each printed receipt raises the last document number by exactly one.
    const int first = lastDocNumber();
    QVERIFY(first > 0);
    QCOMPARE(print(*rows), QString());
    QCOMPARE(lastDocNumber(), first + 1);
    QVERIFY(!state().receiptOpen);
}

void TestAtolFR10::receiptWithoutCashierSkipsTheLogin()
{
    QCOMPARE(connect(), QString());
    auto rows = receiptRows({{QStringLiteral("X"), 10, 1, 10}});
    // With an empty cashier there is no operatorLogin, and the tax system moves onto openReceipt
    // at [1].
    QCOMPARE(print(*rows, 0, 3, 0, 0, QString()), QString());
    const QList<FiscalJournalEntry> calls = journal();
    QCOMPARE(callsOf(calls), (QStringList{"fnQueryData", "openReceipt", "registration", "payment", "closeReceipt"}));
    QVERIFY(calls[1].hasParam("1055"));
}

void TestAtolFR10::failureCancelsTheReceipt_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("tail");
    // A failure before the receipt is open (the login, or the open itself) leaves nothing to
    // cancel. A failure after that ends with cancelReceipt, even when closeReceipt itself failed.
    QTest::newRow("payment") << "payment" << QStringList{"payment", "cancelReceipt"};
    QTest::newRow("closing") << "closeReceipt" << QStringList{"payment", "closeReceipt", "cancelReceipt"};
    QTest::newRow("position") << "registration" << QStringList{"openReceipt", "registration", "cancelReceipt"};
    QTest::newRow("opening") << "openReceipt" << QStringList{"operatorLogin", "openReceipt"};
    QTest::newRow("login") << "operatorLogin" << QStringList{"fnQueryData", "operatorLogin"};
}

void TestAtolFR10::failureCancelsTheReceipt()
{
    QFETCH(QString, method);
    QFETCH(QStringList, tail);
    QCOMPARE(connect(), QString());
    auto rows = receiptRows({{QStringLiteral("A"), 100, 1, 100}, {QStringLiteral("B"), 50, 2, 100}});
    // The fault is set after connecting, so the connection itself is not affected.
    setFault(method, 175, QStringLiteral("Нет бумаги"));
    // The register's own failure comes back, not what the cancel left behind.
    QCOMPARE(print(*rows), QStringLiteral("(175): Нет бумаги"));
    QVERIFY(!rows->ControlsDisabled());
    const QStringList calls = callsOf(journal());
    QCOMPARE(calls.mid(calls.size() - tail.size()), tail);
    QVERIFY(!state().receiptOpen);

    // With the fault cleared the same rows print, so the failed attempt left no receipt open in
    // the way.
    setFault(QString(), 0, QString());
    QCOMPARE(print(*rows), QString());
    QCOMPARE(journal().last().call, QStringLiteral("closeReceipt"));
    QCOMPARE(journal().last().result, 0);
}

void TestAtolFR10::ffd12RowWithoutUnitOpensNothing()
{
    QCOMPARE(connect(61, QStringLiteral("1.2")), QString());
    auto rows = receiptRows({{QStringLiteral("A"), 100, 1, 100, 0}, {QStringLiteral("B"), 10, 1, 10, QVariant()}});
    // Under 1.2, a row with a null unit fails before the login, and only the version query reaches
    // the register. The first row's unit 0 is accepted.
    QCOMPARE(print(*rows), QStringLiteral("(): Tag 2108 not defined."));
    QVERIFY(!rows->ControlsDisabled());
    QCOMPARE(callsOf(journal()), QStringList{"fnQueryData"});
    QVERIFY(!state().receiptOpen);
}

void TestAtolFR10::exceptionCancelsTheReceipt()
{
    QCOMPARE(connect(), QString());
    // Rows without a discount field: the first position raises once the receipt is open.
    auto rows = receiptRows({{QStringLiteral("A"), 100, 1, 100}}, false);
    QString error;
    // The EAppError escapes PrintReceipt, but the open receipt is cancelled and the rows' controls
    // are enabled again.
    QVERIFY_THROWS_EXCEPTION(EAppError, PrintReceipt(FRDrv(), 0, 3, 0, *rows, 0, Cashier, 4, error));
    QVERIFY(!rows->ControlsDisabled());
    // mid(2) skips fnQueryData and operatorLogin.
    QCOMPARE(callsOf(journal()).mid(2), (QStringList{"openReceipt", "cancelReceipt"}));
    QVERIFY(!state().receiptOpen);
}

void TestAtolFR10::listTables()
{
    QStringList models;
    for (const TFRModel& m : FRModels())
        models << QString::fromUtf8(m.name) + QLatin1Char('=') + QString::number(m.code);
    QCOMPARE(models, (QStringList{"Атол 30Ф=61", "Атол 15Ф=78", "Атол 1Ф=93", "Атол 25Ф=57", "Атол 27Ф=87"}));
    // Indexes outside the model list fall back to 61, the 30Ф.
    QCOMPARE(FRModelCode(-1), 61);
    QCOMPARE(FRModelCode(5), 61);
    // There are eleven speeds ending with 921600, six tax systems and nine tax types. Type 5's
    // text ends in a blank and type 8's text is empty.
    QCOMPARE(FRPortSpeeds().size(), size_t(11));
    QCOMPARE(QString::fromUtf8(FRPortSpeeds()[10].text), QStringLiteral("921600"));
    QCOMPARE(FRTaxSystems().size(), size_t(6));
    QCOMPARE(FRTaxTypes().size(), size_t(9));
    QCOMPARE(QString::fromUtf8(FRTaxTypes()[5].text), QStringLiteral("НДС 18/118 "));
    QCOMPARE(QString::fromUtf8(FRTaxTypes()[8].text), QString());
}

QTEST_GUILESS_MAIN(TestAtolFR10)
#include "tst_atolfr10.moc"
