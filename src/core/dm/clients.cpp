// The look-ups of the repair card: the model hint list, the client found by its four texts and
// the client search by part of the name or phone.
#include "core/dm/clients.h"

#include "platform/nullvalue.h"

#include "core/frm_dm.h"
#include "platform/db/likepattern.h"

TDMClients* ClientsPartOfDM() { return DM; }

TDMClients::TDMClients(TDM& dm) : TDataModulePart(dm)
{
    tbSelf.SetIndexFieldNames(QStringLiteral("Nm"));
    qrSelectDvcMdl.SQL = QStringList{
        QStringLiteral("SELECT Dvc.DvcNm, Brnd.BrndNm || '; ' || DvcTp.DvcTpNm AS BrndTp, Dvc.Brnd, Dvc.DvcTp"),
        QStringLiteral("FROM Dvc LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp"),
        QStringLiteral("WHERE Dvc.DvcNm <> '' AND Dvc.DvcNm IS NOT NULL AND Dvc.Brnd LIKE :pBrnd AND Dvc.DvcTp LIKE :pDvcTp"),
        QStringLiteral("GROUP BY Dvc.DvcNm, BrndTp, Dvc.Brnd, Dvc.DvcTp"),
        QStringLiteral("ORDER BY Dvc.DvcNm, BrndTp;"),
    };
    qrSelectDvcMdl.ParamByName(QStringLiteral("pBrnd")).Value = QStringLiteral("%");
    qrSelectDvcMdl.ParamByName(QStringLiteral("pDvcTp")).Value = QStringLiteral("%");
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
