// The plain data grid: a row selection of its own (the multi-select mode, Ctrl and Shift clicks)
// over the data-aware grid.
#include "controls/wudlodbgrid.h"

#include "platform/dataset/prompter.h"

#include <QKeyEvent>
#include <QMouseEvent>

// Keeps a row selection apart from the view's own, each row held as a bookmark paired with a key
// built from its field values; membership is tested by key. A press with the multiselect option or
// the mode on first moves to the cell through the base grid with modifiers stripped. Then Shift
// adds a range, Ctrl or the mode toggles the row, and a plain press selects that row alone. The
// mode forces row select and multiselect on and editing off, and gives back the options saved when
// it began. rowPaintedSelected tells painting which rows look selected.
TwudloDBGrid::TwudloDBGrid(QWidget* parent) : TCustomWudloDBGrid(parent) { m_savedOptions = Options(); }

void TwudloDBGrid::SetOptions(TDBGridOptions options)
{
    // In the mode, options with editing off and row select and multiselect on pass through; any
    // other set ends the mode, and the saved options are put back in place of the given ones.
    if (m_multiSelectMode &&
        !(!options.testFlag(dgEditing) && options.testFlag(dgRowSelect) && options.testFlag(dgMultiselect))) {
        // Options that do not fit the mode end it: the options saved at its start come back.
        m_multiSelectMode = false;
        TCustomWudloDBGrid::SetOptions(m_savedOptions);
        return;
    }
    TCustomWudloDBGrid::SetOptions(options);
}

void TwudloDBGrid::SetMultiSelectMode(bool on)
{
    if (on == m_multiSelectMode)
        return;
    if (on) {
        // The options are saved before the mode changes them, so leaving the mode restores them.
        m_savedOptions = Options();
        TCustomWudloDBGrid::SetOptions((Options() & ~TDBGridOptions(dgEditing)) | dgRowSelect | dgMultiselect);
        m_multiSelectMode = true;
    } else {
        m_multiSelectMode = false;
        TCustomWudloDBGrid::SetOptions(m_savedOptions);
    }
    // Both the cells and the row indicator repaint, since both show the selection.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

QString TwudloDBGrid::rowKey(int row) const
{
    TDataSet* ds = DataSet();
    // No active dataset, or a row not read yet, gives an empty key.
    if (!ds || !ds->Active() || row < 0 || row >= ds->RowsLoaded())
        return {};
    QStringList names = ds->keyFieldNames();
    QList<TField*> fields;
    for (const QString& n : names)
        if (TField* f = ds->FindField(n))
            fields << f;
    if (fields.isEmpty())  // no key: the row's data values stand for it
        for (TField* f : ds->Fields())
            if (f->FieldKind() == fkData)
                fields << f;
    QStringList parts;
    for (TField* f : fields) {
        const QVariant v = ds->RowValue(row, *f);
        // Each value is written as its type name, a colon and its text, so an int 1 and a string
        // "1" give different keys; null has a marker of its own.
        parts << (v.isNull() ? QStringLiteral("\x1dN") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
    }
    return parts.join(QChar(0x1f));
}

QString TwudloDBGrid::currentKey() const
{
    TDataSet* ds = DataSet();
    return ds ? rowKey(ds->CurrentRow()) : QString();
}

int TwudloDBGrid::rowOfKey(const QString& key) const
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    // Builds the key of every record in turn; the first row whose key matches wins, -1 if none.
    for (int r = 0; r < ds->RecordCount(); ++r)
        if (rowKey(r) == key)
            return r;
    return -1;
}

bool TwudloDBGrid::RowSelected(int row) const
{
    // An empty selection answers at once without building a key.
    if (m_selectedKeys.isEmpty())
        return false;
    return m_selectedKeys.contains(rowKey(row));
}

bool TwudloDBGrid::CurrentRowSelected() const
{
    TDataSet* ds = DataSet();
    return ds && RowSelected(ds->CurrentRow());
}

void TwudloDBGrid::SelectCurrentRow(bool selected)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const QString key = currentKey();
    // m_selected and m_selectedKeys are parallel: one position holds a row's bookmark and its key,
    // so both are added to and removed from together.
    const int at = m_selectedKeys.indexOf(key);
    if (selected && at < 0) {
        m_selected << ds->GetBookmark();
        m_selectedKeys << key;
    } else if (!selected && at >= 0) {
        m_selected.removeAt(at);
        m_selectedKeys.removeAt(at);
    }
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TwudloDBGrid::ClearSelection()
{
    m_selected.clear();
    m_selectedKeys.clear();
    viewport()->update();
    verticalHeader()->viewport()->update();
}

void TwudloDBGrid::toggleRow(int row)
{
    TDataSet* ds = DataSet();
    // Only the dataset's current row can be toggled, since SelectCurrentRow acts on the current
    // row.
    if (!ds || ds->CurrentRow() != row)
        return;
    SelectCurrentRow(!CurrentRowSelected());
}

void TwudloDBGrid::addRange(int from, int to)
{
    TDataSet* ds = DataSet();
    // The range runs either way and includes both ends: from 5 to 2 visits 5, 4, 3, 2.
    const int step = from <= to ? 1 : -1;
    // Controls stay disabled during the walk; the scope guard turns them back on when addRange
    // returns.
    ds->DisableControls();
    auto enable = qScopeGuard([ds] { ds->EnableControls(); });
    RunShowingErrors([&] {
        for (int r = from;; r += step) {
            // SetRecNo counts from 1, rows from 0.
            ds->SetRecNo(r + 1);
            SelectCurrentRow(true);
            if (r == to)
                break;
        }
    });
}

void TwudloDBGrid::mousePressEvent(QMouseEvent* event)
{
    TDataSet* ds = DataSet();
    const QModelIndex pressed = indexAt(event->position().toPoint());
    // Without the option or the mode, or for a press off the cells, an inactive dataset or another
    // button, the base grid handles the press unchanged.
    if (!(Options().testFlag(dgMultiselect) || m_multiSelectMode) || !pressed.isValid() || !ds || !ds->Active() ||
        event->button() != Qt::LeftButton) {
        TCustomWudloDBGrid::mousePressEvent(event);
        return;
    }
    const int before = ds->CurrentRow();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The base grid gets a copy without modifiers, so it only moves to the cell and does not apply
    // the view's own Ctrl or Shift selection.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), Qt::NoModifier, event->pointingDevice());
    TCustomWudloDBGrid::mousePressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    const int row = pressed.row();
    if (ds->CurrentRow() != row)
        return;  // the move was refused
    if (mods.testFlag(Qt::ShiftModifier)) {
        // The range starts at the last selected row, or at the row current before the press if
        // none is selected; an anchor no longer found shrinks the range to the pressed row.
        const int anchor = m_selectedKeys.isEmpty() ? before : rowOfKey(m_selectedKeys.last());
        addRange(anchor >= 0 ? anchor : row, row);
    } else if (mods.testFlag(Qt::ControlModifier) || m_multiSelectMode) {
        toggleRow(row);
    } else {
        ClearSelection();
        SelectCurrentRow(true);
    }
}

bool TwudloDBGrid::rowPaintedSelected(int row, bool viewSelected) const
{
    if (m_multiSelectMode)
        return RowSelected(row);  // the current row looks like any other
    // With the option on, a row looks selected if the view or the kept selection has it.
    if (Options().testFlag(dgMultiselect))
        return viewSelected || RowSelected(row);
    return viewSelected;
}
