// The repair record rules: the list query qrDvc and its update object, the checks and defaults
// of a repair, its first status, the warranty end, the deletion of a repair with everything
// that belongs to it, the audit stamp and the calculated columns of a repair's lines.
#include "core/dm/repairs.h"

#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/devicecode.h"
#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/gunit.h"
#include "core/lineamount.h"
#include "core/ops/deleterepair.h"
#include "core/pascalformat.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"

#include <utility>

namespace {

// The columns of the list query, with the names of the joined tables.
const char* const RepairSelect =
    "SELECT Dvc.*, DvcSts.StsNm, DvcTp.DvcTpNm, Brnd.BrndNm, Usr.UsrNm, Clnt.Nm AS ClntNm, Clnt.Adr AS ClntAdr, "
    "Clnt.Tel AS ClntTel, Clnt.Eml AS ClntEml, "
    "IIf(InStr(Dvc.PNts,Chr(13))>0,Mid(Dvc.PNts,1,InStr(Dvc.PNts,Chr(13))-1),Dvc.PNts) AS ShortPNts";
const char* const RepairFrom = "FROM Dvc LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr "
                               "LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt "
                               "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp";

// The columns the update object writes (the update statement leaves LSts to the status rules).
const QStringList RepairColumns{
    QStringLiteral("Dt"),      QStringLiteral("N"),      QStringLiteral("SN"),     QStringLiteral("DvcNm"),
    QStringLiteral("DmgNm"),   QStringLiteral("Nts"),    QStringLiteral("LSts"),   QStringLiteral("Wrnt"),
    QStringLiteral("DvcTp"),   QStringLiteral("Brnd"),   QStringLiteral("Cmpl"),   QStringLiteral("Mstr"),
    QStringLiteral("_Dt"),     QStringLiteral("_Usr"),   QStringLiteral("WDsc"),   QStringLiteral("TDsc"),
    QStringLiteral("WrntRpr"), QStringLiteral("PNts"),   QStringLiteral("DID"),    QStringLiteral("WrntBgn"),
    QStringLiteral("WrntEnd"), QStringLiteral("Lbls"),   QStringLiteral("ChkDt"),  QStringLiteral("Clnt"),
    QStringLiteral("SubDiv"),  QStringLiteral("FDmgNm"), QStringLiteral("WrntUnt")};

// The bytes of repair rows the list keeps in memory (about 10,000 rows, many screens).
constexpr size_t RepairListWindowBytes = 4 * 1024 * 1024;

QDateTime today() { return QDateTime(CurrentDate(), QTime(0, 0)); }

}  // namespace

TDMRepairs* RepairsPartOfDM() { return DM; }

TDMRepairs::TDMRepairs(TDM& dm) : TDataModulePart(dm) {}

TDMRepairs::~TDMRepairs() = default;

// ---------------------------------------------------------------- wiring

void TDMRepairs::WireRepairRules() { WireRepairQuery(); }

void TDMRepairs::WireRepairQuery()
{
    // Lines 3 (statuses) and 4 (further conditions) and 6 (order) belong to the repair list's
    // filters; empty conditions show every repair. A repair without a branch or a repairer
    // matches "%" (every branch, every repairer) only. Without the order filter (pOrdCnt 0) the
    // orders of a repair are not counted: a count is never below 0.
    qrDvc.SQL = QStringList{
        QString::fromLatin1(RepairSelect),
        QString::fromLatin1(RepairFrom),
        QStringLiteral("WHERE (((:pOrdCnt = 0) OR ((SELECT Count(DvcOrd.ID) AS Cnt FROM DvcOrd WHERE (DvcOrd.Dvc=Dvc.DvcID) "
                       "AND (DvcOrd.Ord = :pOrdID)) >= :pOrdCnt)) AND (Nz(Dvc.SubDiv, '') Like :pSubDiv) AND "
                       "(Nz(Dvc.Mstr, '') Like :pMstr) "),
        QString(),
        QString(),
        QStringLiteral(") ORDER BY"),
        QStringLiteral("Dvc.Dt Desc, Dvc.DvcID DESC;"),
    };
    qrDvc.KeyFields = QStringLiteral("DvcID");
    // A chain's years of repairs are a million rows: the list's statement reads their keys in
    // the list's order, and the list keeps the columns of a window of them, read by key when
    // they are shown or read.
    qrDvc.SetRowWindow(RepairListWindowBytes, QStringLiteral("DvcID"));
    qrDvc.KeyedSelect = QString::fromLatin1(RepairSelect) + QLatin1Char(' ') + QString::fromLatin1(RepairFrom) +
                        QStringLiteral(" WHERE Dvc.DvcID IN (%1)");
    qrDvc.KeysSelect = QStringLiteral("SELECT Dvc.DvcID");
    // The order of line 6: a saved repair moves to where it puts it (the list's title click
    // changes both).
    qrDvc.SetSortedFields(QStringLiteral("Dt DESC;DvcID DESC"));
    qrDvc.UpdateObject = &usDvc;

    QStringList values;
    QStringList assignments;
    for (const QString& column : RepairColumns) {
        values << QLatin1Char(':') + column;
        if (column != QLatin1String("LSts"))
            assignments << column + QStringLiteral(" = :") + column;
    }
    usDvc.InsertSQL = QStringList{QStringLiteral("INSERT INTO Dvc (%1) VALUES (%2)")
                                      .arg(RepairColumns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))};
    usDvc.ModifySQL =
        QStringList{QStringLiteral("UPDATE Dvc SET %1 WHERE DvcID = :OLD_DvcID").arg(assignments.join(QStringLiteral(", ")))};
    usDvc.RefreshSQL = QStringList{QString::fromLatin1(RepairSelect), QString::fromLatin1(RepairFrom),
                                   QStringLiteral("WHERE Dvc.DvcID = :NEW_DvcID")};
    // The repair and all that belongs to it go in one transaction (see DeleteRepairRows).
    usDvc.DeleteSQL.clear();
    usDvc.BeforeDeleteSQL = [this](TQuery& query) { DeleteRepairRows(m_db, query.FieldByName(QStringLiteral("DvcID")).Value()); };
    // The modify statements run in a write that first makes sure no other copy stored the
    // repair since the conflict check.
    usDvc.BeforeModifySQL = [this](TQuery&) { usDvcBeforeModify(); };
    usDvc.AfterModifySQL = [this](TQuery&) { usDvcAfterModify(); };
    qrDvc.AfterWrite = [this] {
        if (std::unique_ptr<TWriteScope> unfinished = std::move(m_checkedWrite))
            unfinished->rollback();
        // The row's own statement failed (and was reported): the write begun for it ends here,
        // holding no lock while the user decides.
        if (qrDvc.PostFailed())
            AbandonRepairWrite();
    };

    qrChkDvcRec.SetSQL(QStringLiteral("SELECT* FROM Dvc WHERE (Dvc.DvcID = :DvcID);"));

    qrDvc.AddField(QStringLiteral("DvcNm")).OnChange = [this](TField& f) { qrDvcDvcNmChange(f); };
    for (const char* name : {"Wrnt", "WrntBgn", "WrntUnt"})
        qrDvc.AddField(QString::fromLatin1(name)).OnChange = [this](TField& f) { qrDvc_Wrnt_Change(f); };
    qrDvc.AddCalcField(QStringLiteral("clcDIDStr"), ftString, 255);
    qrDvc.AddCalcField(QStringLiteral("clcLbls"), ftInteger);
    qrDvc.AddLookupField(QStringLiteral("luStsNm"), ftString, m_dm.tbDvcSts, QStringLiteral("LSts"), QStringLiteral("StsID"),
                         QStringLiteral("StsNm"));
    qrDvc.AddLookupField(QStringLiteral("luDvcTpNm"), ftString, m_dm.tbDvcTp, QStringLiteral("DvcTp"), QStringLiteral("DvcTpID"),
                         QStringLiteral("DvcTpNm"));
    qrDvc.AddLookupField(QStringLiteral("luBrndNm"), ftString, m_dm.tbBrnd, QStringLiteral("Brnd"), QStringLiteral("BrndID"),
                         QStringLiteral("BrndNm"));
    qrDvc.AddLookupField(QStringLiteral("luMstr"), ftString, m_dm.tbUsr, QStringLiteral("Mstr"), QStringLiteral("UsrID"),
                         QStringLiteral("UsrNm"));
    const std::pair<const char*, const char*> clientLookups[] = {
        {"luClntNm", "Nm"}, {"luClntAdr", "Adr"}, {"luClntTel", "Tel"}, {"luClntEml", "Eml"}};
    for (const auto& [name, column] : clientLookups)
        qrDvc.AddLookupField(QString::fromLatin1(name), ftString, m_dm.tbClnt, QStringLiteral("Clnt"), QStringLiteral("ClntID"),
                             QString::fromLatin1(column));

    qrDvc.BeforePost = [this](TDataSet& ds) { qrDvcBeforePost(ds); };
    qrDvc.AfterInsert = [this](TDataSet& ds) { qrDvcAfterInsert(ds); };
    qrDvc.AfterPost = [this](TDataSet& ds) { qrDvcAfterPost(ds); };
    qrDvc.AfterEdit = [this](TDataSet& ds) { qrDvcAfterEdit(ds); };
    qrDvc.BeforeDelete = [this](TDataSet& ds) { qrDvcBeforeDelete(ds); };
    qrDvc.AfterDelete = [this](TDataSet& ds) { qrDvcAfterDelete(ds); };
    qrDvc.BeforeOpen = [this](TDataSet& ds) { qrDvcBeforeOpen(ds); };
    qrDvc.BeforeRefresh = [this](TDataSet& ds) { qrDvcBeforeOpen(ds); };
    qrDvc.AfterClose = [this](TDataSet& ds) { qrDvcAfterClose(ds); };
    // A save cancelled (also by its own failure report) or a list closed takes its write with it.
    qrDvc.AfterCancel = [this](TDataSet&) { AbandonRepairWrite(); };
    qrDvc.BeforeClose = [this](TDataSet&) { AbandonRepairWrite(); };
    qrDvc.OnCalcFields = [this](TDataSet& ds) { qrDvcCalcFields(ds); };
}

// ---------------------------------------------------------------- audit

void TDMRepairs::StampModified(TDataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        return;
    ds.FieldByName(QStringLiteral("_Dt")).SetValue(CurrentDateTime());
    ds.FieldByName(QStringLiteral("_Usr")).SetValue(CurrentUserName);
}

QString TDMRepairs::AuditText(TDataSet& ds)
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

void TDMRepairs::CalcLineFields(TDataSet& ds, const QString& priceField)
{
    ds.FieldByName(QStringLiteral("clcAmnt"))
        .SetValue(LineAmountValue(ds.FieldByName(priceField).Value(), ds.FieldByName(QStringLiteral("Qnt")).Value(),
                                  ds.FieldByName(QStringLiteral("Dsc")).Value()));
    ds.FieldByName(QStringLiteral("clcLog")).SetValue(AuditText(ds));
    ds.FieldByName(QStringLiteral("clcFlgs")).SetValue(QString());
}

// ---------------------------------------------------------------- posting a repair

void TDMRepairs::qrDvcBeforePost(TDataSet& ds)
{
    // What the user's rights keep as it is, whoever saves the repair.
    m_dm.RefuseRepairEdit(ds);
    // A save the rules make themselves inside a status write asked its questions before the
    // write began.
    const bool asked = m_ruleSave.prepared;
    if (!asked)
        RefuseIncompleteRepair(ds);

    if (ds.FieldByName(QStringLiteral("Dt")).IsNull())
        ds.FieldByName(QStringLiteral("Dt")).SetValue(today());

    TField& number = ds.FieldByName(QStringLiteral("N"));
    const bool drawNumber = NvlStr(number.Value()).isEmpty() && Cfg().cbAutoNum;
    // Without numbering the key is the number; a new repair keeps its empty number through its
    // first status.
    if (NvlStr(number.Value()).isEmpty() && !drawNumber && !m_dm.WritingFirstStatus())
        number.SetValue(ds.FieldByName(QStringLiteral("DvcID")).Value());

    const bool stamp = asked ? m_ruleSave.stamp : AskCardBeforeSave(ds, ds.State() == dsEdit);
    if (stamp)
        StampModified(ds);
    if (!drawNumber) {
        BeginRepairWrite(ds);
        return;
    }
    // A new repair's number is drawn inside the write that stores it: a save that fails, or a
    // workstation that dies before its commit, gives the number back, so none is ever skipped.
    // The write begins as a draw of the counter would: a database held by another copy is
    // reported as the counter's failure and the repair waits, unnumbered, for another try.
    try {
        BeginRepairWrite(ds);
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        throw EWriteFailed(FailureKind(e), ReportWriteFailure(m_dm.tbCfg, e));
    }
    try {
        number.SetValue(m_dm.GetNewDocN());
    } catch (...) {
        AbandonRepairWrite();
        throw;
    }
    if (m_repairWrite)
        m_numberInWrite = number.AsString();
}

void TDMRepairs::BeginRepairWrite(TDataSet& ds)
{
    if (m_writingFirstStatus)
        return;  // the first status re-posts the repair inside the write
    // A write left open by a save that was aborted half-way is not this save's.
    if (m_repairWrite)
        AbandonRepairWrite();
    if (ds.State() != dsInsert && !m_dm.HasPendingClient())
        return;
    m_repairWrite = std::make_unique<TWriteScope>(m_db);
    m_clientStored = false;
    m_insertInWrite = ds.State() == dsInsert;
    if (!m_dm.HasPendingClient())
        return;
    const QVariant client = m_dm.StorePendingClient();
    if (IsNullValue(client)) {
        // The book said why; the repair stays unsaved, as typed.
        AbandonRepairWrite();
        Abort();
    }
    m_clientStored = true;
    ds.FieldByName(QStringLiteral("Clnt")).SetValue(client);
}

void TDMRepairs::AbandonRepairWrite()
{
    m_dm.ClearPendingClient();
    const QString number = std::exchange(m_numberInWrite, QString());
    if (!m_repairWrite)
        return;
    std::unique_ptr<TWriteScope> write = std::move(m_repairWrite);
    write->rollback();
    // The number drawn in the write went back to the counter with it: the repair, kept for
    // another try, draws a new one then.
    if (!number.isEmpty() && (qrDvc.State() == dsInsert || qrDvc.State() == dsEdit) &&
        qrDvc.FieldByName(QStringLiteral("N")).AsString() == number)
        qrDvc.FieldByName(QStringLiteral("N")).Clear();
    if (m_clientStored)
        RefreshIfActive(m_dm.tbClnt);
    m_clientStored = false;
}

void TDMRepairs::UndoPostedRepairWrite(TDataSet& ds)
{
    const bool added = m_insertInWrite && m_repairWrite;
    const bool clientStored = m_clientStored;
    const QString drawn = m_repairWrite ? m_numberInWrite : QString();
    AbandonRepairWrite();
    RefreshIfActive(m_dm.qrDvcStsHst);  // a first status written in it is gone too
    if (!added) {
        RefreshIfActive(ds);
        return;
    }
    QStringList cleared{QStringLiteral("DvcID")};
    // A number taken from the key that is gone goes with it, as one drawn in the write does.
    const QVariant key = ds.FieldByName(QStringLiteral("DvcID")).Value();
    if ((!IsNullValue(key) && NvlStr(ds.FieldByName(QStringLiteral("N")).Value()) == key.toString()) ||
        (!drawn.isEmpty() && NvlStr(ds.FieldByName(QStringLiteral("N")).Value()) == drawn))
        cleared << QStringLiteral("N");
    if (clientStored)
        cleared << QStringLiteral("Clnt");  // the client stored with it is gone: it is added again
    ds.ReturnToInsert(cleared);
}

void TDMRepairs::RefuseIncompleteRepair(TDataSet& ds)
{
    const auto refuse = [this](const ResourceString& text) {
        TWaitScope::Hide();
        MessageDlg(text, mtWarning, mbOK);
        m_dm.Events.Send(&TDMEvents::RepairNeedsCard);
        Abort();
    };
    if (ds.FieldByName(QStringLiteral("DvcTp")).IsNull())
        refuse(frm_dm::rs013);
    if (ds.FieldByName(QStringLiteral("Brnd")).IsNull())
        refuse(frm_dm::rs014);
}

bool TDMRepairs::AskCardBeforeSave(TDataSet& ds, bool editing)
{
    IRepairCardBridge* card = RepairCardBridge();
    if (!card || !card->RepairCardShown())
        return true;
    card->StoreCardEdits();
    if (!editing)
        return true;
    if (ds.State() == dsBrowse) {
        // Nothing of this copy's waits in the row (a rule saves the repair): what another copy
        // stored meanwhile is simply taken, without asking.
        ReReadRepair();
        return true;
    }
    // Another workplace may have changed the repair since the card loaded it.
    return CheckAgainstStored(ds, *card);
}

bool TDMRepairs::CheckAgainstStored(TDataSet& ds, IRepairCardBridge& card)
{
    bool keepMine = true;
    OpenStoredRepair(ds.FieldByName(QStringLiteral("DvcID")).Value());
    try {
        // Keeping the user's values keeps the stored ones in the fields the user did not touch
        // (the card's check takes them, core/rowconflict.h).
        if (TWaitScope::AroundDialog([&] { return card.CheckCollision(qrChkDvcRec); }) != 1) {
            // The stored values win, with the other user's audit stamp.
            if (ds.State() == dsBrowse)
                ds.Edit();
            for (TField* stored : qrChkDvcRec.Fields()) {
                TField* target = ds.FindField(stored->FieldName());
                if (target && target->FieldKind() == fkData && !target->ReadOnly)
                    target->SetValue(stored->Value());
            }
            m_dm.Events.Send(&TDMEvents::RepairReloaded);
            keepMine = false;
        }
    } catch (...) {
        qrChkDvcRec.Close();
        throw;
    }
    qrChkDvcRec.Close();
    return keepMine;
}

bool TDMRepairs::StoredRepairMovedOn(const QVariant& repairKey, IRepairCardBridge& card)
{
    TReadOnlyQuery& stored = OpenStoredRepair(repairKey);
    bool moved = false;
    try {
        moved = !stored.IsEmpty() && card.StoredRepairChanged(stored);
    } catch (...) {
        stored.Close();
        throw;
    }
    stored.Close();
    return moved;
}

std::unique_ptr<TWriteScope> TDMRepairs::OpenCheckedRepairWrite(TDataSet& repair, bool& stamp)
{
    IRepairCardBridge* card = RepairCardBridge();
    const QVariant key = repair.FieldByName(QStringLiteral("DvcID")).Value();
    for (;;) {
        if (BeforeCheckedRepairWrite)
            BeforeCheckedRepairWrite();
        const bool nested = m_db.inTransaction();
        auto scope = std::make_unique<TWriteScope>(m_db);
        if (!card || !StoredRepairMovedOn(key, *card))
            return scope;  // the write lock is held from here to the commit
        if (nested)
            throw EDatabaseError(frm_dm::rs902.text(), 0);
        // Another copy stored the repair after the check: nothing of ours is written, and the
        // user is asked again once nothing is held.
        scope->rollback();
        scope.reset();
        if (!CheckAgainstStored(repair, *card))
            stamp = false;
    }
}

bool TDMRepairs::StampStoredRepair(const QVariant& repairKey)
{
    try {
        db::Statement stamp(m_db, QStringLiteral("UPDATE Dvc SET _Dt = :pDt, _Usr = :pUsr WHERE DvcID = :pDvcID"));
        stamp.bind(QStringLiteral("pDt"), CurrentDateTime());
        stamp.bind(QStringLiteral("pUsr"), CurrentUserName);
        stamp.bind(QStringLiteral("pDvcID"), repairKey);
        stamp.execute();
    } catch (const EAbort&) {
        throw;
    } catch (const EAppError& e) {
        ReportWriteFailure(qrDvc, e);
        return false;
    }
    return true;
}

void TDMRepairs::ReReadRepair()
{
    if (!qrDvc.Active() || qrDvc.IsEmpty() || qrDvc.State() != dsBrowse)
        return;
    usDvc.refreshRow(qrDvc);
    qrDvc.Resync();
    m_dm.Events.Send(&TDMEvents::RepairReloaded);
    m_dm.Events.Send(&TDMEvents::RepairSaved);
}

void TDMRepairs::KeepOwnRepairWrite(const QVariant& repairKey, const QStringList& columns)
{
    if (!RepairCardBridge())
        return;
    // The values as this write stored them: a store of another copy after the commit still
    // counts as a change.
    QVariantMap stored;
    TReadOnlyQuery& row = OpenStoredRepair(repairKey);
    if (!row.IsEmpty())
        for (const QString& column : columns)
            stored.insert(column, row.FieldByName(column).Value());
    row.Close();
    if (stored.isEmpty())
        return;
    RunAfterCommit(m_db, [stored] {
        if (IRepairCardBridge* card = RepairCardBridge())
            card->OwnRepairWriteStored(stored);
    });
}

void TDMRepairs::usDvcBeforeModify()
{
    bool stamp = true;
    m_checkedWrite = OpenCheckedRepairWrite(qrDvc, stamp);
}

void TDMRepairs::usDvcAfterModify()
{
    if (std::unique_ptr<TWriteScope> scope = std::move(m_checkedWrite))
        scope->commit();
}

void TRepairQuery::InternalPost()
{
    struct End {
        TRepairQuery& query;
        ~End()
        {
            if (query.AfterWrite)
                query.AfterWrite();
        }
    } end{*this};
    THZQuery::InternalPost();
}

void TDMRepairs::PrepareRuleSave()
{
    m_ruleSave = {};
    if (m_writingFirstStatus) {
        // A new repair's first status: the repair's save has asked its questions already.
        m_ruleSave = {true, true};
        return;
    }
    if (!qrDvc.Active() || qrDvc.IsEmpty() || qrDvc.State() != dsBrowse)
        return;  // a repair being edited is saved by its editor
    RefuseIncompleteRepair(qrDvc);
    const bool stamp = AskCardBeforeSave(qrDvc, true);
    m_ruleSave = {true, stamp};
}

void TDMRepairs::EndRuleSave() { m_ruleSave = {}; }

std::unique_ptr<TWriteScope> TDMRepairs::BeginRepairRuleWrite(TDataSet& row)
{
    try {
        PrepareRuleSave();
    } catch (...) {
        // The repair can't be saved with the change: the change goes, as a refused write would.
        EndRuleSave();
        if (row.State() == dsInsert || row.State() == dsEdit)
            row.Cancel();
        throw;
    }
    try {
        if (RuleSavePrepared() && qrDvc.State() == dsEdit) {
            // The repair is saved with the row: no other copy's store since the conflict check
            // may be overwritten.
            bool stamp = true;
            std::unique_ptr<TWriteScope> write = OpenCheckedRepairWrite(qrDvc, stamp);
            if (!stamp)
                KeepStoredStamp();
            return write;
        }
        return std::make_unique<TWriteScope>(m_db);
    } catch (const EAbort&) {
        EndRuleSave();
        throw;
    } catch (const EAppError& e) {
        // The write can't begin (another copy holds the database): reported, and the row kept
        // or undone, like any failed write of its own.
        EndRuleSave();
        AbortFailedWrite(row, e);
    } catch (...) {
        EndRuleSave();
        throw;
    }
    return nullptr;
}

void TDMRepairs::EndRepairRuleWrite(std::unique_ptr<TWriteScope>& write, bool commit)
{
    if (!write)
        return;
    std::unique_ptr<TWriteScope> scope = std::move(write);
    EndRuleSave();
    if (commit)
        scope->commit();
    else
        scope->rollback();
}

void TDMRepairs::qrDvcAfterInsert(TDataSet& ds)
{
    const TCfgSettings& cfg = Cfg();
    const QDateTime intake = today();
    ds.FieldByName(QStringLiteral("Dt")).SetValue(intake);
    ds.FieldByName(QStringLiteral("ChkDt")).SetValue(intake.addDays(cfg.edChkDt));
    ds.FieldByName(QStringLiteral("Wrnt")).SetValue(cfg.edDfltWrnt);
    ds.FieldByName(QStringLiteral("WrntUnt")).SetValue(cfg.lcbDfltWrntUnt);
    ds.FieldByName(QStringLiteral("Brnd")).SetValue(cfg.lcbDfltBrnd);
    const int master = m_dm.GetUsrID(CurrentUserName);
    ds.FieldByName(QStringLiteral("Mstr")).SetValue(master);
    ds.FieldByName(QStringLiteral("SubDiv")).SetValue(m_dm.GetUsrSubDiv(master));
    ds.FieldByName(QStringLiteral("WrntRpr")).SetValue(false);
    ds.FieldByName(QStringLiteral("LSts")).SetValue(0);
    ds.FieldByName(QStringLiteral("TDsc")).SetValue(0);
    ds.FieldByName(QStringLiteral("WDsc")).SetValue(0);
    ds.Resync();
}

void TDMRepairs::qrDvcAfterPost(TDataSet& ds)
{
    // The row as now stored is the reference of the next conflict check; taken first, so that
    // the check of the status written next does not see this copy's own save as another's.
    m_dm.Events.Send(&TDMEvents::RepairSaved);
    if (!m_writingFirstStatus) {
        // A new repair starts with the status "accepted", in the write that stored it.
        m_writingFirstStatus = true;
        bool written = false;
        try {
            written = m_dm.WriteFirstStatus();
        } catch (...) {
            m_writingFirstStatus = false;
            UndoPostedRepairWrite(ds);
            throw;
        }
        m_writingFirstStatus = false;
        if (!written) {
            // The status could not be stored (the history said why): neither is the repair, which
            // is kept as typed when the failure passes.
            const TDataSet& history = m_dm.qrDvcStsHst;
            UndoPostedRepairWrite(ds);
            throw EWriteFailed(history.LastWriteErrorKind(), history.LastWriteError());
        }
        if (m_repairWrite) {
            try {
                m_repairWrite->commit();
            } catch (const EAppError& e) {
                // The commit was refused (no room left to write it, the file out of reach):
                // nothing of the repair is stored, and it waits on screen for another try.
                const QString reason = ReportWriteFailure(ds, e);
                UndoPostedRepairWrite(ds);
                throw EWriteFailed(FailureKind(e), reason);
            }
            m_repairWrite.reset();
            m_clientStored = false;
            m_numberInWrite.clear();
        }
    }
}

void TDMRepairs::qrDvcAfterEdit(TDataSet&) {}

// ---------------------------------------------------------------- deleting a repair

void TDMRepairs::qrDvcBeforeDelete(TDataSet& ds)
{
    if (!CurrentUserRights->GetPrm(Rights::DeleteRepair)) {
        MessageDlg(frm_dm::rs028, mtInformation, mbOK);
        Abort();
    }
    const QVariant key = ds.FieldByName(QStringLiteral("DvcID")).Value();
    m_dm.RefuseIssuedRepairWrite(key);
    if (DeviceCodeMode(key, ds.FieldByName(QStringLiteral("DID")).Value()) == 2) {
        MessageDlg(frm_dm::rs044, mtInformation, mbOK);
        Abort();
    }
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
    m_deletedRepairKey = key;
}

void TDMRepairs::qrDvcAfterDelete(TDataSet&)
{
    // The rows are gone: now the attached files may go too. Files that can't be removed stay
    // where they are, unreported.
    const QVariant key = m_deletedRepairKey;
    m_deletedRepairKey = QVariant();
    if (IsNullValue(key))
        return;
    QString failures;
    m_dm.DeleteDvcFiles(key.toInt(), failures);
}

// ---------------------------------------------------------------- opening, fields

void TDMRepairs::qrDvcBeforeOpen(TDataSet&)
{
    // The lookups see the rows added meanwhile; one that would read the same rows again (all
    // read, nothing written since) is kept as it is, with its index by key: the clients are
    // many.
    for (TSqlDataSet* ds :
         std::initializer_list<TSqlDataSet*>{&m_dm.tbDvcTp, &m_dm.tbBrnd, &m_dm.tbUsr, &m_dm.tbClnt, &m_dm.tbDvcSts})
        if (ds->Active() && !ds->ReadsSameRowsAgain())
            ds->Refresh();
}

void TDMRepairs::qrDvcAfterClose(TDataSet&) { m_dm.Events.Send(&TDMEvents::RepairListClosed); }

void TDMRepairs::qrDvcCalcFields(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("clcDIDStr"))
        .SetValue(DeviceCodeText(ds.FieldByName(QStringLiteral("DvcID")).Value(), ds.FieldByName(QStringLiteral("DID")).Value(),
                                 [](qint64 key) { return MakeBCode(qint32(key), Cfg().rgBarCode, BCodePrefixDevice); }));
    ds.FieldByName(QStringLiteral("clcLbls")).Clear();
}

void TDMRepairs::qrDvcDvcNmChange(TField& field) { m_dm.Events.Send(&TDMEvents::RepairModelChanged, field.AsString()); }

void TDMRepairs::qrDvc_Wrnt_Change(TField& field)
{
    TDataSet& ds = field.DataSet();
    ds.FieldByName(QStringLiteral("WrntEnd"))
        .SetValue(WarrantyEndDate(ds.FieldByName(QStringLiteral("WrntBgn")).Value(),
                                  ds.FieldByName(QStringLiteral("Wrnt")).Value(),
                                  ds.FieldByName(QStringLiteral("WrntUnt")).Value()));
}

TReadOnlyQuery& TDMRepairs::OpenStoredRepair(const QVariant& repairKey)
{
    qrChkDvcRec.Close();
    qrChkDvcRec.ParamByName(QStringLiteral("DvcID")).Value = repairKey;
    qrChkDvcRec.Open();
    return qrChkDvcRec;
}

bool TDMRepairs::RepairStored(const QVariant& repairKey)
{
    const bool stored = !OpenStoredRepair(repairKey).IsEmpty();
    qrChkDvcRec.Close();
    return stored;
}
