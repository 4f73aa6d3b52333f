// The connection: opening order, version and write checks, the settings in Cfg and repair
// numbering.
#include "core/dm/connection.h"

#include "core/updinfo.h"

#include "core/dm/reconnecthooks.h"

#include "platform/nullvalue.h"

#include "core/cfgsettings.h"
#include "core/changenotices.h"
#include "core/databasefile.h"
#include "core/dm/bridges.h"
#include "core/docnumbering.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/gunit_rs.h"
#include "core/halt.h"
#include "core/lineamount.h"
#include "core/schema.h"
#include "core/translation.h"
#include "core/unfinishedupdate.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "core/writescope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/db/cachedpages.h"
#include "platform/ini/inifile.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRandomGenerator>

TDMConnection* ConnectionPartOfDM() { return DM; }

TDMConnection::TDMConnection(TDM& dm) : m_dm(dm)
{
    qrDBInfo.SetSQL(QStringLiteral("SELECT * FROM DBInfo"));
    qrLastCurRate.SetSQL(QStringLiteral("SELECT TMCDoc.CurRate AS CR FROM TMCDoc WHERE TMCDoc.CurRate IS NOT NULL ORDER BY "
                                        "TMCDoc.Dt DESC, TMCDoc.TMCDocID DESC LIMIT 1"));
    tbCfg.AfterOpen = [this](TDataSet&) { LoadCfgFromDB(false); };
    // The windows hear of what this connection commits.
    TChangeHub::Instance().Watch(DB);
}

TDMConnection::~TDMConnection() { TChangeHub::Instance().Unwatch(DB); }

void TDMConnection::ConnectDB(const TProgressProc& progress, bool reconnect, bool exclusive)
{
    // Before its database is read the program speaks the desktop's language: a server that can't
    // be reached is told of in it.
    if (!reconnect && !DatabaseServer(AppDir).isEmpty())
        ApplyResourceLanguage(int(LangSetting::Automatic), AppDir);
    OpenProgramDatabase(DB, AppDir, exclusive ? db::OpenMode::Exclusive : db::OpenMode::Shared);
    RegisterLineAmount(DB);
    DBAfterConnect(progress);

    // The list's filter set-up needs the main window: hold its handlers back while opening.
    TDataSet& list = m_dm.qrDvc;
    const TDataSetNotifyEvent savedBeforeOpen = list.BeforeOpen;
    const TDataSetNotifyEvent savedBeforeRefresh = list.BeforeRefresh;
    list.BeforeOpen = nullptr;
    list.BeforeRefresh = nullptr;
    try {
        OpenShared(progress);
    } catch (...) {
        list.BeforeOpen = savedBeforeOpen;
        list.BeforeRefresh = savedBeforeRefresh;
        throw;
    }
    list.BeforeOpen = savedBeforeOpen;
    list.BeforeRefresh = savedBeforeRefresh;

    if (RepairListBridge())
        m_dm.RefreshStsViews(false);
    m_dm.CreateShopBasket();

    if (reconnect) {
        if (RepairListBridge()) {
            bool fltrOn = false;
            int fltrPnlHeight = 0;
            m_dm.LoadUsrFltrCfg(CurrentUserName, fltrOn, fltrPnlHeight);
            m_dm.Events.Send(&TDMEvents::ListFilterStateLoaded, fltrOn, fltrPnlHeight);
        }
        LoadCfgFromDB(false);
        if (ReloadPrnSettingsHook())
            ReloadPrnSettingsHook()();
    }
}

std::function<void()>& ReloadPrnSettingsHook()
{
    static std::function<void()> hook;
    return hook;
}

void TDMConnection::OpenShared(const TProgressProc& progress)
{
    auto group = [&](const char* name) {
        if (progress)
            progress(gunit::rs008.text().replace(QLatin1String("%s"), QLatin1String(name)));
    };
    const auto hasStatement = [](const TQuery& query) { return !query.SQL.join(QString()).trimmed().isEmpty(); };
    TDM& dm = m_dm;
    group("Cfg");
    tbCfg.Open();
    group("DestPay");
    dm.tbDestPay.Open();
    if (CreateCfgWindowIfMissing)
        CreateCfgWindowIfMissing();
    group("DBInfo");
    qrDBInfo.Open();
    group("Usr");
    dm.tbUsr.Open();
    dm.tbUsrSthPrm.Open();
    group("Cmpl");
    dm.tbCmpl.Open();
    group("Clnt");
    dm.tbClnt.Open();
    dm.tbSelf.Open();
    group("Unt");
    dm.tbUnt.Open();
    group("WrntUnt");
    dm.tbWrntUnt.Open();
    group("TMC");
    dm.tbTMC.Open();
    group("Wrk");
    dm.tbWrk.Open();
    group("Brnd");
    dm.tbBrnd.Open();
    group("Dmg");
    dm.tbDmg.Open();
    group("Nts");
    if (hasStatement(dm.qrNts))
        dm.qrNts.Open();
    group("Sth");
    dm.tbSth.Open();
    group("SNBLst");
    dm.tbSNBLst.Open();
    dm.tbSthWithUsrPrm.Open();
    group("ADt");
    dm.tbADt.Open();
    group("Lbl");
    dm.tbLbl.Open();
    group("MdlDoc");
    dm.qrMdlDoc.Open();
    group("Dvc");
    dm.tbDvcTp.Open();
    if (hasStatement(dm.tbDvcSts))
        dm.tbDvcSts.Open();
    group("Cmptb");
    dm.tbCmptb.Open();
    if (RepairListBridge() && hasStatement(dm.qrDvc))
        dm.qrDvc.Open();
    group("Ord");
    if (hasStatement(dm.qrOrd))
        dm.qrOrd.Open();
    dm.tbDvcOrd.Open();
}

void TDMConnection::DisconnectDB()
{
    // The user's list filters are kept for the next session (at exit the main window did it).
    if (!m_dm.Destroying && m_dm.bdsExtFltrCfg.Active())
        m_dm.StoreUserListFilterState();
    m_dm.bdsShopBsk.Close();
    m_dm.bdsExtFltrCfg.Close();
    CloseDataSetsOf(DB);  // every dataset of the connection closes with it
    FinishAfterWrite(DB);
    DB.close();
}

void TDMConnection::DBAfterConnect(const TProgressProc& progress)
{
    QString version;
    try {
        version = db::scalar(DB, QStringLiteral("SELECT DBVer FROM DBInfo")).toString();
    } catch (const EAppError& e) {
        FatalStop(frm_dm::rs030.text() + QStringLiteral("\n\r") + ErrorText(e, QStringLiteral("Reading DBInfo")), mtWarning);
    }
    if (version != QLatin1String(RequiredDBVersion)) {
        // An update stopped between replacing the program and changing the database: the
        // updater, run again, finishes it.
        if (!UnfinishedUpdateRecords(AppDir).isEmpty()) {
            ApplyResourceLanguage(StoredLanguageSetting(), AppDir);
            FatalStop(frm_dm::rs031.text() + QLatin1Char('\n') + frm_dm::rs905.text(), mtWarning);
        }
        FatalStop(frm_dm::rs031, mtWarning);
    }

    CheckDBWritable();
    // A file made by an earlier build gets the indexes the lists now read through and the
    // triggers that number what is stored without a number. That takes a while on a workshop's
    // years of repairs: the user is told how far it is, in the language of the database's
    // settings (read before the build, which the progress may not touch).
    bool begun = false;
    BringStructureUpToDate(DB, [&](int percent) {
        if (!progress)
            return;
        if (!begun) {
            begun = true;
            ApplyResourceLanguage(StoredLanguageSetting(), AppDir);
            progress(frm_dm::rs966.text());
            return;
        }
        progress(frm_dm::rs967.text().replace(QLatin1String("%d"), QLocale().toString(percent)));
    });

    // Count(*), not of the key: the engine counts the rows of an index page by page instead of
    // reading every row's key (a million repairs).
    RepairCount = db::scalar(DB, QStringLiteral("SELECT Count(*) AS Cnt FROM Dvc;")).toInt();
    // The count went through a whole index (13 MB at a million repairs) that later statements only
    // seek in: its pages need not stay in the cache for the session.
    db::ReleaseCachedPages(DB);
    const QVariant id = db::scalar(DB, QStringLiteral("SELECT DBID FROM DBInfo"));
    if (id.isValid() && !id.toString().isEmpty())
        DBID = id.toString();

    qrLastCurRate.Open();
    const QVariant rate = qrLastCurRate.IsEmpty() ? QVariant() : qrLastCurRate.FieldByName(QStringLiteral("CR")).Value();
    LastCurRate = IsNullValue(rate) ? 1.0 : rate.toDouble();
    qrLastCurRate.Close();

    // The update server's last stored reply, also after a reconnection.
    LoadUpdInfo(DB, UpdInfo());
}

int TDMConnection::StoredLanguageSetting()
{
    try {
        IniFile settings;
        settings.setText(NvlStr(db::scalar(DB, QStringLiteral("SELECT Data FROM Cfg"))));
        return settings.readInteger(QStringLiteral("Lang"), QStringLiteral("Value"), int(LangSetting::Automatic));
    } catch (const EAppError&) {
        return int(LangSetting::Automatic);  // the desktop's language
    }
}

void TDMConnection::CheckDBWritable()
{
    try {
        // Every connection really writes, so a read-only file or folder shows at once.
        int v = DrawROChk ? DrawROChk() : static_cast<int>(QRandomGenerator::global()->bounded(100));
        const QVariant stored = db::scalar(DB, QStringLiteral("SELECT ROChk FROM DBInfo"));
        if ((IsNullValue(stored) ? 0 : stored.toInt()) == v)
            ++v;
        db::Statement update(DB, QStringLiteral("UPDATE DBInfo SET ROChk = :pV"));
        update.bind(QStringLiteral("pV"), v);
        update.execute();
        DBReadOnly = false;
    } catch (const EAppError& e) {
        DBReadOnly = true;
        // A file that another copy holds is busy, not read-only: the user may try again.
        const QString reason = ErrorText(e, QStringLiteral("The write test"));
        FatalStop(DatabaseBusy(e) ? reason : frm_dm::rs050.text() + QStringLiteral("\r==============\r") + reason, mtWarning);
    }
}

int TDMConnection::ConnectedSessionCount() { return DB.connectedSessionCount(); }

void TDMConnection::OnAppException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    TWaitScope::Hide();
    MessageDlg(ErrorText(e), mtError, mbOK);
}

// ---------------------------------------------------------------- settings and numbering

void TDMConnection::LoadCfgFromDB(bool reopen)
{
    if (reopen) {
        tbCfg.Close();
        tbCfg.Open();  // its after-open loads the settings
        return;
    }
    SharedSettings().setText(tbCfg.Active() && !tbCfg.IsEmpty() ? tbCfg.FieldByName(QStringLiteral("Data")).AsString()
                                                                : QString());
    // The settings window's working copy follows the settings loaded.
    Cfg().Load(SharedSettings());
    Cfg().Load(LocalSettings(), TCfgStore::Local);
    m_dm.LoadListColorRules();
}

void TDMConnection::SaveCfgToDB()
{
    if (!DB.isOpen() || DBReadOnly || !tbCfg.Active())
        return;
    tbCfg.Edit();
    tbCfg.FieldByName(QStringLiteral("Data")).AsString() = SharedSettings().text();
    tbCfg.Post();
}

QString TDMConnection::GetNewDocN()
{
    // The counter is drawn in one write transaction. A number that can't be drawn is reported
    // like any failed write of the data module and stops the operation: no number is handed
    // out without the counter moving past it.
    QString number;
    try {
        number = ::GetNewDocN(DB, SharedSettings());
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        throw EWriteFailed(FailureKind(e), ReportWriteFailure(tbCfg, e));
    }
    RefreshIfActive(tbCfg);
    return number;
}
