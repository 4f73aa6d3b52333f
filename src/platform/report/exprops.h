#pragma once
// The operators of the expression language over values (Jet-like: Null propagates, money stays
// exact with integers and money, dates are day numbers in arithmetic and compare with dates).
// Errors are raised as ValueError and given their position by the evaluator.
#include "platform/currency.h"
#include "platform/report/exprvalue.h"

#include <QDateTime>
#include <optional>

namespace report::detail {

struct ValueError {
    QString message;
};

[[noreturn]] void raiseValueError(const QString& message);
// A result beyond what its kind holds (a date past the year 9999, an infinite number).
[[noreturn]] void raiseOverflow();

enum class CompareOp { Eq, Ne, Lt, Gt, Le, Ge };

QVariant add(const QVariant& a, const QVariant& b);
QVariant subtract(const QVariant& a, const QVariant& b);
QVariant multiply(const QVariant& a, const QVariant& b);
QVariant divide(const QVariant& a, const QVariant& b);
QVariant modulo(const QVariant& a, const QVariant& b);
QVariant negate(const QVariant& a);
QVariant compare(CompareOp op, const QVariant& a, const QVariant& b);

// Null gives no answer; numbers are true when not zero; text "True"/"False" or a number.
std::optional<bool> toCondition(const QVariant& value);

// Conversions used by the functions; each raises ValueError when the value does not convert.
qint64 toInteger(const QVariant& value);  // doubles and money rounded, ties to even
double toDouble(const QVariant& value);
Currency toCurrency(const QVariant& value);
QDateTime toDateTime(const QVariant& value);
bool isNumeric(ValueKind kind);
bool isDateLike(ValueKind kind);

int currencyTypeId();

// Date-times computed by the engine are wall-clock values marked UTC; what the engine hands
// back to its owner is a local date-time with the same date and time.
QVariant toLocalDateTime(const QVariant& value);

}  // namespace report::detail
