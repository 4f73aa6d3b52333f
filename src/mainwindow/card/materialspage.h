#pragma once
// The card's materials sub-page tsDvcTMC ("Материалы"): the goods used on the repair, the rows
// of the repair's own write-off documents (one per warehouse). Rows are added, changed and
// deleted through the tool bar and the grid's cell buttons; a row links to one of the repair's
// works through the menu pmLnkWrkMat; its flags are edited in the flag popup. The rules of the
// rows (stock, totals, stamps, calculated fields) are the data module's. The goods selection,
// the barcode search and the link dialog are services of their windows (goodsservices.h,
// cardservices.h): the page names the repair's materials as the rows they fill.
#include "core/ops/goodstarget.h"
#include "coreui/bookrequest.h"
#include "mainwindow/card/cardsubpage.h"
#include "platform/currency.h"

#include <QVariant>

class QAction;
class QMenu;
class QToolButton;
class TGridColumnButton;
class TwudloDBGrid;

class TCardMaterialsPage : public TCardSubPage {
    Q_OBJECT
public:
    explicit TCardMaterialsPage(QWidget* parent = nullptr);

    QWidget* tblDvcTMC = nullptr;
    QToolButton *btAddTMC = nullptr, *btEdtTMC = nullptr, *btRprTMCBC = nullptr, *btDelTMC = nullptr;
    TwudloDBGrid* dbgTMC = nullptr;
    QMenu* pmLnkWrkMat = nullptr;
    QAction* miLnkWrkMatCancel = nullptr;
    // The cell buttons of the name, the amount and the work link.
    TGridColumnButton *GoodsButton = nullptr, *AmountButton = nullptr, *LinkButton = nullptr;

    // The open repair's materials, as the goods windows fill them.
    static TGoodsTarget RepairMaterials();
    // The barcode search is there (the button stays disabled while it is not).
    static bool BarcodeSearchAvailable();

    void tsDvcTMCShow();
    void tsDvcTMCHide();
    void btAddTMCClick();
    void btEdtTMCClick();
    void btDelTMCClick();
    // A material by its barcode (F10 and btRprTMCBC): with the goods selection switched off and
    // a default warehouse set, each code handed over and the one confirmed become materials
    // from that warehouse at its price; otherwise the confirmed goods start a new row whose
    // warehouse and price the goods selection asks for.
    void btRprTMCBCClick();
    // A new material of the goods (found by its barcode): the row appended with them, its
    // warehouse and price chosen as for any new material.
    void AddMaterialOfGoods(int goods);
    void dbgTMCEditButtonClick();
    void dbgTMCCellClick(int columnIndex);
    void miLnkWrkMatClick(QAction* item);
    // Rebuilds the items of pmLnkWrkMat after its first two from the repair's works.
    void BuildLinkMenu();

    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
    QList<TDataSet*> DetailDataSets() const override;
    void AttachControls() override;
    void DetachControls() override;
    void Leaving() override;
    void ApplyUserRights() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The name cell's edit button: the goods of the row chosen and the row put into the
    // repair's document of their warehouse.
    void pickGoods();
    // Shows the link menu at the mouse cursor (a menu item's click runs while it is open).
    void popupLinkMenu();
};
