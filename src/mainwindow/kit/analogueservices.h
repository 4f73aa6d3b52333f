#pragma once
// What a stock list asks of the analogues window through the command registry: the window
// opened beside the list for one goods item, its analogue-only switch that narrows the list to
// the item's group, and its closing when the list's page is left. Until the window provides
// these, the lists show no analogue mode and their analogue column does nothing.
#include "coreui/commands.h"

#include <QString>
#include <QVariant>
#include <functional>

// The analogue-only switch while it is down: the group key and the shown item's name.
struct TAnalogueFilter {
    QVariant group;
    QString itemName;
};

// What the window tells the list it stands beside: 0 it closed (closedByReason: closed by the
// list's own request), 1 the analogue-only switch changed, 2 analogues were added or removed.
using TAnalogueCallBack = std::function<void(int kind, bool closedByReason)>;

namespace Services {
// The switch's state: true and the filter while it is down.
inline constexpr TService<bool(TAnalogueFilter& filter)> AnalogueFilter{"AnalogueFilter"};
// Opens the window beside a list for the goods item, with the list's call-back.
inline constexpr TService<void(const QVariant& goods, const TAnalogueCallBack& callBack)> ShowAnaloguesBeside{
    "ShowAnaloguesBeside"};
// Closes the window at the list's request (its call-back hears kind 0 with closedByReason).
inline constexpr TService<void()> HideAnalogues{"HideAnalogues"};
}  // namespace Services
