#pragma once
// What the data module's rules call in windows that are built on top of it. Each window installs
// its part when it is created; with none installed the rules run headless and skip the call.
#include <QString>
#include <QVariant>

class TDataSet;

// The main window and its repair card.
class IMainWindowBridge {
public:
    virtual ~IMainWindowBridge() = default;
    virtual bool MainWindowExists() const { return true; }

    // ---- the repair card
    // The page control shows the repair card.
    virtual bool RepairCardShown() const { return false; }
    // Brings the repair card's page forward (a required field of the repair is empty).
    virtual void ShowRepairCard() {}
    // The card of a repair is loaded (its notification list is open).
    virtual bool RepairCardLoaded() const { return false; }
    // The card shows its page of other data.
    virtual bool CardShowsOtherDataPage() const { return false; }
    // The card's unbound editors write into the repair row and read it back.
    virtual void StoreCardEdits() {}
    virtual void ReloadCardEdits() {}
    // The model editor of the card shows the repair's model.
    virtual void ShowCardModel(const QString& model) {}
    // Records the repair as stored now: the reference of the next conflict check.
    virtual void TakeRepairSnapshot() {}
    // The conflict check before an edited repair is saved: storedRow is the repair as stored now.
    // 1: go on with the user's values (also when nothing changed meanwhile); any other result:
    // the stored values replace the user's.
    virtual int CheckCollision(TDataSet& storedRow) { return 1; }
    // The card's editability after a status change.
    virtual void ApplyCardReadOnly() {}

    // ---- the repair list
    // The status filter buttons and the change-status menu are rebuilt (restoring the buttons'
    // saved state when asked).
    virtual void RebuildStatusViews(bool restoreState) {}
    // The list filter statement of the repair list (its before-open and before-refresh).
    virtual void PrepareRepairListFilter() {}
    // The user's list filter state shown by the window (filters on, the filter panel's height):
    // read when the data module stores it, given back after a reconnection.
    virtual bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) { return false; }
    virtual void SetListFilterState(bool fltrOn, int fltrPnlHeight) {}
    // The counts of repairs per user filter are out of date.
    virtual void MarkUserFilterCountsStale() {}
    // The repair list is refreshed when the card is left.
    virtual void MarkRepairListForRefresh() {}
    // The repair grid's multi-selection is dropped (its rows went with the closed list).
    virtual void ClearRepairSelection() {}
    // The barcode text of a device code (the code prefix "0", the configured symbology).
    virtual QString DeviceCodeBarcode(qint64 key) const { return QString::number(key); }
};

// The report data module.
class IReportBridge {
public:
    virtual ~IReportBridge() = default;
    // The act of completed work of a repair, with the copies configured for the act.
    virtual void PrintRpt2(const QVariant& repairKey) {}
};

// A notification to the client about a status change of a repair.
struct TStatusChangeNotifyInfo {
    int repairKey = 0;
    bool pending = false;
    QString senderName;
    QString senderAddress;
    QString recipientTemplate;
    QString subjectTemplate;
    QString messageTemplate;
};

// The notification sender.
class INotificationBridge {
public:
    virtual ~INotificationBridge() = default;
    // Sends a request still held from before.
    virtual void FlushStsNtf() {}
    // Holds the request until the user leaves the card's page of other data.
    virtual void HoldStsNtf(const TStatusChangeNotifyInfo& request) {}
    // Creates and sends the notification now.
    virtual void SendStsNtf(const TStatusChangeNotifyInfo& request) {}
};

IMainWindowBridge* MainWindowBridge();
void SetMainWindowBridge(IMainWindowBridge* bridge);
IReportBridge* ReportBridge();
void SetReportBridge(IReportBridge* bridge);
INotificationBridge* NotificationBridge();
void SetNotificationBridge(INotificationBridge* bridge);
