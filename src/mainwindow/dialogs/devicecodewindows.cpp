/*
 * Creates the two device-code dialogs on demand through the start's creation slots and registers
 * their entry points with the command registry. Each registration captures a QPointer, so a call
 * arriving after the window is gone does nothing, or reports Rejected, instead of touching a
 * deleted dialog. The window is also passed as the owner of each registration.
 */
#include "mainwindow/dialogs/devicecodewindows.h"

#include "coreui/startup.h"
#include "mainwindow/dialogs/frm_did.h"
#include "mainwindow/dialogs/frm_dids.h"
#include "mainwindow/kit/devicecodeservices.h"

void ProvideDeviceCodeBinding(TfrmDID& binding)
{
    const QPointer<TfrmDID> window(&binding);
    Commands().Provide(
        Services::EditDeviceCode,
        [window](TField& dvcID, TField& did) {
            if (window)
                window->EditDeviceCode(dvcID, did);
        },
        &binding);
}

void ProvideDeviceCodeSearch(TfrmDIDs& search)
{
    const QPointer<TfrmDIDs> window(&search);
    Commands().Provide(
        Services::FindDeviceCode,
        [window](qint32& code, int mode) { return window ? window->FindDeviceCode(code, mode) : int(QDialog::Rejected); },
        &search);
    // The list's search: repairs carrying a code, opened or taken in again.
    Commands().Register(QStringLiteral("btFndBC"),
                        {[window] {
                             // The code is a local that the search may fill; this command ignores
                             // it and leaves what mode 2 does to the search itself.
                             qint32 code = 0;
                             if (window)
                                 window->FindDeviceCode(code, 2);
                         },
                         {},
                         -1,
                         QKeySequence()},
                        &search);
}

void InstallDeviceCodeWindows()
{
    Startup::SetCreationSlot(QStringLiteral("frmDID"), [] {
        frmDID = new TfrmDID(Startup::MainForm());
        ProvideDeviceCodeBinding(*frmDID);
        return frmDID.data();
    });
    Startup::SetCreationSlot(QStringLiteral("frmDIDs"), [] {
        frmDIDs = new TfrmDIDs(Startup::MainForm());
        ProvideDeviceCodeSearch(*frmDIDs);
        return frmDIDs.data();
    });
}
