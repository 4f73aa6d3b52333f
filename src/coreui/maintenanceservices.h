#pragma once
// What the documents offer the settings window through the command registry: the revaluation
// of stock prices (over the report module's queries) and the fiscal register's connection test.
#include "coreui/commands.h"

#include <QString>
#include <functional>

namespace Services {
// Changes the sale price of the latest receipt of every stock position by percent (a negative
// one lowers it), rounded to two decimals, in one transaction; progress gets the share done
// after each position (0 to 100, two decimals).
inline constexpr TService<void(double percent, const std::function<void(double done)>& progress)> ReValue{"ReValue"};
// Connects the fiscal register with a model, port and speed (indexes of the settings' lists):
// the driver's error text, empty when it connected.
inline constexpr TService<QString(int model, int port, int speedIndex)> CheckFRConnection{"CheckFRConnection"};
}  // namespace Services
