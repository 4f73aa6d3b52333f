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
