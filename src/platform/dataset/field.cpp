/*
 * Converts each dataset field's value between the form a row keeps (integers, reals, text, bytes,
 * dates as text) and the typed value callers use, and turns stored values into display, edit and
 * AsString texts. Reads go from TDataSet::storedValue through fromStored or straight from the
 * stored form. Writes go from SetValue or SetText through toStored into TDataSet::setStoredValue.
 * Text that cannot be converted raises through DatabaseError. Grids call DisplayText for every
 * painted cell, so the date path and FormatFloat keep parsed formats in function-local caches: a
 * static date form per process and up to eight number forms per thread.
 */
#include "field.h"

#include "platform/dataset/dataset.h"
#include "platform/db/database.h"
#include "platform/formatsettings.h"
#include "platform/moneyentry.h"
#include "platform/numbertext.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An invalid QVariant and a valid one holding null both count as Null everywhere in this file.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// This is the session's default locale with group separators left out of written numbers, so plain
// number text carries no thousands marks.
QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Tries three readings and keeps the first that works: the session locale, then the C locale, then
// the C locale with every comma turned into a dot. For example, "3,5" fails in the C locale and
// reads as 3.5 after the swap. *ok is set by the last attempt made.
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
    // Only a 19-character date-time or a 10-character date can have the stored shape; any other
    // length goes to the slower parsers.
    const int n = int(text.size());
    if (n != 19 && n != 10)
        return false;
    const QChar* s = text.constData();
    // Reads len ASCII digits from position `from` into *out. Any non-digit fails the whole text,
    // so "0042" gives 42 but "4a" fails.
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
    // The time parts start at zero, so a 10-character date alone reads as midnight.
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!num(0, 4, &y) || s[4] != QLatin1Char('-') || !num(5, 2, &mo) || s[7] != QLatin1Char('-') || !num(8, 2, &d))
        return false;
    if (n == 19 && (s[10] != QLatin1Char(' ') || !num(11, 2, &h) || s[13] != QLatin1Char(':') || !num(14, 2, &mi) ||
                    s[16] != QLatin1Char(':') || !num(17, 2, &sec)))
        return false;
    *dateOut = QDate(y, mo, d);
    *timeOut = QTime(h, mi, sec);
    // The digits may still name an impossible date or time, such as month 13 or hour 25. Both
    // parts must be valid.
    return dateOut->isValid() && timeOut->isValid();
}

// Returns an invalid QDateTime when the text is not in the stored shape.
QDateTime parseStoredDateTime(const QString& text)
{
    QDate date;
    QTime time;
    return parseStoredParts(text, &date, &time) ? QDateTime(date, time) : QDateTime();
}

// The session's short date form, as three parts ('d', 'M', 'y' for four digits, 'Y' for two)
// around one separator where it has that shape: grids write every date cell through it.
struct DateForm {
    // This is the whole short-date format. It is also what the general formatter uses when the
    // fast path is off.
    QString format;
    char parts[3] = {0, 0, 0};  // 0: written by the general formatter
    // This is the character at index 2 of the format. It is set only when all three parts were
    // recognised.
    QChar separator;
};

// Assumes the separator sits at index 2 and splits on it. For "dd.MM.yyyy" this gives dd, MM and
// yyyy, so parts become d, M, y and the separator is '.'. A format such as "yyyy-MM-dd" splits on
// 'y' into more than three pieces and stays on the general formatter.
DateForm readDateForm(const QLocale& locale)
{
    DateForm form;
    form.format = ShortDateFormat(locale);
    const QStringList parts = form.format.size() > 2 ? form.format.split(form.format.at(2)) : QStringList();
    if (parts.size() != 3)
        return form;
    char kinds[3];
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        kinds[i] = part == QLatin1String("dd")     ? 'd'
                   : part == QLatin1String("MM")   ? 'M'
                   : part == QLatin1String("yyyy") ? 'y'
                   : part == QLatin1String("yy")   ? 'Y'
                                                   : 0;
        if (!kinds[i])
            return form;
    }
    // Parts are copied only after all three were recognised, so a half-read form never leaves
    // parts[0] set.
    std::copy(kinds, kinds + 3, form.parts);
    form.separator = form.format.at(2);
    return form;
}

// Writes the value right to left, padded with zeros to width, and moves out past it. Only the low
// digits fit: 123 with width 2 writes "23". For this reason callers keep years within four digits.
void putDigits(QChar*& out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

QString dateTimeText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return QString();
    // The session's date form, read again when the session's locale changed.
    static QLocale formLocale;
    static DateForm form;
    // An empty format also triggers a re-read, which covers the first call.
    if (const QLocale locale; form.format.isEmpty() || locale != formLocale) {
        formLocale = locale;
        form = readDateForm(locale);
    }
    // Midnight, or no valid time, means the date is written alone.
    const bool withTime = time.isValid() && time != QTime(0, 0);
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Years outside 1000–9999 would not fit the fixed widths, so they go to QDate::toString, as do
    // forms without recognised parts.
    if (!form.parts[0] || year < 1000 || year > 9999) {
        QString text = date.toString(form.format);
        if (withTime)
            text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    // For dd.MM.yyyy the length is 2 + 2 + 2 + 4 = 10. A time adds 9 characters, " HH:mm:ss".
    int length = 2;  // the two separators
    for (const char part : form.parts)
        length += part == 'y' ? 4 : 2;
    // The buffer is uninitialised, so the loop below must write exactly `length` characters, plus
    // 9 when there is a time.
    QString text(length + (withTime ? 9 : 0), Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            *out++ = form.separator;
        switch (form.parts[i]) {
        case 'd':
            putDigits(out, day, 2);
            break;
        case 'M':
            putDigits(out, month, 2);
            break;
        case 'y':
            putDigits(out, year, 4);
            break;
        // 'Y' is a two-digit year: 1987 is written as "87".
        default:
            putDigits(out, year % 100, 2);
            break;
        }
    }
    if (withTime) {
        *out++ = QLatin1Char(' ');
        putDigits(out, time.hour(), 2);
        *out++ = QLatin1Char(':');
        putDigits(out, time.minute(), 2);
        *out++ = QLatin1Char(':');
        putDigits(out, time.second(), 2);
    }
    return text;
}

// Tries each reading in turn and returns the first valid result: the stored shape, the database's
// own text form, then the session's short date with seconds, with minutes and alone, then the
// locale's short and long forms, and finally fixed day-first dotted forms.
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
        // A text that is only a date gets midnight.
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0));
    }
    // This is the last resort. "d.M.yyyy" also accepts single-digit days and months.
    for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy H:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "d.M.yyyy"}) {
        dt = QDateTime::fromString(trimmed, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Nothing matched. Some callers treat this invalid value as Null and others raise.
    return QDateTime();
}

// The function is declared noreturn, so the callers below never go on to use a value that failed
// to convert.
[[noreturn]] void conversionError(const TField& field, const QString& text, const char* kind)
{
    DatabaseError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(kind), field.FieldName()));
}

// Doubles are rounded to the nearest integer with halves going away from zero, so 2.5 gives 3.
// Text is first read as a whole number. Failing that, it is read with parseNumber and rounded, so
// "12.6" gives 13. Text that is not a number raises.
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
        // Other types, such as bool or qint64, go through QVariant::toLongLong.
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

// Text is true only for "1" or, in any case, "true" or "yes". Any other text is false. Numbers are
// true when non-zero.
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

// Maps a format written with Pascal-style letters to Qt's letters. 'm' always becomes month 'M',
// 'n' becomes minute 'm', am/pm becomes AP, and upper D, Y and S are lowered. For example,
// "dd.mm.yyyy hh:nn" becomes "dd.MM.yyyy hh:mm".
QString delphiToQtDateFormat(const QString& format)
{
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            // Skips the rest of "am/pm" after its first letter, since the loop adds one more.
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

// Writes up to 15 significant digits with the session's decimal point and no group separators.
QString floatText(double value) { return plainLocale().toString(value, 'g', 15); }

// A quantity as lists show it: the locale's form with the program's group separator.
QString floatDisplayText(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'g', 15);
    // Swaps the locale's own group mark for the program's ThousandSeparator, so lists show one
    // mark whatever the locale uses.
    if (const QString group = locale.groupSeparator(); !group.isEmpty())
        text.replace(group, ThousandSeparator(locale));
    return text;
}

// A stored value (not Null) as AsString gives it.
QString storedText(const TField& field, const QVariant& stored)
{
    switch (field.DataType()) {
    case ftDateTime:
        return DateTimeToStr(field.fromStored(stored).toDateTime());
    case ftCurrency: {
        QString text = Currency::fromDouble(storedToDouble(field, stored)).toString();
        // Any '.' in the currency text becomes the session's decimal point.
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
}  // namespace

// An invalid value gives empty text.
QString DateTimeToStr(const QDateTime& value) { return value.isValid() ? dateTimeText(value.date(), value.time()) : QString(); }

namespace {
// A number format ("#,##0.00 р.") read once: the text around the number and the number's digits.
struct NumberForm {
    // Only the first ';'-separated section of the format.
    QString format;
    // False when the format has no '#', '0', ',' or '.'. The format is then printed as it is.
    bool hasNumber = false;
    QString prefix, suffix;
    int minDecimals = 0, maxDecimals = 0, minIntDigits = 0;
    bool grouping = false;
};

// For "#,##0.00 x" the prefix is empty, the suffix is " x", the integer part "#,##0" gives
// minIntDigits 1 and grouping, and the fraction "00" gives two minimum and two maximum decimals.
// For "0.###" the decimals run from 0 to 3.
NumberForm readNumberForm(const QString& fullFormat)
{
    NumberForm form;
    // Sections after the first ';' are never read.
    form.format = fullFormat.section(QLatin1Char(';'), 0, 0);
    const QString& format = form.format;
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
        return form;
    form.hasNumber = true;
    form.prefix = format.left(first);
    form.suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot >= 0 ? pattern.left(dot) : pattern;
    const QString fracPart = dot >= 0 ? pattern.mid(dot + 1) : QString();
    form.minDecimals = int(fracPart.count(QLatin1Char('0')));
    form.maxDecimals = form.minDecimals + int(fracPart.count(QLatin1Char('#')));
    form.minIntDigits = int(intPart.count(QLatin1Char('0')));
    form.grouping = intPart.contains(QLatin1Char(','));
    return form;
}
}  // namespace

QString FormatFloat(const QString& fullFormat, double value)
{
    // Grids format a column's cells with one format: the last few read are kept.
    thread_local std::vector<std::pair<QString, NumberForm>> forms;
    // The search is linear and the text must match exactly. When the cache is full the oldest
    // insertion is dropped, not the least used.
    auto it = std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.first == fullFormat; });
    if (it == forms.end()) {
        if (forms.size() >= 8)
            forms.erase(forms.begin());
        forms.emplace_back(fullFormat, readNumberForm(fullFormat));
        // emplace_back can move the vector, so the iterator is taken again.
        it = forms.end() - 1;
    }
    const NumberForm& form = it->second;
    if (!form.hasNumber)
        return form.format;

    // The absolute value is rounded to maxDecimals in the C locale, which always uses '.' and no
    // grouping. The sign is added at the end.
    const QString digits = QLocale::c().toString(std::fabs(value), 'f', form.maxDecimals);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot >= 0 ? digits.left(dot) : digits;
    QString frac = dot >= 0 ? digits.mid(dot + 1) : QString();
    // Trailing zeros are trimmed down to minDecimals. With "0.###", 2.5 gives "2.500", which trims
    // to "2.5".
    while (frac.size() > form.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // With no '0' in the integer part, a zero integer is left out. "#.##" with 0.25 gives the
    // decimal separator followed by "25".
    if (whole == QLatin1String("0") && form.minIntDigits == 0)
        whole.clear();
    while (whole.size() < form.minIntDigits)
        whole.prepend(QLatin1Char('0'));
    if (form.grouping && whole.size() > 3) {
        const QString sep = ThousandSeparator();
        // Separators are inserted every three digits from the right. For "1234567" they go in at
        // positions 4 and then 1, giving 1,234,567 with the program's separator.
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString number = whole;
    if (!frac.isEmpty())
        number += DecimalSeparator() + frac;
    // This happens, for example, with "#" and 0.3: the whole part is "0" and cleared, and there is
    // no fraction, so the result is "0".
    if (number.isEmpty())
        number = QStringLiteral("0");
    // A minus is shown only when a non-zero digit is shown. So -0.001 with "0.00" gives "0.00",
    // not "-0.00". The minus goes before the prefix text.
    const bool negative = value < 0 && std::any_of(number.begin(), number.end(),
                                                   [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    return (negative ? QStringLiteral("-") : QString()) + form.prefix + number + form.suffix;
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet& dataSet, const QString& name, TFieldType type, TFieldKind kind, int size)
    : Size(size), m_dataSet(&dataSet), m_name(name), m_type(type), m_kind(kind)
{}

// Found by searching the dataset's field list on every call.
int TField::Index() const { return m_dataSet->Fields().indexOf(const_cast<TField*>(this)); }

QVariant TField::Value() const { return fromStored(m_dataSet->storedValue(*this)); }

// The conversion happens before the dataset is called, so a value that will not convert raises
// before the row is touched.
void TField::SetValue(const QVariant& value) { m_dataSet->setStoredValue(*this, toStored(value)); }

QVariant TField::OldValue() const { return fromStored(m_dataSet->oldStoredValue(*this)); }

// Checks the stored form without converting it.
bool TField::IsNull() const { return isNullValue(m_dataSet->storedValue(*this)); }

// Null stays Null. Integers come back as qint64. Currency is rebuilt from the stored real. Stored
// text that does not parse as a date reads as Null rather than raising.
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

// Converts to what a row keeps. Integers round through storedToInteger, so 2.5 is kept as 3.
// Currency is kept as its real value. Dates are kept as database text. Any value that cannot be
// converted raises through conversionError.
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
        // Text longer than Size is cut to Size characters. Size 0 means no limit.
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
        // Text must be 0, 1, true or false in any case, and other text raises. Values that are not
        // text go through storedToBool, so any non-zero number is kept as 1.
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
        // A QDate means midnight, text is parsed, and any other type raises.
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
        // Text is kept as its UTF-8 bytes.
        return isText ? QVariant(typed.toString().toUtf8()) : QVariant(typed.toByteArray());
    case ftUnknown:
        break;
    }
    // When the field type is unknown, values are still put in a stored form: Currency as a real,
    // date-time as database text and int as qint64.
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
    // OnGetText replaces everything below and is told the text is for display.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, true);
        return text;
    }
    // Every cell a grid paints comes here: the stored value is read once and written from.
    const QVariant stored = m_dataSet->storedValue(*this);
    if (isNullValue(stored))
        return QString();
    switch (m_type) {
    case ftDateTime: {
        // Formatted from the stored date and time themselves: no time-zone work for every cell.
        QDate date;
        QTime time;
        if (stored.typeId() != QMetaType::QString || !parseStoredParts(stored.toString(), &date, &time)) {
            const QDateTime dt = fromStored(stored).toDateTime();
            date = dt.date();
            time = dt.time();
        }
        if (DisplayFormat.isEmpty())
            return dateTimeText(date, time);
        // The UTC date-time keeps the stored clock time as it is while DisplayFormat, in Pascal
        // letters, is applied.
        return QDateTime(date, time, Qt::UTC).toString(delphiToQtDateFormat(DisplayFormat));
    }
    case ftInteger: {
        const qint64 v = storedToInteger(*this, stored);
        // With a DisplayFormat, the integer is formatted as a double through FormatFloat.
        return DisplayFormat.isEmpty() ? QString::number(v) : FormatFloat(DisplayFormat, double(v));
    }
    case ftFloat: {
        const double v = storedToDouble(*this, stored);
        return DisplayFormat.isEmpty() ? floatDisplayText(v) : FormatFloat(DisplayFormat, v);
    }
    case ftCurrency:
        // The default ",0.00" groups the digits and always shows two decimals and at least one
        // integer digit. 1234.5 becomes 1,234 then the decimal separator and 50.
        return FormatFloat(DisplayFormat.isEmpty() ? QStringLiteral(",0.00") : DisplayFormat,
                           Currency::fromDouble(storedToDouble(*this, stored)).toDouble());
    case ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        // Strings and booleans go through storedText, so booleans show as "True" or "False".
        return storedText(*this, stored);
    }
}

QString TField::Text() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, false);
        return text;
    }
    // Without OnGetText, the edit text is AsString.
    return AsString();
}

void TField::SetText(const QString& text)
{
    // OnSetText takes over the whole conversion. Nothing below runs.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    // Empty text clears every type except strings, which keep an empty string.
    if (text.isEmpty() && m_type != ftString) {
        Clear();
        return;
    }
    if (m_type == ftInteger || m_type == ftFloat || m_type == ftCurrency) {
        // What a user typed: read as the session writes numbers, never guessed.
        double value = 0;
        // ReadTypedNumber reads the text as the session writes numbers. Empty, ambiguous and
        // unreadable readings are handled as separate cases.
        switch (const TNumberReading reading = ReadTypedNumber(text, &value)) {
        case TNumberReading::Number:
            if (m_type == ftCurrency) {
                // Money typed keeps the currency's cents: what is shown is what is stored.
                if (const TEntryCheck check = CheckMoneyEntry(value); check != TEntryCheck::Ok)
                    DatabaseError(MoneyEntryRefusalText(check, DisplayName(), text.trimmed()));
                SetValue(QVariant::fromValue(Currency::fromDouble(value)));
                return;
            }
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
            // Ambiguous or unreadable text raises, and nothing is written.
            DatabaseError(NumberRefusalText(reading, DisplayName(), text));
        }
    }
    // Strings, dates, booleans and blobs pass the text to toStored, which parses it or raises.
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
    // Reads the stored form directly, without going through fromStored, and gives the same text as
    // storedText.
    const QVariant stored = field.DataSet().storedValue(field);
    return isNullValue(stored) ? QString() : storedText(field, stored);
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
    // Booleans read as 0 or 1 whatever number is stored.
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
    // The 64-bit read, narrowed to int.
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
    // Null reads as a default-built Currency.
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
    // Null reads as false.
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
    // Goes through Value, so a stored date text is parsed by fromStored first. parseDateTime is
    // used only if a text still comes back.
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
    // An invalid date-time writes Null.
    field.SetValue(value.isValid() ? QVariant(value) : QVariant());
}

template <>
QByteArray get<QByteArray>(const TField& field)
{
    const QVariant stored = field.DataSet().storedValue(field);
    if (isNullValue(stored))
        return QByteArray();
    // Stored text is returned as its UTF-8 bytes.
    return stored.typeId() == QMetaType::QString ? stored.toString().toUtf8() : stored.toByteArray();
}
template <>
void set<QByteArray>(TField& field, const QByteArray& value)
{
    field.SetValue(value);
}

}  // namespace fieldaccess

// ---------------------------------------------------------------- comparing values

namespace {

Currency sameCheckCurrency(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    // Any other type is rounded to the currency's fixed point, so a double and a Currency holding
    // the same amount compare equal.
    return Currency::fromDouble(v.toDouble());
}

QDateTime sameCheckDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // Text is read only in the database's own form.
    return db::dateTimeFromText(v.toString());
}

}  // namespace

// Two Nulls are the same value, and Null never equals a non-Null. Strings and unknown types
// compare their texts exactly.
bool SameFieldValue(TFieldType type, const QVariant& a, const QVariant& b)
{
    const bool aNull = isNullValue(a), bNull = isNullValue(b);
    if (aNull || bNull)
        return aNull == bNull;
    switch (type) {
    case ftCurrency:
        return sameCheckCurrency(a) == sameCheckCurrency(b);
    case ftDateTime:
        return sameCheckDateTime(a) == sameCheckDateTime(b);
    case ftFloat:
        return a.toDouble() == b.toDouble();
    case ftInteger:
        return a.toLongLong() == b.toLongLong();
    case ftBoolean:
        return a.toBool() == b.toBool();
    case ftBlob:
        return a.toByteArray() == b.toByteArray();
    case ftString:
    case ftUnknown:
        break;
    }
    return a.toString() == b.toString();
}
