/*
 * Installs each main-window dialog into the start with one call. The device-code and flag-popup
 * installers shown here only register creation slots, so none of those windows exists until the
 * start asks for it.
 */
#include "mainwindow/dialogs/dialogsmodule.h"

#include "mainwindow/dialogs/barcodescans.h"
#include "mainwindow/dialogs/devicecodewindows.h"
#include "mainwindow/dialogs/frm_accprty.h"
#include "mainwindow/dialogs/frm_lnkwrkmat.h"
#include "mainwindow/dialogs/frm_ntf.h"
#include "mainwindow/dialogs/frm_reccollision.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "mainwindow/dialogs/loadrowsdialog.h"

void InstallMainWindowDialogsModule()
{
    InstallTMCSelWindow();
    InstallNtfWindow();
    InstallDeviceCodeWindows();
    InstallBCodeWindow();
    InstallAccPrtyWindow();
    InstallRecCollisionWindow();
    InstallLnkWrkMatWindow();
    InstallLoadRowsFromFile();
}
