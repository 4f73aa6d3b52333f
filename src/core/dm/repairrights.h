#pragma once
// The data module's rights that depend on the state of the current repair (issued, fully
// paid), and the act of completed work they open.
#include "core/dm/dmpart.h"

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
};

TDMRepairRights* RepairRightsPartOfDM();
inline constexpr TPartHandle<TDMRepairRights> DMRepairRights{&RepairRightsPartOfDM};
