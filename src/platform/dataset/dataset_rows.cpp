// The rows of a dataset: records and their values, calculated values, reading one row without
// moving, and rows read on demand (in packets, to a row, all of them, and in idle time).
#include "dataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <malloc.h>

namespace {
// Records are allocated in arrays of this many, and an array never moves once made, so each Record
// pointer kept in m_records or m_hidden stays valid until clearRows drops every chunk at once.
constexpr size_t RecordChunk = 1024;
// Once this many rows have calculated values cached and no calculation is running, calculate
// empties the whole cache before adding the next row, so scrolling a long list keeps memory
// bounded.
constexpr size_t CalculatedRowsKept = 2048;
}  // namespace

// Reads the rest of the lists that wait for it in short slices while the program is idle, so
// that the window stays responsive and a list is whole soon after it showed its first rows.
class IdleRowReader : public QObject {
public:
    // A list is queued at most once, however often it is scheduled. Off the application's main
    // thread, or with no application, instance() returns null and nothing is queued.
    static void schedule(TDataSet* dataSet)
    {
        IdleRowReader* reader = instance();
        if (!reader)
            return;
        if (std::find(reader->m_waiting.begin(), reader->m_waiting.end(), dataSet) == reader->m_waiting.end())
            reader->m_waiting.push_back(dataSet);
        reader->postSlice();
    }

    // Holds nest: each hold(true) needs its own hold(false), and extra releases stop at zero. The
    // last release posts a slice, because a slice that arrived while held returned without posting
    // another.
    static void hold(bool on)
    {
        IdleRowReader* reader = instance();
        if (!reader)
            return;
        reader->m_holds += on ? 1 : -1;
        if (reader->m_holds < 0)
            reader->m_holds = 0;
        if (reader->m_holds == 0 && !reader->m_waiting.empty())
            reader->postSlice();
    }

    // existing() is used rather than instance(), so cancelling never creates the reader; with no
    // reader there is nothing queued to remove.
    static void cancel(TDataSet* dataSet)
    {
        IdleRowReader* reader = existing();
        if (!reader)
            return;
        auto& w = reader->m_waiting;
        w.erase(std::remove(w.begin(), w.end(), dataSet), w.end());
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != SliceEvent)
            return QObject::event(event);
        // Cleared first, so that postSlice below, or a later schedule, can post the next slice.
        m_slicePosted = false;
        if (m_holds > 0)
            return true;  // posted again when the last hold ends
        readSlice();
        if (!m_waiting.empty()) {
            postSlice();
        } else if (m_packetsSinceTrim >= PacketsWorthATrim) {
            // Every list is read, and they were long: what reading them took for a while and
            // freed (statement results, texts on their way into the rows) goes back to the
            // system instead of staying with the process as free heap for the session.
            m_packetsSinceTrim = 0;
            malloc_trim(0);
        }
        return true;
    }

private:
    // Each slice is a posted event of low priority, posted again when it is done: what was posted
    // meanwhile (a window's first paint, its updates) and the user's input go before the next one.
    void postSlice()
    {
        if (m_slicePosted)
            return;
        m_slicePosted = true;
        QCoreApplication::postEvent(this, new QEvent(SliceEvent), Qt::LowEventPriority);
    }

    // Reads packets for about six milliseconds. A list that reads a packet stays at the front, so
    // it is read to its end before the next list gets a packet, unless it becomes busy. tried
    // counts busy lists rotated past in a row; once every waiting list was found busy, the slice
    // ends instead of spinning, and the next slice tries again. For example, with three busy
    // lists, tried reaches 3 and the loop stops.
    void readSlice()
    {
        constexpr qint64 SliceMs = 6;
        QElapsedTimer elapsed;
        elapsed.start();
        size_t tried = 0;
        while (!m_waiting.empty() && elapsed.elapsed() < SliceMs && tried < m_waiting.size()) {
            TDataSet* ds = m_waiting.front();
            // A list with nothing left to read, or one that was closed, leaves the queue here.
            if (!ds->m_moreRows || ds->m_state == dsInactive) {
                m_waiting.erase(m_waiting.begin());
                continue;
            }
            if (!ds->canFetchNow()) {  // busy with its rows: later
                std::rotate(m_waiting.begin(), m_waiting.begin() + 1, m_waiting.end());
                ++tried;
                continue;
            }
            // A packet was read, so the lists rotated past earlier get a fresh turn.
            tried = 0;
            bool failed = false;
            try {
                // When this packet is the last one, fetchRows calls setRowsPending(false), which
                // cancels the list and takes it out of m_waiting while this loop runs. That is why
                // the list is looked up again below instead of the front being erased.
                ds->fetchRows(ds->packetRows());
                ++m_packetsSinceTrim;
            } catch (...) {
                failed = true;  // the next operation that needs the rows meets the error itself
            }
            auto it = std::find(m_waiting.begin(), m_waiting.end(), ds);  // gone when destroyed meanwhile
            if (it != m_waiting.end() && (failed || !ds->m_moreRows))
                m_waiting.erase(it);
        }
    }

    // The single reader lives in a function-local static pointer. The destroyed connection made in
    // instance() sets it back to null when the application deletes the reader.
    static IdleRowReader*& existing()
    {
        static IdleRowReader* reader = nullptr;
        return reader;
    }

    // Created on first use on the main thread. It is parented to the application, so it is
    // destroyed with it.
    static IdleRowReader* instance()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return nullptr;
        IdleRowReader*& reader = existing();
        if (!reader) {
            reader = new IdleRowReader;
            reader->setParent(app);
            QObject::connect(reader, &QObject::destroyed, [] { existing() = nullptr; });
        }
        return reader;
    }

    // Registered once, giving the slice events a type of their own that no other event uses.
    static inline const QEvent::Type SliceEvent = QEvent::Type(QEvent::registerEventType());
    // Keeps at most one slice event in the queue at any time.
    bool m_slicePosted = false;
    // Giving memory back costs a pass over the heap: only after long lists (a hundred packets).
    static constexpr int PacketsWorthATrim = 100;
    // Counts packets read across all lists. It is reset only when memory is given back.
    int m_packetsSinceTrim = 0;
    int m_holds = 0;
    // Lists with rows still to read. The front one is read next, and lists that are busy are
    // rotated to the back.
    std::vector<TDataSet*> m_waiting;
};

// ---------------------------------------------------------------- records

QList<QVariant>& TDataSet::Record::setValues(QList<QVariant>&& values)
{
    // A record holds either a pointer to its stored cells or a pointer to an Edited block, and
    // m_hasValues tells which. The first edit moves the cells pointer into the new block, so
    // dropValues can return to the stored row.
    if (!m_hasValues) {
        const uchar* cells = m_place.cells;
        m_place.edited = new Edited{std::move(values), cells};
        m_hasValues = 1;
    } else {
        m_place.edited->values = std::move(values);
    }
    return m_place.edited->values;
}

// Gives up the edited values and points the record at its stored cells again. A record that was
// never edited is left as it is.
void TDataSet::Record::dropValues()
{
    if (!m_hasValues)
        return;
    Edited* edited = m_place.edited;
    m_place.cells = edited->cells;
    m_hasValues = 0;
    delete edited;
}

// Hands out the next slot of the last chunk, and starts a new chunk of RecordChunk when that one
// is used up. Ids keep counting across clearRows, so an id is not handed out twice by this
// dataset.
TDataSet::Record* TDataSet::newRecord()
{
    if (m_recordChunks.empty() || m_chunkUsed == RecordChunk) {
        m_recordChunks.push_back(std::make_unique<Record[]>(RecordChunk));
        m_chunkUsed = 0;
    }
    Record* record = &m_recordChunks.back()[m_chunkUsed++];
    record->id = m_nextId++;
    rowDataChanged();
    return record;
}

TDataSet::Record* TDataSet::newGroupRecord(int index)
{
    // A window holds many rows at a time, so the record must stay small.
    static_assert(sizeof(Record) <= 24, "a window's rows are kept by the million");
    RowGroup& group = m_groups[size_t(index)];
    // A group's record array is made on its first row. Callers start a new group once full()
    // holds, so count stays within the array.
    if (!group.records)
        group.records = std::make_unique<Record[]>(size_t(WindowGroupRows));
    Record* record = &group.records[size_t(group.count++)];
    record->id = m_nextId++;
    record->group = index;
    rowDataChanged();
    return record;
}

// A row given as values rather than stored cells: it is an edited record from its start.
TDataSet::Record& TDataSet::addLoadedRow(QList<QVariant>&& values)
{
    Record* record = newRecord();
    record->setValues(std::move(values));
    m_records.push_back(record);
    return *record;
}

TDataSet::Record& TDataSet::addStoredRow(const uchar* cells)
{
    // In a window, a stored row joins the group being filled. Its key is taken from its cells now,
    // so the row can be found and read again after its cells are dropped.
    const bool grouped = windowed() && m_fillGroup >= 0;
    Record* record = grouped ? newGroupRecord(m_fillGroup) : newRecord();
    record->setCells(cells);
    m_records.push_back(record);
    if (grouped) {
        record->key = m_store.cell(cells, m_windowKeyColumn).toLongLong();
        // Marks the group as the most recently used, so trimWindow drops it last.
        m_groups[size_t(m_fillGroup)].lastUse = ++m_useTick;
    }
    return *record;
}

// ---------------------------------------------------------------- a window of rows

TDataSet::Record& TDataSet::addKeyRow(qint64 key)
{
    // A group whose cells were read already takes no further rows: they would not be read.
    if (m_fillGroup < 0 || m_groups[size_t(m_fillGroup)].full() || m_groups[size_t(m_fillGroup)].page >= 0) {
        m_groups.emplace_back();  // its cells not read yet
        m_fillGroup = int(m_groups.size()) - 1;
    }
    // The row carries only its key. recordValue or recordValues reads its cells later through
    // readGroupAgain, together with the rest of its group.
    Record* record = newGroupRecord(m_fillGroup);
    record->key = key;
    m_records.push_back(record);
    return *record;
}

// Only records the settings. setStoredColumns resolves the key field, and it does so only when
// bytes is above zero.
void TDataSet::SetRowWindow(size_t bytes, const QString& keyField)
{
    m_windowBytes = bytes;
    m_windowKeyField = keyField;
}

// Called as each stored row is finished. In a window it first makes sure the row lands in a group
// with room. The group being filled is not in m_residentGroups until it is full, so trimWindow
// never drops it while rows still go into it.
const uchar* TDataSet::endStoredRow()
{
    if (windowed()) {
        if (m_fillGroup < 0 || m_groups[size_t(m_fillGroup)].full()) {
            // The group filled so far is whole: it counts in the window from now on.
            if (m_fillGroup >= 0) {
                RowGroup& full = m_groups[size_t(m_fillGroup)];
                full.bytes = m_store.pageBytes(full.page);
                m_residentBytes += full.bytes;
                m_residentGroups.push_back(m_fillGroup);
            }
            RowGroup group;
            group.page = m_store.newPage();
            m_groups.push_back(std::move(group));
            m_fillGroup = int(m_groups.size()) - 1;
            // The group that was just completed now counts toward m_residentBytes, so older groups
            // may be dropped to stay within the budget.
            trimWindow(-1);
        }
        // The row's cells are written to the page of the group being filled.
        m_store.usePage(m_groups[size_t(m_fillGroup)].page);
    }
    return m_store.endRow();
}

// Its records stay in the list with their keys, so readGroupAgain can fetch them again by key.
// Only the page and its bytes are given up, and the byte count is clamped so it never goes below
// zero.
void TDataSet::dropGroup(int index)
{
    RowGroup& group = m_groups[size_t(index)];
    for (Record& record : group)
        record.setCells(nullptr);
    m_store.releasePage(group.page);
    group.page = -1;
    m_residentBytes -= std::min(m_residentBytes, group.bytes);
    group.bytes = 0;
    m_residentGroups.erase(std::remove(m_residentGroups.begin(), m_residentGroups.end(), index), m_residentGroups.end());
}

// Drops least recently used groups until the window fits its budget. It never drops the group in
// keep or the group of the current row, and it stops when only those are left, so the window may
// stay over budget. For example, with a 10 MB budget and groups A, B and C of 4 MB each, last used
// at ticks 3, 5 and 7, only A is dropped, leaving 8 MB.
void TDataSet::trimWindow(int keep)
{
    const Record* current = currentRecord();
    const int currentGroup = current ? current->group : -1;
    while (m_residentBytes > m_windowBytes) {
        int oldest = -1;
        for (int g : m_residentGroups)
            if (g != keep && g != currentGroup && (oldest < 0 || m_groups[size_t(g)].lastUse < m_groups[size_t(oldest)].lastUse))
                oldest = g;
        if (oldest < 0)
            return;
        dropGroup(oldest);
    }
}

// Called for each row that comes back from a read by key. Rows not asked for are ignored, and each
// key is matched only once because its entry is erased.
void TDataSet::keyedRowRead(const uchar* cells)
{
    const qint64 key = m_store.cell(cells, m_windowKeyColumn).toLongLong();
    const auto it = m_rereading.find(key);
    if (it == m_rereading.end())
        return;
    it->second->setCells(cells);
    m_rereading.erase(it);
}

void TDataSet::readGroupAgain(int index)
{
    RowGroup& group = m_groups[size_t(index)];
    if (group.page >= 0)
        return;
    // Only rows with neither edited values nor cells are asked for. A key that appears twice in
    // the group is asked for once.
    std::vector<qint64> keys;
    m_rereading.clear();
    for (Record& record : group)
        if (!record.values() && !record.cells() && m_rereading.emplace(record.key, &record).second)
            keys.push_back(record.key);
    // The page that rows being filled are written to is noted, so it can be put back after the
    // rows read here are stored on their own page.
    const int fillPage =
        m_fillGroup >= 0 && m_groups[size_t(m_fillGroup)].page >= 0 ? m_groups[size_t(m_fillGroup)].page : m_store.currentPage();
    const int page = m_store.newPage();
    try {
        InternalReadRowsByKey(keys);
    } catch (...) {
        // The rows can't be read now (the connection is gone): they read as empty meanwhile.
        for (Record& record : group)
            record.setCells(nullptr);
        m_rereading.clear();
        m_store.usePage(fillPage);
        m_store.releasePage(page);
        return;
    }
    m_store.usePage(fillPage);
    // A row another copy deleted meanwhile stays in the list with its key alone.
    for (auto& [key, record] : m_rereading) {
        // A key that is still here was not returned by the read, so the row gets an empty value
        // list with just its key slot set.
        record->setValues(QList<QVariant>(m_slotCount))[m_windowKeySlot] = QVariant::fromValue<qint64>(key);
    }
    m_rereading.clear();
    // Names looked up for the rows as they were read before may have changed with them (not
    // while a row's calculated values are being made: they are made from the rows read now).
    if (m_calculating == 0)
        for (const Record& record : group)
            forgetCalculated(&record);
    // The group is now resident and the newest one. trimWindow is told to keep it, so making room
    // never drops the group that was just read.
    group.page = page;
    group.bytes = m_store.pageBytes(page);
    group.lastUse = ++m_useTick;
    m_residentBytes += group.bytes;
    m_residentGroups.push_back(index);
    ++m_groupsReread;
    trimWindow(index);
}

// Builds the map from slots to stored columns. A slot that no column fills maps to -1 and reads as
// empty. Every window setting is reset here, and the key column is found only for a window whose
// key field is a data field.
void TDataSet::setStoredColumns(const std::vector<int>& slotOfColumn)
{
    m_columnOfSlot.assign(size_t(m_slotCount), -1);
    for (size_t c = 0; c < slotOfColumn.size(); ++c) {
        const int slot = slotOfColumn[c];
        if (slot >= 0 && slot < m_slotCount)
            m_columnOfSlot[size_t(slot)] = int(c);
    }
    m_store.reset(int(slotOfColumn.size()));
    m_windowKeySlot = m_windowKeyColumn = -1;
    if (m_windowBytes > 0)
        if (const TField* key = FindField(m_windowKeyField); key && key->FieldKind() == fkData) {
            m_windowKeySlot = key->slot();
            if (m_windowKeySlot >= 0 && m_windowKeySlot < int(m_columnOfSlot.size()))
                m_windowKeyColumn = m_columnOfSlot[size_t(m_windowKeySlot)];
        }
    m_groups.clear();
    m_residentGroups.clear();
    m_fillGroup = -1;
    m_residentBytes = 0;
}

void TDataSet::clearRows()
{
    // Bumps m_rowsVersion along with rowDataChanged, as setCurrentValue does.
    ++m_rowsVersion;
    rowDataChanged();
    // One release of the blocks and chunks, however many rows there were.
    std::vector<Record*>().swap(m_records);
    std::vector<Record*>().swap(m_hidden);
    m_calc.clear();
    m_recordChunks.clear();
    m_chunkUsed = 0;
    m_store.reset(m_store.columnCount());
    m_groups.clear();
    m_residentGroups.clear();
    m_fillGroup = -1;
    m_residentBytes = 0;
    m_current = -1;
}

TDataSet::Record* TDataSet::currentRecord()
{
    // Null when no row is current (-1) or when the index is past the rows read so far.
    return m_current >= 0 && m_current < recordCount() ? m_records[size_t(m_current)] : nullptr;
}

const TDataSet::Record* TDataSet::currentRecord() const
{
    return m_current >= 0 && m_current < recordCount() ? m_records[size_t(m_current)] : nullptr;
}

// A row set by RowScope takes precedence over the current row for every field read and write.
TDataSet::Record* TDataSet::activeRecord() { return m_override ? m_override : currentRecord(); }

// ---------------------------------------------------------------- values

QVariant TDataSet::recordValue(const Record& record, int slot) const
{
    if (record.group >= 0 && !record.values()) {
        if (!record.cells()) {
            // The key is known without the row; the rest is read again with its group.
            if (slot == m_windowKeySlot)
                return QVariant::fromValue<qint64>(record.key);
            const_cast<TDataSet*>(this)->readGroupAgain(record.group);
        }
        touchGroup(record.group);
    }
    if (const QList<QVariant>* values = record.values())
        return slot >= 0 && slot < values->size() ? values->at(slot) : QVariant();
    const uchar* cells = record.cells();
    if (!cells || slot < 0 || slot >= int(m_columnOfSlot.size()))
        return QVariant();
    return m_store.cell(cells, m_columnOfSlot[size_t(slot)]);
}

// Always returns m_slotCount values, padding an edited list that is shorter. Reading the group
// again can give a deleted row its key-only values, so after the read the edited case is tried
// again.
QList<QVariant> TDataSet::recordValues(const Record& record) const
{
    if (record.values()) {
        QList<QVariant> values = *record.values();
        if (values.size() < m_slotCount)
            values.resize(m_slotCount);
        return values;
    }
    if (record.group >= 0 && !record.cells())
        const_cast<TDataSet*>(this)->readGroupAgain(record.group);
    if (record.values())
        return recordValues(record);
    touchGroup(record.group);
    QList<QVariant> values(m_slotCount);
    if (record.cells()) {
        const QList<QVariant> cells = m_store.cells(record.cells());
        for (size_t slot = 0; slot < m_columnOfSlot.size(); ++slot) {
            const int c = m_columnOfSlot[slot];
            if (c >= 0 && c < cells.size())
                values[qsizetype(slot)] = cells.at(c);
        }
    }
    return values;
}

// On the first edit, every value of the row is copied into an edited list. From then on, writes
// change that list and the stored cells stay as they were.
QList<QVariant>& TDataSet::editableValues(Record& record)
{
    if (!record.values())
        return record.setValues(recordValues(record));
    QList<QVariant>& values = *record.values();
    if (values.size() < m_slotCount)
        values.resize(m_slotCount);
    return values;
}

// Data fields are read from the record. Calculated and lookup fields come from the row's cached
// calculated values, and the row is calculated first when it has none.
QVariant TDataSet::slotValue(Record& record, const TField& field)
{
    if (field.FieldKind() == fkData)
        return recordValue(record, field.slot());
    const int index = calcIndex(field.slot());
    const QList<QVariant>& calculated = calcValues(record);
    return index >= 0 && index < calculated.size() ? calculated.at(index) : QVariant();
}

QVariant TDataSet::storedValue(const TField& field)
{
    Record* rec = activeRecord();
    return rec ? slotValue(*rec, field) : QVariant();
}

// Never calculates: a calculated field reads only what is already cached. The row being inserted
// has no old values. The row being edited answers from m_oldValues when that list has been filled.
QVariant TDataSet::oldStoredValue(const TField& field) const
{
    const Record* rec = m_override ? m_override : currentRecord();
    if (!rec)
        return QVariant();
    const int slot = field.slot();
    if (field.FieldKind() != fkData) {
        auto it = m_calc.find(rec);
        const int index = calcIndex(slot);
        return it != m_calc.end() && index >= 0 && index < it->second.size() ? it->second.at(index) : QVariant();
    }
    const bool editingThisRow = rec == currentRecord();
    if (editingThisRow && m_state == dsInsert)
        return QVariant();
    if (editingThisRow && m_state == dsEdit && !m_oldValues.isEmpty())
        return slot >= 0 && slot < m_oldValues.size() ? m_oldValues.at(slot) : QVariant();
    return recordValue(*rec, slot);
}

void TDataSet::setStoredValue(TField& field, const QVariant& stored)
{
    Record* rec = activeRecord();
    // Setting a lookup field looks up the key for the value shown and sets the key fields instead.
    // Each SetValue goes through the data-field path below. With several key fields, the lookup
    // returns a list with one value for each key.
    if (field.FieldKind() == fkLookup && m_state != dsCalcFields && m_state != dsFilter) {
        // A lookup field is set through its key: the key of the lookup row showing that value
        // (an empty value clears the key).
        const QStringList keys = splitFieldNames(field.KeyFields);
        TDataSet* lookup = field.LookupDataSet;
        if (keys.isEmpty() || !lookup || !lookup->Active())
            DatabaseError(QStringLiteral("%1: Field '%2' cannot be modified").arg(Name, field.FieldName()));
        QVariantList keyValues;
        if (!stored.isValid() || stored.isNull() || stored.toString().isEmpty()) {
            for (qsizetype i = 0; i < keys.size(); ++i)
                keyValues << QVariant();
        } else {
            const QVariant found = lookup->Lookup(field.LookupResultField, stored, field.LookupKeyFields);
            if (!found.isValid() || found.isNull())
                DatabaseError(
                    QStringLiteral("'%1' is not a valid value for field '%2'").arg(stored.toString(), field.FieldName()));
            keyValues = keys.size() == 1 ? QVariantList{found} : found.toList();
        }
        for (qsizetype i = 0; i < keys.size() && i < keyValues.size(); ++i)
            FieldByName(keys.at(i)).SetValue(keyValues.at(i));
        return;
    }
    // While fields are being calculated or rows filtered, only the row's cached calculated values
    // can be written.
    if (m_state == dsCalcFields || m_state == dsFilter) {
        if (field.FieldKind() == fkData || !rec)
            DatabaseError(QStringLiteral("%1: Field '%2' cannot be modified").arg(Name, field.FieldName()));
        QList<QVariant>& calculated = m_calc[rec];
        if (calculated.size() < calcCount())
            calculated.resize(calcCount());
        calculated[calcIndex(field.slot())] = stored;
        return;
    }
    if (field.FieldKind() != fkData || field.ReadOnly)
        DatabaseError(QStringLiteral("%1: Field '%2' cannot be modified").arg(Name, field.FieldName()));
    if ((m_state != dsEdit && m_state != dsInsert) || !rec)
        DatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(Name));
    // Makes the row edited and then drops its calculated values, so they are made again from the
    // new value.
    editableValues(*rec)[field.slot()] = stored;
    rowDataChanged();
    forgetCalculated(rec);
    m_modified = true;
    DataEvent(TDataEvent::FieldChange, field.Index());
    if (field.OnChange)
        field.OnChange(field);
}

// Writes without any check of state or kind and raises no field event. The list grows to reach the
// slot, even past m_slotCount.
void TDataSet::setCurrentValue(int slot, const QVariant& stored)
{
    ++m_rowsVersion;
    rowDataChanged();
    Record* rec = activeRecord();
    if (!rec || slot < 0)
        return;
    QList<QVariant>& values = editableValues(*rec);
    if (slot >= values.size())
        values.resize(slot + 1);
    values[slot] = stored;
    forgetCalculated(rec);
}

// Only while editing. The list grows to reach the slot, so oldStoredValue can answer for it.
void TDataSet::setOldStoredValue(int slot, const QVariant& stored)
{
    if (m_state != dsEdit || slot < 0)
        return;
    if (slot >= m_oldValues.size())
        m_oldValues.resize(slot + 1);
    m_oldValues[slot] = stored;
}

// ---------------------------------------------------------------- calculated fields

void TDataSet::invalidateCalculated() { m_calc.clear(); }

// Fills in indexes lazily for slots added since the last call. Each non-data slot takes the next
// free index. For example, with slot 0 data, slot 1 calculated and slot 2 lookup, the table reads
// -1, 0, 1 and m_calcSlots is 2.
int TDataSet::calcIndex(int slot) const
{
    // Slots are only ever added, each of one kind: the places given stay.
    for (int s = int(m_calcIndexOfSlot.size()); s < m_slotCount; ++s) {
        const auto it = std::find_if(m_fields.begin(), m_fields.end(), [s](const auto& f) { return f->slot() == s; });
        m_calcIndexOfSlot.push_back(it != m_fields.end() && (*it)->FieldKind() != fkData ? m_calcSlots++ : -1);
    }
    return slot >= 0 && slot < int(m_calcIndexOfSlot.size()) ? m_calcIndexOfSlot[size_t(slot)] : -1;
}

// calculate always stores an entry for the row, so the second lookup finds what was just made.
QList<QVariant>& TDataSet::calcValues(Record& record)
{
    auto it = m_calc.find(&record);
    if (it != m_calc.end())
        return it->second;
    calculate(record);
    return m_calc[&record];
}

void TDataSet::calculate(Record& record)
{
    // The values of the rows read lately are kept; a list scrolled end to end keeps a few.
    if (m_calculating == 0 && m_calc.size() >= CalculatedRowsKept)
        m_calc.clear();
    // Set first: reads during the calculation take the slots as they are.
    m_calc[&record] = QList<QVariant>(calcCount());
    bool any = false;
    for (TField* f : m_fieldList)
        any = any || f->FieldKind() != fkData;
    if (!any)
        return;
    // m_calculating stops the cache from being cleared, and stops readGroupAgain from dropping
    // calculated values, while a row is being calculated. The scope guard lowers it again even if
    // a lookup or handler throws.
    ++m_calculating;
    auto done = qScopeGuard([this] { --m_calculating; });
    // Under dsCalcFields, field reads come from this row and field writes go to its cached
    // calculated values.
    const RowScope scope(*this, record, dsCalcFields);
    for (TField* f : m_fieldList) {
        if (f->FieldKind() != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active())
            continue;
        const QStringList keys = splitFieldNames(f->KeyFields);
        QVariantList keyValues;
        bool anyNull = false;
        for (const QString& k : keys) {
            const QVariant v = FieldByName(k).Value();
            anyNull = anyNull || !v.isValid() || v.isNull();
            keyValues << v;
        }
        // A lookup with no key fields, or with any key empty, leaves its value empty.
        if (anyNull || keys.isEmpty())
            continue;
        const QVariant result = f->LookupDataSet->Lookup(
            f->LookupKeyFields, keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues), f->LookupResultField);
        QList<QVariant>& calculated = m_calc[&record];
        if (calculated.size() < calcCount())
            calculated.resize(calcCount());
        calculated[calcIndex(f->slot())] = f->toStored(result);
    }
    fire(OnCalcFields);
}

// ---------------------------------------------------------------- one row without moving

TDataSet::RowScope::RowScope(TDataSet& d, Record& record, TDataSetState state)
    : ds(d), saved(d.m_override), savedRow(d.m_overrideRow), savedState(d.m_state)
{
    // The record has no known row number, so PaintingRow has to search for it.
    d.m_override = &record;
    d.m_overrideRow = -1;
    d.m_state = state;
}

// Moves nothing and keeps the state. Every constructor saves the state it replaces, and the
// destructor restores it, so scopes can nest.
TDataSet::RowScope::RowScope(TDataSet& d, int row) : ds(d), saved(d.m_override), savedRow(d.m_overrideRow), savedState(d.m_state)
{
    if (row < 0 || row >= d.recordCount())
        DatabaseError(QStringLiteral("%1: Row %2 out of range").arg(d.Name).arg(row));
    d.m_override = d.m_records[size_t(row)];
    d.m_overrideRow = row;
}

TDataSet::RowScope::~RowScope()
{
    ds.m_override = saved;
    ds.m_overrideRow = savedRow;
    ds.m_state = savedState;
}

QVariant TDataSet::RowValue(int row, const TField& field)
{
    // Reads through the field as if the row were current, without changing m_current.
    RowScope scope(*this, row);
    return field.Value();
}

// Returns false when the caller must read row by row instead: in a window, for a field of another
// dataset or a field that is not stored, or once any row holds something other than text. Rows
// before that point have already been visited. Edited text is converted into one buffer that is
// reused, so each view is valid only during its visit call. An empty value is passed as nullptr.
bool TDataSet::VisitRowTexts(const TField& field, const std::function<void(int row, const std::string_view* utf8)>& visit)
{
    const int slot = field.slot();
    if (windowed() || &field.DataSet() != this || slot < 0 || slot >= int(m_columnOfSlot.size()))
        return false;
    const int column = m_columnOfSlot[size_t(slot)];
    QByteArray edited;
    for (size_t row = 0; row < m_records.size(); ++row) {
        const Record& record = *m_records[row];
        std::string_view bytes;
        bool text = false;
        if (const QList<QVariant>* values = record.values()) {
            const QVariant v = slot < values->size() ? values->at(slot) : QVariant();
            if (!v.isNull() && v.metaType().id() != QMetaType::QString)
                return false;
            if (!v.isNull()) {
                edited = v.toString().toUtf8();
                bytes = std::string_view(edited.constData(), size_t(edited.size()));
                text = true;
            }
        } else {
            const RowStore::TextCell kind =
                column >= 0 && record.cells() ? m_store.textCell(record.cells(), column, bytes) : RowStore::TextCell::Other;
            if (kind == RowStore::TextCell::Other)
                return false;
            text = kind == RowStore::TextCell::Text;
        }
        visit(int(row), text ? &bytes : nullptr);
    }
    return true;
}

QString TDataSet::RowDisplayText(int row, const TField& field)
{
    RowScope scope(*this, row);
    return field.DisplayText();
}

// Gives the row that field reads refer to: the current row, the row given to RowScope, or, for a
// scope made from a record, that record's position found by a linear search.
int TDataSet::PaintingRow() const
{
    if (!m_override)
        return m_current;
    if (m_overrideRow >= 0)
        return m_overrideRow;
    if (m_override == currentRecord())
        return m_current;
    auto it = std::find(m_records.begin(), m_records.end(), m_override);
    return it != m_records.end() ? int(it - m_records.begin()) : m_current;
}

// ---------------------------------------------------------------- rows read on demand

void TDataSet::setRowsPending(bool pending, bool inIdle)
{
    // Reading in idle time happens only when asked for. In every other case, including pending
    // rows without inIdle, the list leaves the idle queue.
    m_moreRows = pending;
    if (pending && inIdle)
        IdleRowReader::schedule(this);
    else
        IdleRowReader::cancel(this);
}

void TDataSet::cancelIdleReading() { IdleRowReader::cancel(this); }

void TDataSet::HoldIdleReading() { IdleRowReader::hold(true); }

void TDataSet::ReleaseIdleReading() { IdleRowReader::hold(false); }

int TDataSet::fetchRows(int rows)
{
    // -1 tells callers that rows can't be read now, and their loops stop.
    if (!canFetchNow())
        return -1;
    const size_t first = m_records.size();
    bool more = false;
    {
        // m_busy stays raised while the fetch and the filter run, and is lowered again even when
        // InternalFetch throws.
        ++m_busy;
        auto done = qScopeGuard([this] { --m_busy; });
        more = InternalFetch(rows);
    }
    if (!more)
        setRowsPending(false);
    // Only the new rows are filtered. Accepted rows are moved together in place, and rejected rows
    // go to m_hidden. For example, with 100 rows already read and 5 new ones of which 2 are
    // rejected, 3 are added and RowsAppended carries 100.
    if (m_filtered && (m_filterExpression || OnFilterRecord)) {
        ++m_busy;
        auto done = qScopeGuard([this] { --m_busy; });
        size_t kept = first;
        for (size_t i = first; i < m_records.size(); ++i) {
            Record* r = m_records[i];
            if (acceptRecord(*r))
                m_records[kept++] = r;
            else
                m_hidden.push_back(r);
        }
        m_records.resize(kept);
    }
    const int added = int(m_records.size() - first);
    if (added > 0 || !more) {
        // Observers learn of new rows, and of the end of the rows even when none came with it.
        DataEvent(TDataEvent::RowsAppended, int(first));
        if (added > 0 && m_current < 0 && m_state == dsBrowse) {
            // The rows read so far were all filtered out or deleted: the first new row is current.
            m_current = 0;
            m_bof = true;
            m_eof = false;
            DataEvent(TDataEvent::DataSetScroll, -1);
        }
    }
    // Counts rows after filtering, so it can be 0 while more rows remain.
    return added;
}

// Asks for at least a packet, or for enough rows to reach the wanted one. For example, with 50
// rows read, packets of 100 and row 400 wanted, it asks for 351. A fetch whose rows were all
// filtered out just loops again.
bool TDataSet::fetchUntil(int row)
{
    while (row >= recordCount() && m_moreRows)
        if (fetchRows(qMax(packetRows(), row - recordCount() + 1)) < 0)
            break;
    return row < recordCount();
}

// A refusal (-1) is reported as no rows.
int TDataSet::FetchMore(int rows) { return qMax(0, fetchRows(rows > 0 ? rows : packetRows())); }

// Reads until the rows end or a fetch is refused.
void TDataSet::FetchAll()
{
    while (m_moreRows)
        if (fetchRows(-1) < 0)
            break;
}

bool TDataSet::IsEmpty() const
{
    // Reads only as far as the first row.
    if (m_records.empty() && m_moreRows)
        const_cast<TDataSet*>(this)->fetchUntil(0);
    return m_records.empty();
}

int TDataSet::RecordCount() const
{
    // Reads every row first. recordCount() counts only the rows read so far.
    if (m_moreRows)
        const_cast<TDataSet*>(this)->FetchAll();
    return recordCount();
}

int TDataSet::RefreshRows(const QList<QVariant>& keys)
{
    const QStringList keyNames = keyFieldNames();
    // Works only with a single key field. Keys are compared as 64-bit integers, and empty keys are
    // skipped.
    if (m_state == dsInactive || keys.isEmpty() || keyNames.size() != 1)
        return 0;
    const TField& keyField = FieldByName(keyNames.first());
    QSet<qint64> wanted;
    for (const QVariant& key : keys)
        if (!key.isNull())
            wanted.insert(key.toLongLong());
    QList<int> rows;
    for (int row = 0; row < recordCount(); ++row) {
        if (row == m_current && m_state != dsBrowse)
            continue;  // the user's edit wins; the conflict check meets it when it is saved
        const Record& record = *m_records[size_t(row)];
        // A window's rows know their keys: a million of them are looked at without their cells.
        if (record.group >= 0 && keyField.slot() == m_windowKeySlot) {
            if (wanted.contains(record.key))
                rows << row;
            continue;
        }
        const QVariant value = recordValue(record, keyField.slot());
        if (!value.isNull() && wanted.contains(value.toLongLong()))
            rows << row;
    }
    int done = 0;
    for (int row : rows) {
        Record& record = *m_records[size_t(row)];
        bool read = false;
        // Dropping the group drops every row in it, and they are all read again together by key.
        // The row's edits go first, so the next read shows the row as it is stored now.
        if (record.group >= 0) {
            // A row of a window: its group is read again by key when it is shown or read next.
            record.dropValues();
            dropGroup(record.group);
            read = true;
        } else {
            // The row is refreshed through RowScope, so InternalRefreshRow acts on it without
            // moving the current row.
            RowScope scope(*this, row);
            read = InternalRefreshRow();
        }
        if (!read)
            continue;
        forgetCalculated(m_records[size_t(row)]);
        ++done;
        // The current row gets RecordChange and every other row gets RowChanged. The return value
        // counts only the rows actually refreshed.
        DataEvent(row == m_current ? TDataEvent::RecordChange : TDataEvent::RowChanged, row);
    }
    return done;
}
