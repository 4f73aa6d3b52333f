#pragma once
// What the device-code dialogs use of the main window: the repair card that shows the repair
// and the repair list that the search moves in. The start connects them to the main window
// (devicecodewindows.h); a hook that is not set is skipped.
#include <QString>
#include <QVariant>
#include <functional>

struct TDeviceCodeHost {
    // The card: the text of its client name editor; its client set to a key (the repair's Clnt
    // with it); its device fields locked or unlocked by the repair's code.
    std::function<QString()> CardClientName;
    std::function<void(const QVariant& client)> LoadClientLookups;
    std::function<void()> ApplyDeviceCodeLock;
    // The list: a new repair with its card, as the add button does (nothing while that button
    // is disabled); every list filter reset; the card opened on the current repair of the list,
    // as a double click on the list does.
    std::function<void()> tbAddClick;
    std::function<void()> ResetListFilter;
    std::function<void()> dbgDvcDblClick;
};

TDeviceCodeHost& DeviceCodeHost();
