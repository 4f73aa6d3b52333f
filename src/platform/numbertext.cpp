#include "platform/numbertext.h"

#include "platform/formatsettings.h"
#include "platform/i18n/resourcestring.h"

#include <algorithm>

VLBRK_RESOURCESTRING(frm_main, rs980, "Поле <%1>: \"%2\" не является числом.")
VLBRK_RESOURCESTRING(frm_main, rs981,
                     "Поле <%1>: \"%2\" можно прочитать по-разному. Введите число так: %3 (или без разделителей групп).")
VLBRK_RESOURCESTRING(frm_main, rs982, "Поле <%1>: \"%2\" не является целым числом.")

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F); }

bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The whole part of a number: digits alone, or groups of three after a first group of one to
// three digits (not starting with a zero), split by one of the separators allowed.
bool readWholePart(const QString& text, const QString& separators, QString* digits)
{
    QStringList groups;
    QString group;
    for (const QChar c : text) {
        if (separators.contains(c) || (isBlank(c) && separators.contains(QLatin1Char(' ')))) {
            groups << group;
            group.clear();
        } else {
            group += c;
        }
    }
    groups << group;
    for (const QString& g : groups)
        if (!allDigits(g))
            return false;
    if (groups.size() > 1) {
        if (groups.first().isEmpty() || groups.first().size() > 3 || groups.first().startsWith(QLatin1Char('0')))
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups.at(i).size() != 3)
                return false;
    }
    *digits = groups.join(QString());
    return true;
}

bool numberOf(const QString& whole, const QString& fraction, bool negative, double* value)
{
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    bool ok = false;
    const QString plain =
        (whole.isEmpty() ? QStringLiteral("0") : whole) + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    const double read = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return false;
    *value = negative ? -read : read;
    return true;
}

}  // namespace

TNumberReading ReadTypedNumber(const QString& text, double* value, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return TNumberReading::Empty;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212)) || t.startsWith(locale.negativeSign())) {
        negative = true;
        t = t.mid(1).trimmed();
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1).trimmed();
    }
    const QChar mark = DecimalSeparator(locale).at(0);
    const QChar other = mark == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString group = ThousandSeparator(locale);  // a blank where the locale has a no-break space
    // Blanks always separate groups; the locale's own separator too when it is not the other mark's job.
    const QString separators = QStringLiteral(" ") + (group.isEmpty() || isBlank(group.at(0)) ? QString() : group);

    QString whole;
    // The locale's own form.
    if (t.count(mark) <= 1 && (separators.contains(other) || !t.contains(other))) {
        const qsizetype at = t.indexOf(mark);
        const QString fraction = at < 0 ? QString() : t.mid(at + 1);
        if (allDigits(fraction) && readWholePart(at < 0 ? t : t.left(at), separators, &whole) &&
            numberOf(whole, fraction, negative, value))
            return TNumberReading::Number;
    }
    // The other decimal mark, where it can only be one: before one or two digits, or after a
    // lone zero ("12.5" and "0.250" are decimals; "1.250" may be a thousand, "1.2345" a slip).
    if (t.count(other) == 1 && !t.contains(mark)) {
        const qsizetype at = t.indexOf(other);
        const QString fraction = t.mid(at + 1);
        const QString left = t.left(at).trimmed();
        const bool onlyDecimal = fraction.size() <= 2 || left.isEmpty() || left == QLatin1String("0");
        if (!fraction.isEmpty() && onlyDecimal && allDigits(fraction) && readWholePart(t.left(at), QStringLiteral(" "), &whole) &&
            numberOf(whole, fraction, negative, value))
            return TNumberReading::Number;
    }
    // Digits and marks that could be read in more than one way, or not at all.
    if (!std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
        return TNumberReading::Unreadable;
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') || isBlank(c) || separators.contains(c)))
            return TNumberReading::Unreadable;
    return t.contains(QLatin1Char('.')) || t.contains(QLatin1Char(',')) ? TNumberReading::Ambiguous : TNumberReading::Unreadable;
}

QString NumberRefusalText(TNumberReading reading, const QString& fieldTitle, const QString& typed, const QLocale& locale)
{
    const QString title = fieldTitle.trimmed();
    if (reading != TNumberReading::Ambiguous)
        return frm_main::rs980.text().arg(title, typed);
    const QString sample =
        QStringLiteral("1") + ThousandSeparator(locale) + QStringLiteral("250") + DecimalSeparator(locale) + QStringLiteral("50");
    return frm_main::rs981.text().arg(title, typed, sample);
}

QString NumberEditText(double value, int maxDecimals, const QLocale& locale)
{
    QString text = QLocale::c().toString(value, 'f', maxDecimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.replace(QLatin1Char('.'), DecimalSeparator(locale));
}

QString WholeNumberRefusalText(const QString& fieldTitle, const QString& typed)
{
    return frm_main::rs982.text().arg(fieldTitle.trimmed(), typed);
}
