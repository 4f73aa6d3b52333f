/*
 * Classifies QVariant values into the expression language's kinds and formats them as display
 * text. valueKind is the single classifier the operators rely on. valueToText formats with the
 * session locale without digit grouping, and it writes every time with longTimeFormat, the same
 * form parseDateTime tries when reading text back.
 */
#include "exprvalue.h"

#include "platform/currency.h"
#include "platform/formatsettings.h"

#include <QDateTime>
#include <QLocale>

namespace report {

ValueKind valueKind(const QVariant& value)
{
    // The Currency type id is registered at run time, so it cannot be a case label and is checked
    // under default instead.
    static const int currencyId = qMetaTypeId<Currency>();
    if (!value.isValid())
        return ValueKind::Null;
    const int id = value.typeId();
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Double;
    case QMetaType::Bool:
        return ValueKind::Boolean;
    case QMetaType::QString:
    case QMetaType::QChar:
    // Byte arrays count as text.
    case QMetaType::QByteArray:
        return ValueKind::Text;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QTime:
        return ValueKind::Time;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    default:
        return id == currencyId ? ValueKind::Currency : ValueKind::Unsupported;
    }
}

namespace {

QLocale plainLocale()
{
    QLocale locale;
    // Without group separators a number shows as one run of digits with the locale's decimal
    // point.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString longTimeText(const QLocale& locale, const QTime& time) { return locale.toString(time, longTimeFormat(locale)); }

}  // namespace

QString longTimeFormat(const QLocale& locale)
{
    // The locale's long time form without its time-zone part.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes every 't' and 'T', the time-zone letters, and then trims the spaces they leave at
    // the ends.
    format.remove(QLatin1Char('t')).remove(QLatin1Char('T'));
    return format.trimmed();
}

QString valueToText(const QVariant& value)
{
    const QLocale locale = plainLocale();
    switch (valueKind(value)) {
    case ValueKind::Null:
        return QString();
    case ValueKind::Integer:
        return QString::number(value.toLongLong());
    case ValueKind::Double:
        // Uses up to 15 significant digits, so 1.0/3 shows as 0.333333333333333 and 0.1 + 0.2
        // shows as 0.3.
        return locale.toString(value.toDouble(), 'g', 15);
    case ValueKind::Currency: {
        QString text = value.value<Currency>().toString();
        // Currency's own text uses '.', which is swapped for the locale's decimal point.
        return text.replace(QLatin1Char('.'), locale.decimalPoint());
    }
    case ValueKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Date:
        return value.toDate().toString(ShortDateFormat(locale));
    case ValueKind::Time:
        return longTimeText(locale, value.toTime());
    case ValueKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        QString text = dt.date().toString(ShortDateFormat(locale));
        // A time of exactly midnight is dropped, so a date held as a date-time shows as a plain
        // date.
        if (dt.time() != QTime(0, 0))
            text += QLatin1Char(' ') + longTimeText(locale, dt.time());
        return text;
    }
    case ValueKind::Text:
    case ValueKind::Unsupported:
        break;
    }
    // Text and unsupported values use QVariant's own conversion.
    return value.toString();
}

}  // namespace report
