// The rows of the open warehouse document: goods picked into a row (from the goods book for
// receipts, from the goods selection for write-offs and transfers), rows by barcode and from a
// file, a discount asked by the target sum, the last prices of the same goods copied, rows
// added and deleted; the document's own buttons, its date and its client from the clients book.
#include "mainwindow/warehouse/warehousepage.h"

#include "controls/wudlodbdateedit.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/ops/addgoods.h"
#include "core/ops/anystockavailability.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/bookrequest.h"
#include "coreui/discountbysum.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/clientbook.h"
#include "coreui/kit/goodsbook.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/query.h"

#include <utility>

namespace {

constexpr int GoodsColumn = 1;
constexpr int CurPrcInColumn = 2;
constexpr int PrcInColumn = 3;
constexpr int PrcOutColumn = 4;

QVariant money(Currency value) { return QVariant::fromValue(value); }

bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// The goods book for a row: picks made while it stays open go to the document's rows (and are
// noted).
TCardBookRequest pickingGoodsBook(const TGoodsTarget& rows, int initialKey, QList<int>* picked = nullptr)
{
    TCardBookRequest request = GoodsBookRequest(initialKey);
    request.pick = [rows, picked](const QVariant& key) {
        PickForGridRow(rows, key);
        if (picked)
            picked->append(NvlInt(key));
    };
    return request;
}

// The document header stored without the list's before-scroll handler: storing it must not let
// go of the header's editors.
bool postHeader(TDataSet& list)
{
    TDataSetNotifyEvent beforeScroll = std::exchange(list.BeforeScroll, nullptr);
    const bool posted = PostIfEditingEx(list);
    list.BeforeScroll = std::move(beforeScroll);
    return posted;
}

}  // namespace

TGoodsTarget TWarehousePage::DocumentRows() const
{
    if (!DMWarehouse)
        return {};
    return DocumentRowsTarget(DMWarehouseDocs->qrTMCDocLst, DMWarehouseDocs->qrTMCDoc_Tbl, lcbSth->KeyValue());
}

// ---------------------------------------------------------------- goods and discount on a row

void TWarehousePage::dbgTMCDocTblEditButtonClick()
{
    if (!DMWarehouse)
        return;
    TDataSet& rows = DMWarehouseDocs->qrTMCDoc_Tbl;
    if (!rows.Active() || rows.IsEmpty())
        return;
    const TField* selected = dbgTMCDocTbl->SelectedField();
    const QString column = selected ? selected->FieldName() : QString();

    if (column == QLatin1String("clcAmntOut")) {
        if (!editing(rows))
            rows.Edit();
        AskDiscountBySum(rows.FieldByName(QStringLiteral("Dsc")), rows.FieldByName(QStringLiteral("clcAmntOut")),
                         rows.FieldByName(QStringLiteral("PrcOut")), rows.FieldByName(QStringLiteral("Qnt")));
        SelectDocRowPriceColumn();
        dbgTMCDocTbl->SetEditorMode(true);
        return;
    }
    if (column != QLatin1String("TMCNm"))
        return;

    int goods = 0;
    Currency price;
    Currency purchase;
    double quantity = 1;
    int warehouse = NvlInt(lcbSth->KeyValue());
    const int kind = DocumentKind();
    const TGoodsTarget target = DocumentRows();
    // The row the pick is for: a pick that adds goods meanwhile moves the rows elsewhere.
    const bool inserting = rows.State() == dsInsert;
    const TBookmark row = inserting ? TBookmark() : rows.GetBookmark();
    QList<int> picked;  // goods the book added while it stayed open

    switch (kind) {
    case 0:
    case 4:
        if (BooksAvailable())
            goods =
                NvlInt(PickFromBook(pickingGoodsBook(target, NvlInt(rows.FieldByName(QStringLiteral("TMC")).Value()), &picked)));
        break;
    case 1:
    case 2:
    case 3:
    case 5: {
        if (!rows.FieldByName(QStringLiteral("TMC")).IsNull()) {
            goods = NvlInt(rows.FieldByName(QStringLiteral("TMC")).Value());
            price = NvlCurr(rows.FieldByName(QStringLiteral("PrcOut")).Value());
            quantity = NvlFloat(rows.FieldByName(QStringLiteral("Qnt")).Value());
        }
        if (Cfg().cbNotUseTMCSelForm && inserting) {
            goods = BooksAvailable() ? NvlInt(PickFromBook(pickingGoodsBook(target, goods, &picked))) : 0;
            quantity = 1;
            price = Currency();
            if (goods != 0) {
                const TWaitScope wait(frm_main::rs015);
                TQuery& avl = DMWarehouse->qrAvlTMC;
                avl.Close();
                avl.ParamByName(QStringLiteral("[pSthID]")).Value = warehouse;
                avl.ParamByName(QStringLiteral("[pTMCID]")).Value = goods;
                const TAvailabilityOfAnyStock anyStock(avl);
                avl.Open();
                if (!avl.IsEmpty()) {
                    price = NvlCurr(avl.FieldByName(QStringLiteral("Prc")).Value());
                    // A write-off row carries no purchase price; a transfer moves the goods at it.
                    if (kind == 3)
                        purchase = NvlCurr(avl.FieldByName(QStringLiteral("PrcIn")).Value());
                }
            }
        } else if (const auto select = Commands().Find(Services::SelectGoods)) {
            // A transfer takes the purchase price too and adds nothing while the window is open;
            // the others add goods to this document's rows meanwhile.
            TGoodsSelection selection{
                goods, warehouse, quantity, price, kind == 3 ? &purchase : nullptr, false, kind == 3 ? TGoodsTarget() : target};
            const int result = select(selection);
            goods = result == 1 ? selection.goods : 0;
            warehouse = selection.warehouse;
            quantity = selection.quantity;
            price = selection.price;
        } else {
            goods = 0;
        }
        break;
    }
    default:
        break;
    }

    if (goods == 0) {
        if (rows.State() == dsInsert)
            rows.Cancel();
        return;
    }
    // The page was left while the window stayed open (its rows were put away): goods for a new
    // row go into the document as goods added there; the row that was picked for is stored as
    // it was.
    if (!rows.Active()) {
        if (inserting)
            AddPickedGoods(target, warehouse, goods, price, quantity, &purchase);
        return;
    }
    // Goods chosen with OK after the book added them while it stayed open are in the rows
    // already.
    if (inserting && rows.State() != dsInsert && picked.contains(goods))
        return;
    // Goods added while the window stayed open posted the blank row away or moved the rows: the
    // chosen goods go into a row of their own, not over another one.
    if (inserting && rows.State() != dsInsert)
        rows.Append();
    else if (!inserting && rows.BookmarkValid(row) && rows.State() == dsBrowse)
        rows.GotoBookmark(row);
    if (!editing(rows))
        rows.Edit();
    rows.FieldByName(QStringLiteral("TMC")).SetValue(goods);
    rows.FieldByName(QStringLiteral("PrcOut")).SetValue(money(price));
    rows.FieldByName(QStringLiteral("PrcIn")).SetValue(money(purchase));
    rows.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
    SelectDocRowPriceColumn();
    dbgTMCDocTbl->SetEditorMode(true);
}

// ---------------------------------------------------------------- rows by barcode and from a file

void TWarehousePage::btTMCBCClick()
{
    const auto scan = Commands().Find(Services::ScanGoodsIntoRows);
    if (!DMWarehouse || !scan || !btTMCBC->isEnabled() || DocWaitPageShown())
        return;
    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    if (!list.Active() || list.IsEmpty() || !DMWarehouseDocs->qrTMCDoc_Tbl.Active())
        return;
    // Rows need a stored document; a header its rules refuse keeps the user where he is.
    if (!postHeader(list))
        return;
    TBarcodeScan request;
    request.target = DocumentRows();
    request.warehouse = NvlInt(lcbSth->KeyValue());
    request.anchor = dbgTMCDocLst;
    request.place = TBarcodeSearchPlace::BesideAnchor;
    scan(request);
    SelectDocRowPriceColumn();
    dbgTMCDocTbl->SetEditorMode(true);
}

void TWarehousePage::btLoadTMCClick()
{
    if (const auto load = Commands().Find(Services::LoadRowsFromFile); load && btLoadTMC->isEnabled())
        load(DocumentRows());
}

void TWarehousePage::SelectDocRowPriceColumn()
{
    const TwudloColumn* curPrcIn = rowColumn("CurPrcIn");
    int column = PrcOutColumn;
    if (curPrcIn && curPrcIn->Visible())
        column = curPrcIn->ReadOnly() ? PrcInColumn : CurPrcInColumn;
    SetSelectedIndex(*dbgTMCDocTbl, column);
}

void TWarehousePage::btAddTMCMvClick()
{
    if (!DMWarehouseDocs || !DMWarehouseDocs->qrTMCDoc_Tbl.Active())
        return;
    TDataSet& rows = DMWarehouseDocs->qrTMCDoc_Tbl;
    rows.Append();
    if (rows.State() != dsInsert)
        return;
    dbgTMCDocTbl->setFocus();
    SetSelectedIndex(*dbgTMCDocTbl, GoodsColumn);
    dbgTMCDocTblEditButtonClick();
}

void TWarehousePage::btDelTMCMvClick()
{
    if (!DMWarehouse)
        return;
    TDataSet& rows = DMWarehouseDocs->qrTMCDoc_Tbl;
    if (rows.Active() && !rows.IsEmpty())
        rows.Delete();
}

// ---------------------------------------------------------------- last prices

void TWarehousePage::btCopySumTMCMvClick()
{
    if (!DMWarehouse)
        return;
    TDataSet& rows = DMWarehouseDocs->qrTMCDoc_Tbl;
    if (!rows.Active() || rows.IsEmpty())
        return;
    int direction = 0;
    switch (DocumentKind()) {
    case 0:
    case 4:
        direction = 1;
        break;
    case 1:
    case 2:
    case 5:
        direction = 2;
        break;
    case 3:
        direction = 3;
        break;
    default:
        return;
    }
    Currency curIn, in, out;
    {
        const TWaitScope wait(frm_main::rs015);
        TReadOnlyQuery& last = DMWarehouseDocs->qrTMCMvLastPrices;
        last.Close();
        last.ParamByName(QStringLiteral("pDt")).Value = DMWarehouseDocs->qrTMCDocLst.FieldByName(QStringLiteral("Dt")).Value();
        last.ParamByName(QStringLiteral("pMvTp")).Value = direction;
        last.ParamByName(QStringLiteral("pTMC")).Value = NvlInt(rows.FieldByName(QStringLiteral("TMC")).Value());
        last.ParamByName(QStringLiteral("pSID")).Value = NvlInt(rows.FieldByName(QStringLiteral("TMCMvID")).Value());
        last.Open();
        if (!last.IsEmpty()) {
            curIn = NvlCurr(last.FieldByName(QStringLiteral("CurPrcIn")).Value());
            in = NvlCurr(last.FieldByName(QStringLiteral("PrcIn")).Value());
            out = NvlCurr(last.FieldByName(QStringLiteral("PrcOut")).Value());
        }
        last.Close();
    }
    if (curIn.isZero() && in.isZero() && out.isZero())
        return;
    dbgTMCDocTbl->SetEditorMode(false);
    if (!editing(rows))
        rows.Edit();
    rows.FieldByName(QStringLiteral("CurPrcIn")).SetValue(money(curIn));
    rows.FieldByName(QStringLiteral("PrcIn")).SetValue(money(in));
    rows.FieldByName(QStringLiteral("PrcOut")).SetValue(money(out));
    SelectDocRowPriceColumn();
    dbgTMCDocTbl->setFocus();
    dbgTMCDocTbl->SetEditorMode(true);
}

// ---------------------------------------------------------------- the document

void TWarehousePage::btAddTMCDocClick()
{
    if (DMWarehouse)
        DMWarehouseDocs->qrTMCDocLst.Insert();
}

void TWarehousePage::btDocClick()
{
    if (!DMWarehouse)
        return;
    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    if (list.Active() && !list.IsEmpty())
        list.Delete();
}

void TWarehousePage::deDocDtEnter()
{
    if (!DMWarehouse)
        return;
    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    if (list.Active() && !list.IsEmpty() && list.State() == dsBrowse && deDocDt->Enabled())
        list.Edit();
}

void TWarehousePage::btTMCClntFromHBClick()
{
    if (!BooksAvailable() || !DMWarehouse || !leTMCClnt->isEnabled())
        return;
    TCardBookRequest request = ClientBookRequest();
    request.initialKey = NvlInt(leTMCClnt->KeyValue());
    const int chosen = NvlInt(PickFromBook(request));
    if (chosen == 0)
        return;
    TDataSet& doc = DMWarehouseDocs->qrTMCDocLst;
    if (doc.Active() && !doc.IsEmpty() && leTMCClnt->DataSource() == &DMWarehouseDocs->dsTMCDocLst) {
        if (!editing(doc))
            doc.Edit();
        doc.FieldByName(QStringLiteral("Clnt")).SetValue(chosen);
    }
    leTMCClnt->SetKeyValue(chosen);
}
