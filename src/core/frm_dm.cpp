#include "frm_dm.h"

#include "core/databasefile.h"
#include "core/dmbridges.h"
#include "core/frm_dm_rs.h"
#include "core/waitscope.h"
#include "core/gunit.h"
#include "core/gunit_rs.h"
#include "core/halt.h"
#include "core/schema.h"

#include <QCoreApplication>
#include <QRandomGenerator>

TDM* DM = nullptr;

TDM::TDM()
{
    // The repair list and the document lists match every branch and master until the main
    // window sets its filters.
    qrDvc.FindOrAddParam(QStringLiteral("pOrdID")).Value = 0;
    qrDvc.FindOrAddParam(QStringLiteral("pOrdCnt")).Value = 0;
    for (TQuery* query : std::initializer_list<TQuery*>{&qrDvc, &qrTMCDocLst, &qrTMCDoc_Dvc}) {
        query->FindOrAddParam(QStringLiteral("pSubDiv")).Value = QStringLiteral("%");
        query->FindOrAddParam(QStringLiteral("pMstr")).Value = QStringLiteral("%");
    }

    tbSelf.SetIndexFieldNames(QStringLiteral("Nm"));
    tbTMC.SetIndexFieldNames(QStringLiteral("TMCNm"));
    qrDBInfo.SetSQL(QStringLiteral("SELECT * FROM DBInfo"));
    qrLastCurRate.SetSQL(QStringLiteral(
        "SELECT TMCDoc.CurRate AS CR FROM TMCDoc WHERE TMCDoc.CurRate IS NOT NULL ORDER BY TMCDoc.Dt DESC, TMCDoc.TMCDocID DESC LIMIT 1"));
    qrMdlDoc.SetSQL(QStringLiteral("SELECT * FROM MdlDoc ORDER BY Brnd, MdlNm;"));

    tbCfg.AfterOpen = [this](TDataSet&) { LoadCfgFromDB(false); };

    tbLoadTMC.CreateDataSet();

    PrepareQueryHelpers();
    PrepAvlTMCParams();
    PrepShopAvlParams();
    SetIgnFlgs(false);
    SetDvcStsStatement();

    FillFRUnits();
    WireRepairRules();
}

TDM::~TDM()
{
    Destroying = true;
    DisconnectDB();
}

void TDM::ConnectDB(const TProgressProc& progress, bool reconnect, bool exclusive)
{
    DB.open(DatabasePath, DatabaseKey(AppDir), exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared);
    DBAfterConnect();

    // The list's filter set-up needs the main window: hold its handlers back while opening.
    const TDataSetNotifyEvent savedBeforeOpen = qrDvc.BeforeOpen;
    const TDataSetNotifyEvent savedBeforeRefresh = qrDvc.BeforeRefresh;
    qrDvc.BeforeOpen = nullptr;
    qrDvc.BeforeRefresh = nullptr;
    try {
        OpenShared(progress);
    } catch (...) {
        qrDvc.BeforeOpen = savedBeforeOpen;
        qrDvc.BeforeRefresh = savedBeforeRefresh;
        throw;
    }
    qrDvc.BeforeOpen = savedBeforeOpen;
    qrDvc.BeforeRefresh = savedBeforeRefresh;

    if (IMainWindowBridge* main = MainWindowBridge(); main && main->MainWindowExists())
        RefreshStsViews(false);
    CreateShopBasket();

    if (reconnect) {
        if (IMainWindowBridge* main = MainWindowBridge()) {
            bool fltrOn = false;
            int fltrPnlHeight = 0;
            LoadUsrFltrCfg(CurrentUserName, fltrOn, fltrPnlHeight);
            main->SetListFilterState(fltrOn, fltrPnlHeight);
        }
        LoadCfgFromDB(false);
    }
}

void TDM::OpenShared(const TProgressProc& progress)
{
    auto group = [&](const char* name) {
        if (progress)
            progress(gunit::rs008.text().replace(QLatin1String("%s"), QLatin1String(name)));
    };
    group("Cfg");
    tbCfg.Open();
    group("DestPay");
    tbDestPay.Open();
    if (CreateCfgWindowIfMissing)
        CreateCfgWindowIfMissing();
    group("DBInfo");
    qrDBInfo.Open();
    group("Usr");
    tbUsr.Open();
    tbUsrSthPrm.Open();
    group("Cmpl");
    tbCmpl.Open();
    group("Clnt");
    tbClnt.Open();
    tbSelf.Open();
    group("Unt");
    tbUnt.Open();
    group("WrntUnt");
    tbWrntUnt.Open();
    group("TMC");
    tbTMC.Open();
    group("Wrk");
    tbWrk.Open();
    group("Brnd");
    tbBrnd.Open();
    group("Dmg");
    tbDmg.Open();
    group("Nts");
    if (!qrNts.SQL.join(QString()).trimmed().isEmpty())
        qrNts.Open();
    group("Sth");
    tbSth.Open();
    group("SNBLst");
    tbSNBLst.Open();
    tbSthWithUsrPrm.Open();
    group("ADt");
    tbADt.Open();
    group("Lbl");
    tbLbl.Open();
    group("MdlDoc");
    qrMdlDoc.Open();
    group("Dvc");
    tbDvcTp.Open();
    if (!tbDvcSts.SQL.join(QString()).trimmed().isEmpty())
        tbDvcSts.Open();
    group("Cmptb");
    tbCmptb.Open();
    if (MainWindowBridge() && MainWindowBridge()->MainWindowExists() && !qrDvc.SQL.join(QString()).trimmed().isEmpty())
        qrDvc.Open();
    group("Ord");
    if (!qrOrd.SQL.join(QString()).trimmed().isEmpty())
        qrOrd.Open();
    tbDvcOrd.Open();
}

void TDM::CreateShopBasket()
{
    bdsShopBsk.Close();
    if (bdsShopBsk.FieldCount() > 0)
        bdsShopBsk.CreateDataSet();
}

void TDM::DisconnectDB()
{
    // The user's list filters are kept for the next session (at exit the main window did it).
    if (!Destroying && DB.isOpen() && !DBReadOnly && bdsExtFltrCfg.Active()) {
        bool fltrOn = false;
        int fltrPnlHeight = 0;
        if (IMainWindowBridge* main = MainWindowBridge(); main && main->GetListFilterState(fltrOn, fltrPnlHeight))
            SaveUsrFltrCfg(CurrentUserName, fltrOn, fltrPnlHeight);
    }
    bdsShopBsk.Close();
    bdsExtFltrCfg.Close();
    CloseDataSetsOf(DB);  // every dataset of the connection closes with it
    DB.close();
}

void TDM::DBAfterConnect()
{
    const QString title = QCoreApplication::applicationName();
    QString version;
    try {
        version = db::scalar(DB, QStringLiteral("SELECT DBVer FROM DBInfo")).toString();
    } catch (const EAppError& e) {
        FatalStop(frm_dm::rs030.text() + QStringLiteral("\n\r") + e.message(), mtWarning);
    }
    if (version != QLatin1String(RequiredDBVersion))
        FatalStop(frm_dm::rs031, mtWarning);

    CheckDBWritable();

    RepairCount = db::scalar(DB, QStringLiteral("SELECT Count(Dvc.DvcID) AS Cnt FROM Dvc;")).toInt();
    const QVariant id = db::scalar(DB, QStringLiteral("SELECT DBID FROM DBInfo"));
    if (id.isValid() && !id.toString().isEmpty())
        DBID = id.toString();

    qrLastCurRate.Open();
    const QVariant rate = qrLastCurRate.IsEmpty() ? QVariant() : qrLastCurRate.FieldByName(QStringLiteral("CR")).Value();
    CurRate = rate.isValid() && !rate.isNull() ? rate.toDouble() : 1.0;
    qrLastCurRate.Close();
}

void TDM::CheckDBWritable()
{
    try {
        // Every connection really writes, so a read-only file or folder shows at once.
        int v = DrawROChk ? DrawROChk() : static_cast<int>(QRandomGenerator::global()->bounded(100));
        const QVariant stored = db::scalar(DB, QStringLiteral("SELECT ROChk FROM DBInfo"));
        if ((stored.isValid() && !stored.isNull() ? stored.toInt() : 0) == v)
            ++v;
        db::Statement update(DB, QStringLiteral("UPDATE DBInfo SET ROChk = :pV"));
        update.bind(QStringLiteral("pV"), v);
        update.execute();
        DBReadOnly = false;
    } catch (const EAppError& e) {
        DBReadOnly = true;
        FatalStop(frm_dm::rs050.text() + QStringLiteral("\r==============\r") + e.message(), mtWarning);
    }
}

int TDM::ConnectedSessionCount()
{
    return DB.connectedSessionCount();
}

int TDM::GetUsrID(const QString& name)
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

QVariant TDM::GetUsrSubDiv(int userKey)
{
    if (!tbUsr.Active())
        return 0;
    for (int row = 0; row < tbUsr.RecordCount(); ++row) {
        if (tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("UsrID"))).toInt() == userKey)
            return tbUsr.RowValue(row, tbUsr.FieldByName(QStringLiteral("SubDiv")));
    }
    return 0;
}

void TDM::OnAppException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    TWaitScope::Hide();
    const auto* appError = dynamic_cast<const EAppError*>(&e);
    MessageDlg(appError ? appError->message() : QString::fromUtf8(e.what()), mtError, mbOK);
}
