#pragma once
// A query: a SELECT with named parameters, editable. Without an update object it writes by key
// into the table its columns come from; with one, through the update object's statements.
// A read-only query refuses every change.
#include "platform/dataset/params.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/updatesql.h"

class TQuery : public TSqlDataSet {
public:
    explicit TQuery(db::Database* connection = nullptr, const QString& name = QString());

    // The statement, as lines (a rule may replace one line: SQL[1] = "6").
    QStringList SQL;
    void SetSQL(const QString& text) { SQL = text.split(QLatin1Char('\n')); }
    QString SQLText() const { return SQL.join(QLatin1Char('\n')); }

    // Parameters of the statement (":pNm", Jet's "[pNm]") and those added by name at run time.
    TParams& Params();
    TParam& ParamByName(const QString& name) { return Params().ParamByName(name); }
    TParam& FindOrAddParam(const QString& name) { return Params().FindOrAdd(name); }

    TUpdateSQL* UpdateObject = nullptr;

    // Runs a statement that returns no rows (UPDATE, INSERT, DELETE) with the parameters.
    void ExecSQL();

    QStringList MasterLinkNames() const override;

    // For the update object: binds a statement's parameters from the current row.
    void bindRowParameters(db::Statement& statement, const TParams* extra);
    TField* rowAutoNumberField(const QString& insertSql) const;
    void takeRow(db::Statement& statement) { takeRowValues(statement); }
    void setAutoNumber(TField& field, qint64 key);

protected:
    QString selectSql() const override;
    void bindSelect(db::Statement& statement) override;
    void InternalPost() override;
    void InternalDelete() override;
    bool InternalRefreshRow() override;  // through the update object's RefreshSQL when it has one
    QStringList defaultKeyFields() const override;

private:
    void syncParams() const;
    void bindParams(db::Statement& statement);

    mutable TParams m_params;
    mutable QString m_parsedSql;
};

class TReadOnlyQuery : public TQuery {
public:
    using TQuery::TQuery;
    bool CanModify() const override { return false; }
};
