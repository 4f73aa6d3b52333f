#pragma once
// A query: a SELECT with named parameters, editable. Without an update object it writes by key
// into the table its columns come from; with one, through the update object's statements.
// A read-only query refuses every change.
#include "platform/dataset/params.h"
#include "platform/dataset/sqldataset.h"
#include "platform/dataset/updatesql.h"

#include <functional>

class TQuery : public TSqlDataSet {
public:
    explicit TQuery(db::Connection* connection = nullptr, const QString& name = QString());

    // The statement, as lines (a rule may replace one line: SQL[1] = "6").
    QStringList SQL;
    void SetSQL(const QString& text) { SQL = text.split(QLatin1Char('\n')); }
    QString SQLText() const { return SQL.join(QLatin1Char('\n')); }

    // Parameters of the statement (":pNm", Jet's "[pNm]") and those added by name at run time.
    TParams& Params();
    TParam& ParamByName(const QString& name) { return Params().ParamByName(name); }
    TParam& FindOrAddParam(const QString& name) { return Params().FindOrAdd(name); }

    TUpdateSQL* UpdateObject = nullptr;

    // A window of rows read by key (KeyedSelect): the first line of the statement that reads
    // only the keys ("SELECT Dvc.DvcID"), the other lines being the statement's own.
    QString KeysSelect;

    // The lines of a statement giving the same rows in the same order, quicker to the last of
    // them: a window reads the rest of its keys through it (see TSqlDataSet::restKeysSql).
    QStringList RestSQL;

    // A statement built for what the parameters ask: called before each open and refresh, its
    // text replaces SQL, so that only the conditions asked for stand in the statement.
    std::function<QString(const TParams&)> StatementFor;

    // Runs a statement that returns no rows (UPDATE, INSERT, DELETE) with the parameters.
    void ExecSQL();

    QStringList MasterLinkNames() const override;

    // For the update object: binds a statement's parameters from the current row.
    void bindRowParameters(db::Cursor& statement, const TParams* extra);
    TField* rowAutoNumberField(const QString& insertSql) const;
    void takeRow(db::Cursor& statement) { takeRowValues(statement); }
    void setAutoNumber(TField& field, qint64 key);

protected:
    void InternalOpen() override;
    QString selectSql() const override;
    QString keysSql() const override;
    QString restKeysSql() const override;
    void bindSelect(db::Cursor& statement) override;
    void InternalPost() override;
    void InternalDelete() override;
    bool InternalRefreshRow() override;  // through the update object's RefreshSQL when it has one
    QStringList defaultKeyFields() const override;

private:
    void syncParams() const;
    void bindParams(db::Cursor& statement);

    mutable TParams m_params;
    mutable QString m_parsedSql;
};

class TReadOnlyQuery : public TQuery {
public:
    using TQuery::TQuery;
    bool CanModify() const override { return false; }
};
