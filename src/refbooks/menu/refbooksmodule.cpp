#include "refbooks/menu/refbooksmodule.h"

#include "mainwindow/frm_main.h"
#include "refbooks/analogues/frm_cmptbpart.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/install.h"
#include "refbooks/menu/hbmenu.h"

void InstallRefBooksModule()
{
    InstallSettingsWindow();
    InstallCmptbPartWindow();
    InstallReferenceBookWindows([](QWidget* mainForm) {
        if (auto* window = qobject_cast<TfrmMain*>(mainForm))
            InstallReferenceBookMenu(*window);
    });
}
