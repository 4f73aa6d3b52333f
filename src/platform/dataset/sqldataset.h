#pragma once
// The part shared by datasets that read the database: the connection, reading the rows of a
// SELECT, the fields from the result's columns (type and text size from the declared type,
// Required from NOT NULL), and the writes "by key" into the one table the columns come from.
// A yes/no column declared NOT NULL is never empty: a new row starts with the column's declared
// default, No without one (as the database file always held them).
//
// Rows are read on demand: a first packet when the dataset opens, the rest as they are needed
// (see dataset.h) or while the program is idle. The statement stays open meanwhile, on a reader
// connection of its own where the connection has one to lend (db::Database::leaseReader): the
// rows still to come are those of the moment the dataset opened, and the connection writes
// without waiting for them. Elsewhere the connection lets it read its remaining rows before it
// writes.
#include "platform/dataset/dataset.h"
#include "platform/db/database.h"

#include <QHash>

class TSqlDataSet;

// Closes every dataset that reads through a connection, as disconnecting closes them all.
void CloseDataSetsOf(db::Connection& connection);

// The failure of a write over a row another copy changed or deleted since it was read.
QString RowChangedMeanwhileText();

class TSqlDataSet : public TDataSet, private db::PendingRead {
public:
    explicit TSqlDataSet(db::Connection* connection = nullptr, const QString& name = QString());
    ~TSqlDataSet() override;

    // Rows read when the dataset opens and per further packet; -1 reads every row at once.
    static constexpr int DefaultPacketRecords = 100;
    int PacketRecords = DefaultPacketRecords;
    // The rows not yet read are read while the program is idle.
    bool FetchInIdle = true;

    db::Connection* Connection() const { return m_connection; }
    void SetConnection(db::Connection* connection);
    // The table the dataset writes to by key; empty: the table of the first column.
    QString UpdateTable;
    // A window of rows (TDataSet::SetRowWindow): the statement that reads rows by their keys,
    // its columns those of the dataset's statement, "%1" standing for the list of keys
    // ("SELECT ... FROM ... WHERE Dvc.DvcID IN (%1)"). The keys are bound values.
    QString KeyedSelect;
    // With KeyedSelect, a window whose statement reads only the keys (keysSql) reads its rows'
    // columns by key alone, when they are shown or read: a list of a million rows is a list of
    // its keys.

    // A window's keys may come soon but the last of them late (a walk along an index that tests
    // each row), where another statement giving the same keys in the same order is slow to its
    // first key but quick to its last (it finds and sorts them all at once): restKeysSql() gives
    // that one, and once the first packet was read the rest of the keys is read through it, on
    // the connection, when nothing was written since and it gives the keys read so far first.

    // Where a column of the result comes from (empty for expressions).
    struct ColumnInfo {
        QString name;
        QString originTable;
        QString originColumn;
        bool rowidKey = false;  // the INTEGER PRIMARY KEY (AutoNumber) of its table
    };
    const std::vector<ColumnInfo>& columns() const { return m_columns; }

    // ---- a row being edited against the row as stored now (another copy may have stored it)
    // The columns of the target table of the current row, as stored now (by the key the row was
    // read with; name -> stored value); false when no such row is stored any more.
    bool ReadStoredRow(QHash<QString, QVariant>& stored);
    // The field's value in the row being edited differs from the value it was read with.
    bool FieldEdited(const TField& field) const;
    // The row being edited takes the stored row as what it was read with: the fields the user
    // did not change take the stored values, and the update then writes only what the user
    // changed, over the row as stored.
    void RebaseOnStoredRow(const QHash<QString, QVariant>& stored);
    // An edited row is written only over the row as it was read (every column of its table, not
    // only its key): a row another copy changed or deleted meanwhile is not written over, and the
    // write fails (RowChangedMeanwhile).
    bool WriteOnlyOverReadRow = false;

    // The rows were read to their end with the statement and the parameter values the dataset
    // would read them with now, and nothing was written since (by this copy or another): opening
    // it again would give the same rows.
    bool ReadsSameRowsAgain();

    // A parameter bound when the list opened: by name (index 0), by index, or all cleared (-1).
    struct Binding {
        QString name;
        int index = 0;
        QVariant value;
    };

protected:
    virtual QString selectSql() const = 0;
    virtual void bindSelect(db::Cursor& statement) { Q_UNUSED(statement); }
    // The statement that gives the keys of the rows alone, in the list's order, with the
    // parameters of selectSql(); empty when the kind has none.
    virtual QString keysSql() const { return {}; }
    // The statement the rest of a window's keys is read through (see above), with the parameters
    // of selectSql(); empty: none.
    virtual QString restKeysSql() const { return {}; }

    void InternalOpen() override;
    bool InternalFetch(int rows) override;
    int packetRows() const override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    bool InternalRefreshRow() override;  // the target table's columns, by key
    void InternalReadRowsByKey(const std::vector<qint64>& keys) override;
    // The statement the rows were read with, narrowed to the one key (same parameters).
    KeyedRead InternalReadRowByKey(const TField& keyField, qint64 key, QList<QVariant>& values) override;
    QStringList defaultKeyFields() const override;
    void initNewRecord() override;

    db::Connection& database() const;
    QString targetTable() const;
    // The table's primary key columns.
    QStringList primaryKey(const QString& table) const;
    // Copies the columns of the statement's current row into the current row's fields of the
    // same names (without events, read-only fields included).
    void takeRowValues(db::Cursor& statement, bool onlyTarget = false);
    // The field of the AutoNumber column of a table (of any table when empty).
    TField* autoNumberField(const QString& table) const;
    // The state of the data when the rows were read, and the statement they were read with.
    QPair<qint64, qint64> readMark() const { return m_readMark; }
    QString readSql() const { return m_readSql; }

private:
    struct TableInfo {
        QStringList key;  // primary key columns, in key order
        QStringList notNull;  // columns declared NOT NULL (lower case)
        QHash<QString, QString> defaults;  // declared DEFAULT by column (lower case), as written
    };
    const TableInfo& tableInfo(const QString& table) const;
    bool readRows(int rows);
    bool readKeys(int rows);
    QString keyedSelectSql() const;
    // Moves the statement from its reader to the connection while nothing was written since
    // the list opened; false where it stays.
    bool continueOnConnection();
    // Takes the statement of restKeysSql() for the keys not yet read; false where the keys go on
    // as they were read.
    bool continueThroughRest();
    bool readOnWith(bool same, std::unique_ptr<db::Cursor> cursor);
    void releaseCursor();
    void finishReading() override;
    void abandonReading() override;
    void genericInsert();
    void genericUpdate();
    QList<TField*> writableFields() const;
    // The WHERE terms (and their values) that find the current row of the target table.
    QStringList rowCondition(const QStringList& key, bool oldValues, QVariantList& values);
    // The current row of the target table as stored, by its key (as read, or as it stands now),
    // on its row; none when there is no such row.
    std::unique_ptr<db::Cursor> readTargetRow(bool oldKey);

    db::Connection* m_connection;
    std::vector<ColumnInfo> m_columns;
    mutable QHash<QString, TableInfo> m_tables;
    std::unique_ptr<db::Cursor> m_cursor;  // the statement whose rows are being read
    db::Connection* m_reader = nullptr;  // the reader connection it reads on, leased from m_connection
    int m_rowsRead = 0;  // rows the statement gave so far
    bool m_keysOnly = false;  // the statement gives the keys alone (a window read by key)
    bool m_restTried = false;  // the statement of restKeysSql() was tried for the rest of the keys
    // A window's rows are read by key on a reader of their own, whose cache is small and goes
    // with the list: scrolling a million rows fills no cache of the connection.
    db::Connection* m_keyReader = nullptr;
    void returnKeyReader();
    std::vector<Binding> m_bindings;  // the statement's parameters as bound when it opened
    QPair<qint64, qint64> m_readMark{-1, -1};
    QString m_readSql;
    std::vector<TField*> m_untyped;  // expression columns whose type no row told yet (by column)
};
