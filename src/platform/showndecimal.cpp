#include "showndecimal.h"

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
    const ShownDecimal shown = ShowDecimal(value);
    // value = digits × 10^(exponent − 14); rounding drops the digits past the wanted place.
    const int drop = 14 - shown.exponent - decimals;
    if (drop <= 0)
        return ShownValue(value);
    if (drop > 15)
        return std::copysign(0.0, value);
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
    char buffer[64];
    char* end = buffer;
    if (shown.negative)
        *end++ = '-';
    // Room is kept for the 'e': at most 20 characters of digits and sign come before it.
    end = std::to_chars(end, buffer + sizeof buffer - 1, kept).ptr;
    *end++ = 'e';
    end = std::to_chars(end, buffer + sizeof buffer, -decimals).ptr;
    double rounded = 0;
    std::from_chars(buffer, end, rounded);
    return rounded;
}
