/*
 * Lays out a template's bands as a vertical stack of a caption strip and a white area each, at
 * Scale pixels per millimetre, and edits their objects with the mouse and keys. rebuild turns
 * designBands into the m_placed rectangles that hit testing, painting and selection checks all
 * read, so it has to run after any change to the bands or their heights. A press picks a band,
 * cell or object and decides whether the drag moves or sizes an object or sizes a band. Each move
 * recomputes the object from a copy taken at the press, and the release reports a change only if
 * something actually moved. Keyboard shifts, placing and deleting work on the same selection and
 * emit templateChanged only when the template differs.
 */
#include "designercanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace report {

namespace {

// Pixels left free around the stack of bands; rebuild starts the first caption this far down and
// sizeHint adds it on both sides.
constexpr int Margin = 12;
// Height in pixels of the strip above each band that shows its caption.
constexpr int CaptionHeight = 18;
// Pixels between one band's area and the next caption; placedAt lets half of it below an area
// still count as that band.
constexpr int Gap = 4;
// Side in pixels of the sizing square drawn at a selected object's lower right corner; the press
// test uses a square 3 pixels larger.
constexpr int Handle = 7;
// Millimetres per typographic point (1/72 inch), used to turn a memo's font size in points into
// pixels.
constexpr double PointInMm = 25.4 / 72;

// Positions taken with the mouse land on half millimetres.
double snap(double mm) { return std::round(mm * 2) / 2; }

// How far [low, high] may go by delta along an axis of a band from 0 to limit: no further past
// an edge than it already is, so that nothing is pushed off the page or out of sight.
double allowedShift(double low, double high, double delta, double limit)
{
    // Moving back: at most back to 0, and not at all when low is already below 0; e.g. low 3,
    // delta -5 gives -3, and low -2 gives 0.
    if (delta < 0)
        return qMin(0.0, qMax(delta, -low));
    // Moving on: at most up to limit; e.g. high 95, limit 100, delta 8 gives 5, and a high already
    // past 100 gives 0.
    return qMax(0.0, qMin(delta, limit - high));
}

// The object moved, or sized from its lower right corner, within room (its band or cell).
ReportObject shifted(ReportObject object, double dx, double dy, bool size, const QSizeF& room, double minimum)
{
    // A move clamps the whole box, for a line the box its two ends span, so both ends shift by the
    // same amount and the line keeps its shape.
    if (!size) {
        const QRectF box =
            object.kind == ObjectKind::Line ? QRectF(object.line.p1(), object.line.p2()).normalized() : object.rect;
        dx = allowedShift(box.left(), box.right(), dx, room.width());
        dy = allowedShift(box.top(), box.bottom(), dy, room.height());
        object.rect.translate(dx, dy);
        object.line.translate(dx, dy);
    } else if (object.kind == ObjectKind::Line) {
        const QPointF end = object.line.p2();
        object.line.setP2(
            end + QPointF(allowedShift(end.x(), end.x(), dx, room.width()), allowedShift(end.y(), end.y(), dy, room.height())));
    } else {
        const QRectF& r = object.rect;
        // Only growth is clamped; shrinking passes through and is floored at minimum below, so an
        // object already past an edge can still be made smaller.
        const double grownX = dx > 0 ? allowedShift(r.left(), r.right(), dx, room.width()) : dx;
        const double grownY = dy > 0 ? allowedShift(r.top(), r.bottom(), dy, room.height()) : dy;
        // The width and height come from the unsized rect plus the growth; callers pass minimum 1
        // mm for mouse drags and 0.1 mm for keys.
        object.rect.setWidth(qMax(minimum, r.width() + grownX));
        object.rect.setHeight(qMax(minimum, r.height() + grownY));
    }
    return object;
}

// Compares both rect and line, since a move translates both; used to tell whether a drag or a key
// changed anything at all.
bool samePlace(const ReportObject& a, const ReportObject& b) { return a.rect == b.rect && a.line == b.line; }

}  // namespace

DesignerCanvas::DesignerCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pbDesignPage"));
    // Strong focus lets a click or Tab give the canvas the keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent comes only while a button is held, which is all the drags
    // here need.
    setMouseTracking(false);
    setAutoFillBackground(true);
}

void DesignerCanvas::setTemplate(ReportTemplate* report)
{
    m_report = report;
    // The old selection points into the previous template's bands; it is dropped so rebuild never
    // matches one of those pointers.
    m_selection = {};
    rebuild();
    emit selectionChanged();
}

double DesignerCanvas::bandWidth(const Band* band) const
{
    const PageSetup& page = m_report->page;
    // A row band is drawn one column wide, since each row prints within one column; every other
    // band spans the printable width.
    return band->type == BandType::Row ? page.columnWidth() : page.printableWidth();
}

void DesignerCanvas::rebuild()
{
    m_placed.clear();
    // Bands stack downwards: each takes CaptionHeight pixels of caption, then its area, then Gap
    // pixels before the next.
    int y = Margin;
    if (m_report) {
        for (const DesignBand& band : designBands(*m_report)) {
            Placed placed;
            placed.band = band;
            // The width rounds up, so a part of a pixel is still drawn; e.g. 63.3 mm at Scale 3 is
            // 189.9 pixels and becomes 190.
            const int width = int(std::ceil(bandWidth(band.band) * Scale));
            // The caption spans the printable width even when the area below it is only one column
            // wide.
            placed.caption = QRect(Margin, y, int(m_report->page.printableWidth() * Scale), CaptionHeight);
            y += CaptionHeight;
            // The height rounds to the nearest pixel with a floor of 1, so a band of 0.1 mm (0.3
            // pixels) still has one pixel row to click and drag.
            placed.area = QRect(Margin, y, width, qMax(1, int(std::round(band.band->height * Scale))));
            y += placed.area.height() + Gap;
            m_placed.append(placed);
        }
    }
    // What was selected may be gone (a band removed, an object deleted elsewhere).
    const Placed* band = placedOf(m_selection.band);
    if (!band) {
        m_selection = {};
    } else {
        // A block index past the end means the block is gone, and its object index goes with it.
        if (m_selection.block >= band->band.band->columns.size())
            m_selection.block = -1, m_selection.object = -1;
        const QVector<ReportObject>* objects = objectsOf(m_selection);
        // An object index past its list keeps the band or block selected but drops the object.
        if (m_selection.object >= 0 && (!objects || m_selection.object >= objects->size()))
            m_selection.object = -1;
    }
    // The minimum size follows the content, so an enclosing scroll area scrolls instead of
    // squeezing the canvas.
    setMinimumSize(sizeHint());
    updateGeometry();
    update();
}

QSize DesignerCanvas::sizeHint() const
{
    const int width = m_report ? int(m_report->page.printableWidth() * Scale) : 400;
    // The last area's bottom already includes the top Margin; adding 2 * Margin leaves room below
    // it. Without bands a 400 by 200 placeholder is used.
    const int height = m_placed.isEmpty() ? 200 : m_placed.last().area.bottom();
    return {width + 2 * Margin, height + 2 * Margin};
}

void DesignerCanvas::setTool(Tool tool) { m_tool = tool; }

void DesignerCanvas::select(const Selection& selection)
{
    // An equal selection returns at once, so clicking the same thing again emits no
    // selectionChanged.
    if (selection == m_selection)
        return;
    m_selection = selection;
    update();
    emit selectionChanged();
}

const DesignerCanvas::Placed* DesignerCanvas::placedOf(const Band* band) const
{
    // Searches by band pointer; a null or vanished band finds nothing.
    for (const Placed& placed : m_placed)
        if (placed.band.band == band)
            return &placed;
    return nullptr;
}

const DesignerCanvas::Placed* DesignerCanvas::placedAt(const QPoint& point) const
{
    for (const Placed& placed : m_placed)
        if (placed.caption.contains(point) || placed.area.adjusted(0, 0, 0, Gap / 2).contains(point))
            return &placed;
    return nullptr;
}

DesignBand DesignerCanvas::selectedBand() const
{
    const Placed* placed = placedOf(m_selection.band);
    return placed ? placed->band : DesignBand{};
}

QVector<ReportObject>* DesignerCanvas::objectsOf(const Selection& selection) const
{
    // The object index refers to the block's list when block >= 0, else to the band's own list; a
    // block index past the end gives null.
    if (!selection.band)
        return nullptr;
    if (selection.block >= 0)
        return selection.block < selection.band->columns.size() ? &selection.band->columns[selection.block].objects : nullptr;
    return &selection.band->objects;
}

ReportObject* DesignerCanvas::selectedObject() const
{
    QVector<ReportObject>* objects = objectsOf(m_selection);
    if (!objects || m_selection.object < 0 || m_selection.object >= objects->size())
        return nullptr;
    return &(*objects)[m_selection.object];
}

ColumnBlock* DesignerCanvas::selectedBlock() const
{
    if (!m_selection.band || m_selection.block < 0 || m_selection.block >= m_selection.band->columns.size())
        return nullptr;
    return &m_selection.band->columns[m_selection.block];
}

// A band's objects may reach into the right margin, up to the paper's edge; on a page of
// labels a row band's objects keep to their label.
double DesignerCanvas::roomWidth(const Band* band) const
{
    const PageSetup& page = m_report->page;
    // E.g. paper 210 mm wide with a left margin of 20 gives 190 mm of room.
    return band->type == BandType::Row && page.columns > 1 ? page.columnWidth() : page.width - page.leftMargin;
}

QSizeF DesignerCanvas::roomOf(const Selection& selection) const
{
    // A cell's objects are held to the cell's width, others to the band's room; the height is
    // always the band's.
    const ColumnBlock* block = selection.block >= 0 ? &selection.band->columns[selection.block] : nullptr;
    return {block ? block->width : roomWidth(selection.band), selection.band->height};
}

QRectF DesignerCanvas::objectBox(const ReportObject& object) const
{
    if (object.kind == ObjectKind::Line)
        return QRectF(object.line.p1(), object.line.p2()).normalized();
    return object.rect;
}

QRect DesignerCanvas::bandArea(const Band* band) const
{
    const Placed* placed = placedOf(band);
    return placed ? placed->area : QRect();
}

QRect DesignerCanvas::objectArea(const Band* band, int block, int object) const
{
    const Placed* placed = placedOf(band);
    if (!placed)
        return {};
    // objectsOf needs a non-const band pointer; the list is only read here.
    const QVector<ReportObject>* objects = objectsOf({const_cast<Band*>(band), block, object});
    if (!objects || object < 0 || object >= objects->size())
        return {};
    // Objects in a cell are stored relative to the cell's x; e.g. a cell at 50 mm, object x 5 mm
    // and Scale 3 place it at area.left() + 165.
    const double cellX = block >= 0 ? band->columns[block].x : 0;
    const QRectF box = objectBox((*objects)[object]);
    const QRectF pixels(placed->area.left() + (cellX + box.x()) * Scale, placed->area.top() + box.y() * Scale,
                        box.width() * Scale, box.height() * Scale);
    // A line has no breadth: give it some, so that it can be caught.
    return pixels.toAlignedRect().adjusted(0, 0, pixels.width() < 3 ? 3 : 0, pixels.height() < 3 ? 3 : 0);
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken on a press of any button, so the arrow keys and Delete work right after a
    // click.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !m_report)
        return;
    const QPoint point = event->position().toPoint();
    const Placed* placed = placedAt(point);
    // A click off every band clears the selection.
    if (!placed) {
        select({});
        return;
    }
    Band* band = placed->band.band;
    // A placing tool acts only inside the band's area; a click on its caption still selects.
    if (m_tool != Tool::Select && placed->area.contains(point)) {
        placeObject(*placed, point);
        return;
    }
    // m_dragged starts false, so a click with no movement emits nothing on release.
    m_dragStart = point;
    m_dragged = false;
    // The selected object first, then the last drawn (on top): cells' objects, then the band's.
    auto hit = [&](int block, int object) { return objectArea(band, block, object).adjusted(-2, -2, 2, 2).contains(point); };
    Selection found{band, -1, -1};
    // Keeping the selected object first lets it be dragged even where another object covers it.
    if (m_selection.band == band && m_selection.object >= 0 && hit(m_selection.block, m_selection.object)) {
        found = m_selection;
    } else {
        // Lists are searched from the end, since later objects are painted on top of earlier ones.
        for (int b = int(band->columns.size()) - 1; b >= 0 && found.object < 0; --b)
            for (int o = int(band->columns[b].objects.size()) - 1; o >= 0 && found.object < 0; --o)
                if (hit(b, o))
                    found = {band, b, o};
        for (int o = int(band->objects.size()) - 1; o >= 0 && found.object < 0; --o)
            if (hit(-1, o))
                found = {band, -1, o};
    }
    // No object hit: the click selects the cell under it, the last listed one where cells overlap,
    // or else the band alone.
    if (found.object < 0) {
        for (int b = 0; b < band->columns.size(); ++b) {
            const ColumnBlock& block = band->columns[b];
            const QRect cell(placed->area.left() + int(block.x * Scale), placed->area.top(), int(block.width * Scale),
                             placed->area.height());
            if (cell.contains(point))
                found.block = b;
        }
    }
    select(found);
    if (found.object >= 0) {
        // Each move recomputes the object from this copy and the total offset, so clamping at an
        // edge never adds up over the moves.
        m_dragOriginal = *selectedObject();
        const QRect area = objectArea(band, found.block, found.object);
        // The hit square starts Handle pixels inside the corner and reaches 3 pixels past it, a
        // little larger than the drawn handle.
        const QRect handle(area.bottomRight() - QPoint(Handle, Handle), QSize(Handle + 3, Handle + 3));
        m_drag = handle.contains(point) ? Drag::Size : Drag::Move;
    } else if (found.block < 0 && placed->area.contains(point) && point.y() >= placed->area.bottom() - 3) {
        m_bandHeightOriginal = band->height;  // the lower edge of a band sets its height
        m_drag = Drag::Size;
    } else {
        // A press on a caption or an empty cell only selects; moves that follow do nothing.
        m_drag = Drag::None;
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton))
        return;
    // Total offset from the press in millimetres, snapped to halves; e.g. 10 pixels at Scale 3 is
    // 3.33 mm and snaps to 3.5.
    const QPointF delta = QPointF(event->position().toPoint() - m_dragStart) / Scale;
    const double dx = snap(delta.x()), dy = snap(delta.y());
    // An object is recomputed from its press-time copy, clamped to its band or cell, at least 1 mm
    // in size.
    if (ReportObject* object = selectedObject()) {
        *object = shifted(m_dragOriginal, dx, dy, m_drag == Drag::Size, roomOf(m_selection), 1.0);
        m_dragged = !samePlace(*object, m_dragOriginal);
    } else if (m_selection.band && m_selection.block < 0) {
        m_selection.band->height = qMax(1.0, m_bandHeightOriginal + dy);
        // Compared with the original, so dragging back to the start leaves nothing to report.
        m_dragged = m_selection.band->height != m_bandHeightOriginal;
        rebuild();
    }
    update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = Drag::None;
    // One templateChanged per drag, not per move.
    if (m_dragged) {
        m_dragged = false;
        emit templateChanged();
    }
}

void DesignerCanvas::placeObject(const Placed& placed, const QPoint& point)
{
    Band* band = placed.band.band;
    // The click in millimetres within the band, snapped; x becomes relative to the cell it falls
    // in, where cell objects are stored.
    double x = snap((point.x() - placed.area.left()) / Scale);
    const double y = snap((point.y() - placed.area.top()) / Scale);
    int block = -1;
    for (int b = 0; b < band->columns.size(); ++b) {
        const ColumnBlock& cell = band->columns[b];
        // The last cell that holds x wins, as in mousePressEvent.
        if (x >= cell.x && x < cell.x + cell.width)
            block = b;
    }
    if (block >= 0)
        x -= band->columns[block].x;
    ReportObject object;
    switch (m_tool) {
    case Tool::Memo:
        object.kind = ObjectKind::Memo;
        // A memo is 40 mm wide and up to 6 mm high, cut to what is left of the band below y but
        // never under 1 mm; e.g. band 8 mm, y 5 gives 3 mm.
        object.rect = QRectF(x, y, 40, qMin(6.0, qMax(1.0, band->height - y)));
        break;
    case Tool::Line:
        object.kind = ObjectKind::Line;
        // A line starts horizontal, 40 mm long.
        object.line = QLineF(x, y, x + 40, y);
        break;
    case Tool::Rect:
        object.kind = ObjectKind::Rect;
        object.rect = QRectF(x, y, 40, 10);
        break;
    case Tool::Barcode:
        object.kind = ObjectKind::Barcode;
        object.rect = QRectF(x, y, 40, 15);
        break;
    // Select adds nothing: no object, no signals.
    case Tool::Select:
        return;
    }
    QVector<ReportObject>& objects = block >= 0 ? band->columns[block].objects : band->objects;
    objects.append(object);
    // The tool goes back to selecting after one object; toolFinished announces that.
    m_tool = Tool::Select;
    m_selection = {band, block, int(objects.size()) - 1};
    update();
    // The selection first: what showed the old one must not touch it after the change.
    emit selectionChanged();
    emit toolFinished();
    emit templateChanged();
}

void DesignerCanvas::shift(double dx, double dy, bool size)
{
    // A key that changes nothing (at an edge, or Shift+Left on a band) leaves nothing unsaved.
    if (ReportObject* object = selectedObject()) {
        // Keys may size down to 0.1 mm, so Ctrl's tenth-millimetre steps work on small objects.
        const ReportObject moved = shifted(*object, dx, dy, size, roomOf(m_selection), 0.1);
        if (samePlace(moved, *object))
            return;
        *object = moved;
    } else if (ColumnBlock* block = selectedBlock()) {
        const double limit = roomWidth(m_selection.band);
        const ColumnBlock before = *block;
        // A block's growth is held to the band's room, shrinking floors at 0.1 mm, and a move
        // clamps x both ways.
        if (size && dx > 0)
            block->width += allowedShift(block->x, block->x + block->width, dx, limit);
        else if (size)
            block->width = qMax(0.1, block->width + dx);
        else
            block->x += allowedShift(block->x, block->x + block->width, dx, limit);
        // An unchanged block returns before update and templateChanged.
        if (block->x == before.x && block->width == before.width)
            return;
    } else if (m_selection.band && size && dy != 0) {
        // Reached only with Shift and Up or Down on a band alone: the height changes by dy, at
        // least 0.1 mm, and rebuild restacks the bands.
        const double before = m_selection.band->height;
        m_selection.band->height = qMax(0.1, before + dy);
        if (m_selection.band->height == before)
            return;
        rebuild();
    } else {
        // Anything else, such as plain arrows on a band, changes nothing.
        return;
    }
    update();
    emit templateChanged();
}

void DesignerCanvas::deleteSelection()
{
    if (!m_selection.band)
        return;
    // The most specific part selected goes: the object, else the block, else the whole band
    // through removeBand.
    if (m_selection.object >= 0) {
        objectsOf(m_selection)->removeAt(m_selection.object);
        m_selection.object = -1;
    } else if (m_selection.block >= 0) {
        m_selection.band->columns.removeAt(m_selection.block);
        m_selection.block = -1;
    } else {
        removeBand(*m_report, m_selection.band);
        m_selection = {};
    }
    // rebuild drops the placements of removed bands and checks the selection against what is left.
    rebuild();
    emit selectionChanged();
    emit templateChanged();
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    // Ctrl steps a tenth of a millimetre, otherwise 1 mm; Shift sizes instead of moving.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : 1;
    const bool size = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        shift(-step, 0, size);
        break;
    case Qt::Key_Right:
        shift(step, 0, size);
        break;
    case Qt::Key_Up:
        shift(0, -step, size);
        break;
    case Qt::Key_Down:
        shift(0, step, size);
        break;
    case Qt::Key_Delete:
        deleteSelection();
        break;
    case Qt::Key_Insert:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The palette's tool placed from the keyboard: at the top left of the selected band.
        if (const Placed* placed = placedOf(m_selection.band); placed && m_tool != Tool::Select)
            placeObject(*placed, placed->area.topLeft());
        break;
    default:
        // Other keys go to the base class unaccepted, so they can reach the parents.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DesignerCanvas::paintObject(QPainter& painter, const ReportObject& object, const QPointF& origin, bool selected) const
{
    // A thin dotted outline shows a memo's extent even when it has no frame.
    const QPen thin(QColor(170, 170, 170), 1, Qt::DotLine);
    // Pens are at least 1 pixel wide, so a line width of 0 mm still shows.
    const auto pen = [&](double mm) { return QPen(Qt::black, qMax(1.0, mm * Scale)); };
    const QRectF box(origin + object.rect.topLeft() * Scale, object.rect.size() * Scale);
    switch (object.kind) {
    case ObjectKind::Memo: {
        painter.setPen(thin);
        painter.drawRect(box);
        painter.setPen(pen(object.lineWidth));
        if (object.frame & FrameLeft)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        if (object.frame & FrameTop)
            painter.drawLine(box.topLeft(), box.topRight());
        if (object.frame & FrameRight)
            painter.drawLine(box.topRight(), box.bottomRight());
        if (object.frame & FrameBottom)
            painter.drawLine(box.bottomLeft(), box.bottomRight());
        QFont font(object.style.fontFamily);
        // Points become pixels through millimetres; e.g. 10 pt is about 3.53 mm, 10.58 pixels at
        // Scale 3, rounded to 11.
        font.setPixelSize(qMax(1, int(std::round(object.style.fontSize * PointInMm * Scale))));
        font.setBold(object.style.bold);
        font.setItalic(object.style.italic);
        font.setUnderline(object.style.underline);
        painter.setFont(font);
        painter.setPen(Qt::black);
        static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        const int flags = int(horizontal[int(object.style.hAlign)] | vertical[int(object.style.vAlign)]) |
                          (object.style.wrap ? Qt::TextWordWrap : 0);
        // The clip is saved and restored, so text cannot spill out of the box and later drawing is
        // not clipped.
        painter.save();
        painter.setClipRect(box);
        painter.drawText(box.adjusted(2, 0, -2, 0), flags, object.text);
        painter.restore();
        break;
    }
    case ObjectKind::Line:
        painter.setPen(pen(object.lineWidth));
        painter.drawLine(origin + object.line.p1() * Scale, origin + object.line.p2() * Scale);
        break;
    case ObjectKind::Rect:
        painter.setPen(pen(object.lineWidth));
        painter.drawRect(box);
        break;
    case ObjectKind::Barcode: {
        // Vertical hatching fills the box; the text goes on a white strip 14 pixels high along its
        // bottom.
        painter.fillRect(box, QBrush(QColor(120, 120, 120), Qt::VerPattern));
        painter.setPen(Qt::black);
        painter.drawRect(box);
        painter.fillRect(QRectF(box.left(), box.bottom() - 14, box.width(), 14), Qt::white);
        painter.drawText(QRectF(box.left(), box.bottom() - 14, box.width(), 14), Qt::AlignCenter, object.text);
        break;
    }
    }
    if (selected) {
        // The selection frame uses objectBox, so for a line it spans both ends.
        const QRectF area = objectBox(object);
        const QRectF pixels(origin + area.topLeft() * Scale, area.size() * Scale);
        painter.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pixels);
        painter.fillRect(QRectF(pixels.bottomRight() - QPointF(Handle, Handle), QSizeF(Handle, Handle)), QColor(0, 90, 200));
    }
}

void DesignerCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The Mid palette colour surrounds the white band areas so their edges show.
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    for (const Placed& placed : std::as_const(m_placed)) {
        const Band* band = placed.band.band;
        // The band counts as selected only when neither a cell nor an object of it is selected.
        const bool bandSelected = m_selection.band == band && m_selection.object < 0 && m_selection.block < 0;
        painter.fillRect(placed.caption, bandSelected ? QColor(200, 220, 250) : QColor(225, 225, 225));
        painter.setPen(Qt::black);
        painter.setFont(font());
        // Captions are indented 12 pixels per nesting level of their data.
        painter.drawText(placed.caption.adjusted(4 + 12 * placed.band.depth, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         bandCaption(placed.band));
        painter.fillRect(placed.area, Qt::white);
        painter.setPen(QPen(QColor(235, 235, 235)));
        // A faint vertical line every 10 mm as a ruler.
        for (double mm = 10; mm * Scale < placed.area.width(); mm += 10)
            painter.drawLine(QPointF(placed.area.left() + mm * Scale, placed.area.top()),
                             QPointF(placed.area.left() + mm * Scale, placed.area.bottom()));
        painter.save();
        // The clip is one pixel wider and taller than the area, so strokes on its right and bottom
        // edges are kept while objects reaching beyond the area are cut off.
        painter.setClipRect(placed.area.adjusted(0, 0, 1, 1));
        const QPointF origin = placed.area.topLeft();
        // The band's own objects are painted first, then each cell's, the reverse of the order
        // mousePressEvent searches.
        for (int o = 0; o < band->objects.size(); ++o)
            paintObject(painter, band->objects[o], origin, m_selection == Selection{const_cast<Band*>(band), -1, o});
        for (int b = 0; b < band->columns.size(); ++b) {
            const ColumnBlock& block = band->columns[b];
            // Each cell's dashed outline is one pixel shorter than the area, so it stays inside
            // the area.
            const QRectF cell(origin.x() + block.x * Scale, origin.y(), block.width * Scale, placed.area.height() - 1);
            const bool cellSelected = m_selection.band == band && m_selection.block == b && m_selection.object < 0;
            painter.setPen(QPen(cellSelected ? QColor(0, 90, 200) : QColor(0, 150, 0), 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell);
            for (int o = 0; o < block.objects.size(); ++o)
                paintObject(painter, block.objects[o], cell.topLeft(), m_selection == Selection{const_cast<Band*>(band), b, o});
        }
        painter.restore();
        // The outline of a selected band is drawn after restore, so the clip does not cut it.
        if (bandSelected) {
            painter.setPen(QPen(QColor(0, 90, 200), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(placed.area.adjusted(0, 0, -1, -1));
        }
    }
}

}  // namespace report
