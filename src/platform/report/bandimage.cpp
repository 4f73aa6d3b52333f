/*
 * Turns report objects into the prepared items of one printing of a band, lays them out so that
 * grown memos push down what lies below them, and cuts a finished band where a page ends.
 * ObjectRenderer::render works on one object: it runs the enter-rect callback, expands bracket
 * expressions through the parser with formatValue, and measures how far a stretching memo must
 * grow. It records each object's template top, bottom and growth in a PlacedObject. layoutBand
 * turns those records into per-object shifts and a band height. splitBand then works only on the
 * resulting BandImage. All comparisons share the Epsilon tolerance in mm.
 */
#include "bandimage.h"

#include "platform/report/barcodeencoder.h"
#include "platform/report/bracketscanner.h"
#include "platform/report/exprformat.h"
#include "platform/report/exprops.h"
#include "platform/report/textlayout.h"

#include <algorithm>

namespace report {

namespace {

// Tolerance for every height comparison, so small measuring rounding counts neither as growth nor
// as overlap.
constexpr double Epsilon = 0.001;  // mm

// render clears the rect of a line item, so a line's vertical extent comes from its endpoints,
// which may be in either order.
double itemTop(const PreparedItem& item)
{
    return item.kind == PreparedItem::Kind::Line ? std::min(item.line.y1(), item.line.y2()) : item.rect.top();
}

double itemBottom(const PreparedItem& item)
{
    return item.kind == PreparedItem::Kind::Line ? std::max(item.line.y1(), item.line.y2()) : item.rect.bottom();
}

// Both geometries move, so the function need not look at the kind.
void moveItem(PreparedItem& item, double dx, double dy)
{
    item.rect.translate(dx, dy);
    item.line.translate(dx, dy);
}

// The part of a line above (upper) or below a height; false when nothing of it is there.
bool clipLine(QLineF& line, double at, bool upper)
{
    // Endpoints are ordered top to bottom, so a is the upper end whichever way the line was drawn.
    QPointF a = line.p1(), b = line.p2();
    if (a.y() > b.y())
        std::swap(a, b);
    // The whole line lies on the other side of the cut; the caller then keeps nothing of this
    // part.
    if (upper ? a.y() >= at : b.y() <= at)
        return false;
    // Linear interpolation of x at the cut. splitBand calls this only when a.y < at < b.y, so the
    // denominator is not zero. Example: for a line from (0,10) to (20,30) cut at 15, x = 0 +
    // 20·5/20 = 5, giving a cut point of (5,15).
    const QPointF cut(a.x() + (b.x() - a.x()) * (at - a.y()) / (b.y() - a.y()), at);
    line = upper ? QLineF(a, cut) : QLineF(cut, b);
    return true;
}

}  // namespace

void BandImage::translate(double dx, double dy)
{
    for (PreparedItem& item : items)
        moveItem(item, dx, dy);
}

QString formatValue(const QVariant& value, const QString& format)
{
    // Without a format, or for a Null value, the plain text form is used.
    if (format.isEmpty() || isNullValue(value))
        return valueToText(value);
    try {
        switch (valueKind(value)) {
        case ValueKind::Integer:
        case ValueKind::Double:
            return detail::formatFloat(format, detail::toDouble(value));
        case ValueKind::Currency:
            return detail::formatCurrency(format, value.value<Currency>());
        case ValueKind::Date:
        case ValueKind::Time:
        case ValueKind::DateTime:
            return detail::formatDateTime(format, detail::toDateTime(value));
        // Strings, booleans and other kinds have no display format and fall through to plain text.
        default:
            break;
        }
    } catch (const detail::ValueError&) {
        // A value the format does not fit shows as it is.
    }
    return valueToText(value);
}

QString ObjectRenderer::expand(const QString& text, const QString& format)
{
    // A text with no "[" has nothing to expand, so the bracket scan is skipped.
    if (!text.contains(QLatin1Char('[')))
        return text;
    // An expression that raises EExprError yields nullopt, and expandBrackets then keeps that
    // bracketed part as written.
    return expandBrackets(text, [this, &format](const QString& expression) -> std::optional<QString> {
        try {
            return formatValue(m_parser.evaluate(expression), format);
        } catch (const EExprError&) {
            return std::nullopt;
        }
    });
}

PlacedObject ObjectRenderer::render(const ReportObject& source, QPointF offset)
{
    // The callback gets a copy, so whatever it changes applies to this printing only and the
    // template stays as it is.
    ReportObject object = source;
    if (m_onEnterRect)
        m_onEnterRect(object);
    PlacedObject placed;
    PreparedItem& item = placed.item;
    item.rect = object.rect.translated(offset);
    item.lineWidth = object.lineWidth;
    switch (object.kind) {
    case ObjectKind::Memo: {
        item.kind = PreparedItem::Kind::Text;
        item.text = layout::normalizedText(expand(object.text, object.format));
        item.style = object.style;
        item.frame = object.frame;
        placed.stretches = object.stretch;
        if (object.stretch) {
            const double needed = layout::heightForText(item.text, item.style, item.rect.width());
            // A memo only ever grows, never shrinks. Example: a 10 mm box whose text needs 14 mm
            // gets grownBy 4 and height 14; needing 10.0005 mm changes nothing.
            if (needed > item.rect.height() + Epsilon) {
                placed.grownBy = needed - item.rect.height();
                item.rect.setHeight(needed);
            }
        }
        break;
    }
    case ObjectKind::Line:
        item.kind = PreparedItem::Kind::Line;
        item.line = object.line.translated(offset);
        // The rect is cleared so that itemTop and itemBottom read the line's endpoints.
        item.rect = QRectF();
        break;
    case ObjectKind::Rect:
        item.kind = PreparedItem::Kind::Rect;
        break;
    case ObjectKind::Barcode: {
        item.kind = PreparedItem::Kind::Barcode;
        // Barcodes are expanded without a display format, and surrounding blanks are trimmed
        // before encoding.
        const QString text = expand(object.text, QString()).trimmed();
        EncodedBarcode encoded = encodeBarcode(object, text, item.rect.size());
        item.bars = std::move(encoded.bars);
        item.labels = std::move(encoded.labels);
        item.text = encoded.humanText;
        break;
    }
    }
    placed.designTop = itemTop(item);
    // The growth is taken off again, so designBottom is the bottom the template gave; layoutBand
    // compares it with the tops of other objects.
    placed.designBottom = itemBottom(item) - placed.grownBy;
    return placed;
}

BandImage layoutBand(double designHeight, const QVector<PlacedObject>& objects)
{
    // Objects in the order of their tops, so that every object's shift is known before the
    // objects below it ask for it.
    QVector<int> order(objects.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort is stable, so objects with equal tops keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return objects[a].designTop < objects[b].designTop; });
    QVector<double> shift(objects.size(), 0.0);
    BandImage image;
    image.height = designHeight;
    image.items.reserve(objects.size());
    for (int k = 0; k < order.size(); ++k) {
        const PlacedObject& object = objects[order[k]];
        double s = 0;
        // The shift is the largest (shift + growth) among earlier objects that end at or above
        // this object's top. Objects beside it, which overlap it vertically, do not push it.
        // Example: memo A spans 0–10 and grows by 5, and B starts at 12, so B gets a shift of 5.
        // C, starting at 20, takes max(5+0 from B, 0+5 from A) = 5.
        for (int j = 0; j < k; ++j) {
            const PlacedObject& above = objects[order[j]];
            if (above.designBottom <= object.designTop + Epsilon)
                s = std::max(s, shift[order[j]] + above.grownBy);
        }
        shift[order[k]] = s;
        // Only a moved or grown object can raise the band height.
        if (s + object.grownBy > 0) {
            // The band keeps the space the template leaves below the object.
            const double gapBelow = std::max(0.0, designHeight - object.designBottom);
            // Example: for a design height of 30, an object with bottom 20, shift 5 and no growth
            // needs 20 + 5 + 0 + 10 = 35.
            image.height = std::max(image.height, object.designBottom + s + object.grownBy + gapBelow);
        }
    }
    const double grown = image.height - designHeight;
    for (int i = 0; i < objects.size(); ++i) {
        // Items are appended in input order, not sorted order, each moved by its own shift.
        PreparedItem item = objects[i].item;
        moveItem(item, 0, shift[i]);
        // A stretching memo that ended at the band's bottom is extended to the new bottom. Using
        // max means it never shrinks.
        if (grown > Epsilon && objects[i].stretches && objects[i].designBottom >= designHeight - Epsilon)
            item.rect.setBottom(std::max(item.rect.bottom(), image.height - (designHeight - objects[i].designBottom)));
        image.items.append(std::move(item));
    }
    return image;
}

std::pair<BandImage, BandImage> splitBand(const BandImage& image, double at)
{
    BandImage above, below;
    // The upper part keeps exactly the cut height; the lower part starts from what was left and
    // grows to fit whatever goes on.
    above.height = at;
    double restBottom = image.height - at;
    // Moves an item so that its top is at newTop within the lower part, and widens the lower part
    // to cover it.
    auto goOn = [&](PreparedItem item, double newTop) {
        moveItem(item, 0, newTop - itemTop(item));
        restBottom = std::max(restBottom, itemBottom(item));
        below.items.append(std::move(item));
    };
    for (const PreparedItem& item : image.items) {
        const double top = itemTop(item);
        const double bottom = itemBottom(item);
        // Items ending at the cut, within tolerance, stay above whole.
        if (bottom <= at + Epsilon) {
            above.items.append(item);
            continue;
        }
        if (top >= at - Epsilon) {
            // Items wholly below the cut keep their distance from it.
            goOn(item, top - at);
            continue;
        }
        switch (item.kind) {
        case PreparedItem::Kind::Text: {
            // fittingLength counts the characters of whole lines that fit in the height left above
            // the cut.
            const qsizetype fits = layout::fittingLength(item.text, item.style, item.rect.width(), at - top);
            // When not one line fits, the whole memo moves to the top of the lower part.
            if (fits <= 0) {
                goOn(item, 0);
                break;
            }
            PreparedItem first = item;
            first.rect.setBottom(at);
            first.text = item.text.left(fits);
            // Line breaks at the break point are dropped on both sides, so neither part starts or
            // ends with an empty line.
            while (first.text.endsWith(QLatin1Char('\n')))
                first.text.chop(1);
            above.items.append(first);
            QString rest = item.text.mid(fits);
            while (rest.startsWith(QLatin1Char('\n')))
                rest.remove(0, 1);
            // A second part is made when text remains, or when the frame reached beyond the cut
            // (for example a memo stretched to the band bottom), so the frame goes on.
            if (!rest.isEmpty() || bottom - at > Epsilon) {
                PreparedItem second = item;
                second.text = rest;
                const double needed = layout::heightForText(rest, item.style, item.rect.width());
                // The lower part is as tall as the rest of the frame or as its text needs,
                // whichever is more.
                second.rect = QRectF(item.rect.x(), 0, item.rect.width(), std::max(bottom - at, needed));
                goOn(second, 0);
            }
            break;
        }
        case PreparedItem::Kind::Line: {
            PreparedItem first = item, second = item;
            if (clipLine(first.line, at, true))
                above.items.append(first);
            if (clipLine(second.line, at, false)) {
                // The lower piece starts at the cut, so moving it up by `at` puts its top at 0.
                second.line.translate(0, -at);
                restBottom = std::max(restBottom, itemBottom(second));
                below.items.append(second);
            }
            break;
        }
        case PreparedItem::Kind::Rect: {
            PreparedItem first = item, second = item;
            // A rectangle's frame is drawn as two rectangles, one ending at the cut and one
            // starting at the top of the next part.
            first.rect.setBottom(at);
            above.items.append(first);
            second.rect = QRectF(item.rect.x(), 0, item.rect.width(), bottom - at);
            goOn(second, 0);
            break;
        }
        case PreparedItem::Kind::Barcode:
            // A barcode cannot be cut, so it moves whole to the top of the next part.
            goOn(item, 0);
            break;
        }
    }
    below.height = restBottom;
    return {above, below};
}

}  // namespace report
