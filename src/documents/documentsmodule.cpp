#include "documents/documentsmodule.h"

#include "coreui/maintenanceservices.h"
#include "coreui/rptplugin.h"
#include "documents/atolfr10.h"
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
    ProvideMaintenanceServices();
}

void ProvideMaintenanceServices()
{
    Commands().Provide(Services::ReValue, [](double percent, const std::function<void(double done)>& progress) {
        if (!RDM)
            throw EAppError(QStringLiteral("The report module is not loaded."));
        RDM->ReValue(percent, progress);
    });
    // The test connects the register the receipts use, with the settings shown.
    Commands().Provide(Services::CheckFRConnection, [](int model, int port, int speedIndex) {
        TFRSettings settings = CfgFRSettings();
        settings.Mdl = model;
        settings.Port = port;
        settings.PortSpeed = speedIndex;
        QString error;
        ConnectFR(settings, error);
        return error;
    });
}
