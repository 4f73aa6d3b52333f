#pragma once
// What the orders page asks of the repair list's order filter through the command registry (the
// two pages never include each other; ordercommands.cpp provides these).
#include "coreui/commands.h"

#include <QVariant>

namespace Services {
// The list filtered to the order, its selection cleared, and shown.
inline constexpr TService<void(const QVariant& order)> ShowOrderRepairs{"ShowOrderRepairs"};
// The order deleted as the list's delete button does it (the order rules ask first); the list's
// order filter goes off.
inline constexpr TService<void(const QVariant& order)> DeleteOrder{"DeleteOrder"};
}  // namespace Services
