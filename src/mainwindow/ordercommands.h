#pragma once
// The orders' commands: the list's order buttons run the list's order members, and the orders
// page reaches the list's order filter through the services of kit/orderservices.h. Installed by
// the shell once its pages exist, so that neither page includes the other.
#include <QList>

class TMainPage;

// Registers the commands with the repair list among the pages (nothing without it).
void InstallOrderCommands(const QList<TMainPage*>& pages);
