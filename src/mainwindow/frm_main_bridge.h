#pragma once
// What the data module's rules call in the main window.
#include "core/dmbridges.h"

class TfrmMain;

class TMainWindowBridge : public IMainWindowBridge {
public:
    explicit TMainWindowBridge(TfrmMain* window) : m_window(window) {}

    bool MainWindowExists() const override;
    bool RepairCardShown() const override;
    void RebuildStatusViews(bool restoreState) override;
    void PrepareRepairListFilter() override;
    bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) override;
    void SetListFilterState(bool fltrOn, int fltrPnlHeight) override;
    void MarkUserFilterCountsStale() override;
    void ClearRepairSelection() override;

    // The repair card (frm_main_card.h).
    void ShowRepairCard() override;
    bool RepairCardLoaded() const override;
    void StoreCardEdits() override;
    void ReloadCardEdits() override;
    void ShowCardModel(const QString& model) override;
    void TakeRepairSnapshot() override;
    int CheckCollision(TDataSet& storedRow) override;
    void ApplyCardReadOnly() override;

private:
    TfrmMain* m_window;
};
