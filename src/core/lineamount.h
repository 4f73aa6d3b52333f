#pragma once
// The amount of a work or goods line: price times quantity in currency arithmetic, less the
// discount in percent, rounded to two decimals. The rows' calculated amounts and the totals
// the database sums use this one rule, so that a total is always the sum of what its rows show.
#include "platform/currency.h"

#include <QVariant>

namespace db {
class Database;
}

// Price, quantity and discount may be Null (taken as 0). A value that is no money, or a product
// beyond the currency's range, raises EConvertError with the reason in the session's language;
// in SQL such a line's amount is Null.
Currency LineAmount(const QVariant& price, const QVariant& quantity, const QVariant& discount);
// Price times quantity in currency arithmetic, without a discount.
Currency LineProduct(const QVariant& price, const QVariant& quantity);
// The same as values of a calculated field: Null where the line has no amount.
QVariant LineAmountValue(const QVariant& price, const QVariant& quantity, const QVariant& discount);
QVariant LineProductValue(const QVariant& price, const QVariant& quantity);

// What is wrong with a stored line whose numbers no line can hold (a quantity or a price beyond
// the largest, or their product), in the session's language: "<field>: <value> - ..."; empty when
// nothing is. Such a line has no amount; its document says so instead of failing to open.
QString StoredLineProblem(const QVariant& price, const QVariant& quantity, const QString& priceTitle,
                          const QString& quantityTitle);

// Makes the rule callable in the connection's SQL: LineAmount(price, quantity) is the product,
// LineAmount(price, quantity, discount) the amount after the discount (a REAL of four decimals);
// the connection's readers know it too.
void RegisterLineAmount(db::Database& database);
