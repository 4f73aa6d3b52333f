#pragma once
// The repairs of an order (table DvcOrd): a repair belongs to an order at most once. Putting
// repairs into an order, or taking them out, checks and writes every pair in one write, so that
// two copies of the program adding the same repairs to one order at the same time never store a
// pair twice, and a failure leaves the order as it was.
#include "platform/db/database.h"

#include <QList>
#include <functional>

// Called after each repair of the list with how many are done so far.
using TOrderProgress = std::function<void(int done)>;

// Adds the repairs to the order, leaving those already in it; returns the repairs added.
QList<qint64> AddRepairsToOrder(db::Database& database, qint64 order, const QList<qint64>& repairs,
                                const TOrderProgress& progress = {});
// Takes the repairs out of the order (their other orders stay); returns the repairs taken out.
QList<qint64> RemoveRepairsFromOrder(db::Database& database, qint64 order, const QList<qint64>& repairs,
                                     const TOrderProgress& progress = {});
// The repairs of the order, by key.
QList<qint64> OrderRepairs(db::Database& database, qint64 order);
