#pragma once
// A repair deleted with everything that belongs to it (status history, works, labels, other
// data, orders, notifications, money, goods movements and documents) in one transaction.
#include "platform/db/database.h"

#include <QVariant>

void DeleteRepairRows(db::Database& database, const QVariant& repairKey);
