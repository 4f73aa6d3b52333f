#pragma once
// What the data module's rules ask of windows that are built on top of it: small interfaces
// that each window installs when it is created; with none installed the rules run headless
// and skip the call. Only what needs an answer is here (a question, the conflict check, the
// card's pending edits); what only tells of a change is a signal (core/dm/events.h). None of
// these is called while a write transaction is open, but for StoredRepairChanged, which asks
// nothing.
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TDataSet;
struct TRowConflict;

// The repair card.
class IRepairCardBridge {
public:
    virtual ~IRepairCardBridge() = default;
    // The page control shows the repair card.
    virtual bool RepairCardShown() const { return false; }
    // The card of a repair is loaded (its notification list is open).
    virtual bool RepairCardLoaded() const { return false; }
    // The card shows its page of other data.
    virtual bool CardShowsOtherDataPage() const { return false; }
    // The card's unbound editors write into the repair row (may refuse with the silent abort).
    virtual void StoreCardEdits() {}
    // The conflict check before an edited repair is saved: storedRow is the repair as stored now.
    // 1: go on with the user's values (also when nothing changed meanwhile); any other result:
    // the stored values replace the user's.
    virtual int CheckCollision(TDataSet& storedRow) { return 1; }
    // The repair as stored now differs from the version the card's last conflict check accepted
    // (or the card loaded); asks nothing. Called inside the repair's write, just before it.
    virtual bool StoredRepairChanged(TDataSet& storedRow) { return false; }
    // Another copy stored a row of the repair that this user edited (core/rowconflict.h): which
    // fields differ is shown, and the answer is 1 keep mine, 2 keep theirs, 3 cancel.
    virtual int AskRowConflict(const TRowConflict& conflict) { return 1; }
    // This copy stored these columns of the repair itself, outside the row the card edits (by
    // name, the values as stored): they are the reference of the card's next conflict check, so
    // that its own write never counts as another user's. Told once the write is committed.
    virtual void OwnRepairWriteStored(const QVariantMap& storedValues) {}
    // The repairer chosen in the card's repairer editor (lcbMstr), Null for none. False: no card
    // to ask; the rules then take the repair's own repairer, the field that editor shows.
    virtual bool CardRepairerKey(QVariant& key) const { return false; }
};

// The repair list (installed, it also means that the program has a repair list to open).
class IRepairListBridge {
public:
    virtual ~IRepairListBridge() = default;
    // The user's list filter state shown by the window (filters on, the filter panel's height):
    // read when the data module stores it.
    virtual bool GetListFilterState(bool& fltrOn, int& fltrPnlHeight) { return false; }
};

// The warehouse documents page: the document chosen in the list opens only once the list stops
// scrolling, and the page shapes itself after the document's movement kind.
class IWarehouseDocPageBridge {
public:
    virtual ~IWarehouseDocPageBridge() = default;
    // The document area shows its waiting page.
    virtual bool DocWaitPageShown() const { return false; }
    // The document area goes to its waiting page: the document's controls disabled, the delayed
    // opening stopped or kept as the page's state says.
    virtual void ShowDocWaitPage() {}
    // The document's editors let go of their data (DetachTMCDocCtrls).
    virtual void DetachTMCDocCtrls() {}
    // The delayed opening starts again from now (the list stopped moving).
    virtual void RestartDocOpening() {}
    // The movement-kind editor (lcbSthMvTp) shows the kind of the new document.
    virtual void ShowMovementKind(int kind) {}
    // What may be changed is decided again for the document's kind (ApplyTMCDocEditState).
    virtual void ApplyTMCDocEditState() {}
    // The rows grid leaves its editing (a row could not be added).
    virtual void EndRowsEditing() {}
    // The document's money tab is shown.
    virtual bool MoneyTabVisible() const { return false; }
};

// The report data module.
class IReportBridge {
public:
    virtual ~IReportBridge() = default;
    // The act of completed work of a repair, prepared and previewed.
    virtual void PrintRpt2(const QVariant& repairKey) {}
    // The copies the print settings keep for the act of completed work.
    virtual int ActCopies() const { return 1; }
    // The number of copies of the report prepared next.
    virtual void SetDefaultCopies(int copies) {}
};

// The notification preview (TfrmNtf).
class INotificationPreview {
public:
    virtual ~INotificationPreview() = default;
    // Shows the current notification of the dataset in a mode: 0 before an e-mail goes (all
    // may change), 1 the note alone, 2 before a messenger link opens (recipient, message and
    // note), 3 nothing. The edit is posted on OK and cancelled otherwise; 1 when confirmed.
    virtual int ShowNotification(TDataSet& ds, int mode) = 0;
    // The preview is open (a worker then leaves the lists to it).
    virtual bool PreviewShown() const = 0;
};

IRepairCardBridge* RepairCardBridge();
void SetRepairCardBridge(IRepairCardBridge* bridge);
IRepairListBridge* RepairListBridge();
void SetRepairListBridge(IRepairListBridge* bridge);
IWarehouseDocPageBridge* WarehouseDocPageBridge();
void SetWarehouseDocPageBridge(IWarehouseDocPageBridge* bridge);
IReportBridge* ReportBridge();
void SetReportBridge(IReportBridge* bridge);
INotificationPreview* NotificationPreview();
void SetNotificationPreview(INotificationPreview* preview);
