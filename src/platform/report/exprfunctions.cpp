#include "exprfunctions.h"

#include "platform/clock.h"
#include "platform/currency.h"
#include "platform/db/jetfunctions.h"
#include "platform/formatsettings.h"
#include "platform/report/exprformat.h"
#include "platform/report/exprops.h"
#include "platform/showndecimal.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace report::detail {

namespace {

using Args = const QVariant*;

QString text(const QVariant& v) { return valueToText(v); }

// COPY(text, index, count): the characters from the 1-based index on, at most count of them.
QVariant fnCopy(Args a, int)
{
    const QString s = text(a[0]);
    const qint64 index = std::max<qint64>(toInteger(a[1]), 1);
    const qint64 count = toInteger(a[2]);
    if (count <= 0 || index > s.size())
        return QString();
    return s.mid(index - 1, std::min<qint64>(count, s.size()));
}

// POS(part, text): 1-based position of the first occurrence, 0 when there is none.
QVariant fnPos(Args a, int)
{
    const QString part = text(a[0]);
    if (part.isEmpty())
        return qint64(0);
    return qint64(text(a[1]).indexOf(part) + 1);
}

QVariant fnLength(Args a, int) { return qint64(text(a[0]).size()); }
QVariant fnTrim(Args a, int) { return text(a[0]).trimmed(); }
QVariant fnUpperCase(Args a, int) { return text(a[0]).toUpper(); }
QVariant fnLowerCase(Args a, int) { return text(a[0]).toLower(); }

// Ties to even, as the database's Round does; money is rounded exactly.
QVariant fnRound(Args a, int count)
{
    // Past what a double shows either way, more decimals change nothing.
    const int digits = count > 1 ? int(std::clamp<qint64>(toInteger(a[1]), -MaxRoundingDecimals, MaxRoundingDecimals)) : 0;
    const ValueKind kind = valueKind(a[0]);
    if (kind == ValueKind::Integer && digits >= 0)
        return a[0].toLongLong();
    if (kind == ValueKind::Currency && digits >= 0) {
        const Currency c = a[0].value<Currency>();
        if (digits >= 4)
            return QVariant::fromValue(c);
        int64_t step = 1;
        for (int i = digits; i < 4; ++i)
            step *= 10;
        const int64_t raw = c.raw();
        int64_t q = raw / step;
        const int64_t r = raw % step;
        const int64_t twice = 2 * (r < 0 ? -r : r);
        if (twice > step || (twice == step && (q % 2 != 0)))
            q += raw < 0 ? -1 : 1;
        // Rounding up the largest amounts leaves the range of money.
        const __int128 rounded = __int128(q) * step;
        if (rounded > std::numeric_limits<int64_t>::max() || rounded < std::numeric_limits<int64_t>::min())
            raiseOverflow();
        const Currency result = Currency::fromRaw(int64_t(rounded));
        return count > 1 ? QVariant::fromValue(result) : QVariant(qint64(q));
    }
    const double value = toDouble(a[0]);
    if (!std::isfinite(value))
        raiseOverflow();
    const double r = db::jetRound(value, digits);
    if (!std::isfinite(r))
        raiseOverflow();  // rounded up past the largest double
    if (count > 1)
        return r;
    if (!(r >= -9.2e18 && r <= 9.2e18))
        raiseValueError(QStringLiteral("%1 is too large for an integer").arg(text(a[0])));
    return qint64(r);
}

// INT: the integer part (towards zero); FRAC: what is left, of the same kind.
QVariant fnInt(Args a, int)
{
    switch (valueKind(a[0])) {
    case ValueKind::Integer:
        return a[0].toLongLong();
    case ValueKind::Currency:
        return qint64(a[0].value<Currency>().raw() / Currency::Scale);
    default: {
        const double d = toDouble(a[0]);
        if (!std::isfinite(d))
            raiseOverflow();
        // A number too large for an integer is its own integer part.
        const double t = std::trunc(d);
        if (!(t >= -9.2e18 && t <= 9.2e18))
            return t;
        return qint64(t);
    }
    }
}

QVariant fnFrac(Args a, int)
{
    switch (valueKind(a[0])) {
    case ValueKind::Integer:
        return qint64(0);
    case ValueKind::Currency:
        return QVariant::fromValue(Currency::fromRaw(a[0].value<Currency>().raw() % Currency::Scale));
    default: {
        const double d = toDouble(a[0]);
        if (!std::isfinite(d))
            raiseOverflow();
        return d - std::trunc(d);
    }
    }
}

QVariant fnFormatFloat(Args a, int)
{
    if (valueKind(a[1]) == ValueKind::Currency)
        return formatCurrency(text(a[0]), a[1].value<Currency>());
    const double value = toDouble(a[1]);
    if (!std::isfinite(value))
        raiseOverflow();  // no digits to show
    return formatFloat(text(a[0]), value);
}

QVariant fnDate(Args, int) { return CurrentDate(); }
QVariant fnTime(Args, int) { return CurrentDateTime().time(); }
QVariant fnNow(Args, int) { return CurrentDateTime(); }

QVariant fnFormatDateTime(Args a, int) { return formatDateTime(text(a[0]), toDateTime(a[1])); }

// SHORTDATE(date[, yearDigits]): the date in the session's short form, as lists show dates; the
// year in four digits, or in two when yearDigits is 2.
QVariant fnShortDate(Args a, int count)
{
    const bool twoDigits = count > 1 && toInteger(a[1]) == 2;
    return toDateTime(a[0]).date().toString(ShortDateFormat(QLocale(), twoDigits ? 2 : 4));
}
QVariant fnDayOf(Args a, int) { return qint64(toDateTime(a[0]).date().day()); }
QVariant fnMonthOf(Args a, int) { return qint64(toDateTime(a[0]).date().month()); }
QVariant fnYearOf(Args a, int) { return qint64(toDateTime(a[0]).date().year()); }
QVariant fnStr(Args a, int) { return text(a[0]); }

const StdFunction Functions[] = {
    {"COPY", 3, 3, fnCopy},
    {"POS", 2, 2, fnPos},
    {"LENGTH", 1, 1, fnLength},
    {"TRIM", 1, 1, fnTrim},
    {"UPPERCASE", 1, 1, fnUpperCase},
    {"LOWERCASE", 1, 1, fnLowerCase},
    {"ROUND", 1, 2, fnRound},
    {"INT", 1, 1, fnInt},
    {"FRAC", 1, 1, fnFrac},
    {"FORMATFLOAT", 2, 2, fnFormatFloat},
    {"DATE", 0, 0, fnDate},
    {"TIME", 0, 0, fnTime},
    {"NOW", 0, 0, fnNow},
    {"FORMATDATETIME", 2, 2, fnFormatDateTime},
    {"SHORTDATE", 1, 2, fnShortDate},
    {"DAYOF", 1, 1, fnDayOf},
    {"MONTHOF", 1, 1, fnMonthOf},
    {"YEAROF", 1, 1, fnYearOf},
    {"STR", 1, 1, fnStr},
};

}  // namespace

const StdFunction* findStdFunction(const QString& upperName)
{
    static const QHash<QString, const StdFunction*> byName = [] {
        QHash<QString, const StdFunction*> map;
        for (const StdFunction& f : Functions)
            map.insert(QString::fromLatin1(f.name), &f);
        return map;
    }();
    return byName.value(upperName, nullptr);
}

}  // namespace report::detail
