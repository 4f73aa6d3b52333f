#include "core/dm/notifications.h"

#include "core/cfgsettings.h"
#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"

TDMNotifications* NotificationsPartOfDM() { return DM; }

TDMNotifications::TDMNotifications(TDM& dm) : TDataModulePart(dm) {}

void TDMNotifications::IssueStatusNotification(int status)
{
    IRepairCardBridge* card = RepairCardBridge();
    TDataSet& repair = m_dm.qrDvc;
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();

    // The act of completed work on issue.
    m_dm.OpenActWhenGranted(Rights::ActOnIssue);

    // The client's notification about the new status.
    if (!Cfg().cbNtfEnable)
        return;
    const QVariantList templates =
        m_dm.tbDvcSts.Lookup(QStringLiteral("StsID"), status, QStringLiteral("NtfEnbl;NtfToEmlTmpl;NtfSbjTmpl;NtfTmpl")).toList();
    if (templates.size() != 4 || !NvlBool(templates.at(0)))
        return;
    if (card)
        card->StoreCardEdits();
    TStatusChangeNotifyInfo request;
    request.repairKey = NvlInt(repairKey);
    TDataSet& self = m_dm.tbSelf;
    if (self.Active() && !self.IsEmpty())
        request.senderName = NvlStr(self.FieldByName(QStringLiteral("Nm")).Value());
    request.senderAddress = Cfg().edFromEml;
    request.recipientTemplate = NvlStr(templates.at(1));
    request.subjectTemplate = NvlStr(templates.at(2));
    request.messageTemplate = NvlStr(templates.at(3));
    TWaitScope::Hide();
    INotificationBridge* notifier = NotificationBridge();
    if (!notifier)
        return;
    notifier->FlushStsNtf();
    if (card && card->CardShowsOtherDataPage()) {
        request.pending = true;
        notifier->HoldStsNtf(request);
    } else {
        notifier->SendStsNtf(request);
    }
}
