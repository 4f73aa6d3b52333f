#pragma once
// Text of memos, laid out once for every device. Lines are broken and measured on a fixed
// reference device of 1200 dots per inch with unhinted fonts, and drawn through a painter that
// maps those dots onto the real device, so the screen, the printer and a PDF break every line
// at the same place and the preparing engine knows the height a text will take.
#include "platform/report/reporttemplate.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;
class QPaintDevice;

namespace report::layout {

constexpr double ReferenceDpi = 1200.0;
constexpr double TextPadding = 0.5;  // mm between a memo's rectangle and its text

inline double toDots(double mm) { return mm * ReferenceDpi / 25.4; }
inline double toMm(double dots) { return dots * 25.4 / ReferenceDpi; }

QPaintDevice* referenceDevice();
QFont fontOf(const TextStyle& style);

// The fonts of the styles met so far, made for the reference device once each: making a font
// for every text and finding its glyphs again costs more than laying the text out. Keep one
// while painting a page; the styles of a report are few.
class StyleFonts {
public:
    QFont fontFor(const TextStyle& style);

private:
    struct Entry {
        TextStyle style;
        QFont font;
    };
    QVector<Entry> m_entries;
};

// A text with its line breaks as the engine keeps it: "\r\n" and "\r" become "\n".
QString normalizedText(const QString& text);

struct TextLine {
    QString text;
    QRectF rect;  // mm, in the coordinates of the box
};

// The lines of a text laid out in a box (mm); their rectangles follow the alignment.
QVector<TextLine> textLines(const QString& text, const TextStyle& style, const QRectF& box);

// The height (mm) of a box of that width that holds the whole text.
double heightForText(const QString& text, const TextStyle& style, double boxWidth);

// How many characters of the text fill whole lines within a box of that size; the rest goes on.
qsizetype fittingLength(const QString& text, const TextStyle& style, double boxWidth, double boxHeight);

// Whether the text reaches beyond the box: what of it lies outside is cut off when drawn.
bool textOverflows(const QString& text, const TextStyle& style, const QRectF& box);

// Draws the text into the box (cut at its edges); the painter works in reference dots.
void drawText(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box, StyleFonts& fonts);

// Draws one line of text whose baseline passes through a point (mm), centred on it or
// beginning or ending there.
void drawLabel(QPainter& painter, const QString& text, const TextStyle& style, QPointF baseline);

}  // namespace report::layout
