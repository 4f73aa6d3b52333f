#pragma once
// The conflict check of a repair edited meanwhile elsewhere, as the repair card uses it;
// provided by the conflict dialog. While none is provided there is no snapshot and every check
// answers 1 (keep mine).
#include "coreui/commands.h"

#include <QStringList>
#include <QVariantMap>

class TDataSet;
struct TRowConflict;

namespace Services {
// Remembers the current row of the dataset, but the excluded fields.
inline constexpr TService<void(TDataSet& ds, const QStringList& excluded)> TakeRepairSnapshot{"TakeRepairSnapshot"};
inline constexpr TService<void()> ClearRepairSnapshot{"ClearRepairSnapshot"};
// 1 keep mine, 2 keep theirs, 3 cancel (offered only with allowCancel); changed: the stored row
// differed from the snapshot; flags: 1 there was no snapshot, 2 a field of the snapshot is
// missing in the fresh row.
inline constexpr TService<int(TDataSet& fresh, bool allowCancel, bool& changed, int& flags)> CheckRepairCollision{
    "CheckRepairCollision"};
// The snapshot takes these values (by field name) as the stored ones: this copy wrote them itself.
inline constexpr TService<void(const QVariantMap& values)> RetakeRepairSnapshotValues{"RetakeRepairSnapshotValues"};
// The fresh row differs from the snapshot; nothing is shown.
inline constexpr TService<bool(TDataSet& fresh)> RepairSnapshotDiffers{"RepairSnapshotDiffers"};
// The snapshot's values by field name (empty without a snapshot).
inline constexpr TService<QVariantMap()> RepairSnapshotValues{"RepairSnapshotValues"};
// Another copy stored a row of the repair that this user edited: the dialog shows the row and
// its fields; 1 keep mine, 2 keep theirs, 3 cancel.
inline constexpr TService<int(const TRowConflict& conflict)> AskRowConflict{"AskRowConflict"};
}  // namespace Services
