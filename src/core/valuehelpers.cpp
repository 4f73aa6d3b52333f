/*
 * Converts database values that may be Null into plain C++ and Qt types, giving a default for Null
 * and raising EConvertError for anything it cannot convert. The Nvl functions share the type tests
 * of the anonymous namespace. Numbers pass through toInt64Checked or a direct double conversion.
 * Dates map to and from a day count from ZeroDateTime through dateTimeSerial and
 * dateTimeFromSerial, and text is parsed in the C form before the user's locale. The remaining
 * routines format money and dates, compute discounts and warranty ends, and pad byte streams to an
 * even length, with the matching unpad undoing it.
 */
#include "valuehelpers.h"

#include "core/gunit.h"
#include "core/versionrecord.h"
#include "platform/dataset/field.h"
#include "platform/db/database.h"
#include "platform/db/jetfunctions.h"
#include "platform/errors.h"
#include "platform/formatsettings.h"
#include "platform/moneyentry.h"

#include <QBuffer>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// The message names Qt's type of the source and the target label the caller passes, such as
// "Integer" or "LongWord"; a type without a name reads as "unknown".
[[noreturn]] void cannotConvert(const QVariant& value, const char* target)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QLatin1String(value.typeName() ? value.typeName() : "unknown"), QLatin1String(target)));
}

// Bool is not counted as an integer here; each caller tests it separately.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

bool isCurrency(const QVariant& v) { return v.typeId() == qMetaTypeId<Currency>(); }

// A QByteArray counts as text, and textOf decodes it as UTF-8.
bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray; }

QString textOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// A number written in the C form or in the user's locale.
bool parseDouble(const QString& text, double* out)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The C form is tried first, so "1.5" reads as 1.5 whatever the user's decimal mark; only text
    // that fails there is tried in the user's locale.
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        d = QLocale().toDouble(t, &ok);
    if (ok)
        *out = d;
    return ok;
}

// Days since ZeroDateTime with the time as the fraction, as the original stored dates.
double dateTimeSerial(const QDateTime& dt)
{
    const qint64 days = ZeroDateTime().date().daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // For example, 1 January 1900 at 12:00 gives 2 days plus 0.5, that is 2.5. Before the zero
    // date the fraction is subtracted: 29 December 1899 at 06:00 gives -1 - 0.25 = -1.25, so the
    // time still grows the magnitude.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime dateTimeFromSerial(double serial)
{
    // Non-finite serials and serials beyond ±3,000,000 days give an invalid date-time, which the
    // callers treat as no date.
    if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6)
        return {};
    // This inverts dateTimeSerial: -1.25 truncates to -1 day with fraction 0.25, giving 29
    // December 1899 at 06:00.
    const double days = std::trunc(serial);
    const double fraction = std::fabs(serial - days);
    const QDate date = ZeroDateTime().date().addDays(static_cast<qint64>(days));
    // A fraction that rounds to a full day of 86,400,000 ms wraps to midnight of the same date.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::llround(fraction * 86400000.0)) % 86400000));
}

// Integers and Bool pass exactly, Currency and floating values round to the nearest whole number,
// and text tries a whole number before a decimal one. A date-time becomes its serial; any other
// type raises.
qint64 toInt64Checked(const QVariant& value, const char* target)
{
    if (isInteger(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isCurrency(value))
        return static_cast<qint64>(std::nearbyint(value.value<Currency>().toDouble()));
    double d = 0;
    if (isFloat(value))
        d = value.toDouble();
    else if (isText(value)) {
        bool ok = false;
        // Parsing as a whole number first keeps values above 2^53 exact, which a double would
        // round.
        const qint64 n = textOf(value).trimmed().toLongLong(&ok);
        if (ok)
            return n;
        if (!parseDouble(textOf(value), &d))
            cannotConvert(value, target);
    } else if (value.typeId() == QMetaType::QDateTime)
        d = dateTimeSerial(value.toDateTime());
    else
        cannotConvert(value, target);
    // 9.2e18 lies below qint64's maximum of about 9.22e18, so the cast below is defined.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        cannotConvert(value, target);
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(d));  // ties to even, as the original's Round
}

}  // namespace

QDateTime ZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString NvlStr(const QVariant& value)
{
    if (IsNullValue(value))
        return {};
    if (isCurrency(value))
        return value.value<Currency>().toString();
    // The number keeps up to 15 significant digits and uses the locale's decimal mark: 1.5 shows
    // as "1,5" where that mark is a comma.
    if (isFloat(value))
        return QString::number(value.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLocale().decimalPoint());
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime dt = value.toDateTime();
        QString text = dt.date().toString(ShortDateFormat());
        // A midnight time is left out, so a pure date shows only the date.
        if (dt.time() != QTime(0, 0))
            text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isText(value))
        return textOf(value);
    // Any other type uses Qt's own string conversion when it has one.
    if (!value.canConvert<QString>())
        cannotConvert(value, "String");
    return value.toString();
}

int NvlInt(const QVariant& value)
{
    if (IsNullValue(value))
        return 0;
    const qint64 n = toInt64Checked(value, "Integer");
    // For example, 3000000000 fits qint64 but not int, so it raises.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        cannotConvert(value, "Integer");
    return static_cast<int>(n);
}

double NvlFloat(const QVariant& value)
{
    if (IsNullValue(value))
        return 0;
    if (isFloat(value) || isInteger(value))
        return value.toDouble();
    if (isCurrency(value))
        return value.value<Currency>().toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::QDateTime)
        return dateTimeSerial(value.toDateTime());
    double d = 0;
    if (isText(value) && parseDouble(textOf(value), &d))
        return d;
    // cannotConvert never returns, so no value follows it.
    cannotConvert(value, "Double");
}

Currency NvlCurr(const QVariant& value)
{
    if (IsNullValue(value))
        return {};
    if (isCurrency(value))
        return value.value<Currency>();
    if (isInteger(value))
        return Currency::fromInt(value.toLongLong());
    if (value.typeId() == QMetaType::Bool)
        return Currency::fromInt(value.toBool() ? 1 : 0);
    if (isFloat(value)) {
        const double d = value.toDouble();
        // A value the user met reads as a refusal in the session's language, not as a type error.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e14)
            throw EConvertError(MoneyConversionRefusalText(RefusedNumberText(d)));
        return Currency::fromDoubleHalfEven(d);
    }
    Currency c;
    // Text that parses as money is returned. Other text raises the refusal with the text itself,
    // and other types raise the generic conversion error.
    if (isText(value) && Currency::tryParse(textOf(value), &c))
        return c;
    if (isText(value))
        throw EConvertError(MoneyConversionRefusalText(textOf(value)));
    cannotConvert(value, "Currency");
}

bool NvlBool(const QVariant& value)
{
    if (IsNullValue(value))
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isInteger(value))
        return value.toLongLong() != 0;
    if (isFloat(value))
        return value.toDouble() != 0;
    if (isCurrency(value))
        return !value.value<Currency>().isZero();
    if (isText(value)) {
        // After "true" and "false" in any case, numeric text decides: "0" is false and "2.5" is
        // true.
        const QString t = textOf(value).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseDouble(t, &d))
            return d != 0;
    }
    // Reached by text that is neither a Boolean word nor a number, and by any other type.
    cannotConvert(value, "Boolean");
}

namespace {

// The value as a date and time; invalid when it is none.
QDateTime convertDateTime(const QVariant& value)
{
    QDateTime result;
    if (value.typeId() == QMetaType::QDateTime)
        result = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        result = QDateTime(value.toDate(), QTime(0, 0));
    else if (isFloat(value) || isInteger(value) || isCurrency(value))
        result = dateTimeFromSerial(isCurrency(value) ? value.value<Currency>().toDouble() : value.toDouble());
    else if (isText(value)) {
        const QString t = textOf(value).trimmed();
        // Text formats are tried in order and the first valid one wins: the database's text form,
        // ISO 8601, the short date with a time, the short date alone, then the locale's own short
        // format with and without a time.
        result = db::dateTimeFromText(t);
        if (!result.isValid())
            result = QDateTime::fromString(t, Qt::ISODate);
        const QLocale locale;
        if (!result.isValid())
            result = QDateTime::fromString(t, ShortDateFormat(locale) + QStringLiteral(" HH:mm:ss"));
        if (!result.isValid()) {
            const QDate d = QDate::fromString(t, ShortDateFormat(locale));
            if (d.isValid())
                result = QDateTime(d, QTime(0, 0));
        }
        if (!result.isValid())
            result = locale.toDateTime(t, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss"));
        if (!result.isValid()) {
            const QDate d = locale.toDate(t, QLocale::ShortFormat);
            if (d.isValid())
                result = QDateTime(d, QTime(0, 0));
        }
    }
    return result;
}

}  // namespace

QDateTime NvlDateTime(const QVariant& value)
{
    if (IsNullValue(value))
        return ZeroDateTime();
    const QDateTime result = convertDateTime(value);
    // A value that is not recognised maps to the zero date instead of raising.
    return result.isValid() ? result : ZeroDateTime();
}

QVariant NvlVariant(const QVariant& value, const QVariant& defaultValue)
{
    if (IsNullValue(value))
        return defaultValue;
    // The default's type chooses the conversion; the default's value is used only for Null.
    switch (defaultValue.typeId()) {
    case QMetaType::Int:
        return NvlInt(value);
    case QMetaType::Float:
        // The value is converted as a double and then narrowed to float.
        return static_cast<float>(NvlFloat(value));
    case QMetaType::Double:
        return NvlFloat(value);
    case QMetaType::Bool:
        return NvlBool(value);
    case QMetaType::UInt: {
        const qint64 n = toInt64Checked(value, "LongWord");
        // The LongWord range is 0 to 4,294,967,295, so -1 or 2^32 raise.
        if (n < 0 || n > std::numeric_limits<quint32>::max())
            cannotConvert(value, "LongWord");
        return static_cast<uint>(n);
    }
    case QMetaType::QString:
        return NvlStr(value);
    default:
        if (isCurrency(defaultValue))
            return QVariant::fromValue(NvlCurr(value));
        // For any other default type the value is returned as it came, unconverted.
        return value;
    }
}

Currency ApplyDiscountPercent(double percent, Currency amount)
{
    const double a = amount.toDouble();
    // For example, 15 percent of 200.00 gives 200 - 30 = 170.00.
    return Currency::fromDoubleHalfEven(db::jetRound(a - a * percent / 100.0, 2));
}

double DiscountPercentFromAmounts(Currency target, Currency amount)
{
    if (amount.isZero())
        return 0;
    // Both raw values share one scale, so it cancels: a target of 90 from an amount of 120 gives
    // (1 - 0.75) * 100 = 25.
    return (1.0 - static_cast<double>(target.raw()) / static_cast<double>(amount.raw())) * 100.0;
}

QString ShortDateText(const QVariant& value)
{
    // The time is dropped before formatting; a value that isn't a date shows the zero date.
    return IsNullValue(value) ? QString() : DateTimeToStr(QDateTime(NvlDateTime(value).date(), QTime(0, 0)));
}

// With the group separator, as the grids show money.
QString MoneyText(Currency value) { return FormatFloat(QStringLiteral(",0.00"), value.toDouble()); }
// The symbol follows the amount with no space between them.
QString FmtMoney(Currency value) { return MoneyText(value) + CurrencySymbol; }

QVariant WarrantyEndDate(const QVariant& startDate, const QVariant& count, const QVariant& unit)
{
    if (IsNullValue(startDate) || IsNullValue(count) || IsNullValue(unit))
        return {};
    try {
        // convertDateTime is used rather than NvlDateTime, so a start that isn't a date ends as
        // Null instead of the zero date.
        const QDateTime start = convertDateTime(startDate);
        if (!start.isValid())
            return {};
        const int n = NvlInt(count);
        // Count and unit are converted inside the try, so an EAppError raised by either conversion
        // also yields Null.
        switch (NvlInt(unit)) {
        case 1:
            return start.addDays(n);
        case 2:
            // addMonths keeps the day within the target month, so 31 January plus one month gives
            // the last day of February.
            return start.addMonths(n);
        default:
            return {};
        }
    } catch (const EAppError&) {
        return {};
    }
}

QString ProgramVersionText() { return OwnFileVersion(); }

void PadBlobStream(QByteArray& stream)
{
    if (stream.isEmpty())
        return;
    // For example, "ab" gains the bytes 2, 2 and "abc" gains the byte 1, so both end at four
    // bytes.
    if (stream.size() % 2 == 0)
        stream.append(2, '\x02');
    else
        stream.append('\x01');
}

void UnpadBlobStream(QByteArray& stream)
{
    if (stream.isEmpty() || stream.size() % 2 != 0)
        return;
    const char last = stream.back();
    // The last byte is the count to drop: "abc" followed by 1 loses one byte, and "ab" followed by
    // 2, 2 loses two.
    if (last == 1 || last == 2)
        stream.chop(last);
}

void PadBlobStream(QBuffer& stream)
{
    PadBlobStream(stream.buffer());
    // The buffer is rewound because the data under it changed length.
    stream.seek(0);
}

void UnpadBlobStream(QBuffer& stream)
{
    UnpadBlobStream(stream.buffer());
    stream.seek(0);
}

QByteArray StreamToBlobField(const QByteArray& stream)
{
    // The padding works on a copy, leaving the caller's bytes untouched.
    QByteArray stored = stream;
    PadBlobStream(stored);
    return stored;
}

QByteArray BlobFieldToStream(const QByteArray& stored)
{
    QByteArray stream = stored;
    UnpadBlobStream(stream);
    return stream;
}
