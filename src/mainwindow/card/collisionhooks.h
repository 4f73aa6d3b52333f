#pragma once
// The conflict check of a repair edited meanwhile elsewhere, as the repair card uses it; filled
// by the conflict dialog. With none installed there is no snapshot and every check answers 1
// (keep mine).
#include <QStringList>
#include <functional>

class TDataSet;

struct TRepairCollisionHooks {
    // Remembers the current row of the dataset, but the excluded fields.
    std::function<void(TDataSet& ds, const QStringList& excluded)> TakeSnapshot;
    std::function<void()> ClearSnapshot;
    // 1 keep mine, 2 keep theirs, 3 cancel (offered only with allowCancel); changed: the stored
    // row differed from the snapshot; flags: 1 there was no snapshot, 2 a field of the snapshot
    // is missing in the fresh row.
    std::function<int(TDataSet& fresh, bool allowCancel, bool& changed, int& flags)> CheckCollision;
    // The fresh row differs from the snapshot; nothing is shown.
    std::function<bool(TDataSet& fresh)> SnapshotDiffers;
};
