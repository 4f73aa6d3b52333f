#pragma once
// The data module's rights that depend on the state of the current repair (issued, fully
// paid), and the act of completed work they open. The rights that keep a repair's data as it is
// are also refused where the data is written, whatever window or command writes it: windows
// disable their controls besides.
#include "core/dm/dmpart.h"

#include <QVariant>

class TDataSet;

// The page a repair is edited from, as the rights of an issued repair see it.
enum class TRepairPage { Card, Warehouse, Other };

class TDMRepairRights : private TDataModulePart {
public:
    explicit TDMRepairRights(TDM& dm);

    // 40 the repair may be edited from the page (false: it is issued and the user holds right
    // 40); 39 its act opens on issue (the user holds right 39 and it is issued); 45 its act
    // opens on full payment (the user holds right 45 and works plus goods less money is exactly
    // 0 in the open totals). Any other number: false.
    bool CanEditRepair(int right, TRepairPage page);
    // When CanEditRepair grants right 39 or 45: the act of completed work of the current repair
    // is prepared and previewed by the report module, with the copies kept for it, once the
    // write under way is over (none installed: nothing).
    void OpenActWhenGranted(int right);

    // Right 40: a repair stored as issued is not changed or removed, nor any row of it or of its warehouse
    // documents, by a user who holds the right (nothing happens for a Null key). Refused with
    // the message and the silent abort.
    void RefuseIssuedRepairWrite(const QVariant& repairKey);
    // The same for the current repair of the list (the rows of its details).
    void RefuseIssuedCurrentRepairWrite();
    // A stored repair saved by its editor: refused when it was issued as the edit began (right
    // 40), or when its number or date (right 9), private notes (right 23), repairer (right 35)
    // or branch (right 41) changed against the user's rights.
    void RefuseRepairEdit(TDataSet& repair);
};

TDMRepairRights* RepairRightsPartOfDM();
inline constexpr TPartHandle<TDMRepairRights> DMRepairRights{&RepairRightsPartOfDM};
