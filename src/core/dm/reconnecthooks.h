#pragma once
// What a reconnection reads again beyond the data module's own: the print dialog's copies and
// options, installed by the dialog (as the settings window installs CreateCfgWindowIfMissing).
#include <functional>

std::function<void()>& ReloadPrnSettingsHook();
