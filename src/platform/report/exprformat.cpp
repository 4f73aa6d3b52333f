/*
 * Formats numbers and date-times by picture format texts. A number becomes an exact decimal (a
 * double through its fifteen shown significant digits, money through its raw four-decimal value),
 * is rounded half away from zero to the picture's decimals, and is laid out by the section that
 * its sign or zero selects. Format texts are split into sections and parsed once per thread, then
 * cached. Date-times are written token by token from runs of the same letter, with quoted
 * literals, the locale's names and its date separator.
 */
#include "exprformat.h"

#include "platform/formatsettings.h"
#include "platform/report/exprvalue.h"
#include "platform/showndecimal.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <functional>

namespace report::detail {

namespace {

// An exact decimal: the value is digits × 10^-scale.
struct Decimal {
    bool negative = false;
    QByteArray digits;
    int scale = 0;

    // Also true for empty digits, since zero '0's equal a size of zero.
    bool isZero() const { return digits.count('0') == digits.size(); }
};

Decimal fromDouble(double value)
{
    // Fifteen significant digits: the decimal value that a double shows.
    Decimal d;
    d.negative = value < 0;
    const ShownDecimal shown = ShowDecimal(value);
    d.digits = shown.digits;
    // Of the fifteen digits, the first stands for 10^exponent, so the last stands for
    // 10^(exponent-14); that power, negated, is the scale.
    d.scale = 14 - shown.exponent;
    // Values of 1e15 and above give a negative scale; appending zeros keeps the value exact with
    // scale 0 (exponent 16: scale -2, two zeros appended).
    if (d.scale < 0) {
        d.digits.append(QByteArray(-d.scale, '0'));
        d.scale = 0;
    }
    return d;
}

Decimal fromCurrency(Currency value)
{
    Decimal d;
    d.negative = value.raw() < 0;
    const int64_t raw = value.raw();
    // Negating INT64_MIN directly would overflow; -(raw+1) fits in int64, and the +1 is then added
    // in unsigned arithmetic.
    const uint64_t abs = d.negative ? uint64_t(-(raw + 1)) + 1 : uint64_t(raw);
    d.digits = QByteArray::number(qulonglong(abs));
    // Money keeps four decimals in its raw value: raw 12345 stands for 1.2345.
    d.scale = 4;
    return d;
}

// Rounds to a number of decimals, ties away from zero.
void roundTo(Decimal& d, int decimals)
{
    // Too few decimals: zeros are padded on the right, and one on the left if needed so that an
    // integer digit exists ("5" scale 1, two decimals: "50", then "050" = 0.50).
    if (d.scale <= decimals) {
        d.digits.append(QByteArray(decimals - d.scale, '0'));
        d.scale = decimals;
        if (d.digits.size() <= decimals)
            d.digits.prepend(QByteArray(decimals + 1 - d.digits.size(), '0'));
        return;
    }
    const int drop = d.scale - decimals;
    // Dropping more digits than exist: leading zeros supply the deciding digit ("7" scale 3, one
    // decimal: "07", deciding '0', result 0.0).
    if (drop > d.digits.size())
        d.digits.prepend(QByteArray(drop - d.digits.size(), '0'));
    // Any first dropped digit of 5 or more rounds the magnitude up, so ties go away from zero for
    // either sign.
    const bool up = d.digits.at(d.digits.size() - drop) >= '5';
    d.digits.chop(drop);
    d.scale = decimals;
    if (up) {
        // Carry through nines: "95" scale 2 to one decimal chops to "9", which becomes "0", and a
        // '1' is prepended, giving "10" = 1.0.
        int i = int(d.digits.size()) - 1;
        for (; i >= 0; --i) {
            if (d.digits[i] == '9') {
                d.digits[i] = '0';
            } else {
                d.digits[i] = char(d.digits[i] + 1);
                break;
            }
        }
        if (i < 0)
            d.digits.prepend('1');
    }
    // formatDecimal needs at least one digit before the decimal ones to split the integer part.
    if (d.digits.size() <= decimals)
        d.digits.prepend(QByteArray(decimals + 1 - d.digits.size(), '0'));
}

struct Picture {
    QString prefix, suffix;
    int integerZeros = 0;  // digits always shown before the decimal point
    int minDecimals = 0;  // "0" after the point
    int maxDecimals = 0;  // "0" and "#" after the point
    bool grouped = false;
    bool hasPlaceholder = false;
};

// A '#' before the point counts as an integer digit only once a '0' has been seen: "#,##0.00"
// gives one integer zero, grouping, and two decimals both minimum and maximum.
Picture parsePicture(const QString& section)
{
    Picture p;
    bool afterPoint = false;
    bool seenZero = false;
    bool done = false;  // once a literal follows the digits, the rest is the suffix
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = section.indexOf(c, i + 1);
            const QString literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            (p.hasPlaceholder ? p.suffix : p.prefix) += literal;
            if (p.hasPlaceholder)
                done = true;
            // An unterminated quote takes the rest of the section.
            i = end < 0 ? int(section.size()) : end;
        } else if (!done && (c == QLatin1Char('0') || c == QLatin1Char('#'))) {
            p.hasPlaceholder = true;
            if (afterPoint) {
                ++p.maxDecimals;
                if (c == QLatin1Char('0'))
                    p.minDecimals = p.maxDecimals;
            } else if (c == QLatin1Char('0') || seenZero) {
                seenZero = true;
                ++p.integerZeros;
            }
        } else if (!done && c == QLatin1Char('.')) {
            afterPoint = true;
            p.hasPlaceholder = true;
        } else if (!done && c == QLatin1Char(',') && !afterPoint) {
            p.grouped = true;
        } else {
            // After the digits have ended, even '0', '#', '.' and ',' are taken as suffix text; a
            // ',' after the point ends the digits too.
            if (p.hasPlaceholder) {
                done = true;
                p.suffix += c;
            } else {
                p.prefix += c;
            }
        }
    }
    return p;
}

// A ';' inside quotes does not split; the quotes stay in the section text for parsePicture.
// "0.00;(0.00);'zero'" gives three sections.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

// A format's sections and their pictures.
struct ParsedFormat {
    QStringList sections;
    QVector<Picture> pictures;
};

// A report formats every row with the same few formats, and reading a format costs about as
// much as applying it: each format text is read once per thread. The reference holds until
// the next call.
const ParsedFormat& parsedFormat(const QString& format)
{
    constexpr qsizetype MaxFormats = 256;
    thread_local QHash<QString, ParsedFormat> known;
    auto it = known.constFind(format);
    if (it == known.constEnd()) {
        // Clearing everything at the limit bounds memory; the formats still in use are then parsed
        // again.
        if (known.size() >= MaxFormats)
            known.clear();
        ParsedFormat parsed;
        parsed.sections = splitSections(format);
        for (const QString& section : std::as_const(parsed.sections))
            parsed.pictures.append(parsePicture(section));
        it = known.insert(format, std::move(parsed));
    }
    return *it;
}

// generalText gives the value as the language writes it, for an empty section; it is asked
// for only then, since writing a number is as costly as the formatting itself.
QString formatDecimal(const QString& format, Decimal value, const std::function<QString()>& generalText)
{
    const ParsedFormat& parsed = parsedFormat(format);
    const QStringList& sections = parsed.sections;
    qsizetype chosen = 0;
    bool showMinus = value.negative;
    // The negative section draws no minus of its own, so its text supplies the sign, as in
    // "(0.00)".
    if (sections.size() >= 2 && value.negative && !sections.at(1).isEmpty()) {
        chosen = 1;
        showMinus = false;
    }
    // Zero is tested before rounding: 0.001 under "0.00;;'zero'" uses the first section and shows
    // 0.00.
    if (sections.size() >= 3 && value.isZero() && !sections.at(2).isEmpty())
        chosen = 2;
    // An empty format is one empty section, so it too yields the general text.
    if (sections.at(chosen).isEmpty())
        return generalText();

    const Picture& p = parsed.pictures.at(chosen);
    // A section without placeholders is a literal, such as 'n/a' for negatives.
    if (!p.hasPlaceholder)
        return p.prefix + p.suffix;
    roundTo(value, p.maxDecimals);
    QString digits = QString::fromLatin1(value.digits);
    // After roundTo the digits hold more than maxDecimals characters, so the integer part is never
    // empty here.
    QString integer = digits.left(digits.size() - p.maxDecimals);
    QString fraction = digits.right(p.maxDecimals);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    // A lone zero is dropped so that integerZeros decides: "#.##" shows 0.5 as a separator
    // followed by 5.
    if (integer == QLatin1String("0"))
        integer.clear();
    while (integer.size() < p.integerZeros)
        integer.prepend(QLatin1Char('0'));
    // Trailing zeros are cut down to the compulsory decimals: "0.0#" shows 1.50 as 1.5.
    while (fraction.size() > p.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A negative value that rounds to zero, -0.001 under "0.00", shows as 0.00.
    if (showMinus && integer.count(QLatin1Char('0')) == integer.size() && fraction.count(QLatin1Char('0')) == fraction.size())
        showMinus = false;  // no "-0"

    if (p.grouped) {
        const QString separator = ThousandSeparator();
        // Separators go in from the right: "1234567" gets one at index 4, then at index 1, giving
        // 1,234,567.
        for (int i = int(integer.size()) - 3; i > 0; i -= 3)
            integer.insert(i, separator);
    }
    QString result = p.prefix;
    if (showMinus)
        result += QLatin1Char('-');
    result += integer;
    if (!fraction.isEmpty())
        result += DecimalSeparator() + fraction;
    return result + p.suffix;
}

// The first non-letter of the locale's short date format; '.' when it has none.
QChar dateSeparator(const QLocale& locale)
{
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat)) {
        if (!c.isLetter())
            return c;
    }
    return QLatin1Char('.');
}

// Length of the run of the same letter (case-insensitive) starting at i.
int runLength(const QString& format, int i)
{
    const QChar c = format.at(i).toLower();
    int j = i;
    while (j < format.size() && format.at(j).toLower() == c)
        ++j;
    return j - i;
}

}  // namespace

QString formatFloat(const QString& format, double value)
{
    // The general text is computed only when the chosen section is empty.
    return formatDecimal(format, fromDouble(value), [value] { return valueToText(value); });
}

QString formatCurrency(const QString& format, Currency value)
{
    return formatDecimal(format, fromCurrency(value), [value] { return valueToText(QVariant::fromValue(value)); });
}

QString formatDateTime(const QString& format, const QDateTime& value)
{
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    auto pad = [](int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); };
    QString result;
    // Quoted literals, '/' and other characters do not reset this, so in "hh:mm" the "mm" is
    // minutes.
    bool afterHour = false;  // "m" right after an hour is minutes
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            result += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            // An unterminated quote copies the rest of the format.
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            result += dateSeparator(locale);
            ++i;
            continue;
        }
        // A character that is not a token letter is copied on its own and not as a run.
        if (!QStringLiteral("dmyhnszc").contains(lower)) {
            result += c;
            ++i;
            continue;
        }
        int run = runLength(format, i);
        switch (lower.unicode()) {
        case 'd':
            // Only six letters are consumed, so in "ddddddd" the seventh starts a new token and
            // adds the day number.
            run = std::min(run, 6);
            if (run == 1)
                result += QString::number(date.day());
            else if (run == 2)
                result += pad(date.day(), 2);
            else if (run == 3)
                result += locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                result += locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 5)
                result += date.toString(ShortDateFormat(locale));  // the session's date form, as lists show dates
            else
                result += locale.toString(date, QLocale::LongFormat);
            afterHour = false;
            break;
        case 'm':
            run = std::min(run, 4);
            // A run of three or four 'm' after an hour is still a month name.
            if (afterHour && run <= 2) {
                result += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            } else if (run == 1)
                result += QString::number(date.month());
            else if (run == 2)
                result += pad(date.month(), 2);
            else if (run == 3)
                result += locale.monthName(date.month(), QLocale::ShortFormat);
            else
                result += locale.monthName(date.month(), QLocale::LongFormat);
            afterHour = false;
            break;
        case 'y':
            // 'y' consumes its whole run: one or two letters give two digits, three or more give
            // four.
            result += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            afterHour = false;
            break;
        case 'h':
            run = std::min(run, 2);
            result += run == 1 ? QString::number(time.hour()) : pad(time.hour(), 2);
            afterHour = true;
            break;
        case 'n':
            run = std::min(run, 2);
            result += run == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            afterHour = false;
            break;
        case 's':
            run = std::min(run, 2);
            result += run == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            afterHour = false;
            break;
        case 'z':
            // A run of one or two 'z' consumes one letter each, so "zz" at 5 ms writes "55"; three
            // or more write padded milliseconds once, and any remaining 'z' start a new token.
            run = run >= 3 ? 3 : 1;
            result += run == 1 ? QString::number(time.msec()) : pad(time.msec(), 3);
            afterHour = false;
            break;
        case 'c':
            // 'c' writes the whole value in the language's text and consumes one letter.
            run = 1;
            result += valueToText(value);
            afterHour = false;
            break;
        }
        // Advances past the letters the token consumed, which can be fewer than its run.
        i += run;
    }
    return result;
}

}  // namespace report::detail
