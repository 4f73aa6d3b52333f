/*
 * Adds goods or works to a target's rows, growing a row of the same item and prices instead of
 * adding a second one. Each public entry opens the target with TGoodsTargetOpened, posts or
 * cancels the rows' pending edit, then findRow picks the row to grow and addToRowOrAppend adds the
 * quantity or appends a row. Repair materials go through addMaterial, which confirms the stock
 * first and writes a new row together with the repair's write-off document for its warehouse. Book
 * picks for a repair, and write-off picks, read the price from the availability query, opened
 * unfiltered for one warehouse and item and put back filtered and closed afterwards.
 */
#include "core/ops/addgoods.h"
#include "core/ops/repairmaterialdoc.h"

#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/frm_dm_works_rs.h"
#include "core/pascalformat.h"
#include "core/rowquantity.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"

namespace {

// The movement kinds the routines tell apart.
constexpr int Posting = 0;
constexpr int WriteOff = 1;
constexpr int WriteOffToRepair = 2;
constexpr int PostingFromRepair = 4;
constexpr int ShopWriteOff = 5;

// Kinds 0 and 4 count as receipts and 1, 2 and 5 as write-offs; any other kind is neither, and the
// scan and pick routines add nothing for it.
bool isReceipt(int kind) { return kind == Posting || kind == PostingFromRepair; }
bool isWriteOff(int kind) { return kind == WriteOff || kind == WriteOffToRepair || kind == ShopWriteOff; }

QString f(const char* name) { return QString::fromLatin1(name); }

// The first row (0-based) whose fields hold the values (Null counts as 0 for prices), -1 none.
int findRow(TDataSet& ds, const QList<std::pair<const char*, QVariant>>& values)
{
    // All rows are fetched so that RecordCount covers the whole list and no match is missed in
    // rows not yet read.
    ds.FetchAll();
    for (int row = 0; row < ds.RecordCount(); ++row) {
        bool all = true;
        for (const auto& [name, value] : values) {
            const QVariant stored = ds.RowValue(row, ds.FieldByName(f(name)));
            // Money is compared after NvlCurr, so a wanted price of a default Currency also
            // matches a stored Null; any other value must be non-Null and equal as an integer, so
            // a Null goods key never matches.
            if (value.typeId() == qMetaTypeId<Currency>())
                all = NvlCurr(stored) == value.value<Currency>();
            else
                all = !IsNullValue(stored) && stored.toLongLong() == value.toLongLong();
            // The first differing field ends the check of this row.
            if (!all)
                break;
        }
        if (all)
            return row;
    }
    return -1;
}

QVariant money(Currency value) { return QVariant::fromValue(value); }

// A row being inserted (the blank row appended before a pick) is cancelled, another posted.
void cancelInsertElsePost(TDataSet& ds)
{
    // Cancelling the blank insert keeps it from being posted as an empty line and from being taken
    // as the row to grow.
    if (ds.State() == dsInsert)
        ds.Cancel();
    else
        PostIfEditing(ds);
}

// Adds quantity to the row found, or appends one with the values; then posts.
void addToRowOrAppend(TDataSet& ds, int row, double quantity, const QList<std::pair<const char*, QVariant>>& newRow)
{
    if (row >= 0) {
        // findRow counts from 0 while SetRecNo counts from 1: row 0 is record 1.
        ds.SetRecNo(row + 1);
        ds.Edit();
        // When Edit leaves the dataset outside dsEdit, nothing is changed or posted.
        if (ds.State() != dsEdit)
            return;  // the rules refused the change (no right): silent
        TField& qnt = ds.FieldByName(QStringLiteral("Qnt"));
        // A Null quantity counts as 0: a stored Null plus 1 becomes 1.
        qnt.SetValue(NvlFloat(qnt.Value()) + quantity);
    } else {
        ds.Append();
        // Only the given fields are set on a new row; the rest keep the dataset's defaults.
        for (const auto& [name, value] : newRow)
            ds.FieldByName(f(name)).SetValue(value);
        ds.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
    }
    ds.Post();
}

// The kind of the target's document.
int documentKind(const TGoodsTarget& target) { return TDMWarehouseKinds::RowSthMvTp(*target.owner); }

int defaultWarehouse() { return NvlInt(Cfg().lcbDfltSth); }

// A material row of the goods at the price in the warehouse's repair document; the document is
// created with the row, in one transaction.
void addMaterial(const TGoodsTarget& target, int sthID, int tmcID, Currency price, double quantity)
{
    TDataSet& rows = *target.rows;
    // The row to grow must match goods, warehouse and sale price: the same goods at another price
    // or from another warehouse gets its own row.
    const int row = findRow(rows, {{"TMC", tmcID}, {"clcSthID", sthID}, {"PrcOut", money(price)}});
    // Above the stock: asked here, before the row's document may be written with it.
    const QVariant rowKey = row >= 0 ? rows.RowValue(row, rows.FieldByName(QStringLiteral("TMCMvID"))) : QVariant();
    // The stock is asked about the row's total after the add: a row holding 2 and an add of 1 asks
    // about 3.
    const double stored = row >= 0 ? NvlFloat(rows.RowValue(row, rows.FieldByName(QStringLiteral("Qnt")))) : 0;
    // The existing row's key goes along with that total; when no row matches, the key is Null.
    if (!ConfirmOutgoingStock(DMConnection->DB, sthID, tmcID, stored + quantity, rowKey))
        return;
    // Created only after the user confirmed, it stays alive over both the growth of an existing
    // row and the write of a new one.
    const TStockAsked asked;
    if (row >= 0) {
        // A row already there belongs to a stored document, so only its quantity changes and no
        // document is written.
        addToRowOrAppend(rows, row, quantity, {});
        return;
    }
    // A repair not saved yet is saved (or the user declines) before the write begins.
    if (!CheckMasterSaved(*target.owner, PascalFormat(frm_dm::rs020, {QStringLiteral("\n\r")}), false, frm_dm::rs016))
        return;
    // The lambda runs inside the write, so finding or creating the warehouse's document and
    // appending the row with its TMCDoc key happen together.
    WriteMaterialWithItsDocument(target, [&] {
        const int document = GetRepairTMCDoc(target, sthID);
        addToRowOrAppend(rows, -1, quantity, {{"TMC", tmcID}, {"PrcOut", money(price)}, {"TMCDoc", document}});
    });
}

}  // namespace

int GetRepairTMCDoc(const TGoodsTarget& materials, int sthID)
{
    TDataSet& documents = *materials.documents;
    // The documents may be closed when the page left them; they are opened here, not closed again.
    if (!documents.Active())
        documents.Open();
    documents.FetchAll();
    // A repair document for the warehouse is one with SthO equal to it and no SthI; the first such
    // row is used.
    for (int row = 0; row < documents.RecordCount(); ++row)
        if (NvlInt(documents.RowValue(row, documents.FieldByName(QStringLiteral("SthO")))) == sthID &&
            IsNullValue(documents.RowValue(row, documents.FieldByName(QStringLiteral("SthI"))))) {
            // The list is left standing on the found document, just as it is left on a newly
            // created one.
            documents.SetRecNo(row + 1);
            return NvlInt(documents.FieldByName(QStringLiteral("TMCDocID")).Value());
        }
    documents.Append();
    documents.FieldByName(QStringLiteral("SthO")).SetValue(sthID);
    documents.FieldByName(QStringLiteral("SthI")).Clear();
    // The date is today at midnight, with no time of day.
    documents.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(CurrentDate(), QTime(0, 0)));
    // Repair number 123 and warehouse 4 give the number "R-123/S4"; a Null repair number gives
    // "R-/S4".
    documents.FieldByName(QStringLiteral("N"))
        .SetValue(QStringLiteral("R-") + NvlStr(materials.owner->FieldByName(QStringLiteral("N")).Value()) +
                  QStringLiteral("/S") + QString::number(sthID));
    documents.Post();
    // A refused post stops the caller through Abort(), so no key of an unstored document is
    // returned.
    if (documents.PostFailed())
        Abort();
    return NvlInt(documents.FieldByName(QStringLiteral("TMCDocID")).Value());
}

void AddPickedGoods(const TGoodsTarget& target, int sthID, int tmcID, Currency price, double quantity,
                    const Currency* purchasePrice)
{
    // When the document or repair can't be found again, nothing is added.
    const TGoodsTargetOpened opened(target);
    if (!opened.Ready())
        return;
    switch (target.kind) {
    case TGoodsTarget::TKind::DocumentRows: {
        TDataSet& rows = *target.rows;
        cancelInsertElsePost(rows);
        QList<std::pair<const char*, QVariant>> match{{"TMC", tmcID}, {"PrcOut", money(price)}};
        // With a purchase price the row must match it too, so the same goods and sale price at two
        // purchase prices stay in two rows.
        if (purchasePrice)
            match.append({"PrcIn", money(*purchasePrice)});
        addToRowOrAppend(
            rows, findRow(rows, match), quantity,
            {{"TMC", tmcID}, {"PrcOut", money(price)}, {"PrcIn", money(purchasePrice ? *purchasePrice : Currency())}});
        break;
    }
    case TGoodsTarget::TKind::RepairMaterials:
        cancelInsertElsePost(*target.rows);
        addMaterial(target, sthID, tmcID, price, quantity);
        break;
    // For works or no target nothing is added here.
    default:
        break;
    }
}

void AddGoodsByBarcode(const TGoodsTarget& target, TDataSet& availability)
{
    TDataSet& avl = availability;
    // A search that found nothing adds nothing.
    if (!avl.Active() || avl.IsEmpty())
        return;
    const int goods = NvlInt(avl.FieldByName(QStringLiteral("TMCID")).Value());
    const Currency price = NvlCurr(avl.FieldByName(QStringLiteral("Prc")).Value());
    switch (target.kind) {
    case TGoodsTarget::TKind::DocumentRows: {
        const TGoodsTargetOpened opened(target);
        if (!opened.Ready())
            return;
        TDataSet& rows = *target.rows;
        // Both pending edits are posted before the document's kind is read, so the kind comes from
        // the owner's stored row.
        PostIfEditing(rows);
        PostIfEditing(*target.owner);
        const int kind = documentKind(target);
        if (isReceipt(kind)) {
            // A receipt matches only rows with both prices default or Null, so a scanned item
            // joins a row still waiting for its prices.
            const int row = findRow(rows, {{"TMC", goods}, {"PrcOut", money(Currency())}, {"PrcIn", money(Currency())}});
            addToRowOrAppend(rows, row, 1, {{"TMC", goods}, {"PrcOut", money(Currency())}, {"PrcIn", money(Currency())}});
        } else if (isWriteOff(kind)) {
            // A write-off matches goods and sale price only; the purchase price plays no part in
            // the match.
            const int row = findRow(rows, {{"TMC", goods}, {"PrcOut", money(price)}});
            addToRowOrAppend(rows, row, 1, {{"TMC", goods}, {"PrcOut", money(price)}, {"PrcIn", money(Currency())}});
        }
        break;
    }
    case TGoodsTarget::TKind::RepairMaterials: {
        // A scan for a repair needs a default warehouse; without one (0) nothing is added.
        const int warehouse = defaultWarehouse();
        if (warehouse == 0)
            return;
        const TGoodsTargetOpened opened(target);
        if (!opened.Ready())
            return;
        PostIfEditing(*target.rows);
        addMaterial(target, warehouse, goods, price, 1);
        break;
    }
    default:
        break;
    }
}

namespace {

// The availability of one goods item in one warehouse, whatever its stock.
void openAvailability(int sthID, int tmcID)
{
    TQuery& avl = DMWarehouse->qrAvlTMC;
    avl.Close();
    // Bound each time, so a query left open with other parameters is closed first and never shows
    // stale rows.
    avl.ParamByName(QStringLiteral("[pSthID]")).Value = sthID;
    avl.ParamByName(QStringLiteral("[pTMCID]")).Value = tmcID;
    avl.ParamByName(QStringLiteral("[pTMCNm]")).Value = QStringLiteral("%");
    // Unfiltered, the query also returns an item whose stock is zero or less.
    avl.SetFiltered(false);
    avl.Open();
}

// Puts the availability list back as it was configured (filtered on stock) and closed.
void closeAvailability()
{
    TQuery& avl = DMWarehouse->qrAvlTMC;
    avl.Close();
    // The filter is only set here; the query is opened again by whoever lists it next.
    avl.SetFiltered(true);
}

}  // namespace

void PickForGridRow(const TGoodsTarget& target, const QVariant& key)
{
    if (IsNullValue(key))
        return;
    switch (target.kind) {
    case TGoodsTarget::TKind::RepairWorks: {
        const TGoodsTargetOpened opened(target);
        if (!opened.Ready())
            return;
        TDataSet& works = *target.rows;
        // The work's price comes from the works book; a work without one gets 0, and a row of the
        // same work at another price stays separate.
        const QVariant workPrice = DMRefBooks->tbWrk.Lookup(QStringLiteral("WrkID"), key, QStringLiteral("WrkPrc"));
        cancelInsertElsePost(works);
        const int row = findRow(works, {{"Wrk", key}, {"Prc", money(NvlCurr(workPrice))}});
        addToRowOrAppend(works, row, 1, {{"Wrk", key}, {"Prc", money(NvlCurr(workPrice))}});
        break;
    }
    case TGoodsTarget::TKind::RepairMaterials: {
        const int warehouse = defaultWarehouse();
        if (warehouse == 0)
            return;
        const TGoodsTargetOpened opened(target);
        if (!opened.Ready())
            return;
        // The key is the goods item; AddGoodsByBarcode then reads its price from the query's
        // current row, and adds nothing when the item has no row for that warehouse.
        openAvailability(warehouse, key.toInt());
        try {
            cancelInsertElsePost(*target.rows);
            // AddGoodsByBarcode opens the target again, but the datasets are already open, so that
            // inner guard closes nothing of its own.
            AddGoodsByBarcode(target, DMWarehouse->qrAvlTMC);
        } catch (...) {
            closeAvailability();
            throw;
        }
        closeAvailability();
        break;
    }
    case TGoodsTarget::TKind::DocumentRows: {
        const TGoodsTargetOpened opened(target);
        if (!opened.Ready())
            return;
        TDataSet& rows = *target.rows;
        if (!rows.Active() || rows.IsEmpty())
            return;
        cancelInsertElsePost(rows);
        const int warehouse = NvlInt(target.warehouse);
        const int kind = documentKind(target);
        const Currency zero;
        if (isReceipt(kind)) {
            // A receipt adds the goods with both prices at zero, and the purchase price takes part
            // in the match.
            AddPickedGoods(target, warehouse, key.toInt(), zero, 1, &zero);
        } else if (isWriteOff(kind)) {
            openAvailability(warehouse, key.toInt());
            try {
                TDataSet& avl = DMWarehouse->qrAvlTMC;
                // An item with no availability row in the warehouse is written off at a default
                // Currency.
                const Currency price = avl.IsEmpty() ? Currency() : NvlCurr(avl.FieldByName(QStringLiteral("Prc")).Value());
                AddPickedGoods(target, warehouse, key.toInt(), price, 1);
            } catch (...) {
                closeAvailability();
                throw;
            }
        }
        // Reached for every kind, including receipts, which never opened the query.
        closeAvailability();
        break;
    }
    case TGoodsTarget::TKind::None:
        break;
    }
}
