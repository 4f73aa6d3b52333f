// The look-ups of the repair card: the model hint list, the client found by its four texts and
// the client search by part of the name or phone.
#include "core/dm/clients.h"
#include "core/dm/modelhints.h"

#include "platform/nullvalue.h"

#include "core/frm_dm.h"
#include "platform/db/jetfunctions.h"
#include "platform/db/likepattern.h"

TDMClients* ClientsPartOfDM() { return DM; }

TDMClients::TDMClients(TDM& dm) : TDataModulePart(dm)
{
    tbSelf.SetIndexFieldNames(QStringLiteral("Nm"));
    SetModelHintFilter(qrSelectDvcMdl, {}, {});
}

namespace {

// The distinct models of a type, a maker or both are read from the index of the repairs by maker,
// type and model alone (no row of the repairs themselves, no pattern matched per repair): a known
// maker reads only its own part of it. The names of the maker and the type are joined to the few
// distinct rows afterwards.
QStringList modelHintSql(const QStringList& conditions)
{
    return {
        QStringLiteral("SELECT m.DvcNm, Brnd.BrndNm || '; ' || DvcTp.DvcTpNm AS BrndTp, m.Brnd, m.DvcTp"),
        QStringLiteral("FROM (SELECT Dvc.Brnd, Dvc.DvcTp, Dvc.DvcNm FROM Dvc WHERE ") + conditions.join(QStringLiteral(" AND ")) +
            QStringLiteral(" GROUP BY Dvc.Brnd, Dvc.DvcTp, Dvc.DvcNm) m"),
        QStringLiteral("LEFT JOIN Brnd ON Brnd.BrndID = m.Brnd LEFT JOIN DvcTp ON DvcTp.DvcTpID = m.DvcTp"),
        QStringLiteral("ORDER BY m.DvcNm, BrndTp;"),
    };
}

// Every model of every maker and type: a walk through the index of the repairs by maker, type
// and model, one seek of the index per distinct model and no row of the repairs read, instead of
// reading every repair (at a million repairs that took half a second before the first row). A
// state is a maker, a type and a model of theirs; the next is their next model. After the last
// (Null) comes the next type of the maker, else the first of the next maker (a repair always has
// both), with the model '' that stands before its first.
QStringList allModelsSql()
{
    const QString nextType = QStringLiteral("(SELECT Min(n.DvcTp) FROM Dvc n WHERE n.Brnd = g.Brnd AND n.DvcTp > g.DvcTp)");
    const QString nextMaker = QStringLiteral("(SELECT Min(n.Brnd) FROM Dvc n WHERE n.Brnd > g.Brnd)");
    return {
        QStringLiteral("WITH RECURSIVE Grp(Brnd, DvcTp, DvcNm) AS ("),
        QStringLiteral("SELECT m.Brnd, (SELECT Min(n.DvcTp) FROM Dvc n WHERE n.Brnd = m.Brnd), '' COLLATE UNOCASE "
                       "FROM (SELECT Min(Brnd) AS Brnd FROM Dvc) m"),
        QStringLiteral("UNION ALL SELECT CASE WHEN g.DvcNm IS NOT NULL THEN g.Brnd WHEN %1 IS NOT NULL THEN g.Brnd ELSE %2 END,")
            .arg(nextType, nextMaker),
        QStringLiteral("CASE WHEN g.DvcNm IS NOT NULL THEN g.DvcTp ELSE Coalesce(%1, (SELECT Min(n.DvcTp) FROM Dvc n WHERE "
                       "n.Brnd = %2)) END,")
            .arg(nextType, nextMaker),
        QStringLiteral("CASE WHEN g.DvcNm IS NULL THEN '' ELSE "
                       "(SELECT Min(n.DvcNm) FROM Dvc n WHERE n.Brnd = g.Brnd AND n.DvcTp = g.DvcTp AND n.DvcNm > g.DvcNm) END"),
        QStringLiteral("FROM Grp g WHERE g.Brnd IS NOT NULL)"),
        QStringLiteral("SELECT g.DvcNm, Brnd.BrndNm || '; ' || DvcTp.DvcTpNm AS BrndTp, g.Brnd, g.DvcTp"),
        QStringLiteral("FROM Grp g LEFT JOIN Brnd ON Brnd.BrndID = g.Brnd LEFT JOIN DvcTp ON DvcTp.DvcTpID = g.DvcTp"),
        QStringLiteral("WHERE g.DvcNm <> ''"),
        QStringLiteral("ORDER BY g.DvcNm, BrndTp;"),
    };
}

}  // namespace

void SetModelHintFilter(TReadOnlyQuery& hints, const QVariant& type, const QVariant& maker)
{
    QStringList conditions{QStringLiteral("Dvc.DvcNm <> ''")};
    if (!type.isNull())
        conditions << QStringLiteral("Dvc.DvcTp = :pDvcTp");
    if (!maker.isNull())
        conditions << QStringLiteral("Dvc.Brnd = :pBrnd");
    const QStringList sql = type.isNull() && maker.isNull() ? allModelsSql() : modelHintSql(conditions);
    // The same filter keeps the list open: whoever opens it next sees whether it is still current.
    if (hints.SQL != sql)
        hints.Close();
    hints.SQL = sql;
    if (!type.isNull())
        hints.ParamByName(QStringLiteral("pDvcTp")).Value = type;
    if (!maker.isNull())
        hints.ParamByName(QStringLiteral("pBrnd")).Value = maker;
}

void OpenModelHintsUnread(TReadOnlyQuery& hints)
{
    if (hints.Active())
        return;
    // The columns without a row: the condition that holds for none is decided before any
    // repair is read.
    hints.SQL = modelHintSql({QStringLiteral("0 = 1")});
    hints.Open();
}

QVariant TDMClients::FindClientKey(const QString& nm, const QString& adr, const QString& tel, const QString& eml)
{
    // Coalesce: a field typed empty is the same client as one stored empty or never filled.
    const QVariant key =
        db::scalar(m_db,
                   QStringLiteral("SELECT ClntID FROM Clnt WHERE Coalesce(Nm, '') = :pNm COLLATE UNOCASE "
                                  "AND Coalesce(Adr, '') = :pAdr COLLATE UNOCASE AND Coalesce(Tel, '') = :pTel COLLATE UNOCASE "
                                  "AND Coalesce(Eml, '') = :pEml COLLATE UNOCASE ORDER BY ClntID LIMIT 1"),
                   {{QStringLiteral("pNm"), nm},
                    {QStringLiteral("pAdr"), adr},
                    {QStringLiteral("pTel"), tel},
                    {QStringLiteral("pEml"), eml}});
    return IsNullValue(key) ? QVariant() : key;
}

bool TDMClients::OpenClientSearch(TQuery& query, const QString& nm, const QString& tel)
{
    // "%" typed by the user is no wildcard here; the remaining text is matched literally.
    const QString name = QString(nm).remove(QLatin1Char('%'));
    const QString phone = QString(tel).remove(QLatin1Char('%'));
    QStringList conditions;
    if (!name.isEmpty())
        conditions << QStringLiteral("(Nm LIKE :pNm ESCAPE '\\')");
    if (!phone.isEmpty())
        conditions << QStringLiteral("(Tel LIKE :pTel ESCAPE '\\')");
    if (conditions.isEmpty())
        return false;
    query.Close();
    query.SetSQL(QStringLiteral("SELECT * FROM Clnt WHERE (") + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(");"));
    if (!name.isEmpty())
        query.ParamByName(QStringLiteral("pNm")).Value = db::ContainsLikePattern(name);
    if (!phone.isEmpty())
        query.ParamByName(QStringLiteral("pTel")).Value = db::ContainsLikePattern(phone);
    query.Open();
    return true;
}

std::optional<QList<qint64>> TDMClients::ClientKeysContaining(const QString& field, const QString& typed, int atMost)
{
    // The book read whole (every client, none filtered out), unchanged here and in the database
    // since (nothing written by any copy), is what the database holds: searched here with the
    // database's own LIKE, its client texts need not be read from the database again.
    const db::Connection* connection = tbClnt.Connection();
    TField* text = tbClnt.FindField(field);
    TField* key = tbClnt.FindField(QStringLiteral("ClntID"));
    if (!connection || !connection->likeFoldsAsTheProgram() || !text || !key || tbClnt.Filtered() || tbClnt.MasterSource() ||
        !tbClnt.ReadsSameRowsAgain())
        return std::nullopt;
    const db::LikeMatcher matcher(db::ContainsLikePattern(typed), QLatin1Char('\\'));
    std::vector<int> rows;
    bool tooMany = false;
    const bool searched = tbClnt.VisitRowTexts(*text, [&](int row, const std::string_view* utf8) {
        if (tooMany || !utf8 || !matcher.matches(*utf8))
            return;
        if (int(rows.size()) >= atMost)
            tooMany = true;
        else
            rows.push_back(row);
    });
    if (!searched || tooMany)
        return std::nullopt;
    QList<qint64> keys;
    keys.reserve(qsizetype(rows.size()));
    for (int row : rows) {
        const QVariant k = tbClnt.RowValue(row, *key);
        if (IsNullValue(k))
            return std::nullopt;
        keys << k.toLongLong();
    }
    return keys;
}

void TDMClients::SetPendingClient(const TNewClient& client) { m_pendingClient = client; }

QVariant TDMClients::StorePendingClient()
{
    if (!m_pendingClient)
        return QVariant();
    const TNewClient client = *m_pendingClient;
    m_pendingClient.reset();
    const auto text = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    tbClnt.Append();
    tbClnt.FieldByName(QStringLiteral("Nm")).SetValue(text(client.nm));
    tbClnt.FieldByName(QStringLiteral("Adr")).SetValue(text(client.adr));
    tbClnt.FieldByName(QStringLiteral("Tel")).SetValue(text(client.tel));
    tbClnt.FieldByName(QStringLiteral("Eml")).SetValue(text(client.eml));
    tbClnt.FieldByName(QStringLiteral("WDsc")).SetValue(client.wdsc);
    tbClnt.FieldByName(QStringLiteral("TDsc")).SetValue(client.tdsc);
    tbClnt.Post();
    if (tbClnt.PostFailed())
        return QVariant();
    return tbClnt.FieldByName(QStringLiteral("ClntID")).Value();
}
