/*
 * Builds the shop page as two halves of a vertical splitter, the stock group above and the basket
 * below, and routes each control's signal through RunShowingErrors to a page handler. tsShopShow
 * applies the default warehouse, opens the stock query filtered to rows in stock, creates the
 * basket when it is not active and rebuilds the folder tree; tsShopHide closes both datasets and
 * the analogues window. QueryShopAvailability reads the filter controls into a TShopStockAsk,
 * turns it into query parameters with ShopStockParams and reopens the stock when asked.
 * m_suspendChanges is raised while the code itself sets filter controls, so their change signals
 * skip the re-query, and m_shown keeps those signals quiet while the page is not shown.
 */
#include "mainwindow/shop/shoppage.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/availability.h"
#include "core/cfgsettings.h"
#include "core/dm/refbooks.h"
#include "core/dm/shop.h"
#include "core/dm/warehouse.h"
#include "core/frm_main_rs.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/documentservices.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/analogues.h"
#include "coreui/kit/pagehelpers.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/flowlayout.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/owedsales.h"
#include "mainwindow/shop/shop_rs.h"
#include "mainwindow/shop/shopfilter.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/ini/inifile.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// UnstoredWork replaces the "%d" in this text with the basket's record count.
VLBRK_RESOURCESTRING(frm_shop_basket, rs001, "В корзине магазина остались непроданные товары: %d.")

namespace {

// RestoreState and SaveState keep the folder-tree and warranty check boxes under this settings
// section between runs.
const QString ShopSection = QStringLiteral("Shop");
// These are indexes into DMRefBooks' image list, read through stockIcon.
constexpr int NameFilterOffImage = 68;
constexpr int NameFilterOnImage = 69;
constexpr int FolderImage = 77;
constexpr int RefreshImage = 82;
// The close reason the page hands the analogues window when it is left: the call-back then
// knows the user did not close the window.
const char ShopPageLeft = 0;

// This gives an empty icon when DMRefBooks is not created, so the page can still be built without
// it.
QIcon stockIcon(int number) { return DMRefBooks ? QIcon(DMRefBooks->ImgLst.Image(number)) : QIcon(); }

// When no hint is given, the button's text also serves as its hint.
QToolButton* barButton(QWidget* parent, const char* name, const QString& text, const QString& hint = QString())
{
    auto* button = CardToolButton(parent, name, text, hint.isEmpty() ? text : hint);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The stretch factors 3 and 2 give the stock about three fifths of the height that the splitter
// adds or loses on resize.
TShopPage::TShopPage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsShop"), QStringLiteral("Магазин"))
{
    auto* layout = new QVBoxLayout(this);
    auto* halves = Named(new QSplitter(Qt::Vertical, this), "splShop");
    // Neither half can be dragged down to nothing.
    halves->setChildrenCollapsible(false);
    buildStock(halves);
    buildBasket(halves);
    halves->setStretchFactor(0, 3);
    halves->setStretchFactor(1, 2);
    layout->addWidget(halves);

    // Goods moved by this copy elsewhere (a warehouse document, a repair) change the stock.
    m_stockWatch = new TTableWatch(this, {QStringLiteral("TMCMv"), QStringLiteral("TMCDoc"), QStringLiteral("TMC")},
                                   [this](const TChangeNotices&) {
                                       // The re-query runs only while the page is shown and the
                                       // stock is open. A hidden page reads fresh stock on its
                                       // next tsShopShow anyway.
                                       if (m_shown && DMShop && DMShop->qrShopAvl.Active())
                                           RunShowingErrors([this] { QueryShopAvailability(true); });
                                   });

    // The barcode search of this page (F10 too) while the search window is there and the filters
    // may be changed.
    TCommandSpec findByBarcode;
    findByBarcode.run = [this] { RunShowingErrors([this] { btShopFindBCClick(); }); };
    // The command needs the scan service to be registered and is off in the analogue mode.
    // QueryShopAvailability calls Commands().Update() on every query, so this condition is checked
    // again whenever the mode changes.
    findByBarcode.enabled = [this] { return Commands().Has(Services::ScanGoodsKey) && !m_inAnalogueMode; };
    Commands().Register(QStringLiteral("btShopFindBC"), findByBarcode, this);
    Commands().Bind(btShopFindBC, QStringLiteral("btShopFindBC"));
}

TShopPage::~TShopPage() = default;

void TShopPage::buildStock(QWidget* parent)
{
    gbShopAvl = Named(new QGroupBox(frm_main::rs106, parent), "gbShopAvl");
    auto* layout = new QVBoxLayout(gbShopAvl);
    btShopRefreshAvl = barButton(gbShopAvl, "btShopRefreshAvl", QStringLiteral("Обновить наличие"));
    btShopRefreshAvl->setIcon(stockIcon(RefreshImage));
    btShopPrices = barButton(gbShopAvl, "btShopPrices", QStringLiteral("Прайс лист"));
    btShopFindBC =
        barButton(gbShopAvl, "btShopFindBC", QStringLiteral("Найти по штрих-коду"), QStringLiteral("Найти по штрих-коду (F10)"));
    edShopFltr = Named(new QLineEdit(gbShopAvl), "edShopFltr");
    edShopFltr->setMinimumWidth(160);
    lbShopFltr = LabelFor(gbShopAvl, "lbShopFltr", QStringLiteral("&Фильтр по наименованию:"), edShopFltr);
    btShopFltr = barButton(gbShopAvl, "btShopFltr", QString(), QStringLiteral("Фильтр по наименованию"));
    btShopFltr->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btShopFltr->setIcon(stockIcon(NameFilterOffImage));
    btShopAvlTreeShow = barButton(gbShopAvl, "btShopAvlTreeShow", QStringLiteral("Фильтр по папкам"));
    btShopAvlTreeShow->setCheckable(true);
    btShopAvlTreeShow->setIcon(stockIcon(FolderImage));
    cbShopSthFltr = Named(new QCheckBox(QStringLiteral("&Склад:"), gbShopAvl), "cbShopSthFltr");
    // The lookup shows SthNm and keys on SthID. Values come only from the list, with no typing.
    lcbShopSthFltr = CardLookupEdit(gbShopAvl, "lcbShopSthFltr", "SthNm", "SthID");
    lcbShopSthFltr->SetOnlyFromListValues(true);
    lcbShopSthFltr->SetDirectInput(false);
    lcbShopSthFltr->setAccessibleName(QStringLiteral("Склад"));
    lcbShopSthFltr->setMinimumWidth(140);
    if (DMWarehouse)
        lcbShopSthFltr->SetLookupSource(&DMWarehouse->dsSth);
    // The tool bar wraps in a narrow window; each label stays with its field.
    auto* tools = Named(new QWidget(gbShopAvl), "pnShopAvlTools");
    auto* flow = new FlowLayout(tools, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each group is one row widget, so FlowLayout wraps it as a unit. The stretched widget takes
    // that row's spare width.
    const auto group = [tools](std::initializer_list<QWidget*> widgets, QWidget* stretched) {
        auto* box = new QWidget(tools);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* widget : widgets)
            row->addWidget(widget, widget == stretched ? 1 : 0);
        return box;
    };
    flow->addWidget(group({btShopRefreshAvl, btShopPrices, btShopFindBC}, nullptr));
    flow->addWidget(group({lbShopFltr, edShopFltr, btShopFltr}, edShopFltr));
    flow->addWidget(btShopAvlTreeShow);
    flow->addWidget(group({cbShopSthFltr, lcbShopSthFltr}, lcbShopSthFltr));
    layout->addWidget(tools);

    splShopAvl = Named(new QSplitter(Qt::Horizontal, gbShopAvl), "splShopAvl");
    tvShopAvl = Named(new QTreeWidget(splShopAvl), "tvShopAvl");
    tvShopAvl->setHeaderHidden(true);
    tvShopAvl->setAccessibleName(QStringLiteral("Папки товаров"));
    // The tree starts hidden. btShopAvlTreeShowClick shows it only while the folder button is both
    // checked and enabled.
    tvShopAvl->hide();
    dbgShopAvl = Named(new TwudloDBGrid(splShopAvl), "dbgShopAvl");
    dbgShopAvl->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect |
                           dgAlwaysShowSelection | dgMultiselect | dgDisableInsert | dgDisableDelete);
    dbgShopAvl->SetReadOnly(true);
    dbgShopAvl->setMouseTracking(true);
    // On resize the grid takes the added width while the tree keeps its own; 200 and 800 are only
    // the starting widths.
    splShopAvl->setStretchFactor(1, 1);
    splShopAvl->setSizes({200, 800});
    layout->addWidget(splShopAvl, 1);

    // The columns are added in the order of the enum: SthNm is ColSth (0), the fieldless column is
    // ColToBasket (5) and Cmptb is ColAnalogues (6). Inserting a column here shifts those indexes.
    TwudloDBGridColumns& columns = dbgShopAvl->Columns();
    columns.Add(QStringLiteral("SthNm"), QStringLiteral("Склад"), 110);
    columns.Add(QStringLiteral("TMCNm"), QStringLiteral("Наименование"), 300);
    columns.Add(QStringLiteral("TMCDsc"), QStringLiteral("Примечания"), 200);
    columns.Add(QStringLiteral("Avl"), QStringLiteral("Кол-во"), 60);
    columns.Add(QStringLiteral("Prc"), QStringLiteral("Цена"), 80);
    // This column has no field: drawStockCell paints it, and a click or Enter on a row acts on it
    // as ColToBasket.
    TwudloColumn& toBasket = columns.Add();
    toBasket.SetTitle(QStringLiteral("В корзину"));
    toBasket.SetWidth(80);
    columns.Add(QStringLiteral("Cmptb"), QStringLiteral("Аналоги"), 75);
    if (DMShop)
        dbgShopAvl->SetDataSource(new TDataSource(&DMShop->qrShopAvl, this));
    dbgShopAvl->OnDrawColumnCell = [this](TCustomWudloDBGrid& grid, QPainter& canvas, const QRect& rect, int dataCol,
                                          TwudloColumn& column, const TGridDrawState& state) {
        drawStockCell(grid, canvas, rect, dataCol, column, state);
    };
    // The analogue column shows no value of its own: its picture stands for the group.
    dbgShopAvl->OnCellValueShown = [](TCustomWudloDBGrid&, TField* field, bool& shown) {
        if (field && field->FieldName() == QLatin1String("Cmptb"))
            shown = false;
    };
    // The viewport filter receives mouse moves for the cursor, and the grid filter receives key
    // presses for Enter.
    dbgShopAvl->viewport()->installEventFilter(this);
    dbgShopAvl->installEventFilter(this);

    // The model column is mapped to the collection column, whose Index is what the handler
    // compares with the enum.
    connect(dbgShopAvl, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (const TwudloColumn* column = dbgShopAvl->columnAt(index.column()))
            RunShowingErrors([this, column] { dbgShopAvlCellClick(column->Index()); });
    });
    connect(btShopRefreshAvl, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopRefreshClick(); }); });
    connect(btShopPrices, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopPricesClick(); }); });
    connect(btShopFltr, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopFltrClick(); }); });
    connect(btShopAvlTreeShow, &QToolButton::clicked, this,
            [this] { RunShowingErrors([this] { btShopAvlTreeShowClick(btShopAvlTreeShow); }); });
    // A toggle made by the code (m_suspendChanges) or while the page is hidden does not query.
    connect(cbShopSthFltr, &QCheckBox::toggled, this, [this] {
        if (!m_suspendChanges && m_shown)
            RunShowingErrors([this] { QueryShopAvailability(true); });
    });
    lcbShopSthFltr->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit&) {
        // A new warehouse re-queries only while the warehouse box is checked. Otherwise the key is
        // just kept until the box is checked.
        if (!m_suspendChanges && m_shown && cbShopSthFltr->isChecked())
            RunShowingErrors([this] { QueryShopAvailability(true); });
    };
    connect(tvShopAvl, &QTreeWidget::currentItemChanged, this, [this] {
        // Rebuilding or reselecting the tree under m_suspendChanges does not call tvShopAvlChange,
        // which would query once for each item change.
        if (!m_suspendChanges)
            RunShowingErrors([this] { tvShopAvlChange(); });
    });
    // The edit's Enter and Escape keys switch the name filter in eventFilter.
    edShopFltr->installEventFilter(this);
}

void TShopPage::buildBasket(QWidget* parent)
{
    gbBsk = Named(new QGroupBox(QStringLiteral("Корзина"), parent), "gbBsk");
    auto* layout = new QVBoxLayout(gbBsk);
    auto* bar = new QHBoxLayout;
    btShopBsk = barButton(gbBsk, "btShopBsk", QStringLiteral("Продать!"));
    QFont bold = btShopBsk->font();
    bold.setBold(true);
    btShopBsk->setFont(bold);
    btShopBskClear = barButton(gbBsk, "btShopBskClear", QStringLiteral("Очистить корзину"));
    btShopBskDel = barButton(gbBsk, "btShopBskDel", QStringLiteral("Удалить позицию"));
    cbShop_ShowWrnt = Named(new QCheckBox(QStringLiteral("Показывать гарантийный талон при продаже"), gbBsk), "cbShop_ShowWrnt");
    // Checked is only the starting state; RestoreState reads the saved one.
    cbShop_ShowWrnt->setChecked(true);
    bar->addWidget(btShopBsk);
    bar->addWidget(btShopBskClear);
    bar->addWidget(btShopBskDel);
    bar->addSpacing(12);
    bar->addWidget(cbShop_ShowWrnt);
    bar->addStretch(1);
    layout->addLayout(bar);
    lbOwedSales = new TOwedSalesNote(gbBsk);
    layout->addWidget(lbOwedSales);

    dbgShopBsk = Named(new TwudloDBGrid(gbBsk), "dbgShopBsk");
    // dgEditing lets the unlocked columns (quantity, price, warranty and its unit) be edited in
    // place. Insert and delete are disabled, because lines come only from the stock grid and the
    // buttons below.
    dbgShopBsk->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                           dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete | dgCancelOnExit);
    // Enter posts the edited basket row.
    dbgShopBsk->PostOnEnterPress = true;
    layout->addWidget(dbgShopBsk, 1);
    TwudloDBGridColumns& columns = dbgShopBsk->Columns();
    columns.Add(QStringLiteral("SthNm"), QStringLiteral("Склад"), 110).SetReadOnly(true);
    columns.Add(QStringLiteral("TMCNm"), QStringLiteral("Наименование"), 300).SetReadOnly(true);
    columns.Add(QStringLiteral("Qnt"), QStringLiteral("Кол-во"), 60);
    columns.Add(QStringLiteral("Prc"), QStringLiteral("Цена"), 80);
    columns.Add(QStringLiteral("clcAmnt"), QStringLiteral("Сумма"), 90).SetReadOnly(true);
    columns.Add(QStringLiteral("Wrnt"), QStringLiteral("Гарантия"), 70);
    columns.Add(QStringLiteral("luWrntUnt"), QStringLiteral(" "), 80);
    // The basket uses DMShop's own data source, which the page does not own.
    if (DMShop)
        dbgShopBsk->SetDataSource(&DMShop->dsShopBsk);

    connect(btShopBsk, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopBskClick(); }); });
    connect(btShopBskClear, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopBskClearClick(); }); });
    connect(btShopBskDel, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btShopBskDelClick(); }); });
}

// ---------------------------------------------------------------- showing and leaving

void TShopPage::Entered(TMainPage*)
{
    RunShowingErrors([this] { tsShopShow(); });
}

// Unlike Entered, leaving is not wrapped in RunShowingErrors.
void TShopPage::Left(TMainPage*) { tsShopHide(); }

QWidget* TShopPage::MainControl() const { return dbgShopAvl; }

void TShopPage::tsShopShow()
{
    if (!DMShop)
        return;
    // While the page is being shown, setting the warehouse box and lookup and reselecting the
    // folder do not trigger a query of their own. The flag is restored when the method returns.
    QScopedValueRollback<bool> quiet(m_suspendChanges, true);
    // The tree's repaints stay off until every return from this method, including the early one.
    tvShopAvl->setUpdatesEnabled(false);
    auto paint = qScopeGuard([this] { tvShopAvl->setUpdatesEnabled(true); });
    const TWaitScope wait(frm_main::rs015, true);
    // The position is read before the tree is rebuilt. It is -1 when the tree is hidden or has
    // nothing to scroll.
    const int scroll = treeScrollPosition();
    // Other pages' pending edits are stored before the stock is read.
    Shell().StoreOtherPagesEdits(this);
    const TCfgSettings& cfg = Cfg();
    // The configured trading warehouse is applied only when its switch is on and a warehouse is
    // set, and applying it also checks the filter box.
    if (cfg.cbDfltTrdSth && !IsNullValue(cfg.lcbDfltTrdSth)) {
        lcbShopSthFltr->SetKeyValue(cfg.lcbDfltTrdSth);
        cbShopSthFltr->setChecked(true);
    }
    // A disabled folder button, as in the analogue mode, loses its check, so the folder filter is
    // not applied.
    if (!btShopAvlTreeShow->isEnabled())
        btShopAvlTreeShow->setChecked(false);
    // Only the parameters are set here; the query is filtered and opened once below.
    QueryShopAvailability(false);
    TQuery& stock = DMShop->qrShopAvl;
    // The client-side InStockFilter narrows the opened stock.
    stock.SetFilter(InStockFilter);
    stock.SetFiltered(true);
    stock.Open();
    m_shown = true;  // the filters work from now on, also when the tree can't be built
    m_stockWatch->Discard();  // read just now
    // tsShopHide closes the basket, so each new show finds it inactive and creates it again.
    if (!DMShop->bdsShopBsk.Active())
        DMShop->CreateShopBasket();
    lbOwedSales->Reload();
    BuildShopFolderTree();
    // The folder chosen last is found and selected again in the rebuilt tree.
    FindShopFolderNode(LastShopFolderID, true);
    if (tvShopAvl->isVisibleTo(this) && scroll >= 0)
        restoreTreeScrollPosition(scroll);
    dbgShopAvl->setFocus();
}

void TShopPage::tsShopHide()
{
    // m_shown is cleared first, so no signal fired while the datasets close can start a query.
    m_shown = false;
    // The analogues window stands beside this list only: it goes with the page.
    HideAnalogues(&ShopPageLeft);
    if (!DMShop)
        return;
    // The stock and the basket are opened again by the next tsShopShow.
    DMShop->qrShopAvl.Close();
    DMShop->bdsShopBsk.Close();
}

void TShopPage::PostPendingEdits(int&)
{
    if (DMShop)
        PostPendingOrAbort(DMShop->bdsShopBsk);
}

// With no data module there is nothing to post, so this reports success.
bool TShopPage::StorePendingEdits() { return !DMShop || PostIfEditingEx(DMShop->bdsShopBsk); }

QString TShopPage::UnstoredWork() const
{
    // With no data module, or with an inactive or empty basket, there is no unsold work to report.
    // Three basket records give the text with "%d" replaced by 3.
    if (!DMShop || !DMShop->bdsShopBsk.Active() || DMShop->bdsShopBsk.IsEmpty())
        return QString();
    return frm_shop_basket::rs001.text().replace(QLatin1String("%d"), QString::number(DMShop->bdsShopBsk.RecordCount()));
}

bool TShopPage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    // F10 runs the barcode command, and the result tells whether the key was taken.
    return RunKeyCommand(key, Qt::Key_F10, QStringLiteral("btShopFindBC"));
}

// The price list button is enabled only while its print service is registered.
void TShopPage::UpdateCommandAvailability() { btShopPrices->setEnabled(Commands().Has(Services::PrintShopPrices)); }

void TShopPage::RestoreState()
{
    const IniFile& settings = LocalSettings();
    // The folder tree defaults to hidden and the warranty box to checked.
    btShopAvlTreeShow->setChecked(settings.readBool(ShopSection, QStringLiteral("FolderTreeVisible"), false));
    cbShop_ShowWrnt->setChecked(settings.readBool(ShopSection, QStringLiteral("ShowWrnt"), true));
    // With no sender, the tree is only shown or hidden: there is no wait cursor, no change to the
    // name column's width and no query.
    btShopAvlTreeShowClick(nullptr);
    // The warehouse filter starts on the first warehouse.
    if (DMWarehouse && DMWarehouse->tbSth.Active() && !DMWarehouse->tbSth.IsEmpty()) {
        // Setting the lookup's key with the flag raised keeps its change handler from querying.
        QScopedValueRollback<bool> quiet(m_suspendChanges, true);
        TDataSet& warehouses = DMWarehouse->tbSth;
        // The SthID of row 0 of the warehouse table is set as the lookup's key.
        lcbShopSthFltr->SetKeyValue(warehouses.RowValue(0, warehouses.FieldByName(QStringLiteral("SthID"))));
    }
}

void TShopPage::SaveState()
{
    IniFile& settings = LocalSettings();
    // These keys match the ones RestoreState reads.
    settings.writeBool(ShopSection, QStringLiteral("FolderTreeVisible"), btShopAvlTreeShow->isChecked());
    settings.writeBool(ShopSection, QStringLiteral("ShowWrnt"), cbShop_ShowWrnt->isChecked());
}

// ---------------------------------------------------------------- the stock

QVariant TShopPage::analogueGroup(QString* itemName) const
{
    // The result is Null when the analogue filter is off or has no group. itemName is filled only
    // when a group is returned.
    TAnalogueFilter state;
    if (!AnalogueFilterOn(state) || IsNullValue(state.group))
        return {};
    if (itemName)
        *itemName = state.itemName;
    return state.group;
}

void TShopPage::setWarehouseFilterChecked(bool checked)
{
    // The flag keeps the check box's toggled handler from calling QueryShopAvailability again from
    // inside it.
    QScopedValueRollback<bool> quiet(m_suspendChanges, true);
    cbShopSthFltr->setChecked(checked);
}

void TShopPage::QueryShopAvailability(bool open)
{
    if (!DMShop)
        return;
    QString itemName;
    const QVariant group = analogueGroup(&itemName);
    const bool analogues = !IsNullValue(group);
    // In the analogue mode ShopStockParams ignores every other filter, so their controls are
    // disabled.
    for (QWidget* control :
         std::initializer_list<QWidget*>{edShopFltr, lbShopFltr, btShopFltr, btShopAvlTreeShow, cbShopSthFltr, lcbShopSthFltr})
        control->setEnabled(!analogues);
    // The warehouse check is saved and cleared only when the mode switches on, and restored only
    // when it switches off. For example, checked, then analogues on, gives unchecked with true
    // saved; analogues off checks the box again.
    if (analogues && !m_inAnalogueMode) {
        m_warehouseCheckedBeforeAnalogues = cbShopSthFltr->isChecked();
        setWarehouseFilterChecked(false);
    } else if (!analogues && m_inAnalogueMode) {
        setWarehouseFilterChecked(m_warehouseCheckedBeforeAnalogues);
    }
    m_inAnalogueMode = analogues;
    Commands().Update();  // the barcode search follows the mode
    // btShopFltr as sender is neither null nor the folder button. The tree is therefore hidden or
    // shown with the name column's width adjusted, but there is no wait cursor and no nested
    // query.
    btShopAvlTreeShowClick(btShopFltr);

    std::optional<TWaitScope> wait;
    // The wait cursor appears only when opening and no busy window is already shown.
    if (open && !(BusyWindow() && BusyWindow()->Shown()))
        wait.emplace(frm_main::rs015, true);
    TQuery& stock = DMShop->qrShopAvl;
    if (open) {
        // The query is closed and its controls disabled before its parameters change. The guard
        // below re-enables them on any exit, an exception included.
        stock.Close();
        stock.DisableControls();
    }
    auto enable = qScopeGuard([&] {
        if (open)
            stock.EnableControls();
    });
    // The text and keys are passed even while their filters are off; ShopStockParams then binds
    // "%" for them.
    TShopStockAsk ask;
    ask.nameFilterOn = m_nameFilterOn;
    ask.name = edShopFltr->text();
    ask.folderFilterOn = btShopAvlTreeShow->isChecked();
    ask.folder = CurrentShopFolder();
    ask.warehouseFilterOn = cbShopSthFltr->isChecked();
    ask.warehouse = lcbShopSthFltr->KeyValue();
    ask.analogueGroup = group;
    // For example, the name filter on with "bolt", folders off and warehouse 2 checked give a
    // contains-pattern for "bolt", "%", 2 and "%".
    const TShopStockParams params = ShopStockParams(ask);
    stock.ParamByName(QStringLiteral("[pTMCNm]")).Value = params.name;
    stock.ParamByName(QStringLiteral("[pUpID]")).Value = params.folder;
    stock.ParamByName(QStringLiteral("[pSthID]")).Value = params.warehouse;
    stock.ParamByName(QStringLiteral("[pCmptb]")).Value = params.analogueGroup;
    // In the analogue mode the title names the item whose analogues are listed, in quotes.
    if (analogues)
        gbShopAvl->setTitle(frm_main::rs107.text() + QStringLiteral(" \"") + itemName + QLatin1Char('"'));
    else
        gbShopAvl->setTitle(frm_main::rs106);
    // tsShopShow passes false and opens the query itself after setting its filter.
    if (open)
        stock.Open();
    // The look is reapplied because the query may have just enabled or disabled btShopFltr.
    applyNameFilterLook();
}

void TShopPage::applyNameFilterLook()
{
    // The edit is marked only while the filter is on and its button is enabled, so in the analogue
    // mode the highlight goes.
    const bool marked = m_nameFilterOn && btShopFltr->isEnabled();
    QPalette palette = edShopFltr->style()->standardPalette();
    if (marked) {
        palette.setColor(QPalette::Base, palette.color(QPalette::Inactive, QPalette::Highlight).lighter(160));
        palette.setColor(QPalette::Text, palette.color(QPalette::Active, QPalette::Text));
    }
    // An empty palette returns the edit to its inherited colours.
    edShopFltr->setPalette(marked ? palette : QPalette());
    QFont font = lbShopFltr->font();
    font.setBold(marked);
    lbShopFltr->setFont(font);
}

void TShopPage::setNameFilter(bool on)
{
    m_nameFilterOn = on;
    btShopFltr->setIcon(stockIcon(on ? NameFilterOnImage : NameFilterOffImage));
    // While the filter is on, the edit is read-only, so its text stays the one the query used.
    edShopFltr->setReadOnly(on);
}

void TShopPage::btShopFltrClick()
{
    const TWaitScope wait(frm_main::rs015, true);
    setNameFilter(!m_nameFilterOn);
    QueryShopAvailability(true);
}

void TShopPage::btShopAvlTreeShowClick(QObject* sender)
{
    std::optional<TWaitScope> wait;
    // The wait cursor appears only for a real click on the folder button.
    if (sender == btShopAvlTreeShow)
        wait.emplace(frm_main::rs015, true);
    const bool shown = btShopAvlTreeShow->isEnabled() && btShopAvlTreeShow->isChecked();
    // Nothing changes unless the tree's visibility actually changes.
    if (tvShopAvl->isVisibleTo(splShopAvl) != shown) {
        // The name column takes the room the tree frees or gives it back.
        TwudloColumn* name = FindColumnByFieldName(*dbgShopAvl, QStringLiteral("TMCNm"));
        // For example, a 300-wide name column with a 200-wide tree shown becomes max(60, 100) =
        // 100, and gets 300 back when the tree hides. No sender, as in RestoreState, leaves the
        // widths alone.
        if (sender && name) {
            const int tree = tvShopAvl->width();
            name->SetWidth(qMax(60, name->Width() + (shown ? -tree : tree)));
        }
        tvShopAvl->setVisible(shown);
    }
    // Only a real click on the folder button queries; the other callers query themselves or do not
    // need to.
    if (sender == btShopAvlTreeShow)
        QueryShopAvailability(true);
}

void TShopPage::btShopRefreshClick()
{
    std::optional<TWaitScope> wait;
    if (!(BusyWindow() && BusyWindow()->Shown()))
        wait.emplace(frm_main::rs015, true);
    const int scroll = treeScrollPosition();
    // The current folder is kept, or the root 0 when none is selected, so it can be found again
    // after the rebuild.
    LastShopFolderID = NvlVariant(CurrentShopFolder(), 0);
    {
        // The tree is rebuilt quietly, so a single query follows instead of one for each change of
        // the current item.
        QScopedValueRollback<bool> quiet(m_suspendChanges, true);
        BuildShopFolderTree();
        FindShopFolderNode(LastShopFolderID, true);
    }
    QueryShopAvailability(true);
    // A position of -1, read while the tree was hidden, is skipped.
    restoreTreeScrollPosition(scroll);
}

void TShopPage::btShopPricesClick()
{
    // Find returns an empty callable when no module provides the print service.
    if (const auto print = Commands().Find(Services::PrintShopPrices))
        print();
}

int TShopPage::treeScrollPosition() const
{
    const QScrollBar* bar = tvShopAvl->verticalScrollBar();
    // -1 marks a position that is not worth restoring: the tree is hidden or has no scroll range.
    return tvShopAvl->isVisibleTo(splShopAvl) && bar->maximum() > 0 ? bar->value() : -1;
}

void TShopPage::restoreTreeScrollPosition(int position)
{
    if (position < 0)
        return;
    tvShopAvl->verticalScrollBar()->setValue(position);
}

bool TShopPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edShopFltr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter turns the name filter on and Escape turns it off. Enter while it is on, or Escape
        // while it is off, passes on unhandled.
        if ((enter && !m_nameFilterOn) || (key->key() == Qt::Key_Escape && m_nameFilterOn)) {
            RunShowingErrors([this] { btShopFltrClick(); });
            return true;
        }
    }
    // Enter on a stock row does what its "В корзину" button does: the counter works from the
    // keyboard, a scanned code's row included.
    if (watched == dbgShopAvl && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Only the keypad modifier is ignored, so keypad Enter works, while Enter with any other
        // modifier passes to the grid.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RunShowingErrors([this] { dbgShopAvlCellClick(ColToBasket); });
            return true;
        }
    }
    if (watched == dbgShopAvl->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QModelIndex index = dbgShopAvl->indexAt(move->position().toPoint());
        const TwudloColumn* column = index.isValid() ? dbgShopAvl->columnAt(index.column()) : nullptr;
        // The hand cursor shows only over the basket column and only when the stock has rows.
        const bool overButton = column && column->Index() == ColToBasket && DMShop && !DMShop->qrShopAvl.IsEmpty();
        dbgShopAvl->viewport()->setCursor(overButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
        AnalogueColumnCursor(*dbgShopAvl, move->position().toPoint(), ColAnalogues, false);
    }
    // Every event, handled above or not, ends in the base class unless it was consumed.
    return TMainPage::eventFilter(watched, event);
}
