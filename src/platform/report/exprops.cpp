/*
 * Implements the expression language's operators and conversions over QVariant values. Each
 * operator first classifies its operands with valueKind and returns Null when either one is Null.
 * Date-like operands then go through millisecond keys counted from day 0. All other operands go
 * through Number, which keeps integers and money exact in 128-bit arithmetic and falls back to
 * double only when a double takes part or an exact result leaves 64 bits. Text is parsed as a
 * number or a date where an operator needs one, except that + joins texts, and every failure
 * throws ValueError through raiseValueError.
 */
#include "exprops.h"

#include "platform/db/jetfunctions.h"
#include "platform/formatsettings.h"
#include "platform/report/exprvalue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace report::detail {

void raiseValueError(const QString& message) { throw ValueError{message}; }

void raiseOverflow() { raiseValueError(QStringLiteral("Overflow")); }

int currencyTypeId()
{
    // Looked up once and cached; valueKind keeps its own copy of the same id.
    static const int id = qMetaTypeId<Currency>();
    return id;
}

bool isNumeric(ValueKind kind)
{
    return kind == ValueKind::Integer || kind == ValueKind::Double || kind == ValueKind::Currency || kind == ValueKind::Boolean;
}

QVariant toLocalDateTime(const QVariant& value)
{
    if (value.typeId() != QMetaType::QDateTime)
        return value;
    const QDateTime dt = value.toDateTime();
    // Only UTC-marked values, which fromDateKey produces, are rewritten; the date and time fields
    // are kept and the result takes the default local time spec.
    if (dt.timeSpec() != Qt::UTC)
        return value;
    return QDateTime(dt.date(), dt.time());
}

bool isDateLike(ValueKind kind) { return kind == ValueKind::Date || kind == ValueKind::Time || kind == ValueKind::DateTime; }

namespace {

constexpr qint64 MsPerDay = 86400000;
// Day 0 of the day numbers, as in the database's Date/Time columns of old.
const qint64 DayZero = QDate(1899, 12, 30).toJulianDay();
// Dates that arithmetic gives lie within the years 100 to 9999, as the database's dates do.
const qint64 FirstDayKey = (QDate(100, 1, 1).toJulianDay() - DayZero) * MsPerDay;
// The key of the last millisecond of the year 9999: the start of the following day minus one.
const qint64 LastDayKey = (QDate(9999, 12, 31).toJulianDay() - DayZero + 1) * MsPerDay - 1;
// Dates and day counts taken into arithmetic: far beyond the dates above, yet small enough
// that sums and differences of their milliseconds stay within 64 bits.
constexpr qint64 MaxDays = 1000000000;

// A double result of arithmetic: infinity or not-a-number is an overflow, not a value.
double finite(double value)
{
    // Catches results such as a huge product that rounds to infinity; NaN fails isfinite too.
    if (!std::isfinite(value))
        raiseOverflow();
    return value;
}

// Names a kind for error messages with its article included, so a message reads "Operator - cannot
// take an integer and a date".
QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Null:
        return QStringLiteral("Null");
    case ValueKind::Integer:
        return QStringLiteral("an integer");
    case ValueKind::Double:
        return QStringLiteral("a number");
    case ValueKind::Currency:
        return QStringLiteral("money");
    case ValueKind::Boolean:
        return QStringLiteral("a Boolean");
    case ValueKind::Text:
        return QStringLiteral("a text");
    case ValueKind::Date:
        return QStringLiteral("a date");
    case ValueKind::Time:
        return QStringLiteral("a time");
    case ValueKind::DateTime:
        return QStringLiteral("a date-time");
    case ValueKind::Unsupported:
        break;
    }
    return QStringLiteral("an unsupported value");
}

[[noreturn]] void mismatch(const char* op, ValueKind a, ValueKind b)
{
    raiseValueError(QStringLiteral("Operator %1 cannot take %2 and %3").arg(QLatin1String(op), kindName(a), kindName(b)));
}

// A number in one of the three exact or inexact forms.
struct Number {
    // Int also carries Booleans, with True as -1; Cur carries money in raw.
    enum Kind { Int, Dbl, Cur } kind;
    qint64 i = 0;
    double d = 0;
    qint64 raw = 0;  // money in ten-thousandths

    double asDouble() const { return kind == Int ? double(i) : kind == Dbl ? d : double(raw) / Currency::Scale; }
    // Int and Cur become exact ten-thousandths in 128 bits, so mixed integer and money sums,
    // products and comparisons cannot overflow here; callers never ask a Dbl for this.
    __int128 asRaw() const { return kind == Int ? __int128(i) * Currency::Scale : __int128(raw); }
};

std::optional<Number> parseNumber(const QString& source)
{
    const QString text = source.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Whole numbers stay exact integers: "42" becomes Int, while "42.0" or "1e3" goes on to the
    // double parsers.
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return Number{Number::Int, i};
    // The session locale is tried first, then the C locale, so text written with either decimal
    // point can be read.
    double d = QLocale().toDouble(text, &ok);
    if (!ok)
        d = QLocale::c().toDouble(text, &ok);
    if (ok)
        return Number{Number::Dbl, 0, d};
    return std::nullopt;
}

Number toNumber(const QVariant& v, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
        return Number{Number::Int, v.toLongLong()};
    case ValueKind::Boolean:
        // True counts as -1, so True + 1 gives 0.
        return Number{Number::Int, v.toBool() ? -1 : 0};
    case ValueKind::Double:
        return Number{Number::Dbl, 0, v.toDouble()};
    case ValueKind::Currency:
        return Number{Number::Cur, 0, 0, v.value<Currency>().raw()};
    case ValueKind::Text:
        // Text must parse as a whole number or a double; otherwise the message quotes the text.
        if (auto n = parseNumber(v.toString()))
            return *n;
        raiseValueError(QStringLiteral("'%1' is not a number").arg(v.toString()));
    default:
        raiseValueError(QStringLiteral("%1 is not a number").arg(kindName(kind)));
    }
}

QVariant fromRaw(__int128 raw)
{
    // An exact money result beyond 64 bits is not an error; it becomes a double in currency units.
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        return double(raw) / Currency::Scale;
    return QVariant::fromValue(Currency::fromRaw(qint64(raw)));
}

QVariant fromWide(__int128 value)
{
    // The sum of two integers near the qint64 maximum comes back as a double rather than wrapping.
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        return double(value);
    return qint64(value);
}

// Milliseconds since day 0 of a date, a time or a date-time.
qint64 dateKey(const QVariant& v, ValueKind kind)
{
    // A time alone counts as that time on day 0, so it adds like a fraction of a day.
    if (kind == ValueKind::Time) {
        const QTime time = v.toTime();
        if (!time.isValid())
            raiseValueError(QStringLiteral("An empty time is not a time"));
        return time.msecsSinceStartOfDay();
    }
    // A date is taken at midnight; a date-time with an invalid time part adds nothing for the
    // time.
    const QDateTime dt = kind == ValueKind::Date ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
    if (!dt.date().isValid())
        raiseValueError(QStringLiteral("An empty date is not a date"));
    // The day after day 0 at 06:00 gives days = 1 and key 86400000 + 21600000 = 108000000.
    const qint64 days = dt.date().toJulianDay() - DayZero;
    // Bounds days so that days * MsPerDay, and the sum or difference of two such keys, cannot
    // overflow qint64.
    if (days < -MaxDays || days > MaxDays)
        raiseOverflow();
    return days * MsPerDay + (dt.time().isValid() ? dt.time().msecsSinceStartOfDay() : 0);
}

QDateTime fromDateKey(qint64 key)
{
    // Keys outside the years 100 to 9999 are an overflow, even though dateKey accepts far wider
    // inputs.
    if (key < FirstDayKey || key > LastDayKey)
        raiseOverflow();
    qint64 days = key / MsPerDay;
    qint64 ms = key % MsPerDay;
    // Division truncates toward zero, so negative keys need a floor: key -1 gives days 0 and ms
    // -1, corrected to day -1 at 86399999 ms.
    if (ms < 0) {
        ms += MsPerDay;
        --days;
    }
    // Wall-clock values, as the database keeps them: marked UTC inside the engine so that no
    // time-zone rules are consulted for every row (they cost more than the whole rule).
    return QDateTime(QDate::fromJulianDay(DayZero + days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

qint64 daysToKey(const Number& n)
{
    // Whole days stay exact: 3 gives 3 * 86400000 ms.
    if (n.kind == Number::Int) {
        if (n.i < -MaxDays || n.i > MaxDays)
            raiseOverflow();
        return n.i * MsPerDay;
    }
    const double days = n.asDouble();
    // Written negated so that NaN also counts as an overflow.
    if (!(days >= -MaxDays && days <= MaxDays))
        raiseOverflow();
    // Fractions of a day round to the nearest millisecond: 1.5 days gives 129600000.
    return std::llround(days * MsPerDay);
}

std::optional<QDateTime> parseDateTime(const QString& source)
{
    const QString text = source.trimmed();
    // Tried in order: ISO date-time, the fixed "yyyy-MM-dd HH:mm:ss" form, then the date-only
    // forms, then the session and locale date-time forms; the first valid result wins.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (dt.isValid())
        return dt;
    const QLocale locale;
    // The session's date form first: what valueToText writes reads back.
    const QString dateForm = ShortDateFormat(locale);
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text, dateForm);
    if (!date.isValid())
        date = locale.toDate(text, QLocale::ShortFormat);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    dt = locale.toDateTime(text, dateForm + QLatin1Char(' ') + longTimeFormat(locale));
    if (dt.isValid())
        return dt;
    dt = locale.toDateTime(text, QLocale::ShortFormat);
    if (dt.isValid())
        return dt;
    return std::nullopt;
}

template <typename T>
int threeWay(T a, T b)
{
    // Uses only <, so it serves qint64, __int128 and double alike; with a NaN neither side is
    // less, and the result is 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const Number& a, const Number& b)
{
    if (a.kind == Number::Int && b.kind == Number::Int)
        return threeWay(a.i, b.i);
    // When neither side is a double, integers and money compare exactly as ten-thousandths, so 1
    // equals money 1.0000.
    if (a.kind != Number::Dbl && b.kind != Number::Dbl)
        return threeWay(a.asRaw(), b.asRaw());
    // Any double makes the comparison inexact, in doubles.
    return threeWay(a.asDouble(), b.asDouble());
}

}  // namespace

QVariant add(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    // Null beats every other rule, text joining included: Null + "a" is Null.
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    // Texts join before any numeric reading, so "1" + 2 gives "12", not 3; valueToText formats the
    // side that is not text.
    if (ka == ValueKind::Text || kb == ValueKind::Text)
        return QVariant(valueToText(a) + valueToText(b));
    if (isDateLike(ka) || isDateLike(kb)) {
        // A date plus a number of days works in either order; a date plus a date is a mismatch,
        // and a text operand has already led to joining above.
        if (isDateLike(ka) && isNumeric(kb))
            return fromDateKey(dateKey(a, ka) + daysToKey(toNumber(b, kb)));
        if (isNumeric(ka) && isDateLike(kb))
            return fromDateKey(dateKey(b, kb) + daysToKey(toNumber(a, ka)));
        mismatch("+", ka, kb);
    }
    // The result follows the widest operand: any double gives a double, else any money gives
    // money, else an integer; Booleans and numeric texts join as their numbers.
    const Number x = toNumber(a, ka), y = toNumber(b, kb);
    if (x.kind == Number::Dbl || y.kind == Number::Dbl)
        return finite(x.asDouble() + y.asDouble());
    if (x.kind == Number::Cur || y.kind == Number::Cur)
        return fromRaw(x.asRaw() + y.asRaw());
    // Computed in 128 bits, so a 64-bit overflow becomes a double rather than wrapping.
    return fromWide(__int128(x.i) + y.i);
}

QVariant subtract(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    if (isDateLike(ka) || isDateLike(kb)) {
        // Two date-likes give the difference in days as a double: two values 36 hours apart give
        // 1.5.
        if (isDateLike(ka) && isDateLike(kb))
            return double(dateKey(a, ka) - dateKey(b, kb)) / MsPerDay;
        // Text reads here as a number of days, since minus never joins texts; a number minus a
        // date falls to mismatch.
        if (isDateLike(ka) && (isNumeric(kb) || kb == ValueKind::Text))
            return fromDateKey(dateKey(a, ka) - daysToKey(toNumber(b, kb)));
        mismatch("-", ka, kb);
    }
    // Text operands parse as numbers, so "5" - 2 gives 3.
    const Number x = toNumber(a, ka), y = toNumber(b, kb);
    if (x.kind == Number::Dbl || y.kind == Number::Dbl)
        return finite(x.asDouble() - y.asDouble());
    if (x.kind == Number::Cur || y.kind == Number::Cur)
        return fromRaw(x.asRaw() - y.asRaw());
    return fromWide(__int128(x.i) - y.i);
}

QVariant multiply(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    // Dates take no part in multiplication, division or mod.
    if (isDateLike(ka) || isDateLike(kb))
        mismatch("*", ka, kb);
    const Number x = toNumber(a, ka), y = toNumber(b, kb);
    if (x.kind == Number::Dbl || y.kind == Number::Dbl)
        return finite(x.asDouble() * y.asDouble());
    if (x.kind == Number::Cur && y.kind == Number::Cur) {
        // Ten-thousandths times ten-thousandths: back to ten-thousandths, ties to even as
        // money arithmetic rounds.
        const __int128 p = __int128(x.raw) * y.raw;
        // Truncating division; rest keeps the sign of p.
        __int128 q = p / Currency::Scale;
        const __int128 rest = p % Currency::Scale;
        const __int128 twice = 2 * (rest < 0 ? -rest : rest);
        // Rounds half to even. Raw 15000 times raw 1 gives p 15000, q 1 and rest 5000; twice
        // equals Scale and q is odd, so q becomes 2. Raw 5000 times raw 1 gives q 0, which is
        // even, so it stays 0.
        if (twice > Currency::Scale || (twice == Currency::Scale && q % 2 != 0))
            q += p < 0 ? -1 : 1;
        return fromRaw(q);
    }
    // Money times an integer is exact and needs no rounding.
    if (x.kind == Number::Cur)
        return fromRaw(__int128(x.raw) * y.i);
    if (y.kind == Number::Cur)
        return fromRaw(__int128(x.i) * y.raw);
    return fromWide(__int128(x.i) * y.i);
}

QVariant divide(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    if (isDateLike(ka) || isDateLike(kb))
        mismatch("/", ka, kb);
    const Number x = toNumber(a, ka), y = toNumber(b, kb);
    // Division always yields a double, even for two integers: 7 / 2 gives 3.5; money is divided as
    // doubles too.
    const double divisor = y.asDouble();
    // A zero divisor of any kind is an error rather than infinity.
    if (divisor == 0)
        raiseValueError(QStringLiteral("Division by zero"));
    return finite(x.asDouble() / divisor);
}

QVariant modulo(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    if (isDateLike(ka) || isDateLike(kb))
        mismatch("mod", ka, kb);
    // Both sides are rounded to integers first, so doubles and money lose their fractions before
    // the remainder is taken.
    const qint64 x = toInteger(a), y = toInteger(b);
    if (y == 0)
        raiseValueError(QStringLiteral("Division by zero"));
    // Any x mod -1 is 0; answering early keeps the minimum qint64 % -1, whose quotient does not
    // fit in qint64, from being evaluated.
    if (y == -1)
        return qint64(0);
    // The C++ remainder takes the sign of x, so -7 mod 2 gives -1.
    return x % y;
}

QVariant negate(const QVariant& a)
{
    const ValueKind ka = valueKind(a);
    if (ka == ValueKind::Null)
        return QVariant();
    // Dates and unsupported values cannot be negated; text is read as a number.
    if (!isNumeric(ka) && ka != ValueKind::Text)
        raiseValueError(QStringLiteral("Cannot negate %1").arg(kindName(ka)));
    const Number x = toNumber(a, ka);
    if (x.kind == Number::Dbl)
        return -x.d;
    if (x.kind == Number::Cur)
        return fromRaw(-__int128(x.raw));
    // Computed in 128 bits, so negating the minimum qint64 yields a double; negating True gives 1.
    return fromWide(-__int128(x.i));
}

QVariant compare(CompareOp op, const QVariant& a, const QVariant& b)
{
    const ValueKind ka = valueKind(a), kb = valueKind(b);
    if (ka == ValueKind::Null || kb == ValueKind::Null)
        return QVariant();
    int c = 0;
    // Two texts always compare as text, so "10" is less than "9".
    if (ka == ValueKind::Text && kb == ValueKind::Text) {
        // Text compares as the database compares it: without regard to letter case.
        c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    } else if (isDateLike(ka) || isDateLike(kb)) {
        // Maps one operand onto the millisecond scale as a double: date-likes by their key, text
        // parsed as a date, numbers as day counts; other kinds are a mismatch.
        auto keyOf = [](const QVariant& v, ValueKind k, ValueKind other) -> double {
            if (isDateLike(k))
                return double(dateKey(v, k));
            if (k == ValueKind::Text) {
                const auto dt = parseDateTime(v.toString());
                if (!dt)
                    raiseValueError(QStringLiteral("'%1' is not a date").arg(v.toString()));
                return double(dateKey(*dt, ValueKind::DateTime));
            }
            if (isNumeric(k))
                return toNumber(v, k).asDouble() * MsPerDay;
            mismatch("comparison", k, other);
        };
        // Two date-likes compare their exact integer keys; a mix goes through doubles.
        if (isDateLike(ka) && isDateLike(kb))
            c = threeWay(dateKey(a, ka), dateKey(b, kb));
        else
            c = threeWay(keyOf(a, ka, kb), keyOf(b, kb, ka));
    } else if ((isNumeric(ka) || ka == ValueKind::Text) && (isNumeric(kb) || kb == ValueKind::Text)) {
        // A text paired with a number is parsed as a number and throws if it is not one; a Boolean
        // compares as 0 or -1.
        c = compareNumbers(toNumber(a, ka), toNumber(b, kb));
    } else {
        mismatch("comparison", ka, kb);
    }
    switch (op) {
    case CompareOp::Eq:
        return c == 0;
    case CompareOp::Ne:
        return c != 0;
    case CompareOp::Lt:
        return c < 0;
    case CompareOp::Gt:
        return c > 0;
    case CompareOp::Le:
        return c <= 0;
    case CompareOp::Ge:
        return c >= 0;
    }
    return QVariant();
}

std::optional<bool> toCondition(const QVariant& value)
{
    const ValueKind kind = valueKind(value);
    switch (kind) {
    case ValueKind::Null:
        return std::nullopt;
    case ValueKind::Boolean:
        return value.toBool();
    case ValueKind::Integer:
        return value.toLongLong() != 0;
    case ValueKind::Double:
        return value.toDouble() != 0;
    case ValueKind::Currency:
        return !value.value<Currency>().isZero();
    case ValueKind::Text: {
        const QString text = value.toString().trimmed();
        // Trimmed and case-insensitive, so " true " is true.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        // Any number is accepted otherwise: "0" is false and "0.5" is true.
        if (const auto n = parseNumber(text))
            return n->asDouble() != 0;
        raiseValueError(QStringLiteral("'%1' is not a Boolean").arg(text));
    }
    default:
        raiseValueError(QStringLiteral("%1 is not a Boolean").arg(kindName(kind)));
    }
}

qint64 toInteger(const QVariant& value)
{
    const ValueKind kind = valueKind(value);
    const Number n = toNumber(value, kind);
    // Integers and Booleans pass through exactly; doubles and money are rounded by db::jetRound to
    // no decimals.
    if (n.kind == Number::Int)
        return n.i;
    const double r = db::jetRound(n.asDouble(), 0);
    // Just inside the qint64 range, so the cast below is defined; the negated form also rejects
    // NaN.
    if (!(r >= -9.2e18 && r <= 9.2e18))
        raiseValueError(QStringLiteral("%1 is too large for an integer").arg(valueToText(value)));
    return qint64(r);
}

double toDouble(const QVariant& value)
{
    const ValueKind kind = valueKind(value);
    // Date-likes become day numbers: 06:00 on the day after day 0 gives 1.25.
    if (isDateLike(kind))
        return double(dateKey(value, kind)) / MsPerDay;
    return toNumber(value, kind).asDouble();
}

Currency toCurrency(const QVariant& value)
{
    const Number n = toNumber(value, valueKind(value));
    if (n.kind == Number::Dbl) {
        // Within the ten-thousandths that 64 bits hold.
        if (!(std::fabs(n.d) < 9.2e14))
            raiseValueError(QStringLiteral("%1 is too large for money").arg(valueToText(value)));
        return Currency::fromDouble(n.d);
    }
    // Integers, Booleans and money convert exactly; an integer beyond the money range is an error.
    const __int128 raw = n.asRaw();
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        raiseValueError(QStringLiteral("%1 is too large for money").arg(valueToText(value)));
    return Currency::fromRaw(qint64(raw));
}

QDateTime toDateTime(const QVariant& value)
{
    const ValueKind kind = valueKind(value);
    // The key round trip turns a date-like into a UTC-marked wall-clock value and rejects years
    // outside 100 to 9999.
    if (isDateLike(kind))
        return fromDateKey(dateKey(value, kind));
    if (kind == ValueKind::Text) {
        // Parsed text is returned as parsed, without the key round trip.
        if (const auto dt = parseDateTime(value.toString()))
            return *dt;
        raiseValueError(QStringLiteral("'%1' is not a date").arg(value.toString()));
    }
    if (isNumeric(kind))
        return fromDateKey(daysToKey(toNumber(value, kind)));
    raiseValueError(QStringLiteral("%1 is not a date").arg(kindName(kind)));
}

}  // namespace report::detail
