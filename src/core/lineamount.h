#pragma once
// The amount of a work or goods line: price times quantity in currency arithmetic, less the
// discount in percent, rounded to two decimals. The rows' calculated amounts and the totals
// the database sums use this one rule, so that a total is always the sum of what its rows show.
#include "platform/currency.h"

#include <QVariant>

namespace db {
class Database;
}

// Price, quantity and discount may be Null (taken as 0).
Currency LineAmount(const QVariant& price, const QVariant& quantity, const QVariant& discount);
// Price times quantity in currency arithmetic, without a discount.
Currency LineProduct(const QVariant& price, const QVariant& quantity);

// Makes the rule callable in the connection's SQL: LineAmount(price, quantity) is the product,
// LineAmount(price, quantity, discount) the amount after the discount (a REAL of four decimals);
// the connection's readers know it too.
void RegisterLineAmount(db::Database& database);
