/*
 * Builds goods targets that remember their owner list, rows and owner key, and reopens them for
 * one add. The builders read the owner's current key once, when the target is made.
 * TGoodsTargetOpened later opens the owner, moves it back to that key when it has moved, opens the
 * documents and rows, and closes on destruction only what it opened itself, newest first.
 */
#include "core/ops/goodstarget.h"

#include "core/valuehelpers.h"
#include "platform/dataset/dataset.h"

namespace {

QString keyField(TGoodsTarget::TKind kind)
{
    // Repair materials and repair works are both keyed by the repair, DvcID; only document rows
    // use TMCDocID.
    return kind == TGoodsTarget::TKind::DocumentRows ? QStringLiteral("TMCDocID") : QStringLiteral("DvcID");
}

// The key of the list's current row; Null while none is stored (empty, or a row being entered).
QVariant currentKey(TDataSet& list, TGoodsTarget::TKind kind)
{
    // A row being inserted has no stored key yet, so it gives Null just as an empty list does.
    if (!list.Active() || list.IsEmpty() || list.State() == dsInsert)
        return {};
    return list.FieldByName(keyField(kind)).Value();
}

TGoodsTarget target(TGoodsTarget::TKind kind, TDataSet& owner, TDataSet& rows)
{
    TGoodsTarget t;
    t.kind = kind;
    t.owner = &owner;
    t.ownerKey = currentKey(owner, kind);
    t.rows = &rows;
    return t;
}

}  // namespace

TGoodsTarget DocumentRowsTarget(TDataSet& documentList, TDataSet& rows, const QVariant& warehouse)
{
    TGoodsTarget t = target(TGoodsTarget::TKind::DocumentRows, documentList, rows);
    t.warehouse = warehouse;
    return t;
}

TGoodsTarget RepairMaterialsTarget(TDataSet& repairs, TDataSet& documents, TDataSet& materials)
{
    TGoodsTarget t = target(TGoodsTarget::TKind::RepairMaterials, repairs, materials);
    t.documents = &documents;
    return t;
}

TGoodsTarget RepairWorksTarget(TDataSet& repairs, TDataSet& works)
{
    return target(TGoodsTarget::TKind::RepairWorks, repairs, works);
}

TGoodsTargetOpened::TGoodsTargetOpened(const TGoodsTarget& target)
{
    if (target.kind == TGoodsTarget::TKind::None || !target.owner || !target.rows)
        return;
    TDataSet& owner = *target.owner;
    open(&owner);
    // Example: the target was made on repair 17 and the list now stands on 20, so it is located
    // back to 17; a repair 17 deleted meanwhile leaves the target not ready.
    if (!IsNullValue(target.ownerKey)) {
        const QVariant key = currentKey(owner, target.kind);
        if (IsNullValue(key) || key.toLongLong() != target.ownerKey.toLongLong()) {
            // A row being edited is not left to look for the target's own.
            if (owner.State() != dsBrowse || !owner.Locate(keyField(target.kind), target.ownerKey))
                return;
        }
    } else if (owner.IsEmpty() && owner.State() != dsInsert) {
        return;
    }
    if (target.documents)
        open(target.documents);
    open(target.rows);
    m_ready = true;
}

TGoodsTargetOpened::~TGoodsTargetOpened()
{
    // Closed in reverse order, rows before documents before owner.
    for (auto it = m_opened.crbegin(); it != m_opened.crend(); ++it)
        (*it)->Close();
}

void TGoodsTargetOpened::open(TDataSet* dataSet)
{
    // A dataset already open is not recorded, so the page that opened it keeps it open.
    if (dataSet->Active())
        return;
    dataSet->Open();
    m_opened << dataSet;
}
