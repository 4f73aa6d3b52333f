// The rights that depend on the state of the current repair (issued, fully paid), and the act
// of completed work they open.
#include "core/dm/repairrights.h"

#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/statuscodes.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "core/writescope.h"

namespace {
bool issued(const QVariant& lastStatus) { return NvlInt(lastStatus) == StatusIssued; }
}  // namespace

TDMRepairRights* RepairRightsPartOfDM() { return DM; }

TDMRepairRights::TDMRepairRights(TDM& dm) : TDataModulePart(dm) {}

bool TDMRepairRights::CanEditRepair(int right, TRepairPage page)
{
    TDataSet& repair = m_dm.qrDvc;
    const bool held = CurrentUserRights->GetPrm(right);
    const bool repairShown = repair.Active() && !repair.IsEmpty();
    switch (right) {
    case Rights::NoEditOfIssuedRepair:
        if (page == TRepairPage::Card)
            return !(held && repairShown && issued(repair.FieldByName(QStringLiteral("LSts")).Value()));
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
        return (goods + works - money).isZero();
    }
    default:
        return false;
    }
}

void TDMRepairRights::OpenActWhenGranted(int right)
{
    TDataSet& repair = m_dm.qrDvc;
    if (!ReportBridge() || !CanEditRepair(right, TRepairPage::Other) || !repair.Active() || repair.IsEmpty())
        return;
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();
    RunAfterWrite(m_db, [repairKey] {
        IReportBridge* report = ReportBridge();
        if (!report)
            return;
        TWaitScope::AroundDialog([&] {
            report->SetDefaultCopies(report->ActCopies());
            report->PrintRpt2(repairKey);
        });
    });
}
