/*
 * Lays memo text out on one reference device, then measures, splits and draws it from that same
 * layout. Each public function builds a LaidOutText, which wraps the text to the box's inner width
 * in reference dots and stacks its lines from y 0. textLines, heightForText, fittingLength and
 * textOverflows read those lines back and convert them to mm; drawText and drawLabel paint them
 * through a painter that already works in dots. Boxes arrive in mm and lose TextPadding on every
 * side before layout. Only drawText takes its font from a StyleFonts cache; the rest make one with
 * fontOf each time.
 */
#include "textlayout.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <memory>

namespace report::layout {

namespace {

// A laid-out text: the lines of a QTextLayout within the inner width of a box.
class LaidOutText {
public:
    LaidOutText(const QString& text, const TextStyle& style, double boxWidth) : LaidOutText(text, style, boxWidth, fontOf(style))
    {}

    // Each '\n' becomes QChar::LineSeparator, so QTextLayout breaks the line there while keeping
    // one paragraph; one character replaces another, so positions still match the caller's text.
    // m_text is declared before m_layout and is therefore built first, which means the layout
    // receives the converted text.
    LaidOutText(const QString& text, const TextStyle& style, double boxWidth, const QFont& font)
        : m_text(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator)), m_layout(m_text, font, referenceDevice())
    {
        QTextOption option;
        // Without wrapping, a long line stays whole and can measure wider than m_width, which
        // reachesBeyond then counts as overflow.
        option.setWrapMode(style.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        Qt::Alignment alignment = Qt::AlignLeft;
        switch (style.hAlign) {
        case HAlign::Left:
            alignment = Qt::AlignLeft;
            break;
        case HAlign::Center:
            alignment = Qt::AlignHCenter;
            break;
        case HAlign::Right:
            alignment = Qt::AlignRight;
            break;
        case HAlign::Justify:
            alignment = Qt::AlignJustify;
            break;
        }
        option.setAlignment(alignment);
        m_layout.setTextOption(option);
        // Keeps the shaped glyphs after the layout, so that drawing does not shape the text again.
        m_layout.setCacheEnabled(true);
        // For example, a 20 mm box leaves 19 mm inside, which is 19 × 1200 / 25.4 ≈ 897.6 dots; a
        // box narrower than 1 mm is laid out at width 0.
        m_width = std::max(0.0, toDots(boxWidth - 2 * TextPadding));
        m_layout.beginLayout();
        double y = 0;
        // Each createLine takes as much text as fits m_width, and the loop ends when no text is
        // left. The lines are stacked with no gap, so m_height is the sum of their heights in
        // dots.
        for (;;) {
            QTextLine line = m_layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(m_width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_height = y;
    }

    QTextLayout& layout() { return m_layout; }
    const QString& text() const { return m_text; }
    double width() const { return m_width; }
    double height() const { return m_height; }  // dots

    // Left of a line's text within the inner width, as the alignment puts it.
    double lineOffset(const QTextLine& line, HAlign align) const
    {
        // For example, with a width of 900 dots and a line of 600, Center gives 150 and Right
        // gives 300. Left, Justify and any line at least as wide as the box start at 0.
        const double free = m_width - line.naturalTextWidth();
        if (free <= 0)
            return 0;
        if (align == HAlign::Center)
            return free / 2;
        if (align == HAlign::Right)
            return free;
        return 0;
    }

private:
    QString m_text;
    QTextLayout m_layout;
    double m_width = 0;
    double m_height = 0;
};

// innerHeight is in dots; text as tall as the box or taller always starts at its top, whatever
// vAlign says.
double verticalOffset(const TextStyle& style, double textHeight, double innerHeight)
{
    const double free = innerHeight - textHeight;
    if (free <= 0)
        return 0;
    if (style.vAlign == VAlign::Middle)
        return free / 2;
    if (style.vAlign == VAlign::Bottom)
        return free;
    return 0;
}

}  // namespace

QPaintDevice* referenceDevice()
{
    // Built once, on the first call. 1200 / 0.0254 rounds to 47244 dots per metre, so fonts sized
    // in points are shaped at about 1200 dpi.
    static std::unique_ptr<QImage> device = [] {
        auto image = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(ReferenceDpi / 0.0254);
        image->setDotsPerMeterX(dotsPerMeter);
        image->setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device.get();
}

QFont fontOf(const TextStyle& style)
{
    QFont font(style.fontFamily);
    font.setPointSizeF(style.fontSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    // Unhinted outlines scale to every device alike.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

QFont StyleFonts::fontFor(const TextStyle& style)
{
    // The search compares only the five font fields, so styles that differ only in alignment or
    // wrap share one entry.
    for (const Entry& entry : std::as_const(m_entries)) {
        const TextStyle& known = entry.style;
        if (known.fontFamily == style.fontFamily && known.fontSize == style.fontSize && known.bold == style.bold &&
            known.italic == style.italic && known.underline == style.underline)
            return entry.font;
    }
    // Made for the reference device, the font is the one the layout would make and keeps the
    // glyphs it has found.
    m_entries.append({style, QFont(fontOf(style), referenceDevice())});
    return m_entries.constLast().font;
}

QString normalizedText(const QString& text)
{
    // Text without '\r' is returned unchanged, with no copy made.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // Pairs are replaced first, so "a\r\nb" gives "a\nb" rather than "a\n\nb"; after that, a lone
    // '\r' as in "a\rb" also becomes "a\nb".
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QVector<TextLine> textLines(const QString& text, const TextStyle& style, const QRectF& box)
{
    QVector<TextLine> lines;
    if (text.isEmpty())
        return lines;
    LaidOutText laid(text, style, box.width());
    const double innerHeight = toDots(box.height() - 2 * TextPadding);
    const double top = verticalOffset(style, laid.height(), innerHeight);
    QTextLayout& layout = laid.layout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A slice of m_text may still hold the LineSeparator that ended its line; it is removed so
        // the line shows no break character.
        QString part = laid.text().mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        // The blanks a line ends with (where it wrapped) are not part of what it shows.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        TextLine result;
        result.text = part;
        // The rectangle covers the glyphs (natural width), not the whole inner width, and is
        // shifted by both the horizontal and the vertical alignment.
        result.rect = QRectF(box.x() + TextPadding + toMm(laid.lineOffset(line, style.hAlign)),
                             box.y() + TextPadding + toMm(top + line.y()), toMm(line.naturalTextWidth()), toMm(line.height()));
        lines.append(result);
    }
    return lines;
}

double heightForText(const QString& text, const TextStyle& style, double boxWidth)
{
    if (text.isEmpty())
        return 0;
    LaidOutText laid(text, style, boxWidth);
    // For example, two lines of 100 dots each give 200 dots ≈ 4.23 mm, plus 1 mm of padding ≈ 5.23
    // mm.
    return toMm(laid.height()) + 2 * TextPadding;
}

qsizetype fittingLength(const QString& text, const TextStyle& style, double boxWidth, double boxHeight)
{
    LaidOutText laid(text, style, boxWidth);
    const double limit = toDots(boxHeight - 2 * TextPadding);
    QTextLayout& layout = laid.layout();
    qsizetype length = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // The 0.01-dot margin keeps a line that ends exactly at the limit despite rounding. The
        // loop stops at the first line that does not fit, so length ends at the last whole line
        // and counts positions in the caller's text.
        if (line.y() + line.height() > limit + 0.01)
            break;
        length = line.textStart() + line.textLength();
    }
    return length;
}

namespace {
// Whether the lines of a laid-out text reach beyond its box: a line taller than the box less
// its padding still ends inside the box, and that is no overflow.
bool reachesBeyond(LaidOutText& laid, const TextStyle& style, const QRectF& box)
{
    const double innerY = toDots(box.y() + TextPadding);
    const double innerHeight = std::max(0.0, toDots(box.height() - 2 * TextPadding));
    const double top = verticalOffset(style, laid.height(), innerHeight);
    const double padding = toDots(TextPadding);
    // The text may run up to 1 dot past the box's bottom edge and still not count as overflow.
    if (innerY + top + laid.height() > toDots(box.y()) + toDots(box.height()) + 1)
        return true;
    for (int i = 0; i < laid.layout().lineCount(); ++i)
        if (laid.layout().lineAt(i).naturalTextWidth() > laid.width() + padding - 1)
            return true;
    return false;
}
}  // namespace

bool textOverflows(const QString& text, const TextStyle& style, const QRectF& box)
{
    if (text.isEmpty())
        return false;
    LaidOutText laid(text, style, box.width());
    return reachesBeyond(laid, style, box);
}

void drawText(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box, StyleFonts& fonts)
{
    if (text.isEmpty())
        return;
    LaidOutText laid(text, style, box.width(), fonts.fontFor(style));
    const QRectF inner(toDots(box.x() + TextPadding), toDots(box.y() + TextPadding), laid.width(),
                       std::max(0.0, toDots(box.height() - 2 * TextPadding)));
    const double top = verticalOffset(style, laid.height(), inner.height());
    // Only a text whose lines reach beyond its box is clipped, so that simple pages stay simple
    // to draw: a clip that cuts nothing costs the PDF a state change for every text.
    const QRectF clip(toDots(box.x()), toDots(box.y()), toDots(box.width()), toDots(box.height()));
    const bool overflows = reachesBeyond(laid, style, box);
    if (overflows) {
        painter.save();
        // IntersectClip keeps any clip the caller has already set, and save/restore confines this
        // clip to this one text.
        painter.setClipRect(clip, Qt::IntersectClip);
    }
    // Horizontal alignment is already in the layout's text option; only the vertical offset is
    // added here.
    laid.layout().draw(&painter, QPointF(inner.x(), inner.y() + top));
    if (overflows)
        painter.restore();
}

void drawLabel(QPainter& painter, const QString& text, const TextStyle& style, QPointF baseline)
{
    if (text.isEmpty())
        return;
    // No StyleFonts cache here: the font is made from the style on every call, and only the first
    // line is created.
    QTextLayout layout(text, fontOf(style), referenceDevice());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    double x = toDots(baseline.x());
    if (style.hAlign == HAlign::Center)
        x -= line.naturalTextWidth() / 2;
    else if (style.hAlign == HAlign::Right)
        x -= line.naturalTextWidth();
    // The line's top sits at y 0, so subtracting its ascent puts the baseline on the point; Center
    // moves the start left by half the line's width and Right by its whole width.
    layout.draw(&painter, QPointF(x, toDots(baseline.y()) - line.ascent()));
}

}  // namespace report::layout
