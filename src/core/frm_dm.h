#pragma once
// The data module: the one database connection of the program and its shared datasets with
// the business rules in their events. Its implementation lives in files by concern:
//   frm_dm.cpp            connection, opening order, version and write checks, users
//   frm_dm_settings.cpp   the program settings in Cfg
//   frm_dm_queryhelpers.cpp  query parameters, stored list filters, small lookups
//   frm_dm_repairs.cpp    the repair record rules (qrDvc)
//   frm_dm_statuses.cpp   statuses and the status history
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "platform/dataset/updatesql.h"
#include "platform/db/database.h"
#include "core/writescope.h"
#include "platform/dataset/datasource.h"
#include "platform/report/colourrules.h"

#include <QPixmap>
#include <QVector>
#include <memory>

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <vector>

class QPainter;

using TProgressProc = std::function<void(const QString& text)>;

class TDM {
public:
    TDM();   // DataModuleCreate
    ~TDM();  // DataModuleDestroy
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    db::Database DB;

    // ---- connection (frm_dm.cpp)
    void ConnectDB(const TProgressProc& progress, bool reconnect, bool exclusive);
    void DisconnectDB();
    void DBAfterConnect();
    void CheckDBWritable();
    int ConnectedSessionCount();
    int GetUsrID(const QString& name);
    QVariant GetUsrSubDiv(int userKey);
    // The application's exception handler: the busy window goes, the message is shown.
    void OnAppException(const std::exception& e);
    // Creates the settings window when it does not exist (installed by the settings window).
    std::function<void()> CreateCfgWindowIfMissing;

    // Set after connecting.
    bool DBReadOnly = false;
    int RepairCount = 0;
    QString DBID;
    double CurRate = 1.0;

    // ---- settings (frm_dm_settings.cpp)
    void LoadCfgFromDB(bool reopen);
    void SaveCfgToDB();
    QString GetNewDocN();

    // ---- query parameters, stored list filters, small lookups (frm_dm_queryhelpers.cpp)
    bool IgnFlgs = false;  // false: totals count only rows whose Flgs bit 0 is set or Null
    void SetIgnFlgs(bool value);
    static TParam& FindOrAddParam(TParams& params, const QString& name);
    static void AddJetParams(TParams& params);
    void PrepAvlTMCParams();
    void PrepShopAvlParams();
    void SetDvcStsStatement();
    void LoadUsrFltrCfg(const QString& userName, bool& fltrOn, int& fltrPnlHeight);
    void SaveUsrFltrCfg(const QString& userName, bool fltrOn, int fltrPnlHeight);
    QString GetAData(const QVariant& repairKey, const QString& kindName);
    void GetStsDate(const QVariant& repairKey, const QVariant& statusKey, QVariant& value, bool last);
    static QString PartStr(const QString& text, int n);
    bool GetFRUnt(const QVariant& unitKey, int& code, QString& name);
    void DeleteDvcFiles(int repairKey, QString& failures);

    // ---- datasets opened by ConnectDB, in its order
    THZTable tbCfg{&DB, QStringLiteral("Cfg"), QStringLiteral("tbCfg")};
    THZTable tbDestPay{&DB, QStringLiteral("DestPay"), QStringLiteral("tbDestPay")};
    TReadOnlyQuery qrDBInfo{&DB, QStringLiteral("qrDBInfo")};
    THZTable tbUsr{&DB, QStringLiteral("Usr"), QStringLiteral("tbUsr")};
    THZTable tbUsrSthPrm{&DB, QStringLiteral("UsrSthPrm"), QStringLiteral("tbUsrSthPrm")};
    THZTable tbCmpl{&DB, QStringLiteral("Cmpl"), QStringLiteral("tbCmpl")};
    THZTable tbClnt{&DB, QStringLiteral("Clnt"), QStringLiteral("tbClnt")};
    THZTable tbSelf{&DB, QStringLiteral("SubDiv"), QStringLiteral("tbSelf")};
    THZTable tbUnt{&DB, QStringLiteral("Unt"), QStringLiteral("tbUnt")};
    THZTable tbWrntUnt{&DB, QStringLiteral("WrntUnt"), QStringLiteral("tbWrntUnt")};
    THZTable tbTMC{&DB, QStringLiteral("TMC"), QStringLiteral("tbTMC")};
    THZTable tbWrk{&DB, QStringLiteral("Wrk"), QStringLiteral("tbWrk")};
    THZTable tbBrnd{&DB, QStringLiteral("Brnd"), QStringLiteral("tbBrnd")};
    THZTable tbDmg{&DB, QStringLiteral("Dmg"), QStringLiteral("tbDmg")};
    THZQuery qrNts{&DB, QStringLiteral("qrNts")};
    THZTable tbSth{&DB, QStringLiteral("Sth"), QStringLiteral("tbSth")};
    THZTable tbSNBLst{&DB, QStringLiteral("SNBLst"), QStringLiteral("tbSNBLst")};
    THZTable tbSthWithUsrPrm{&DB, QStringLiteral("Sth"), QStringLiteral("tbSthWithUsrPrm")};
    THZTable tbADt{&DB, QStringLiteral("ADt"), QStringLiteral("tbADt")};
    THZTable tbLbl{&DB, QStringLiteral("Lbl"), QStringLiteral("tbLbl")};
    THZQuery qrMdlDoc{&DB, QStringLiteral("qrMdlDoc")};
    THZTable tbDvcTp{&DB, QStringLiteral("DvcTp"), QStringLiteral("tbDvcTp")};
    THZQuery tbDvcSts{&DB, QStringLiteral("tbDvcSts")};  // its statement is set by SetDvcStsStatement
    THZTable tbCmptb{&DB, QStringLiteral("Cmptb"), QStringLiteral("tbCmptb")};
    THZQuery qrDvc{&DB, QStringLiteral("qrDvc")};
    TUpdateSQL usDvc;
    THZQuery qrOrd{&DB, QStringLiteral("qrOrd")};
    THZTable tbDvcOrd{&DB, QStringLiteral("DvcOrd"), QStringLiteral("tbDvcOrd")};

    // ---- other datasets
    TReadOnlyQuery qrLastCurRate{&DB, QStringLiteral("qrLastCurRate")};
    TMemDataSet bdsShopBsk{QStringLiteral("bdsShopBsk")};
    TMemDataSet bdsExtFltrCfg{QStringLiteral("bdsExtFltrCfg")};
    TMemDataSet bdsFRUnt{QStringLiteral("bdsFRUnt")};
    TMemDataSet tbLoadTMC{QStringLiteral("tbLoadTMC")};
    // Their statements come with the warehouse and the shop; their parameters are prepared here.
    THZQuery qrAvlTMC{&DB, QStringLiteral("qrAvlTMC")};
    TUpdateSQL udsAvlTMC;
    TReadOnlyQuery qrShopAvl{&DB, QStringLiteral("qrShopAvl")};
    THZQuery qrTMCDocLst{&DB, QStringLiteral("qrTMCDocLst")};
    TReadOnlyQuery qrTMCDoc_Dvc{&DB, QStringLiteral("qrTMCDoc_Dvc")};
    TReadOnlyQuery qrGetAData{&DB, QStringLiteral("qrGetAData")};
    TReadOnlyQuery qrGetStsDate{&DB, QStringLiteral("qrGetStsDate")};

    // ---- repairs and statuses (frm_dm_repairs.cpp, frm_dm_statuses.cpp)
    void WireRepairRules();  // once, from the constructor
    TDataSource dsDvc{&qrDvc};
    TReadOnlyQuery qrChkDvcRec{&DB, QStringLiteral("qrChkDvcRec")};
    TMemDataSet tbLstClrCfg{QStringLiteral("tbLstClrCfg")};
    THZQuery qrDvcStsHst{&DB, QStringLiteral("qrDvcStsHst")};
    TReadOnlyQuery qrDvcStsLast{&DB, QStringLiteral("qrDvcStsLast")};
    TQuery qrDvcLStsUpd{&DB, QStringLiteral("qrDvcLStsUpd")};
    TReadOnlyQuery qrChkPrm44{&DB, QStringLiteral("qrChkPrm44")};
    // The colour rules of the repair list with their expression parser.
    std::unique_ptr<report::ColourRules> LstClrRules;
    // The status icons: one image per status that has one, StsImgKeys[i] the status of image i.
    QList<QPixmap> StsImgLst;
    QVector<int> StsImgKeys;

    void StampModified(TDataSet& ds);
    QString AuditText(TDataSet& ds);
    bool RecalcLastSts();  // false: the repair could not be saved with it
    void RefreshStsViews(bool restoreFilterState);
    void ReloadStsIcons();
    int StsImgIdx(int statusKey) const;
    void DrawStsIcon(int statusKey, QPainter& canvas, int left, int top) const;
    // The colour of the labels cell of a repair list row, Null for the grid's normal colour.
    QVariant LstClrOfRow(int row);

    void qrDvcBeforePost(TDataSet& ds);
    void qrDvcAfterInsert(TDataSet& ds);
    void qrDvcAfterPost(TDataSet& ds);
    void qrDvcAfterEdit(TDataSet& ds);
    void qrDvcBeforeDelete(TDataSet& ds);
    void qrDvcAfterDelete(TDataSet& ds);
    void qrDvcBeforeOpen(TDataSet& ds);
    void qrDvcAfterClose(TDataSet& ds);
    void qrDvcCalcFields(TDataSet& ds);
    void qrDvcDvcNmChange(TField& field);
    void qrDvc_Wrnt_Change(TField& field);
    void tbLstClrCfgAfterInsert(TDataSet& ds);
    void tbLstClrCfgBeforeDelete(TDataSet& ds);

    void qrDvcStsHstBeforeInsert(TDataSet& ds);
    void qrDvcStsHstAfterInsert(TDataSet& ds);
    void qrDvcStsHstAfterEdit(TDataSet& ds);
    void qrDvcStsHstBeforePost(TDataSet& ds);
    void qrDvcStsHstAfterPost(TDataSet& ds);
    void qrDvcStsHstBeforeDelete(TDataSet& ds);
    void qrDvcStsHstAfterDelete(TDataSet& ds);
    void qrDvcStsHstCalcFields(TDataSet& ds);
    void tbDvcStsBeforeInsert(TDataSet& ds);
    void tbDvcStsAfterInsert(TDataSet& ds);
    void tbDvcStsBeforeDelete(TDataSet& ds);
    void tbDvcStsStsNmChange(TField& field);

    // The number the write test stores (0..99); tests replace it.
    std::function<int()> DrawROChk;

    // ---- login (frm_dm_login.cpp)
    // The users as a list source (the login's user box, the users columns of other windows).
    TDataSource dsUsr{&tbUsr};
    // The enabled users named :pUNm (equal ignoring case, never a pattern), or all of them when
    // :pAnyNm is 1, in key order. Passwords are never compared in SQL: the stored hashes are.
    TReadOnlyQuery qrAuth{&DB, QStringLiteral("qrAuth")};
    // The per-warehouse rights of the logged-in user (:pUsrID).
    TReadOnlyQuery qrCurrUsrSthPrm{&DB, QStringLiteral("qrCurrUsrSthPrm")};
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

private:
    bool PrepareLoginQueries();
    QList<int> OpenAuthRows(bool anyName, const QString& name, const QString& password);
    const bool m_loginQueriesPrepared = PrepareLoginQueries();  // after the queries it prepares

public:
    // ---- card look-ups (frm_dm_cardlookups.cpp)
    TDataSource dsClnt{&tbClnt};
    TDataSource dsDvcTp{&tbDvcTp};
    TDataSource dsBrnd{&tbBrnd};
    TDataSource dsSelf{&tbSelf};
    TDataSource dsWrntUnt{&tbWrntUnt};
    // The distinct non-empty models of all repairs with their maker and type, narrowed by
    // :pBrnd and :pDvcTp ("%" for any); Tag 1 = the parameters must be refreshed before use.
    TReadOnlyQuery qrSelectDvcMdl{&DB, QStringLiteral("qrSelectDvcMdl")};
    TDataSource dsSelectDvcMdl{&qrSelectDvcMdl};
    // The client whose name, address, phone and e-mail equal the texts, ignoring case; an empty
    // text matches an empty or Null value. Null when there is none (the lowest key when several).
    QVariant FindClientKey(const QString& nm, const QString& adr, const QString& tel, const QString& eml);
    // Opens a query of the clients whose name or phone contains the typed part (the texts are
    // bound, their wildcards taken literally); false when both texts are empty.
    bool OpenClientSearch(TQuery& query, const QString& nm, const QString& tel);

private:
    bool WireCardLookups();
    const bool m_cardLookupsWired = WireCardLookups();

public:
    bool Destroying = false;

private:
    // ---- repairs and statuses
    void WireRepairQuery();
    void WireStatusRules();
    void DeleteRepairRows(const QVariant& repairKey);
    int CountStatusRows(const QString& statuses, const QVariant& currentRow);
    void IssueStatusNotification(int status);
    void EndStatusWrite(bool commit);
    bool FinishStatusWrite(TDataSet& ds);
    bool m_firstStatusInsert = false;  // the first status of a new repair is being written
    std::unique_ptr<TWriteScope> m_stsWrite;  // a status write and the repair's last status
    QVariant m_deletedRepairKey;              // its folder goes once the rows are gone
    int m_newStsID = 0;
    int m_newStsOrdN = 0;
    void OpenShared(const TProgressProc& progress);
    void CreateShopBasket();
    void PrepareQueryHelpers();
    void FillFRUnits();
    // The parameter lists that carry IgnFlgs; a dataset with such a parameter is added here.
    std::vector<std::pair<TParams*, QString>> IgnFlgsParams();
};

// The data module of the program; null before it is created and after it is freed.
extern TDM* DM;
