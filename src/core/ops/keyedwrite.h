#pragma once
// Statements that each take one key, run in their order as one write: all of them or none.
#include "platform/db/database.h"

#include <QVariant>
#include <initializer_list>

void RunKeyedWrite(db::Database& database, std::initializer_list<const char*> statements, const QString& parameter,
                   const QVariant& key);
