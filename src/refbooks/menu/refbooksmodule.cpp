/*
 * Installs the settings, CmptbPart and reference-book windows; the callback then builds the book
 * menu on the main form, skipping a null one.
 */
#include "refbooks/menu/refbooksmodule.h"

#include "refbooks/analogues/frm_cmptbpart.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/install.h"
#include "refbooks/menu/hbmenu.h"

void InstallRefBooksModule()
{
    InstallSettingsWindow();
    InstallCmptbPartWindow();
    InstallReferenceBookWindows([](QWidget* mainForm) {
        if (mainForm)
            InstallReferenceBookMenu(*mainForm);
    });
}
