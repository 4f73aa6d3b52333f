#pragma once
// The shop page tsShop ("Магазин"): the goods in stock above (narrowed by a goods-folder tree, a
// name filter, a warehouse or the analogues window's group), the basket below, and the sale that
// turns the basket into a shop document, its write-off documents and one money row taken by the
// cashier's dialog. A sale whose money is not taken is undone (the basket kept for another try)
// or left owed, as the cashier answers; owed sales are named above the basket.
//
// shoppage.cpp builds the page, shows and leaves it and queries the stock; shoptree.cpp keeps the
// folder tree; shopbasket.cpp fills the basket from the stock grid, finds goods by barcode and
// runs the sale. The windows the page opens (barcode search, cash posting, analogues, printing)
// are services of other modules (coreui/commands.h): a control of one is disabled until its
// module provides it.
#include "coreui/tablewatch.h"
#include "mainwindow/kit/pagebase.h"

#include <QVariant>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCustomWudloDBGrid;
class TwudloColumn;
class TwudloDBGrid;
struct TGridDrawState;
class TwudloDBLookupEdit;
class TOwedSalesNote;
struct TShopSale;

class TShopPage : public TMainPage {
    Q_OBJECT
public:
    explicit TShopPage(IMainShell& shell);
    ~TShopPage() override;

    // ---- controls
    QGroupBox* gbShopAvl = nullptr;
    QToolButton *btShopRefreshAvl = nullptr, *btShopPrices = nullptr, *btShopFindBC = nullptr;
    QLabel* lbShopFltr = nullptr;
    QLineEdit* edShopFltr = nullptr;
    QToolButton* btShopFltr = nullptr;  // Tag: the name filter is on
    QToolButton* btShopAvlTreeShow = nullptr;
    QCheckBox* cbShopSthFltr = nullptr;
    TwudloDBLookupEdit* lcbShopSthFltr = nullptr;
    QSplitter* splShopAvl = nullptr;
    QTreeWidget* tvShopAvl = nullptr;
    TwudloDBGrid* dbgShopAvl = nullptr;
    QGroupBox* gbBsk = nullptr;
    QToolButton *btShopBsk = nullptr, *btShopBskClear = nullptr, *btShopBskDel = nullptr;
    QCheckBox* cbShop_ShowWrnt = nullptr;
    TwudloDBGrid* dbgShopBsk = nullptr;
    // The sales left owed (their money not taken), named above the basket.
    TOwedSalesNote* lbOwedSales = nullptr;

    // The stock grid's columns (collection indexes).
    enum { ColSth, ColName, ColNotes, ColAvl, ColPrice, ColToBasket, ColAnalogues };

    // ---- state kept while the program runs
    // The folder chosen last (0 the root "all").
    QVariant LastShopFolderID = 0;
    bool NameFilterOn() const { return m_nameFilterOn; }

    // ---- showing and leaving
    void tsShopShow();
    void tsShopHide();
    // ---- the folder tree (shoptree.cpp)
    void BuildShopFolderTree();
    QTreeWidgetItem* FindShopFolderNode(const QVariant& key, bool select);
    QVariant CurrentShopFolder() const;
    void tvShopAvlChange();
    // ---- the stock
    void QueryShopAvailability(bool open);
    void btShopFltrClick();
    // sender: the folder button (a click), the name filter button (the analogue mode), none.
    void btShopAvlTreeShowClick(QObject* sender);
    void btShopRefreshClick();
    void btShopPricesClick();
    // ---- the basket and the sale (shopbasket.cpp)
    void btShopFindBCClick();
    void dbgShopAvlCellClick(int column);
    void btShopBskDelClick();
    void btShopBskClearClick();
    void btShopBskClick();
    // What the analogues window tells the page (coreui/kit/analogues.h): 0 it closed
    // (argument: the close reason, null when the user closed it), 1 its analogue-only switch was
    // clicked, 2 analogues were added or removed.
    void CmptbPrt_ShopCallBack(int kind, const void* argument);

    // ---- the page
    void Entered(TMainPage* previous) override;
    void Left(TMainPage* next) override;
    QWidget* MainControl() const override;
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    void UpdateCommandAvailability() override;
    void PostPendingEdits(int& progress) override;
    bool StorePendingEdits() override;
    // The basket's lines are not stored anywhere until they are sold.
    QString UnstoredWork() const override;
    void RestoreState() override;
    void SaveState() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStock(QWidget* parent);
    void buildBasket(QWidget* parent);
    void setNameFilter(bool on);
    void applyNameFilterLook();
    void setWarehouseFilterChecked(bool checked);
    void appendShopFolders(QTreeWidgetItem* root);
    QVariant analogueGroup(QString* itemName) const;
    bool locateStockGoods(int goods);
    void selectStockRowsOf(int goods);
    void addToBasket();
    void openBasketQuantity();
    // The sale is written: its money is taken, or it is undone or left owed as the cashier says.
    void takeSaleMoney(const TShopSale& sale);
    void drawStockCell(TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, int dataCol, TwudloColumn& column,
                       const TGridDrawState& state);
    int treeScrollPosition() const;
    void restoreTreeScrollPosition(int position);

    bool m_nameFilterOn = false;
    bool m_shown = false;
    bool m_inAnalogueMode = false;
    bool m_warehouseCheckedBeforeAnalogues = false;  // the check box's state kept meanwhile
    bool m_suspendChanges = false;  // the program sets the filters: no re-query
    TTableWatch* m_stockWatch = nullptr;  // goods and their movements written elsewhere
};
