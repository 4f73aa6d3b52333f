#pragma once
// The repair card: the page tsDvc of the main window. It shows the current row of DM.qrDvc
// (a repair of the list or a new intake) with its header fields, the sub-pages (one widget
// each, cardsubpage.h) and the bottom panel; opening it opens the repair's detail rows, leaving
// it posts or cancels the edits. The client and device fields (cardclient.cpp) are not bound to
// the row: the card writes them into it (StoreCardEdits) whenever the row is about to be saved.
// The lock of an issued repair is cardlock.cpp.
#include "core/dm/bridges.h"
#include "coreui/bookrequest.h"
#include "mainwindow/kit/controlavailability.h"
#include "mainwindow/kit/pagebase.h"

#include <QPointer>
#include <QVariant>
#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TADtValDBGLookupEditor;
class TFieldDataLink;
class TCardFilesPage;
class TCardMaterialsPage;
class TCardMoneyPage;
class TCardNotesPage;
class TCardNotificationsPage;
class TCardOtherDataPage;
class TCardOtherPage;
class TCardSubPage;
class TCardWorksPage;
class TDataSet;
class TDataSource;
class TDBCheckBox;
class TDBEdit;
class TDBMemo;
class TDBText;
class TRxDBSpinEdit;
class TUsrDBGLookupEditor;
class TwudloDBDateEdit;
class TwudloDBLookupEdit;
class TwudloCustomDBLookupEdit;
class TwudloPageControl;

class TRepairCard : public TMainPage, public IRepairCardBridge {
    Q_OBJECT
public:
    explicit TRepairCard(IMainShell& shell);
    ~TRepairCard() override;

    // ---- header controls
    TDBEdit* edN = nullptr;
    TwudloDBDateEdit* deDt = nullptr;
    TwudloDBLookupEdit* lcbSubDiv = nullptr;
    QGroupBox* gbClnt = nullptr;
    TwudloDBLookupEdit *leClntNm = nullptr, *leClntAdr = nullptr, *leClntTel = nullptr, *leClntEml = nullptr;
    QToolButton *btClntFind = nullptr, *btClntFromHB = nullptr;
    QToolButton* btSendEml = nullptr;  // a mail to the client in the user's own mail program (cardmail.cpp)
    QLabel* imgNotInHB = nullptr;
    TRxDBSpinEdit *edTDsc = nullptr, *edWDsc = nullptr;
    QGroupBox* gbDvcInfo = nullptr;
    TwudloDBLookupEdit *lcbDvcTp = nullptr, *lcbBrnd = nullptr, *lcbMdl = nullptr;
    QToolButton *btDvcTpHB = nullptr, *btBrndHB = nullptr, *btMdlDoc = nullptr;
    TDBEdit* edSN = nullptr;
    TDBCheckBox* cbWrntRpr = nullptr;
    TDBText* dbtDID = nullptr;
    // ---- sub-pages, in their order
    TwudloPageControl* pcDvc = nullptr;
    TCardOtherPage* tsOther = nullptr;
    TCardWorksPage* tsWrk = nullptr;
    TCardMaterialsPage* tsDvcTMC = nullptr;
    TCardMoneyPage* tsDvcCsh = nullptr;
    TCardNotificationsPage* tsDvcNtf = nullptr;
    TCardFilesPage* tsDvcFoto = nullptr;
    TCardOtherDataPage* tsADt = nullptr;
    TCardNotesPage* tsNts = nullptr;
    QList<TCardSubPage*> SubPages() const { return m_subPages; }
    TDBMemo *mDmg = nullptr, *mFDmg = nullptr;  // on tsOther
    QListWidget* lbCmpl = nullptr;  // on tsOther
    // ---- bottom panel
    TDBText* dbtDvcTotal = nullptr;
    QGroupBox* gbWrnt = nullptr;
    TRxDBSpinEdit* edWrnt = nullptr;
    // Follows the warranty's end however it changes (a rule's write too): the look of gbWrnt.
    TFieldDataLink* m_wrntEndLink = nullptr;
    TwudloDBDateEdit* deWrntBgn = nullptr;
    TwudloDBLookupEdit* lcbWrntUnt = nullptr;
    TwudloDBLookupEdit* lcbMstr = nullptr;
    TwudloDBDateEdit* deChkDt = nullptr;
    QPushButton *btOk = nullptr, *btCancel = nullptr;
    // ---- the cell editors the card's grids borrow (celleditors.h): the performer of a work and
    // the value of an additional-data item; each waits hidden on the card.
    TUsrDBGLookupEditor* UsrCellEditor = nullptr;
    TADtValDBGLookupEditor* ADtValCellEditor = nullptr;

    // ---- card state
    bool CardClosed = true;  // false while the card is open
    bool CardPostOnHide = false;  // leaving the card posts (true) or cancels its edits
    bool CardLeftByButton = false;  // OK or Cancel left the card: the conflict check may cancel
    bool CardRecordChanged = false;  // the conflict check found the stored repair changed
    bool NotesF10Pending = false;  // F10 went to the notes: the F11 that follows is swallowed
    // Shows a folder in the desktop's file manager (the shell's opener; tests catch it here).
    std::function<void(const QString& folder)> OpenFolder;

    // ---- operations (repaircard.cpp)
    void StoreCardEdits(bool client, bool model, bool complect);
    void ReloadCardEdits();
    void TakeRepairSnapshot();
    // The fields the conflict check does not compare.
    static QStringList RepairSnapshotExcluded();
    // The conflict check against the repair as stored now (the dialog when it changed); on 1 and
    // 2 the stored row becomes the reference of the write that follows.
    int CheckStoredRepair(TDataSet& storedRow, bool allowCancel, bool& changed);
    void AttachCardControls();
    void DetachCardControls();
    void ApplyDeviceCodeLock();
    void SaveRepairCard(bool post, bool close, int span, int& progress);
    // Rights 27 and 28: a repair being saved needs the client's name and phone. Shows the
    // message and returns false when one is missing.
    bool CheckRequiredClientFields();
    void tsDvcShow();
    void tsDvcHide(TMainPage* newPage);
    void btOkClick();
    void btCancelClick();
    void pcDvcChanging(TwudloPageControl& sender, bool& allowChange);
    TCardSubPage* ActiveSubPage() const;

    // The settings' search and filter modes of the lookup editors of type, maker, model, damage,
    // found damage and notes (at creation and after each save of the settings).
    void ApplyComboBoxMode();

    // ---- the lock of an issued repair (cardlock.cpp)
    // The card of an issued repair is read-only for a user holding right 40 (the data module's
    // CanEditRepair).
    void ApplyCardReadOnly();
    void RestoreCardControls();
    bool ControlsHaveAvailability() const;
    // The control classes a read-only card locks, and the controls it never locks (OK, Cancel
    // and what the sub-pages name: the money link).
    static const TControlAvialable_Classes& CardLockClasses();
    QList<QWidget*> CardReadOnlyExceptions() const;

    // ---- client and device fields (cardclient.cpp)
    QList<TwudloDBLookupEdit*> ClientEditors() const;
    void LoadClientLookups(const QVariant& key);
    bool UpdateClientMatchMark(bool show);
    QVariant FindOrAddClient(bool findOnly);
    void MarkBlackListedClient(bool clear);
    void MarkBlackListedSerial(bool clear);
    void UpdateModelLookupParams();
    void leClntSelect(TwudloCustomDBLookupEdit& sender);
    // A client chosen in one of the four editors: the others show that client.
    void leClntPicked(TwudloCustomDBLookupEdit& sender);
    void btClntFindClick();
    void btClntFromHBClick();
    void btSendEmlClick();
    void lcbDvcChangedDataField();
    void lcbMdlEnter();
    void lcbMdlOnSelect();
    void btDvcTpHBClick();
    void btBrndHBClick();
    void edSNChange();
    void dbtDIDClick();
    // From the model-documentation book (its dataset given): its pending edit posted, the folder
    // of its current row opened.
    void btMdlDocClick(TDataSet* book = nullptr);
    void edWrntChange();
    void lcbWrntUntChange();
    void deWrntBgnKeyPress();
    // The model editor's text: the repair's model.
    QString ModelText() const;
    void SetModelText(const QString& text);

    // ---- the page
    bool CanEnter(const TPageChange& change) override;
    bool CanLeave(const TPageChange& change) override;
    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void ApplyUserRights(bool newUser) override;
    void UpdateCommandAvailability() override;
    void UserLeaving() override;
    void UserArrived() override;
    void PostPendingEdits(int& progress) override;

    // ---- IRepairCardBridge
    bool RepairCardShown() const override;
    bool RepairCardLoaded() const override { return !CardClosed; }
    bool CardShowsOtherDataPage() const override;
    void StoreCardEdits() override;
    int CheckCollision(TDataSet& storedRow) override;
    bool StoredRepairChanged(TDataSet& storedRow) override;
    void OwnRepairWriteStored(const QVariantMap& storedValues) override;
    int AskRowConflict(const TRowConflict& conflict) override;
    bool CardRepairerKey(QVariant& key) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveRepairCardSteps(bool post, bool close, int step, int& progress);
    void loadCard();
    void closeCard(TMainPage* newPage, bool& returnToCard);
    // Rows a sub-page keeps until they are stored (money of a printed receipt); false when one
    // could not be stored.
    bool storeHeldRows();
    // The pending rows and the repair posted while the card is shown; false when a write failed
    // and kept its row. A row a rule refuses lets the card go as it always did, its save ending
    // there (m_saveRefusedOnLeave).
    bool storePendingRows();
    void buildCard();
    void buildHeader(QWidget* parent);
    void buildClientBox(QWidget* parent);
    void buildDeviceBox(QWidget* parent);
    void buildPages(QWidget* parent);
    void buildBottom(QWidget* parent);
    void createCellEditors();
    // What the card offers other windows through the command registry.
    void provideServices();
    void connectDataModule();
    void setClientHandlers(bool bound);
    void setModelHintHandlers(bool bound);
    bool cardShown() const;
    QList<TDataSet*> detailDataSets() const;
    QList<TDataSet*> detailSaveOrder() const;
    // The rows that stay open while a new repair is being saved.
    QList<TDataSet*> repairFollowers() const;

    QList<TCardSubPage*> m_subPages;
    TControlAvialable_Statuses m_lockStates;
    bool m_clientHandlersBound = false;
    bool m_storing = false;
    bool m_storingOnLeave = false;
    bool m_saveRefusedOnLeave = false;
};
