#pragma once
// The documents in the program: the report data module, the fiscal receipt window and the cash
// posting dialog take their places in the start; what they offer the windows goes through the
// command registry.
void InstallDocumentsModule();

// The settings window's revaluation and fiscal register test (coreui/maintenanceservices.h),
// provided for the whole session.
void ProvideMaintenanceServices();
