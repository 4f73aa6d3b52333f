#include "field.h"

#include "platform/dataset/dataset.h"
#include "platform/db/database.h"
#include "platform/formatsettings.h"
#include "platform/numbertext.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

double parseNumber(const QString& text, bool* ok)
{
    const QString trimmed = text.trimmed();
    double value = plainLocale().toDouble(trimmed, ok);
    if (!*ok)
        value = QLocale::c().toDouble(trimmed, ok);
    if (!*ok) {
        QString swapped = trimmed;
        swapped.replace(QLatin1Char(','), QLatin1Char('.'));
        value = QLocale::c().toDouble(swapped, ok);
    }
    return value;
}

// The stored form "yyyy-MM-dd HH:mm:ss" (or a date alone) read without the general parser:
// grids read it for every painted cell.
bool parseStoredParts(const QString& text, QDate* dateOut, QTime* timeOut)
{
    const int n = int(text.size());
    if (n != 19 && n != 10)
        return false;
    const QChar* s = text.constData();
    const auto num = [s](int from, int len, int* out) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!num(0, 4, &y) || s[4] != QLatin1Char('-') || !num(5, 2, &mo) || s[7] != QLatin1Char('-') || !num(8, 2, &d))
        return false;
    if (n == 19 && (s[10] != QLatin1Char(' ') || !num(11, 2, &h) || s[13] != QLatin1Char(':') || !num(14, 2, &mi) ||
                    s[16] != QLatin1Char(':') || !num(17, 2, &sec)))
        return false;
    *dateOut = QDate(y, mo, d);
    *timeOut = QTime(h, mi, sec);
    return dateOut->isValid() && timeOut->isValid();
}

QDateTime parseStoredDateTime(const QString& text)
{
    QDate date;
    QTime time;
    return parseStoredParts(text, &date, &time) ? QDateTime(date, time) : QDateTime();
}

QString dateTimeText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return QString();
    // The session's date form, read again when the session's locale changed.
    static QString localeName, dateFormat;
    if (const QLocale locale; dateFormat.isEmpty() || locale.name() != localeName) {
        localeName = locale.name();
        dateFormat = ShortDateFormat(locale);
    }
    QString text = date.toString(dateFormat);
    if (time.isValid() && time != QTime(0, 0))
        text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QDateTime parseDateTime(const QString& text)
{
    const QDateTime stored = parseStoredDateTime(text);
    if (stored.isValid())
        return stored;
    const QString trimmed = text.trimmed();
    QDateTime dt = db::dateTimeFromText(trimmed);
    if (dt.isValid())
        return dt;
    const QLocale locale;
    // The session's own form first, with a time or without.
    const QString dateForm = ShortDateFormat(locale);
    for (const QString& form : {dateForm + QStringLiteral(" HH:mm:ss"), dateForm + QStringLiteral(" HH:mm"), dateForm}) {
        dt = QDateTime::fromString(trimmed, form);
        if (dt.isValid())
            return dt;
    }
    for (auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        dt = locale.toDateTime(trimmed, format);
        if (dt.isValid())
            return dt;
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "d.M.yyyy"}) {
        dt = QDateTime::fromString(trimmed, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

[[noreturn]] void conversionError(const TField& field, const QString& text, const char* kind)
{
    DatabaseError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(kind), field.FieldName()));
}

qint64 storedToInteger(const TField& field, const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Double:
        return qRound64(stored.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 v = stored.toString().trimmed().toLongLong(&ok);
        if (ok)
            return v;
        const double d = parseNumber(stored.toString(), &ok);
        if (!ok)
            conversionError(field, stored.toString(), "integer");
        return qRound64(d);
    }
    default:
        return stored.toLongLong();
    }
}

double storedToDouble(const TField& field, const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = parseNumber(stored.toString(), &ok);
        if (!ok)
            conversionError(field, stored.toString(), "floating point");
        return d;
    }
    if (stored.typeId() == qMetaTypeId<Currency>())
        return stored.value<Currency>().toDouble();
    return stored.toDouble();
}

bool storedToBool(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QString) {
        const QString t = stored.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1") ||
               t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    }
    if (stored.typeId() == QMetaType::Double)
        return stored.toDouble() != 0;
    return stored.toLongLong() != 0;
}

QString delphiToQtDateFormat(const QString& format)
{
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 4;
        } else if (c == QLatin1Char('m') || c == QLatin1Char('M'))
            out += QLatin1Char('M');
        else if (c == QLatin1Char('n') || c == QLatin1Char('N'))
            out += QLatin1Char('m');
        else if (c == QLatin1Char('h') || c == QLatin1Char('H'))
            out += QLatin1Char('h');
        else if (c == QLatin1Char('D'))
            out += QLatin1Char('d');
        else if (c == QLatin1Char('Y'))
            out += QLatin1Char('y');
        else if (c == QLatin1Char('S'))
            out += QLatin1Char('s');
        else
            out += c;
    }
    return out;
}

QString floatText(double value) { return plainLocale().toString(value, 'g', 15); }

// A quantity as lists show it: the locale's form with the program's group separator.
QString floatDisplayText(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'g', 15);
    if (const QString group = locale.groupSeparator(); !group.isEmpty())
        text.replace(group, ThousandSeparator(locale));
    return text;
}

}  // namespace

QString DateTimeToStr(const QDateTime& value) { return value.isValid() ? dateTimeText(value.date(), value.time()) : QString(); }

QString FormatFloat(const QString& fullFormat, double value)
{
    QString format = fullFormat.section(QLatin1Char(';'), 0, 0);
    // The number is the first run of '#', '0', ',' and '.'; text around it is kept as it is.
    const auto isPattern = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    int first = -1, last = -1;
    for (int i = 0; i < format.size(); ++i) {
        if (!isPattern(format.at(i)))
            continue;
        first = i;
        last = i;
        while (last + 1 < format.size() && isPattern(format.at(last + 1)))
            ++last;
        break;
    }
    if (first < 0)
        return format;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot >= 0 ? pattern.left(dot) : pattern;
    const QString fracPart = dot >= 0 ? pattern.mid(dot + 1) : QString();
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fracPart.count(QLatin1Char('#')));
    const int minIntDigits = int(intPart.count(QLatin1Char('0')));
    const bool grouping = intPart.contains(QLatin1Char(','));

    QString digits = QLocale::c().toString(std::fabs(value), 'f', maxDecimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString frac = digits.section(QLatin1Char('.'), 1, 1);
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && minIntDigits == 0)
        whole.clear();
    while (whole.size() < minIntDigits)
        whole.prepend(QLatin1Char('0'));
    if (grouping) {
        const QString sep = ThousandSeparator();
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += DecimalSeparator() + frac;
    if (number.isEmpty())
        number = QStringLiteral("0");
    const bool negative = value < 0 && (number.contains(QRegularExpression(QStringLiteral("[1-9]"))));
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet& dataSet, const QString& name, TFieldType type, TFieldKind kind, int size)
    : Size(size), m_dataSet(&dataSet), m_name(name), m_type(type), m_kind(kind)
{}

int TField::Index() const { return m_dataSet->Fields().indexOf(const_cast<TField*>(this)); }

QVariant TField::Value() const { return fromStored(m_dataSet->storedValue(*this)); }

void TField::SetValue(const QVariant& value) { m_dataSet->setStoredValue(*this, toStored(value)); }

QVariant TField::OldValue() const { return fromStored(m_dataSet->oldStoredValue(*this)); }

bool TField::IsNull() const { return isNullValue(m_dataSet->storedValue(*this)); }

QVariant TField::fromStored(const QVariant& stored) const
{
    if (isNullValue(stored))
        return QVariant();
    switch (m_type) {
    case ftString:
        return stored.typeId() == QMetaType::QString ? stored : QVariant(stored.toString());
    case ftInteger:
        return QVariant::fromValue<qint64>(storedToInteger(*this, stored));
    case ftFloat:
        return storedToDouble(*this, stored);
    case ftCurrency:
        return QVariant::fromValue(Currency::fromDouble(storedToDouble(*this, stored)));
    case ftBoolean:
        return storedToBool(stored);
    case ftDateTime: {
        if (stored.typeId() == QMetaType::QDateTime)
            return stored;
        const QDateTime dt = parseDateTime(stored.toString());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case ftBlob:
        return stored.toByteArray();
    case ftUnknown:
        break;
    }
    return stored;
}

QVariant TField::toStored(const QVariant& typed) const
{
    if (isNullValue(typed))
        return QVariant();
    const bool isText = typed.typeId() == QMetaType::QString;
    switch (m_type) {
    case ftString: {
        QString text = typed.typeId() == QMetaType::QDateTime      ? db::dateTimeToText(typed.toDateTime())
                       : typed.typeId() == qMetaTypeId<Currency>() ? typed.value<Currency>().toString()
                                                                   : typed.toString();
        if (Size > 0 && text.size() > Size)
            text.truncate(Size);
        return text;
    }
    case ftInteger:
        if (typed.typeId() == QMetaType::Bool)
            return QVariant::fromValue<qint64>(typed.toBool() ? 1 : 0);
        return QVariant::fromValue<qint64>(storedToInteger(*this, typed));
    case ftFloat:
        return storedToDouble(*this, typed);
    case ftCurrency: {
        const Currency c = typed.typeId() == qMetaTypeId<Currency>() ? typed.value<Currency>()
                                                                     : Currency::fromDouble(storedToDouble(*this, typed));
        return c.toDouble();
    }
    case ftBoolean:
        if (isText) {
            const QString t = typed.toString().trimmed();
            const bool known = t == QLatin1String("0") || t == QLatin1String("1") ||
                               t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                               t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
            if (!known)
                conversionError(*this, t, "boolean");
        }
        return QVariant::fromValue<qint64>(storedToBool(typed) ? 1 : 0);
    case ftDateTime: {
        QDateTime dt;
        if (typed.typeId() == QMetaType::QDateTime)
            dt = typed.toDateTime();
        else if (typed.typeId() == QMetaType::QDate)
            dt = QDateTime(typed.toDate(), QTime(0, 0));
        else if (isText) {
            dt = parseDateTime(typed.toString());
            if (!dt.isValid())
                conversionError(*this, typed.toString(), "date and time");
        } else
            conversionError(*this, typed.toString(), "date and time");
        return dt.isValid() ? QVariant(db::dateTimeToText(dt)) : QVariant();
    }
    case ftBlob:
        return isText ? QVariant(typed.toString().toUtf8()) : QVariant(typed.toByteArray());
    case ftUnknown:
        break;
    }
    if (typed.typeId() == qMetaTypeId<Currency>())
        return typed.value<Currency>().toDouble();
    if (typed.typeId() == QMetaType::QDateTime)
        return db::dateTimeToText(typed.toDateTime());
    if (typed.typeId() == QMetaType::Int)
        return QVariant::fromValue<qint64>(typed.toLongLong());
    return typed;
}

QString TField::DisplayText() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, true);
        return text;
    }
    if (m_type == ftDateTime) {
        // Formatted from the stored date and time themselves: no time-zone work for every cell.
        const QVariant stored = m_dataSet->storedValue(*this);
        if (isNullValue(stored))
            return QString();
        QDate date;
        QTime time;
        if (stored.typeId() != QMetaType::QString || !parseStoredParts(stored.toString(), &date, &time)) {
            const QDateTime dt = fromStored(stored).toDateTime();
            date = dt.date();
            time = dt.time();
        }
        if (DisplayFormat.isEmpty())
            return dateTimeText(date, time);
        return QDateTime(date, time, Qt::UTC).toString(delphiToQtDateFormat(DisplayFormat));
    }
    const QVariant v = Value();
    if (isNullValue(v))
        return QString();
    switch (m_type) {
    case ftInteger:
        return DisplayFormat.isEmpty() ? QString::number(v.toLongLong()) : FormatFloat(DisplayFormat, v.toDouble());
    case ftFloat:
        return DisplayFormat.isEmpty() ? floatDisplayText(v.toDouble()) : FormatFloat(DisplayFormat, v.toDouble());
    case ftCurrency:
        return FormatFloat(DisplayFormat.isEmpty() ? QStringLiteral(",0.00") : DisplayFormat, v.value<Currency>().toDouble());
    case ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return AsString();
    }
}

QString TField::Text() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, false);
        return text;
    }
    return AsString();
}

void TField::SetText(const QString& text)
{
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    if (text.isEmpty() && m_type != ftString) {
        Clear();
        return;
    }
    if (m_type == ftInteger || m_type == ftFloat || m_type == ftCurrency) {
        // What a user typed: read as the session writes numbers, never guessed.
        double value = 0;
        switch (const TNumberReading reading = ReadTypedNumber(text, &value)) {
        case TNumberReading::Number:
            if (m_type != ftInteger) {
                SetValue(value);
                return;
            }
            // A whole-number field never rounds what was typed.
            if (value != std::trunc(value) || std::fabs(value) > 9.0e15)
                DatabaseError(WholeNumberRefusalText(DisplayName(), text));
            SetValue(QVariant::fromValue<qint64>(qint64(value)));
            return;
        case TNumberReading::Empty:
            Clear();
            return;
        case TNumberReading::Ambiguous:
        case TNumberReading::Unreadable:
            DatabaseError(NumberRefusalText(reading, DisplayName(), text));
        }
    }
    SetValue(text);
}

// ---------------------------------------------------------------- typed access

namespace fieldaccess {

template <>
QVariant get<QVariant>(const TField& field)
{
    return field.Value();
}
template <>
void set<QVariant>(TField& field, const QVariant& value)
{
    field.SetValue(value);
}

template <>
QString get<QString>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    if (isNullValue(stored))
        return QString();
    switch (field.DataType()) {
    case ftDateTime:
        return DateTimeToStr(field.fromStored(stored).toDateTime());
    case ftCurrency: {
        QString text = Currency::fromDouble(storedToDouble(field, stored)).toString();
        return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    case ftFloat:
        return floatText(storedToDouble(field, stored));
    case ftBoolean:
        return storedToBool(stored) ? QStringLiteral("True") : QStringLiteral("False");
    case ftBlob:
        return QString::fromUtf8(stored.toByteArray());
    default:
        return stored.toString();
    }
}
template <>
void set<QString>(TField& field, const QString& value)
{
    field.SetValue(value);
}

template <>
qint64 get<qint64>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    if (isNullValue(stored))
        return 0;
    if (field.DataType() == ftBoolean)
        return storedToBool(stored) ? 1 : 0;
    return storedToInteger(field, stored);
}
template <>
void set<qint64>(TField& field, const qint64& value)
{
    field.SetValue(QVariant::fromValue(value));
}

template <>
int get<int>(const TField& field)
{
    return int(get<qint64>(field));
}
template <>
void set<int>(TField& field, const int& value)
{
    field.SetValue(QVariant::fromValue<qint64>(value));
}

template <>
double get<double>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    return isNullValue(stored) ? 0.0 : storedToDouble(field, stored);
}
template <>
void set<double>(TField& field, const double& value)
{
    field.SetValue(value);
}

template <>
Currency get<Currency>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    return isNullValue(stored) ? Currency() : Currency::fromDouble(storedToDouble(field, stored));
}
template <>
void set<Currency>(TField& field, const Currency& value)
{
    field.SetValue(QVariant::fromValue(value));
}

template <>
bool get<bool>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    return !isNullValue(stored) && storedToBool(stored);
}
template <>
void set<bool>(TField& field, const bool& value)
{
    field.SetValue(value);
}

template <>
QDateTime get<QDateTime>(const TField& field)
{
    const QVariant v = field.Value();
    if (isNullValue(v))
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return parseDateTime(v.toString());
}
template <>
void set<QDateTime>(TField& field, const QDateTime& value)
{
    field.SetValue(value.isValid() ? QVariant(value) : QVariant());
}

template <>
QByteArray get<QByteArray>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    if (isNullValue(stored))
        return QByteArray();
    return stored.typeId() == QMetaType::QString ? stored.toString().toUtf8() : stored.toByteArray();
}
template <>
void set<QByteArray>(TField& field, const QByteArray& value)
{
    field.SetValue(value);
}

}  // namespace fieldaccess
