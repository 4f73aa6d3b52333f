/*
 * Turns QVariant values into the kind a statement binds and into that kind's value, and converts
 * date-times to and from their stored text. BindKind chooses the kind; BindReal and BindText give
 * the value for Real and Text.
 */
#include "engine.h"

#include "platform/currency.h"

namespace db {

QString dateTimeToText(const QDateTime& value) { return value.toString(QLatin1String(DateTimeFormat)); }

ValueKind BindKind(const QVariant& value)
{
    // A null QVariant of any type, such as a null int, binds as Null.
    if (!value.isValid() || value.isNull())
        return ValueKind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return ValueKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Real;
    case QMetaType::QByteArray:
        return ValueKind::Blob;
    default:
        // Currency is a user type and can't be a case label; everything else falls to Text,
        // including strings, dates and date-times.
        return value.typeId() == qMetaTypeId<Currency>() ? ValueKind::Real : ValueKind::Text;
    }
}

double BindReal(const QVariant& value)
{
    return value.typeId() == qMetaTypeId<Currency>() ? value.value<Currency>().toDouble() : value.toDouble();
}

QString BindText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    case QMetaType::QDateTime:
        return dateTimeToText(value.toDateTime());
    case QMetaType::QDate:
        // A date alone is stored as that day at 00:00:00.
        return dateTimeToText(QDateTime(value.toDate(), QTime(0, 0)));
    default:
        return value.toString();
    }
}

QDateTime dateTimeFromText(const QString& text)
{
    // Ten characters is the date-only form, read as midnight of that day.
    if (text.size() == 10)
        return QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    // Only the first 19 characters are tried, so a trailing fraction or zone is ignored; if that
    // fails, the whole text is tried as ISO.
    QDateTime dt = QDateTime::fromString(text.left(19), QLatin1String(DateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt;
}

}  // namespace db
