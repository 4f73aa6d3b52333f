#pragma once
// What the device-code dialogs, the repair card and the repair list offer each other through the
// command registry: the card opens the binding dialog on its repair, the binding dialog the
// search, and the dialogs reach the card (its client, its locked device fields) and the list (a
// new repair, its filters, the card on its repair).
#include "coreui/commands.h"

#include <QString>
#include <QVariant>

class TField;

namespace Services {
// The binding dialog for a repair's DvcID and DID fields (the device-code dialogs).
inline constexpr TService<void(TField& dvcID, TField& did)> EditDeviceCode{"EditDeviceCode"};
// The search in mode 1 (a code to link to) or 2 (repairs to open); code receives the code of
// the row it closed on. The modal result (the device-code dialogs).
inline constexpr TService<int(qint32& code, int mode)> FindDeviceCode{"FindDeviceCode"};

// The card: the text of its client name editor; its client set to a key (the repair's Clnt with
// it); its device fields locked or unlocked by the repair's code.
inline constexpr TService<QString()> CardClientName{"CardClientName"};
inline constexpr TService<void(const QVariant& client)> LoadClientLookups{"LoadClientLookups"};
inline constexpr TService<void()> ApplyDeviceCodeLock{"ApplyDeviceCodeLock"};
// The list: a new repair with its card, as its add button does (nothing while that button is
// disabled); every list filter reset; the card opened on the list's current repair, as a double
// click on the list does.
inline constexpr TService<void()> NewRepair{"NewRepair"};
inline constexpr TService<void()> ResetListFilter{"ResetListFilter"};
inline constexpr TService<void()> OpenRepairCard{"OpenRepairCard"};
}  // namespace Services
