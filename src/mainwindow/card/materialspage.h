#pragma once
// The card's materials sub-page tsDvcTMC ("Материалы"): the goods used on the repair, the rows
// of the repair's own write-off documents (one per warehouse). Rows are added, changed and
// deleted through the tool bar and the grid's cell buttons; a row links to one of the repair's
// works through the menu pmLnkWrkMat; its flags are edited in the flag popup. The rules of the
// rows (stock, totals, stamps, calculated fields) are the data module's.
#include "mainwindow/card/cardsubpage.h"
#include "mainwindow/kit/bookrequest.h"
#include "platform/currency.h"

#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TGridColumnButton;
class TwudloDBGrid;

class TCardMaterialsPage : public TCardSubPage {
    Q_OBJECT
public:
    // books: the card's reference-book picker (the goods tree book).
    explicit TCardMaterialsPage(const TCardBookPicker& books, QWidget* parent = nullptr);

    QWidget* tblDvcTMC = nullptr;
    QToolButton *btAddTMC = nullptr, *btEdtTMC = nullptr, *btRprTMCBC = nullptr, *btDelTMC = nullptr;
    TwudloDBGrid* dbgTMC = nullptr;
    QMenu* pmLnkWrkMat = nullptr;
    QAction* miLnkWrkMatCancel = nullptr;
    // The cell buttons of the name, the amount and the work link.
    TGridColumnButton *GoodsButton = nullptr, *AmountButton = nullptr, *LinkButton = nullptr;

    // Adds a material found by its barcode (F10 and btRprTMCBC); installed with the materials'
    // commands, until then the button stays disabled.
    std::function<void()> AddRepairMaterialByBarcode;
    // The goods selection for the row's goods: goods, warehouse (changeable), quantity and price
    // in and out; goods picked while it stays open are added with AddPickedGoods. 1 when
    // confirmed. Installed with the goods selection window.
    std::function<int(int& goods, int& warehouse, double& quantity, Currency& price)> SelectGoods;
    // The work-to-material link dialog for a work row and a material row; installed with it.
    std::function<int(const QVariant& workKey, const QVariant& materialKey)> LinkWorkMaterial;

    void tsDvcTMCShow();
    void tsDvcTMCHide();
    void btAddTMCClick();
    void btEdtTMCClick();
    void btDelTMCClick();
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
    const TCardBookPicker& m_books;
    // Shows the link menu at the mouse cursor (a menu item's click runs while it is open).
    void popupLinkMenu();
};
