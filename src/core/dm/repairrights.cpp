// The rights that depend on the state of the current repair (issued, fully paid), and the act
// of completed work they open.
#include "core/dm/repairs.h"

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

bool TDMRepairs::CanEditRepair(int right, TRepairPage page)
{
    const bool held = CurrentUserRights->GetPrm(right);
    const bool repairShown = qrDvc.Active() && !qrDvc.IsEmpty();
    switch (right) {
    case Rights::NoEditOfIssuedRepair:
        if (page == TRepairPage::Card)
            return !(held && repairShown && issued(qrDvc.FieldByName(QStringLiteral("LSts")).Value()));
        if (page == TRepairPage::Warehouse) {
            TDataSet& documents = m_dm.qrTMCDocLst;
            const QVariant repair =
                documents.Active() && !documents.IsEmpty() ? documents.FieldByName(QStringLiteral("Dvc")).Value() : QVariant();
            if (IsNullValue(repair))
                return true;
            TDataSet& repairs = m_dm.qrTMCDoc_Dvc;
            const QVariantList found = repairs.Lookup(QStringLiteral("DvcID"), repair, QStringLiteral("DvcID;LSts")).toList();
            if (found.size() != 2 || IsNullValue(found.at(0)))
                return true;
            return !(held && issued(found.at(1)));
        }
        return true;
    case Rights::ActOnIssue:
        return held && repairShown && issued(qrDvc.FieldByName(QStringLiteral("LSts")).Value());
    case Rights::ActOnFullPayment: {
        if (!held || !qrDvc_Ttl.Active() || qrDvc_Ttl.IsEmpty())
            return false;
        // Exactly settled, in money arithmetic: a repair with nothing at all counts as paid too.
        const Currency works = NvlCurr(qrDvc_Ttl.FieldByName(QStringLiteral("Wrk")).Value());
        const Currency goods = NvlCurr(qrDvc_Ttl.FieldByName(QStringLiteral("TMC")).Value());
        const Currency money = NvlCurr(qrDvc_Ttl.FieldByName(QStringLiteral("Mny")).Value());
        return (goods + works - money).isZero();
    }
    default:
        return false;
    }
}

void TDMRepairs::OpenActWhenGranted(int right)
{
    if (!ReportBridge() || !CanEditRepair(right, TRepairPage::Other) || !qrDvc.Active() || qrDvc.IsEmpty())
        return;
    const QVariant repairKey = qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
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
