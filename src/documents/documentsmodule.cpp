#include "documents/documentsmodule.h"

#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "documents/frm_rdm.h"

void InstallDocumentsModule()
{
    InstallReportDataModule();
    InstallFPrnWindow();
    InstallCshRecWindow();
}
