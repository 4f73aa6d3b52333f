/*
 * The materials sub-page binds the grid dbgTMC to the repair's material rows and edits them
 * through the tool bar, the grid's cell buttons and the work-link menu. Most edits first put the
 * current row into insert or edit, then run dbgTMCEditButtonClick. That handler dispatches on the
 * selected column to the goods choice, the link menu or the discount-by-sum dialog. Data-module
 * errors go through RunShowingErrors. Its false result, or a row left in browse state, means the
 * change was refused, and a refused new row is cancelled so no blank row remains. Goods and
 * barcode windows are reached only through the Commands() services.
 */
#include "mainwindow/card/materialspage.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/ops/repairmaterialdoc.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/cardservices.h"
#include "coreui/discountbysum.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/goodsbook.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/flagcells.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/pagebase.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {
// The grid's columns, in their order.
enum MaterialColumn {
    // The values are grid column indexes; SetSelectedIndex and the edit-button dispatch compare
    // against them, so they must match the order of the AddCardColumn calls below.
    colArt = 0,
    colName = 1,
    colPrice = 2,
    colQnt = 3,
    colDsc = 4,
    colAmount = 5,
    colDoc = 6,
    colWork = 7,
    colNotes = 8,
    colFlags = 9,
    colLog = 10,
};
// The picture of a work in the link menu.
const int WorkImage = 16;

// It dereferences DMRepairMaterials, so callers check materialsEmpty or the module first.
TDataSet& materials() { return DMRepairMaterials->qrDvc_TMCMv; }
// True also when the module is missing. The null check comes first so materials() is never reached
// then.
bool materialsEmpty() { return !DMRepairMaterials || !materials().Active() || materials().IsEmpty(); }
}  // namespace

TGoodsTarget TCardMaterialsPage::RepairMaterials()
{
    // Without either module an empty target is returned.
    if (!DMRepairMaterials || !DMRepairs)
        return {};
    return RepairMaterialsTarget(DMRepairs->qrDvc, DMRepairMaterials->qrDvc_TMCDoc, DMRepairMaterials->qrDvc_TMCMv);
}

bool TCardMaterialsPage::BarcodeSearchAvailable()
{
    // Both services are required, one for each branch of btRprTMCBCClick.
    return Commands().Has(Services::ScanGoodsIntoRows) && Commands().Has(Services::ScanGoodsKey);
}

TCardMaterialsPage::TCardMaterialsPage(QWidget* parent)
    : TCardSubPage(QStringLiteral("tsDvcTMC"), QStringLiteral("Материалы"), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    btAddTMC = CardToolButton(this, "btAddTMC", QStringLiteral("Добавить"), QStringLiteral("Добавить материал ..."));
    btEdtTMC = CardToolButton(this, "btEdtTMC", QStringLiteral("Изменить"), QStringLiteral("Редактировать строку..."));
    btRprTMCBC = CardToolButton(this, "btRprTMCBC", QStringLiteral("Штрих-код"),
                                QStringLiteral("Добавить позицию по штрих-коду... (F10)"));
    btDelTMC = CardToolButton(this, "btDelTMC", QStringLiteral("Удалить"), QStringLiteral("Удалить материал..."));
    tblDvcTMC = Named(new QWidget(this), "tblDvcTMC");
    auto* bar = new QHBoxLayout(tblDvcTMC);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    for (QToolButton* b : {btAddTMC, btEdtTMC, btRprTMCBC, btDelTMC}) {
        b->setParent(tblDvcTMC);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    connect(btAddTMC, &QToolButton::clicked, this, [this] { btAddTMCClick(); });
    connect(btEdtTMC, &QToolButton::clicked, this, [this] { btEdtTMCClick(); });
    connect(btRprTMCBC, &QToolButton::clicked, this, [this] { btRprTMCBCClick(); });
    connect(btDelTMC, &QToolButton::clicked, this, [this] { btDelTMCClick(); });

    dbgTMC = CardGrid(this, "dbgTMC");
    dbgTMC->setAccessibleName(QStringLiteral("Материалы"));
    dbgTMC->PostOnEnterPress = true;
    AddCardColumn(*dbgTMC, QStringLiteral("luTMCArt"), QStringLiteral("Артикул"), 90, true);
    AddCardColumn(*dbgTMC, QStringLiteral("luTMCNm"), QStringLiteral("Наименование"), 300);
    AddCardColumn(*dbgTMC, QStringLiteral("PrcOut"), QStringLiteral("Цена"), 90);
    AddCardColumn(*dbgTMC, QStringLiteral("Qnt"), QStringLiteral("Кол-во"), 64);
    AddCardColumn(*dbgTMC, QStringLiteral("Dsc"), QStringLiteral("Скидка (%)"), 75);
    AddCardColumn(*dbgTMC, QStringLiteral("clcAmnt"), QStringLiteral("Сумма"), 100);
    AddCardColumn(*dbgTMC, QStringLiteral("clcTMCDoc"), QStringLiteral("Склад"), 200, true);
    AddCardColumn(*dbgTMC, QStringLiteral("clcDvcWrk"), QStringLiteral("Связь с работой"), 200);
    AddCardColumn(*dbgTMC, QStringLiteral("Nts"), QStringLiteral("Примечания"), 200);
    AddCardColumn(*dbgTMC, QStringLiteral("clcFlgs"), QStringLiteral("Признаки"), 70, true);
    AddCardColumn(*dbgTMC, QStringLiteral("clcLog"), QStringLiteral(" "), 200, true);
    ItalicAuditColumn(*dbgTMC);
    // A row the user's warehouse rights do not allow is shown grayed.
    const auto italic = dbgTMC->OnGetCellProps;
    // The previously installed handler, the italic audit column, still runs first; the gray colour
    // is only added on top of it.
    dbgTMC->OnGetCellProps = [italic](TCustomWudloDBGrid& sender, TField* field, QFont& font, QColor& background,
                                      QColor& foreground) {
        italic(sender, field, font, background, foreground);
        TDataSet* ds = sender.DataSet();
        // The empty check keeps the clcAllow lookup away from a dataset with no current row.
        if (ds && !ds->IsEmpty() && !ds->FieldByName(QStringLiteral("clcAllow")).AsBoolean())
            DrawCellGrayed(foreground);
    };
    WireFlagsColumn(*dbgTMC, colPrice);
    // The name, the amount and the work link are changed through their cell buttons.
    auto cellButton = [this](const QString& field, int column) {
        return new TGridColumnButton(*dbgTMC, field, [this, column] {
            SetSelectedIndex(*dbgTMC, column);
            dbgTMCEditButtonClick();
        });
    };
    GoodsButton = cellButton(QStringLiteral("luTMCNm"), colName);
    GoodsButton->setObjectName(QStringLiteral("btTMCSel"));
    AmountButton = cellButton(QStringLiteral("clcAmnt"), colAmount);
    AmountButton->setObjectName(QStringLiteral("btTMCDscBySum"));
    LinkButton = cellButton(QStringLiteral("clcDvcWrk"), colWork);
    LinkButton->setObjectName(QStringLiteral("btLnkWrkMat"));
    connect(dbgTMC, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const TwudloColumn* column = dbgTMC->columnAt(index.column()))
            dbgTMCCellClick(column->Index());
    });

    pmLnkWrkMat = Named(new QMenu(this), "pmLnkWrkMat");
    miLnkWrkMatCancel = pmLnkWrkMat->addAction(QStringLiteral("Без связи с работой"));
    miLnkWrkMatCancel->setObjectName(QStringLiteral("miLnkWrkMatCancel"));
    // Data 0 means no link: miLnkWrkMatClick turns tag 0 into a null value and clears DvcWrk.
    miLnkWrkMatCancel->setData(0);
    // BuildLinkMenu keeps the first two actions, this item and the separator, and rebuilds
    // everything after them.
    pmLnkWrkMat->addSeparator();
    connect(pmLnkWrkMat, &QMenu::triggered, this, [this](QAction* item) { miLnkWrkMatClick(item); });

    layout->addWidget(tblDvcTMC);
    layout->addWidget(dbgTMC, 1);
}

// ---------------------------------------------------------------- showing and leaving

void TCardMaterialsPage::showEvent(QShowEvent* event)
{
    TCardSubPage::showEvent(event);
    // Runs on every show, so the link menu and the rows are current each time the page appears.
    tsDvcTMCShow();
}

void TCardMaterialsPage::tsDvcTMCShow()
{
    if (!DMRepairMaterials || !DMRepairWorks)
        return;
    BuildLinkMenu();
    RunShowingErrors([] {
        // The documents first: the rows show their document's warehouse, number and date.
        RefreshIfActive(DMRepairMaterials->qrDvc_TMCDoc);
        RefreshIfActive(materials());
    });
}

void TCardMaterialsPage::tsDvcTMCHide()
{
    // A pending edit of a material row is posted on leaving, with errors shown to the user.
    if (DMRepairMaterials && materials().Active())
        RunShowingErrors([] { PostIfEditing(materials()); });
}

void TCardMaterialsPage::Leaving() { tsDvcTMCHide(); }

// ---------------------------------------------------------------- the link menu

void TCardMaterialsPage::BuildLinkMenu()
{
    const QList<QAction*> items = pmLnkWrkMat->actions();
    // Starting at index 2 keeps the cancel item and the separator. The removed actions are
    // deleted, so rebuilding does not pile up actions owned by the menu.
    for (int i = 2; i < items.size(); ++i) {
        pmLnkWrkMat->removeAction(items.at(i));
        delete items.at(i);
    }
    TDataSet& works = DMRepairWorks->qrDvcWrk;
    if (!works.Active())
        return;
    // Read row by row without moving the works' cursor.
    const QIcon picture(DMRefBooks ? DMRefBooks->ImgLst.Image(WorkImage) : QPixmap());
    TField& key = works.FieldByName(QStringLiteral("DvcWrkID"));
    TField& name = works.FieldByName(QStringLiteral("luWrkNm"));
    TField& performer = works.FieldByName(QStringLiteral("luPrfm"));
    // One item per work row, labelled "name; performer" and carrying the work's DvcWrkID as its
    // data.
    for (int row = 0; row < works.RecordCount(); ++row) {
        QAction* item = pmLnkWrkMat->addAction(picture, works.RowDisplayText(row, name) + QStringLiteral("; ") +
                                                            works.RowDisplayText(row, performer));
        item->setData(NvlInt(works.RowValue(row, key)));
    }
}

void TCardMaterialsPage::popupLinkMenu() { pmLnkWrkMat->exec(QCursor::pos()); }

void TCardMaterialsPage::miLnkWrkMatClick(QAction* item)
{
    if (!item || materialsEmpty())
        return;
    const int tag = item->data().toInt();
    const QVariant work = tag == 0 ? QVariant() : QVariant(tag);
    TDataSet& ds = materials();
    // Abort inside the lambda makes RunShowingErrors return false, so linked is false whenever the
    // rules refused the edit.
    const bool linked = RunShowingErrors([&] {
        ds.Edit();
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            Abort();  // the rules refused the change
        if (IsNullValue(work))
            ds.FieldByName(QStringLiteral("DvcWrk")).Clear();
        else
            ds.FieldByName(QStringLiteral("DvcWrk")).SetValue(work);
    });
    SetSelectedIndex(*dbgTMC, colPrice);
    const auto link = Commands().Find(Services::LinkWorkMaterial);
    // The link dialog opens only when the setting asks for it, the edit succeeded, a work is
    // actually linked (not the cancel item) and the service exists.
    if (linked && Cfg().cbQuerySumWhenLinkWrkTMC && !ds.FieldByName(QStringLiteral("DvcWrk")).IsNull() && link) {
        // The dialog stores the link first; a refusal is shown like any command's.
        RunShowingErrors(
            [&] { link(ds.FieldByName(QStringLiteral("DvcWrk")).Value(), ds.FieldByName(QStringLiteral("TMCMvID")).Value()); });
        SetSelectedIndex(*dbgTMC, colPrice);  // the grid was read again meanwhile
    }
}

// ---------------------------------------------------------------- buttons

void TCardMaterialsPage::btAddTMCClick()
{
    if (!DMRepairMaterials)
        return;
    // Append may leave the dataset outside insert state without an exception, so the state is
    // checked too.
    if (!RunShowingErrors([] { materials().Append(); }) || materials().State() != dsInsert)
        return;
    // Selecting the name column makes the edit handler open the goods choice at once for the new
    // row.
    SetSelectedIndex(*dbgTMC, colName);
    dbgTMCEditButtonClick();
    dbgTMC->setFocus();
}

void TCardMaterialsPage::btEdtTMCClick()
{
    if (materialsEmpty())
        return;
    SetSelectedIndex(*dbgTMC, colPrice);
    // Browse state after Edit means the rules refused the change without raising an error.
    if (!RunShowingErrors([] { materials().Edit(); }) || materials().State() == dsBrowse)
        return;
    dbgTMC->SetEditorMode(true);
    dbgTMC->setFocus();
}

void TCardMaterialsPage::btDelTMCClick()
{
    if (!materialsEmpty())
        RunShowingErrors([] { materials().Delete(); });
}

void TCardMaterialsPage::btRprTMCBCClick()
{
    // The check of the button's enabled state also blocks F10 while ApplyUserRights keeps the
    // button disabled.
    if (!DMWarehouse || !btRprTMCBC->isEnabled() || !BarcodeSearchAvailable())
        return;
    RunShowingErrors([this] {
        TBarcodeScan scan;
        scan.anchor = this;
        scan.place = TBarcodeSearchPlace::AnchorWindowCorner;
        // 0 means no default warehouse is set; the first branch then is not taken.
        const int warehouse = NvlInt(Cfg().lcbDfltSth);
        // With the selection form off and a default warehouse set, each scanned code is put
        // straight into the repair's rows from that warehouse.
        if (Cfg().cbNotUseTMCSelForm && warehouse != 0) {
            scan.target = RepairMaterials();
            scan.warehouse = warehouse;
            Commands().Find(Services::ScanGoodsIntoRows)(scan);
        } else {
            const int goods = Commands().Find(Services::ScanGoodsKey)(scan);
            // 0 means nothing was confirmed, so no row is added.
            if (goods != 0)
                AddMaterialOfGoods(goods);
        }
    });
    dbgTMC->setFocus();
}

void TCardMaterialsPage::AddMaterialOfGoods(int goods)
{
    // Non-positive goods keys are ignored.
    if (!DMRepairMaterials || goods <= 0)
        return;
    const bool appended = RunShowingErrors([goods] {
        materials().Append();
        // The goods are written only when the append actually left a row in insert state.
        if (materials().State() == dsInsert)
            materials().FieldByName(QStringLiteral("TMC")).SetValue(goods);
    });
    if (!appended || materials().State() != dsInsert)
        return;
    SetSelectedIndex(*dbgTMC, colName);
    dbgTMCEditButtonClick();
}

bool TCardMaterialsPage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    // Only F10 is handled; it runs the same path as the barcode button.
    return RunKeyCommand(key, Qt::Key_F10, [this] { btRprTMCBCClick(); });
}

// ---------------------------------------------------------------- the grid

void TCardMaterialsPage::dbgTMCEditButtonClick()
{
    if (materialsEmpty())
        return;
    TDataSet& ds = materials();
    // A row being inserted is already editable. Any other row must reach dsEdit, or the click
    // stops.
    if (ds.State() != dsInsert) {
        if (!RunShowingErrors([&ds] { ds.Edit(); }) || ds.State() != dsEdit)
            return;  // the rules refused the change
    }
    switch (SelectedIndex(*dbgTMC)) {
    case colName:
        pickGoods();
        break;
    case colWork:
        popupLinkMenu();
        break;
    case colAmount:
        // The discount is derived from a wished-for amount through the Dsc, clcAmnt, PrcOut and
        // Qnt fields. Afterwards the discount column is selected with its editor open.
        RunShowingErrors([&ds] {
            AskDiscountBySum(ds.FieldByName(QStringLiteral("Dsc")), ds.FieldByName(QStringLiteral("clcAmnt")),
                             ds.FieldByName(QStringLiteral("PrcOut")), ds.FieldByName(QStringLiteral("Qnt")));
        });
        SetSelectedIndex(*dbgTMC, colDsc);
        dbgTMC->SetEditorMode(true);
        break;
    default:
        break;
    }
}

void TCardMaterialsPage::pickGoods()
{
    TDataSet& ds = materials();
    const bool inserting = ds.State() == dsInsert;
    // An existing row the user's warehouse rights do not allow is not changed. A Tag of 0, the
    // same test ApplyUserRights uses to disable adding, also stops the choice.
    if ((!inserting && !ds.FieldByName(QStringLiteral("clcAllow")).AsBoolean()) || materialsEmpty() || ds.Tag == 0)
        return;
    RunShowingErrors([] {
        // The repair's documents must be open, because the chosen goods are put into the document
        // of their warehouse.
        if (!DMRepairMaterials->qrDvc_TMCDoc.Active())
            DMRepairMaterials->qrDvc_TMCDoc.Open();
    });
    int warehouse = NvlInt(ds.FieldByName(QStringLiteral("clcSthID")).Value());
    // A row with goods starts the choice from its goods, price and quantity. A new row has TMC
    // null, so it starts at goods 0, price zero and quantity 1.
    const bool hasGoods = NvlInt(ds.FieldByName(QStringLiteral("TMC")).Value()) > 0;
    int goods = hasGoods ? NvlInt(ds.FieldByName(QStringLiteral("TMC")).Value()) : 0;
    Currency price = hasGoods ? NvlCurr(ds.FieldByName(QStringLiteral("PrcOut")).Value()) : Currency();
    double quantity = hasGoods ? NvlFloat(ds.FieldByName(QStringLiteral("Qnt")).Value()) : 1;
    const int defaultWarehouse = NvlInt(Cfg().lcbDfltSth);
    const TGoodsTarget target = RepairMaterials();
    // The goods book is used only for a new row, with the selection form switched off, a default
    // warehouse set and the books available.
    if (Cfg().cbNotUseTMCSelForm && defaultWarehouse != 0 && inserting && BooksAvailable()) {
        // The goods tree book; goods picked while it stays open are added at once.
        TCardBookRequest request = GoodsBookRequest(goods);
        // Goods picked while the book stays open are added to the repair's rows at once through
        // the target.
        request.pick = [target](const QVariant& key) { RunShowingErrors([&] { PickForGridRow(target, key); }); };
        // When nothing is chosen, goods stays 0 for a new row and the check further down cancels
        // it.
        const int chosen = NvlInt(PickFromBook(request));
        if (chosen > 0) {
            goods = chosen;
            warehouse = defaultWarehouse;
            quantity = 1;
            const TWaitScope wait(frm_main::rs015);
            // A chosen item always gets quantity 1 and the default warehouse. Its price is read
            // from that warehouse's stock under a wait cursor.
            RunShowingErrors([&] { price = AvailablePrice(defaultWarehouse, goods); });
        }
    } else {
        const auto select = Commands().Find(Services::SelectGoods);
        if (!select) {
            // A new row is cancelled when there is no selection service.
            if (ds.State() == dsInsert)
                ds.Cancel();  // nothing to choose with: no blank row stays behind
            return;
        }
        // The warehouse may be changed; goods added while the window stays open go into the
        // repair's materials.
        TGoodsSelection selection{goods, warehouse, quantity, price, nullptr, true, target};
        const int result = select(selection);
        // The selection's values are read back before the result is checked, but are only used
        // when the result is 1.
        goods = selection.goods;
        warehouse = selection.warehouse;
        quantity = selection.quantity;
        price = selection.price;
        if (result != 1) {
            if (ds.State() == dsInsert)
                ds.Cancel();
            return;
        }
        // The card was left while the window stayed open (its rows were put away): goods for a
        // new row go into the repair's materials as goods added there; the row that was picked
        // for is stored as it was.
        if (!ds.Active()) {
            if (inserting)
                RunShowingErrors([&] { AddPickedGoods(target, warehouse, goods, price, quantity); });
            return;
        }
    }
    // Goods added while the window stayed open took the place of the row being added.
    if (inserting && ds.State() != dsInsert)
        return;
    if (goods <= 0) {
        // No goods means the insert or edit is dropped.
        ds.Cancel();
        return;
    }
    // On failure only a new row is cancelled. An edited row stays in edit.
    if (!RunShowingErrors([&] { PutMaterialIntoRepairDoc(target, warehouse, goods, price, quantity); })) {
        if (ds.State() == dsInsert)
            ds.Cancel();  // no blank row stays behind
        return;
    }
    SetSelectedIndex(*dbgTMC, colPrice);
}

void TCardMaterialsPage::dbgTMCCellClick(int columnIndex)
{
    if (columnIndex == colWork && !materialsEmpty()) {
        // On a row being inserted, a click on the work cell opens the link menu at once. Other
        // rows only get the editor.
        if (materials().State() == dsInsert)
            dbgTMCEditButtonClick();
        else
            dbgTMC->SetEditorMode(true);
    }
}

// ---------------------------------------------------------------- the page

QList<TDataSet*> TCardMaterialsPage::DetailDataSets() const
{
    if (!DMRepairMaterials)
        return {};
    // The documents come first, the same order tsDvcTMCShow refreshes them in.
    return {&DMRepairMaterials->qrDvc_TMCDoc, &DMRepairMaterials->qrDvc_TMCMv};
}

void TCardMaterialsPage::AttachControls()
{
    // Without the module the grid is left unbound.
    dbgTMC->SetDataSource(DMRepairMaterials ? &DMRepairMaterials->dsDvc_TMCMv : nullptr);
}

void TCardMaterialsPage::DetachControls() { dbgTMC->SetDataSource(nullptr); }

void TCardMaterialsPage::ApplyUserRights()
{
    // The buttons follow the window's table of rights (rightsgate.cpp); a material is added only
    // while some warehouse allows the user write-offs to repairs, and by barcode only while the
    // barcode search is there.
    if (!DMRepairMaterials || materials().Tag == 0)
        btAddTMC->setEnabled(false);
    if (!BarcodeSearchAvailable())
        btRprTMCBC->setEnabled(false);
}
