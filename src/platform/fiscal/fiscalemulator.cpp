/*
 * Emulates a fiscal register behind the driver interface, keeping its shift, document counter and
 * open receipt in files in one folder. Each public call goes through run, which reloads the
 * configuration, takes the parameters queued by setParam, answers injected faults or a missing
 * connection, and otherwise runs the method's body. run then journals the call with its parameters
 * and saves the state only when the body changed it. Bodies check inputs with requireInteger,
 * requireNumber and isOneOf, report problems through fail, invalid and missing, and leave query
 * answers in m_outputs for getParamInt.
 */
#include "fiscalemulator.h"

#include "platform/fiscal/fiscalconstants.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <utility>

using namespace fiscalconstants;

namespace {

// Empty until SetFiscalDriverFolder is called, and then FiscalDriverFolder falls back to the
// application's config location.
QString g_folder;

// Names of the accepted baud rates; open resolves each through c and compares it with the
// configured setting.
const char* const BaudRates[] = {
    "LIBFPTR_PORT_BR_1200",   "LIBFPTR_PORT_BR_2400",   "LIBFPTR_PORT_BR_4800",   "LIBFPTR_PORT_BR_9600",
    "LIBFPTR_PORT_BR_19200",  "LIBFPTR_PORT_BR_38400",  "LIBFPTR_PORT_BR_57600",  "LIBFPTR_PORT_BR_115200",
    "LIBFPTR_PORT_BR_230400", "LIBFPTR_PORT_BR_460800", "LIBFPTR_PORT_BR_921600",
};

// The configured document format version as the driver's constant.
const char* ffdConstant(const QString& version)
{
    // Any other text, such as "1.3", gives LIBFPTR_FFD_UNKNOWN, which registration treats like
    // every version except 1.2.
    if (version == QLatin1String("1.0"))
        return "LIBFPTR_FFD_1_0";
    if (version == QLatin1String("1.05"))
        return "LIBFPTR_FFD_1_0_5";
    if (version == QLatin1String("1.1"))
        return "LIBFPTR_FFD_1_1";
    if (version == QLatin1String("1.2"))
        return "LIBFPTR_FFD_1_2";
    return "LIBFPTR_FFD_UNKNOWN";
}

QString money(Currency value) { return value.toString(); }

}  // namespace

void SetFiscalDriverFolder(const QString& folder) { g_folder = folder; }

// A folder set earlier wins, even if it was set after a driver was created, because each driver
// keeps the folder it was given.
QString FiscalDriverFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Every driver made here is the emulator, working in the folder chosen at creation time.
std::unique_ptr<IFiscalDriver> CreateFiscalDriver() { return std::make_unique<FiscalEmulator>(FiscalDriverFolder()); }

// The state is read from disk only here and is written back by run. The configuration is read here
// and again before every call.
FiscalEmulator::FiscalEmulator(const QString& folder)
    : m_folder(folder), m_config(FiscalEmulatorConfig::load(folder)), m_state(FiscalEmulatorState::load(folder))
{}

int FiscalEmulator::constant(const QString& name) const
{
    // A name the constants table does not know throws instead of returning a value, so a misspelt
    // name in c() surfaces at once.
    if (const std::optional<int> value = valueOf(name))
        return *value;
    throw EFiscalDriverError(QStringLiteral("Unknown name: %1").arg(name));
}

// ---------------------------------------------------------------- calls

int FiscalEmulator::storeParam(int param, const QVariant& value)
{
    // Setting the same parameter twice replaces its value but keeps its first position, so the
    // journal lists parameters in the order they were first set.
    for (auto& [id, stored] : m_params)
        if (id == param) {
            stored = value;
            return 0;
        }
    m_params.append({param, value});
    return 0;
}

int FiscalEmulator::fail(int code, const QString& description)
{
    // Bodies return this -1 directly, so the code and text stay readable through errorCode and
    // errorDescription until the next call clears them.
    m_errorCode = code;
    m_errorDescription = description;
    return -1;
}

QString FiscalEmulator::paramName(int param)
{
    // Names the parameter by its LIBFPTR_PARAM_ constant when one has this value, else by the bare
    // number, e.g. a tag such as 1214.
    const QString name = nameOf("LIBFPTR_PARAM_", param);
    return name.isEmpty() ? QString::number(param) : name;
}

int FiscalEmulator::run(const char* method, Needs needs, const std::function<int(const Params&)>& body, const Params* settings)
{
    // The configuration is reloaded on every call, so a [Fault:…] section added or removed between
    // calls takes effect on the next one.
    m_config = FiscalEmulatorConfig::load(m_folder);
    // With no settings given, the queued parameters are moved out and m_params is left empty, so
    // they serve exactly one call even when it fails.
    const Params params = settings ? *settings : std::exchange(m_params, {});
    m_errorCode = 0;
    m_errorDescription.clear();

    const QString name = QLatin1String(method);
    // Snapshot for the comparison below; the state file is rewritten only when the body changed
    // something.
    const FiscalEmulatorState before = m_state;
    int result;
    // An injected fault is checked first, so it fires even without a connection and the body never
    // runs.
    if (const auto fault = m_config.faults.constFind(name); fault != m_config.faults.cend())
        result = fail(fault->code, fault->description);
    else if (needs == Needs::Connection && !m_opened)
        result = fail(ErrNotOpened, QStringLiteral("No connection to the register"));
    else
        result = body(params);

    FiscalJournalEntry entry;
    entry.call = name;
    for (const auto& [id, value] : params) {
        // Connection settings are named by LIBFPTR_SETTING_ constants and call parameters by
        // paramName; an unmatched id is journaled as its number.
        const QString named = settings ? nameOf("LIBFPTR_SETTING_", id) : paramName(id);
        entry.params.append({named.isEmpty() ? QString::number(id) : named, value});
    }
    entry.result = result;
    entry.errorCode = m_errorCode;
    entry.errorDescription = m_errorDescription;
    FiscalJournal::append(m_folder, entry);
    // Compares every field through the defaulted operator==, so a call that only fails or only
    // reads does not touch the state file.
    if (!(m_state == before))
        m_state.save(m_folder);
    return result;
}

bool FiscalEmulator::isOneOf(int value, std::initializer_list<const char*> names) const
{
    for (const char* n : names)
        if (c(n) == value)
            return true;
    return false;
}

const QVariant* FiscalEmulator::find(const Params& params, int param) const
{
    for (const auto& [id, value] : params)
        if (id == param)
            return &value;
    return nullptr;
}

int FiscalEmulator::invalid(const QString& name, const QVariant& value)
{
    return fail(ErrInvalidParam, QStringLiteral("Invalid value of %1: %2").arg(name, value.toString()));
}

int FiscalEmulator::missing(const QString& name) { return fail(ErrMissingParam, QStringLiteral("%1 is not set").arg(name)); }

int FiscalEmulator::requireInteger(const Params& params, const char* name, int* value)
{
    // Rejects a string-typed value even when it holds digits, and any fractional number. For
    // example 2.0 gives 2, "2" and 2.5 are invalid, and an absent parameter is reported as missing
    // under its constant name.
    const QVariant* v = find(params, c(name));
    if (!v)
        return missing(QLatin1String(name));
    bool ok = false;
    const double d = v->toDouble(&ok);
    if (!ok || v->typeId() == QMetaType::QString || std::floor(d) != d)
        return invalid(QLatin1String(name), *v);
    *value = int(d);
    return 0;
}

int FiscalEmulator::requireNumber(const Params& params, int param, const QString& name, double* value)
{
    // Unlike requireInteger, fractions are allowed, but strings, NaN and infinities are not. Range
    // checks are left to the caller.
    const QVariant* v = find(params, param);
    if (!v)
        return missing(name);
    bool ok = false;
    *value = v->toDouble(&ok);
    if (!ok || v->typeId() == QMetaType::QString || !std::isfinite(*value))
        return invalid(name, *v);
    return 0;
}

void FiscalEmulator::clearReceipt()
{
    // Resets only the receipt fields; the shift, counters and cashier stay as they are.
    m_state.receiptOpen = false;
    m_state.receiptType = 0;
    m_state.positions = 0;
    m_state.receiptTotal = Currency();
    m_state.receiptPaid = Currency();
}

// ---------------------------------------------------------------- connection

int FiscalEmulator::setSingleSetting(int setting, const QString& value)
{
    // Settings are only queued here, with the same replace-in-place rule as storeParam; nothing
    // takes effect until applySingleSettings.
    for (auto& [id, stored] : m_pendingSettings)
        if (id == setting) {
            stored = value;
            return 0;
        }
    m_pendingSettings.append({setting, value});
    return 0;
}

int FiscalEmulator::applySingleSettings()
{
    // The queue is emptied before run, and passing it as settings keeps m_params untouched, so
    // parameters set for the next call survive.
    const Params settings = std::exchange(m_pendingSettings, {});
    return run(
        "applySingleSettings", Needs::Nothing,
        [this](const Params& taken) {
            for (const auto& [id, value] : taken)
                m_settings.insert(id, value.toString());
            return 0;
        },
        &settings);
}

int FiscalEmulator::open()
{
    return run("open", Needs::Nothing, [this](const Params&) {
        // Settings are kept as text, so the port must be the decimal form of LIBFPTR_PORT_COM, and
        // any other port type is rejected.
        const QString port = m_settings.value(c("LIBFPTR_SETTING_PORT"));
        if (port != QString::number(c("LIBFPTR_PORT_COM")))
            return invalid(QStringLiteral("LIBFPTR_SETTING_PORT"), port);
        const QString comFile = m_settings.value(c("LIBFPTR_SETTING_COM_FILE"));
        static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"));
        const QRegularExpressionMatch match = comName.match(comFile);
        // The name must be COM followed by a number without a leading zero, at most 256. "COM3"
        // passes, while "COM0", "COM07" and "COM300" fail.
        if (!match.hasMatch() || match.captured(1).toInt() > 256)
            return fail(ErrNoConnection, QStringLiteral("No such port: %1").arg(comFile));
        bool rateKnown = false;
        const QString rate = m_settings.value(c("LIBFPTR_SETTING_BAUDRATE"));
        for (const char* name : BaudRates)
            rateKnown = rateKnown || rate == QString::number(c(name));
        if (!rateKnown)
            return invalid(QStringLiteral("LIBFPTR_SETTING_BAUDRATE"), rate);
        // The folder must exist or be creatable and writable, since the state and journal are
        // written there after each call.
        if (!QDir().mkpath(m_folder) || !QFileInfo(m_folder).isWritable())
            return fail(ErrNoConnection, QStringLiteral("The register's folder cannot be written: %1").arg(m_folder));
        m_opened = true;
        return 0;
    });
}

int FiscalEmulator::close()
{
    return run("close", Needs::Nothing, [this](const Params&) {
        m_opened = false;
        // Query answers do not outlive the connection, while the shift and receipt state persist
        // in the state file.
        m_outputs.clear();
        return 0;
    });
}

// ---------------------------------------------------------------- queries

int FiscalEmulator::queryData()
{
    return run("queryData", Needs::Connection, [this](const Params& params) {
        // Outputs are cleared before validation, so after a failed query getParamInt returns 0 for
        // every parameter.
        m_outputs.clear();
        int type = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_DATA_TYPE", &type))
            return r;
        if (type != c("LIBFPTR_DT_STATUS"))
            return fail(ErrUnsupported, QStringLiteral("Unsupported data type %1").arg(type));
        m_outputs.insert(c("LIBFPTR_PARAM_MODEL"), m_config.model);
        return 0;
    });
}

int FiscalEmulator::fnQueryData()
{
    return run("fnQueryData", Needs::Connection, [this](const Params& params) {
        m_outputs.clear();
        int type = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_FN_DATA_TYPE", &type))
            return r;
        // The document number is the one recorded by the last successful closeReceipt, or 0 when
        // none has been closed yet.
        if (type == c("LIBFPTR_FNDT_LAST_RECEIPT"))
            m_outputs.insert(c("LIBFPTR_PARAM_DOCUMENT_NUMBER"), m_state.lastReceiptNumber);
        else if (type == c("LIBFPTR_FNDT_FFD_VERSIONS"))
            m_outputs.insert(c("LIBFPTR_PARAM_FFD_VERSION"), c(ffdConstant(m_config.ffd)));
        else
            return fail(ErrUnsupported, QStringLiteral("Unsupported fiscal storage data type %1").arg(type));
        return 0;
    });
}

// ---------------------------------------------------------------- operator and receipts

int FiscalEmulator::operatorLogin()
{
    return run("operatorLogin", Needs::Connection, [this](const Params& params) {
        // The cashier name is passed under its tag number, and a name of only spaces counts as
        // missing.
        const QVariant* name = find(params, FiscalTag::CashierName);
        if (!name || name->toString().trimmed().isEmpty())
            return missing(QString::number(FiscalTag::CashierName));
        m_state.cashier = name->toString();
        return 0;
    });
}

int FiscalEmulator::openReceipt()
{
    return run("openReceipt", Needs::Connection, [this](const Params& params) {
        if (m_state.receiptOpen)
            return fail(ErrReceiptOpen, QStringLiteral("A receipt is already open"));
        int type = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_RECEIPT_TYPE", &type))
            return r;
        // Only sell and buy receipts are accepted. The tax system below is optional, but when
        // present it must be one of the listed systems.
        if (!isOneOf(type, {"LIBFPTR_RT_SELL", "LIBFPTR_RT_BUY"}))
            return invalid(QStringLiteral("LIBFPTR_PARAM_RECEIPT_TYPE"), type);
        if (const QVariant* taxSystem = find(params, FiscalTag::TaxSystem);
            taxSystem && !isOneOf(taxSystem->toInt(), {"LIBFPTR_TT_OSN", "LIBFPTR_TT_USN_INCOME", "LIBFPTR_TT_USN_INCOME_OUTCOME",
                                                       "LIBFPTR_TT_ENVD", "LIBFPTR_TT_ESN", "LIBFPTR_TT_PATENT"}))
            return invalid(QString::number(FiscalTag::TaxSystem), *taxSystem);
        // Opening the shift counts as its own document. For example, with documentNumber 5 the
        // shift opens as 6 and the receipt later closes as 7.
        if (!m_state.shiftOpen) {  // the first receipt opens the shift with its report
            m_state.shiftOpen = true;
            ++m_state.shiftNumber;
            ++m_state.documentNumber;
        }
        // Clears any leftover totals before the new receipt starts.
        clearReceipt();
        m_state.receiptOpen = true;
        m_state.receiptType = type;
        return 0;
    });
}

int FiscalEmulator::registration()
{
    return run("registration", Needs::Connection, [this](const Params& params) {
        if (!m_state.receiptOpen)
            return fail(ErrNoReceipt, QStringLiteral("No receipt is open"));
        const QVariant* name = find(params, c("LIBFPTR_PARAM_COMMODITY_NAME"));
        if (!name || name->toString().trimmed().isEmpty())
            return missing(QStringLiteral("LIBFPTR_PARAM_COMMODITY_NAME"));
        double price = 0, quantity = 0;
        if (const int r = requireNumber(params, c("LIBFPTR_PARAM_PRICE"), QStringLiteral("LIBFPTR_PARAM_PRICE"), &price))
            return r;
        // A price of 0 is accepted, but the quantity must be above 0.
        if (price < 0)
            return invalid(QStringLiteral("LIBFPTR_PARAM_PRICE"), price);
        if (const int r = requireNumber(params, c("LIBFPTR_PARAM_QUANTITY"), QStringLiteral("LIBFPTR_PARAM_QUANTITY"), &quantity))
            return r;
        if (quantity <= 0)
            return invalid(QStringLiteral("LIBFPTR_PARAM_QUANTITY"), quantity);
        int taxType = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_TAX_TYPE", &taxType))
            return r;
        if (!isOneOf(taxType,
                     {"LIBFPTR_TAX_VAT0", "LIBFPTR_TAX_VAT10", "LIBFPTR_TAX_VAT18", "LIBFPTR_TAX_NO", "LIBFPTR_TAX_VAT110",
                      "LIBFPTR_TAX_VAT118", "LIBFPTR_TAX_VAT20", "LIBFPTR_TAX_VAT120", "LIBFPTR_TAX_DEPARTMENT"}))
            return invalid(QStringLiteral("LIBFPTR_PARAM_TAX_TYPE"), taxType);
        // Only under format version 1.2 does a position need a measure unit, as a whole number
        // from 0 to 255 given under its tag number.
        if (QLatin1String(ffdConstant(m_config.ffd)) == QLatin1String("LIBFPTR_FFD_1_2")) {
            double unit = 0;
            if (const int r = requireNumber(params, FiscalTag::MeasureUnit, QString::number(FiscalTag::MeasureUnit), &unit))
                return r;
            if (unit < 0 || unit > 255 || std::floor(unit) != unit)
                return invalid(QString::number(FiscalTag::MeasureUnit), unit);
        }
        // The sum is price times quantity, e.g. 10.5 × 3 = 31.5, unless LIBFPTR_PARAM_POSITION_SUM
        // is given; that value then replaces it, even when it differs.
        Currency sum = Currency::fromDouble(price) * quantity;
        if (find(params, c("LIBFPTR_PARAM_POSITION_SUM"))) {
            double given = 0;
            if (const int r =
                    requireNumber(params, c("LIBFPTR_PARAM_POSITION_SUM"), QStringLiteral("LIBFPTR_PARAM_POSITION_SUM"), &given))
                return r;
            if (given < 0)
                return invalid(QStringLiteral("LIBFPTR_PARAM_POSITION_SUM"), given);
            sum = Currency::fromDouble(given);
        }
        m_state.receiptTotal += sum;
        ++m_state.positions;
        return 0;
    });
}

int FiscalEmulator::payment()
{
    return run("payment", Needs::Connection, [this](const Params& params) {
        if (!m_state.receiptOpen)
            return fail(ErrNoReceipt, QStringLiteral("No receipt is open"));
        int type = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_PAYMENT_TYPE", &type))
            return r;
        if (!isOneOf(type, {"LIBFPTR_PT_CASH", "LIBFPTR_PT_ELECTRONICALLY"}))
            return invalid(QStringLiteral("LIBFPTR_PARAM_PAYMENT_TYPE"), type);
        double sum = 0;
        if (const int r =
                requireNumber(params, c("LIBFPTR_PARAM_PAYMENT_SUM"), QStringLiteral("LIBFPTR_PARAM_PAYMENT_SUM"), &sum))
            return r;
        if (sum <= 0)
            return invalid(QStringLiteral("LIBFPTR_PARAM_PAYMENT_SUM"), sum);
        // Payments accumulate, and more than the total is allowed, because closeReceipt only
        // rejects underpayment.
        m_state.receiptPaid += Currency::fromDouble(sum);
        return 0;
    });
}

int FiscalEmulator::closeReceipt()
{
    return run("closeReceipt", Needs::Connection, [this](const Params&) {
        if (!m_state.receiptOpen)
            return fail(ErrNoReceipt, QStringLiteral("No receipt is open"));
        if (m_state.positions == 0)
            return fail(ErrEmptyReceipt, QStringLiteral("The receipt has no positions"));
        // A receipt with total 31.5 and payments of 30 fails here, while 50 paid closes it.
        if (m_state.receiptPaid < m_state.receiptTotal)
            return fail(ErrNotPaid, QStringLiteral("The receipt is not paid: total %1, paid %2")
                                        .arg(money(m_state.receiptTotal), money(m_state.receiptPaid)));
        // The receipt gets the next document number, which fnQueryData later reports as the last
        // receipt.
        ++m_state.documentNumber;
        m_state.lastReceiptNumber = m_state.documentNumber;
        clearReceipt();
        return 0;
    });
}

int FiscalEmulator::cancelReceipt()
{
    return run("cancelReceipt", Needs::Connection, [this](const Params&) {
        if (!m_state.receiptOpen)
            return fail(ErrNoReceipt, QStringLiteral("No receipt is open"));
        // Cancelling discards the receipt without numbering a document; the shift stays open.
        clearReceipt();
        return 0;
    });
}

int FiscalEmulator::report()
{
    return run("report", Needs::Connection, [this](const Params& params) {
        int type = 0;
        if (const int r = requireInteger(params, "LIBFPTR_PARAM_REPORT_TYPE", &type))
            return r;
        // Only the close-shift report is emulated. It needs no open receipt and an open shift, and
        // it consumes a document number.
        if (type != c("LIBFPTR_RT_CLOSE_SHIFT"))
            return fail(ErrUnsupported, QStringLiteral("Unsupported report type %1").arg(type));
        if (m_state.receiptOpen)
            return fail(ErrReceiptOpen, QStringLiteral("A receipt is open: close or cancel it first"));
        if (!m_state.shiftOpen)
            return fail(ErrShiftClosed, QStringLiteral("The shift is closed"));
        m_state.shiftOpen = false;
        ++m_state.documentNumber;
        return 0;
    });
}
