/*
 * Wraps a fiscal register driver (IFiscalDriver) in TAtolFRDrv, with free routines that work on
 * one global instance owned by g_frDrv. Settings tables map list indexes to driver constant names,
 * which C resolves through the driver at each use. itemAt turns a bad index into null so that
 * callers can refuse it or fall back. ConnectFR replaces the global wrapper; OpenFR gives a
 * wrapper a fresh driver, applies the COM settings, opens it and can check the model.
 * PrintReceipt, CloseShift and GetLastDocNumber report a missing or closed wrapper as not
 * connected. Driver failures are copied into LastErrCode/LastErrText by TakeDriverError and
 * formatted by CodedError.
 */
#include "atolfr10.h"

#include "core/valuehelpers.h"
#include "platform/dataset/dataset.h"

#include <iterator>

namespace {

// The list index selects the entry, and its code is compared with the model the register reports
// when Open checks it.
constexpr TFRModel Models[] = {
    {"Атол 30Ф", 61}, {"Атол 15Ф", 78}, {"Атол 1Ф", 93}, {"Атол 25Ф", 57}, {"Атол 27Ф", 87},
};

// The index is Open's speedIndex; an index outside the table falls back to the first entry.
constexpr TFRListItem PortSpeeds[] = {
    {"1200", "LIBFPTR_PORT_BR_1200"},     {"2400", "LIBFPTR_PORT_BR_2400"},     {"4800", "LIBFPTR_PORT_BR_4800"},
    {"9600", "LIBFPTR_PORT_BR_9600"},     {"19200", "LIBFPTR_PORT_BR_19200"},   {"38400", "LIBFPTR_PORT_BR_38400"},
    {"57600", "LIBFPTR_PORT_BR_57600"},   {"115200", "LIBFPTR_PORT_BR_115200"}, {"230400", "LIBFPTR_PORT_BR_230400"},
    {"460800", "LIBFPTR_PORT_BR_460800"}, {"921600", "LIBFPTR_PORT_BR_921600"},
};

constexpr TFRListItem TaxSystems[] = {
    {"ОСН", "LIBFPTR_TT_OSN"},
    {"УСН доход", "LIBFPTR_TT_USN_INCOME"},
    {"УСН доход-расход", "LIBFPTR_TT_USN_INCOME_OUTCOME"},
    {"ЕНВД", "LIBFPTR_TT_ENVD"},
    {"ЕСН", "LIBFPTR_TT_ESN"},
    {"ПСН", "LIBFPTR_TT_PATENT"},
};

// The last entry has no text, so it has no list item, yet a taxType of 8 still selects it.
constexpr TFRListItem TaxTypes[] = {
    {"НДС 0%", "LIBFPTR_TAX_VAT0"},   {"НДС 10%", "LIBFPTR_TAX_VAT10"},     {"НДС 18%", "LIBFPTR_TAX_VAT18"},
    {"без НДС", "LIBFPTR_TAX_NO"},    {"НДС 10/110", "LIBFPTR_TAX_VAT110"}, {"НДС 18/118 ", "LIBFPTR_TAX_VAT118"},
    {"НДС 20%", "LIBFPTR_TAX_VAT20"}, {"НДС 20/120", "LIBFPTR_TAX_VAT120"}, {"", "LIBFPTR_TAX_DEPARTMENT"},
};

// PaymentTypes is indexed by PrintReceipt's paymentType and Directions by its direction: 0 is cash
// or sell, 1 is electronic or buy.
constexpr const char* PaymentTypes[] = {"LIBFPTR_PT_CASH", "LIBFPTR_PT_ELECTRONICALLY"};
constexpr const char* Directions[] = {"LIBFPTR_RT_SELL", "LIBFPTR_RT_BUY"};

// The document format versions in the order GetFFDVersion numbers them.
constexpr const char* FFDVersions[] = {"LIBFPTR_FFD_UNKNOWN", "LIBFPTR_FFD_1_0", "LIBFPTR_FFD_1_0_5", "LIBFPTR_FFD_1_1",
                                       "LIBFPTR_FFD_1_2"};
// This is the index of LIBFPTR_FFD_1_2 in FFDVersions, which is the value GetFFDVersion returns
// for it.
constexpr int FFD_1_2 = 4;

// Owns the global wrapper; it is null until ConnectFR and again after FreeFRDrv.
std::unique_ptr<TAtolFRDrv> g_frDrv;

template <typename T, size_t N>
const T* itemAt(const T (&table)[N], int index)
{
    // A negative index or one at or past the end gives nullptr. For example, a speed index of 11
    // on the eleven-entry PortSpeeds gives nullptr.
    return index >= 0 && index < int(N) ? &table[index] : nullptr;
}

// Values of the rows as the driver takes them: Null as empty, a value that is no number as 0.
QString varText(const QVariant& value) { return NvlStr(value); }
int varInt(const QVariant& value) { return NvlInt(value); }
// The EConvertError that NvlFloat throws for a bad value becomes 0, so a bad cell neither throws
// nor fails the sign check.
double varNumber(const QVariant& value)
{
    try {
        return NvlFloat(value);
    } catch (const EConvertError&) {
        return 0;
    }
}
// A value that cannot convert gives a default Currency instead of throwing.
Currency varCurrency(const QVariant& value)
{
    try {
        return NvlCurr(value);
    } catch (const EConvertError&) {
        return {};
    }
}
// A number as the general format writes it (15 significant digits, the locale's decimal mark).
QString generalText(double value) { return NvlStr(QVariant(value)); }
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A null wrapper, or one whose check throws, counts as not open.
bool isOpen(TAtolFRDrv* wrapper)
{
    try {
        return wrapper && wrapper->IsOpened();
    } catch (...) {
        return false;
    }
}

// The routines below assign this before checking the wrapper, so it remains as the result when
// there is no open register.
const QString NotConnected = QStringLiteral("(): FR not connected.");

// Holds the receipt for PrintReceipt: the rows' controls stay disabled while it lives, and a
// receipt opened and not closed is cancelled when it ends, however it ends.
class TReceiptGuard {
public:
    // DisableControls here pairs with the EnableControls in the destructor, so the two stay
    // balanced on every exit path.
    TReceiptGuard(TAtolFRDrv& fr, TDataSet& rows) : m_fr(fr), m_rows(rows) { m_rows.DisableControls(); }
    ~TReceiptGuard()
    {
        // The cancel runs before the controls are enabled again.
        Cancel();
        m_rows.EnableControls();
    }
    TReceiptGuard(const TReceiptGuard&) = delete;
    TReceiptGuard& operator=(const TReceiptGuard&) = delete;

    void Opened() { m_open = true; }
    void Closed() { m_open = false; }
    // Cancels an open receipt; any failure of the cancel is ignored.
    void Cancel()
    {
        if (!m_open)
            return;
        // The flag is cleared before the call, so a cancel that throws is neither repeated nor
        // retried by the destructor.
        m_open = false;
        try {
            m_fr.Driver->cancelReceipt();
        } catch (...) {}
    }

private:
    // These are references: the guard must not outlive the wrapper or the dataset.
    TAtolFRDrv& m_fr;
    TDataSet& m_rows;
    bool m_open = false;
};

// The row checks before anything is sent: no negative values, and the price times the
// quantity, to four decimals, is the amount. Empty when every row passes.
QString CheckRows(TDataSet& rows)
{
    // Walks from the first row and leaves the cursor at Eof; the callers reposition with First
    // before reading again.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString name = varText(rows.FieldByName(QStringLiteral("Nm")).Value());
        const QVariant qnt = rows.FieldByName(QStringLiteral("Qnt")).Value();
        const QVariant prc = rows.FieldByName(QStringLiteral("Prc")).Value();
        const QVariant amt = rows.FieldByName(QStringLiteral("Amt")).Value();
        if (varNumber(qnt) < 0 || varNumber(prc) < 0 || varNumber(amt) < 0)
            return QStringLiteral("(): Negative value not allowed: ") + quoted(name);
        // For example, a price of 10.50 and a quantity of 3 match an amount of 31.50. An amount of
        // 31.49 gives: (): Sum not match: "name" - 10.5x3 <> 31.49, written in the locale's
        // format.
        if (varCurrency(prc) * varNumber(qnt) != varCurrency(amt))
            return QStringLiteral("(): Sum not match: ") + quoted(name) + QStringLiteral(" - ") + generalText(varNumber(prc)) +
                   QLatin1Char('x') + generalText(varNumber(qnt)) + QStringLiteral(" <> ") + generalText(varNumber(amt));
    }
    return {};
}

// Under FFD 1.2 every position needs its measure unit (tag 2108).
bool RowsHaveUnits(TDataSet& rows)
{
    // A Null unit reads as empty text, so it fails too.
    for (rows.First(); !rows.Eof(); rows.Next())
        if (varText(rows.FieldByName(QStringLiteral("MsrUnt")).Value()).isEmpty())
            return false;
    return true;
}

}  // namespace

std::span<const TFRModel> FRModels() { return Models; }

int FRModelCode(int index)
{
    const TFRModel* model = itemAt(Models, index);
    // Any index outside the table gets the first model's code.
    return model ? model->code : Models[0].code;
}

std::span<const TFRListItem> FRPortSpeeds() { return PortSpeeds; }
std::span<const TFRListItem> FRTaxSystems() { return TaxSystems; }
std::span<const TFRListItem> FRTaxTypes() { return TaxTypes; }

// ---------------------------------------------------------------- TAtolFRDrv

TAtolFRDrv::TAtolFRDrv() = default;
TAtolFRDrv::~TAtolFRDrv() = default;

// Looks the name up in the driver on every call, so Driver must already exist.
int TAtolFRDrv::C(const char* name) const { return Driver->constant(QLatin1String(name)); }

void TAtolFRDrv::TakeDriverError()
{
    LastErrText = Driver->errorDescription();
    LastErrCode = Driver->errorCode();
}

QString TAtolFRDrv::CodedError() const
{
    return QLatin1Char('(') + QString::number(LastErrCode) + QStringLiteral("): ") + LastErrText;
}

// All settings are applied before open(): automatic model detection, a COM port named "COM" plus
// the number (port 3 gives COM3), and the chosen baud rate.
bool TAtolFRDrv::Open(int model, int port, int speedIndex, bool checkModel)
{
    const TFRListItem* speed = itemAt(PortSpeeds, speedIndex);
    IFiscalDriver& d = *Driver;
    d.setSingleSetting(C("LIBFPTR_SETTING_MODEL"), QString::number(C("LIBFPTR_MODEL_ATOL_AUTO")));
    d.setSingleSetting(C("LIBFPTR_SETTING_PORT"), QString::number(C("LIBFPTR_PORT_COM")));
    d.setSingleSetting(C("LIBFPTR_SETTING_COM_FILE"), QStringLiteral("COM") + QString::number(port));
    d.setSingleSetting(C("LIBFPTR_SETTING_BAUDRATE"), QString::number(C(speed ? speed->constant : PortSpeeds[0].constant)));
    d.applySingleSettings();

    // A failed open is reported with the wrapper's own code -1, not the driver's error.
    if (d.open() != 0) {
        LastErrCode = -1;
        LastErrText = QStringLiteral("Not enable FR.");
        return false;
    }
    d.setParam(C("LIBFPTR_PARAM_DATA_TYPE"), C("LIBFPTR_DT_STATUS"));
    // A failed status query takes the driver's error but leaves the connection open; OpenFR closes
    // it afterwards.
    if (d.queryData() != 0) {
        TakeDriverError();
    } else if (checkModel) {
        const int reported = d.getParamInt(C("LIBFPTR_PARAM_MODEL"));
        if (reported != model) {
            LastErrCode = -1;
            LastErrText = QStringLiteral("FR model(%1) not match.").arg(reported);
            Close();
        }
    }
    // Success is read from LastErrCode, so it must be 0 on entry, as OpenFR ensures.
    return LastErrCode == 0;
}

bool TAtolFRDrv::IsOpened() const
{
    try {
        // A wrapper without a driver counts as closed, and any exception from the driver counts as
        // closed too.
        return Driver && Driver->isOpened();
    } catch (...) {
        return false;
    }
}

bool TAtolFRDrv::Close()
{
    // A wrapper that is not open is reported as closed without calling the driver.
    if (!IsOpened())
        return true;
    if (Driver->close() != 0) {
        TakeDriverError();
        return false;
    }
    return true;
}

int TAtolFRDrv::CashierLogin(const QString& name)
{
    // This is the wrapper's own failure (-1), so the driver's error is not taken.
    if (!IsOpened()) {
        LastErrCode = -1;
        LastErrText = QStringLiteral("CashierLogin: FR not connected.");
        return -1;
    }
    // An empty name skips the login and counts as success.
    if (name.isEmpty())
        return 0;
    // Each step runs only if the one before returned 0. The cashier's INN is sent empty, and the
    // first failing result is the one returned.
    int result = Driver->setParam(FiscalTag::CashierName, name);
    if (result == 0)
        result = Driver->setParam(FiscalTag::CashierInn, QString());
    if (result == 0)
        result = Driver->operatorLogin();
    if (result != 0)
        TakeDriverError();
    return result;
}

int TAtolFRDrv::GetFFDVersion()
{
    Driver->setParam(C("LIBFPTR_PARAM_FN_DATA_TYPE"), C("LIBFPTR_FNDT_FFD_VERSIONS"));
    // A failed query gives 0 (unknown) and leaves the wrapper's error fields untouched.
    if (Driver->fnQueryData() != 0)
        return 0;
    const int reported = Driver->getParamInt(C("LIBFPTR_PARAM_FFD_VERSION"));
    // The reported value is matched against each constant, and the position found is returned. For
    // example, a value equal to C("LIBFPTR_FFD_1_2") gives 4.
    for (int version = 0; version < int(std::size(FFDVersions)); ++version)
        if (reported == C(FFDVersions[version]))
            return version;
    return 0;
}

// ---------------------------------------------------------------- the unit's routines

TAtolFRDrv* FRDrv() { return g_frDrv.get(); }

void FreeFRDrv()
{
    if (!g_frDrv)
        return;
    // Any failure of the close is ignored; the wrapper is freed anyway.
    g_frDrv->Close();
    g_frDrv.reset();
}

void ConnectFR(const TFRSettings& settings, QString& errorText)
{
    FreeFRDrv();
    // The new wrapper becomes global before it is opened, so FRDrv() is non-null afterwards even
    // when the connection failed.
    g_frDrv = std::make_unique<TAtolFRDrv>();
    OpenFR(g_frDrv.get(), FRModelCode(settings.Mdl), settings.Port, settings.PortSpeed, true, errorText);
}

void OpenFR(TAtolFRDrv* wrapper, int model, int port, int speedIndex, bool checkModel, QString& errorText)
{
    errorText.clear();
    if (!wrapper) {
        errorText = QStringLiteral("(): Object not created.");
        return;
    }
    // The old connection is closed before its driver is replaced; the unique_ptr assignment
    // destroys the old driver.
    wrapper->Close();
    wrapper->Driver = CreateFiscalDriver();
    // Open judges success by LastErrCode, so errors left from an earlier use must be cleared
    // first.
    wrapper->LastErrCode = 0;
    wrapper->LastErrText.clear();
    if (!wrapper->Open(model, port, speedIndex, checkModel)) {
        errorText = wrapper->CodedError();
        wrapper->Close();
    } else if (!wrapper->IsOpened()) {
        errorText = QStringLiteral("(): Not enable FR.");
        wrapper->Close();
    }
}

void PrintReceipt(TAtolFRDrv* wrapper, int taxSystem, int taxType, int paymentType, TDataSet& rows, int direction,
                  const QString& cashier, int tag1214, QString& errorText)
{
    // Reported when the wrapper is null or not open; cleared once it is.
    errorText = NotConnected;
    if (!isOpen(wrapper))
        return;
    errorText.clear();
    TAtolFRDrv& fr = *wrapper;
    IFiscalDriver& d = *fr.Driver;
    // The guard is created before any check, so every return below re-enables the rows' controls
    // and cancels an opened receipt.
    TReceiptGuard receipt(fr, rows);

    errorText = CheckRows(rows);
    if (!errorText.isEmpty())
        return;

    // Queried before the receipt opens; a failed query gives 0, so the FFD 1.2 rules are skipped.
    const int ffd = fr.GetFFDVersion();
    const TFRListItem* taxSystemItem = itemAt(TaxSystems, taxSystem);
    const TFRListItem* taxTypeItem = itemAt(TaxTypes, taxType);
    const char* const* paymentItem = itemAt(PaymentTypes, paymentType);
    if (!taxSystemItem) {
        errorText = QStringLiteral("(): Unknown tax system.");
        return;
    }
    if (!taxTypeItem) {
        errorText = QStringLiteral("(): Unknown tax type.");
        return;
    }
    if (!paymentItem) {
        errorText = QStringLiteral("(): Unknown payment type.");
        return;
    }
    // Checked before the receipt is opened, so that a row without a unit leaves no receipt.
    if (ffd == FFD_1_2 && !RowsHaveUnits(rows)) {
        errorText = QStringLiteral("(): Tag 2108 not defined.");
        return;
    }

    // Each step runs only after the one before it succeeded; a failure's code and text are
    // taken from the failing call, before a cancel can replace them.
    int result = d.setParam(FiscalTag::TaxSystem, fr.C(taxSystemItem->constant));
    if (result != 0)
        fr.TakeDriverError();
    else
        result = fr.CashierLogin(cashier);
    if (result != 0) {
        errorText = fr.CodedError();
        return;
    }

    // The direction is checked only after the tax system and the cashier login have been sent, but
    // still before any receipt is opened.
    const char* const* directionItem = itemAt(Directions, direction);
    if (!directionItem) {
        errorText = QStringLiteral("(): Unknown pay direction.");
        return;
    }
    // The result of setParam is not checked here or in the rows loop; only openReceipt,
    // registration, payment and closeReceipt decide success.
    d.setParam(fr.C("LIBFPTR_PARAM_RECEIPT_TYPE"), fr.C(*directionItem));
    result = d.openReceipt();
    if (result == 0)
        receipt.Opened();
    else
        fr.TakeDriverError();

    Currency total;
    // The loop stops at the first failed registration, and the receipt is cancelled at once.
    for (rows.First(); result == 0 && !rows.Eof(); rows.Next()) {
        d.setParam(fr.C("LIBFPTR_PARAM_COMMODITY_NAME"), varText(rows.FieldByName(QStringLiteral("Nm")).Value()));
        d.setParam(fr.C("LIBFPTR_PARAM_PRICE"), varNumber(rows.FieldByName(QStringLiteral("Prc")).Value()));
        d.setParam(fr.C("LIBFPTR_PARAM_QUANTITY"), varNumber(rows.FieldByName(QStringLiteral("Qnt")).Value()));
        // The unit is sent as a number and only under FFD 1.2, the case RowsHaveUnits checked
        // beforehand.
        if (ffd == FFD_1_2)
            d.setParam(FiscalTag::MeasureUnit, varInt(rows.FieldByName(QStringLiteral("MsrUnt")).Value()));
        const QVariant amount = rows.FieldByName(QStringLiteral("Amt")).Value();
        d.setParam(fr.C("LIBFPTR_PARAM_POSITION_SUM"), varNumber(amount));
        d.setParam(fr.C("LIBFPTR_PARAM_INFO_DISCOUNT_SUM"), varNumber(rows.FieldByName(QStringLiteral("DscSum")).Value()));
        const int kind = varInt(rows.FieldByName(QStringLiteral("Tp")).Value());
        // A kind of 0 is sent as 1; for example, a row with Tp 0 registers with kind 1.
        d.setParam(FiscalTag::ItemKind, kind == 0 ? 1 : kind);
        d.setParam(fr.C("LIBFPTR_PARAM_TAX_TYPE"), fr.C(taxTypeItem->constant));
        d.setParam(fr.C("LIBFPTR_PARAM_TAX_SUM"), 0);
        d.setParam(fr.C("LIBFPTR_PARAM_TAX_MODE"), fr.C("LIBFPTR_TM_POSITION"));
        d.setParam(FiscalTag::PaymentMethod, tag1214);
        d.setParam(fr.C("LIBFPTR_PARAM_DEPARTMENT"), 0);
        result = d.registration();
        if (result != 0) {
            fr.TakeDriverError();
            receipt.Cancel();
        }
        // Amounts are summed as Currency and converted to double only once, for the payment. For
        // example, 0.10 and 0.20 sum exactly to 0.30.
        total += varCurrency(amount);
    }

    if (result == 0) {
        d.setParam(fr.C("LIBFPTR_PARAM_PAYMENT_TYPE"), fr.C(*paymentItem));
        // The payment is the sum of the rows' Amt fields; DscSum is sent per row but not
        // subtracted here.
        d.setParam(fr.C("LIBFPTR_PARAM_PAYMENT_SUM"), total.toDouble());
        result = d.payment();
        if (result == 0)
            result = d.closeReceipt();
        if (result == 0) {
            // Marks the receipt closed, so the guard's destructor leaves it alone.
            receipt.Closed();
        } else {
            fr.TakeDriverError();
            receipt.Cancel();  // a failed payment or close leaves no receipt open
        }
    }
    if (result != 0)
        errorText = fr.CodedError();
}

void CloseShift(TAtolFRDrv* wrapper, const QString& cashier, QString& errorText)
{
    errorText = NotConnected;
    if (!isOpen(wrapper))
        return;
    errorText.clear();
    IFiscalDriver& d = *wrapper->Driver;
    // An empty cashier skips the login, and the shift closes without one.
    int result = wrapper->CashierLogin(cashier);
    if (result == 0) {
        d.setParam(wrapper->C("LIBFPTR_PARAM_REPORT_TYPE"), wrapper->C("LIBFPTR_RT_CLOSE_SHIFT"));
        result = d.report();
        if (result != 0)
            wrapper->TakeDriverError();
    }
    if (result != 0)
        errorText = wrapper->CodedError();
}

void GetLastDocNumber(TAtolFRDrv* wrapper, int& number, QString& errorText)
{
    // The number stays 0 on every failure, including a wrapper that is not connected.
    number = 0;
    errorText = NotConnected;
    if (!isOpen(wrapper))
        return;
    errorText.clear();
    IFiscalDriver& d = *wrapper->Driver;
    d.setParam(wrapper->C("LIBFPTR_PARAM_FN_DATA_TYPE"), wrapper->C("LIBFPTR_FNDT_LAST_RECEIPT"));
    if (d.fnQueryData() == 0) {
        number = d.getParamInt(wrapper->C("LIBFPTR_PARAM_DOCUMENT_NUMBER"));
    } else {
        wrapper->TakeDriverError();
        errorText = wrapper->CodedError();
    }
}
