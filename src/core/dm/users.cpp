// The data module's side of the login: finding the user by name and password, the user's
// per-warehouse rights, and storing a new password.
#include "core/dm/users.h"

#include "core/frm_dm.h"
#include "core/frm_dm_refbooks_rs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/passwordhash.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"

#include <QThreadPool>

#include <exception>
#include <vector>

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

QList<int> TDMUsers::OpenAuth(const QString& name, const QString& password) { return OpenAuthRows(false, name, password); }

QList<int> TDMUsers::OpenAuthByPassword(const QString& password) { return OpenAuthRows(true, QString(), password); }

QList<int> TDMUsers::OpenAuthRows(bool anyName, const QString& name, const QString& password)
{
    qrAuth.Close();
    qrAuth.ParamByName(QStringLiteral("pAnyNm")).Value = anyName ? 1 : 0;
    // An empty (or null) name names nobody: Null equals nothing in SQL.
    qrAuth.ParamByName(QStringLiteral("pUNm")).Value = name;
    qrAuth.Open();
    const TField& pwd = qrAuth.FieldByName(QStringLiteral("UsrPwd"));
    QStringList stored;
    for (int row = 0; row < qrAuth.RecordCount(); ++row) {
        const QVariant value = qrAuth.RowValue(row, pwd);
        stored << (IsNullValue(value) ? QString() : value.toString());
    }
    // Every stored hash is checked, each one as slowly as it was made to be: side by side on
    // the processor's cores, so that a login by the password alone with many users takes
    // about as long as a few checks.
    std::vector<char> verified(size_t(stored.size()), 0);
    std::vector<std::exception_ptr> failures(size_t(stored.size()));
    {
        QThreadPool checks;
        for (int row = 0; row < stored.size(); ++row)
            checks.start([&, row] {
                try {
                    verified[size_t(row)] = VerifyPassword(password, stored.at(row)) ? 1 : 0;
                } catch (...) {
                    failures[size_t(row)] = std::current_exception();  // raised here, on the caller's thread
                }
            });
        checks.waitForDone();
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    QList<int> matches;
    for (int row = 0; row < stored.size(); ++row)
        if (verified[size_t(row)])
            matches << row + 1;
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
    if (tbUsr.Active() && tbUsr.State() == dsBrowse) {
        // on the user it was on: the window's current row stays where the password was typed
        const QVariant current = tbUsr.IsEmpty() ? QVariant() : tbUsr.FieldByName(QStringLiteral("UsrID")).Value();
        tbUsr.Refresh();
        if (current.isValid())
            tbUsr.Locate(QStringLiteral("UsrID"), current);
    }
}

// ---------------------------------------------------------------- rules of users and branches

void TDMUsers::WireUserRules()
{
    tbUsr.SetIndexFieldNames(QStringLiteral("UsrNm"));
    // The user's branch by its name (the users window edits it by name).
    tbUsr.AddLookupField(QStringLiteral("luSubDiv"), ftString, m_dm.tbSelf, QStringLiteral("SubDiv"), QStringLiteral("SubDivID"),
                         QStringLiteral("Nm"));
    tbUsr.AfterInsert = [this](TDataSet& ds) { tbUsrAfterInsert(ds); };
    tbUsr.BeforePost = [this](TDataSet& ds) { tbUsrBeforePost(ds); };
    tbUsr.BeforeDelete = [this](TDataSet& ds) { tbUsrBeforeDelete(ds); };
    m_dm.tbSelf.BeforeDelete = [this](TDataSet& ds) { tbSelfBeforeDelete(ds); };
}

void TDMUsers::tbUsrAfterInsert(TDataSet& ds)
{
    // The empty password is stored as the login stores every password: hashed.
    ds.FieldByName(QStringLiteral("UsrPwd")).SetValue(HashPassword(QString()));
    TDataSet& branches = m_dm.tbSelf;
    const QVariant first = branches.Active() && !branches.IsEmpty()
                               ? branches.RowValue(0, branches.FieldByName(QStringLiteral("SubDivID")))
                               : QVariant();
    ds.FieldByName(QStringLiteral("SubDiv")).SetValue(first);
}

void TDMUsers::tbUsrBeforePost(TDataSet& ds)
{
    TField& name = ds.FieldByName(QStringLiteral("UsrNm"));
    if (name.IsNull()) {
        MessageDlg(frm_dm::rs061, mtInformation, mbOK);
        ds.Cancel();  // the row goes; the caller sees no error
        return;
    }
    const bool builtIn = ds.State() == dsEdit && !IsNullValue(name.OldValue()) && name.OldValue().toString() == BuiltInUserName;
    if (!builtIn) {
        // The name of the built-in user stays its own: a second "Admin" would log in with its
        // rights and could be neither renamed nor deleted. A new row goes, another keeps its name.
        if (name.AsString() != BuiltInUserName)
            return;
        MessageDlg(frm_dm::rs942, mtInformation, mbOK);
        if (ds.State() == dsInsert)
            ds.Cancel();
        else
            name.SetValue(name.OldValue());
        return;
    }
    TField& enabled = ds.FieldByName(QStringLiteral("Enabled"));
    if (name.AsString() == BuiltInUserName && !enabled.IsNull() && enabled.AsBoolean())
        return;
    name.SetValue(BuiltInUserName);
    enabled.SetValue(true);
    MessageDlg(frm_dm::rs012, mtInformation, mbOK);
}

void TDMUsers::tbUsrBeforeDelete(TDataSet& ds)
{
    if (ds.IsEmpty())
        return;
    const QString name = ds.FieldByName(QStringLiteral("UsrNm")).AsString();
    if (name == BuiltInUserName) {
        MessageDlg(PascalFormat(frm_dm::rs010, {name}), mtInformation, mbOK);
        Abort();
    }
    if (MessageDlg(PascalFormat(frm_dm::rs011, {name}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
}

void TDMUsers::tbSelfBeforeDelete(TDataSet& ds)
{
    if (ds.RecordCount() <= 1)
        Abort();  // the last branch stays: silent
}
