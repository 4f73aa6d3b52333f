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
    return separator.isEmpty() ? QStringLiteral(".") : QString(separator.at(0));
}
