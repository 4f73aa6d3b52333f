/*
 * Connects the fiscal receipt window and the cash posting dialog to the main window's pages. The
 * bridge works out from the active page's name whether the user is on a repair page or the
 * warehouse page. It records a printed payment either through the repair card's cash tab or
 * through the warehouse document's money page. While the repair payment is added, TOpenedFor keeps
 * the two datasets it needs open. Both install functions return without doing anything when the
 * main window or the page they need is absent.
 */
#include "app/fiscalglue.h"

#include "core/dm/money.h"
#include "core/dm/repairworks.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "mainwindow/card/moneypage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "mainwindow/warehouse/warehousepage.h"

namespace {
// Opens a dataset for the time of a scope when it was closed, and closes it again after.
class TOpenedFor {
public:
    // Whether the dataset was open is read before opening it, so the destructor closes only what
    // the constructor opened.
    explicit TOpenedFor(TDataSet& dataSet) : m_dataSet(dataSet), m_wasOpen(dataSet.Active())
    {
        if (!m_wasOpen)
            m_dataSet.Open();
    }
    ~TOpenedFor()
    {
        if (!m_wasOpen)
            m_dataSet.Close();
    }
    TOpenedFor(const TOpenedFor&) = delete;
    TOpenedFor& operator=(const TOpenedFor&) = delete;

private:
    TDataSet& m_dataSet;
    bool m_wasOpen;
};

class TMainWindowMoneyBridge : public IFPrnMoneyBridge {
public:
    TPage ShownPage() const override
    {
        const TMainPage* page = frmMain ? frmMain->ActivePage() : nullptr;
        if (!page)
            return TPage::Other;
        // Both the device list and the device card count as the repair page.
        if (page->Name() == QLatin1String("tsDvcLst") || page->Name() == QLatin1String("tsDvc"))
            return TPage::Repair;
        if (page->Name() == QLatin1String("tsTMC"))
            return TPage::Warehouse;
        return TPage::Other;
    }

    void AddRepairPayment(const QString& receiptText) override
    {
        auto* card = frmMain ? frmMain->PageOf<TRepairCard>() : nullptr;
        if (!card || !card->tsDvcCsh || !DMRepairWorks || !DMMoney)
            return;
        // Declared in this order, the datasets open totals first and close in reverse order once
        // the payment is added.
        const TOpenedFor totals(DMRepairWorks->qrDvc_Ttl);
        const TOpenedFor money(DMMoney->qrDvcCsh);
        card->tsDvcCsh->miAddDvcCshTW1Click(TMoneyOrigin::FiscalReceipt, receiptText);
    }

    void AddWarehousePayment(const QString& receiptText) override
    {
        auto* page = frmMain ? frmMain->PageOf<TWarehousePage>() : nullptr;
        auto* money = page ? page->findChild<TTMCDocMoneyPage*>() : nullptr;
        if (!money)
            return;
        // The popup handler runs before the item's click handler, as a menu would call them.
        money->pmAddTMCCshPopup();
        money->miAddTMCCshClick(money->miAddTMCCsh, TMoneyOrigin::FiscalReceipt, receiptText);
    }
};
TMainWindowMoneyBridge g_moneyBridge;
}  // namespace

void InstallFiscalMoneyBridge() { SetFPrnMoneyBridge(&g_moneyBridge); }

void InstallCashPostingIntoPages()
{
    auto* card = frmMain ? frmMain->PageOf<TRepairCard>() : nullptr;
    if (!card || !card->tsDvcCsh)
        return;
    card->tsDvcCsh->SetShowCshRec([](const TCshRecRequest& request) {
        // Returns 0 when the dialog does not exist yet or the request carries no dataset.
        if (!frmCshRec || !request.dataSet)
            return 0;
        return frmCshRec->ShowCshRec(*request.dataSet, request.amountField, request.destPayField, request.noteField, request.mode,
                                     request.key);
    });
}
