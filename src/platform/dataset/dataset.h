#pragma once
// The dataset: rows held in memory, a current row, the states browse/edit/insert, fields,
// events and the operations of the Pascal datasets the program's rules are written against
// (Open, First, Next, Edit, Post, Locate, FieldByName, BeforePost, OnCalcFields ...).
//
// Kinds of datasets derive from it and supply the rows and the writes: TTable and TQuery
// (sqldataset.h, query.h, table.h) read and write the database, TMemDataSet keeps its rows in
// memory. Rows are kept in the form the database holds (see TField::toStored): rows read from
// the database as the engine gave them in a compact store (rowstore.h), rows edited or made
// here as values beside them.
//
// Rows read on demand: a kind may read a first packet of rows when it opens and the rest when
// they are needed. Every operation keeps its meaning over a list not yet read to its end:
// walking forward reads on, and Last, RecordCount, Append, a sort, and a Locate, Lookup,
// bookmark or filter that finds nothing among the rows read so far read the rest first.
//
// A window of rows: a kind that can read rows again by their key (see TSqlDataSet) may keep the
// cells of only so many bytes of the rows it read. Every row stays in the list with its key; the
// cells of the rows read or looked at longest ago are dropped in groups and read again by key
// when a row of the group is read next. Rows edited or made here keep their values.
//
// A filter that is one integer field equal to a number ("UpID = 12", a tree book's folder) takes
// its rows from an index of the rows by that field, built once and kept while no row is added,
// removed or changed: a change of that filter costs the rows it shows, not a test of every row.
#include "platform/dataset/field.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/dataset/rowstore.h"
#include "platform/errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataSet;
class TDataSource;
class FilterExpression;

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

// Anything that follows a dataset: data sources, the model adapter, detail links.
class TDataSetObserver {
public:
    virtual ~TDataSetObserver() = default;
    virtual void dataSetEvent(TDataSet& dataSet, TDataEvent event, int info) = 0;
    virtual void dataSetDestroyed(TDataSet& dataSet) {}
};

class TDataSet {
public:
    explicit TDataSet(const QString& name = QString());
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name;  // the component name, shown in failure reports
    int Tag = 0;

    // ---- opening
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    // ---- rows and navigation
    bool IsEmpty() const;
    int RecordCount() const;  // exact: reads every row not yet read
    int RecNo() const { return m_current + 1; }  // 1-based; 0 when empty or closed
    void SetRecNo(int recNo);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);

    // ---- editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    // The current row, posted as new, was not kept by the database after all (the write it was
    // part of failed and was undone): it becomes a new row being added again, with the values it
    // was posted with but those of the fields named (its key), for the user to store again or
    // throw away. Nothing happens unless the dataset is browsing a row.
    void ReturnToInsert(const QStringList& clearedFields);
    void Delete();
    void Refresh();
    // Posts a pending change that was modified, cancels an untouched new row; the bound
    // controls write their pending edits first. A row whose post failed and was kept as typed
    // ends the caller's operation with the silent abort.
    void CheckBrowseMode();
    // Asks the bound controls to write their pending edits into the fields of the row being
    // edited (Post and CheckBrowseMode do it themselves). Only in edit or insert state.
    void UpdateRecord();
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return true; }
    // The last Post or Delete failed and its failure was reported instead of raised (THZQuery,
    // THZTable); no After event ran. A failed delete is undone; a failed post is undone too,
    // unless its failure passes (dbbusy.h) or a caller keeps the row (editguards.h): the row then
    // stays as typed, still being edited or added.
    bool PostFailed() const { return m_postFailed; }
    bool DeleteFailed() const { return m_deleteFailed; }
    QString LastWriteError() const { return m_lastWriteError; }  // that failure in the user's words
    TDbErrorKind LastWriteErrorKind() const { return m_lastWriteErrorKind; }

    // ---- fields
    TField& FieldByName(const QString& name);
    TField* FindField(const QString& name) const;
    const QList<TField*>& Fields() const { return m_fieldList; }
    int FieldCount() const { return m_fieldList.size(); }
    // Fields defined ahead of opening (their events can be wired before the first Open) or at
    // run time. A data field is bound to the column of its name when the dataset opens.
    TField& AddField(const QString& name, TFieldType type = ftUnknown, int size = 0);
    TField& AddCalcField(const QString& name, TFieldType type, int size = 0);
    TField& AddLookupField(const QString& name, TFieldType type, TDataSet& lookupDataSet, const QString& keyFields,
                           const QString& lookupKeyFields, const QString& lookupResultField, int size = 0);
    // Values of several fields ("A;B") as a list, of one as its value.
    QVariant FieldValues(const QString& fieldNames);

    // ---- searching
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    // The bookmark of any row, and the row of a bookmark (-1 when gone), without moving.
    TBookmark RowBookmark(int row);
    int BookmarkRow(const TBookmark& bookmark);
    // The fields that identify a row (to keep the current row over Refresh).
    QString KeyFields;  // empty: the kind's own choice (the table's primary key)
    QStringList keyFieldNames() const;

    // ---- filter and order
    QString Filter() const { return m_filterText; }
    void SetFilter(const QString& expression);  // e.g. "Avl>0", "Nm = 'abc*' AND Qnt >= 1"
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    // Rows kept sorted by fields: "OrdN", "Dt DESC", "Dt DESC;TMCDocID DESC"; empty: as loaded.
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void SetIndexFieldNames(const QString& fields);
    // The order the rows come in from the database ("Dt DESC;DvcID DESC"), text compared as the
    // database's text collation does: the rows read are not sorted again, but a row posted
    // moves to where that order puts it, reading on while its place lies beyond the rows read
    // so far. Without IndexFieldNames only.
    QString SortedFields() const { return m_sortedFields; }
    void SetSortedFields(const QString& fields) { m_sortedFields = fields; }

    // ---- observers
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void addObserver(TDataSetObserver* observer);
    void removeObserver(TDataSetObserver* observer);
    // Calculated and lookup values are computed again when read next; observers repaint.
    void Resync();

    // ---- master/detail: the detail follows the current row of the master source
    void SetMasterSource(TDataSource* source);
    TDataSource* MasterSource() const { return m_masterSource; }
    QString MasterFields;  // fields of the master ("DvcID")
    QString LinkedFields;  // the detail's fields a new row takes them into ("Dvc")
    // Called when the master's values changed: reopens an open detail.
    virtual void MasterChanged();
    // The master's fields the detail depends on: MasterFields (queries add their parameters).
    virtual QStringList MasterLinkNames() const;

    // ---- events (read, replace and put back freely)
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

    // ---- rows read on demand
    // Rows read so far that pass the filter: the rows a view may show now (row indexes below
    // it are valid for RowValue, WithRow, SetRecNo ...).
    int RowsLoaded() const { return recordCount(); }
    bool AllRowsLoaded() const { return !m_moreRows; }
    // Reads further rows (the kind's packet when 0); returns how many of them pass the filter.
    int FetchMore(int rows = 0);
    void FetchAll();

    // ---- a window of rows (see above): the cells of about this many bytes of rows are kept, the
    // rows found by the integer key field named; 0 keeps every row (the default). Set before
    // opening.
    void SetRowWindow(size_t bytes, const QString& keyField);
    static constexpr int WindowGroupRows = 256;  // rows read again at once
    size_t RowWindow() const { return m_windowBytes; }
    // Bytes the cells of the rows kept now take, and how many groups of rows were read again.
    size_t RowWindowBytes() const { return m_residentBytes; }
    int RowGroupsReread() const { return m_groupsReread; }

    // ---- rows written elsewhere: the rows of these keys (of the key field, among the rows read
    // so far) are read again from the database without moving the cursor; the row being edited
    // stays as the user has it. Returns how many rows were read again.
    int RefreshRows(const QList<QVariant>& keys);

    // ---- rows read without moving the cursor (grids paint every row from here)
    int CurrentRow() const { return m_current; }  // 0-based, -1 when none
    // The row field values are read from now: the row being painted or calculated, else the
    // current row (0-based, -1 when none). Field handlers use it to know which row they serve.
    int PaintingRow() const;
    QVariant RowValue(int row, const TField& field);
    // A text field of every row read, in row order, as UTF-8 bytes without a copy (a search
    // reads every row of a large list): visit(row, &bytes) for a text, visit(row, nullptr) for
    // Null. False when a row holds another kind of value there (the rows visited before it then
    // count for nothing) or the list keeps only a window of its rows.
    bool VisitRowTexts(const TField& field, const std::function<void(int row, const std::string_view* utf8)>& visit);
    QString RowDisplayText(int row, const TField& field);
    template <typename F>
    auto WithRow(int row, F&& read)
    {
        RowScope scope(*this, row);
        return read();
    }

    // ---- reading in idle time is held while a hold is taken (holds count): the program's start
    // holds it from the accepted login to the main window's first screen, which it would delay.
    static void HoldIdleReading();
    static void ReleaseIdleReading();

    // ---- used by fields
    QVariant storedValue(const TField& field);
    QVariant oldStoredValue(const TField& field) const;
    void setStoredValue(TField& field, const QVariant& stored);

protected:
    // A list of a million rows keeps a million of these: 32 bytes each.
    // A list of a million rows keeps a million of these: 24 bytes, the row's values (rare: rows
    // edited, made here or re-read) sharing a place with where its cells lie.
    struct Record {
        Record() = default;
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record() { dropValues(); }
        // The row as read, in the row store (kept aside while the row has values of its own).
        const uchar* cells() const { return m_hasValues ? m_place.edited->cells : m_place.cells; }
        void setCells(const uchar* cells) { (m_hasValues ? m_place.edited->cells : m_place.cells) = cells; }
        // Every slot once the row was edited, made here or re-read; null before.
        QList<QVariant>* values() const { return m_hasValues ? &m_place.edited->values : nullptr; }
        QList<QVariant>& setValues(QList<QVariant>&& values);
        // Back to the row as read.
        void dropValues();
        qint64 key = 0;  // in a window of rows: the row's key
        quint64 id : 39 = 0;  // identity for bookmarks, in reading order
        quint64 m_hasValues : 1 = 0;  // m_place holds the values (and the cells beside them)
        qint64 group : 24 = -1;  // in a window of rows: the group its cells are kept and read again with

    private:
        struct Edited {
            QList<QVariant> values;
            const uchar* cells;
        };
        union Place {
            const uchar* cells = nullptr;
            Edited* edited;
        } m_place;
    };

    // What a kind of dataset supplies.
    virtual void InternalOpen() = 0;  // binds fields and loads rows (addLoadedRow, addStoredRow)
    // Reads up to `rows` further rows (every remaining row when negative), at least one unless
    // none is left; returns false once no row is left.
    virtual bool InternalFetch(int rows)
    {
        Q_UNUSED(rows);
        return false;
    }
    virtual int packetRows() const { return 256; }  // rows read per packet by FetchMore()
    // The row of one key, read from where the rows come without reading the rest: a lookup by
    // key on a long list not read to its end (a client's name for a repair of the list). The
    // values by slot (data fields only).
    enum class KeyedRead { Unsupported, NotFound, Found };
    virtual KeyedRead InternalReadRowByKey(const TField& keyField, qint64 key, QList<QVariant>& values)
    {
        Q_UNUSED(keyField);
        Q_UNUSED(key);
        Q_UNUSED(values);
        return KeyedRead::Unsupported;
    }
    virtual void InternalClose() {}
    virtual void InternalPost();  // writes the current row; base: checks required fields
    virtual void InternalDelete() {}  // removes the current row from the store
    virtual void InternalRefresh();  // reloads the rows; base: reopens through InternalOpen
    // Reads the active row's values again (RefreshRows); false when the kind can't or the row
    // is gone.
    virtual bool InternalRefreshRow() { return false; }
    virtual QStringList defaultKeyFields() const { return {}; }
    virtual void initNewRecord();  // fills the link fields of a new row
    // A window of rows: reads the rows of these keys again into the row store, each ended with
    // keyedRowRead(rowStore().endRow()); a key whose row is gone is left out.
    virtual void InternalReadRowsByKey(const std::vector<qint64>& keys) { Q_UNUSED(keys); }

    // For kinds: building fields and rows.
    TField& bindDataField(const QString& name, TFieldType type, int size);  // existing or new
    void dropUnboundFields(const QList<TField*>& bound);
    Record& addLoadedRow(QList<QVariant>&& values);
    // Rows kept in the row store: its columns are given by the slot of each column's field.
    RowStore& rowStore() { return m_store; }
    void setStoredColumns(const std::vector<int>& slotOfColumn);
    Record& addStoredRow(const uchar* cells);
    // Ends the row being stored in the store (rowStore().endRow()), in the page of the window's
    // group being filled; for addStoredRow.
    const uchar* endStoredRow();
    // A row read again by key (InternalReadRowsByKey).
    void keyedRowRead(const uchar* cells);
    // A row of a window known by its key alone: its cells are read by key when it is read.
    Record& addKeyRow(qint64 key);
    // After InternalOpen or InternalFetch: whether the kind has rows left to read, and whether
    // they are read when the program is idle.
    void setRowsPending(bool pending, bool inIdle = false);
    void cancelIdleReading();
    void reserveRows(int count) { m_records.reserve(size_t(count)); }
    int slotCount() const { return m_slotCount; }
    Record* currentRecord();
    const Record* currentRecord() const;
    // The row field values are read from and written to: the current row, or the row a scope
    // reads (painting, RefreshRows).
    Record* activeRecord();
    const QList<QVariant>& oldValues() const { return m_oldValues; }
    // The stored value of a slot of a row (data fields only), and all of them.
    QVariant recordValue(const Record& record, int slot) const;
    QList<QVariant> recordValues(const Record& record) const;
    const Record& rowRecord(int row) const { return *m_records[size_t(row)]; }
    // Writes a slot of the active row (the current one, or the row RefreshRows reads again)
    // without events (values re-read from the database).
    void setCurrentValue(int slot, const QVariant& stored);
    // The value a slot of the row being edited was read with (what the edit compares with).
    void setOldStoredValue(int slot, const QVariant& stored);
    void clearRows();
    // After a kind replaced the rows itself: cursor on the first row, observers told.
    void rowsReloaded();
    void setPostFailed(const QString& message, TDbErrorKind kind = TDbErrorKind::Program)
    {
        m_postFailed = true;
        m_lastWriteError = message;
        m_lastWriteErrorKind = kind;
    }
    void setDeleteFailed(const QString& message, TDbErrorKind kind = TDbErrorKind::Program)
    {
        m_deleteFailed = true;
        m_lastWriteError = message;
        m_lastWriteErrorKind = kind;
    }
    void DataEvent(TDataEvent event, int info = 0);
    static QStringList splitFieldNames(const QString& names);

private:
    friend class TField;
    friend class IdleRowReader;
    // Field values are read from one row (and the state set) until the scope ends.
    struct RowScope {
        RowScope(TDataSet& ds, int row);
        RowScope(TDataSet& ds, Record& record, TDataSetState state);
        ~RowScope();
        TDataSet& ds;
        Record* saved;
        int savedRow;
        TDataSetState savedState;
    };
    // A group of rows of a window, read together and read again together by their keys. Its
    // records are its own (they never move), in reading order.
    struct RowGroup {
        std::unique_ptr<Record[]> records;
        int count = 0;
        Record* begin() const { return records.get(); }
        Record* end() const { return records.get() + count; }
        bool full() const { return count >= WindowGroupRows; }
        int page = -1;  // the page of the row store holding their cells, -1 dropped
        quint64 lastUse = 0;
        size_t bytes = 0;
    };
    bool windowed() const { return m_windowBytes > 0 && m_windowKeyColumn >= 0; }
    // The group's cells read again (a record of it was asked for), and the window trimmed.
    void readGroupAgain(int group);
    // Drops the groups used longest ago until the cells kept fit the window (never the group
    // being filled, which is not counted yet, the current row's, nor `keep`).
    void trimWindow(int keep);
    void dropGroup(int group);
    void touchGroup(int group) const
    {
        if (group >= 0)
            m_groups[size_t(group)].lastUse = ++m_useTick;
    }
    // Records live in chunks that never move, so that a row being read stays where it is
    // while further rows arrive.
    Record* newRecord();
    // A new record of a group of a window, kept by the group.
    Record* newGroupRecord(int group);
    struct SortKey {
        int slot;
        TField* field;
        bool descending;
    };

    int recordCount() const { return int(m_records.size()); }
    // Reads on until the row exists or no row is left; false when it does not exist.
    bool fetchUntil(int row);
    int fetchRows(int rows);  // visible rows added; -1 when reading can't go on now
    bool canFetchNow() const { return m_moreRows && m_busy == 0 && m_state != dsInactive; }
    QList<QVariant>& editableValues(Record& record);
    QVariant slotValue(Record& record, const TField& field);
    QList<QVariant>& calcValues(Record& record);
    // The place of a calculated or lookup slot among a row's calculated values (-1 for a data
    // slot), and how many there are: a row keeps those alone.
    int calcIndex(int slot) const;
    int calcCount() const
    {
        calcIndex(-1);
        return m_calcSlots;
    }
    void checkActive() const;
    void checkBrowse(const char* operation) const;
    void setState(TDataSetState state);
    void moveTo(int row, bool fireScroll);
    void calculate(Record& record);
    void invalidateCalculated();
    void forgetCalculated(const Record* record) { m_calc.erase(record); }
    void doInsert(bool append);
    void restoreEditedRow(Record& record);
    void afterRowsLoaded();
    void applyFilter();
    // The filter answered from the index of its field; false when it is not of that form.
    bool applyIndexedFilter();
    // Rows were added, removed or changed: the index of the filter's field is built again.
    void rowDataChanged() { ++m_rowDataVersion; }
    void refilterKeepingRow();  // the filter applied again, the current row kept where it can be
    bool acceptRecord(Record& record);
    std::vector<SortKey> sortKeys(const QString& fields);
    void sortRows();
    int sortedPosition(int row);
    // The edited row's values the list is ordered by are those it was placed by.
    bool keepsPlace();
    int compareRows(Record& a, Record& b, const std::vector<SortKey>& keys, bool engineCollation = false);
    int findRow(const QStringList& fields, const QVariantList& values, TLocateOptions options, bool readOn = true);
    // The first row whose integer field holds the key (lookups of names by key), -1 none.
    // The row of an integer key (-1 when none): among every row (read to the end first), or
    // among the rows read so far.
    int indexedRow(const TField& field, const QVariant& key, bool readAll = true);
    static bool integralKey(const TField& field, const QVariant& key, qint64& wanted);
    int findRecordById(quint64 id) const;
    bool matches(Record& record, const QList<TField*>& fields, const QVariantList& values, TLocateOptions options);
    QVariantList currentKey();
    void fire(const TDataSetNotifyEvent& event)
    {
        if (event)
            event(*this);
    }
    void syncMasterLink();

    TDataSetState m_state = dsInactive;
    std::vector<std::unique_ptr<TField>> m_fields;
    QList<TField*> m_fieldList;
    int m_slotCount = 0;
    std::vector<Record*> m_records;  // the visible rows, in order
    std::vector<Record*> m_hidden;  // rows the filter keeps out
    std::vector<std::unique_ptr<Record[]>> m_recordChunks;
    size_t m_chunkUsed = 0;
    RowStore m_store;
    size_t m_windowBytes = 0;
    QString m_windowKeyField;
    int m_windowKeySlot = -1;
    int m_windowKeyColumn = -1;
    mutable std::vector<RowGroup> m_groups;
    std::vector<int> m_residentGroups;  // groups whose cells are kept
    int m_fillGroup = -1;  // the group rows read now join
    size_t m_residentBytes = 0;
    mutable quint64 m_useTick = 0;
    int m_groupsReread = 0;
    std::unordered_map<qint64, Record*> m_rereading;  // rows of the group being read again, by key
    std::vector<int> m_columnOfSlot;  // column of the row store each slot is read from, -1 none
    // Calculated and lookup values of the rows read lately (every slot; only those of
    // calculated fields are used).
    std::unordered_map<const Record*, QList<QVariant>> m_calc;
    mutable std::vector<int> m_calcIndexOfSlot;
    mutable int m_calcSlots = 0;
    int m_calculating = 0;
    bool m_moreRows = false;  // the kind has rows left to read
    int m_busy = 0;  // rows are being read, filtered or sorted: no reading on now
    bool m_editMadeValues = false;  // Edit gave the row its values; Cancel takes them back
    quint64 m_rowsVersion = 0;  // changes whenever rows, their order or their values change
    const TField* m_keyIndexField = nullptr;
    quint64 m_keyIndexVersion = 0;
    // For indexedRow: nothing while the keys ascend row by row (a table read in its key's order
    // is searched by halves), else the (key, row) pairs sorted by key: a list of 200,000 clients
    // keeps no index of its own, and one of a million rows 16 bytes a row.
    std::vector<std::pair<qint64, int>> m_keyIndex;
    bool m_keysAscend = false;
    quint64 m_rowDataVersion = 0;  // changes whenever a row is added, removed or changes a value
    // Every row (shown or hidden) by the value of one integer field, each list in reading order;
    // rows whose value is no whole number are kept aside and tested one by one.
    const TField* m_valueIndexField = nullptr;
    quint64 m_valueIndexVersion = 0;
    std::unordered_map<qint64, std::vector<Record*>> m_valueIndex;
    std::vector<Record*> m_valueIndexOthers;
    int m_current = -1;
    int m_rowBeforeInsert = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_postFailed = false;
    bool m_deleteFailed = false;
    QString m_lastWriteError;
    TDbErrorKind m_lastWriteErrorKind = TDbErrorKind::Program;
    QList<QVariant> m_oldValues;
    QList<QVariant> m_placedBy;  // the edited row's values where the list placed it
    quint64 m_nextId = 1;
    Record* m_override = nullptr;  // the row read while painting, calculating or filtering
    int m_overrideRow = -1;  // its index among the visible rows, -1 when not known
    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filterExpression;
    bool m_filtered = false;
    QString m_indexFieldNames;
    QString m_sortedFields;
    int m_disableCount = 0;
    bool m_pendingChange = false;
    int m_rowAtDisable = -1;
    QList<TDataSetObserver*> m_observers;
    TDataSource* m_masterSource = nullptr;
    std::unique_ptr<TDataSetObserver> m_masterLink;
};

// The program's messages of the dataset layer (EDatabaseError with code 0).
[[noreturn]] void DatabaseError(const QString& message);
