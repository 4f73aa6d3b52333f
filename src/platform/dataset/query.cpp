/*
 * Builds a query's statement texts, binds their parameters and routes edits to the update object
 * when one is set. syncParams re-parses the parameter list only when the joined SQL lines have
 * changed, keeping the parse in mutable members so that const paths such as selectSql can run it.
 * Every text sent to the engine passes through engineSql, so bracketed parameters reach it as
 * ":name". bindParams binds by position and prefers the value of a same-named field of an active
 * master, while bindRowParameters serves the update object's statements.
 */
#include "query.h"

#include "platform/dataset/datasource.h"

#include <QRegularExpression>

TQuery::TQuery(db::Connection* connection, const QString& name) : TSqlDataSet(connection, name) {}

void TQuery::syncParams() const
{
    const QString text = SQLText();
    // Parsing again keeps the values of names still in the text, so refreshing never clears them.
    if (text != m_parsedSql) {
        m_params.parseSql(text);
        m_parsedSql = text;
    }
}

TParams& TQuery::Params()
{
    syncParams();
    return m_params;
}

void TQuery::InternalOpen()
{
    // StatementFor sees the parameters of the old text; the new text is parsed on the next sync,
    // which drops non-manual parameters it no longer names.
    if (StatementFor)
        SetSQL(StatementFor(Params()));
    TSqlDataSet::InternalOpen();
}

QString TQuery::selectSql() const
{
    syncParams();
    const QString sql = m_params.engineSql(SQLText());
    if (sql.trimmed().isEmpty())
        DatabaseError(QStringLiteral("%1: The query has no statement").arg(Name));
    return sql;
}

QString TQuery::keysSql() const
{
    // Example: SQL {"SELECT Dvc.*", "FROM Dvc", "WHERE ..."} with KeysSelect "SELECT Dvc.DvcID"
    // gives "SELECT Dvc.DvcID\nFROM Dvc\nWHERE ...".
    if (KeysSelect.isEmpty() || SQL.isEmpty())
        return {};
    syncParams();
    QStringList lines = SQL;
    lines[0] = KeysSelect;
    return m_params.engineSql(lines.join(QLatin1Char('\n')));
}

QString TQuery::restKeysSql() const
{
    if (RestSQL.isEmpty() || KeysSelect.isEmpty())
        return {};
    syncParams();
    QStringList lines = RestSQL;
    lines[0] = KeysSelect;
    return m_params.engineSql(lines.join(QLatin1Char('\n')));
}

QStringList TQuery::MasterLinkNames() const
{
    QStringList names = TSqlDataSet::MasterLinkNames();
    syncParams();
    for (const QString& p : m_params.names()) {
        // Names are added in key form (lower case, no colon or brackets), each once regardless of
        // case.
        const QString k = TParams::key(p);
        if (!names.contains(k, Qt::CaseInsensitive))
            names << k;
    }
    return names;
}

void TQuery::bindParams(db::Cursor& statement)
{
    syncParams();
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    const QStringList names = statement.parameterNames();
    // The cursor's positions are 1-based, hence i + 1.
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // An unnamed placeholder is skipped and stays unbound.
        if (name.isEmpty())
            continue;
        TParam* p = m_params.FindParam(name);
        // A detail's parameter named like a master field takes the master's current value.
        if (master && master->Active()) {
            if (TField* f = master->FindField(TParams::key(name))) {
                // An empty master binds Null rather than a value from no row.
                const QVariant v = master->IsEmpty() ? QVariant() : f->Value();
                // Copied back so that Params shows what was actually bound.
                if (p)
                    p->Value = v;
                statement.bind(i + 1, v);
                continue;
            }
        }
        statement.bind(i + 1, p ? p->Value : QVariant());
    }
}

void TQuery::bindSelect(db::Cursor& statement) { bindParams(statement); }

bool TQuery::InternalRefreshRow()
{
    if (UpdateObject && !TUpdateSQL::statements(UpdateObject->RefreshSQL).isEmpty())
        return UpdateObject->refreshRow(*this);
    return TSqlDataSet::InternalRefreshRow();
}

void TQuery::ExecSQL()
{
    const std::unique_ptr<db::Cursor> st = database().newCursor(selectSql());
    bindParams(*st);
    st->execute();
}

void TQuery::bindRowParameters(db::Cursor& statement, const TParams* extra)
{
    const QStringList names = statement.parameterNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        QVariant value;
        TField* f = nullptr;
        // Order: "NEW_x" takes x's current value, "OLD_x" its value before the edit, a plain field
        // name its current value, then extra's parameters, then the query's own; with no match the
        // value stays Null. When no field x exists, "NEW_x" falls through to the later checks
        // under its full name.
        if (name.startsWith(QLatin1String("NEW_"), Qt::CaseInsensitive) && (f = FindField(name.mid(4))))
            value = storedValue(*f);
        else if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive) && (f = FindField(name.mid(4))))
            value = oldStoredValue(*f);
        else if ((f = FindField(name)))
            value = storedValue(*f);
        else if (const TParam* p = extra ? extra->FindParam(name) : nullptr)
            value = p->Value;
        else if (const TParam* q = Params().FindParam(name))
            value = q->Value;
        statement.bind(i + 1, value);
    }
}

TField* TQuery::rowAutoNumberField(const QString& insertSql) const
{
    // Captures the first table name after INSERT INTO, skipping an opening quote, bracket or
    // backtick: "INSERT INTO [Dvc] (..." gives "Dvc".
    static const QRegularExpression target(QStringLiteral("INSERT\\s+INTO\\s+[\"\\[`]?([^\\s\"\\]`(]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = target.match(insertSql);
    if (m.hasMatch())
        if (TField* f = autoNumberField(m.captured(1)))
            return f;
    // Also reached when the named table has no auto-number field.
    return autoNumberField(QString());
}

void TQuery::setAutoNumber(TField& field, qint64 key) { setCurrentValue(field.slot(), QVariant::fromValue(key)); }

void TQuery::InternalPost()
{
    if (!UpdateObject) {
        TSqlDataSet::InternalPost();
        return;
    }
    // The base post runs first; State() still tells an insert from an edit afterwards.
    TDataSet::InternalPost();
    if (State() == dsInsert)
        UpdateObject->applyInsert(*this);
    else
        UpdateObject->applyModify(*this);
}

void TQuery::InternalDelete()
{
    if (UpdateObject)
        UpdateObject->applyDelete(*this);
    else
        TSqlDataSet::InternalDelete();
}

QStringList TQuery::defaultKeyFields() const
{
    // With an update object, an auto-number field, when there is one, is the key.
    if (UpdateObject)
        if (TField* f = autoNumberField(QString()))
            return {f->FieldName()};
    return TSqlDataSet::defaultKeyFields();
}
