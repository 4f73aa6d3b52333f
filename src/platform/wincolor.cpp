/*
 * Converts between stored 0x00BBGGRR integers and QColor, resolving system-colour indices against
 * the application palette as it is at the time of the call.
 */
#include "platform/wincolor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
QColor systemColor(int index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 4:
        return palette.color(QPalette::Window);  // menu
    case 5:
        return palette.color(QPalette::Base);  // window
    case 7:
        return palette.color(QPalette::WindowText);  // menu text
    case 8:
        return palette.color(QPalette::Text);  // window text
    case 13:
        return palette.color(QPalette::Highlight);
    case 14:
        return palette.color(QPalette::HighlightedText);
    case 15:
        return palette.color(QPalette::Button);  // button face
    case 16:
        return palette.color(QPalette::Dark);  // button shadow
    case 17:
        return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18:
        return palette.color(QPalette::ButtonText);
    case 20:
        return palette.color(QPalette::Light);  // button highlight
    case 21:
        return palette.color(QPalette::Shadow);  // 3D dark shadow
    case 22:
        return palette.color(QPalette::Midlight);  // 3D light
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    // Any index without its own case, such as 0 or 19, gets the window colour.
    default:
        return palette.color(QPalette::Window);
    }
}
}  // namespace

QColor WinColorToQColor(int color)
{
    const auto value = quint32(color);
    // Only the low byte names the system colour: 0x8000000F gives index 15, the button face.
    if (value & 0x80000000u)
        return systemColor(int(value & 0xFFu));
    // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

// Alpha is dropped and the top byte stays zero, so the result never has the system-colour bit set.
int QColorToWinColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }
