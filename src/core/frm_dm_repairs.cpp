// The repair record rules: the list query qrDvc and its update object, the checks and defaults
// of a repair, its first status, the warranty end, the deletion of a repair with everything
// that belongs to it, the audit stamp and the colour rules of the repair list.
#include "frm_dm.h"

#include "core/cfgsettings.h"
#include "core/devicecode.h"
#include "core/dmbridges.h"
#include "core/frm_dm_rs.h"
#include "core/frm_wait.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QLabel>

namespace {

// The columns of the list query, with the names of the joined tables.
const char* const RepairSelect =
    "SELECT Dvc.*, DvcSts.StsNm, DvcTp.DvcTpNm, Brnd.BrndNm, Usr.UsrNm, Clnt.Nm AS ClntNm, Clnt.Adr AS ClntAdr, "
    "Clnt.Tel AS ClntTel, Clnt.Eml AS ClntEml, "
    "IIf(InStr(Dvc.PNts,Chr(13))>0,Mid(Dvc.PNts,1,InStr(Dvc.PNts,Chr(13))-1),Dvc.PNts) AS ShortPNts";
// The LEFT JOINs keep a repair whose status, master, brand, client or type row is missing; the
// joined names are simply null.
const char* const RepairFrom =
    "FROM Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr "
    "LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt "
    "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp";

// The columns the update object writes (the update statement leaves LSts to the status rules).
const QStringList RepairColumns{
    QStringLiteral("Dt"),      QStringLiteral("N"),      QStringLiteral("SN"),      QStringLiteral("DvcNm"),
    QStringLiteral("DmgNm"),   QStringLiteral("Nts"),    QStringLiteral("LSts"),    QStringLiteral("Wrnt"),
    QStringLiteral("DvcTp"),   QStringLiteral("Brnd"),   QStringLiteral("Cmpl"),    QStringLiteral("Mstr"),
    QStringLiteral("_Dt"),     QStringLiteral("_Usr"),   QStringLiteral("WDsc"),    QStringLiteral("TDsc"),
    QStringLiteral("WrntRpr"), QStringLiteral("PNts"),   QStringLiteral("DID"),     QStringLiteral("WrntBgn"),
    QStringLiteral("WrntEnd"), QStringLiteral("Lbls"),   QStringLiteral("ChkDt"),   QStringLiteral("Clnt"),
    QStringLiteral("SubDiv"),  QStringLiteral("FDmgNm"), QStringLiteral("WrntUnt")};

// What goes with a repair, in an order that never leaves a row pointing to a removed one.
const char* const RepairDependents[] = {
    "DELETE FROM DvcStsHst WHERE Dvc = :pDvcID",
    "DELETE FROM DvcWrk WHERE Dvc = :pDvcID",
    "DELETE FROM DvcLbl WHERE Dvc = :pDvcID",
    "DELETE FROM DvcADt WHERE Dvc = :pDvcID",
    "DELETE FROM DvcOrd WHERE Dvc = :pDvcID",
    "DELETE FROM Ntf WHERE Dvc = :pDvcID",
    "DELETE FROM Csh WHERE Dvc = :pDvcID OR TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pDvcID)",
    "DELETE FROM TMCMv WHERE TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE Dvc = :pDvcID)",
    "DELETE FROM TMCDoc WHERE Dvc = :pDvcID",
    "DELETE FROM Dvc WHERE DvcID = :pDvcID",
};

// Midnight of the current date, so the intake date carries no time part.
QDateTime today() { return QDateTime(CurrentDate(), QTime(0, 0)); }

// Reads the wait window's lbText label so the same text can be shown again after the window is
// hidden. It is empty when there is no window or no such label.
QString busyWindowText()
{
    if (!frmWait)
        return QString();
    const QLabel* label = frmWait->findChild<QLabel*>(QStringLiteral("lbText"));
    return label ? label->text() : QString();
}

}  // namespace

// ---------------------------------------------------------------- wiring

void TDM::WireRepairRules()
{
    // The settings window's working copy follows the settings loaded at connection.
    const TDataSetNotifyEvent cfgAfterOpen = tbCfg.AfterOpen;
    // The handler that was already set is called first, so this wiring adds to it rather than
    // replacing it.
    tbCfg.AfterOpen = [this, cfgAfterOpen](TDataSet& ds) {
        if (cfgAfterOpen)
            cfgAfterOpen(ds);
        Cfg().Load(SharedSettings());
    };

    WireRepairQuery();

    // Ord orders the rules, Cnd holds a condition of up to 255 characters, and Clr holds its
    // colour as an integer.
    tbLstClrCfg.AddField(QStringLiteral("Ord"), ftInteger);
    tbLstClrCfg.AddField(QStringLiteral("Cnd"), ftString, 255);
    tbLstClrCfg.AddField(QStringLiteral("Clr"), ftInteger);
    tbLstClrCfg.SetIndexFieldNames(QStringLiteral("Ord"));
    tbLstClrCfg.AfterInsert = [this](TDataSet& ds) { tbLstClrCfgAfterInsert(ds); };
    tbLstClrCfg.BeforeDelete = [this](TDataSet& ds) { tbLstClrCfgBeforeDelete(ds); };

    // The variables of the colour rules come from the row of the repair list being painted.
    LstClrRules = std::make_unique<report::ColourRules>([this](const QString& name, QVariant& value) {
        // The variables are read from qrDvc's current row. LstClrOfRow moves that row with WithRow
        // before matching.
        if (!qrDvc.Active() || qrDvc.IsEmpty())
            return false;
        // A null status becomes 0 through NvlInt.
        if (name == QLatin1String("ActualStatus"))
            value = NvlInt(qrDvc.FieldByName(QStringLiteral("LSts")).Value());
        else if (name == QLatin1String("Now"))
            value = CurrentDateTime();
        else if (name == QLatin1String("DocDate"))
            value = qrDvc.FieldByName(QStringLiteral("Dt")).Value();
        else if (name == QLatin1String("ChkDate"))
            value = qrDvc.FieldByName(QStringLiteral("ChkDt")).Value();
        else if (name == QLatin1String("WarrantyRepair"))
            value = qrDvc.FieldByName(QStringLiteral("WrntRpr")).Value();
        else
            return false;
        return true;
    });

    WireStatusRules();
}

// The WHERE line leaves one parenthesis open, and ") ORDER BY" closes it, so conditions placed in
// the two empty lines sit inside it. With :pOrdCnt set to 0, the count test holds for every
// repair.
void TDM::WireRepairQuery()
{
    // Lines 3 (statuses) and 4 (further conditions) and 6 (order) belong to the repair list's
    // filters; empty conditions show every repair.
    qrDvc.SQL = QStringList{
        QString::fromLatin1(RepairSelect),
        QString::fromLatin1(RepairFrom),
        QStringLiteral("WHERE ((((SELECT Count(DvcOrd.ID) AS Cnt FROM DvcOrd WHERE (DvcOrd.Dvc=Dvc.DvcID) AND "
                       "(DvcOrd.Ord = :pOrdID))) >= :pOrdCnt) AND (Dvc.SubDiv Like :pSubDiv) AND (Dvc.Mstr Like :pMstr) "),
        QString(),
        QString(),
        QStringLiteral(") ORDER BY"),
        QStringLiteral("Dvc.Dt Desc, Dvc.DvcID DESC;"),
    };
    // ModifySQL finds the row by OLD_DvcID and RefreshSQL by NEW_DvcID, both based on this key.
    qrDvc.KeyFields = QStringLiteral("DvcID");
    qrDvc.UpdateObject = &usDvc;

    QStringList values;
    QStringList assignments;
    // The insert writes all 27 columns; AfterInsert sets LSts to 0. The update writes the other
    // 26.
    for (const QString& column : RepairColumns) {
        values << QLatin1Char(':') + column;
        if (column != QLatin1String("LSts"))
            assignments << column + QStringLiteral(" = :") + column;
    }
    // This gives, for example, "INSERT INTO Dvc (Dt, N, ...) VALUES (:Dt, :N, ...)".
    usDvc.InsertSQL = QStringList{QStringLiteral("INSERT INTO Dvc (%1) VALUES (%2)")
                                      .arg(RepairColumns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))};
    usDvc.ModifySQL = QStringList{
        QStringLiteral("UPDATE Dvc SET %1 WHERE DvcID = :OLD_DvcID").arg(assignments.join(QStringLiteral(", ")))};
    // The refresh reuses the list's columns, so a refreshed row carries the same joined names as
    // the list.
    usDvc.RefreshSQL = QStringList{QString::fromLatin1(RepairSelect), QString::fromLatin1(RepairFrom),
                                   QStringLiteral("WHERE Dvc.DvcID = :NEW_DvcID")};
    // The repair and all that belongs to it go in one transaction (see DeleteRepairRows).
    usDvc.DeleteSQL.clear();
    // With DeleteSQL empty, deleting a row goes through DeleteRepairRows, keyed by the row's
    // DvcID.
    usDvc.BeforeDeleteSQL = [this](TQuery& query) { DeleteRepairRows(query.FieldByName(QStringLiteral("DvcID")).Value()); };

    // Reads the stored row for the collision check in qrDvcBeforePost.
    qrChkDvcRec.SetSQL(QStringLiteral("SELECT* FROM Dvc WHERE (Dvc.DvcID = :DvcID);"));

    qrDvc.AddField(QStringLiteral("DvcNm")).OnChange = [this](TField& f) { qrDvcDvcNmChange(f); };
    // A change to any of the three warranty fields recomputes WrntEnd.
    for (const char* name : {"Wrnt", "WrntBgn", "WrntUnt"})
        qrDvc.AddField(QString::fromLatin1(name)).OnChange = [this](TField& f) { qrDvc_Wrnt_Change(f); };
    // Filled in qrDvcCalcFields.
    qrDvc.AddCalcField(QStringLiteral("clcDIDStr"), ftString, 255);
    qrDvc.AddCalcField(QStringLiteral("clcLbls"), ftInteger);
    // Each lookup maps a key in the repair row to a name in a reference table. qrDvcBeforeOpen
    // refreshes those tables.
    qrDvc.AddLookupField(QStringLiteral("luStsNm"), ftString, tbDvcSts, QStringLiteral("LSts"), QStringLiteral("StsID"),
                         QStringLiteral("StsNm"));
    qrDvc.AddLookupField(QStringLiteral("luDvcTpNm"), ftString, tbDvcTp, QStringLiteral("DvcTp"), QStringLiteral("DvcTpID"),
                         QStringLiteral("DvcTpNm"));
    qrDvc.AddLookupField(QStringLiteral("luBrndNm"), ftString, tbBrnd, QStringLiteral("Brnd"), QStringLiteral("BrndID"),
                         QStringLiteral("BrndNm"));
    qrDvc.AddLookupField(QStringLiteral("luMstr"), ftString, tbUsr, QStringLiteral("Mstr"), QStringLiteral("UsrID"),
                         QStringLiteral("UsrNm"));
    const std::pair<const char*, const char*> clientLookups[] = {
        {"luClntNm", "Nm"}, {"luClntAdr", "Adr"}, {"luClntTel", "Tel"}, {"luClntEml", "Eml"}};
    for (const auto& [name, column] : clientLookups)
        qrDvc.AddLookupField(QString::fromLatin1(name), ftString, tbClnt, QStringLiteral("Clnt"), QStringLiteral("ClntID"),
                             QString::fromLatin1(column));

    qrDvc.BeforePost = [this](TDataSet& ds) { qrDvcBeforePost(ds); };
    qrDvc.AfterInsert = [this](TDataSet& ds) { qrDvcAfterInsert(ds); };
    qrDvc.AfterPost = [this](TDataSet& ds) { qrDvcAfterPost(ds); };
    qrDvc.AfterEdit = [this](TDataSet& ds) { qrDvcAfterEdit(ds); };
    qrDvc.BeforeDelete = [this](TDataSet& ds) { qrDvcBeforeDelete(ds); };
    qrDvc.AfterDelete = [this](TDataSet& ds) { qrDvcAfterDelete(ds); };
    qrDvc.BeforeOpen = [this](TDataSet& ds) { qrDvcBeforeOpen(ds); };
    // A refresh runs the same handler as an open, so the lookups see new rows then too.
    qrDvc.BeforeRefresh = [this](TDataSet& ds) { qrDvcBeforeOpen(ds); };
    qrDvc.AfterClose = [this](TDataSet& ds) { qrDvcAfterClose(ds); };
    qrDvc.OnCalcFields = [this](TDataSet& ds) { qrDvcCalcFields(ds); };
}

// ---------------------------------------------------------------- audit

void TDM::StampModified(TDataSet& ds)
{
    // Writes nothing unless the row is being edited or inserted.
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        return;
    ds.FieldByName(QStringLiteral("_Dt")).SetValue(CurrentDateTime());
    ds.FieldByName(QStringLiteral("_Usr")).SetValue(CurrentUserName);
}

// Gives "date - user". With only the user set it is " - user"; with neither it is empty.
QString TDM::AuditText(TDataSet& ds)
{
    QString text;
    const TField& stamp = ds.FieldByName(QStringLiteral("_Dt"));
    if (!stamp.IsNull())
        text = DateTimeToStr(stamp.AsDateTime());
    const TField& user = ds.FieldByName(QStringLiteral("_Usr"));
    if (!user.IsNull())
        text += QStringLiteral(" - ") + user.AsString();
    return text;
}

// ---------------------------------------------------------------- posting a repair

void TDM::qrDvcBeforePost(TDataSet& ds)
{
    IMainWindowBridge* main = MainWindowBridge();
    // Each refusal hides the wait window, warns, brings up the repair card and calls Abort.
    const auto refuse = [&](const ResourceString& text) {
        TfrmWait::DoWaitHide(false);
        MessageDlg(text, mtWarning, mbOK);
        if (main)
            main->ShowRepairCard();
        Abort();
    };
    if (ds.FieldByName(QStringLiteral("DvcTp")).IsNull())
        refuse(frm_dm::rs013);
    if (ds.FieldByName(QStringLiteral("Brnd")).IsNull())
        refuse(frm_dm::rs014);

    if (ds.FieldByName(QStringLiteral("Dt")).IsNull())
        ds.FieldByName(QStringLiteral("Dt")).SetValue(today());

    TField& number = ds.FieldByName(QStringLiteral("N"));
    // With manual numbering, an empty N becomes the repair's key. For example, DvcID 57 gives N
    // 57.
    if (NvlStr(number.Value()).isEmpty()) {
        if (Cfg().cbAutoNum)
            number.SetValue(GetNewDocN());
        else if (!m_firstStatusInsert)  // a new repair keeps its empty number through its first status
            number.SetValue(ds.FieldByName(QStringLiteral("DvcID")).Value());
    }

    // Set to false when the stored values win, so the other user's audit stamp is kept.
    bool stamp = true;
    if (main && main->MainWindowExists() && main->RepairCardShown()) {
        main->StoreCardEdits();
        if (ds.State() == dsEdit) {
            // Another workplace may have changed the repair since the card loaded it.
            qrChkDvcRec.Close();
            qrChkDvcRec.ParamByName(QStringLiteral("DvcID")).Value = ds.FieldByName(QStringLiteral("DvcID")).Value();
            qrChkDvcRec.Open();
            // The wait window is hidden for the collision question. Its text, progress and shown
            // or pending state are recorded so they can be restored.
            const bool visible = frmWait && frmWait->isVisible();
            const bool pending = frmWait && frmWait->isWaiting() && !visible;
            const QString text = busyWindowText();
            const int progress = TfrmWait::GetProgress();
            if (visible || pending)
                TfrmWait::DoWaitHide(false);
            const auto restoreBusyWindow = [&] {
                if (pending) {
                    TfrmWait::DoWaitShow(text);
                } else if (visible) {
                    TfrmWait::DoWaitShow(text);
                    TfrmWait::DoWaitShowNow();
                }
                if (visible || pending)
                    TfrmWait::SetProgress(quint8(qBound(0, progress, 255)));
            };
            try {
                // A result of 1 keeps the card's values. Any other result copies the stored row
                // over the card.
                if (main->CheckCollision(qrChkDvcRec) != 1) {
                    // The stored values win, with the other user's audit stamp.
                    for (TField* stored : qrChkDvcRec.Fields()) {
                        TField* target = ds.FindField(stored->FieldName());
                        // Only writable data fields are copied; lookup and calculated fields are
                        // left alone.
                        if (target && target->FieldKind() == fkData && !target->ReadOnly)
                            target->SetValue(stored->Value());
                    }
                    main->ReloadCardEdits();
                    stamp = false;
                }
            } catch (...) {
                restoreBusyWindow();
                qrChkDvcRec.Close();
                throw;
            }
            restoreBusyWindow();
            qrChkDvcRec.Close();
        }
    }
    if (stamp)
        StampModified(ds);
}

void TDM::qrDvcAfterInsert(TDataSet& ds)
{
    const TCfgSettings& cfg = Cfg();
    // ChkDt is today plus edChkDt days. With a setting of 3, ChkDt falls three days after intake.
    const QDateTime intake = today();
    ds.FieldByName(QStringLiteral("Dt")).SetValue(intake);
    ds.FieldByName(QStringLiteral("ChkDt")).SetValue(intake.addDays(cfg.edChkDt));
    ds.FieldByName(QStringLiteral("Wrnt")).SetValue(cfg.edDfltWrnt);
    ds.FieldByName(QStringLiteral("WrntUnt")).SetValue(cfg.lcbDfltWrntUnt);
    ds.FieldByName(QStringLiteral("Brnd")).SetValue(cfg.lcbDfltBrnd);
    // The current user becomes the master, and the subdivision comes from that user.
    const int master = GetUsrID(CurrentUserName);
    ds.FieldByName(QStringLiteral("Mstr")).SetValue(master);
    ds.FieldByName(QStringLiteral("SubDiv")).SetValue(GetUsrSubDiv(master));
    ds.FieldByName(QStringLiteral("WrntRpr")).SetValue(false);
    ds.FieldByName(QStringLiteral("LSts")).SetValue(0);
    ds.FieldByName(QStringLiteral("TDsc")).SetValue(0);
    ds.FieldByName(QStringLiteral("WDsc")).SetValue(0);
    // Shows the defaults just set.
    ds.Resync();
}

void TDM::qrDvcAfterPost(TDataSet&)
{
    // A new repair starts with the status "accepted"; the row is written on the rules' own
    // authority, the user's rights stay as they are.
    const bool historyWasOpen = qrDvcStsHst.Active();
    // The history is opened only if it was closed, and closed again afterwards, so its previous
    // state returns.
    if (!historyWasOpen)
        qrDvcStsHst.Open();
    // Only a repair with no history yet gets status 1, so later posts add nothing.
    if (qrDvcStsHst.IsEmpty()) {
        // qrDvcBeforePost reads this flag while the status row is posted. It is reset before any
        // exception is rethrown, so it never stays raised.
        m_firstStatusInsert = true;
        try {
            qrDvcStsHst.Append();
            qrDvcStsHst.FieldByName(QStringLiteral("Sts")).SetValue(1);
            qrDvcStsHst.Post();
        } catch (...) {
            m_firstStatusInsert = false;
            throw;
        }
        m_firstStatusInsert = false;
    }
    if (!historyWasOpen)
        qrDvcStsHst.Close();

    // The user filters' counts may have changed after this post, so the main window is told they
    // are stale.
    if (IMainWindowBridge* main = MainWindowBridge()) {
        main->MarkUserFilterCountsStale();
        if (main->MainWindowExists() && main->RepairCardShown())
            main->TakeRepairSnapshot();
    }
}

void TDM::qrDvcAfterEdit(TDataSet&) {}

// ---------------------------------------------------------------- deleting a repair

void TDM::qrDvcBeforeDelete(TDataSet& ds)
{
    // Deleting needs right 1 of the current user.
    if (!CurrentUserRights->GetPrm(1)) {
        MessageDlg(frm_dm::rs028, mtInformation, mbOK);
        Abort();
    }
    const QVariant key = ds.FieldByName(QStringLiteral("DvcID")).Value();
    if (DeviceCodeMode(key, ds.FieldByName(QStringLiteral("DID")).Value()) == 2) {
        MessageDlg(frm_dm::rs044, mtInformation, mbOK);
        Abort();
    }
    // The name is built as "type brand model". A null type leaves a leading space.
    QString name;
    const TField& type = ds.FieldByName(QStringLiteral("luDvcTpNm"));
    if (!type.IsNull())
        name = type.AsString();
    const TField& maker = ds.FieldByName(QStringLiteral("luBrndNm"));
    if (!maker.IsNull())
        name += QLatin1Char(' ') + maker.AsString();
    const TField& model = ds.FieldByName(QStringLiteral("DvcNm"));
    if (!model.IsNull())
        name += QLatin1Char(' ') + model.AsString();
    if (MessageDlg(PascalFormat(frm_dm::rs029, {name, QStringLiteral("\n\r")}), mtWarning, mbYesNo) != mrYes)
        Abort();
    // The key is stored only after every check and the confirmation have passed, for
    // qrDvcAfterDelete to use.
    m_deletedRepairKey = key;
}

void TDM::DeleteRepairRows(const QVariant& repairKey)
{
    // commit runs only after all ten statements, so an exception skips it. Rows that reach a
    // TMCDoc are removed before TMCDoc itself, because their subqueries find them through it.
    TWriteScope scope(DB);
    for (const char* sql : RepairDependents) {
        db::Statement statement(DB, QString::fromLatin1(sql));
        statement.bind(QStringLiteral("pDvcID"), repairKey);
        statement.execute();
    }
    scope.commit();
}

void TDM::qrDvcAfterDelete(TDataSet&)
{
    // The rows are gone: now the attached files may go too. Files that can't be removed stay
    // where they are, unreported.
    const QVariant key = m_deletedRepairKey;
    // The key is cleared before use, so a later AfterDelete without a new BeforeDelete does
    // nothing.
    m_deletedRepairKey = QVariant();
    if (IsNullValue(key))
        return;
    QString failures;
    DeleteDvcFiles(key.toInt(), failures);
}

// ---------------------------------------------------------------- opening, fields

void TDM::qrDvcBeforeOpen(TDataSet&)
{
    // The lookups see the rows added meanwhile.
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&tbDvcTp, &tbBrnd, &tbUsr, &tbClnt, &tbDvcSts})
        RefreshIfActive(*ds);
}

void TDM::qrDvcAfterClose(TDataSet&)
{
    IMainWindowBridge* main = MainWindowBridge();
    // The selection is cleared whenever the list closes.
    if (main && main->MainWindowExists())
        main->ClearRepairSelection();
}

void TDM::qrDvcCalcFields(TDataSet& ds)
{
    IMainWindowBridge* main = MainWindowBridge();
    ds.FieldByName(QStringLiteral("clcDIDStr"))
        .SetValue(DeviceCodeText(ds.FieldByName(QStringLiteral("DvcID")).Value(), ds.FieldByName(QStringLiteral("DID")).Value(),
                                 [main](qint64 key) { return main ? main->DeviceCodeBarcode(key) : QString::number(key); }));
    // clcLbls is set to null on every row.
    ds.FieldByName(QStringLiteral("clcLbls")).Clear();
}

void TDM::qrDvcDvcNmChange(TField& field)
{
    IMainWindowBridge* main = MainWindowBridge();
    // The card shows the model only while it is on screen.
    if (main && main->MainWindowExists() && main->RepairCardShown())
        main->ShowCardModel(field.AsString());
}

void TDM::qrDvc_Wrnt_Change(TField& field)
{
    TDataSet& ds = field.DataSet();
    ds.FieldByName(QStringLiteral("WrntEnd"))
        .SetValue(WarrantyEndDate(ds.FieldByName(QStringLiteral("WrntBgn")).Value(), ds.FieldByName(QStringLiteral("Wrnt")).Value(),
                                  ds.FieldByName(QStringLiteral("WrntUnt")).Value()));
}

// ---------------------------------------------------------------- colour rules

void TDM::tbLstClrCfgAfterInsert(TDataSet& ds)
{
    TField& order = ds.FieldByName(QStringLiteral("Ord"));
    if (order.IsNull()) {
        // RecordCount may include the row being inserted, hence the minus one. With 3 stored
        // rules, the new rule gets Ord 4.
        const int stored = ds.RecordCount() - (ds.State() == dsInsert ? 1 : 0);
        order.SetValue(stored + 1);
    }
}

void TDM::tbLstClrCfgBeforeDelete(TDataSet&)
{
    if (MessageDlg(frm_dm::rs049, mtWarning, mbYesNo) != mrYes)
        Abort();
}

QVariant TDM::LstClrOfRow(int row)
{
    // Null when list colours are off, either table is closed, or the row is outside the rows
    // loaded so far.
    if (!Cfg().cbEnLstClr || !tbLstClrCfg.Active() || !qrDvc.Active() || row < 0 || row >= qrDvc.RowsLoaded())
        return QVariant();
    // The rules are tried in ascending Ord (the table's order); the first that holds colours.
    QStringList conditions;
    QVariantList colours;
    TField& condition = tbLstClrCfg.FieldByName(QStringLiteral("Cnd"));
    TField& colour = tbLstClrCfg.FieldByName(QStringLiteral("Clr"));
    for (int r = 0; r < tbLstClrCfg.RecordCount(); ++r) {
        conditions << NvlStr(tbLstClrCfg.RowValue(r, condition));
        colours << tbLstClrCfg.RowValue(r, colour);
    }
    // firstMatch returns the index of the first condition that holds, or a negative value. For
    // example, if only the second rule holds, its colour is returned.
    const int match = qrDvc.WithRow(row, [&] { return LstClrRules->firstMatch(conditions); });
    return match < 0 ? QVariant() : colours.at(match);
}
