// The grid's current cell (its column and field, the cell editor opened and closed by code) and
// the cell buttons of columns that have one.
#include "controls/wudlodbgrid.h"
#include "platform/dataset/prompter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

// Maps the view's current cell to an entry of the grid's column list and back, opens and closes
// the cell editor from code, and handles the buttons some columns show in their cells.
// CellButtonRect is where a button lies. paintCellButton draws into that rect, and mousePressEvent
// tests presses against it, so what is drawn and what is pressed agree. pressCellButton moves the
// dataset to the pressed row, makes the cell current and runs OnEditButtonClick. m_syncing is set
// while the current index is changed from code here.
int TCustomWudloDBGrid::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    // m_viewToColumn turns a view column into an index of m_columns; no current cell, or a view
    // column past the map's end, gives -1.
    return current.isValid() && current.column() < int(m_viewToColumn.size()) ? m_viewToColumn[size_t(current.column())] : -1;
}

void TCustomWudloDBGrid::SetSelectedIndex(int index)
{
    if (!m_model || index < 0 || index >= m_columns.Count())
        return;
    const int view = viewColumnOf(m_columns[index]);
    TDataSet* ds = DataSet();
    // The row made current is the dataset's current row; a missing or inactive dataset gives -1,
    // and then nothing changes.
    const int row = ds && ds->Active() ? ds->CurrentRow() : -1;
    if (view < 0 || row < 0 || row >= m_model->rowCount())
        return;
    // m_syncing is raised only around this change of the view's current index and lowered right
    // after.
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(row, view), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

TField* TCustomWudloDBGrid::SelectedField() const
{
    const int index = SelectedIndex();
    return index >= 0 ? m_columns[index].Field() : nullptr;
}

void TCustomWudloDBGrid::SetEditorMode(bool on)
{
    if (on == EditorMode())
        return;
    if (!on) {
        if (QWidget* editor = Editor()) {
            // The editor's value is written to the model before the editor closes, so turning the
            // mode off keeps what was typed.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        return;
    }
    if (currentIndex().isValid())
        edit(currentIndex(), AllEditTriggers, nullptr);
}

QRect TCustomWudloDBGrid::CellButtonRect(const QModelIndex& index) const
{
    const TwudloColumn* column = columnAt(index.column());
    TDataSet* ds = DataSet();
    // The rows read so far are the rows shown: a press or a paint never reads the rest.
    if (!column || !ds || !ds->Active() || index.row() >= ds->RowsLoaded())
        return {};
    const QRect cell = visualRect(index);
    switch (column->ButtonStyle()) {
    case cbsButtonColumn:
        // A button column's button fills the whole cell, one pixel in on every side.
        return cell.adjusted(1, 1, -1, -1);
    case cbsEllipsis: {
        // The ellipsis button shows only on the dataset's current row.
        if (index.row() != ds->CurrentRow())
            return {};
        // The button is as wide as "..." plus 10 pixels but no wider than the cell is tall; with
        // "..." 9 pixels wide in a 24-pixel row, side is min(24, 19) = 19.
        const int side = qMin(cell.height(), fontMetrics().horizontalAdvance(QStringLiteral("...")) + 10);
        // right() is the cell's last pixel, hence the +1: for a cell spanning x 100 to 199 and
        // side 19, the button spans 181 to 199.
        return QRect(cell.right() - side + 1, cell.top(), side, cell.height());
    }
    // cbsAuto columns have no button, so the empty rect below is returned.
    case cbsAuto:
        break;
    }
    return {};
}

bool TCustomWudloDBGrid::pressCellButton(const QModelIndex& index)
{
    TDataSet* ds = DataSet();
    if (!index.isValid() || !ds || !ds->Active())
        return false;
    // SetRecNo counts from 1 while model rows count from 0. A move that fails is shown and still
    // counts as handled, so the view does not act on the press too.
    if (ds->CurrentRow() != index.row() && !RunShowingErrors([&] { ds->SetRecNo(index.row() + 1); }))
        return true;
    if (ds->CurrentRow() != index.row())
        return true;  // a rule kept the row
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    if (OnEditButtonClick)
        RunShowingErrors([this] { OnEditButtonClick(*this); });
    return true;
}

void TCustomWudloDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex pressed = indexAt(event->position().toPoint());
    // While an editor is open, presses go straight to the view.
    if (event->button() == Qt::LeftButton && pressed.isValid() && state() != EditingState) {
        const QRect button = CellButtonRect(pressed);
        // A press outside the button, or one pressCellButton declines, goes on to the check box
        // test and the view.
        if (button.contains(event->position().toPoint()) && pressCellButton(pressed)) {
            event->accept();
            return;
        }
        // A press on a check box is taken by the box; its cell becomes the current one first,
        // as any cell clicked does.
        if ((model()->flags(pressed) & Qt::ItemIsUserCheckable) && currentIndex() != pressed)
            selectionModel()->setCurrentIndex(pressed, QItemSelectionModel::ClearAndSelect);
    }
    QTableView::mousePressEvent(event);
}

void TCustomWudloDBGrid::paintCellButton(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                         const TwudloColumn& column)
{
    const QRect rect = CellButtonRect(index);
    // An empty rect means no button on this cell, such as an ellipsis column on a row that is not
    // current.
    if (rect.isEmpty())
        return;
    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = rect;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (column.ButtonStyle() == cbsEllipsis)
        button.text = QStringLiteral("...");
    else
        button.text = option.text.isEmpty() ? index.data(Qt::DisplayRole).toString() : option.text;
    style()->drawControl(QStyle::CE_PushButton, &button, painter, this);
}
