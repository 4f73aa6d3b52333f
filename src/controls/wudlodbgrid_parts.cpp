// The grid's parts: its columns, the model that shows a column's field, the title bar and the
// row indicator.
#include "controls/wudlodbgrid.h"

#include "platform/i18n/windowtext.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

// ---------------------------------------------------------------- columns

void TwudloColumn::changed(bool layout) { m_owner->changed(layout); }
// Holds the grid's columns, the model that shows their fields, and the title and indicator
// headers. Each column setter stores its value and reports to the owning list, which passes the
// change to the grid unless an update is under way; the flag says whether the layout changed. The
// list starts with default columns, which the first column the program adds replaces.
// TwudloGridModel asks the grid for the column of each view column to give alignment, check boxes
// for boolean fields, titles and images, and to hide write-only values. TitleWidth and shownWidth
// size a column so its title, image and sort marker fit, and the two header views paint the sort
// marker and the row marks.
void TwudloColumn::SetFieldName(const QString& name)
{
    m_fieldName = name;
    changed(true);
}
void TwudloColumn::SetTitle(const QString& title)
{
    m_title = title;
    changed(false);
}
void TwudloColumn::SetWidth(int width)
{
    m_width = width;
    changed(false);
}
void TwudloColumn::SetVisible(bool visible)
{
    m_visible = visible;
    changed(false);
}
void TwudloColumn::SetFontColor(const QColor& color)
{
    m_fontColor = color;
    changed(false);
}
void TwudloColumn::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed(false);
}
void TwudloColumn::SetTitleImageIndex(int index)
{
    m_titleImageIndex = index;
    changed(false);
}
void TwudloColumn::SetSortMarker(TSortMarker marker)
{
    m_sortMarker = marker;
    changed(false);
}
void TwudloColumn::SetSortPosition(int position)
{
    m_sortPosition = position;
    changed(false);
}
void TwudloColumn::SetButtonStyle(TColumnButtonStyle style)
{
    m_buttonStyle = style;
    changed(false);
}
void TwudloColumn::SetWriteOnly(bool writeOnly)
{
    m_writeOnly = writeOnly;
    changed(false);
}
// Position in the owning list, found by a linear search; -1 if the list does not hold it.
int TwudloColumn::Index() const { return m_owner->IndexOf(this); }

QStringList TwudloColumn::PickList() const
{
    TField* f = Field();
    // A column without a field, or whose field is not a lookup, uses its own pick list.
    if (!f || f->FieldKind() != fkLookup)
        return m_pickList;
    // The lookup list's values, in its order, read without moving its cursor.
    QStringList values;
    TDataSet* lookup = f->LookupDataSet;
    // With no active lookup dataset, or no field named by LookupResultField, the list comes back
    // empty.
    TField* result = lookup && lookup->Active() ? lookup->FindField(f->LookupResultField) : nullptr;
    if (result)
        for (int row = 0; row < lookup->RecordCount(); ++row)
            values << lookup->RowValue(row, *result).toString();
    return values;
}

bool TwudloColumn::PickListStored() const
{
    TField* f = Field();
    // True only for a non-empty list of the column's own on a field that is not a lookup; Assign
    // drops any other list.
    return !m_pickList.isEmpty() && !(f && f->FieldKind() == fkLookup);
}

TField* TwudloColumn::Field() const
{
    TDataSet* ds = m_owner->Grid()->DataSet();
    // The field is found by name on every call, so it follows the grid's dataset as it is now; no
    // dataset or no such field gives null.
    return ds ? ds->FindField(m_fieldName) : nullptr;
}

// Titles are written in the code; shown, they are in the interface language.
QString TwudloColumn::DisplayTitle() const
{
    // The column's own title wins over the field's display name, which wins over the bare field
    // name; only the first two go through WindowText.
    if (!m_title.isEmpty())
        return WindowText(m_title);
    TField* f = Field();
    return f ? WindowText(f->DisplayName()) : m_fieldName;
}

TwudloColumn& TwudloDBGridColumns::Add()
{
    // While the grid builds its defaults, m_buildingDefaults keeps each default Add from clearing
    // the ones before it.
    if (m_default && (!m_grid || !m_grid->m_buildingDefaults)) {
        m_items.clear();  // the first column of the program's own replaces the default ones
        m_default = false;
    }
    m_items.push_back(std::unique_ptr<TwudloColumn>(new TwudloColumn(this)));
    changed(true);
    return *m_items.back();
}

TwudloColumn& TwudloDBGridColumns::Add(const QString& fieldName, const QString& title, int width)
{
    // m_updating silences the inner Add's change call, so the grid hears one layout change, after
    // the fields are set.
    ++m_updating;
    TwudloColumn& c = Add();
    c.m_fieldName = fieldName;
    c.m_title = title;
    c.m_width = width;
    --m_updating;
    changed(true);
    return c;
}

void TwudloDBGridColumns::Clear()
{
    m_items.clear();
    // The empty list counts as default again; changed never clears this flag while the list is
    // empty.
    m_default = true;
    changed(true);
}

void TwudloDBGridColumns::Move(int from, int to)
{
    // Equal or out-of-range positions do nothing. Example: Move(0, 2) on A,B,C takes A out,
    // leaving B,C, and inserts it at 2, giving B,C,A.
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count())
        return;
    auto item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    changed(true);
    if (m_grid)
        m_grid->columnMoved(from, to);
}

void TwudloDBGridColumns::Assign(const TwudloDBGridColumns& other)
{
    if (&other == this)
        return;
    ++m_updating;
    m_items.clear();
    for (const auto& src : other.m_items) {
        auto c = std::unique_ptr<TwudloColumn>(new TwudloColumn(this));
        *c = *src;
        c->m_owner = this;
        if (!src->PickListStored())
            c->m_pickList.clear();
        m_items.push_back(std::move(c));
    }
    --m_updating;
    // The copy stays default only if the source was default and empty.
    m_default = other.m_default && other.m_items.empty();
    changed(true);
}

int TwudloDBGridColumns::IndexOf(const TwudloColumn* column) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[size_t(i)].get() == column)
            return i;
    return -1;
}

TwudloColumn* TwudloDBGridColumns::ColumnByFieldName(const QString& fieldName) const
{
    for (const auto& c : m_items)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TwudloDBGridColumns::changed(bool layout)
{
    if (m_updating)
        return;
    // Any layout change on a non-empty list makes its columns the program's own.
    if (layout && !m_items.empty())
        m_default = false;
    if (m_grid)
        m_grid->columnsChanged(layout);
}

// ---------------------------------------------------------------- model

TwudloGridModel::TwudloGridModel(TDataSource& source, TCustomWudloDBGrid* grid) : TDataSetModel(source, grid), m_grid(grid) {}

bool TwudloGridModel::isCheckColumn(int column) const
{
    const TField* f = fieldAt(column);
    // A boolean field makes a check-box column.
    return f && f->DataType() == ftBoolean;
}

bool TwudloGridModel::isWriteOnlyColumn(int column) const
{
    const TwudloColumn* c = m_grid->columnAt(column);
    return c && c->WriteOnly();
}

QVariant TwudloGridModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        // A column with an alignment of its own is also centred vertically; otherwise the dataset
        // model's alignment applies.
        if (TwudloColumn* c = m_grid->columnAt(index.column()); c && c->Alignment())
            return QVariant::fromValue(c->Alignment() | Qt::AlignVCenter);
    }
    // Nothing of the row, in any role.
    if (isWriteOnlyColumn(index.column()))
        return QVariant();
    if (isCheckColumn(index.column())) {
        // A yes/no value is a check box: no text, and Null shows as No.
        if (role == Qt::DisplayRole)
            return QVariant();
        if (role == Qt::CheckStateRole) {
            const QVariant value = TDataSetModel::data(index, Qt::EditRole);
            return value.isValid() && !value.isNull() && value.toBool() ? Qt::Checked : Qt::Unchecked;
        }
    }
    return TDataSetModel::data(index, role);
}

QVariant TwudloGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    TwudloColumn* c = m_grid->columnAt(section);
    switch (role) {
    // For example "Sales|Net" shows as two lines, Sales above Net.
    case Qt::DisplayRole:
        // "Group|Title": the group caption stands over the column's own title.
        return c ? QVariant(c->DisplayTitle().replace(QLatin1Char('|'), QLatin1Char('\n')))
                 : TDataSetModel::headerData(section, orientation, role);
    case Qt::DecorationRole:
        // An image index outside TitleImages gives no image.
        if (c && c->TitleImageIndex() >= 0 && c->TitleImageIndex() < m_grid->TitleImages.size())
            return m_grid->TitleImages.at(c->TitleImageIndex());
        return QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignCenter);
    default:
        return TDataSetModel::headerData(section, orientation, role);
    }
}

Qt::ItemFlags TwudloGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = TDataSetModel::flags(index);
    TwudloColumn* c = m_grid->columnAt(index.column());
    // Typed into while the dataset could take a change of the row, field or none.
    if (c && c->WriteOnly()) {
        const TDataSet* ds = dataSet();
        f = (ds && ds->Active() && ds->CanModify() && !ds->IsEmpty()) ? f | Qt::ItemIsEditable : f & ~Qt::ItemIsEditable;
    }
    // These then take editing away, whatever the write-only rule allowed.
    if ((c && c->ReadOnly()) || m_grid->ReadOnly() || !m_grid->Options().testFlag(dgEditing))
        f &= ~Qt::ItemIsEditable;
    // A yes/no cell is edited by its check box, never by a text editor.
    if (isCheckColumn(index.column()) && (f & Qt::ItemIsEditable))
        f = (f & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable;
    return f;
}

bool TwudloGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (isWriteOnlyColumn(index.column()))
        return false;  // its editor hands its text to the grid instead
    // Roles other than the check state go to the dataset model unchanged.
    if (role != Qt::CheckStateRole)
        return TDataSetModel::setData(index, value, role);
    // A check state is taken only for an editable check column whose toggle the grid allows.
    if (!isCheckColumn(index.column()) || !(flags(index) & Qt::ItemIsUserCheckable) || !m_grid->checkToggleAllowed(index))
        return false;
    // The check state is written as a bool in the edit role: Checked gives true, anything else
    // false.
    if (!TDataSetModel::setData(index, value.toInt() == Qt::Checked, Qt::EditRole))
        return false;
    // m_rowTyped is set only after a toggle has been written.
    m_grid->m_rowTyped = true;
    return true;
}

// ---------------------------------------------------------------- headers

int TCustomWudloDBGrid::TitleWidth(const TwudloColumn& column) const
{
    // With titles hidden, a title needs no room.
    if (!m_options.testFlag(dgTitles))
        return 0;
    const QHeaderView* header = horizontalHeader();
    const QFontMetrics fm = header->fontMetrics();
    int widest = 0;
    // Each line of a "Group|Title" title is measured trimmed, and the widest counts.
    for (const QString& line : column.DisplayTitle().split(QLatin1Char('|')))
        widest = qMax(widest, fm.horizontalAdvance(line.trimmed()));
    if (widest == 0)
        return 0;
    // The style's margins on both sides, the section's lines and a pixel of room for a bold face.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // For a widest line of 60 and a margin of 4: 60 + 8 + 4 = 72.
    int width = widest + 2 * margin + 4;
    if (column.TitleImageIndex() >= 0 && column.TitleImageIndex() < TitleImages.size())
        width += header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header) + margin;
    if (column.SortMarker() != smNone) {
        const QString number = SortMarkerText(column.Index());
        // The sort marker adds its 7-pixel triangle and 4 pixels, plus the position number and a
        // 2-pixel gap; with a number 7 wide: 72 + 11 + 9 = 92.
        width += 7 + 4 + (number.isEmpty() ? 0 : fm.horizontalAdvance(number) + 2);
    }
    // No narrower than the header's own measure of the title (its style's font and padding).
    const int view = viewColumnOf(column);
    if (view >= 0 && model() && view < model()->columnCount())
        width = qMax(width, header->sectionSizeHint(view));
    return width;
}

int TCustomWudloDBGrid::shownWidth(const TwudloColumn& column, int width) const
{
    // The title width is a floor, MaxWidth then caps it and MinWidth then raises it, so MinWidth
    // wins any clash. With width 50, title 72, max 60 and no min: 72, then 60.
    width = qMax(width, TitleWidth(column));
    if (column.MaxWidth() > 0)
        width = qMin(width, column.MaxWidth());
    if (column.MinWidth() > 0)
        width = qMax(width, column.MinWidth());
    return width;
}

TwudloGridHeader::TwudloGridHeader(TCustomWudloDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
    setSectionsClickable(true);
    setDefaultAlignment(Qt::AlignCenter);
}

void TwudloGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    // The base section is painted between save and restore, so its pen and brush do not reach the
    // marker.
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    TwudloColumn* c = m_grid->columnAt(logicalIndex);
    if (!c || c->SortMarker() == smNone)
        return;
    // The marker: a small triangle at the right edge, the sort position beside it.
    const QString number = m_grid->SortMarkerText(c->Index());
    // The marker takes the button text colour with title buttons on, the mid colour otherwise.
    const QColor color = m_grid->TitleButtons ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid);
    const int size = 7;
    const QFontMetrics fm(font());
    const int numberWidth = number.isEmpty() ? 0 : fm.horizontalAdvance(number) + 2;
    const int right = rect.right() - 4;
    const int cy = rect.center().y();
    // The triangle stands left of the number, 4 pixels in from the right edge: with right() 200,
    // size 7 and numberWidth 9, left = 196 - 7 - 9 = 180.
    const int left = right - size - numberWidth;
    QPainterPath path;
    // smUp points upward, base at the bottom; any other marker points down.
    if (c->SortMarker() == smUp) {
        path.moveTo(left, cy + size / 2);
        path.lineTo(left + size, cy + size / 2);
        path.lineTo(left + size / 2.0, cy - size / 2);
    } else {
        path.moveTo(left, cy - size / 2);
        path.lineTo(left + size, cy - size / 2);
        path.lineTo(left + size / 2.0, cy + size / 2);
    }
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, color);
    if (!number.isEmpty()) {
        painter->setPen(color);
        painter->drawText(QRect(left + size + 2, rect.top(), numberWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          number);
    }
    painter->restore();
}

TwudloGridIndicator::TwudloGridIndicator(TCustomWudloDBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    // A fixed 14-pixel strip holds the row marks.
    setFixedWidth(14);
}

void TwudloGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    TDataSet* ds = m_grid->DataSet();
    if (!ds || !ds->Active())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::ButtonText);
    const QPoint c = rect.center();
    // In tick mode every row the grid paints as selected gets a tick; otherwise only the current
    // row gets a mark.
    if (m_grid->indicatorTicks()) {
        if (m_grid->rowPaintedSelected(logicalIndex, false)) {
            painter->setPen(QPen(color, 2));
            painter->drawPolyline(
                QPolygon({QPoint(c.x() - 4, c.y()), QPoint(c.x() - 1, c.y() + 3), QPoint(c.x() + 4, c.y() - 3)}));
        }
    } else if (logicalIndex == ds->CurrentRow()) {
        painter->setPen(color);
        if (ds->State() == dsEdit) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("I"));
        } else if (ds->State() == dsInsert) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else {
            QPainterPath arrow;
            arrow.moveTo(c.x() - 2, c.y() - 4);
            arrow.lineTo(c.x() + 3, c.y());
            arrow.lineTo(c.x() - 2, c.y() + 4);
            arrow.closeSubpath();
            painter->fillPath(arrow, color);
        }
    }
    painter->restore();
}
