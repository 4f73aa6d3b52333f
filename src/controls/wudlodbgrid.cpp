#include "controls/wudlodbgrid.h"

#include "platform/dataset/editguards.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/resourcestring.h"
#include "platform/i18n/windowtext.h"
#include "platform/moneyentry.h"
#include "platform/numbertext.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <utility>

// ---------------------------------------------------------------- delegate

namespace {
// The first key that changes what a cell editor holds puts the row into edit, as typing into a
// bound editor does; a row that may not be edited keeps the key out of the editor, which closes
// (the rule that refused is asked once, not at every key).
class CellEditorTyping : public QObject {
public:
    CellEditorTyping(QWidget* editor, TCustomWudloDBGrid* grid) : QObject(editor), m_grid(grid)
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool changes = (!text.isEmpty() && text.at(0).isPrint()) || key->key() == Qt::Key_Backspace ||
                             key->key() == Qt::Key_Delete || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut);
        return changes && !m_grid->startRowEdit(static_cast<QWidget*>(watched));
    }

private:
    TCustomWudloDBGrid* m_grid;
};

// A cell editor whose text its field can't take carries the refusal's text: it stays open with
// what was typed until that is corrected or dropped with Esc.
const char* const RefusalProperty = "vlbrkRefusal";

QString refusalOf(const QWidget* editor) { return editor ? editor->property(RefusalProperty).toString() : QString(); }

// The grid knows it too, for moves of its current cell (its editor may be gone by then).
const char* const RefusedCellProperty = "vlbrkRefusedCell";

void setRefusal(QWidget* editor, QWidget* grid, const QString& text)
{
    if (editor)
        editor->setProperty(RefusalProperty, text);
    if (grid)
        grid->setProperty(RefusedCellProperty, !text.isEmpty());
}

// A refusal being shown: the focus loss its message causes neither writes nor closes the editor.
bool g_showingRefusal = false;

bool isNumberField(const TField& field)
{
    const TFieldType type = field.DataType();
    return field.FieldKind() == fkData && (type == ftInteger || type == ftFloat || type == ftCurrency);
}
}  // namespace

class TwudloGridDelegate : public QStyledItemDelegate {
public:
    explicit TwudloGridDelegate(TCustomWudloDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A number is read as the session writes numbers (numbertext.h); a text that can't be read,
    // or can be read more than one way, is refused before the row changes.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (writeOnly(index)) {
            auto* line = qobject_cast<QLineEdit*>(editor);
            if (!line)
                return;
            // Taken once, and not left behind in the editor (it closes, but goes later).
            const QString text = line->text();
            line->clear();
            line->setModified(false);
            m_grid->writeOnlyCellTyped(index, text);
            return;
        }
        setRefusal(editor, m_grid, QString());
        // The field from the model: the columns may already be let go while the grid goes away.
        const auto* data = qobject_cast<const TDataSetModel*>(index.model());
        const TField* field = data ? data->fieldAt(index.column()) : nullptr;
        if (const auto* line = qobject_cast<QLineEdit*>(editor); line && field && isNumberField(*field)) {
            double number = 0;
            const TNumberReading reading = ReadTypedNumber(line->text(), &number);
            // The column's title as the user reads it, without a group caption above it.
            const auto title = [&] {
                const TwudloColumn* column = m_grid->columnAt(index.column());
                const QString text =
                    column && !column->Title().isEmpty() ? WindowText(column->Title()) : WindowText(field->DisplayName());
                return text.section(QLatin1Char('|'), -1);
            };
            if (reading == TNumberReading::Ambiguous || reading == TNumberReading::Unreadable) {
                setRefusal(editor, m_grid, NumberRefusalText(reading, title(), line->text().trimmed()));
                return;
            }
            // Money keeps the currency's cents and stays within what every amount can hold.
            if (reading == TNumberReading::Number && field->DataType() == ftCurrency)
                if (const TEntryCheck check = CheckMoneyEntry(number); check != TEntryCheck::Ok) {
                    setRefusal(editor, m_grid, MoneyEntryRefusalText(check, title(), line->text().trimmed()));
                    return;
                }
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = nullptr;
        const TwudloColumn* column = m_grid->columnAt(index.column());
        if (column && column->WriteOnly()) {
            // Masked, empty, and typing into it does not touch the row.
            auto* line = new QLineEdit(parent);
            line->setEchoMode(QLineEdit::Password);
            line->setFrame(false);
            m_grid->m_editorIndex = index;
            m_grid->editorCreated(line);
            return line;
        }
        if (const QStringList pickList = column ? column->PickList() : QStringList(); !pickList.isEmpty()) {
            // A column with a pick list edits in a drop-down list that also takes typed text.
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(pickList);
            combo->setFrame(false);
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
        }
        // A text field's size limits what can be typed.
        const TField* field = column ? column->Field() : nullptr;
        if (field && field->DataType() == ftString && field->Size > 0) {
            if (auto* line = qobject_cast<QLineEdit*>(editor))
                line->setMaxLength(field->Size);
            else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
                combo->lineEdit()->setMaxLength(field->Size);
        }
        if (editor) {
            new CellEditorTyping(editor, m_grid);
            m_grid->m_editorIndex = index;
            m_grid->editorCreated(editor);
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (!writeOnly(index))
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid->paintCell(painter, option, index);
    }

    void basePaint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    bool writeOnly(const QModelIndex& index) const
    {
        const TwudloColumn* column = m_grid->columnAt(index.column());
        return column && column->WriteOnly();
    }

    TCustomWudloDBGrid* m_grid;
};

// ---------------------------------------------------------------- grid

TCustomWudloDBGrid::TCustomWudloDBGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new TwudloGridDelegate(this));
    auto* header = new TwudloGridHeader(this);
    setHorizontalHeader(header);
    header->setMinimumSectionSize(8);  // narrow picture columns (20 pixels) keep their width
    setVerticalHeader(new TwudloGridIndicator(this));
    // Uniform rows: never sized to their contents.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(header, &QHeaderView::sectionMoved, this, &TCustomWudloDBGrid::onSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &TCustomWudloDBGrid::onSectionResized);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (TwudloColumn* c = columnAt(section); c && OnTitleClick)
            RunShowingErrors([&] { OnTitleClick(*this, *c); });
    });
    m_options = TDBGridOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines | dgRowLines |
                               dgTabs | dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit);
    applyOptions();
}

TCustomWudloDBGrid::~TCustomWudloDBGrid()
{
    m_columns.m_grid = nullptr;
    setModel(nullptr);
}

void TCustomWudloDBGrid::SetDataSource(TDataSource* source)
{
    if (source == m_dataSource)
        return;
    m_dataSource = source;
    std::unique_ptr<TwudloGridModel> old = std::move(m_model);
    QItemSelectionModel* oldSelection = selectionModel();
    if (source) {
        m_model = std::make_unique<TwudloGridModel>(*source, this);
        m_model->setParent(nullptr);  // owned here
        setModel(m_model.get());
        // After setModel: the headers take a reset first, then the columns get their widths.
        connect(m_model.get(), &TDataSetModel::currentRowChanged, this, &TCustomWudloDBGrid::syncCurrentFromDataSet);
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, &TCustomWudloDBGrid::modelWasReset);
        // The dataset asks for what is typed but not yet confirmed (a post from code).
        connect(source, &TDataSource::updateRecordRequested, this, &TCustomWudloDBGrid::writeEditorToRow);
        connect(m_model.get(), &TDataSetModel::stateChanged, this, [this] {
            // a new row becomes current without a scroll event
            if (TDataSet* ds = DataSet(); ds && ds->Active())
                syncCurrentFromDataSet(ds->CurrentRow());
            if (TDataSet* ds = DataSet(); !ds || (ds->State() != dsEdit && ds->State() != dsInsert))
                m_rowTyped = false;
            viewport()->update();
            verticalHeader()->viewport()->update();
        });
    } else {
        setModel(nullptr);
    }
    delete oldSelection;
    old.reset();
    relayoutColumns();
    emit dataSourceChanged();
}

void TCustomWudloDBGrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    applyOptions();
}

void TCustomWudloDBGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyOptions();
}

void TCustomWudloDBGrid::applyOptions()
{
    horizontalHeader()->setVisible(m_options.testFlag(dgTitles));
    verticalHeader()->setVisible(m_options.testFlag(dgIndicator));
    horizontalHeader()->setSectionResizeMode(m_options.testFlag(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(m_options.testFlag(dgColumnMove));
    horizontalHeader()->setHighlightSections(m_options.testFlag(dgHeaderHotTracking));
    setShowGrid(m_options.testFlag(dgColLines) || m_options.testFlag(dgRowLines));
    setTabKeyNavigation(m_options.testFlag(dgTabs));
    setSelectionBehavior(m_options.testFlag(dgRowSelect) ? SelectRows : SelectItems);
    const bool editing = m_options.testFlag(dgEditing) && !m_options.testFlag(dgRowSelect) && !m_readOnly;
    setEditTriggers(editing ? EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked) : NoEditTriggers);
    viewport()->update();
}

TwudloColumn* TCustomWudloDBGrid::columnAt(int viewColumn) const
{
    if (viewColumn < 0 || viewColumn >= int(m_viewToColumn.size()))
        return nullptr;
    const int c = m_viewToColumn[size_t(viewColumn)];
    return c >= 0 && c < m_columns.Count() ? &m_columns[c] : nullptr;
}

int TCustomWudloDBGrid::viewColumnOf(const TwudloColumn& column) const
{
    const int c = m_columns.IndexOf(&column);
    for (size_t i = 0; i < m_viewToColumn.size(); ++i)
        if (m_viewToColumn[i] == c)
            return int(i);
    return -1;
}

QString TCustomWudloDBGrid::SortMarkerText(int columnIndex) const
{
    if (columnIndex < 0 || columnIndex >= m_columns.Count() || m_columns[columnIndex].SortMarker() == smNone)
        return {};
    int sorted = 0, rank = 0;
    for (int i = 0; i < m_columns.Count(); ++i) {
        if (m_columns[i].SortMarker() == smNone)
            continue;
        ++sorted;
        if (i <= columnIndex)
            ++rank;
    }
    if (sorted < 2)
        return {};
    const int position = m_columns[columnIndex].SortPosition();
    return QString::number(position > 0 ? position : rank);
}

QWidget* TCustomWudloDBGrid::Editor() const { return state() == EditingState ? m_editor : nullptr; }

void TCustomWudloDBGrid::columnsChanged(bool layout)
{
    if (layout) {
        relayoutColumns();
        return;
    }
    for (size_t i = 0; i < m_viewToColumn.size(); ++i) {
        if (TwudloColumn* c = columnAt(int(i))) {
            m_relayouting = true;
            setColumnWidth(int(i), shownWidth(*c, c->Width()));
            setColumnHidden(int(i), !c->Visible());
            m_relayouting = false;
        }
    }
    horizontalHeader()->viewport()->update();
    if (m_model && !m_viewToColumn.empty())
        emit m_model->headerDataChanged(Qt::Horizontal, 0, int(m_viewToColumn.size()) - 1);
}

void TCustomWudloDBGrid::relayoutColumns()
{
    if (!m_model)
        return;
    // Resets the model: modelWasReset maps the columns. The program's own columns show one view
    // column each, also those without a field (drawn by the owner, or holding a cell button).
    if (m_columns.IsDefault()) {
        m_model->setFieldNames(QString());
        return;
    }
    QStringList names;
    for (int i = 0; i < m_columns.Count(); ++i)
        names << m_columns[i].FieldName();
    m_model->setFieldList(names);
}

void TCustomWudloDBGrid::buildDefaultColumns()
{
    ++m_columns.m_updating;
    m_buildingDefaults = true;
    m_columns.m_items.clear();
    const QFontMetrics fm(font());
    for (int i = 0; i < m_model->columnCount(); ++i) {
        TField* f = m_model->fieldAt(i);
        TwudloColumn& c = m_columns.Add();
        c.m_fieldName = f->FieldName();
        const int chars = f->Size > 0 ? qMin(f->Size, 30) : 12;
        c.m_width = qMax(fm.horizontalAdvance(f->DisplayName()) + 12, fm.averageCharWidth() * chars + 8);
    }
    m_buildingDefaults = false;
    --m_columns.m_updating;
    m_columns.m_default = true;
}

void TCustomWudloDBGrid::modelWasReset()
{
    if (m_columns.IsDefault())
        buildDefaultColumns();
    // The model shows the columns one for one, in their order.
    m_viewToColumn.clear();
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_viewToColumn.push_back(i < m_columns.Count() ? i : -1);
    m_relayouting = true;
    for (size_t i = 0; i < m_viewToColumn.size(); ++i) {
        if (TwudloColumn* c = columnAt(int(i))) {
            setColumnWidth(int(i), shownWidth(*c, c->Width()));
            setColumnHidden(int(i), !c->Visible());
        }
    }
    m_relayouting = false;
    TDataSet* ds = DataSet();
    syncCurrentFromDataSet(ds && ds->Active() ? ds->CurrentRow() : -1);
}

void TCustomWudloDBGrid::onSectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_relayouting)
        return;
    // Keep the column list in display order: move the column, then show the model in that order.
    const int from = logical >= 0 && logical < int(m_viewToColumn.size()) ? m_viewToColumn[size_t(logical)] : -1;
    const int targetLogical = horizontalHeader()->logicalIndex(newVisual == oldVisual ? newVisual : newVisual);
    int to = -1;
    // The column now standing next to the moved one tells where it went in the column list.
    if (newVisual > oldVisual) {
        const int before = horizontalHeader()->logicalIndex(newVisual - 1);
        to = before >= 0 && before < int(m_viewToColumn.size()) ? m_viewToColumn[size_t(before)] : -1;
    } else {
        const int after = horizontalHeader()->logicalIndex(newVisual + 1);
        to = after >= 0 && after < int(m_viewToColumn.size()) ? m_viewToColumn[size_t(after)] : -1;
    }
    Q_UNUSED(targetLogical);
    if (from < 0 || to < 0)
        return;
    m_relayouting = true;
    horizontalHeader()->moveSection(newVisual, oldVisual);  // the model takes the new order instead
    m_relayouting = false;
    m_columns.m_default = false;
    m_columns.Move(from, to);
}

void TCustomWudloDBGrid::onSectionResized(int logical, int, int newSize)
{
    if (m_relayouting || newSize <= 0)
        return;
    TwudloColumn* c = columnAt(logical);
    if (!c)
        return;
    const int width = shownWidth(*c, newSize);
    if (width != newSize) {
        m_relayouting = true;
        setColumnWidth(logical, width);
        m_relayouting = false;
    }
    c->m_width = width;
}

void TCustomWudloDBGrid::columnMoved(int from, int to)
{
    if (OnColumnMoved)
        RunShowingErrors([&] { OnColumnMoved(*this, from, to); });
}

bool TCustomWudloDBGrid::insertBlockedOnEmpty() const
{
    TDataSet* ds = DataSet();
    return m_options.testFlag(dgDisableInsert) && ds && ds->Active() && ds->IsEmpty();
}

bool TCustomWudloDBGrid::canInsert() const
{
    TDataSet* ds = DataSet();
    return ds && ds->Active() && m_options.testFlag(dgEditing) && !m_options.testFlag(dgDisableInsert) && !m_readOnly &&
           ds->CanModify();
}

VLBRK_RESOURCESTRING(wudlodbgrid, sdeleterecord, "Удалить запись?")

bool TCustomWudloDBGrid::canDelete() const
{
    TDataSet* ds = DataSet();
    return ds && ds->Active() && !ds->IsEmpty() && m_options.testFlag(dgEditing) && !m_options.testFlag(dgDisableDelete) &&
           !m_readOnly && ds->CanModify();
}

void TCustomWudloDBGrid::deleteCurrentRow()
{
    if (!canDelete())
        return;
    if (m_options.testFlag(dgConfirmDelete) && MessageDlg(wudlodbgrid::sdeleterecord.text(), mtConfirmation, mbOKCancel) != mrOk)
        return;
    TDataSet* ds = DataSet();
    RunShowingErrors([ds] { ds->Delete(); });
}

void TCustomWudloDBGrid::postIfEditing()
{
    TDataSet* ds = DataSet();
    if (PostOnEnterPress && ds && ds->Active() && ds->State() != dsBrowse)
        RunShowingErrors([ds] { ds->Post(); });
}

void TCustomWudloDBGrid::syncCurrentFromDataSet(int row)
{
    if (!m_model || !selectionModel())
        return;
    m_syncing = true;
    auto done = qScopeGuard([this] { m_syncing = false; });
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column))
        for (column = 0; column < m_model->columnCount() && isColumnHidden(column); ++column) {}
    if (column >= m_model->columnCount())
        return;
    const QModelIndex target = m_model->index(row, column);
    if (target != currentIndex())
        selectionModel()->setCurrentIndex(
            target, QItemSelectionModel::ClearAndSelect |
                        (m_options.testFlag(dgRowSelect) ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    verticalHeader()->viewport()->update();
}

void TCustomWudloDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Leaving a cell whose text was refused: the cell stays current with its editor.
    if (property(RefusedCellProperty).toBool() && previous.isValid() && !m_syncing) {
        m_syncing = true;
        auto done = qScopeGuard([this] { m_syncing = false; });
        selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
        if (QWidget* editor = Editor())
            editor->setFocus();
        return;
    }
    verticalHeader()->viewport()->update();
    TDataSet* ds = DataSet();
    if (m_syncing || !ds || !ds->Active() || !current.isValid() || current.row() == ds->CurrentRow())
        return;
    // A row moving to its sorted place is taken out and put back: the view's current row in
    // between is not the user's choice.
    if (m_model && (m_model->RowsChanging() || m_model->rowCount() != ds->RowsLoaded()))
        return;
    const int row = current.row();
    RunShowingErrors([ds, row] { ds->SetRecNo(row + 1); });
    if (ds->Active() && ds->CurrentRow() != row)
        syncCurrentFromDataSet(ds->CurrentRow());  // a rule or a failed post kept the row
}

bool TCustomWudloDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (insertBlockedOnEmpty())
        return false;
    if (state() == EditingState || !index.isValid() || (trigger != AllEditTriggers && !(editTriggers() & trigger)) ||
        !(m_model && (m_model->flags(index) & Qt::ItemIsEditable)))
        return QTableView::edit(index, trigger, event);
    bool enable = true;
    if (OnEditorEnable)
        OnEditorEnable(*this, enable);
    m_nextEditorEnabled = enable;
    return QTableView::edit(index, trigger, event);
}

bool TCustomWudloDBGrid::cellValueShown(const QModelIndex& index)
{
    TDataSet* ds = DataSet();
    if (!OnCellValueShown || !ds || !ds->Active() || !index.isValid() || index.row() >= ds->RowsLoaded())
        return true;
    TwudloColumn* column = columnAt(index.column());
    bool shown = true;
    try {
        ds->WithRow(index.row(), [&] { OnCellValueShown(*this, column ? column->Field() : nullptr, shown); });
    } catch (const std::exception&) {
        // a rule that fails leaves the cell as it is
    }
    return shown;
}

bool TCustomWudloDBGrid::checkToggleAllowed(const QModelIndex& index)
{
    if (insertBlockedOnEmpty() || !cellValueShown(index))
        return false;
    // The program may refuse a cell as it refuses a cell editor (the cell is the current one).
    bool enable = true;
    if (OnEditorEnable)
        RunShowingErrors([&] { OnEditorEnable(*this, enable); });
    return enable;
}

bool TCustomWudloDBGrid::startRowEdit(QWidget* editor)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || editor != Editor())
        return false;  // an editor already closing takes no key
    if (ds->State() == dsBrowse && currentIndex().isValid() && currentIndex().row() == ds->CurrentRow())
        RunShowingErrors([ds] { ds->Edit(); });
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        return true;
    m_editor = nullptr;
    QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    return false;
}

void TCustomWudloDBGrid::writeEditorToRow()
{
    QWidget* editor = Editor();
    TDataSet* ds = DataSet();
    const QModelIndex index = currentIndex();
    if (m_writingEditor || !editor || !editor->isEnabled() || !ds || !index.isValid() || index.row() != ds->CurrentRow())
        return;
    // A write-only editor has nothing to write into the row; it hands its text over as it closes.
    if (writeOnlyEditor())
        return;
    m_writingEditor = true;
    auto done = qScopeGuard([this] { m_writingEditor = false; });
    commitData(editor);
    // What the user typed can't be written: the post that asked stops, the editor stays.
    if (!refusalOf(editor).isEmpty())
        RefuseRecordUpdate(*ds);
}

bool TCustomWudloDBGrid::editorChanged(QWidget* editor) const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->isModified();
    if (const QMetaProperty p = editor ? editor->metaObject()->userProperty() : QMetaProperty(); p.isValid())
        return p.read(editor).toString() != model()->data(m_editorIndex, Qt::EditRole).toString();
    return false;
}

bool TCustomWudloDBGrid::untouchedNewRow() const
{
    const TDataSet* ds = DataSet();
    return ds && ds->Active() && ds->State() == dsInsert && (ConfirmDiscard ? !rowTyped() : !ds->Modified());
}

bool TCustomWudloDBGrid::rowTyped() const
{
    TDataSet* ds = DataSet();
    return m_rowTyped && ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
}

void TCustomWudloDBGrid::commitData(QWidget* editor)
{
    // Only a changed value is written: an editor merely opened or already written leaves the
    // row as it is; nor does its focus loss while it closes (committed or refused already).
    if (m_closingEditor || g_showingRefusal || !editorChanged(editor))
        return;
    QTableView::commitData(editor);
    // A text the field can't take: said, and the editor keeps it to be corrected.
    if (const QString refusal = refusalOf(editor); !refusal.isEmpty()) {
        {
            const QScopedValueRollback<bool> showing(g_showingRefusal, true);
            MessageDlg(refusal, mtWarning, mbOK);
        }
        editor->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setModified(false);
    if (TDataSet* ds = DataSet(); ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert))
        m_rowTyped = true;
}

VLBRK_RESOURCESTRING(wudlodbgrid, sdiscardrecord, "Отменить изменения записи?")

void TCustomWudloDBGrid::cancelRow()
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
        return;
    if (ConfirmDiscard && rowTyped() && MessageDlg(wudlodbgrid::sdiscardrecord.text(), mtConfirmation, mbYesNo) != mrYes)
        return;
    RunShowingErrors([ds] { ds->Cancel(); });
}

bool TCustomWudloDBGrid::writeOnlyEditor() const
{
    const TwudloColumn* column = Editor() ? columnAt(m_editorIndex.column()) : nullptr;
    return column && column->WriteOnly();
}

void TCustomWudloDBGrid::writeOnlyCellTyped(const QModelIndex& index, const QString& text)
{
    TwudloColumn* column = columnAt(index.column());
    TDataSet* ds = DataSet();
    // Only for the row it was typed in: a row that went meanwhile takes it with it.
    if (!column || !OnWriteOnlyCellTyped || !ds || !ds->Active() || index.row() != ds->CurrentRow())
        return;
    RunShowingErrors([&] { OnWriteOnlyCellTyped(*this, *column, text); });
}

void TCustomWudloDBGrid::editorCreated(QWidget* editor)
{
    m_editor = editor;
    m_postedOnEnter = false;
    setProperty(RefusedCellProperty, false);
    editor->setEnabled(m_nextEditorEnabled);
    m_nextEditorEnabled = true;
}

void TCustomWudloDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Moving the focus below makes the delegate close the editor once more, for its focus loss:
    // that close is this one, which still has to go where its hint says (Tab: the next cell).
    if (m_closingEditor)
        return;
    // A refused text keeps its editor open (also against the focus loss its message caused);
    // Esc drops it.
    if (!refusalOf(editor).isEmpty() && hint != QAbstractItemDelegate::RevertModelCache) {
        if (!g_showingRefusal)
            editor->setFocus();
        return;
    }
    setProperty(RefusedCellProperty, false);
    // Esc in the editor of a new row that holds nothing typed: the row goes with the editor.
    TDataSet* ds = DataSet();
    const bool dropNewRow = ConfirmDiscard && hint == QAbstractItemDelegate::RevertModelCache && ds && ds->Active() &&
                            ds->State() == dsInsert && !rowTyped() && !editorChanged(editor);
    // The grid takes the focus before the editor goes; the editor's value was committed already
    // (or refused by a rule, which is not asked twice).
    {
        const QScopedValueRollback<bool> closing(m_closingEditor, true);
        if (editor && editor->hasFocus())
            setFocus();
    }
    m_editor = nullptr;
    const bool postedOnEnter = std::exchange(m_postedOnEnter, false);
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::SubmitModelCache && !postedOnEnter)  // Enter in the editor
        postIfEditing();
    else if (dropNewRow && ds->State() == dsInsert)
        RunShowingErrors([ds] { ds->Cancel(); });
}

void TCustomWudloDBGrid::focusInEvent(QFocusEvent* event)
{
    if (QWidget* editor = Editor(); editor && !editor->isEnabled())
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    QTableView::focusInEvent(event);
}

void TCustomWudloDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    TDataSet* ds = DataSet();
    // An untouched new row goes when the user leaves the grid.
    if (m_options.testFlag(dgCancelOnExit) && untouchedNewRow() && state() != EditingState &&
        event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        RunShowingErrors([ds] { ds->Cancel(); });
}

void TCustomWudloDBGrid::paintEvent(QPaintEvent* event)
{
    ++m_paintPass;
    beforePaintRows();
    auto after = qScopeGuard([this] { afterPaintRows(); });
    QTableView::paintEvent(event);
}

void TCustomWudloDBGrid::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    auto* delegate = static_cast<TwudloGridDelegate*>(itemDelegate());
    TDataSet* ds = DataSet();
    TwudloColumn* column = columnAt(index.column());
    if (!ds || !ds->Active() || index.row() >= ds->RowsLoaded()) {
        delegate->basePaint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    const bool selected = rowPaintedSelected(index.row(), option.state.testFlag(QStyle::State_Selected));
    const bool active = opt.state.testFlag(QStyle::State_Active);
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    QColor background = selected ? opt.palette.color(group, QPalette::Highlight) : opt.palette.color(group, QPalette::Base);
    QColor foreground = selected ? opt.palette.color(group, QPalette::HighlightedText) : opt.palette.color(group, QPalette::Text);
    if (!selected && column && column->FontColor().isValid())
        foreground = column->FontColor();
    QFont font = opt.font;
    TGridDrawState drawState{selected, bool(option.state & QStyle::State_HasFocus), index.row() == ds->CurrentRow()};
    TField* field = column ? column->Field() : nullptr;

    m_paintingRow = index.row();
    m_paintingSelected = selected;
    auto done = qScopeGuard([this] { m_paintingRow = -1; });
    try {
        if (OnGetCellProps)
            ds->WithRow(index.row(), [&] { OnGetCellProps(*this, field, font, background, foreground); });
    } catch (const std::exception&) {
        // a colour rule that fails leaves the cell in its normal colours
    }
    opt.state &= ~QStyle::State_Selected;
    opt.font = font;
    opt.backgroundBrush = background;
    opt.palette.setColor(QPalette::Text, foreground);
    opt.palette.setColor(QPalette::Base, background);
    painter->fillRect(opt.rect, background);
    if (cellValueShown(index))
        delegate->basePaint(painter, opt, index);
    if (column && column->ButtonStyle() != cbsAuto)
        paintCellButton(painter, opt, index, *column);
    if (OnDrawColumnCell && column) {
        try {
            painter->save();
            ds->WithRow(index.row(), [&] { OnDrawColumnCell(*this, *painter, opt.rect, column->Index(), *column, drawState); });
            painter->restore();
        } catch (const std::exception&) {
            painter->restore();
        }
    }
}

void TCustomWudloDBGrid::WidenColumnsToRows(int rows, int maxWidth)
{
    QAbstractItemModel* shown = model();
    if (!shown)
        return;
    const int count = qMin(rows, shown->rowCount());
    for (int view = 0; view < shown->columnCount(); ++view) {
        TwudloColumn* column = columnAt(view);
        if (!column || !column->Visible())
            continue;
        int widest = 0;
        for (int row = 0; row < count; ++row)
            widest = qMax(widest, fontMetrics().horizontalAdvance(shown->index(row, view).data(Qt::DisplayRole).toString()));
        const int wanted = qMin(widest + 12, maxWidth);
        if (wanted > column->Width())
            column->SetWidth(wanted);
    }
}
