#pragma once
// The data module's users: the users table with its rules (the built-in user Admin can't be
// renamed, disabled or deleted), the branches (one always stays), finding a user by name or
// password at the login, the user's per-warehouse rights and storing a new password.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"

#include <QList>
#include <QString>
#include <QVariant>

class TDMUsers : private TDataModulePart {
public:
    explicit TDMUsers(TDM& dm);

    THZTable tbUsr{&m_db, QStringLiteral("Usr"), QStringLiteral("tbUsr")};
    THZTable tbUsrSthPrm{&m_db, QStringLiteral("UsrSthPrm"), QStringLiteral("tbUsrSthPrm")};
    // The users as a list source (the login's user box, the users columns of other windows).
    TDataSource dsUsr{&tbUsr};
    // The enabled users named :pUNm (equal ignoring case, never a pattern), or all of them when
    // :pAnyNm is 1, in key order. Passwords are never compared in SQL: the stored hashes are.
    TReadOnlyQuery qrAuth{&m_db, QStringLiteral("qrAuth")};
    // The per-warehouse rights of the logged-in user (:pUsrID).
    TReadOnlyQuery qrCurrUsrSthPrm{&m_db, QStringLiteral("qrCurrUsrSthPrm")};

    // The key of the user of exactly that name, 0 when there is none.
    int GetUsrID(const QString& name);
    // The branch of a user, 0 when there is no such user.
    QVariant GetUsrSubDiv(int userKey);
    // Open qrAuth on the enabled users of that name (OpenAuth) or on every enabled user
    // (OpenAuthByPassword) and return the record numbers (1-based) of the rows whose stored
    // password matches; the password is case-sensitive.
    QList<int> OpenAuth(const QString& name, const QString& password);
    QList<int> OpenAuthByPassword(const QString& password);
    // Reopens qrCurrUsrSthPrm for a user.
    void LoadCurrUsrSthPrm(int userKey);
    // Stores a user's new password as a salted hash (an empty password too); raises
    // EDatabaseError when no such user exists.
    void SetUserPassword(int userKey, const QString& plain);

    void tbUsrAfterInsert(TDataSet& ds);
    void tbUsrBeforePost(TDataSet& ds);
    void tbUsrBeforeDelete(TDataSet& ds);
    void tbSelfBeforeDelete(TDataSet& ds);
    // Once, when the whole module is built: the events of users and branches.
    void WireUserRules();

private:
    QList<int> OpenAuthRows(bool anyName, const QString& name, const QString& password);
};

TDMUsers* UsersPartOfDM();
inline constexpr TPartHandle<TDMUsers> DMUsers{&UsersPartOfDM};
