#pragma once
// What the repair card and the windows it works with offer each other through the command
// registry: the work-to-material link, the value list of an additional-data item and the
// model-documentation folder of a book's row.
#include "coreui/commands.h"

#include <QVariant>

class TDataSet;

namespace Services {
// The link dialog for a work row and a material row of the repair: its modal result.
inline constexpr TService<int(const QVariant& workKey, const QVariant& materialKey)> LinkWorkMaterial{"LinkWorkMaterial"};
// The value list of the additional-data item the items' book stands on (the card's other-data
// page).
inline constexpr TService<void()> ShowADtValHB{"ShowADtValHB"};
// The folder of the model-documentation book's current row, its pending edit posted first (the
// card).
inline constexpr TService<void(TDataSet& book)> OpenModelDocFolder{"OpenModelDocFolder"};
}  // namespace Services
