// Warehouse movement kinds and the operation rights of warehouses: the kind of a document
// follows from which of its references are set, and SthMvAllowed is the one check every
// warehouse write asks. Every operation is granted in every warehouse (the per-user warehouse
// rights are kept but not consulted), so a movement is allowed when its kind is valid and its
// warehouses exist (and differ, for a transfer).
#include "core/dm/warehousekinds.h"

#include "core/frm_dm.h"
#include "core/frm_dm_works_rs.h"
#include "core/rightstexts.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "platform/dataset/datasethelpers.h"

#include <iterator>

namespace {

// Returned by GetSthMvTp for any combination of references outside the six kinds, and by
// RowSthMvTp for a closed or empty dataset; KindAllowedInRow refuses it.
constexpr int InvalidKind = 255;
// Only kinds 0 to 2 have a rights field each, so transfer, posting from a repair and shop
// write-off have no field of their own.
constexpr int OperationCount = 3;  // posting, write-off, write-off to a repair

// The index of each name becomes its ID in tbSthMvTp, so the order must follow the kind numbers
// that GetSthMvTp returns, 0 to 5.
const ResourceString* const KindNames[] = {&frm_dm::rs008, &frm_dm::rs009, &frm_dm::rs058,
                                           &frm_dm::rs059, &frm_dm::rs060, &frm_dm::rs071};

}  // namespace

TDMWarehouseKinds* WarehouseKindsPartOfDM() { return DM; }

TDMWarehouseKinds::TDMWarehouseKinds(TDM& dm) : TDataModulePart(dm) {}

void TDMWarehouseKinds::WireWarehouseKindRules()
{
    tbSthWithUsrPrm.OnCalcFields = [this](TDataSet& ds) { tbSthWithUsrPrmCalcFields(ds); };
}

int TDMWarehouseKinds::GetSthMvTp(const QVariant& sthI, const QVariant& sthO, const QVariant& shopDoc, const QVariant& dvc)
{
    // One bit per set reference: SthI 1, SthO 2, Dvc 4, ShopDoc 8. For example, SthO with Dvc
    // gives 2|4 = 6, a write-off to a repair, while all four give 15 and fall to the default.
    const int set =
        (IsNullValue(sthI) ? 0 : 1) | (IsNullValue(sthO) ? 0 : 2) | (IsNullValue(dvc) ? 0 : 4) | (IsNullValue(shopDoc) ? 0 : 8);
    switch (set) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 6:
        return 2;
    case 3:
        return 3;
    case 5:
        return 4;
    case 10:
        return 5;
    default:
        return InvalidKind;
    }
}

int TDMWarehouseKinds::RowSthMvTp(TDataSet& doc)
{
    if (!doc.Active() || doc.IsEmpty())
        return InvalidKind;
    return GetSthMvTp(doc.FieldByName(QStringLiteral("SthI")).Value(), doc.FieldByName(QStringLiteral("SthO")).Value(),
                      doc.FieldByName(QStringLiteral("ShopDoc")).Value(), doc.FieldByName(QStringLiteral("Dvc")).Value());
}

int TDMWarehouseKinds::SthRow(const QVariant& sthID)
{
    // A closed list or a null key gives -1, which KindAllowedInRow turns into a refusal.
    if (!tbSthWithUsrPrm.Active() || IsNullValue(sthID))
        return -1;
    const TField& key = tbSthWithUsrPrm.FieldByName(QStringLiteral("SthID"));
    // Keys compare as 64-bit integers, rows with a null key are skipped, and the first match in
    // list order wins.
    const qint64 wanted = sthID.toLongLong();
    for (int row = 0; row < tbSthWithUsrPrm.RecordCount(); ++row) {
        const QVariant value = tbSthWithUsrPrm.RowValue(row, key);
        if (!IsNullValue(value) && value.toLongLong() == wanted)
            return row;
    }
    return -1;
}

bool TDMWarehouseKinds::KindAllowedInRow(int row, const QVariant& kind)
{
    if (row < 0 || IsNullValue(kind))
        return false;
    int operation = kind.toInt();
    // Transfer and shop write-off pass for any existing row without a field check. The posting
    // from a repair is judged by the posting right. For 0 to 2 a missing field counts as refused.
    switch (operation) {
    case 3:
    case 5:
        return true;
    case 4:
        operation = 0;  // a posting from a repair needs the posting
        break;
    case 0:
    case 1:
    case 2:
        break;
    default:
        return false;  // negative or unknown
    }
    const TField* field = tbSthWithUsrPrm.FindField(RightFieldName(operation));
    return field && NvlBool(tbSthWithUsrPrm.RowValue(row, *field));
}

bool TDMWarehouseKinds::KindsAllowedInRow(int row, const QList<int>& kinds, bool any)
{
    // Both modes refuse an empty list. With any true the loop stops at the first allowed kind,
    // otherwise false. With any false it stops at the first refused kind, otherwise true.
    if (kinds.isEmpty())
        return false;
    for (int kind : kinds) {
        const bool allowed = KindAllowedInRow(row, kind);
        if (any && allowed)
            return true;
        if (!any && !allowed)
            return false;
    }
    return !any;
}

bool TDMWarehouseKinds::KindAllowedHere(const QVariant& kind)
{
    return KindAllowedInRow(tbSthWithUsrPrm.Active() ? tbSthWithUsrPrm.CurrentRow() : -1, kind);
}

bool TDMWarehouseKinds::KindsAllowedHere(const QList<int>& kinds, bool any)
{
    return KindsAllowedInRow(tbSthWithUsrPrm.Active() ? tbSthWithUsrPrm.CurrentRow() : -1, kinds, any);
}

// The warehouses are read row by row without moving the list: the check runs while grids paint.
bool TDMWarehouseKinds::SthMvAllowed(const QVariant& sthI, const QVariant& sthO, const QVariant& shopDoc, const QVariant& dvc)
{
    const int kind = GetSthMvTp(sthI, sthO, shopDoc, dvc);
    switch (kind) {
    case 0:
    case 4:
        return KindAllowedInRow(SthRow(sthI), kind);
    case 1:
    case 2:
    case 5:
        return KindAllowedInRow(SthRow(sthO), kind);
    case 3:
        if (sthI.toLongLong() == sthO.toLongLong())
            return false;  // a transfer goes to another warehouse
        // Kind 3 passes in any listed warehouse, so these two calls only need both warehouses to
        // exist. The recursive calls then need the posting right in the receiving warehouse and
        // the write-off right in the issuing one.
        return KindAllowedInRow(SthRow(sthI), kind) && KindAllowedInRow(SthRow(sthO), kind) &&
               SthMvAllowed(sthI, QVariant(), QVariant(), QVariant()) && SthMvAllowed(QVariant(), sthO, QVariant(), QVariant());
    default:
        return false;
    }
}

bool TDMWarehouseKinds::SthMvTpAllowed(const QVariant& kind, const QVariant& sthID)
{
    if (IsNullValue(kind) || IsNullValue(sthID))
        return false;
    switch (kind.toInt()) {
    case 0:
    case 4:
        return SthMvAllowed(sthID, QVariant(), QVariant(), QVariant());
    case 1:
        return SthMvAllowed(QVariant(), sthID, QVariant(), QVariant());
    case 2:
        return SthMvAllowed(QVariant(), sthID, QVariant(), 0);  // repair 0: any repair
    case 3: {
        // For a transfer this warehouse is the issuing side. The receiving side is the first other
        // warehouse allowing posting and transfer, and 0 means none, which refuses.
        const int partner = FindSthWithOps({0, 3}, sthID.toInt());
        return partner != 0 && SthMvAllowed(partner, sthID, QVariant(), QVariant());
    }
    case 5:
        // Passing 0 as the shop document sets its bit, so the check runs as kind 5 (2|8 = 10) for
        // this issuing warehouse.
        return SthMvAllowed(QVariant(), sthID, 0, QVariant());
    default:
        return false;
    }
}

int TDMWarehouseKinds::FindSthWithOps(const QList<int>& kinds, int excludedSthID)
{
    // A closed list and no match both give 0.
    if (!tbSthWithUsrPrm.Active())
        return 0;
    const TField& key = tbSthWithUsrPrm.FieldByName(QStringLiteral("SthID"));
    for (int row = 0; row < tbSthWithUsrPrm.RecordCount(); ++row) {
        const int sthID = NvlInt(tbSthWithUsrPrm.RowValue(row, key));
        if (sthID != excludedSthID && KindsAllowedInRow(row, kinds, false))
            return sthID;
    }
    return 0;
}

bool TDMWarehouseKinds::NoSthOpsAllowed()
{
    // A closed list counts as no rights. Otherwise one row granting posting, write-off or
    // write-off to a repair returns false.
    if (!tbSthWithUsrPrm.Active())
        return true;
    for (int row = 0; row < tbSthWithUsrPrm.RecordCount(); ++row)
        for (int operation = 0; operation < OperationCount; ++operation)
            if (KindAllowedInRow(row, operation))
                return false;
    return true;
}

void TDMWarehouseKinds::tbSthWithUsrPrmCalcFields(TDataSet& ds)
{
    // Every operation is granted in every warehouse.
    WarehouseOpRights->SetFirstByteFull();
    // Only the rights fields already added by PrepareSthDatasets are filled; any other operation
    // is skipped.
    for (int operation = 0; operation < OperationCount; ++operation)
        if (TField* field = ds.FindField(RightFieldName(operation)))
            field->SetValue(WarehouseOpRights->GetBit(0, operation));
}

void TDMWarehouseKinds::PrepareSthDatasets()
{
    // The table is closed while the calculated fields are added and is reopened only if it was
    // open before. The FindField check keeps a second call from adding a field twice.
    const bool wasOpen = tbSthWithUsrPrm.Active();
    tbSthWithUsrPrm.Close();
    WarehouseOpNames = QStringList{gunit::rs009.text(), gunit::rs010.text(), gunit::rs011.text()};
    for (int operation = 0; operation < OperationCount; ++operation)
        if (!tbSthWithUsrPrm.FindField(RightFieldName(operation)))
            tbSthWithUsrPrm.AddCalcField(RightFieldName(operation), ftBoolean);
    if (wasOpen)
        tbSthWithUsrPrm.Open();

    tbSthMvTp.Close();
    // The fields are defined once. Each call recreates the data, appends the six kinds with ID
    // equal to their index, and moves to the first.
    if (tbSthMvTp.FieldCount() == 0) {
        tbSthMvTp.AddField(QStringLiteral("ID"), ftInteger);
        tbSthMvTp.AddField(QStringLiteral("Nm"), ftString, 255);
    }
    tbSthMvTp.CreateDataSet();
    for (int kind = 0; kind < int(std::size(KindNames)); ++kind)
        tbSthMvTp.AppendRecord({kind, KindNames[kind]->text()});
    tbSthMvTp.First();
}

QString TDMWarehouseKinds::SthMvTpName(int kind)
{
    // A linear search by ID. A closed table or an unknown ID such as 255 gives "?".
    if (tbSthMvTp.Active()) {
        const TField& id = tbSthMvTp.FieldByName(QStringLiteral("ID"));
        const TField& name = tbSthMvTp.FieldByName(QStringLiteral("Nm"));
        for (int row = 0; row < tbSthMvTp.RecordCount(); ++row)
            if (NvlInt(tbSthMvTp.RowValue(row, id)) == kind)
                return NvlStr(tbSthMvTp.RowValue(row, name));
    }
    return QStringLiteral("?");
}

void TDMWarehouseKinds::ApplyWarehouseOpRights()
{
    // Tag is 1 when at least one warehouse allows the write-off to a repair, else 0.
    m_dm.qrDvc_TMCMv.Tag = FindSthWithOps({2}, 0) != 0 ? 1 : 0;
    RefreshIfActive(m_dm.qrDvc_TMCMv);
    RefreshIfActive(m_dm.qrTMCDocLst);
}
