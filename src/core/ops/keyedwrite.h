#pragma once
// Statements that each take one key, run in their order as one write: all of them or none.
// The last statement removes or changes the row the key names; when it touches no row, that row
// was deleted meanwhile by another user and the whole write fails (EDatabaseError).
#include "platform/db/database.h"

#include <QVariant>
#include <initializer_list>

void RunKeyedWrite(db::Database& database, std::initializer_list<const char*> statements, const QString& parameter,
                   const QVariant& key);
