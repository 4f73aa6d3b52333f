/*
 * Paints the items of one prepared page, whose geometry is in millimetres, onto a QPainter that
 * works in reference dots. paintPage walks the items in order and sends text to layout::drawText.
 * Frames, lines and rectangles are drawn with pens built by penOf, and barcodes as filled bars
 * plus labels. The caller sets the painter's scale, for instance from pagePainterScale.
 */
#include "pagepainter.h"

#include "platform/report/textlayout.h"

#include <QPaintDevice>
#include <QPainter>

namespace report {

using layout::toDots;

namespace {

QPen penOf(double widthMm)
{
    QPen pen(Qt::black);
    // Kept at least one dot wide so the thinnest lines still show; square caps and miter joins
    // keep corners closed.
    pen.setWidthF(std::max(toDots(widthMm), 1.0));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QRectF dots(const QRectF& mm) { return QRectF(toDots(mm.x()), toDots(mm.y()), toDots(mm.width()), toDots(mm.height())); }

void paintFrame(QPainter& painter, const PreparedItem& item)
{
    if (!item.frame || item.lineWidth <= 0)
        return;
    painter.setPen(penOf(item.lineWidth));
    const QRectF r = dots(item.rect);
    // A full frame is drawn as one rectangle so its corners join; a partial frame draws each side
    // as its own line.
    if (item.frame == FrameAll) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        return;
    }
    if (item.frame & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (item.frame & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (item.frame & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintBarcode(QPainter& painter, const PreparedItem& item)
{
    const QPointF origin = item.rect.topLeft();
    // Bars and label positions are relative to the item's top-left corner.
    for (const QRectF& bar : item.bars)
        painter.fillRect(dots(bar.translated(origin)), Qt::black);
    painter.setPen(Qt::black);
    for (const BarcodeLabel& label : item.labels) {
        TextStyle style;
        style.fontSize = label.fontSize;
        style.hAlign = label.align;
        layout::drawLabel(painter, label.text, style, label.position + origin);
    }
}

}  // namespace

// On a 96 dpi device at zoom 1, with 1200 reference dots per inch, the scale is 0.08.
double pagePainterScale(const QPaintDevice& device, double zoom) { return zoom * device.logicalDpiX() / layout::ReferenceDpi; }

void paintPage(QPainter& painter, const PreparedPage& page)
{
    // Saved and restored so the caller's pen, brush and hints are kept.
    painter.save();
    // Antialiasing is off so thin rules and barcode bars stay crisp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    layout::StyleFonts fonts;
    // Texts draw with the plain black pen; it is set again only after an item drew with another.
    bool textPen = false;
    for (const PreparedItem& item : page.items) {
        if (item.kind != PreparedItem::Kind::Text)
            textPen = false;
        switch (item.kind) {
        case PreparedItem::Kind::Text:
            if (!textPen)
                painter.setPen(Qt::black);
            layout::drawText(painter, item.text, item.style, item.rect, fonts);
            paintFrame(painter, item);
            // A drawn frame leaves its frame pen set; only a text without a frame leaves the black
            // pen in place.
            textPen = !item.frame || item.lineWidth <= 0;
            break;
        case PreparedItem::Kind::Line:
            if (item.lineWidth > 0) {
                painter.setPen(penOf(item.lineWidth));
                painter.drawLine(
                    QLineF(toDots(item.line.x1()), toDots(item.line.y1()), toDots(item.line.x2()), toDots(item.line.y2())));
            }
            break;
        case PreparedItem::Kind::Rect:
            if (item.lineWidth > 0) {
                painter.setPen(penOf(item.lineWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(dots(item.rect));
            }
            break;
        case PreparedItem::Kind::Barcode:
            paintBarcode(painter, item);
            break;
        }
    }
    painter.restore();
}

}  // namespace report
