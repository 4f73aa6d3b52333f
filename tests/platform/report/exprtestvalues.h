/*
 * Lets expression tests state expected results as plain values. money builds a Currency value from
 * decimal text. sameValue compares two values only when report::valueKind gives both the same
 * kind, so an integer 6 never equals a double 6.0 or a money 6. COMPARE_VALUE fails the running
 * test and describes both values when they differ.
 */
#pragma once
// Comparing expression values in tests: the same kind and the same value.
#include "platform/currency.h"
#include "platform/report/exprvalue.h"

#include <QDateTime>
#include <QTest>
#include <cmath>

inline QVariant money(const char* text) { return QVariant::fromValue(Currency::fromDouble(QByteArray(text).toDouble())); }

inline QString describeValue(const QVariant& v)
{
    // Gives, for example, QString(abc), or Null() for a value with no type name; the part in
    // brackets comes from valueToText and so follows the default locale.
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "Null"), report::valueToText(v));
}

inline bool sameValue(const QVariant& a, const QVariant& b)
{
    using report::ValueKind;
    const ValueKind ka = report::valueKind(a), kb = report::valueKind(b);
    if (ka != kb)
        return false;
    switch (ka) {
    case ValueKind::Null:
        return true;
    case ValueKind::Integer:
        return a.toLongLong() == b.toLongLong();
    case ValueKind::Double:
        // Doubles match within 1e-9, so 0.1 + 0.2 equals 0.3 here; values of different kinds have
        // already been refused above.
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    case ValueKind::Currency:
        return a.value<Currency>() == b.value<Currency>();
    case ValueKind::DateTime:
        return a.toDateTime() == b.toDateTime();
    default:
        return a == b;
    }
}

// The do/while makes the macro act as one statement after an if, and each operand is evaluated
// once into a local before the comparison.
#define COMPARE_VALUE(actual, expected)                                                                                          \
    do {                                                                                                                         \
        const QVariant a_ = (actual), e_ = (expected);                                                                           \
        if (!sameValue(a_, e_))                                                                                                  \
            QFAIL(qPrintable(QStringLiteral("got %1, expected %2").arg(describeValue(a_), describeValue(e_))));                  \
    } while (false)
