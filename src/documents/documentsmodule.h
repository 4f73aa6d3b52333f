#pragma once
// The documents in the program: the report data module, the print dialog, the fiscal receipt
// window and the cash posting dialog take their places in the start; what they offer the
// windows goes through the command registry (btPrn opens the print dialog). The report plug-in,
// when one is accepted at the start, is offered as the print dialog's last item.
void InstallDocumentsModule();

// The settings window's revaluation and fiscal register test (coreui/maintenanceservices.h),
// provided for the whole session.
void ProvideMaintenanceServices();

// btEdRpt: the report designer on the report data module's report object.
void InstallReportDesignerCommand();
