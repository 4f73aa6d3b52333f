#include "documents/documentsmodule.h"

#include "core/usrprm.h"
#include "coreui/maintenanceservices.h"
#include "coreui/rptplugin.h"
#include "coreui/startup.h"
#include "documents/atolfr10.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "documents/frm_prn.h"
#include "documents/frm_rdm.h"
#include "platform/report/reportdesigner.h"

void InstallDocumentsModule()
{
    InstallReportDataModule();
    InstallPrnWindow();
    InstallFPrnWindow();
    InstallCshRecWindow();
    InstallRptPluginLoader(OfferRptPlugin);  // an accepted report plug-in is the dialog's last item
    ProvideMaintenanceServices();
    InstallReportDesignerCommand();
}

void InstallReportDesignerCommand()
{
    TCommandSpec design;
    design.run = [] {
        if (!RDM)
            return;
        // The designer starts empty, cannot preview (no document's data is linked while it
        // runs) and offers only the report's own links and user datasets, not the program's.
        RDM->lrp.Clear();
        report::designReport(RDM->lrp, {.previewDisabled = true, .programDatasetsHidden = true}, Startup::MainForm());
    };
    design.enabled = [] { return RDM != nullptr; };
    design.right = Rights::ReportDesigner;
    Commands().Register(QStringLiteral("btEdRpt"), design);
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
