#pragma once
// What the main window offers the windows of the other layers through the command registry: a
// page brought to the front by its name and the pages' pending edits stored before a command
// that writes at once. The main window provides them; while there is none, nothing is asked.
#include "coreui/commands.h"

#include <QString>

namespace Services {
// Shows the main page of that name ("tsDvcLst" the list) as Ctrl+digit does: false when it is
// hidden or the page shown refused to be left.
inline constexpr TService<bool(const QString& name)> SelectMainPage{"SelectMainPage"};
// Stores the pending edits of every page: false when a page refused (it said why), and the
// command then does nothing else.
inline constexpr TService<bool()> StorePendingEdits{"StorePendingEdits"};
}  // namespace Services
