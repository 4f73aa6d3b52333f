#pragma once
// The warehouse page tsTMC ("Склад"), shown with right 20: the list of warehouse documents on
// the left and the chosen document on the right (its header, its rows and its money tab).
//
// The document opens lazily: while the list moves the data module's list events put the page
// on its waiting picture and let go of the document's editors (through the page's bridge);
// 500 ms after the list came to rest the timer opens the rows, the money rows and the totals,
// binds the editors and shapes the page after the document's movement kind. The page answers
// the data module through its one window interface (IWarehouseDocPageBridge), installed while
// the page exists.
//
// warehousepage.cpp builds the page and runs showing, leaving and the deferred opening;
// docshape.cpp shapes the page after the kind, decides what may be changed and marks the
// header's drop-down rows; docrows.cpp drives the rows (goods pickers, discount by sum, last
// prices, the client from the book, rows by barcode). The goods selection, the barcode search,
// the books and the rows from a file are services of other windows (goodsservices.h,
// bookrequest.h): the page names the open document's rows as the rows they fill.
#include "core/dm/bridges.h"
#include "core/ops/goodstarget.h"
#include "core/usrprm.h"
#include "coreui/tablewatch.h"
#include "mainwindow/kit/pagebase.h"

#include <QList>
#include <QVariant>

class QGroupBox;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class TDataSet;
class TDBEdit;
class TDBMemo;
class TDBText;
class TField;
class TTMCDocMoneyPage;
class TwudloColumn;
class TwudloDBDateEdit;
class TwudloDBGrid;
class TwudloDBLookupEdit;
class TwudloPageControl;
class TwudloRxDBGrid;

class TWarehousePage : public TMainPage, public IWarehouseDocPageBridge {
    Q_OBJECT
public:
    explicit TWarehousePage(IMainShell& shell);
    ~TWarehousePage() override;

    // The parts of the warehouse document, posted in this order: the document list, its rows,
    // its money.
    QList<TDataSet*> DocumentParts() const;

    // ---- controls
    TwudloDBGrid* dbgTMCDocLst = nullptr;
    QToolButton *btAddTMCDoc = nullptr, *btDelTMCDoc = nullptr;
    QStackedWidget* nbTMCDoc = nullptr;
    QWidget *nbpTMCDoc = nullptr, *nbpTMCDocWait = nullptr;
    TDBText* dbtTMCDocTtl = nullptr;
    TwudloPageControl* pcTMCDoc = nullptr;
    QWidget* tsTMCDoc = nullptr;
    TTMCDocMoneyPage* tsTMCDocMny = nullptr;
    TwudloDBDateEdit* deDocDt = nullptr;
    TDBEdit* dbeDocN = nullptr;
    QGroupBox* gbTMCNts = nullptr;
    TDBMemo* dbmTMCNts = nullptr;
    QLabel* lbCurRate = nullptr;
    TDBEdit* dbeCurRate = nullptr;
    TwudloDBLookupEdit* lcbSth = nullptr;
    QGroupBox* gbOpr = nullptr;
    TwudloDBLookupEdit *lcbSthMvTp = nullptr, *lcbLnk = nullptr;
    TwudloDBLookupEdit* leTMCClnt = nullptr;
    QToolButton* btTMCClntFromHB = nullptr;
    QStackedWidget* nbTMCDocTbl = nullptr;
    QWidget *nbpTMCDocTbl = nullptr, *nbpTMCDocTblHide = nullptr;
    TwudloRxDBGrid* dbgTMCDocTbl = nullptr;
    QToolButton *btAddTMCMv = nullptr, *btDelTMCMv = nullptr, *btCopySumTMCMv = nullptr, *btTMCBC = nullptr, *btLoadTMC = nullptr;
    QTimer* tmrDSDocScroll = nullptr;

    // ---- page state, kept while the program runs
    // The document current when the page was last left (Null before the first visit).
    QVariant LastTMCDocID;
    // The tab of pcTMCDoc the user chose last (pcTMCDoc.Tag).
    int pcTMCDocTag = 0;

    // ---- showing, leaving and the deferred opening
    void tsTMCShow();
    void tsTMCHide();
    void tmrDSDocScrollTimer();
    // ---- the kind and what may be changed (docshape.cpp)
    // byUser: the user picked the kind (the document's warehouse and link fields are rewritten).
    void lcbSthMvTpChange(bool byUser);
    // ---- rows (docrows.cpp)
    void dbgTMCDocTblEditButtonClick();
    void btAddTMCMvClick();
    void btDelTMCMvClick();
    void btCopySumTMCMvClick();
    void btAddTMCDocClick();
    void btDocClick();
    void btTMCClntFromHBClick();
    void deDocDtEnter();
    void SelectDocRowPriceColumn();
    // Rows by barcode (btTMCBC, F10): each code handed over and the one confirmed become rows of
    // the open document (receipts at zero prices, write-offs at the goods' price).
    void btTMCBCClick();
    // Rows from a text file into the open document (btLoadTMC).
    void btLoadTMCClick();
    // The kind of the current document (255 none).
    int DocumentKind() const;
    // The open document's rows, as the goods windows fill them.
    TGoodsTarget DocumentRows() const;

    // ---- the data module's window interface
    bool DocWaitPageShown() const override;
    void ShowDocWaitPage() override;
    void DetachTMCDocCtrls() override;
    void RestartDocOpening() override;
    void ShowMovementKind(int kind) override;
    void ApplyTMCDocEditState() override;
    void EndRowsEditing() override;
    bool MoneyTabVisible() const override;

    // ---- the page
    int ViewRight() const override { return Rights::ViewWarehouse; }
    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    bool CanLeave(const TPageChange& change) override;
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void ApplyUserRights(bool newUser) override;
    void UpdateCommandAvailability() override;
    void PostPendingEdits(int& progress) override;
    bool StorePendingEdits() override;

    // The additional currency's name after a save of the settings: the purchase price's title
    // and the rate's label take it.
    void ApplyCurrencyName();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList(QWidget* parent);
    void buildHeader(QWidget* parent);
    void buildRows(QWidget* parent);
    void wireLookups();
    void setKindKey(const QVariant& kind);
    // The drop-down rows of the header (docshape.cpp).
    bool kindRowAllowed(TDataSet& kinds);
    bool warehouseRowAllowed(TDataSet& warehouses);
    bool linkRowAllowed(TDataSet& links);
    TwudloColumn* rowColumn(const char* field) const;
    bool pageShown() const;

    bool m_settingKind = false;  // the program sets the kind editor: no change handler
    // The open document's rows may be changed, and loaded from a file (ApplyTMCDocEditState).
    bool m_rowsEditable = false;
    bool m_rowsLoadable = false;
    bool m_shown = false;  // between entering the page and leaving it
    int m_topRowWanted = -1;  // the list's top row once the page has positioned it
    TTableWatch* m_documentsWatch = nullptr;  // documents and rows this copy wrote elsewhere
};
