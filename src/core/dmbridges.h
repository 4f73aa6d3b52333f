#pragma once
// What the data module's rules call in windows that are built on top of it. Each window installs
// its part when it is created; with none installed the rules run headless and skip the call.
#include <QVariant>

class TDataSet;

// The main window and its repair card.
class IMainWindowBridge {
public:
    virtual ~IMainWindowBridge() = default;
    virtual bool MainWindowExists() const { return true; }
    // The card's unbound editors write into the repair row and read it back.
    virtual void StoreCardEdits() {}
    virtual void ReloadCardEdits() {}
    virtual void TakeRepairSnapshot() {}
    // The conflict check before a repair is saved: false stops the save.
    virtual bool CheckCollision() { return true; }
    // The status filter buttons and the change-status menu are rebuilt (restoring the buttons'
    // saved state when asked).
    virtual void RebuildStatusViews(bool restoreState) {}
    // The list filter statement of the repair list (its before-open and before-refresh).
    virtual void PrepareRepairListFilter() {}
    // The user's list filter state shown by the window (filters on, the filter panel's height):
    // read when the data module stores it, given back after a reconnection.
    virtual bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) { return false; }
    virtual void SetListFilterState(bool fltrOn, int fltrPnlHeight) {}
    // The card's editability after a status change.
    virtual void ApplyCardEditState() {}
};

// The report data module.
class IReportBridge {
public:
    virtual ~IReportBridge() = default;
    // The act of completed work of a repair.
    virtual void PrintRpt2(const QVariant& repairKey) {}
};

IMainWindowBridge* MainWindowBridge();
void SetMainWindowBridge(IMainWindowBridge* bridge);
IReportBridge* ReportBridge();
void SetReportBridge(IReportBridge* bridge);
