#pragma once
// The values of the expression language are QVariants: an invalid QVariant is Null; integers,
// doubles, Currency (money), Booleans, text, dates, times and date-times are the other kinds.
#include <QLocale>
#include <QVariant>

namespace report {

enum class ValueKind { Null, Integer, Double, Currency, Boolean, Text, Date, Time, DateTime, Unsupported };

ValueKind valueKind(const QVariant& value);

inline bool isNullValue(const QVariant& value) { return !value.isValid(); }

// The text a value shows in a template or a report: numbers with the locale's decimal point and
// no grouping, money with up to four decimals, Booleans as "True"/"False", dates in the session's
// date form (ShortDateFormat) with the locale's long time (a date-time without its time when
// that is midnight), Null as an empty text.
QString valueToText(const QVariant& value);

// The locale's long time form as valueToText writes times ("HH:mm:ss", "h:mm:ss AP").
QString longTimeFormat(const QLocale& locale);

}  // namespace report
