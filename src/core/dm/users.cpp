// The data module's side of the login: finding the user by name and password, the user's
// per-warehouse rights, and storing a new password.
#include "core/dm/users.h"

#include "core/frm_dm.h"
#include "core/passwordhash.h"
#include "platform/nullvalue.h"

TDMUsers* UsersPartOfDM() { return DM; }

TDMUsers::TDMUsers(TDM& dm) : TDataModulePart(dm)
{
    // The name is compared as a name (the column's case-insensitive collation), never as a
    // pattern; the password is not part of the statement at all.
    qrAuth.SetSQL(QStringLiteral("SELECT * FROM Usr WHERE ((:pAnyNm <> 0) OR (UsrNm = :pUNm)) AND (Enabled <> 0) "
                                 "ORDER BY UsrID;"));
    qrCurrUsrSthPrm.SetSQL(QStringLiteral("SELECT UsrSthPrm.* FROM UsrSthPrm WHERE (((UsrSthPrm.Usr)=:pUsrID));"));
}

int TDMUsers::GetUsrID(const QString& name)
{
    // The user table is searched in place; the name must match exactly.
    if (!tbUsr.Active())
        return 0;
    for (int row = 0; row < tbUsr.RecordCount(); ++row) {
        const QVariant nm = tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("UsrNm")));
        if (nm.toString() == name)
            return tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("UsrID"))).toInt();
    }
    return 0;
}

QVariant TDMUsers::GetUsrSubDiv(int userKey)
{
    if (!tbUsr.Active())
        return 0;
    for (int row = 0; row < tbUsr.RecordCount(); ++row) {
        if (tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("UsrID"))).toInt() == userKey)
            return tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("SubDiv")));
    }
    return 0;
}

QList<int> TDMUsers::OpenAuth(const QString& name, const QString& password)
{
    return OpenAuthRows(false, name, password);
}

QList<int> TDMUsers::OpenAuthByPassword(const QString& password)
{
    return OpenAuthRows(true, QString(), password);
}

QList<int> TDMUsers::OpenAuthRows(bool anyName, const QString& name, const QString& password)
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
        if (VerifyPassword(password, IsNullValue(stored) ? QString() : stored.toString()))
            matches << row + 1;
    }
    return matches;
}

void TDMUsers::LoadCurrUsrSthPrm(int userKey)
{
    qrCurrUsrSthPrm.Close();
    qrCurrUsrSthPrm.ParamByName(QStringLiteral("pUsrID")).Value = userKey;
    qrCurrUsrSthPrm.Open();
}

void TDMUsers::SetUserPassword(int userKey, const QString& plain)
{
    db::Statement update(m_db, QStringLiteral("UPDATE Usr SET UsrPwd = :pPwd WHERE UsrID = :pUsrID"));
    update.bind(QStringLiteral("pPwd"), HashPassword(plain));
    update.bind(QStringLiteral("pUsrID"), userKey);
    update.execute();
    if (m_db.changes() == 0)
        throw EDatabaseError(QStringLiteral("No user with the key %1.").arg(userKey), 0);
    // The shown list carries the new stored form (a row being edited is left alone).
    if (tbUsr.Active() && tbUsr.State() == dsBrowse)
        tbUsr.Refresh();
}
