// The rights that depend on the state of the current repair (issued, fully paid), and the act
// of completed work they open.
#include "core/dm/repairrights.h"

#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/pascalformat.h"
#include "core/rightstexts.h"
#include "core/statuscodes.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "core/writescope.h"
#include "platform/dataset/prompter.h"

namespace {
bool issued(const QVariant& lastStatus) { return NvlInt(lastStatus) == StatusIssued; }

// Hides any wait cursor, names the refused right in rs941, then aborts silently; being noreturn,
// callers need no return after it.
[[noreturn]] void refuse(int right)
{
    TWaitScope::Hide();
    MessageDlg(PascalFormat(frm_dm::rs941, {RightItemText(right)}), mtWarning, mbOK);
    Abort();
}

// The field's value differs from the one the edit began with (Null and an empty text alike).
bool changed(const TField& field)
{
    const QVariant now = field.Value();
    const QVariant before = field.OldValue();
    if (field.DataType() == ftString)
        return NvlStr(now) != NvlStr(before);
    // For other types a Null against a value is a change and two Nulls are not.
    if (IsNullValue(now) || IsNullValue(before))
        return IsNullValue(now) != IsNullValue(before);
    // Date-times are compared as NvlDateTime values rather than as raw variants.
    if (field.DataType() == ftDateTime)
        return NvlDateTime(now) != NvlDateTime(before);
    return now != before;
}
}  // namespace

TDMRepairRights* RepairRightsPartOfDM() { return DM; }

TDMRepairRights::TDMRepairRights(TDM& dm) : TDataModulePart(dm) {}

bool TDMRepairRights::CanEditRepair(int right, TRepairPage page)
{
    TDataSet& repair = m_dm.qrDvc;
    const bool held = CurrentUserRights->GetPrm(right);
    const bool repairShown = repair.Active() && !repair.IsEmpty();
    switch (right) {
    // Right 40 locks a repair only once it is issued: holding the right alone refuses nothing.
    case Rights::NoEditOfIssuedRepair:
        if (page == TRepairPage::Card)
            return !(held && repairShown && issued(repair.FieldByName(QStringLiteral("LSts")).Value()));
        // From the warehouse page, the repair is the one of the current document, looked up in
        // qrTMCDoc_Dvc. A document without a repair, or one whose repair is not found, stays
        // editable.
        if (page == TRepairPage::Warehouse) {
            TDataSet& documents = m_dm.qrTMCDocLst;
            const QVariant docRepair =
                documents.Active() && !documents.IsEmpty() ? documents.FieldByName(QStringLiteral("Dvc")).Value() : QVariant();
            if (IsNullValue(docRepair))
                return true;
            TDataSet& repairs = m_dm.qrTMCDoc_Dvc;
            const QVariantList found = repairs.Lookup(QStringLiteral("DvcID"), docRepair, QStringLiteral("DvcID;LSts")).toList();
            if (found.size() != 2 || IsNullValue(found.at(0)))
                return true;
            return !(held && issued(found.at(1)));
        }
        return true;
    case Rights::ActOnIssue:
        return held && repairShown && issued(repair.FieldByName(QStringLiteral("LSts")).Value());
    case Rights::ActOnFullPayment: {
        TDataSet& totals = m_dm.qrDvc_Ttl;
        if (!held || !totals.Active() || totals.IsEmpty())
            return false;
        // Exactly settled, in money arithmetic: a repair with nothing at all counts as paid too.
        const Currency works = NvlCurr(totals.FieldByName(QStringLiteral("Wrk")).Value());
        const Currency goods = NvlCurr(totals.FieldByName(QStringLiteral("TMC")).Value());
        const Currency money = NvlCurr(totals.FieldByName(QStringLiteral("Mny")).Value());
        // For example works 100 plus goods 50 less money 150 gives 0, so the act opens.
        return (goods + works - money).isZero();
    }
    default:
        return false;
    }
}

void TDMRepairRights::RefuseIssuedRepairWrite(const QVariant& repairKey)
{
    // Without the right, or with no key, the database is not read at all.
    if (IsNullValue(repairKey) || !CurrentUserRights->GetPrm(Rights::NoEditOfIssuedRepair))
        return;
    // As stored: the row a window shows may be older.
    const QVariant stored =
        db::scalar(m_db, QStringLiteral("SELECT LSts FROM Dvc WHERE DvcID = :pDvcID"), {{QStringLiteral("pDvcID"), repairKey}});
    if (issued(stored))
        refuse(Rights::NoEditOfIssuedRepair);
}

void TDMRepairRights::RefuseIssuedCurrentRepairWrite()
{
    TDataSet& repair = m_dm.qrDvc;
    if (repair.Active() && !repair.IsEmpty())
        RefuseIssuedRepairWrite(repair.FieldByName(QStringLiteral("DvcID")).Value());
}

void TDMRepairRights::RefuseRepairEdit(TDataSet& repair)
{
    // Only edits are checked, so a new repair is saved without these rules.
    if (repair.State() != dsEdit)
        return;
    // The status the repair had when the edit began: a status this edit saves (an issue) does
    // not lock the edit that brings it.
    if (CurrentUserRights->GetPrm(Rights::NoEditOfIssuedRepair) && issued(repair.FieldByName(QStringLiteral("LSts")).OldValue()))
        refuse(Rights::NoEditOfIssuedRepair);
    struct Guarded {
        const char* field;
        int right;
        bool allows;  // holding the right allows the change (otherwise it forbids it)
    };
    // With allows true, a field may change only for a holder of the right. SubDiv is the reverse:
    // a holder of OwnBranchOnly may not move the repair to another branch.
    static const Guarded guarded[] = {{"N", Rights::RepairDateAndNumber, true},
                                      {"Dt", Rights::RepairDateAndNumber, true},
                                      {"PNts", Rights::PrivateNotes, true},
                                      {"Mstr", Rights::RepairMaster, true},
                                      {"SubDiv", Rights::OwnBranchOnly, false}};
    // For example a user without right 9 who changed N is refused, and so is a user holding right
    // 41 who changed SubDiv.
    for (const Guarded& g : guarded)
        if (CurrentUserRights->GetPrm(g.right) != g.allows && changed(repair.FieldByName(QLatin1String(g.field))))
            refuse(g.right);
}

void TDMRepairRights::OpenActWhenGranted(int right)
{
    TDataSet& repair = m_dm.qrDvc;
    // Nothing is scheduled when no report module is installed, the right is not granted or no
    // repair is shown.
    if (!ReportBridge() || !CanEditRepair(right, TRepairPage::Other) || !repair.Active() || repair.IsEmpty())
        return;
    // The key is taken now, because the current row may have moved by the time the write ends.
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();
    RunAfterWrite(m_db, [repairKey] {
        // The report module is fetched again when the deferred call runs, instead of trusting the
        // check made before it.
        IReportBridge* report = ReportBridge();
        if (!report)
            return;
        TWaitScope::AroundDialog([&] {
            // The act's own copy count is set before the preview, so PrintRpt2 uses it.
            report->SetDefaultCopies(report->ActCopies());
            report->PrintRpt2(repairKey);
        });
    });
}
