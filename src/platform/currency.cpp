#include "currency.h"

QString Currency::toString() const
{
    const bool negative = m_raw < 0;
    const uint64_t abs = negative ? static_cast<uint64_t>(-(m_raw + 1)) + 1 : static_cast<uint64_t>(m_raw);
    QString text = QString::number(abs / Scale);
    uint64_t frac = abs % Scale;
    if (frac != 0) {
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}
