#pragma once
// What the data module's rules ask of the main window and its repair card, and what the main
// window does when the data module tells it of a change.
#include "core/dm/bridges.h"

class TfrmMain;

class TMainWindowBridge : public IRepairCardBridge, public IRepairListBridge {
public:
    explicit TMainWindowBridge(TfrmMain* window);
    ~TMainWindowBridge() override;

    // The repair card (frm_main_card.h).
    bool RepairCardShown() const override;
    bool RepairCardLoaded() const override;
    void StoreCardEdits() override;
    int CheckCollision(TDataSet& storedRow) override;

    // The repair list.
    bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) override;

private:
    void connectEvents();
    TfrmMain* m_window;
};
