/*
 * Converts Currency, a count of ten-thousandths, to and from text and doubles. Both text and
 * double inputs are rounded half to even.
 */
#include "currency.h"

#include "showndecimal.h"

#include <QRegularExpression>
#include <cmath>

QString Currency::toString() const
{
    const bool negative = m_raw < 0;
    // This computes the magnitude in unsigned arithmetic, so the most negative int64 is not
    // negated directly, which would overflow.
    const uint64_t abs = negative ? static_cast<uint64_t>(-(m_raw + 1)) + 1 : static_cast<uint64_t>(m_raw);
    QString text = QString::number(abs / Scale);
    uint64_t frac = abs % Scale;
    if (frac != 0) {
        // The fraction is padded to four digits and its trailing zeros are dropped: raw 12500
        // gives "1" and "2500", then "1.25".
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

Currency Currency::fromDoubleHalfEven(double value)
{
    if (!std::isfinite(value))
        return {};
    // The decimal the double shows (15 significant digits), then exact rounding.
    const ShownDecimal shown = ShowDecimal(value);
    const bool negative = shown.negative;
    const int exponent = shown.exponent;
    const QByteArray& digits = shown.digits;
    // value = digits * 10^(exponent - 14); in ten-thousandths: digits * 10^(exponent - 10).
    const int shift = exponent - 10;
    __int128 mantissa = digits.toLongLong();
    if (shift >= 0) {
        for (int i = 0; i < shift && i < 30; ++i)
            mantissa *= 10;
        return fromRaw(static_cast<int64_t>(negative ? -mantissa : mantissa));
    }
    // Beyond sixteen places the 15-digit mantissa is smaller than the step, so the result is zero.
    if (shift < -16)
        return {};
    __int128 step = 1;
    for (int i = 0; i < -shift; ++i)
        step *= 10;
    __int128 q = mantissa / step;
    // Twice the remainder equal to the step is an exact half; then only an odd quotient is raised.
    const __int128 twice = 2 * (mantissa % step);
    if (twice > step || (twice == step && q % 2 != 0))
        ++q;
    return fromRaw(static_cast<int64_t>(negative ? -q : q));
}

bool Currency::tryParse(const QString& text, Currency* value)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?$"));
    const QRegularExpressionMatch m = pattern.match(t);
    // A lone sign, or a mark with no digits on either side, is rejected.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    const QString whole = m.captured(2);
    const QString frac = m.captured(3);
    // At most 14 whole digits, so whole times 10000 stays within int64 (10^18).
    if (whole.size() > 14)
        return false;
    // Missing decimals are padded: "12.5" gives 12 * 10000 + 5000 = 125000.
    __int128 raw = whole.toLongLong() * static_cast<__int128>(Scale) + (frac + QStringLiteral("0000")).left(4).toLongLong();
    // Digits beyond the fourth decide the rounding, ties to even.
    const QString tail = frac.mid(4);
    if (!tail.isEmpty()) {
        const QChar first = tail.at(0);
        bool restNonZero = false;
        for (QChar c : tail.mid(1))
            restNonZero = restNonZero || c != QLatin1Char('0');
        // "0.00005" stays 0 because the raw value is even; "0.00015" rounds from 1 up to 2.
        if (first > QLatin1Char('5') || (first == QLatin1Char('5') && (restNonZero || raw % 2 != 0)))
            ++raw;
    }
    // The sign is applied after the magnitude is rounded, so negative values round the same way as
    // positive ones.
    if (m.captured(1) == QLatin1String("-"))
        raw = -raw;
    *value = fromRaw(static_cast<int64_t>(raw));
    return true;
}
