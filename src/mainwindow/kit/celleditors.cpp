// Cell editors of the card's grids and the delegate that lends them to a grid's cells.
#include "mainwindow/kit/celleditors.h"

#include "controls/wudlodbgrid.h"
#include "platform/dataset/query.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>

namespace {
// A cell editor takes exactly the cell's rectangle, however low the grid's rows are.
void fitForCells(TwudloCustomDBLookupEdit& editor)
{
    // Without lifting the layout's size constraint and the minimum size, the editor would keep its
    // own minimum height and overflow rows lower than it.
    if (editor.layout())
        editor.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    editor.setMinimumSize(0, 0);
}

// Focus changes that are not the user entering or leaving the editor.
bool passingFocus(const QFocusEvent* event)
{
    // Switching windows or opening the drop-down list moves focus away and back without the user
    // leaving the cell, so these reasons are ignored and the value list is not closed and
    // reopened.
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}
}  // namespace

// ---------------------------------------------------------------- the link to the grid

TGridCellEditorLink::TGridCellEditorLink(TwudloCustomDBLookupEdit& editor)
    : QObject(&editor), m_editor(editor), m_home(editor.parentWidget())
{
    // The link watches the editor's text part, not the editor itself. The editor's parent at this
    // moment becomes the home it returns to.
    editor.Edit()->installEventFilter(this);
}

TGridCellEditorLink::~TGridCellEditorLink()
{
    if (QWidget* edit = m_editor.Edit())
        edit->removeEventFilter(this);
    disconnect(m_gridGone);
}

void TGridCellEditorLink::SetGrid(QObject* grid)
{
    // Only one destroyed-connection exists at a time: the previous grid's is dropped before the
    // new one is made.
    if (m_grid)
        disconnect(m_gridGone);
    m_grid = qobject_cast<TCustomWudloDBGrid*>(grid);
    if (m_grid) {
        // A grid that goes while it holds the editor gives it back first.
        m_gridGone = connect(m_grid, &QObject::destroyed, this, [this] {
            // If the editor is already home because destroyEditor ran first, there is nothing to
            // give back.
            if (m_editor.parentWidget() == m_home)
                return;
            m_editor.hide();
            if (m_home)
                m_editor.setParent(m_home);
            else
                m_editor.deleteLater();  // its home went first: nobody would free it
        });
    }
    // With a null or non-grid argument, m_grid is null and Place does nothing.
    Place();
}

void TGridCellEditorLink::SetPos(int col, int row)
{
    m_col = col;
    m_row = row;
    Place();
}

void TGridCellEditorLink::Place()
{
    if (!m_grid || m_col < 0 || m_row < 0)
        return;
    // Example: a column at x 120 with width 80 and a row at y 40 with height 20, with grid lines
    // shown, gives the geometry (120, 40, 79, 19), so the grid's line stays visible.
    const int line = m_grid->showGrid() ? 1 : 0;
    m_editor.setGeometry(m_grid->columnViewportPosition(m_col), m_grid->rowViewportPosition(m_row),
                         m_grid->columnWidth(m_col) - line, m_grid->rowHeight(m_row) - line);
}

void TGridCellEditorLink::LeaveEditorMode(QAbstractItemDelegate::EndEditHint hint)
{
    // This acts only while the grid's current editor is this one; otherwise the cell already
    // closed.
    if (!m_grid || m_grid->Editor() != &m_editor || !m_grid->model())
        return;
    QAbstractItemDelegate* host = m_grid->itemDelegateForIndex(m_grid->model()->index(m_row, m_col));
    if (!host)
        return;
    // The commit comes before the close. The value is written by the editor itself, since
    // setModelData skips linked editors, and closing then leads the view to destroyEditor.
    emit host->commitData(&m_editor);
    emit host->closeEditor(&m_editor, hint);
}

void TGridCellEditorLink::CellEditStarted()
{
    // The grid passes the key that opened the editor on at once; later keys are typed into it.
    m_firstCharPending = true;
    // The zero-delay timer keeps the flag up only for the key the grid forwards in the same
    // event-loop pass, right after opening the editor.
    QTimer::singleShot(0, this, [this] { m_firstCharPending = false; });
}

bool TGridCellEditorLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_editor.Edit())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        // m_entered makes the enter and exit call-backs alternate, so a second FocusIn without a
        // FocusOut does not reopen the value list.
        if (!m_entered && !passingFocus(static_cast<QFocusEvent*>(event))) {
            m_entered = true;
            if (OnEnterEditor)
                OnEnterEditor();
        }
        break;
    case QEvent::FocusOut:
        if (m_entered && !passingFocus(static_cast<QFocusEvent*>(event))) {
            m_entered = false;
            if (OnExitEditor)
                OnExitEditor();
        }
        break;
    default:
        break;
    }
    // Focus and other events are always passed on, so the text part still receives them.
    return false;
}

bool TGridCellEditorLink::handleKey(QKeyEvent* event)
{
    // Any key clears the flag, even outside a cell; a non-printable key clears it without calling
    // OnFirstChar.
    if (m_firstCharPending) {
        m_firstCharPending = false;
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).isPrint() && OnFirstChar)
            OnFirstChar();
    }
    const bool inCell = m_grid && m_grid->Editor() == &m_editor;
    // Outside a cell, or with the drop-down open, keys reach the editor unchanged, so the list can
    // use Enter and the arrows.
    if (!inCell || m_editor.IsPopupVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The editor takes its Enter first (the typed text is done), then the grid leaves the cell.
        m_editor.Edit()->event(event);
        LeaveEditorMode(QAbstractItemDelegate::SubmitModelCache);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // The grid may close the editor or be destroyed while it handles the key. Closing sets
        // m_grid to null through destroyEditor, so the guarded pointer and the comparison skip
        // LeaveEditorMode then.
        QPointer<TCustomWudloDBGrid> grid = m_grid;
        QKeyEvent forGrid(QEvent::KeyPress, event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(grid, &forGrid);
        if (grid && grid == m_grid)
            LeaveEditorMode(QAbstractItemDelegate::NoHint);
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- the editors

TwudloDBGridLookupEditor::TwudloDBGridLookupEditor(QWidget* parent) : TwudloDBLookupEdit(parent)
{
    m_link = new TGridCellEditorLink(*this);
    fitForCells(*this);
}

TwudloDBGridLookupEditor::~TwudloDBGridLookupEditor()
{
    // The link goes first: the focus leaving the text part while the editor is destroyed is not
    // the user leaving the cell.
    delete m_link;
    m_link = nullptr;
}

TADtValDBGLookupEditor::~TADtValDBGLookupEditor()
{
    // As in the lookup editor, the link goes first, so its OnExitEditor, which closes the value
    // list, cannot run during teardown.
    delete m_link;
    m_link = nullptr;
}

TADtValDBGLookupEditor::TADtValDBGLookupEditor(QWidget* parent) : TwudloDBEdit(parent)
{
    m_link = new TGridCellEditorLink(*this);
    fitForCells(*this);
    // Typing into the cell replaces the value.
    m_link->OnFirstChar = [this] { SelectAll(); };
    m_link->OnEnterEditor = [this] { OpenValueList(); };
    m_link->OnExitEditor = [this] { CloseValueList(); };
}

void TADtValDBGLookupEditor::OpenValueList()
{
    if (!ValueList)
        return;
    // Closing first makes the new parameter take effect on the following Open.
    ValueList->Close();
    QVariant item;
    // With an inactive or empty row set, or no ADt field, the parameter is a null value.
    if (ItemRows && ItemRows->Active() && !ItemRows->IsEmpty())
        if (TField* field = ItemRows->FindField(QStringLiteral("ADt")))
            item = field->Value();
    ValueList->ParamByName(QStringLiteral("pADt")).Value = item;
    ValueList->Open();
}

void TADtValDBGLookupEditor::CloseValueList()
{
    if (ValueList)
        ValueList->Close();
}

TGridCellEditorLink* CellEditorLink(QWidget* editor)
{
    if (auto* lookup = qobject_cast<TwudloDBGridLookupEditor*>(editor))
        return lookup->Link();
    if (auto* value = qobject_cast<TADtValDBGLookupEditor*>(editor))
        return value->Link();
    return nullptr;
}

// ---------------------------------------------------------------- the delegate

TCellEditorDelegate::TCellEditorDelegate(TCustomWudloDBGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid)
{
    setObjectName(QStringLiteral("CellEditors"));
    // The grid gets a new model with a new data source: the delegate follows it. (A signal, not
    // a filter of the grid's events: those go on while the grid is destroyed, the signal not.)
    connect(&grid, &TCustomWudloDBGrid::dataSourceChanged, this, &TCellEditorDelegate::followModel);
    // This also runs for a grid that already has a model when the delegate is made.
    followModel();
}

void TCellEditorDelegate::SetColumnEditor(const QString& fieldName, TwudloCustomDBLookupEdit* editor)
{
    // Keys are lower-cased, so field names match in any case; a null editor removes the column's
    // entry.
    if (editor)
        m_editors.insert(fieldName.toLower(), editor);
    else
        m_editors.remove(fieldName.toLower());
    // followModel returns early when the model is unchanged, so ApplyToColumns runs explicitly to
    // re-apply the columns after this change.
    followModel();
    ApplyToColumns();
}

TwudloCustomDBLookupEdit* TCellEditorDelegate::ColumnEditor(const QString& fieldName) const
{
    return m_editors.value(fieldName.toLower());
}

void TCellEditorDelegate::ApplyToColumns()
{
    QAbstractItemModel* model = m_grid.model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        TwudloColumn* column = m_grid.columnAt(c);
        // A column whose editor was destroyed is released too, because the QPointer in the hash
        // then reads null.
        const bool hosted = column && ColumnEditor(column->FieldName());
        if (hosted)
            m_grid.setItemDelegateForColumn(c, this);
        else if (m_grid.itemDelegateForColumn(c) == this)
            m_grid.setItemDelegateForColumn(c, nullptr);
    }
}

void TCellEditorDelegate::followModel()
{
    if (m_grid.model() == m_model)
        return;
    // Every connection from the old model to this delegate is dropped before the new model is
    // watched.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = m_grid.model();
    if (!m_model)
        return;
    // Each change that can replace or renumber columns re-runs ApplyToColumns, so the delegate
    // stays only on columns whose field has an editor.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TCellEditorDelegate::ApplyToColumns);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TCellEditorDelegate::ApplyToColumns);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TCellEditorDelegate::ApplyToColumns);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, &TCellEditorDelegate::ApplyToColumns);
    ApplyToColumns();
}

TwudloCustomDBLookupEdit* TCellEditorDelegate::editorAt(const QModelIndex& index) const
{
    TwudloColumn* column = m_grid.columnAt(index.column());
    return column ? ColumnEditor(column->FieldName()) : nullptr;
}

QWidget* TCellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    TwudloCustomDBLookupEdit* editor = editorAt(index);
    TGridCellEditorLink* link = editor ? CellEditorLink(editor) : nullptr;
    // A column without a linked editor, because none is set or it is not one of this file's
    // editors, gets the standard editor.
    if (!link) {
        QWidget* own = QStyledItemDelegate::createEditor(parent, option, index);
        if (own)
            m_grid.editorCreated(own);
        return own;
    }
    // The shared editor is lent: it is reparented into the grid's editor parent, told its grid and
    // cell, and marked so the key that opened it counts as the first one typed.
    editor->setParent(parent);
    link->SetGrid(&m_grid);
    link->SetPos(index.column(), index.row());
    link->CellEditStarted();
    m_grid.editorCreated(editor);  // the owner may refuse the cell
    return editor;
}

void TCellEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    TGridCellEditorLink* link = CellEditorLink(editor);
    if (!link) {
        QStyledItemDelegate::destroyEditor(editor, index);
        return;
    }
    // The editor outlives the cell: it goes back where it came from.
    editor->hide();
    editor->setParent(link->Home());
    link->SetGrid(nullptr);
}

void TCellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cell editors read their field themselves.
    if (!CellEditorLink(editor))
        QStyledItemDelegate::setEditorData(editor, index);
}

void TCellEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // ... and write it themselves.
    if (!CellEditorLink(editor))
        QStyledItemDelegate::setModelData(editor, model, index);
}

void TCellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    // Linked editors are placed by the link from the grid's own cell positions, not from the
    // option's rectangle.
    if (TGridCellEditorLink* link = CellEditorLink(editor))
        link->SetPos(index.column(), index.row());
    else
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

void TCellEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Hosted columns keep the grid's own cell painting, so taking over a column changes only its
    // editing.
    m_grid.paintCell(painter, option, index);
}

void SelectCellEditor(TCustomWudloDBGrid& grid, const QString& fieldName, TwudloCustomDBLookupEdit* editor)
{
    // A grid has at most one delegate: an existing direct child is reused, and none is created
    // just to remove an editor.
    auto* delegate = grid.findChild<TCellEditorDelegate*>(QString(), Qt::FindDirectChildrenOnly);
    if (!delegate) {
        if (!editor)
            return;
        delegate = new TCellEditorDelegate(grid);
    }
    delegate->SetColumnEditor(fieldName, editor);
}
