#include "documents/documentsmodule.h"

#include "coreui/rptplugin.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "documents/frm_prn.h"
#include "documents/frm_rdm.h"

void InstallDocumentsModule()
{
    InstallReportDataModule();
    InstallPrnWindow();
    InstallFPrnWindow();
    InstallCshRecWindow();
    InstallRptPluginLoader(OfferRptPlugin);  // an accepted report plug-in is the dialog's last item
}
