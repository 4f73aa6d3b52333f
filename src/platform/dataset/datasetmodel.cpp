/*
 * Shows a dataset as a Qt table model that follows it as an observer of a TDataSource. rebuild
 * works out the column list and row count from the dataset. dataSetEvent keeps m_rowCount equal to
 * RowsLoaded through row insert and remove notifications, and falls back to a full reset when the
 * two counts disagree. Cells are read by row index through RowDisplayText and RowValue. Only
 * setData and setCurrentRow move the dataset's cursor, and they map model row r to RecNo r + 1.
 */
#include "datasetmodel.h"

#include "platform/numbertext.h"

#include <QScopedValueRollback>

namespace {
// Only numeric fields of kind fkData count here, so a calculated or lookup number is edited as its
// raw value.
bool isNumber(const TField& field)
{
    const TFieldType type = field.DataType();
    return field.FieldKind() == fkData && (type == ftInteger || type == ftFloat || type == ftCurrency);
}

// Integers are written through toLongLong with no decimal point. Currency keeps 4 decimals, and
// every other type is treated as a floating number with 15 decimals.
QString editText(const QVariant& value, TFieldType type)
{
    switch (type) {
    case ftInteger:
        return QString::number(value.toLongLong());
    case ftCurrency:
        return NumberEditText(value.value<Currency>().toDouble(), 4);
    default:
        return NumberEditText(value.toDouble(), 15);
    }
}
}  // namespace

TDataSetModel::TDataSetModel(TDataSource& source, QObject* parent) : QAbstractTableModel(parent), m_source(&source)
{
    m_source->addObserver(this);
    rebuild();
}

// m_ownSource is declared before m_source, so it already exists when m_source takes its pointer.
TDataSetModel::TDataSetModel(TDataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_ownSource(std::make_unique<TDataSource>(&dataSet)), m_source(m_ownSource.get())
{
    m_source->addObserver(this);
    rebuild();
}

TDataSetModel::~TDataSetModel() { m_source->removeObserver(this); }

// Columns come from one of three sources: the explicit list, where a blank or unknown name gives a
// null column; every visible field; or the ';'-separated names, where unknown names are dropped.
// For example, setFieldList of "Name", "", "Qty" gives three columns with a null middle one.
// setFieldNames of "Name;;Qty" gives only the two columns whose fields exist.
void TDataSetModel::rebuild()
{
    m_columns.clear();
    m_rowCount = 0;
    TDataSet* ds = dataSet();
    if (!ds)
        return;
    if (m_explicitList) {
        for (const QString& n : m_fieldList)
            m_columns << (n.trimmed().isEmpty() ? nullptr : ds->FindField(n.trimmed()));
    } else if (m_fieldNames.isEmpty()) {
        for (TField* f : ds->Fields())
            if (f->Visible)
                m_columns << f;
    } else {
        for (const QString& n : m_fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (TField* f = ds->FindField(n.trimmed()))
                m_columns << f;
    }
    // Only rows already read are counted. A closed dataset gives 0 rows and a current row of -1.
    m_rowCount = ds->Active() ? ds->RowsLoaded() : 0;
    m_lastCurrent = ds->Active() ? ds->CurrentRow() : -1;
}

void TDataSetModel::setFieldNames(const QString& names)
{
    beginResetModel();
    m_fieldNames = names;
    m_explicitList = false;
    rebuild();
    endResetModel();
}

void TDataSetModel::setFieldList(const QStringList& names)
{
    beginResetModel();
    m_fieldList = names;
    m_explicitList = true;
    rebuild();
    endResetModel();
}

// The match ignores case and skips null columns, and the first matching column wins.
int TDataSetModel::columnOf(const QString& fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i) && m_columns.at(i)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    TDataSet* ds = dataSet();
    TField* field = fieldAt(index.column());
    // The row is checked against both m_rowCount and RowsLoaded, because either count may lag
    // behind the other while an event is being handled.
    if (!ds || !field || !index.isValid() || index.row() >= m_rowCount || index.row() >= ds->RowsLoaded())
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            return ds->RowDisplayText(index.row(), *field);
        case Qt::EditRole: {
            const QVariant v = ds->RowValue(index.row(), *field);
            // Numbers are edited as text in the session's form, all their decimals shown.
            if (isNumber(*field))
                return v.isNull() || !v.isValid() ? QString() : editText(v, field->DataType());
            // A Currency value of a field that is not an editable number is still handed to
            // editors as a plain double.
            if (v.typeId() == qMetaTypeId<Currency>())
                return v.value<Currency>().toDouble();
            return v;
        }
        case Qt::TextAlignmentRole:
            switch (field->DataType()) {
            case ftInteger:
            case ftFloat:
            case ftCurrency:
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
            }
        default:
            return QVariant();
        }
    } catch (const std::exception&) {
        return QVariant();  // a rule that fails while a row is painted leaves the cell empty
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        TField* f = fieldAt(section);
        return f ? QVariant(f->DisplayName()) : QVariant();
    }
    // The vertical header numbers rows from 1.
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    TField* f = fieldAt(index.column());
    TDataSet* ds = dataSet();
    // A data field is editable when neither it nor the dataset forbids changes. A lookup field
    // also needs a lookup dataset and key fields that are all editable data fields. Fields of any
    // other kind stay read-only.
    if (f && ds && !f->ReadOnly && ds->CanModify()) {
        bool editable = f->FieldKind() == fkData;
        if (f->FieldKind() == fkLookup) {
            // A lookup field is edited through its key fields.
            const QStringList keys = f->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // An empty KeyFields string leaves keys empty, so the lookup field stays read-only.
            editable = !keys.isEmpty() && f->LookupDataSet;
            for (const QString& key : keys) {
                const TField* k = ds->FindField(key.trimmed());
                editable = editable && k && k->FieldKind() == fkData && !k->ReadOnly;
            }
        }
        if (editable)
            result |= Qt::ItemIsEditable;
    }
    return result;
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = dataSet();
    TField* field = fieldAt(index.column());
    if (role != Qt::EditRole || !ds || !field || !index.isValid())
        return false;
    try {
        // RecNo is 1-based, so model row 0 is record 1.
        ds->SetRecNo(index.row() + 1);
        ds->Edit();
        // Text given for a non-string field goes through SetText so the field parses it, including
        // the number text that data() produced for EditRole.
        if (value.typeId() == QMetaType::QString && field->DataType() != ftString)
            field->SetText(value.toString());
        else
            field->SetValue(value);
        // The row is left in edit state and is not posted here.
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const EAppError&) {
        return false;
    }
}

bool TDataSetModel::canFetchMore(const QModelIndex& parent) const
{
    TDataSet* ds = dataSet();
    return !parent.isValid() && ds && ds->Active() && !ds->AllRowsLoaded();
}

void TDataSetModel::fetchMore(const QModelIndex& parent)
{
    TDataSet* ds = dataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return;
    try {
        ds->FetchMore();  // the rows arrive through RowsAppended
    } catch (const std::exception&) {
        // the next operation that needs the rows meets the error itself
    }
}

void TDataSetModel::setCurrentRow(int row)
{
    TDataSet* ds = dataSet();
    // A closed dataset, a negative row or the row already current leaves the cursor where it is.
    if (!ds || !ds->Active() || row < 0 || row == ds->CurrentRow())
        return;
    try {
        ds->SetRecNo(row + 1);
    } catch (const EAbort&) {
        emit currentRowChanged(ds->CurrentRow());  // a rule kept the row: the view goes back
    }
}

void TDataSetModel::rowChanged(int row)
{
    // All columns of the one row are repainted. Rows outside the model's count are ignored.
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// A case returns when its own notification keeps the model consistent. A break falls through to
// the full reset at the end.
void TDataSetModel::dataSetEvent(TDataSet& ds, TDataEvent event, int info)
{
    switch (event) {
    case TDataEvent::RowInserted:
        // Inserting at info == m_rowCount appends a row. A position beyond that means rows were
        // missed, so the model resets.
        if (info < 0 || info > m_rowCount)
            break;
        {
            // The rollback restores m_rowsChanging even if a notification throws. Listeners read
            // it through RowsChanging to ignore the current-row moves the view makes in the
            // meantime.
            const QScopedValueRollback changing(m_rowsChanging, true);
            beginInsertRows(QModelIndex(), info, info);
            ++m_rowCount;
            endInsertRows();
            return;
        }
    case TDataEvent::RowRemoved:
        if (info < 0 || info >= m_rowCount)
            break;
        {
            const QScopedValueRollback changing(m_rowsChanging, true);
            beginRemoveRows(QModelIndex(), info, info);
            --m_rowCount;
            endRemoveRows();
        }
        // Once the counts agree again, a dataset that moved off the deleted row has its new
        // current row reported.
        if (m_rowCount == ds.RowsLoaded() && ds.CurrentRow() != m_lastCurrent) {
            m_lastCurrent = ds.CurrentRow();
            emit currentRowChanged(m_lastCurrent);
        }
        return;
    case TDataEvent::RowChanged:
        // Counts that disagree mean rows arrived or left without a notification, so the model
        // resets instead of repainting.
        if (m_rowCount != ds.RowsLoaded())
            break;
        rowChanged(info);
        return;
    case TDataEvent::FieldChange:
    case TDataEvent::RecordChange:
        if (m_rowCount != ds.RowsLoaded())
            break;
        rowChanged(ds.CurrentRow());
        return;
    case TDataEvent::RowsAppended:
        if (ds.RowsLoaded() == m_rowCount)
            return;  // the end of the rows, and no new one
        // Appended rows must start exactly at m_rowCount. With 50 rows shown, 100 loaded and info
        // 50, rows 50 to 99 are inserted; info 40 would cause a reset instead.
        if (info != m_rowCount || ds.RowsLoaded() < m_rowCount)
            break;
        beginInsertRows(QModelIndex(), m_rowCount, ds.RowsLoaded() - 1);
        m_rowCount = ds.RowsLoaded();
        endInsertRows();
        return;
    case TDataEvent::DataSetScroll:
        if (m_rowCount != ds.RowsLoaded())
            break;
        // A scroll only moves the cursor, so no cell is repainted.
        m_lastCurrent = ds.CurrentRow();
        emit currentRowChanged(m_lastCurrent);
        return;
    case TDataEvent::UpdateState:
        emit stateChanged();
        return;
    case TDataEvent::UpdateRecord:
        return;  // a request to the controls; nothing changed yet
    case TDataEvent::DataSetChange:
    case TDataEvent::LayoutChange:
        break;
    }
    // Anything else, or counts that no longer agree: start again from the dataset.
    beginResetModel();
    rebuild();
    endResetModel();
    // The reset drops the view's current index, so the current row is sent again.
    emit currentRowChanged(m_lastCurrent);
}

// There is no rebuild here, because the columns point at the departing dataset's fields. They are
// simply dropped together with the row count.
void TDataSetModel::dataSetDestroyed(TDataSet&)
{
    beginResetModel();
    m_columns.clear();
    m_rowCount = 0;
    endResetModel();
}
