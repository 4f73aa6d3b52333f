#include "core/ops/repairmaterialdoc.h"

#include "core/dm/connection.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/rowquantity.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"

#include <optional>

namespace {

// The key of the repair's document that takes the warehouse's write-offs, 0 none.
int repairDocumentOf(TDataSet& documents, int sthID)
{
    documents.FetchAll();
    for (int row = 0; row < documents.RecordCount(); ++row)
        if (NvlInt(documents.RowValue(row, documents.FieldByName(QStringLiteral("SthO")))) == sthID &&
            IsNullValue(documents.RowValue(row, documents.FieldByName(QStringLiteral("SthI")))))
            return NvlInt(documents.RowValue(row, documents.FieldByName(QStringLiteral("TMCDocID"))));
    return 0;
}

void writeRow(TDataSet& rows, int tmcID, Currency price, double quantity, int document)
{
    if (rows.State() == dsBrowse)
        rows.Edit();
    if (rows.State() != dsEdit && rows.State() != dsInsert)
        Abort();  // the rules refused the change
    rows.FieldByName(QStringLiteral("TMC")).SetValue(tmcID);
    rows.FieldByName(QStringLiteral("PrcOut")).SetValue(QVariant::fromValue(price));
    rows.FieldByName(QStringLiteral("Qnt")).SetValue(quantity);
    rows.FieldByName(QStringLiteral("TMCDoc")).SetValue(document);
}

}  // namespace

void PutMaterialIntoRepairDoc(const TGoodsTarget& materials, int sthID, int tmcID, Currency price, double quantity)
{
    TDataSet& rows = *materials.rows;
    TDataSet& documents = *materials.documents;
    if (!documents.Active())
        documents.Open();
    // The row's own document when it is the repair's document of that warehouse.
    const QVariant own = rows.FieldByName(QStringLiteral("TMCDoc")).Value();
    const QVariantList ownValues = documents.Lookup(QStringLiteral("TMCDocID"), own, QStringLiteral("SthO;SthI")).toList();
    if (!IsNullValue(own) && ownValues.size() == 2 && NvlInt(ownValues.at(0)) == sthID && IsNullValue(ownValues.at(1))) {
        writeRow(rows, tmcID, price, quantity, NvlInt(own));
        return;
    }
    if (const int existing = repairDocumentOf(documents, sthID)) {
        writeRow(rows, tmcID, price, quantity, existing);
        return;
    }
    // The row goes in with its new document in one write, where the rows' own stock question
    // stays silent: it is asked here, before the write begins.
    const QVariant self = rows.State() == dsInsert ? QVariant() : rows.FieldByName(QStringLiteral("TMCMvID")).Value();
    if (!ConfirmOutgoingStock(DMConnection->DB, sthID, tmcID, quantity, self))
        Abort();
    const TStockAsked asked;
    WriteMaterialWithItsDocument(materials, [&] {
        writeRow(rows, tmcID, price, quantity, GetRepairTMCDoc(materials, sthID));
        rows.Post();
    });
}

void WriteMaterialWithItsDocument(const TGoodsTarget& materials, const std::function<void()>& write)
{
    TDataSet& rows = *materials.rows;
    TDataSet& documents = *materials.documents;
    const int before = documents.Active() ? documents.RecordCount() : 0;
    std::optional<TWriteScope> scope;
    const auto undo = [&] {
        if (scope && scope->active())
            scope->rollback();
        // A document created for the row is gone with it.
        if (documents.Active() && documents.RecordCount() != before)
            documents.Refresh();
        if (rows.State() == dsInsert || rows.State() == dsEdit)
            rows.Cancel();
    };
    try {
        // The write may not even begin (another copy holds the database): reported like any
        // failed write, as is a commit the engine refuses.
        scope.emplace(DMConnection->DB);
        write();
        if (rows.PostFailed())
            Abort();  // reported by the rows already
        scope->commit();
    } catch (const EAbort&) {
        undo();
        throw;
    } catch (const EAppError& e) {
        undo();
        throw EWriteFailed(FailureKind(e), ReportWriteFailure(rows, e));
    } catch (...) {
        undo();
        throw;
    }
}

Currency AvailablePrice(int sthID, int tmcID)
{
    TQuery& available = DMWarehouse->qrAvlTMC;
    available.Close();
    available.ParamByName(QStringLiteral("[pSthID]")).Value = sthID;
    available.ParamByName(QStringLiteral("[pTMCNm]")).Value = QStringLiteral("%");
    available.ParamByName(QStringLiteral("[pTMCID]")).Value = tmcID;
    available.SetFiltered(false);
    Currency price;
    try {
        available.Open();
        if (!available.IsEmpty())
            price = NvlCurr(available.FieldByName(QStringLiteral("Prc")).Value());
    } catch (...) {
        available.Close();
        available.SetFiltered(true);
        throw;
    }
    available.Close();
    available.SetFiltered(true);
    return price;
}
