#include "mainwindow/dialogs/devicecodewindows.h"

#include "controls/wudlodblookupedit.h"
#include "core/dm/repairs.h"
#include "coreui/startup.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/devicecodehost.h"
#include "mainwindow/dialogs/frm_did.h"
#include "mainwindow/dialogs/frm_dids.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/repairlistpage.h"

#include <QToolButton>

void ConnectDeviceCodeWindows(TfrmMain& window)
{
    const QPointer<TfrmMain> main(&window);
    const QPointer<TRepairCard> card(window.PageOf<TRepairCard>());
    const QPointer<TRepairListPage> list(window.PageOf<TRepairListPage>());
    TDeviceCodeHost& host = DeviceCodeHost();
    host.CardClientName = [card] { return card ? card->leClntNm->GetText() : QString(); };
    host.LoadClientLookups = [card](const QVariant& client) {
        if (card)
            card->LoadClientLookups(client);
    };
    host.ApplyDeviceCodeLock = [card] {
        if (card)
            card->ApplyDeviceCodeLock();
    };
    host.tbAddClick = [list] {
        if (list && list->tbAdd->isEnabled())
            list->NewRepair();
    };
    host.ResetListFilter = [list] {
        if (list)
            list->ResetListFilter();
    };
    host.dbgDvcDblClick = [main] {
        if (main && DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty())
            main->SelectPage(QStringLiteral("tsDvc"));
    };

    if (card)
        card->EditDeviceCode = [] {
            if (frmDID && DMRepairs)
                frmDID->EditDeviceCode(DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcID")),
                                       DMRepairs->qrDvc.FieldByName(QStringLiteral("DID")));
        };
    if (list)
        list->btFndBCClick = [list] {
            if (list && list->btFndBC->isEnabled() && frmDIDs) {
                qint32 code = 0;
                frmDIDs->FindDeviceCode(code, 2);
            }
        };
}

void InstallDeviceCodeWindows()
{
    Startup::SetCreationSlot(QStringLiteral("frmDID"), [] {
        frmDID = new TfrmDID(Startup::MainForm());
        if (auto* main = qobject_cast<TfrmMain*>(Startup::MainForm()))
            ConnectDeviceCodeWindows(*main);
        return frmDID.data();
    });
    Startup::SetCreationSlot(QStringLiteral("frmDIDs"), [] {
        frmDIDs = new TfrmDIDs(Startup::MainForm());
        return frmDIDs.data();
    });
}
