// The data module's side of the login: finding the user by name and password, the user's
// per-warehouse rights, and storing a new password.
#include "core/frm_dm.h"
#include "core/passwordhash.h"

bool TDM::PrepareLoginQueries()
{
    // The name is compared as a name (the column's case-insensitive collation), never as a
    // pattern; the password is not part of the statement at all.
    qrAuth.SetSQL(QStringLiteral("SELECT * FROM Usr WHERE ((:pAnyNm <> 0) OR (UsrNm = :pUNm)) AND (Enabled <> 0) "
                                 "ORDER BY UsrID;"));
    qrCurrUsrSthPrm.SetSQL(QStringLiteral("SELECT UsrSthPrm.* FROM UsrSthPrm WHERE (((UsrSthPrm.Usr)=:pUsrID));"));
    return true;
}

QList<int> TDM::OpenAuth(const QString& name, const QString& password)
{
    return OpenAuthRows(false, name, password);
}

QList<int> TDM::OpenAuthByPassword(const QString& password)
{
    return OpenAuthRows(true, QString(), password);
}

QList<int> TDM::OpenAuthRows(bool anyName, const QString& name, const QString& password)
{
    qrAuth.Close();
    qrAuth.ParamByName(QStringLiteral("pAnyNm")).Value = anyName ? 1 : 0;
    // An empty (or null) name names nobody: Null equals nothing in SQL.
    qrAuth.ParamByName(QStringLiteral("pUNm")).Value = name;
    qrAuth.Open();
    QList<int> matches;
    const TField& pwd = qrAuth.FieldByName(QStringLiteral("UsrPwd"));
    for (int row = 0; row < qrAuth.RecordCount(); ++row) {
        const QVariant stored = qrAuth.RowValue(row, pwd);
        if (VerifyPassword(password, stored.isNull() ? QString() : stored.toString()))
            matches << row + 1;
    }
    return matches;
}

void TDM::LoadCurrUsrSthPrm(int userKey)
{
    qrCurrUsrSthPrm.Close();
    qrCurrUsrSthPrm.ParamByName(QStringLiteral("pUsrID")).Value = userKey;
    qrCurrUsrSthPrm.Open();
}

void TDM::SetUserPassword(int userKey, const QString& plain)
{
    db::Statement update(DB, QStringLiteral("UPDATE Usr SET UsrPwd = :pPwd WHERE UsrID = :pUsrID"));
    update.bind(QStringLiteral("pPwd"), HashPassword(plain));
    update.bind(QStringLiteral("pUsrID"), userKey);
    update.execute();
    if (DB.changes() == 0)
        throw EDatabaseError(QStringLiteral("No user with the key %1.").arg(userKey), 0);
    // The shown list carries the new stored form (a row being edited is left alone).
    if (tbUsr.Active() && tbUsr.State() == dsBrowse)
        tbUsr.Refresh();
}
