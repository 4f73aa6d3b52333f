/*
 * Builds and tunes the pages' grids. CardGrid fixes the shared options, and the column helpers
 * size columns from the grid's font metrics. SelectedIndex and SetSelectedIndex translate between
 * an index in the grid's columns and the view column that shows it. ItalicAuditColumn and
 * TGridColumnButton hook onto the grid's OnGetCellProps and OnDrawColumnCell handlers, running any
 * handler set before theirs first, so several helpers can stack on one grid. The button is a
 * QObject child of the grid, paints itself inside the current cell, and catches clicks and
 * Ctrl+Enter through event filters.
 */
#include "mainwindow/kit/grids.h"

#include "core/valuehelpers.h"
#include "mainwindow/kit/fieldwidgets.h"

#include "platform/dataset/prompter.h"
#include "platform/errors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
// Width in pixels of the column button at the cell's right edge; ButtonRect and draw both use it,
// so the spot that reacts to a click matches the spot painted.
const int ButtonWidth = 18;
}

TwudloDBGrid* CardGrid(QWidget* parent, const char* name, bool plain)
{
    auto* grid = Named(new TwudloDBGrid(parent), name);
    TDBGridOptions options = dgEditing | dgTitles | dgColumnResize | dgRowLines | dgTabs | dgAlwaysShowSelection |
                             dgConfirmDelete | dgDisableInsert | dgDisableDelete;
    // A plain grid keeps the shared options but has no indicator column and no column lines.
    if (!plain)
        options |= dgIndicator | dgColLines;
    grid->SetOptions(options);
    return grid;
}

TwudloColumn& AddCardColumn(TCustomWudloDBGrid& grid, const QString& field, const QString& title, int width, bool readOnly)
{
    TwudloColumn& column = grid.Columns().Add(field, title, width);
    column.SetReadOnly(readOnly);
    return column;
}

TwudloColumn& AddCardDateColumn(TCustomWudloDBGrid& grid, const QString& field, const QString& title, int width, bool withTime)
{
    // The widest day and month of the year, as the locale writes them.
    const QDateTime sample(QDate(2000, 12, 28), QTime(23, 58, 58));
    const QString text = withTime ? DateTimeToStr(sample) : ShortDateText(sample);
    // Adds a 12 pixel margin to the sample's width, and the caller's width wins when it is larger:
    // an 88 pixel text with width 80 gives 100, while width 120 stays 120.
    return AddCardColumn(grid, field, title, qMax(width, grid.fontMetrics().horizontalAdvance(text) + 12));
}

void WidenColumnToTexts(TCustomWudloDBGrid& grid, const QString& field, const QStringList& texts)
{
    TwudloColumn* column = grid.Columns().ColumnByFieldName(field);
    // A field with no column changes nothing.
    if (!column)
        return;
    int widest = 0;
    for (const QString& text : texts)
        widest = qMax(widest, grid.fontMetrics().horizontalAdvance(text));
    // Uses the same 12 pixel margin: a widest text of 150 widens a 140 column to 162, but a 170
    // column stays as it is.
    if (widest + 12 > column->Width())
        column->SetWidth(widest + 12);
}

int SelectedIndex(const TCustomWudloDBGrid& grid)
{
    const QModelIndex current = grid.currentIndex();
    // A current cell whose view column maps to no grid column gives -1, the same as having no
    // current cell.
    const TwudloColumn* column = current.isValid() ? grid.columnAt(current.column()) : nullptr;
    return column ? column->Index() : -1;
}

void SetSelectedIndex(TCustomWudloDBGrid& grid, int columnIndex)
{
    TDataSet* ds = grid.DataSet();
    // Leaves the current cell alone when there is no model, no dataset, an inactive dataset, no
    // current row, or an index outside the grid's columns.
    if (!grid.model() || !ds || !ds->Active() || ds->CurrentRow() < 0 || columnIndex < 0 || columnIndex >= grid.Columns().Count())
        return;
    // A column in the grid's list that the view does not show has no view column (negative), and
    // nothing changes.
    const int viewColumn = grid.viewColumnOf(grid.Columns()[columnIndex]);
    if (viewColumn < 0)
        return;
    // The row is the dataset's current row, so only the column moves and the record stays the
    // same.
    grid.setCurrentIndex(grid.model()->index(ds->CurrentRow(), viewColumn));
}

void OpenCellEditor(TCustomWudloDBGrid& grid)
{
    // Does nothing without a current cell or while an editor is already open; the cast calls
    // QAbstractItemView's edit(index) overload.
    if (grid.currentIndex().isValid() && !grid.Editor())
        static_cast<QAbstractItemView&>(grid).edit(grid.currentIndex());
}

void ItalicAuditColumn(TCustomWudloDBGrid& grid)
{
    // Keeps a copy of the earlier handler and calls it first, so formatting set before is kept and
    // this one only adds the italics.
    const auto previous = grid.OnGetCellProps;
    grid.OnGetCellProps = [previous](TCustomWudloDBGrid& sender, TField* field, QFont& font, QColor& background,
                                     QColor& foreground) {
        if (previous)
            previous(sender, field, font, background, foreground);
        if (field && field->FieldName() == QLatin1String("clcLog"))
            font.setItalic(true);
    };
}

// ---------------------------------------------------------------- the column's button

TGridColumnButton::TGridColumnButton(TCustomWudloDBGrid& grid, const QString& fieldName, std::function<void()> action)
    : QObject(&grid), m_grid(&grid), m_fieldName(fieldName), m_action(std::move(action))
{
    // Chains onto the earlier draw handler in the same way; the lambda captures this, and the
    // button is deleted along with the grid that owns it.
    const auto previous = grid.OnDrawColumnCell;
    grid.OnDrawColumnCell = [this, previous](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                             TwudloColumn& column, const TGridDrawState& state) {
        if (previous)
            previous(sender, canvas, rect, dataCol, column, state);
        // Field names are compared case-insensitively; draw itself skips every row but the current
        // one.
        if (column.FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0)
            draw(canvas, rect, state.current);
    };
    // Two filters: key presses reach the grid itself, while mouse presses reach its viewport.
    grid.installEventFilter(this);
    grid.viewport()->installEventFilter(this);
}

void TGridColumnButton::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // Repaints right away so the button is redrawn as enabled or disabled; m_grid is a QPointer
    // and is null once the grid is gone.
    if (m_grid)
        m_grid->viewport()->update();
}

QRect TGridColumnButton::ButtonRect() const
{
    TDataSet* ds = m_grid ? m_grid->DataSet() : nullptr;
    const TwudloColumn* column = m_grid ? m_grid->Columns().ColumnByFieldName(m_fieldName) : nullptr;
    // An empty rectangle contains no point, so a press there goes on to the grid as usual.
    if (!ds || !ds->Active() || ds->CurrentRow() < 0 || !column || !m_grid->model())
        return {};
    const int viewColumn = m_grid->viewColumnOf(*column);
    if (viewColumn < 0)
        return {};
    const QRect cell = m_grid->visualRect(m_grid->model()->index(ds->CurrentRow(), viewColumn));
    // The rightmost ButtonWidth pixels of the cell: a cell whose right edge is 199 gives a button
    // from 182 to 199.
    return QRect(cell.right() - ButtonWidth + 1, cell.top(), ButtonWidth, cell.height());
}

void TGridColumnButton::draw(QPainter& canvas, const QRect& cell, bool current) const
{
    // Only the current row's cell gets the button.
    if (!current || !m_grid)
        return;
    QStyleOptionButton option;
    option.initFrom(m_grid);
    option.rect = QRect(cell.right() - ButtonWidth + 1, cell.top(), ButtonWidth, cell.height());
    option.text = QStringLiteral("…");
    // Drawn disabled when the button is disabled or the grid is read-only, matching the cases in
    // which Click does nothing.
    const bool usable = m_enabled && !m_grid->ReadOnly();
    option.state = QStyle::State_Raised | (usable ? QStyle::State_Enabled : QStyle::State_None);
    m_grid->style()->drawControl(QStyle::CE_PushButton, &option, &canvas, m_grid);
}

void TGridColumnButton::Click()
{
    // A grid locked read-only (an issued repair) opens no book either.
    if (m_grid && m_grid->ReadOnly())
        return;
    // A button built with an empty action does nothing when clicked.
    if (m_enabled && m_action)
        m_action();
}

bool TGridColumnButton::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the grid is being destroyed its viewport still sends events here,
    // and the grid must not be touched then.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::KeyPress)
        return false;
    // Once the grid has been destroyed the QPointer is null and events pass through.
    if (!m_grid)
        return false;
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left press inside the button counts; returning true keeps that press from
        // reaching the grid.
        if (mouse->button() == Qt::LeftButton && ButtonRect().contains(mouse->position().toPoint())) {
            Click();
            return true;
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Either Return or the keypad's Enter counts, but only with Ctrl held and only while the
        // current cell is in the button's column.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const TwudloColumn* column =
            m_grid->currentIndex().isValid() ? m_grid->columnAt(m_grid->currentIndex().column()) : nullptr;
        if (enter && (key->modifiers() & Qt::ControlModifier) && column &&
            column->FieldName().compare(m_fieldName, Qt::CaseInsensitive) == 0) {
            Click();
            return true;
        }
    }
    // Every other event goes on to the grid unchanged.
    return false;
}
