/*
 * Places items left to right and wraps to a new row when the width runs out. doLayout serves both
 * placing (setGeometry) and measuring (heightForWidth with testOnly), so both follow one wrapping
 * rule. The layout owns its items and deletes them in its destructor.
 */
#include "mainwindow/kit/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) { setContentsMargins(2, 2, 2, 2); }

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop; deleting a QWidgetItem
    // leaves its widget alone.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

void FlowLayout::insertWidget(int index, QWidget* widget)
{
    addChildWidget(widget);
    // The index is clamped: a negative index puts the widget first, one past the end puts it last.
    m_items.insert(qBound(0, index, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) { return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr; }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The minimum is the largest single item's minimum, as when every item has a row to itself.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row as wide as all items: the widest the layout asks for.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Each item adds its spacing, the last one included.
        width += item->sizeHint().width() + m_spacing;
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // Items of a row share its height and are centred in it.
    QList<QPair<QLayoutItem*, QRect>> row;
    auto flushRow = [&] {
        if (!testOnly)
            for (auto& [item, r] : row)
                item->setGeometry(QRect(r.x(), r.y() + (rowHeight - r.height()) / 2, r.width(), r.height()));
        row.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // Wraps when the item would pass the right edge, but never before a row's first item, so
        // an item wider than the area gets a row alone. Example: area x from 2 to 101, items 60
        // wide, spacing 4: the second item would start at 66 and end past 102, so it wraps.
        if (x + hint.width() > area.right() + 1 && x > area.x()) {
            flushRow();
            x = area.x();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_spacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    flushRow();
    // y already includes the top margin; the result is the last row's bottom relative to rect,
    // plus the bottom margin.
    return y + rowHeight - rect.y() + m.bottom();
}
