/*
 * Lets the user add goods rows to the current warehouse document by barcode.
 * ConnectGoodsBarcodeSearch gives the warehouse page a handler that calls AddDocumentRowsByBarcode
 * with the shared barcode window. That function checks that the page and document can take rows
 * and places the search window beside the document list. It then stores the header and passes the
 * warehouse availability query to AddGoodsFromAvailabilityByBarcode. Finally it moves the row grid
 * to the price column in edit mode.
 */
#include "mainwindow/dialogs/goodsbarcode.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/ops/addgoods.h"
#include "core/ops/anystockavailability.h"
#include "core/valuehelpers.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/kit/pagetexts.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"

#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <utility>

namespace {

constexpr int CountdownSeconds = 3;

// The document header stored without the list's before-scroll handler: storing it must not let
// go of the header's editors.
bool postHeader(TDataSet& list)
{
    // The handler is taken out for the post only and put back whatever the post returns.
    TDataSetNotifyEvent beforeScroll = std::exchange(list.BeforeScroll, nullptr);
    const bool posted = PostIfEditingEx(list);
    list.BeforeScroll = std::move(beforeScroll);
    return posted;
}

// The search window beside the document list: its left edge at the list's, its middle at the
// list's middle, kept on the list's screen.
void placeBeside(QWidget& search, const QWidget& list)
{
    if (!search.testAttribute(Qt::WA_Resized))
        search.adjustSize();
    const QPoint topLeft = list.mapToGlobal(QPoint(0, 0));
    // Example: list top at 100 and height 400, search height 200, gives y = 100 + 200 - 100 = 200,
    // centred on the list.
    QPoint at(topLeft.x(), topLeft.y() + list.height() / 2 - search.height() / 2);
    if (const QScreen* screen = list.screen()) {
        const QRect area = screen->availableGeometry();
        // qMax keeps the upper bound from dropping below the lower one; a search 2000 wide on a
        // screen spanning 0 to 1919 lands at x = 0.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - search.width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - search.height())));
    }
    search.move(at);
}

}  // namespace

void AddGoodsFromAvailabilityByBarcode(TfrmBCode& search, TQuery& avl, int warehouse)
{
    const QStringList fields{"TMCArt", "TMCNm", "Avl", "Prc", "PrcIn"};
    const QStringList captions{frm_main::rs054, frm_main::rs055, frm_main::rs056, frm_main::rs057, frm_main::rs058};
    const int goods =
        search.ShowBCodeSearch(avl, QStringLiteral("[pTMCID]"), QStringLiteral("[pSthID]"), warehouse, QStringLiteral("TMCID"),
                               fields, captions, CountdownSeconds, [] { RunShowingErrors([] { AddGoodsByBarcode(); }); });
    // A nonzero result is the chosen goods key; the callback also adds goods during the countdown.
    if (goods != 0)
        AddGoodsByBarcode();
}

void AddDocumentRowsByBarcode(TWarehousePage& page, TfrmBCode& search)
{
    if (!DMWarehouseDocs || !page.btTMCBC->isEnabled() || page.DocWaitPageShown())
        return;
    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    if (!list.Active() || list.IsEmpty() || !DMWarehouseDocs->qrTMCDoc_Tbl.Active())
        return;
    placeBeside(search, *page.dbgTMCDocLst);
    TQuery& avl = DMWarehouse->qrAvlTMC;
    {
        // The anyStock object lives only in this block, so it covers the header post and the
        // search but not the grid changes after it.
        const TAvailabilityOfAnyStock anyStock(avl);
        // Rows need a stored document; a header its rules refuse keeps the user where he is.
        if (!postHeader(list))
            return;
        AddGoodsFromAvailabilityByBarcode(search, avl, NvlInt(page.lcbSth->KeyValue()));
    }
    page.SelectDocRowPriceColumn();
    page.dbgTMCDocTbl->SetEditorMode(true);
}

void ConnectGoodsBarcodeSearch(TfrmMain& window)
{
    // The QPointer lets the handler do nothing once the page is gone.
    const QPointer<TWarehousePage> page(window.PageOf<TWarehousePage>());
    if (!page)
        return;
    page->AddDocumentRowByBarcode = [page] {
        if (page && frmBCode)
            AddDocumentRowsByBarcode(*page, *frmBCode);
    };
    page->ApplyTMCDocEditState();
}
