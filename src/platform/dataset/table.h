#pragma once
// A table: every row of one database table, written back by its primary key. With a master
// source, only the rows whose LinkedFields equal the master's MasterFields. A refresh keeps the
// rows as they are while nothing was written to the database since they were read.
#include "platform/dataset/sqldataset.h"

class TTable : public TSqlDataSet {
public:
    explicit TTable(db::Connection* connection = nullptr, const QString& tableName = QString(), const QString& name = QString());

    QString TableName;

protected:
    QString selectSql() const override;
    void bindSelect(db::Cursor& statement) override;
    void InternalRefresh() override;

private:
    QVariantList linkValues() const;
    QVariantList m_boundLinks;  // the master's values the rows were read for
};
