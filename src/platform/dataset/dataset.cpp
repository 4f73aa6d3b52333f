// The dataset's states, fields, editing and observers. Navigation, searching, filtering and
// sorting live in dataset_navigation.cpp; master/detail in datasource.cpp.
#include "dataset.h"

#include "platform/dataset/editguards.h"
#include "platform/dataset/filterexpression.h"

#include <QScopeGuard>
#include <utility>

// Declared [[noreturn]]: FieldByName, checkActive and the edit checks rely on it throwing
// EDatabaseError (code 0) and carry on as if the check passed.
void DatabaseError(const QString& message) { throw EDatabaseError(message, 0); }

namespace {
// The dataset whose controls refused to write a pending edit during its UpdateRecord.
const TDataSet* g_refusedUpdate = nullptr;
}  // namespace

// A control that cannot write its pending edit calls this from inside its UpdateRecord
// notification; UpdateRecord compares the recorded dataset with itself right after the event and
// aborts on a match.
void RefuseRecordUpdate(TDataSet& dataSet) { g_refusedUpdate = &dataSet; }

TDataSet::TDataSet(const QString& name) : Name(name) {}

TDataSet::~TDataSet()
{
    cancelIdleReading();
    SetMasterSource(nullptr);
    // A copy, so an observer can remove itself inside dataSetDestroyed without disturbing the
    // loop.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        o->dataSetDestroyed(*this);
}

// Blank and whitespace-only parts are dropped: "A; ;B;" gives ["A", "B"], and "" gives an empty
// list.
QStringList TDataSet::splitFieldNames(const QString& names)
{
    QStringList list;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            list << name;
    }
    return list;
}

void TDataSet::checkActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(Name));
}

void TDataSet::setState(TDataSetState state)
{
    // UpdateState goes out only on a real change, so repeated calls with the same state stay
    // silent.
    if (m_state == state)
        return;
    m_state = state;
    DataEvent(TDataEvent::UpdateState);
}

void TDataSet::rowsReloaded()
{
    // Filtering and sorting put the cursor on the first row; the old calculated values are then
    // discarded before observers repaint.
    afterRowsLoaded();
    invalidateCalculated();
    DataEvent(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------- observers

void TDataSet::addObserver(TDataSetObserver* observer)
{
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void TDataSet::removeObserver(TDataSetObserver* observer) { m_observers.removeAll(observer); }

void TDataSet::DataEvent(TDataEvent event, int info)
{
    // m_rowsVersion is bumped even while controls are disabled. While disabled nothing reaches
    // observers; a content event is only remembered, and EnableControls sends one DataSetChange
    // for all of them.
    if (event != TDataEvent::DataSetScroll && event != TDataEvent::UpdateState && event != TDataEvent::UpdateRecord)
        ++m_rowsVersion;  // rows, their order or their values changed
    if (m_disableCount > 0) {
        // While the controls stand still they are not asked for their edits either: the rows
        // may have moved under them.
        if (event != TDataEvent::DataSetScroll && event != TDataEvent::UpdateRecord)
            m_pendingChange = true;
        return;
    }
    // A copy with membership rechecked: an observer removed by an earlier observer's handler is
    // not called.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        if (m_observers.contains(o))
            o->dataSetEvent(*this, event, info);
}

void TDataSet::DisableControls()
{
    // Calls nest; only the outermost resets the pending flag and notes the row EnableControls
    // compares with.
    if (m_disableCount++ == 0) {
        m_pendingChange = false;
        m_rowAtDisable = m_current;
    }
}

void TDataSet::EnableControls()
{
    // An unbalanced call at zero is ignored. Example: disabled at row 3, Next twice to row 5, no
    // content event: enabling sends one DataSetScroll with info 3.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (m_pendingChange) {
        m_pendingChange = false;
        invalidateCalculated();
        DataEvent(TDataEvent::DataSetChange);
    } else if (m_current != m_rowAtDisable) {
        DataEvent(TDataEvent::DataSetScroll, m_rowAtDisable);
    }
}

void TDataSet::Resync()
{
    invalidateCalculated();
    DataEvent(TDataEvent::DataSetChange);
}

// ---------------------------------------------------------------- fields

TField* TDataSet::FindField(const QString& name) const
{
    // Case-insensitive, in field-list order, so "dvcid" finds "DvcID"; the first match wins.
    for (TField* f : m_fieldList)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name)
{
    TField* f = FindField(name);
    if (!f)
        DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(Name, name));
    return *f;
}

TField& TDataSet::AddField(const QString& name, TFieldType type, int size)
{
    // A data field of that name is reused and marked persistent, taking type and size only when
    // given; a calculated or lookup field of that name raises instead.
    if (TField* existing = FindField(name)) {
        if (existing->FieldKind() != fkData)
            DatabaseError(QStringLiteral("%1: Duplicate field name '%2'").arg(Name, name));
        existing->setPersistent(true);
        if (type != ftUnknown)
            existing->setDataType(type);
        if (size > 0)
            existing->Size = size;
        return *existing;
    }
    auto field = std::make_unique<TField>(*this, name, type, fkData, size);
    // Slots only grow: a field removed by dropUnboundFields leaves its slot unused, and each new
    // record holds m_slotCount values.
    field->setSlot(m_slotCount++);
    field->setPersistent(true);
    TField& ref = *field;
    m_fields.push_back(std::move(field));
    m_fieldList.append(&ref);
    if (Active())
        DataEvent(TDataEvent::LayoutChange);
    return ref;
}

TField& TDataSet::AddCalcField(const QString& name, TFieldType type, int size)
{
    if (FindField(name))
        DatabaseError(QStringLiteral("%1: Duplicate field name '%2'").arg(Name, name));
    auto field = std::make_unique<TField>(*this, name, type, fkCalculated, size);
    field->setSlot(m_slotCount++);
    field->setPersistent(true);
    TField& ref = *field;
    m_fields.push_back(std::move(field));
    m_fieldList.append(&ref);
    if (Active()) {
        invalidateCalculated();
        DataEvent(TDataEvent::LayoutChange);
    }
    return ref;
}

TField& TDataSet::AddLookupField(const QString& name, TFieldType type, TDataSet& lookupDataSet, const QString& keyFields,
                                 const QString& lookupKeyFields, const QString& lookupResultField, int size)
{
    // AddCalcField checks the name, takes the slot and sends LayoutChange; the calculated TField
    // is then swapped for a lookup one on the same slot.
    TField& field = AddCalcField(name, type, size);
    // A lookup is a calculated field with its own rule; switch the kind in place.
    auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto& p) { return p.get() == &field; });
    auto lookup = std::make_unique<TField>(*this, name, type, fkLookup, size);
    lookup->setSlot(field.slot());
    lookup->setPersistent(true);
    lookup->LookupDataSet = &lookupDataSet;
    lookup->KeyFields = keyFields;
    lookup->LookupKeyFields = lookupKeyFields;
    lookup->LookupResultField = lookupResultField;
    TField& ref = *lookup;
    // The list entry points at the new field before the next line replaces the owner, which
    // destroys the calculated field; `field` is dangling after it.
    m_fieldList[m_fieldList.indexOf(&field)] = &ref;
    *it = std::move(lookup);
    return ref;
}

TField& TDataSet::bindDataField(const QString& name, TFieldType type, int size)
{
    // Called by kinds while opening. A persistent data field keeps its declared type and size
    // unless they were left unset; a non-persistent one from an earlier open takes the column's.
    if (TField* existing = FindField(name)) {
        if (existing->FieldKind() == fkData) {
            if (!existing->persistent() || existing->DataType() == ftUnknown)
                existing->setDataType(type);
            if (!existing->persistent() || existing->Size == 0)
                existing->Size = size;
            return *existing;
        }
    }
    // New fields are not persistent, so dropUnboundFields removes them once their column is gone.
    auto field = std::make_unique<TField>(*this, name, type, fkData, size);
    field->setSlot(m_slotCount++);
    TField& ref = *field;
    m_fields.push_back(std::move(field));
    m_fieldList.append(&ref);
    return ref;
}

void TDataSet::dropUnboundFields(const QList<TField*>& bound)
{
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        TField* f = it->get();
        // removeAll runs before erase because erase destroys the TField the list still points at.
        if (f->FieldKind() == fkData && !f->persistent() && !bound.contains(f)) {
            m_fieldList.removeAll(f);
            it = m_fields.erase(it);
        } else {
            ++it;
        }
    }
    // Keep the column order of the result for the data fields, calculated fields after them.
    QList<TField*> ordered = bound;
    // Example: bound [B, A] with list [A, Calc, B] gives [B, A, Calc].
    for (TField* f : m_fieldList)
        if (!ordered.contains(f))
            ordered.append(f);
    m_fieldList = ordered;
}

QVariant TDataSet::FieldValues(const QString& fieldNames)
{
    const QStringList names = splitFieldNames(fieldNames);
    // An empty string gives an empty QVariantList and reads no field.
    if (names.size() == 1)
        return FieldByName(names.first()).Value();
    QVariantList values;
    for (const QString& n : names)
        values << FieldByName(n).Value();
    return values;
}

// ---------------------------------------------------------------- open and close

void TDataSet::Open()
{
    if (Active())
        return;
    fire(BeforeOpen);
    clearRows();
    try {
        // m_busy keeps canFetchNow false, so nothing reads on while the kind is still loading; the
        // guard lowers it even when InternalOpen throws.
        ++m_busy;
        auto done = qScopeGuard([this] { --m_busy; });
        InternalOpen();
    } catch (...) {
        // On failure the dataset stays inactive with no rows and none pending, and AfterOpen never
        // fires.
        setRowsPending(false);
        clearRows();
        throw;
    }
    // State set directly: UpdateState goes out only after the rows are filtered, sorted and the
    // master link synced.
    m_state = dsBrowse;
    m_modified = false;
    afterRowsLoaded();
    syncMasterLink();
    DataEvent(TDataEvent::UpdateState);
    DataEvent(TDataEvent::DataSetChange);
    fire(AfterOpen);
    if (!IsEmpty())
        fire(AfterScroll);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    fire(BeforeClose);
    // Inactive before InternalClose runs, with pending rows forgotten, so nothing reads on during
    // the close.
    m_state = dsInactive;
    m_oldValues.clear();
    m_modified = false;
    setRowsPending(false);
    InternalClose();
    clearRows();
    m_eof = m_bof = true;
    DataEvent(TDataEvent::UpdateState);
    DataEvent(TDataEvent::DataSetChange);
    fire(AfterClose);
}

void TDataSet::afterRowsLoaded()
{
    applyFilter();
    sortRows();
    // The cursor goes to the first row, or -1 when empty; Bof is always set, Eof only when empty.
    m_current = IsEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = IsEmpty();
}

void TDataSet::InternalRefresh()
{
    // Only reloads; Refresh filters, sorts and places the cursor itself.
    setRowsPending(false);
    clearRows();
    InternalOpen();
}

void TDataSet::Refresh()
{
    checkActive();
    CheckBrowseMode();
    fire(BeforeRefresh);
    // Taken after CheckBrowseMode, so the key is that of the stored row.
    const QVariantList key = currentKey();
    const int oldRow = m_current;
    {
        ++m_busy;
        auto done = qScopeGuard([this] { --m_busy; });
        InternalRefresh();
    }
    applyFilter();
    sortRows();
    int row = -1;
    if (!key.isEmpty())
        row = findRow(keyFieldNames(), key, {});
    // Key not found or none: the old index is kept, reading on to reach it. Example: oldRow 7, a
    // reload of 5 rows with none pending gives row 4; an empty list gives -1.
    if (row < 0) {
        fetchUntil(oldRow);
        row = qMin(qMax(oldRow, 0), recordCount() - 1);
    }
    m_current = row;
    m_bof = m_current <= 0;
    m_eof = IsEmpty();
    invalidateCalculated();
    DataEvent(TDataEvent::DataSetChange);
    fire(AfterRefresh);
}

// ---------------------------------------------------------------- editing

void TDataSet::CheckBrowseMode()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert) {
        UpdateRecord();
        if (m_state != dsEdit && m_state != dsInsert)
            return;  // a control's write ended the edit itself
        // An edit or insert with nothing modified is cancelled, so an untouched new row disappears
        // instead of being posted.
        if (!m_modified) {
            Cancel();
            return;
        }
        Post();
        // A row whose write failed and that is kept as typed (hzdataset.h) stays: what wanted
        // the dataset done with it (a move, a new row, a refresh) stops here, the user told why.
        if (m_postFailed && (m_state == dsEdit || m_state == dsInsert))
            Abort();
    }
}

void TDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (IsEmpty()) {
        Insert();
        return;
    }
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
    fire(BeforeEdit);
    Record* rec = currentRecord();
    // m_oldValues is what Cancel restores; m_placedBy is what Post compares the order values with
    // to decide whether the row keeps its place.
    m_oldValues = recordValues(*rec);
    m_placedBy = m_oldValues;
    // The edited values stand beside the row as it was read; a cancel takes them away again.
    m_editMadeValues = !rec->values();
    editableValues(*rec);
    m_modified = false;
    setState(dsEdit);
    fire(AfterEdit);
}

void TDataSet::Insert() { doInsert(false); }

void TDataSet::Append() { doInsert(true); }

void TDataSet::doInsert(bool append)
{
    checkActive();
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
    fire(BeforeInsert);
    fire(BeforeScroll);
    if (append)
        FetchAll();  // a row appended comes after every row of the list
    const int previous = m_current;
    // Insert goes before the current row, pushing it down; Append, or Insert with no current row,
    // goes after the last. Example: 3 rows, current 1: the new row is 1 and the old row 1 becomes
    // 2.
    const int row = append || m_current < 0 ? recordCount() : m_current;
    Record* record = newRecord();
    record->setValues(QList<QVariant>(m_slotCount));
    m_records.insert(m_records.begin() + row, record);
    m_rowBeforeInsert = previous;
    m_current = row;
    m_bof = m_eof = false;
    m_oldValues.clear();
    m_state = dsInsert;
    DataEvent(TDataEvent::RowInserted, row);
    DataEvent(TDataEvent::UpdateState);
    // If initNewRecord or OnNewRecord throws, the row is taken out, the cursor goes back and
    // browse returns before rethrowing; AfterInsert and AfterScroll never fire.
    try {
        initNewRecord();
        fire(OnNewRecord);
    } catch (...) {
        m_records.erase(m_records.begin() + row);
        rowDataChanged();
        forgetCalculated(record);
        record->dropValues();
        m_current = qMin(previous, recordCount() - 1);
        m_state = dsBrowse;
        DataEvent(TDataEvent::RowRemoved, row);
        DataEvent(TDataEvent::UpdateState);
        throw;
    }
    m_modified = false;
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::InternalPost()
{
    // Only data fields are checked; the first required Null field raises.
    for (TField* f : m_fieldList)
        if (f->Required && f->FieldKind() == fkData && f->IsNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayName()));
}

void TDataSet::UpdateRecord()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name));
    // The previous marker is put back afterwards, so an UpdateRecord of another dataset run from
    // an observer's handler neither loses nor takes this one's refusal.
    const TDataSet* refusedBefore = std::exchange(g_refusedUpdate, nullptr);
    DataEvent(TDataEvent::UpdateRecord);
    const bool refused = g_refusedUpdate == this;
    g_refusedUpdate = refusedBefore;
    if (refused)
        Abort();
}

void TDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // What the user typed into a bound control and did not yet confirm belongs to the row.
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // A kind sets this inside InternalPost when it reports a failure instead of raising.
    m_postFailed = false;
    try {
        fire(BeforePost);
        if (m_state != dsEdit && m_state != dsInsert) {
            // A rule cancelled the row: the post goes on without effect.
            fire(AfterPost);
            return;
        }
        InternalPost();
    } catch (const EWriteFailed& e) {
        // A write the row needed failed and was reported (hzdataset.h): the post failed.
        setPostFailed(e.reason(), e.kind());
        throw;
    }
    if (m_postFailed)
        return;  // reported, cancelled and refreshed by the dataset itself
    // A row whose order values did not change keeps its place: finding it again would read the
    // rows the list let go (a window of rows reads them by key).
    const bool keepPlace = m_state == dsEdit && keepsPlace();
    // keepPlace, taken just above, must be read before m_placedBy is cleared here.
    m_oldValues.clear();
    m_placedBy.clear();
    m_modified = false;
    if (Record* rec = currentRecord())
        forgetCalculated(rec);
    m_state = dsBrowse;
    const int before = m_current;
    // An inserted row always goes where the order puts it; an edited row only when its order
    // values changed.
    const int after = keepPlace ? before : sortedPosition(m_current);
    // A moved row is reported removed at its old index and inserted at its new one, then a scroll
    // with the old index as info.
    if (after != before) {
        DataEvent(TDataEvent::RowRemoved, before);
        DataEvent(TDataEvent::RowInserted, after);
        DataEvent(TDataEvent::DataSetScroll, before);
    } else {
        DataEvent(TDataEvent::RowChanged, after);
    }
    DataEvent(TDataEvent::UpdateState);
    try {
        fire(AfterPost);
    } catch (const EWriteFailed& e) {
        // The rest of the row's write failed after its statement (its rules undid it).
        setPostFailed(e.reason(), e.kind());
        throw;
    }
}

void TDataSet::restoreEditedRow(Record& record)
{
    ++m_rowsVersion;
    rowDataChanged();
    // Values Edit created are dropped, back to the cells as read; otherwise Edit's saved values
    // are copied back.
    if (m_editMadeValues)
        record.dropValues();
    else
        *record.values() = m_oldValues;
    m_editMadeValues = false;
    forgetCalculated(&record);
}

void TDataSet::Cancel()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    fire(BeforeCancel);
    if (m_state == dsInsert) {
        const int row = m_current;
        if (row >= 0 && row < recordCount()) {
            Record* record = m_records[size_t(row)];
            m_records.erase(m_records.begin() + row);
            rowDataChanged();
            forgetCalculated(record);
            record->dropValues();
        }
        // Back to the row that was current before the insert.
        m_current = qMin(m_rowBeforeInsert >= 0 ? m_rowBeforeInsert : row, recordCount() - 1);
        m_state = dsBrowse;
        m_eof = IsEmpty();
        m_bof = m_current <= 0;
        DataEvent(TDataEvent::RowRemoved, row);
    } else {
        if (Record* rec = currentRecord())
            restoreEditedRow(*rec);
        m_state = dsBrowse;
        DataEvent(TDataEvent::RowChanged, m_current);
        DataEvent(TDataEvent::RecordChange);
    }
    m_oldValues.clear();
    m_modified = false;
    DataEvent(TDataEvent::UpdateState);
    fire(AfterCancel);
}

void TDataSet::ReturnToInsert(const QStringList& clearedFields)
{
    checkActive();
    Record* rec = currentRecord();
    if (m_state != dsBrowse || !rec)
        return;
    // Unknown names and non-data fields are skipped.
    for (const QString& name : clearedFields)
        if (const TField* f = FindField(name); f && f->FieldKind() == fkData)
            setCurrentValue(f->slot(), QVariant());
    editableValues(*rec);
    forgetCalculated(rec);
    // Cancel then lands on the row before; from row 0 it falls back to this index, clamped.
    m_rowBeforeInsert = m_current - 1;
    m_oldValues.clear();
    m_editMadeValues = false;
    // Modified, so CheckBrowseMode posts the row instead of cancelling it as untouched.
    m_modified = true;
    DataEvent(TDataEvent::RowChanged, m_current);
    setState(dsInsert);
}

void TDataSet::Delete()
{
    checkActive();
    // Deleting a row being inserted only cancels the insert.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(Name));
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: Cannot modify a read-only dataset").arg(Name));
    fire(BeforeDelete);
    fire(BeforeScroll);
    if (m_state == dsEdit) {
        // Pending edits of the row are dropped with it.
        restoreEditedRow(*currentRecord());
        m_oldValues.clear();
        m_state = dsBrowse;
    }
    // A kind reports a failed delete by setting this inside InternalDelete instead of raising; the
    // row stays and no After event fires.
    m_deleteFailed = false;
    InternalDelete();
    if (m_deleteFailed)
        return;  // reported and reopened by the dataset itself
    const int row = m_current;
    Record* record = m_records[size_t(row)];
    m_records.erase(m_records.begin() + row);
    rowDataChanged();
    forgetCalculated(record);
    record->dropValues();
    // The index stays, now holding the next row, or moves to the new last row.
    m_current = qMin(row, recordCount() - 1);
    m_modified = false;
    DataEvent(TDataEvent::RowRemoved, row);
    // Example: 256 rows read, more pending, delete row 255: current becomes 254, fetchUntil(255)
    // reads on, and the first newly read row becomes current with a scroll from 254.
    if (row >= recordCount() && m_moreRows && fetchUntil(row) && m_current != row) {
        // The row after the deleted one was not read yet: it is read now and becomes current.
        const int before = m_current;
        m_current = row;
        DataEvent(TDataEvent::DataSetScroll, before);
    }
    m_bof = m_current <= 0;
    m_eof = IsEmpty();
    DataEvent(TDataEvent::UpdateState);
    fire(AfterDelete);
    fire(AfterScroll);
}
