#include "showndecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// "d.dddddddddddddde±XX" (with a leading '-' for a negative value).
std::string_view scientific(double value, char* buffer, std::size_t size)
{
    const auto [end, ec] = std::to_chars(buffer, buffer + size, value, std::chars_format::scientific, 14);
    if (ec != std::errc())
        return {};
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

ShownDecimal ShowDecimal(double value)
{
    ShownDecimal d;
    char buffer[64];
    std::string_view text = scientific(value, buffer, sizeof buffer);
    if (text.empty() || !std::isfinite(value))
        return d;
    if (text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e))
        if (c != '.')
            d.digits.append(c);
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+')
        exponent.remove_prefix(1);  // from_chars takes no '+'
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
    return d;
}

double ShownValue(double value)
{
    if (!std::isfinite(value))
        return value;
    char buffer[64];
    const std::string_view text = scientific(value, buffer, sizeof buffer);
    double shown = value;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return shown;
}

double RoundShownHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::clamp(decimals, -MaxRoundingDecimals, MaxRoundingDecimals);
    const ShownDecimal shown = ShowDecimal(value);
    // value = digits × 10^(exponent − 14); rounding drops the digits past the wanted place.
    const int drop = 14 - shown.exponent - decimals;
    if (drop <= 0)
        return ShownValue(value);
    if (drop > 15)
        return 0.0;  // never a "-0" on paper
    const long long mantissa = shown.digits.toLongLong();
    long long step = 1;
    for (int i = 0; i < drop; ++i)
        step *= 10;
    long long kept = mantissa / step;
    const long long twice = 2 * (mantissa % step);
    if (twice > step || (twice == step && kept % 2 != 0))
        ++kept;
    if (kept == 0)
        return 0.0;  // never a "-0" on paper
    // kept × 10^(−decimals), read back as the double nearest to that decimal.
    const QByteArray text =
        (shown.negative ? QByteArrayLiteral("-") : QByteArray()) + QByteArray::number(kept) + 'e' + QByteArray::number(-decimals);
    double rounded = 0;
    // Rounded up past the largest double (1.7e308 to hundreds of places left): an overflow.
    if (std::from_chars(text.constData(), text.constData() + text.size(), rounded).ec == std::errc::result_out_of_range)
        return decimals < 0 ? std::copysign(HUGE_VAL, value) : 0.0;
    return rounded;
}
