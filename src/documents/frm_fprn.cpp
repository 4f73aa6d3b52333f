/*
 * Shows the receipt rows of the report module's qrRpt20_0 in a read-only grid and prints them on
 * the fiscal register as a cash or a card payment. ShowModal binds ds to those rows for one modal
 * run. showEvent then calls UpdateButtons, which shows the total on both buttons or the reason
 * nothing can be printed. A button click goes to btPrnClick, which connects the register if needed
 * and prints. It keeps the payment kind and document number in FRDocInfo and can pass them to
 * AddMoneyRow, which records a money row through the current IFPrnMoneyBridge. The "to money tab"
 * checkbox is kept in the local settings only while the workplace uses the register.
 */
#include "documents/frm_fprn.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/moneyservices.h"
#include "coreui/startup.h"
#include "documents/atolfr10.h"
#include "documents/frm_fprn_rs.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/frsettings.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/field.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

// The single receipt window created by the start slot. QPointer turns null once the window is
// destroyed, and the destructor also clears it.
QPointer<TfrmFPrn> frmFPrn;

namespace {
// The main window's pages answer through the services they provide: the page shown and the
// list's order filter from the shell and the list, the payment from the repair's money page
// for the repair list and card, from the document's for the warehouse page.
class TRegistryMoneyBridge : public IFPrnMoneyBridge {
public:
    // Looks up the name of the page the main window shows and maps it to TPage. If no service is
    // registered or the name is unknown, the result is Other.
    TPage ShownPage() const override
    {
        const auto shown = Commands().Find(Services::ShownMainPage);
        const QString page = shown ? shown() : QString();
        static const QHash<QString, TPage> pages{
            {QStringLiteral("tsDvcLst"), TPage::RepairList}, {QStringLiteral("tsDvc"), TPage::RepairCard},
            {QStringLiteral("tsTMC"), TPage::Warehouse},     {QStringLiteral("tsCsh"), TPage::Money},
            {QStringLiteral("tsOrd"), TPage::Orders},        {QStringLiteral("tsShop"), TPage::Shop},
        };
        return pages.value(page, TPage::Other);
    }
    // On is what the registered service returns for filter.key. Without the service the filter
    // stays off with a Null key.
    TOrderFilter ListOrderFilter() const override
    {
        TOrderFilter filter;
        if (const auto read = Commands().Find(Services::ListOrderFilter))
            filter.on = read(filter.key);
        return filter;
    }
    // If no service is registered, the payment is not recorded and nothing is reported.
    void AddRepairPayment(const QString& receiptText) override
    {
        if (const auto add = Commands().Find(Services::AddRepairPayment))
            add(receiptText);
    }
    void AddWarehousePayment(const QString& receiptText) override
    {
        if (const auto add = Commands().Find(Services::AddWarehousePayment))
            add(receiptText);
    }
};
// The default bridge. SetFPrnMoneyBridge falls back to it, so g_moneyBridge only becomes null if
// that fallback changes.
TRegistryMoneyBridge g_registryBridge;
IFPrnMoneyBridge* g_moneyBridge = &g_registryBridge;

// The local settings section and key holding cbToManyTab's state between runs.
const QString SettingsSection = QStringLiteral("FPrn");
const QString SettingsKey = QStringLiteral("ToManyTab");

// One grid column: the dataset field, its title and its width in pixels. The widths are also
// summed into the grid's minimum width.
struct TColumnSpec {
    const char* field;
    const char* title;
    int width;
};
constexpr TColumnSpec Columns[] = {
    {"N", "№", 30},        {"TpNm", "Вид", 60},          {"Nm", "Наименование", 240}, {"Prc", "Цена", 70},
    {"Qnt", "Кол-во", 60}, {"MsrUntNm", "Ед. изм.", 60}, {"Amt", "Сумма", 75},        {"DscSum", "Скидка", 60},
};

// The sum of the rows' amounts (Null as 0); the first row is current afterwards.
Currency rowsTotal(TDataSet& rows)
{
    // A dataset that is not active totals zero without touching its rows.
    Currency total;
    if (!rows.Active())
        return total;
    // Controls are disabled while the rows are read, and the dataset is moved to its first row
    // before they are enabled again.
    rows.DisableControls();
    const TField& amount = rows.FieldByName(QStringLiteral("Amt"));
    for (int row = 0; row < rows.RecordCount(); ++row)
        total += NvlCurr(rows.RowValue(row, amount));
    rows.First();
    rows.EnableControls();
    return total;
}
}  // namespace

IFPrnMoneyBridge* FPrnMoneyBridge() { return g_moneyBridge; }
// Passing null restores the registry bridge, so FPrnMoneyBridge keeps returning a bridge.
void SetFPrnMoneyBridge(IFPrnMoneyBridge* bridge) { g_moneyBridge = bridge ? bridge : &g_registryBridge; }

TfrmFPrn::TfrmFPrn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFPrn"));
    setWindowTitle(QStringLiteral("Печать чека на ФР"));

    dbg = new TwudloDBGrid(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    dbg->setAccessibleName(QStringLiteral("Позиции чека"));
    // Editing is removed from the grid's options: the receipt rows are shown, not changed.
    dbg->SetOptions(dbg->Options() & ~dgEditing);
    for (const TColumnSpec& spec : Columns)
        dbg->Columns().Add(QLatin1String(spec.field), QString::fromUtf8(spec.title), spec.width);
    dbg->SetDataSource(&ds);
    // The minimum width is 40 plus the column widths: 40 + 30 + 60 + 240 + 70 + 60 + 60 + 75 + 60
    // = 695 pixels, with a height of 180.
    int gridWidth = 40;
    for (const TColumnSpec& spec : Columns)
        gridWidth += spec.width;
    dbg->setMinimumSize(gridWidth, 180);

    cbToManyTab = new QCheckBox(QStringLiteral("Провести на вкладке \"Деньги\""), this);
    cbToManyTab->setObjectName(QStringLiteral("cbToManyTab"));
    // Checked by default. The saved state replaces this only when the register is in use.
    cbToManyTab->setChecked(true);

    gbPrn = new QGroupBox(frm_fprn::rs001, this);
    gbPrn->setObjectName(QStringLiteral("gbPrn"));
    btCash = new QPushButton(gbPrn);
    btCash->setObjectName(QStringLiteral("btCash"));
    btCard = new QPushButton(gbPrn);
    btCard->setObjectName(QStringLiteral("btCard"));
    auto* buttons = new QHBoxLayout(gbPrn);
    for (QPushButton* button : {btCash, btCard}) {
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        // Neither print button becomes the dialog's default on focus, so a key press does not
        // print by accident.
        button->setAutoDefault(false);
        // The buttons are 1.5 times their hinted height in integer pixels: a hint of 25 gives 37.
        button->setMinimumHeight(button->sizeHint().height() * 3 / 2);
        buttons->addWidget(button);
        // The lambda passes the clicked button so that btPrnClick can tell a card payment from a
        // cash one.
        connect(button, &QPushButton::clicked, this, [this, button] { btPrnClick(button); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbg, 1);
    layout->addWidget(cbToManyTab);
    layout->addWidget(gbPrn);
    // The dialog takes the fixed size of its layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (Cfg().UseFR())
        cbToManyTab->setChecked(LocalSettings().readBool(SettingsSection, SettingsKey, true));
}

TfrmFPrn::~TfrmFPrn()
{
    // Saved under the same condition the constructor reads it under, so the key is only touched on
    // register workplaces.
    if (Cfg().UseFR()) {
        LocalSettings().writeBool(SettingsSection, SettingsKey, cbToManyTab->isChecked());
        LocalSettings().updateFile();
    }
    if (frmFPrn == this)
        frmFPrn = nullptr;
    // The grid's model watches ds, a member that goes before the child widgets do.
    delete dbg;
}

// Joins the payment kind, "; ", the receipt word of rs003, a space and DocN. Before any print both
// fields are empty, so only the separator and the word remain.
QString TfrmFPrn::FRDocInfo_ToStr() const
{
    return FRDocInfo.PayKind + QStringLiteral("; ") + frm_fprn::rs003.text() + QLatin1Char(' ') + FRDocInfo.DocN;
}

// The binding to RDM's rows lasts only for exec. Afterwards ds is unbound and the source is
// forgotten, so a later IssuedForSource finds nothing. Without RDM the dataset is null and
// UpdateButtons refuses printing.
int TfrmFPrn::ShowModal(int sourceMode, const QVariant& sourceKey)
{
    m_sourceMode = sourceMode;
    m_sourceKey = sourceKey;
    ds.SetDataSet(RDM ? &RDM->qrRpt20_0 : nullptr);
    const int result = exec();
    ds.SetDataSet(nullptr);
    m_sourceMode = 0;
    m_sourceKey = QVariant();
    return result;
}

TIssuedReceipt TfrmFPrn::IssuedForSource() const
{
    // An untold source (mode 0) or a missing connection gives an empty result, and the database is
    // not asked.
    if (m_sourceMode == 0 || !DMConnection)
        return {};
    return IssuedFiscalReceipt(DMConnection->DB, m_sourceMode, m_sourceKey);
}

void TfrmFPrn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Enabled again because btPrnClick disables the window while printing. The buttons are
    // recomputed on every show, since the rows or the issued receipt may have changed.
    setEnabled(true);
    UpdateButtons();
}

// Closing or Escape ends the dialog with mrCancel, the "closed without printing" result.
void TfrmFPrn::reject() { done(mrCancel); }

void TfrmFPrn::UpdateButtons()
{
    // With no bound dataset the total is zero, which leads to the refusal below.
    const Currency total = ds.DataSet() ? rowsTotal(*ds.DataSet()) : Currency();
    // What can't be printed says why on the buttons themselves.
    QString refusal;
    // A total of zero or less is refused before the issued-receipt query, so that query runs only
    // for printable rows.
    if (total <= Currency())
        refusal = frm_rdm::rs023;
    else if (const TIssuedReceipt issued = IssuedForSource(); issued.Issued())
        refusal = IssuedReceiptText(issued);
    if (!refusal.isEmpty()) {
        for (QPushButton* button : {btCash, btCard}) {
            button->setText(refusal);
            button->setEnabled(false);
        }
        return;
    }
    // The same amount text, the formatted total plus the currency symbol, follows both the cash
    // and the card caption.
    const QString amount = QLatin1Char(' ') + FormatFloat(QStringLiteral(",#0.00"), total.toDouble()) + CurrencySymbol;
    btCash->setText(frm_fprn::rs004.text() + amount);
    btCard->setText(frm_fprn::rs005.text() + amount);
    btCash->setEnabled(true);
    btCard->setEnabled(true);
}

void TfrmFPrn::btPrnClick(QPushButton* sender)
{
    // Another copy may have issued the source's receipt since the window opened: the register
    // is not touched for a second one.
    if (const TIssuedReceipt issued = IssuedForSource(); issued.Issued()) {
        // The check is repeated at click time. The dialog then closes with Abort and the register
        // gets no command.
        MessageDlg(SecondReceiptRefusalText(issued), mtWarning, mbOK);
        done(mrAbort);
        return;
    }
    int result = mrAbort;
    QString error;
    {
        // The wait indicator and the disabled window last for the whole print, so a second click
        // cannot start another receipt.
        TWaitScope wait(frm_fprn::rs001, true);
        setEnabled(false);
        try {
            const TFRSettings settings = CfgFRSettings();
            TAtolFRDrv* fr = FRDrv();
            // The register is connected when there is no driver or it is not open. ConnectFR
            // reports failure through error instead of throwing.
            if (!fr || !fr->IsOpened())
                ConnectFR(settings, error);
            if (error.isEmpty() && ds.DataSet()) {
                // 1 is the card payment and 0 the cash payment, as PrintReceipt is given them.
                const int paymentType = sender == btCard ? 1 : 0;
                // FRDrv() is called again because ConnectFR may have created the driver after fr
                // was read.
                PrintReceipt(FRDrv(), settings.TaxSys, settings.TaxTp, paymentType, *ds.DataSet(), 0, settings.Cashier, 4, error);
            } else if (error.isEmpty()) {
                // Without bound rows the "nothing to print" text is shown as the error.
                error = frm_rdm::rs023;
            }
        } catch (const std::exception& e) {
            // A thrown failure takes the same path as a reported one: message, then Abort.
            error = ErrorText(e);
        }
        if (error.isEmpty()) {
            result = mrOk;
            FRDocInfo.PayKind = sender == btCard ? frm_fprn::rs005.text() : frm_fprn::rs004.text();
            // "-" remains when the number cannot be read. A failed read does not change the OK
            // result.
            FRDocInfo.DocN = QStringLiteral("-");
            int number = 0;
            QString numberError;
            GetLastDocNumber(FRDrv(), number, numberError);
            if (numberError.isEmpty())
                FRDocInfo.DocN = QString::number(number);
            // The money row is added only when the box is checked and not hidden inside this
            // dialog.
            if (cbToManyTab->isChecked() && cbToManyTab->isVisibleTo(this))
                AddMoneyRow();
        }
        // Re-enabled before the wait scope ends, so the message below appears over a usable
        // window.
        setEnabled(true);
    }
    // The error dialog comes after the wait scope is gone.
    if (!error.isEmpty())
        MessageDlg(frm_fprn::rs002.text() + QStringLiteral("\n\r") + error, mtError, mbOK);
    // OK after a printed receipt, otherwise Abort.
    done(result);
}

void TfrmFPrn::AddMoneyRow()
{
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    if (!bridge)
        return;
    // The receipt is printed: a money row that a rule refuses is reported and the receipt stays.
    try {
        const IFPrnMoneyBridge::TPage page = bridge->ShownPage();
        // The repair list and card record a repair payment, and the warehouse page a warehouse
        // one. Any other page records nothing.
        if (IFPrnMoneyBridge::ShowsRepair(page))
            bridge->AddRepairPayment(FRDocInfo_ToStr());
        else if (page == IFPrnMoneyBridge::TPage::Warehouse)
            bridge->AddWarehousePayment(FRDocInfo_ToStr());
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The wait scope of btPrnClick is still alive here, so it is hidden before the error is
        // shown.
        TWaitScope::Hide();
        if (DMConnection)
            DMConnection->OnAppException(e);
        else
            MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void ConnectFRAtStart()
{
    if (!Cfg().UseFR())
        return;
    QString error;
    // Any failure, thrown or reported in error, is dropped here. The receipt window connects again
    // when it prints.
    try {
        ConnectFR(CfgFRSettings(), error);
    } catch (const std::exception&) {}
}

void InstallFPrnWindow()
{
    // The window's parent is the main form, and the global pointer follows it.
    Startup::SetCreationSlot(QStringLiteral("frmFPrn"), [] {
        frmFPrn = new TfrmFPrn(Startup::MainForm());
        return frmFPrn.data();
    });
    Startup::SetCreationSlot(QStringLiteral("ConnectFR"), []() -> QWidget* {
        ConnectFRAtStart();
        // Each run of the slot connects the register and arranges for its driver to be freed at
        // application exit. The slot creates no window.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeFRDrv(); });
        return nullptr;
    });
}
