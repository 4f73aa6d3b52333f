#pragma once
// The data module's notifications: what a new status of a repair sets off (the act of
// completed work on issue, the client's notification about the status). The notification
// rows and their sending come with the notification pages.
#include "core/dm/dmpart.h"

class TDMNotifications : private TDataModulePart {
public:
    explicit TDMNotifications(TDM& dm);

    // After a status of the current repair was written (its transaction is over).
    void IssueStatusNotification(int status);
};

TDMNotifications* NotificationsPartOfDM();
inline constexpr TPartHandle<TDMNotifications> DMNotifications{&NotificationsPartOfDM};
