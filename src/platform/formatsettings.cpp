/*
 * Derives number and date formatting strings from a QLocale, reduced to single plain characters
 * and a fixed dd, MM and yy or yyyy date pattern.
 */
#include "platform/formatsettings.h"

QString ThousandSeparator(const QLocale& locale)
{
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty())
        return separator;
    const QChar first = separator.at(0);
    // The no-break space and its narrow form.
    if (first == QChar(0x00A0) || first == QChar(0x202F))
        return QStringLiteral(" ");
    return QString(first);
}

QString DecimalSeparator(const QLocale& locale)
{
    const QString separator = locale.decimalPoint();
    // A locale with no decimal point gets ".".
    return separator.isEmpty() ? QStringLiteral(".") : QString(separator.at(0));
}

QString ShortDateFormat(const QLocale& locale, int yearDigits)
{
    // The order of day, month and year and the first separator of the locale's short form.
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    QChar separator;
    for (const QChar c : pattern) {
        const QChar part = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y') ? c : QChar();
        if (!part.isNull()) {
            if (!order.contains(part))
                order += part;
        } else if (separator.isNull() && !order.isEmpty() && !c.isLetter() && c != QLatin1Char('\'')) {
            separator = c;
        }
    }
    if (order.size() != 3)
        order = QStringLiteral("dMy");
    // A space separator, or none at all, becomes "."; a pattern without all three parts falls back
    // to day, month, year.
    if (separator.isNull() || separator.isSpace())
        separator = QLatin1Char('.');
    QStringList parts;
    for (const QChar part : order)
        parts << (part == QLatin1Char('d')   ? QStringLiteral("dd")
                  : part == QLatin1Char('M') ? QStringLiteral("MM")
                                             : QString(yearDigits == 2 ? 2 : 4, QLatin1Char('y')));
    return parts.join(separator);
}
