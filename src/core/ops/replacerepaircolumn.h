#pragma once
// The repair list's replacement of a repair's type, maker or model in several repairs at once:
// that one column is written, in one write for all of them, so that what another copy of the
// program stored in the other columns since the list was read stays as stored. The repair rules
// do not run for it (no audit stamp). For a user who may not edit issued repairs, the repairs
// stored as issued are left as they are.
#include "platform/db/database.h"

#include <QList>
#include <QString>
#include <QVariant>

// The columns that may be replaced this way.
bool ReplaceableRepairColumn(const QString& column);

// Writes value into column of the repairs named; returns the keys of the repairs written. Raises
// for a column that may not be replaced; a failed write raises and leaves every repair as it was.
QList<qint64> ReplaceRepairColumn(db::Database& database, const QString& column, const QVariant& value,
                                  const QList<qint64>& repairKeys);
