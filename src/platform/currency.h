#pragma once
// Money: a 64-bit count of ten-thousandths, exact in sums; conversions round half away from zero.
#include <QMetaType>
#include <QString>
#include <cmath>
#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    static Currency fromDouble(double value) { return fromRaw(static_cast<int64_t>(std::llround(value * Scale))); }
    static constexpr Currency fromInt(int64_t units) { return fromRaw(units * Scale); }

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / Scale; }
    bool isZero() const { return m_raw == 0; }

    // Rounded to a number of decimals (0..4), ties away from zero.
    Currency rounded(int decimals) const
    {
        int64_t step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        if (step == 1)
            return *this;
        const int64_t half = step / 2;
        const int64_t q = m_raw >= 0 ? (m_raw + half) / step : -((-m_raw + half) / step);
        return fromRaw(q * step);
    }

    // Rounded to a number of decimals (0..4), ties to the even digit: Jet's Round and the
    // banker's rounding of currency arithmetic.
    Currency roundedHalfEven(int decimals) const
    {
        int64_t step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        if (step == 1)
            return *this;
        int64_t q = m_raw / step;
        const int64_t rest = m_raw % step;  // same sign as m_raw
        const int64_t twice = 2 * (rest < 0 ? -rest : rest);
        if (twice > step || (twice == step && q % 2 != 0))
            q += m_raw < 0 ? -1 : 1;
        return fromRaw(q * step);
    }

    // A double converted as currency arithmetic does: to four decimals, ties to even, the tie
    // decided on the decimal digits the double shows (2.00005 is a tie, not its binary tail).
    static Currency fromDoubleHalfEven(double value);

    // Reads "12.5", "-3", "1 234,50" (dot or comma as the decimal mark, blanks and no-break
    // spaces between digit groups); more than four decimals round half to even. False for any
    // other text, leaving the value untouched.
    static bool tryParse(const QString& text, Currency* value);

    // Plain text with a dot and up to four decimals ("12.5", "-3", "0.0001").
    QString toString() const;

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    // Currency times currency, rounded to four decimals with ties to even.
    Currency operator*(Currency o) const
    {
        const __int128 product = static_cast<__int128>(m_raw) * o.m_raw;
        __int128 q = product / Scale;
        const __int128 rest = product % Scale;
        const __int128 twice = 2 * (rest < 0 ? -rest : rest);
        if (twice > Scale || (twice == Scale && q % 2 != 0))
            q += product < 0 ? -1 : 1;
        return fromRaw(static_cast<int64_t>(q));
    }
    Currency operator*(double factor) const
    {
        return fromRaw(static_cast<int64_t>(std::llround(static_cast<double>(m_raw) * factor)));
    }
    Currency operator/(double divisor) const
    {
        return fromRaw(static_cast<int64_t>(std::llround(static_cast<double>(m_raw) / divisor)));
    }
    Currency& operator+=(Currency o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    Currency& operator-=(Currency o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Currency)
