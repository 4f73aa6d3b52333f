#pragma once
// What the documents offer the main window's pages through the command registry: the shop's
// sale document (its warranty card) and its price list, printed from their templates.
#include "coreui/commands.h"

#include <QVariant>

namespace Services {
// The sale document of a shop sale (its key), printed after the sale when the page asks.
inline constexpr TService<void(const QVariant& shopDocKey)> PrintShopDoc{"PrintShopDoc"};
// The shop's price list: the shop's goods in stock per warehouse.
inline constexpr TService<void()> PrintShopPrices{"PrintShopPrices"};
}  // namespace Services
