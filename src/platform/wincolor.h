#pragma once
// Colours as the workshop's stored settings hold them: a 32-bit integer with red in the low
// byte, then green and blue (0x00BBGGRR); with the top bit set, the low byte names a system
// colour (clBtnFace = 0x8000000F), which maps to the palette's colour of the same use.
#include <QColor>

inline constexpr int clBtnFace = int(0x8000000Fu);
inline constexpr int clWindow = int(0x80000005u);

QColor WinColorToQColor(int color);
// A plain colour as the stored integer (never a system colour).
int QColorToWinColor(const QColor& color);
