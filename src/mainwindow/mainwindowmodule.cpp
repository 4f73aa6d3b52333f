#include "mainwindow/mainwindowmodule.h"

#include "core/frm_dm.h"
#include "coreui/startup.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "mainwindow/updatemodule.h"

void InstallMainWindowModule()
{
    // The warehouse operation fields and the movement kinds, once the language is known.
    Startup::SetCreationSlot(QStringLiteral("PrepareSthDatasets"), []() -> QWidget* {
        if (DM)
            DM->PrepareSthDatasets();
        return nullptr;
    });
    InstallMainWindow();
    InstallExtFltrCfgWindow();
    InstallUpdateModule();
}
