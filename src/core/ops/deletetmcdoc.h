#pragma once
// A warehouse document deleted with its rows in one transaction. Its money rows stay in the
// cash journal (the money was taken or paid all the same); they only lose the reference.
#include "platform/db/database.h"

#include <QVariant>

void DeleteTMCDocRows(db::Database& database, const QVariant& documentKey);
