#pragma once

// The decimal a double shows: its fifteen significant digits, as a calculator or the old
// Windows runtime displays it. Rounding of money and of printed numbers decides on these
// digits, not on the binary tail. Written with std::to_chars, so the desktop's decimal mark
// (the C library's locale) never enters.

#include <QByteArray>

struct ShownDecimal {
    bool negative = false;
    QByteArray digits;  // exactly fifteen digits, the first one before the decimal mark
    int exponent = 0;  // value = d.ddddddddddddddd × 10^exponent
};

// value must be finite.
ShownDecimal ShowDecimal(double value);

// The double nearest to the fifteen digits the value shows (the value itself when not finite).
double ShownValue(double value);

// Decimals past which rounding changes no double: its decimal exponent lies within −324 and
// 308, and it shows fifteen digits. Any number of decimals is taken as at most this many either way.
inline constexpr int MaxRoundingDecimals = 400;

// The value rounded to a number of decimals (below zero: to tens, hundreds…), ties to the even
// digit, decided on the fifteen digits it shows: 2.675 -> 2.68, 0.125 -> 0.12, and an amount of
// 49999999.99 stays as it is. The value itself when not finite; an infinity of its sign when it
// rounds up past the largest double.
double RoundShownHalfEven(double value, int decimals);
