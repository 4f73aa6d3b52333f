#pragma once
// The migration of the users' stored rights that a release may ask for: right 46 (own data in
// the staff report) is withdrawn from everybody.
#include "platform/db/database.h"

#include <QVariant>

namespace updater {

// A rights text of exactly 12 characters gets its last two hexadecimal digits with right 46
// cleared, as two upper-case digits; when those two characters are not hexadecimal the text
// becomes Null. Any other value is returned as it is.
QVariant MigratedUsrPrm(const QVariant& stored);

// Stores the migrated rights of every user whose text changes; runs inside the caller's
// transaction.
void UpdUsrPrm(db::Database& database);

}  // namespace updater
