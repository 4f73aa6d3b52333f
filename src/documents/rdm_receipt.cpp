// The receipt for the client, from the current repair, warehouse document or money row: printed
// from its template, or issued on the fiscal register through the receipt window (a receipt of
// a money row adds its text to the row's note). Beside it the shop's two documents: the sale
// document with the goods' warranty terms, and the price list.
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/money.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/warehousedocs.h"
#include "core/fiscalreceipts.h"
#include "core/valuehelpers.h"
#include "coreui/kit/moneyrow.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "platform/dataset/prompter.h"

#include <QCheckBox>
#include <memory>

namespace {
// The key of a dataset's current row, Null when it is closed or empty.
QVariant currentKey(TDataSet& dataSet, const char* field)
{
    return dataSet.Active() && !dataSet.IsEmpty() ? dataSet.FieldByName(QLatin1String(field)).Value() : QVariant();
}
}  // namespace

void TRDM::PrintRpt22()
{
    TRptRun run(*this);
    SetTitle();
    std::unique_ptr<TfrmFPrn> ownWindow;
    TfrmFPrn* window = frmFPrn;
    if (!window) {
        ownWindow = std::make_unique<TfrmFPrn>();
        window = ownWindow.get();
    }
    window->cbToManyTab->setVisible(true);
    ResetReceiptRows();
    run.Opened(qrRpt20_0);
    QVariant branch = UserBranch();

    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    const IFPrnMoneyBridge::TPage page = bridge ? bridge->ShownPage() : IFPrnMoneyBridge::TPage::Other;
    int mode = 0;
    QVariant key;
    if (IFPrnMoneyBridge::ShowsRepair(page)) {
        mode = 1;
        key = RepairKey();
        branch = RepairField(QStringLiteral("SubDiv"));
    } else if (page == IFPrnMoneyBridge::TPage::Warehouse) {
        mode = 2;
        key = currentKey(DMWarehouseDocs->qrTMCDocLst, "TMCDocID");
    } else if (page == IFPrnMoneyBridge::TPage::Money) {
        mode = 3;
        key = currentKey(DMMoney->qrCshAll, "CshID");
        window->cbToManyTab->setVisible(false);  // the money row exists already
    } else {
        MessageDlg(frm_rdm::rs022, mtError, mbOK);
        return;
    }

    const bool toRegister = PrnChoices().ReceiptToRegister() && Cfg().UseFR();
    // A payment gets one receipt on the register; its copy goes to the printer.
    if (toRegister)
        if (const TIssuedReceipt issued = IssuedFiscalReceipt(DMConnection->DB, mode, key); issued.Issued()) {
            MessageDlg(SecondReceiptRefusalText(issued), mtWarning, mbOK);
            return;
        }
    QString error;
    FRData_Prepare(mode, key, qrRpt20_0, nullptr, !toRegister, error);
    OpenBranch(run, branch);
    if (!error.isEmpty()) {
        MessageDlg(error, mtError, mbOK);
        return;
    }

    if (!toRegister) {
        qrRpt20_0.First();
        PrintWith(qrRpt20_0, QStringLiteral("mrp24.lrf"), &TRDM::Rpt21_GetValue);
        return;
    }
    SetReceiptItemKinds(qrRpt20_0, mode);
    if (window->ShowModal(mode, key) != mrOk || mode != 3)
        return;
    // The money row tells which receipt paid it.
    TDataSet& money = DMMoney->qrCshAll;
    if (!money.Active() || money.IsEmpty() || !money.Locate(QStringLiteral("CshID"), key))
        return;
    const QString receipt = window->FRDocInfo_ToStr();
    const QString note = NvlStr(money.FieldByName(QStringLiteral("Nts")).Value());
    money.Edit();
    money.FieldByName(QStringLiteral("Nts")).SetValue(note.isEmpty() ? receipt : note + QStringLiteral("; ") + receipt);
    // The receipt is printed: a failed write keeps its note and asks to try again.
    StoreMoneyRow(money);
}

void TRDM::PrintShopDoc(const QVariant& shopDocKey)
{
    TRptRun run(*this);
    lrp.Title = frm_rdm::rs041;
    qrRpt21.Close();
    qrRpt21.ParamByName(QStringLiteral("pShopDocID")).Value = shopDocKey;
    BindIgnFlgs(qrRpt21);
    run.Open(qrRpt21);
    OpenBranch(run, UserBranch());
    // The general provider, not the last document's (the currency, the user printing).
    PrintWith(qrRpt21, QStringLiteral("mrp25.lrf"));
}

void TRDM::PrintShopPrices()
{
    TRptRun run(*this);
    lrp.Title = frm_rdm::rs042;
    qrRpt22.Close();
    BindIgnFlgs(qrRpt22);
    run.Open(qrRpt22);
    OpenBranch(run, UserBranch());
    PrintWith(qrRpt22, QStringLiteral("mrp26.lrf"));
}

bool TRDM::Rpt21_GetValue(const QString& name, QVariant& value)
{
    if (name != QLatin1String("vChkN"))
        return PeriodValue(name, value);
    // The receipt's source: a money row, a repair or a warehouse document.
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    const IFPrnMoneyBridge::TPage page = bridge ? bridge->ShownPage() : IFPrnMoneyBridge::TPage::Other;
    const auto mark = [](const char* letter, const QVariant& key) {
        return IsNullValue(key) ? QString() : QLatin1String(letter) + QString::number(NvlInt(key));
    };
    if (page == IFPrnMoneyBridge::TPage::Money)
        value = mark("C", currentKey(DMMoney->qrCshAll, "CshID"));
    else if (IFPrnMoneyBridge::ShowsRepair(page))
        value = mark("R", RepairKey());
    else if (page == IFPrnMoneyBridge::TPage::Warehouse)
        value = mark("S", currentKey(DMWarehouseDocs->qrTMCDocLst, "TMCDocID"));
    else
        value = QString();
    return true;
}
