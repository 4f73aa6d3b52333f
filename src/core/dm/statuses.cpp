// Statuses and the status history: who may add, change and delete history rows, the rule that
// an issue needs a Ready or Without-repair status, the repair's last status, what a new status
// sets off, the status reference table and the status icons.
#include "core/dm/statuses.h"

#include "core/dm/bridges.h"
#include "core/dm/laststatus.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/pascalformat.h"
#include "core/rowconflict.h"
#include "core/statuscodes.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"

#include <QFile>
#include <QPainter>

namespace {

bool allowsIssue(int status) { return status == StatusReady || status == StatusWithoutRepair; }

}  // namespace

TDMStatuses* StatusesPartOfDM() { return DM; }

TDMStatuses::TDMStatuses(TDM& dm) : TDataModulePart(dm) {}

TDMStatuses::~TDMStatuses() = default;

void TDMStatuses::SetDvcStsStatement()
{
    const bool wasOpen = tbDvcSts.Active();
    tbDvcSts.Close();
    tbDvcSts.SetSQL(
        QStringLiteral("SELECT StsID, StsNm, NtfTmpl, NtfEnbl, NtfSbjTmpl, NtfToEmlTmpl, Img, OrdN FROM DvcSts ORDER BY StsID;"));
    tbDvcSts.SetIndexFieldNames(QStringLiteral("OrdN"));
    if (wasOpen)
        tbDvcSts.Open();
}

void TDMStatuses::WireStatusRules()
{
    qrDvcStsHst.SetSQL(QStringLiteral("select * from DvcStsHst where Dvc=:DvcID"));
    qrDvcStsHst.SetMasterSource(&m_dm.dsDvc);
    qrDvcStsHst.MasterFields = QStringLiteral("DvcID");
    qrDvcStsHst.LinkedFields = QStringLiteral("Dvc");
    qrDvcStsHst.KeyFields = QStringLiteral("DvcStsID");
    qrDvcStsHst.SetIndexFieldNames(LastStatus::HistoryOrder);
    qrDvcStsHst.AddLookupField(QStringLiteral("luStsNm"), ftString, tbDvcSts, QStringLiteral("Sts"), QStringLiteral("StsID"),
                               QStringLiteral("StsNm"));
    qrDvcStsHst.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    qrDvcStsHst.BeforeInsert = [this](TDataSet& ds) { qrDvcStsHstBeforeInsert(ds); };
    qrDvcStsHst.AfterInsert = [this](TDataSet& ds) { qrDvcStsHstAfterInsert(ds); };
    qrDvcStsHst.AfterEdit = [this](TDataSet& ds) { qrDvcStsHstAfterEdit(ds); };
    qrDvcStsHst.BeforePost = [this](TDataSet& ds) { qrDvcStsHstBeforePost(ds); };
    qrDvcStsHst.AfterPost = [this](TDataSet& ds) { qrDvcStsHstAfterPost(ds); };
    qrDvcStsHst.BeforeDelete = [this](TDataSet& ds) { qrDvcStsHstBeforeDelete(ds); };
    qrDvcStsHst.AfterDelete = [this](TDataSet& ds) { qrDvcStsHstAfterDelete(ds); };
    qrDvcStsHst.OnCalcFields = [this](TDataSet& ds) { qrDvcStsHstCalcFields(ds); };
    // A write the dataset reported as failed is cancelled or reopened: the writes that belonged
    // with it are undone too.
    qrDvcStsHst.AfterCancel = [this](TDataSet&) { EndStatusWrite(false); };
    qrDvcStsHst.BeforeClose = [this](TDataSet&) { EndStatusWrite(false); };

    qrDvcStsLast.SetSQL(QStringLiteral("SELECT %1 AS LSts").arg(LastStatus::StatusSql(QStringLiteral(":DvcID"))));
    qrDvcLStsUpd.SetSQL(QStringLiteral("UPDATE Dvc SET LSts = :pLSts WHERE DvcID = :pDvcID;"));
    qrChkPrm44.SQL = QStringList{
        QStringLiteral(
            "SELECT Count(DvcStsID) AS [Cnt] FROM DvcStsHst WHERE (Dvc = :pDvcID) AND (DvcStsID <> :pCurrRec) AND (Sts In ("),
        QStringLiteral("6"),
        QStringLiteral("));"),
    };

    tbDvcSts.AddField(QStringLiteral("StsID")).ReadOnly = true;
    tbDvcSts.AddField(QStringLiteral("StsNm")).OnChange = [this](TField& f) { tbDvcStsStsNmChange(f); };
    tbDvcSts.BeforeInsert = [this](TDataSet& ds) { tbDvcStsBeforeInsert(ds); };
    tbDvcSts.AfterInsert = [this](TDataSet& ds) { tbDvcStsAfterInsert(ds); };
    tbDvcSts.BeforeDelete = [this](TDataSet& ds) { tbDvcStsBeforeDelete(ds); };
}

// ---------------------------------------------------------------- history rows

bool TDMStatuses::WriteFirstStatus()
{
    // The row is written on the rules' own authority: the user's rights stay as they are.
    const bool historyWasOpen = qrDvcStsHst.Active();
    if (!historyWasOpen)
        qrDvcStsHst.Open();
    bool written = true;
    if (qrDvcStsHst.IsEmpty()) {
        m_firstStatusInsert = true;
        try {
            qrDvcStsHst.Append();
            qrDvcStsHst.FieldByName(QStringLiteral("Sts")).SetValue(StatusAccepted);
            qrDvcStsHst.Post();
        } catch (...) {
            m_firstStatusInsert = false;
            throw;
        }
        m_firstStatusInsert = false;
        written = !qrDvcStsHst.PostFailed();
    }
    if (!historyWasOpen)
        qrDvcStsHst.Close();
    return written;
}

void TDMStatuses::qrDvcStsHstBeforeInsert(TDataSet&)
{
    if (!m_firstStatusInsert && !CurrentUserRights->GetPrm(Rights::AddStatus))
        Abort();  // no right to add a status: silent
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs015, {QStringLiteral("\n\r")}), true, frm_dm::rs016);
}

void TDMStatuses::qrDvcStsHstAfterInsert(TDataSet& ds) { ds.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime()); }

void TDMStatuses::qrDvcStsHstAfterEdit(TDataSet& ds)
{
    if (!CurrentUserRights->GetPrm(Rights::EditStatus))
        ds.Cancel();
}

int TDMStatuses::CountStatusRows(const QString& statuses, const QVariant& currentRow)
{
    qrChkPrm44.Close();
    qrChkPrm44.SQL[1] = statuses;
    qrChkPrm44.ParamByName(QStringLiteral("pDvcID")).Value = m_dm.qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
    qrChkPrm44.ParamByName(QStringLiteral("pCurrRec")).Value = NvlInt(currentRow);
    qrChkPrm44.Open();
    const int count = NvlInt(qrChkPrm44.FieldByName(QStringLiteral("Cnt")).Value());
    qrChkPrm44.Close();
    return count;
}

void TDMStatuses::qrDvcStsHstBeforePost(TDataSet& ds)
{
    ds.Tag = 0;
    if (!m_firstStatusInsert)
        m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    bool refuse = false;
    TField& status = ds.FieldByName(QStringLiteral("Sts"));
    if (status.IsNull()) {
        refuse = true;
    } else if (CurrentUserRights->GetPrm(Rights::IssueNeedsReady)) {
        // An issue needs a Ready or Without-repair status of the same repair.
        const int now = status.AsInteger();
        const QVariant rowKey = ds.State() == dsInsert ? QVariant(0) : ds.FieldByName(QStringLiteral("DvcStsID")).Value();
        bool byIssueRule = false;
        if (ds.State() == dsInsert) {
            byIssueRule = now == StatusIssued && CountStatusRows(QStringLiteral("5,7"), rowKey) == 0;
        } else if (!allowsIssue(now)) {
            if (allowsIssue(NvlInt(status.OldValue())) && CountStatusRows(QStringLiteral("6"), rowKey) > 0)
                byIssueRule = CountStatusRows(QStringLiteral("5,7"), rowKey) == 0;
            if (!byIssueRule && now == StatusIssued)
                byIssueRule = CountStatusRows(QStringLiteral("5,7"), rowKey) == 0;
        }
        if (byIssueRule) {
            MessageDlg(frm_dm::rs068, mtInformation, mbOK);
            refuse = true;
        }
    }
    if (refuse) {
        // The post goes on without effect: the new row disappears, an edited one is restored.
        ds.Tag = 1;
        ds.Cancel();
        return;
    }
    // Another copy's change of the same status row is asked about before the write begins.
    if (!m_stsWrite)
        CheckEditedRowAgainstStored(qrDvcStsHst, QStringLiteral("DvcStsHst"));
    m_dm.StampModified(ds);
    // The row, the repair's last status and the repair's re-post are written together; the
    // questions of the repair's save come first.
    if (!m_stsWrite)
        BeginStatusWrite(ds);
}

void TDMStatuses::BeginStatusWrite(TDataSet& ds) { m_stsWrite = m_dm.BeginRepairRuleWrite(ds); }

void TDMStatuses::EndStatusWrite(bool commit) { m_dm.EndRepairRuleWrite(m_stsWrite, commit); }

bool TDMStatuses::FinishStatusWrite(TDataSet& ds, bool posted)
{
    // The last status follows the history, and the first issue starts the warranty; when the
    // repair can't be saved with them, the status change goes back too.
    bool recalculated = false;
    try {
        recalculated = RecalcLastSts();
        if (recalculated && posted)
            StartWarranty(ds);
    } catch (...) {
        EndStatusWrite(false);
        RefreshIfActive(ds);  // the row shown is no longer stored
        throw;
    }
    if (!recalculated) {
        EndStatusWrite(false);
        ds.Refresh();
        return false;
    }
    try {
        EndStatusWrite(true);
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        // The commit was refused: nothing of the change is stored.
        ReportWriteFailure(ds, e);
        ds.Refresh();
        m_dm.ReReadRepair();
        return false;
    }
    return true;
}

void TDMStatuses::StartWarranty(TDataSet& ds)
{
    // Only the warranty start (and its end) is written, with the status: never the rest of a
    // repair row that may be older than what another copy stored.
    TDataSet& repair = m_dm.qrDvc;
    if (NvlInt(ds.FieldByName(QStringLiteral("Sts")).Value()) != StatusIssued || !repair.Active() || repair.IsEmpty() ||
        !repair.FieldByName(QStringLiteral("WrntBgn")).IsNull())
        return;
    const QDateTime issued = ds.FieldByName(QStringLiteral("Dt")).AsDateTime();
    const QDateTime start(issued.date(), QTime(0, 0));
    const QVariant key = repair.FieldByName(QStringLiteral("DvcID")).Value();
    db::Statement update(m_db, QStringLiteral("UPDATE Dvc SET WrntBgn = :pBgn, WrntEnd = :pEnd "
                                              "WHERE DvcID = :pDvcID AND WrntBgn IS NULL"));
    QVariant wrnt, unit;
    {
        db::Statement stored(m_db, QStringLiteral("SELECT Wrnt, WrntUnt FROM Dvc WHERE DvcID = :pDvcID"));
        stored.bind(QStringLiteral("pDvcID"), key);
        if (stored.step()) {
            wrnt = stored.value(0);
            unit = stored.value(1);
        }
    }
    update.bind(QStringLiteral("pBgn"), start);
    update.bind(QStringLiteral("pEnd"), WarrantyEndDate(start, wrnt, unit));
    update.bind(QStringLiteral("pDvcID"), key);
    update.execute();
    if (repair.State() == dsEdit || repair.State() == dsInsert) {
        repair.FieldByName(QStringLiteral("WrntBgn")).SetValue(start);  // the editor saves it with the rest
        m_dm.KeepOwnRepairWrite(key, {QStringLiteral("WrntBgn"), QStringLiteral("WrntEnd")});
    } else {
        m_dm.ReReadRepair();
    }
}

void TDMStatuses::qrDvcStsHstAfterPost(TDataSet& ds)
{
    if (ds.Tag == 1) {
        ds.Tag = 0;
        return;
    }
    if (!FinishStatusWrite(ds, true))
        return;

    const int status = NvlInt(ds.FieldByName(QStringLiteral("Sts")).Value());
    // The client hears of the status once it is stored (a new repair's first status is stored
    // with the repair).
    RunAfterCommit(m_db, [this, status] {
        IRepairCardBridge* card = RepairCardBridge();
        if (card && card->RepairCardLoaded())
            m_dm.IssueStatusNotification(status);
    });
}

void TDMStatuses::qrDvcStsHstBeforeDelete(TDataSet& ds)
{
    if (!CurrentUserRights->GetPrm(Rights::DeleteStatus))
        Abort();  // no right to delete a status: silent
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    if (ds.RecordCount() <= 1) {
        MessageDlg(frm_dm::rs033, mtWarning, mbOK);
        Abort();
    }
    const int status = NvlInt(ds.FieldByName(QStringLiteral("Sts")).Value());
    if (CurrentUserRights->GetPrm(Rights::IssueNeedsReady) && allowsIssue(status)) {
        const QVariant rowKey = ds.FieldByName(QStringLiteral("DvcStsID")).Value();
        if (CountStatusRows(QStringLiteral("6"), rowKey) > 0 && CountStatusRows(QStringLiteral("5,7"), rowKey) == 0) {
            MessageDlg(frm_dm::rs068, mtInformation, mbOK);
            Abort();
        }
    }
    const QString question = PascalFormat(
        frm_dm::rs032, {ds.FieldByName(QStringLiteral("luStsNm")).AsString(), ds.FieldByName(QStringLiteral("Dt")).AsString()});
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        Abort();
    if (!m_stsWrite)
        BeginStatusWrite(ds);
}

void TDMStatuses::qrDvcStsHstAfterDelete(TDataSet& ds) { FinishStatusWrite(ds, false); }

void TDMStatuses::qrDvcStsHstCalcFields(TDataSet& ds) { ds.FieldByName(QStringLiteral("clcLog")).SetValue(m_dm.AuditText(ds)); }

// ---------------------------------------------------------------- last status

bool TDMStatuses::RecalcLastSts()
{
    TDataSet& repair = m_dm.qrDvc;
    if (!repair.Active() || repair.IsEmpty())
        return true;
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();

    qrDvcStsLast.Close();
    qrDvcStsLast.ParamByName(QStringLiteral("DvcID")).Value = repairKey;
    qrDvcStsLast.Open();
    const int last = qrDvcStsLast.IsEmpty() ? 0 : NvlInt(qrDvcStsLast.FieldByName(QStringLiteral("LSts")).Value());
    qrDvcStsLast.Close();

    qrDvcLStsUpd.ParamByName(QStringLiteral("pLSts")).Value = last;
    qrDvcLStsUpd.ParamByName(QStringLiteral("pDvcID")).Value = repairKey;
    qrDvcLStsUpd.ExecSQL();

    TField& lastStatus = repair.FieldByName(QStringLiteral("LSts"));
    const bool changed = lastStatus.IsNull() || lastStatus.AsInteger() != last;
    if (repair.State() == dsBrowse) {
        // Nothing of the user's waits in the row: only what the rule changes is written (the
        // last status, done above, and the audit stamp), never the rest of a row that another
        // copy may have changed since it was read. The row is read again as stored now.
        if (!changed)
            return true;
        if (!m_dm.StampStoredRepair(repairKey))
            return false;
        m_dm.ReReadRepair();
    } else if (m_dm.RuleSavePrepared()) {
        // The repair's save asked its questions before the write: what they put into the row
        // (the card's edits, checked against the stored repair) is saved with the status; the
        // repair's rules run for it, and its update leaves LSts alone.
        if (changed)
            lastStatus.SetValue(last);
        repair.Post();
        if (repair.PostFailed())
            return false;
    } else if (changed) {
        lastStatus.SetValue(last);  // the row's editor saves it
    }
    if (changed)
        m_dm.Events.Send(&TDMEvents::LastStatusChanged);
    return true;
}

// ---------------------------------------------------------------- the status reference table

void TDMStatuses::tbDvcStsBeforeInsert(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("StsID")).ReadOnly = false;
    ds.DisableControls();
    try {
        // The new code follows the unbroken run of user codes that starts with the smallest.
        QList<int> codes;
        {
            db::Statement st(m_db, QStringLiteral("SELECT StsID FROM DvcSts WHERE StsID>=:pFirst ORDER BY StsID;"));
            st.bind(QStringLiteral("pFirst"), FirstUserStatus);
            while (st.step())
                codes << int(st.int64(0));
        }
        int running = FirstUserStatus - 1;
        for (int i = 0; i < codes.size(); ++i) {
            running = qMax(running, codes.at(i));
            if (i + 1 >= codes.size() || codes.at(i + 1) != running + 1)
                break;
        }
        m_newStsID = running + 1;

        // The new order number fills the first gap in 1, 2, 3 ...
        int order = 0;
        {
            db::Statement st(m_db, QStringLiteral("SELECT OrdN FROM DvcSts ORDER BY OrdN;"));
            while (st.step()) {
                const int n = st.isNull(0) ? 0 : int(st.int64(0));
                if (n <= order)
                    continue;  // no number, or one already counted
                if (n != order + 1)
                    break;
                order = n;
            }
        }
        m_newStsOrdN = order + 1;
    } catch (...) {
        ds.EnableControls();
        ds.FieldByName(QStringLiteral("StsID")).ReadOnly = true;
        throw;
    }
    ds.EnableControls();
}

// The picture a new status starts with, as the stored stream.
static QByteArray NewStatusIcon()
{
    QFile file(QStringLiteral(":/icons/status-new.png"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TDMStatuses::tbDvcStsAfterInsert(TDataSet& ds)
{
    TField& key = ds.FieldByName(QStringLiteral("StsID"));
    key.SetValue(m_newStsID);
    ds.FieldByName(QStringLiteral("StsNm")).SetValue(NewStatusName.text() + QLatin1Char(' ') + QString::number(m_newStsID));
    ds.FieldByName(QStringLiteral("OrdN")).SetValue(m_newStsOrdN);
    ds.FieldByName(QStringLiteral("Img")).SetValue(StreamToBlobField(NewStatusIcon()));
    try {
        ds.Post();
    } catch (...) {
        key.ReadOnly = true;
        throw;
    }
    key.ReadOnly = true;
    if (!ds.PostFailed())
        ds.Edit();
}

void TDMStatuses::tbDvcStsBeforeDelete(TDataSet& ds)
{
    const int status = ds.IsEmpty() ? 0 : NvlInt(ds.FieldByName(QStringLiteral("StsID")).Value());
    if (status < FirstUserStatus)
        Abort();  // the system statuses stay
    const QVariant used = db::scalar(m_db,
                                     QStringLiteral("SELECT Count(*) FROM Dvc WHERE LSts = :pSts OR EXISTS (SELECT 1 FROM "
                                                    "DvcStsHst WHERE DvcStsHst.Dvc = Dvc.DvcID AND DvcStsHst.Sts = :pSts)"),
                                     {{QStringLiteral("pSts"), status}});
    if (used.toInt() > 0) {
        MessageDlg(PascalFormat(frm_dm::rs965, {ds.FieldByName(QStringLiteral("StsNm")).AsString()}), mtWarning, mbOK);
        Abort();
    }
}

void TDMStatuses::tbDvcStsStsNmChange(TField& field)
{
    TDataSet& ds = field.DataSet();
    if (NvlInt(ds.FieldByName(QStringLiteral("StsID")).Value()) >= FirstUserStatus)
        return;
    ds.Cancel();
    ds.Edit();
    MessageDlg(frm_dm::rs056, mtInformation, mbOK);
}

// ---------------------------------------------------------------- status icons and views

void TDMStatuses::RefreshStsViews(bool restoreFilterState)
{
    ReloadStsIcons();
    m_dm.Events.Send(&TDMEvents::StatusViewsOutOfDate, restoreFilterState);
}

void TDMStatuses::ReloadStsIcons()
{
    StsImgLst.clear();
    StsImgKeys.clear();
    if (!tbDvcSts.Active())
        return;
    const TField& image = tbDvcSts.FieldByName(QStringLiteral("Img"));
    const TField& key = tbDvcSts.FieldByName(QStringLiteral("StsID"));
    for (int row = 0; row < tbDvcSts.RecordCount(); ++row) {
        const QByteArray stream = BlobFieldToStream(tbDvcSts.RowValue(row, image).toByteArray());
        if (stream.isEmpty())
            continue;
        QPixmap icon;
        if (!icon.loadFromData(stream))
            continue;  // not an image: the status shows none
        StsImgLst.append(icon);
        StsImgKeys.append(NvlInt(tbDvcSts.RowValue(row, key)));
    }
    if (!tbDvcSts.IsEmpty())
        tbDvcSts.First();
}

int TDMStatuses::StsImgIdx(int statusKey) const { return int(StsImgKeys.indexOf(statusKey)); }

void TDMStatuses::DrawStsIcon(int statusKey, QPainter& canvas, int left, int top) const
{
    const int index = StsImgIdx(statusKey);
    if (index >= 0)
        canvas.drawPixmap(left, top, StsImgLst.at(index));
}
