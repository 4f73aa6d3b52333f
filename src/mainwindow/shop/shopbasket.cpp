// The shop's basket: goods put in from the stock grid, found by barcode, and sold.
#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/refbooks.h"
#include "core/dm/shop.h"
#include "core/frm_main_rs.h"
#include "core/ops/shopsale.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/documentservices.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/analogues.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/moneyservices.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/owedsales.h"
#include "mainwindow/shop/shop_rs.h"
#include "mainwindow/shop/shoppage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/windowtext.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

namespace {

constexpr int ToBasketImage = 71;
constexpr int BasketQuantityColumn = 2;

QVariant stockValue(TDataSet& stock, const char* field) { return stock.FieldByName(QLatin1String(field)).Value(); }

// The basket's line of the goods from that warehouse at that price, -1 none.
int basketLineOf(TDataSet& basket, const QVariant& sthID, const QVariant& tmcID, const QVariant& price)
{
    const TField& sth = basket.FieldByName(QStringLiteral("SthID"));
    const TField& tmc = basket.FieldByName(QStringLiteral("TMCID"));
    const TField& prc = basket.FieldByName(QStringLiteral("Prc"));
    for (int row = 0; row < basket.RecordCount(); ++row)
        if (NvlInt(basket.RowValue(row, sth)) == NvlInt(sthID) && NvlInt(basket.RowValue(row, tmc)) == NvlInt(tmcID) &&
            NvlCurr(basket.RowValue(row, prc)) == NvlCurr(price))
            return row;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- the stock grid's cells

void TShopPage::drawStockCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn& column,
                              const TGridDrawState& state)
{
    if (column.Index() == ColAnalogues) {
        DrawAnalogueCell(grid, canvas, rect, dataCol, column, state);
        return;
    }
    if (column.Index() != ColToBasket || !DMShop || DMShop->qrShopAvl.IsEmpty() || !DMRefBooks)
        return;
    const QPixmap image = DMRefBooks->ImgLst.Image(ToBasketImage);
    const QIcon icon(image);
    const QPixmap drawn = icon.pixmap(image.size(), state.selected ? QIcon::Selected : QIcon::Normal);
    const int x = rect.right() - (rect.right() - rect.left()) / 2 - drawn.width() / 2 - 1;
    const int y = rect.top() + (rect.height() - drawn.height()) / 2;
    canvas.drawPixmap(x, y, drawn);
}

void TShopPage::dbgShopAvlCellClick(int column)
{
    if (!DMShop || !DMShop->qrShopAvl.Active() || DMShop->qrShopAvl.IsEmpty())
        return;
    dbgShopAvl->ClearSelection();
    if (column == ColToBasket) {
        addToBasket();
    } else if (column == ColAnalogues) {
        // Modeless, beside the list: the call-back may outlive the page.
        const QPointer<TShopPage> page(this);
        ShowAnalogues(*dbgShopAvl, dbgShopAvl->Columns().Items(ColAnalogues), 0, false, [page](int kind, const void* argument) {
            if (page)
                RunShowingErrors([&] { page->CmptbPrt_ShopCallBack(kind, argument); });
        });
    }
}

void TShopPage::addToBasket()
{
    TDataSet& stock = DMShop->qrShopAvl;
    TDataSet& basket = DMShop->bdsShopBsk;
    if (!basket.Active())
        DMShop->CreateShopBasket();
    PostIfEditing(basket);
    const QVariant sthID = stockValue(stock, "SthID");
    const QVariant tmcID = stockValue(stock, "TMCID");
    const QVariant price = stockValue(stock, "Prc");
    const int line = basketLineOf(basket, sthID, tmcID, price);
    if (line >= 0) {
        basket.SetRecNo(line + 1);
        const double quantity = NvlFloat(basket.FieldByName(QStringLiteral("Qnt")).Value());
        // A quantity typed with a fraction (weighed or measured goods) is the user's to change.
        if (quantity == std::floor(quantity)) {
            basket.Edit();
            basket.FieldByName(QStringLiteral("Qnt")).SetValue(quantity + 1);
        }
    } else {
        basket.Append();
        for (const char* field : {"SthID", "SthNm", "TMCID", "TMCArt", "TMCNm", "Prc"})
            basket.FieldByName(QLatin1String(field)).SetValue(stockValue(stock, field));
        basket.FieldByName(QStringLiteral("Qnt")).SetValue(1.0);
        TQuery& last = DMShop->qrShopTMCLastWrnt;
        last.Close();
        last.ParamByName(QStringLiteral("pTMCID")).Value = tmcID;
        last.Open();
        if (!last.IsEmpty()) {
            basket.FieldByName(QStringLiteral("Wrnt")).SetValue(last.FieldByName(QStringLiteral("Wrnt")).Value());
            basket.FieldByName(QStringLiteral("WrntUnt")).SetValue(last.FieldByName(QStringLiteral("WrntUnt")).Value());
        } else {
            basket.FieldByName(QStringLiteral("Wrnt")).SetValue(Cfg().edDfltTrdWrnt);
            basket.FieldByName(QStringLiteral("WrntUnt")).SetValue(Cfg().lcbDfltTrdWrntUnt);
        }
        last.Close();
    }
    PostIfEditing(basket);
    openBasketQuantity();
}

void TShopPage::openBasketQuantity()
{
    dbgShopBsk->setFocus();
    SetSelectedIndex(*dbgShopBsk, BasketQuantityColumn);
    OpenCellEditor(*dbgShopBsk);
}

// ---------------------------------------------------------------- find by barcode

bool TShopPage::locateStockGoods(int goods)
{
    TDataSet& stock = DMShop->qrShopAvl;
    return stock.Active() && stock.Locate(QStringLiteral("TMCID"), goods);
}

void TShopPage::selectStockRowsOf(int goods)
{
    TDataSet& stock = DMShop->qrShopAvl;
    const int located = stock.RecNo();
    dbgShopAvl->setEnabled(false);
    stock.DisableControls();
    auto enable = qScopeGuard([&] {
        stock.EnableControls();
        dbgShopAvl->setEnabled(true);
    });
    const TField& key = stock.FieldByName(QStringLiteral("TMCID"));
    for (int row = 0; row < stock.RecordCount(); ++row) {
        if (NvlInt(stock.RowValue(row, key)) != goods)
            continue;
        stock.SetRecNo(row + 1);
        dbgShopAvl->SelectCurrentRow(true);
    }
    stock.SetRecNo(located);
}

void TShopPage::btShopFindBCClick()
{
    if (!DMShop || m_inAnalogueMode)
        return;
    const auto scan = Commands().Find(Services::ScanGoodsKey);
    if (!scan)
        return;
    TBarcodeScan request;
    request.anchor = this;
    request.place = TBarcodeSearchPlace::AnchorWindowCentre;
    const int goods = scan(request);
    if (goods == 0)
        return;
    dbgShopAvl->ClearSelection();
    bool found = locateStockGoods(goods);
    if (!found && (m_nameFilterOn || btShopAvlTreeShow->isChecked() || cbShopSthFltr->isChecked())) {
        const TWaitScope wait(frm_main::rs015, true);
        btShopAvlTreeShow->setChecked(false);
        btShopAvlTreeShowClick(btShopFindBC);
        setWarehouseFilterChecked(false);
        setNameFilter(false);
        QueryShopAvailability(true);
        found = locateStockGoods(goods);
    }
    if (!found) {
        TWaitScope::Hide();
        MessageDlg(frm_main::rs074, mtWarning, mbOK);
        return;
    }
    selectStockRowsOf(goods);
    dbgShopAvl->setFocus();
}

// ---------------------------------------------------------------- the basket

void TShopPage::btShopBskDelClick()
{
    if (!DMShop)
        return;
    TDataSet& basket = DMShop->bdsShopBsk;
    if (basket.Active() && !basket.IsEmpty()) {
        if (basket.State() == dsEdit || basket.State() == dsInsert)
            basket.Cancel();
        basket.Delete();
    }
}

void TShopPage::btShopBskClearClick()
{
    if (DMShop)
        DMShop->CreateShopBasket();
}

void TShopPage::btShopBskClick()
{
    if (!DMShop)
        return;
    TDataSet& basket = DMShop->bdsShopBsk;
    if (!basket.Active() || basket.IsEmpty())
        return;
    PostIfEditing(basket);
    // What the receipt needs and the stock are settled before anything is written: a sale
    // written off without its money could not be put right from the counter.
    if (const QString problem = ShopSaleReceiptProblem(basket); !problem.isEmpty()) {
        MessageDlg(problem, mtWarning, mbOK);
        return;
    }
    if (!ConfirmShopSaleStock(basket))
        return;
    TShopSale sale;
    {
        const TWaitScope wait(frm_main::rs015, true);
        gbBsk->setEnabled(false);
        auto enable = qScopeGuard([this] { gbBsk->setEnabled(true); });
        // A refused line undoes the sale and keeps the basket for another try.
        sale = WriteShopSale(basket);
        QueryShopAvailability(true);
        m_stockWatch->Discard();  // the sale's own lines are read just now
    }
    takeSaleMoney(sale);
    lbOwedSales->Reload();
}

void TShopPage::takeSaleMoney(const TShopSale& sale)
{
    const auto showCshRec = Commands().Find(Services::ShowCshRec);
    int answer = 0;
    const bool paid = RecordShopSaleMoney(sale, WindowText(Caption()), [&showCshRec, &sale, &answer](TDataSet& money) {
        if (!showCshRec)
            return 0;
        TCshRecRequest request;
        request.dataSet = &money;
        request.amountField = QStringLiteral("Amt");
        request.destPayField = QStringLiteral("DestPay");
        request.noteField = QStringLiteral("Nts");
        request.mode = 4;
        request.key = sale.shopDocID;
        answer = showCshRec(request);
        return answer;
    });
    if (paid) {
        DMShop->CreateShopBasket();
        // The warranty card goes with goods that are paid for.
        if (cbShop_ShowWrnt->isChecked())
            if (const auto print = Commands().Find(Services::PrintShopDoc))
                print(sale.shopDocID);
        return;
    }
    // The cashier took no money (cancelled, or the dialog could not offer the payment): the sale
    // is undone or stays owed, as the cashier says. Money taken whose write failed stays owed,
    // to be recorded from the sale's document.
    if (answer != 1) {
        const QString question = frm_main::rs735.text().arg(sale.number, FmtMoney(sale.sum));
        if (MessageDlg(question, mtConfirmation, mbYesNo, QStringList{frm_main::rs736.text(), frm_main::rs737.text()}) == mrYes) {
            QString failure;
            {
                const TWaitScope wait(frm_main::rs015, true);
                try {
                    UndoShopSale(sale.shopDocID);  // the basket stays as it was sold
                } catch (const EAbort&) {
                    throw;
                } catch (const EAppError& e) {
                    failure = e.message();
                }
                QueryShopAvailability(true);
                m_stockWatch->Discard();
            }
            if (failure.isEmpty())
                return;
            // The sale stands after all (its money came meanwhile, or it could not be written):
            // it is what the stored rows say.
            MessageDlg(failure, mtWarning, mbOK);
        }
    }
    DMShop->CreateShopBasket();
    MessageDlg(frm_main::rs934.text().arg(sale.number), mtWarning, mbOK);
}

// ---------------------------------------------------------------- the analogues window

void TShopPage::CmptbPrt_ShopCallBack(int kind, const void* argument)
{
    if (QWidget* main = window())
        main->activateWindow();
    switch (kind) {
    case AnalogueWindowClosed:
        // Closed by the user while the list showed the group: the list goes back to the filters.
        if (!argument && m_inAnalogueMode)
            QueryShopAvailability(true);
        break;
    case AnalogueFilterSwitched:
        QueryShopAvailability(true);
        break;
    case AnaloguesChanged: {
        // The groups shown changed: the rows read again, the cashier's row kept.
        const TWaitScope wait(frm_main::rs015, true);
        if (!DMShop || !DMShop->qrShopAvl.Active()) {
            QueryShopAvailability(true);
            break;
        }
        TDataSet& stock = DMShop->qrShopAvl;
        stock.DisableControls();
        auto enable = qScopeGuard([&] { stock.EnableControls(); });
        const TBookmark bookmark = stock.GetBookmark();
        stock.Refresh();
        if (stock.BookmarkValid(bookmark))
            stock.GotoBookmark(bookmark);
        break;
    }
    default:
        break;
    }
}
