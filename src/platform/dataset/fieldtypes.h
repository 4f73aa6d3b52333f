#pragma once
// The vocabulary shared by fields, datasets and their observers.
#include <QFlags>
#include <QString>
#include <QVariantList>

// The kind of value a field holds; a column's declared type decides it (see fieldTypeFromDeclType).
enum TFieldType {
    ftUnknown,
    ftString,
    ftInteger,
    ftFloat,
    ftCurrency,
    ftBoolean,
    ftDateTime,
    ftBlob,
};

enum TFieldKind {
    fkData,  // a column of the result
    fkCalculated,  // filled by OnCalcFields
    fkLookup,  // looked up in another dataset
};

enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsCalcFields,  // OnCalcFields runs for one row
    dsFilter,  // OnFilterRecord runs for one row
};

enum TLocateOption {
    loCaseInsensitive = 0x1,
    loPartialKey = 0x2,
};
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// What a dataset tells its observers (data sources, grids, detail datasets).
enum class TDataEvent {
    FieldChange,  // a field of the current row changed (info: field index)
    RecordChange,  // the current row's values changed as a whole (cancel, re-read)
    DataSetChange,  // anything may have changed: rows, order, fields
    DataSetScroll,  // the current row moved (info: previous row index)
    UpdateState,  // the state changed (browse, edit, insert, inactive)
    RowInserted,  // a row appeared at index info
    RowRemoved,  // the row at index info disappeared
    RowChanged,  // the row at index info changed (posted, re-read)
    LayoutChange,  // fields were added or removed
    UpdateRecord,  // a request: bound controls write their pending edits into the fields now
    // (before a post, and before the dataset leaves the row being edited)
    RowsAppended,  // further rows were read: the visible rows from index info on are new (none
    // when the reading only found its end)
};

// Maps a column's declared type to a field type: INTEGER, REAL/DOUBLE/FLOAT, TEXT/VARCHAR/CHAR,
// BLOB, and the program's names for Jet's types DATETIME, CURRENCY and YESNO (or BOOLEAN).
// A size in brackets ("VARCHAR(255)", "TEXT(50)") is the text limit; none means unlimited.
TFieldType fieldTypeFromDeclType(const QString& declType, int* size = nullptr);
const char* fieldTypeName(TFieldType type);

// A position kept while the dataset moves: the row's identity and its key values.
struct TBookmark {
    quint64 rowId = 0;
    QVariantList key;
    bool isValid() const { return rowId != 0; }
};
