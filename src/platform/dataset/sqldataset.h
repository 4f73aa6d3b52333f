#pragma once
// The part shared by datasets that read the database: the connection, loading the rows of a
// SELECT, the fields from the result's columns (type from the declared type), and the writes
// "by key" into the one table the columns come from.
#include "platform/dataset/dataset.h"
#include "platform/db/database.h"

#include <QHash>

class TSqlDataSet;

// Closes every dataset that reads through a connection, as disconnecting closes them all.
void CloseDataSetsOf(db::Database& connection);

class TSqlDataSet : public TDataSet {
public:
    explicit TSqlDataSet(db::Database* connection = nullptr, const QString& name = QString());
    ~TSqlDataSet() override;

    db::Database* Connection() const { return m_connection; }
    void SetConnection(db::Database* connection);
    // The table the dataset writes to by key; empty: the table of the first column.
    QString UpdateTable;

    // Where a column of the result comes from (empty for expressions).
    struct ColumnInfo {
        QString name;
        QString originTable;
        QString originColumn;
        bool rowidKey = false;  // the INTEGER PRIMARY KEY (AutoNumber) of its table
    };
    const std::vector<ColumnInfo>& columns() const { return m_columns; }

protected:
    virtual QString selectSql() const = 0;
    virtual void bindSelect(db::Statement& statement) { Q_UNUSED(statement); }

    void InternalOpen() override;
    void InternalPost() override;
    void InternalDelete() override;
    QStringList defaultKeyFields() const override;

    db::Database& database() const;
    QString targetTable() const;
    // The table's primary key columns.
    QStringList primaryKey(const QString& table) const;
    // Copies the columns of the statement's current row into the current row's fields of the
    // same names (without events, read-only fields included).
    void takeRowValues(db::Statement& statement, bool onlyTarget = false);
    // The field of the AutoNumber column of a table (of any table when empty).
    TField* autoNumberField(const QString& table) const;

private:
    void genericInsert();
    void genericUpdate();
    QList<TField*> writableFields() const;
    // The WHERE terms (and their values) that find the current row of the target table.
    QStringList rowCondition(const QStringList& key, bool oldValues, QVariantList& values);

    db::Database* m_connection;
    std::vector<ColumnInfo> m_columns;
    mutable QHash<QString, QStringList> m_primaryKeys;
};
