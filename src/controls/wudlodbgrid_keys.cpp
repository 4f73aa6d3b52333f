// How keys and the mouse move through the data grid: Insert, Ctrl+Delete, Esc and Enter on the
// row, Down and Tab past the last row starting a new one, typing into an empty grid.
#include "controls/wudlodbgrid.h"

#include "platform/dataset/prompter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {
// The current row is the dataset's last, all of it read.
bool onLastRow(const TDataSet& ds) { return ds.CurrentRow() >= ds.RowsLoaded() - 1 && ds.CurrentRow() == ds.RecordCount() - 1; }

// Shift+Tab: the window system's back-tab, or Tab with Shift.
bool isBackTab(int key, Qt::KeyboardModifiers mods)
{
    return key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & Qt::ShiftModifier));
}
}  // namespace

void TCustomWudloDBGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (insertBlockedOnEmpty()) {
        // An empty grid that may not insert takes no key at all; Tab and Shift+Tab go on to the
        // next control and the one before.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            event->ignore();
        else
            event->accept();
        return;
    }
    if (QWidget* editor = Editor(); editor && !editor->isEnabled()) {
        const QString text = event->text();
        if (key == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint())) {
            event->accept();
            return;
        }
    }
    TDataSet* ds = DataSet();
    const bool active = ds && ds->Active();
    switch (key) {
    case Qt::Key_Delete:
        if (mods == Qt::ControlModifier && state() != EditingState) {
            event->accept();
            deleteCurrentRow();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier) {
            event->accept();
            if (canInsert())
                RunShowingErrors([ds] { ds->Insert(); });
            return;
        }
        break;
    case Qt::Key_Down:
        if (mods == Qt::NoModifier && active && state() != EditingState && (ds->IsEmpty() || onLastRow(*ds))) {
            event->accept();
            if (canInsert() && !untouchedNewRow())
                RunShowingErrors([ds] { ds->Append(); });
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (state() == EditingState)
            break;
        // Tab at the last cell: the row is stored and a new one started where rows may be added;
        // with nothing more to add the focus goes on to the next control. A row that can't be
        // stored keeps the focus, with what was typed.
        if (!isBackTab(key, mods) && mods == Qt::NoModifier && atLastCell()) {
            event->accept();
            const QModelIndex before = currentIndex();
            const QModelIndex next = nextRowByTab();
            if (next.isValid() && next != before)
                setCurrentIndex(next);
            else if (rowLeavable())
                event->ignore();
            return;
        }
        // Shift+Tab at the first cell: back to the control before, the row stored first.
        if (isBackTab(key, mods) && atFirstCell()) {
            event->accept();
            if (storeRowToLeave())
                event->ignore();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (active && state() != EditingState && (ds->State() == dsEdit || ds->State() == dsInsert)) {
            event->accept();
            cancelRow();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() == EditingState) {
            // The editor's Enter reaches the grid before the editor closes (its close is queued):
            // the row is posted now, with the editor's value, and the close does not post again.
            // A write-only editor writes nothing into the row: it hands its text over first.
            if (QWidget* editor = Editor(); editor && writeOnlyEditor())
                commitData(editor);
            QTableView::keyPressEvent(event);
            m_postedOnEnter = true;
            postIfEditing();
            return;
        }
        if (mods == Qt::ControlModifier) {
            const TwudloColumn* column = columnAt(currentIndex().column());
            if (column && column->ButtonStyle() != cbsAuto) {
                event->accept();
                pressCellButton(currentIndex());
                return;
            }
        }
        QTableView::keyPressEvent(event);
        postIfEditing();
        return;
    default: {
        const QString text = event->text();
        if (active && ds->IsEmpty() && !text.isEmpty() && text.at(0).isPrint() &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            // Typing into an empty grid starts a new row.
            if (canInsert() && RunShowingErrors([ds] { ds->Append(); }) && currentIndex().isValid())
                edit(currentIndex(), AnyKeyPressed, event);
            return;
        }
        break;
    }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TCustomWudloDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab and Shift+Tab out of a cell's editor: at the grid's ends, with nothing more to add,
    // the editor closes and the focus goes on to the next control or the one before.
    if (cursorAction == MoveNext && !(modifiers & Qt::ShiftModifier) && atLastCell()) {
        const QModelIndex before = currentIndex();
        const QModelIndex next = nextRowByTab();
        if ((next.isValid() && next != before) || !rowLeavable())
            return next;
        leaveByTab(true);
        return {};
    }
    if (cursorAction == MovePrevious && atFirstCell()) {
        if (storeRowToLeave())
            leaveByTab(false);
        return {};
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TCustomWudloDBGrid::leaveByTab(bool forward)
{
    // Once the editor has closed: the grid's own Tab then finds nothing more to do.
    QMetaObject::invokeMethod(
        this,
        [grid = QPointer<TCustomWudloDBGrid>(this), forward] {
            if (grid && grid->hasFocus())
                forward ? grid->focusNextChild() : grid->focusPreviousChild();
        },
        Qt::QueuedConnection);
}

bool TCustomWudloDBGrid::rowLeavable() const
{
    const TDataSet* ds = DataSet();
    return !ds || !ds->Active() || ds->State() == dsBrowse || untouchedNewRow();
}

bool TCustomWudloDBGrid::storeRowToLeave()
{
    TDataSet* ds = DataSet();
    if (rowLeavable())
        return true;
    return RunShowingErrors([ds] { ds->Post(); }) && !ds->PostFailed() && ds->State() == dsBrowse;
}

bool TCustomWudloDBGrid::atFirstCell() const
{
    const TDataSet* ds = DataSet();
    const QModelIndex current = currentIndex();
    return m_options.testFlag(dgTabs) && ds && ds->Active() && current.isValid() && current.row() == 0 && ds->CurrentRow() == 0 &&
           horizontalHeader()->visualIndex(current.column()) == firstVisibleViewColumn();
}

bool TCustomWudloDBGrid::atLastCell() const
{
    const TDataSet* ds = DataSet();
    const QModelIndex current = currentIndex();
    return m_options.testFlag(dgTabs) && ds && ds->Active() && current.isValid() && current.row() == ds->CurrentRow() &&
           horizontalHeader()->visualIndex(current.column()) == lastVisibleViewColumn() && onLastRow(*ds);
}

int TCustomWudloDBGrid::lastVisibleViewColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            return visual;
    return -1;
}

int TCustomWudloDBGrid::firstVisibleViewColumn() const
{
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            return visual;
    return -1;
}

QModelIndex TCustomWudloDBGrid::nextRowByTab()
{
    TDataSet* ds = DataSet();
    const QModelIndex current = currentIndex();
    // An untouched new row is where the next row would start: nothing to store, none to add.
    if (untouchedNewRow())
        return current;
    if (ds->State() == dsEdit || ds->State() == dsInsert) {
        // A row that can't be stored stays, with what was typed, for the user to mend.
        if (!RunShowingErrors([ds] { ds->Post(); }) || ds->PostFailed() || ds->State() != dsBrowse)
            return current;
    }
    if (!canInsert() || !RunShowingErrors([ds] { ds->Append(); }) || ds->State() != dsInsert)
        return model()->index(ds->CurrentRow(), current.column());
    const int first = horizontalHeader()->logicalIndex(firstVisibleViewColumn());
    return model()->index(ds->CurrentRow(), first);
}

void TCustomWudloDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick && indexAt(event->position().toPoint()).isValid())
        RunShowingErrors([this] { OnDblClick(*this); });
}
