/*
 * Runs the goods search and selection window over its own copies of the goods lookup query and the
 * stock list query. SelectTMC prepares the window for one pick from the caller's warehouse, goods
 * key, quantity and price, runs it modally and writes the chosen row back to the caller's
 * variables; ShowTMCSearch reuses it in a search-only mode. SearchTMC rebuilds the stock list from
 * the filter controls or, while the analogues window's switch is on, from an analogue group, and
 * CmptbPrt_CallBack answers that window's events. Mode is shared state: 1 search only, 2 a pick
 * with no goods given, 3 a pick for a given goods key. ProvideGoodsSelection offers the window
 * through the services SelectGoods and SearchGoods.
 */
#include "mainwindow/dialogs/frm_tmcsel.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/availability.h"
#include "core/dm/connection.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousekinds.h"
#include "core/formsaver.h"
#include "core/goodslookup.h"
#include "core/gunit.h"
#include "core/ops/addgoods.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/bookrequest.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/analogues.h"
#include "coreui/kit/goodsbook.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/startup.h"
#include "platform/dataset/prompter.h"
#include "platform/db/likepattern.h"
#include "platform/i18n/resourcestring.h"
#include "platform/ini/inifile.h"
#include "platform/moneyentry.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <tuple>

VLBRK_RESOURCESTRING(frm_tmcsel, rs004, "Закрыть")
VLBRK_RESOURCESTRING(frm_tmcsel, rs005, "Цена равна нулю?")
VLBRK_RESOURCESTRING(frm_tmcsel, rs006, "Результаты поиска:")
VLBRK_RESOURCESTRING(frm_tmcsel, rs007, "Введите фразу для поиска и нажмите <Enter>")
VLBRK_RESOURCESTRING(frm_tmcsel, rs008, "Аналоги для ")

QPointer<TfrmTMCSel> frmTMCSel;

namespace {

// The settings section and key under which the "show all" box and the window layout are stored.
const QString Section = QStringLiteral("TMCSel");
const QString ShowAllKey = QStringLiteral("ShowAllIfEmptyFltr");
// The reason this window gives when it closes the analogues window: not the user's close.
const char ClosingReason = 0;

// The window's layout: the window's defaults, the columns without their visibility (the rights
// decide it), the grid with no properties of its own.
const TClassPropIniInfos& layoutInfos()
{
    // Built once on first use and shared by saving and restoring.
    static const TClassPropIniInfos infos = [] {
        // A copy of the shared list with TColumn's Visible property removed, so restoring a saved
        // layout leaves each column's visibility as it stands.
        TClassPropIniInfos list = LayoutClassInfos();
        for (TClassPropIniInfo& info : list)
            if (info.ClassName == QLatin1String("TColumn"))
                info.Props.removeIf([](const TPropIniInfo& p) { return p.PropName == QLatin1String("Visible"); });
        return list;
    }();
    return infos;
}

// Currency from a box's value: the typed value x 10000, rounded.
Currency boxMoney(double value) { return Currency::fromDouble(value); }

QToolButton* toolButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    // The hint doubles as the accessible name, since the button shows only an icon.
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

}  // namespace

// ---------------------------------------------------------------- TCalcEdit

TCalcEdit::TCalcEdit(QWidget* parent) : TNumberSpinBox(parent)
{
    // Money's decimals and range, with no step arrows: the price is typed, not stepped.
    setDecimals(MoneyDecimals);
    setRange(-MaxMoney, MaxMoney);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

// The value always shows every money decimal in the locale's format, so a whole amount still shows
// its decimal places.
QString TCalcEdit::textFromValue(double value) const { return locale().toString(value, 'f', MoneyDecimals); }

// ---------------------------------------------------------------- the window

TfrmTMCSel::TfrmTMCSel(QWidget* parent)
    : QDialog(parent), qrTMC(DMConnection ? &DMConnection->DB : nullptr, QStringLiteral("qrTMC")),
      qrAvlTMC(DMConnection ? &DMConnection->DB : nullptr, QStringLiteral("qrAvlTMC"))
{
    setObjectName(QStringLiteral("frmTMCSel"));
    setWindowTitle(QStringLiteral("Поиск материалов"));
    setMinimumSize(1000, 300);
    resize(1000, 600);  // a page of results at first, not four rows
    // The goods lookup reads the same statement as the goods lookups elsewhere.
    qrTMC.SetSQL(GoodsLookupSql());
    // The stock query is set up before the controls that show it are built.
    prepareAvailability();
    buildControls();

    // The stored choice of "show all", with the boxes' handlers still unconnected.
    cbShowAllIfEmptyFltr->setChecked(LocalSettings().readBool(Section, ShowAllKey, true));
    // Either box searches again when toggled; the handlers are connected after the stored value is
    // set, so restoring it runs no search while the window is built.
    connect(cbOnlyAvl, &QCheckBox::toggled, this, [this] { SearchTMC(); });
    connect(cbShowAllIfEmptyFltr, &QCheckBox::toggled, this, [this] { SearchTMC(); });
}

TfrmTMCSel::~TfrmTMCSel()
{
    // The box's state and both layouts are saved as the window goes.
    IniFile& ini = LocalSettings();
    ini.writeBool(Section, ShowAllKey, cbShowAllIfEmptyFltr->isChecked());
    SaveLayout(this, &ini, Section, layoutInfos(), QStringLiteral("frm"));
    SaveLayout(dbgTMCLst, &ini, Section, layoutInfos(), QStringLiteral("dbg"));
    // The flags switch followed in prepareAvailability is given up for both parameter lists.
    if (DMQueryHelpers) {
        DMQueryHelpers->UnfollowIgnFlgs(qrAvlTMC.Params());
        DMQueryHelpers->UnfollowIgnFlgs(udsAvlTMC.Params);
    }
}

void TfrmTMCSel::buildControls()
{
    auto* root = new QVBoxLayout(this);

    gbFltr = new QGroupBox(QStringLiteral("Фильтр"), this);
    gbFltr->setObjectName(QStringLiteral("gbFltr"));
    auto* filter = new QVBoxLayout(gbFltr);
    auto* row = new QHBoxLayout;
    lcbTMC = new TwudloDBLookupEdit(gbFltr);
    lcbTMC->setObjectName(QStringLiteral("lcbTMC"));
    lcbTMC->setAccessibleName(QStringLiteral("Материал"));
    // The goods lookup lists the rows of dsTMC, fed by qrTMC, keyed by TMCID and showing the name.
    lcbTMC->SetLookupSource(&dsTMC);
    lcbTMC->SetLookupField(QStringLiteral("TMCID"));
    lcbTMC->SetLookupDisplay(QStringLiteral("ArtNm"));
    // Typed text matches anywhere in the name, not only at its start.
    lcbTMC->SetSearchOnlyFromBegin(false);
    lcbTMC->SetFilterOnlyFromBegin(false);
    // Enter looks for the goods item named exactly as typed (a search by its key, else by the
    // phrase): the database answers whether there is one, so the list of every goods item is read
    // no further than its first match when there is none.
    lcbTMC->SetExactMatchQuery(
        [this](const QString& text) { return qrTMC.Connection() && GoodsShownExactly(*qrTMC.Connection(), text); });
    // Enter with the dropdown closed is swallowed and runs the search; with the dropdown open it
    // goes on to the lookup's own handling.
    lcbTMC->OnUTF8KeyPress = [this](TwudloCustomDBLookupEdit& sender, QString& key) {
        if (key == QLatin1String("\r") && !sender.IsPopupVisible()) {
            key.clear();
            SearchTMC();
        }
    };
    btTMCSel = toolButton(gbFltr, "btTMCSel", QStringLiteral("Выбрать из справочника..."), QStyle::SP_DirOpenIcon);
    btFndNow = toolButton(gbFltr, "btFndNow", QStringLiteral("Найти...(Enter)"), QStyle::SP_FileDialogContentsView);
    cbOnlyAvl = new QCheckBox(QStringLiteral("только в наличии"), gbFltr);
    cbOnlyAvl->setObjectName(QStringLiteral("cbOnlyAvl"));
    // Only goods in stock are listed until the user clears the box.
    cbOnlyAvl->setChecked(true);
    lbSth = new QLabel(QStringLiteral("Склад: "), gbFltr);
    lbSth->setObjectName(QStringLiteral("lbSth"));
    lcbSth = new TwudloDBLookupEdit(gbFltr);
    lcbSth->setObjectName(QStringLiteral("lcbSth"));
    lbSth->setBuddy(lcbSth);
    if (DMWarehouse)
        lcbSth->SetLookupSource(&DMWarehouse->dsSth);
    lcbSth->SetLookupField(QStringLiteral("SthID"));
    lcbSth->SetLookupDisplay(QStringLiteral("SthNm"));
    // Only a warehouse from the list can be chosen, never typed text.
    lcbSth->SetOnlyFromListValues(true);
    lcbSth->SetDirectInput(false);
    lcbSth->SetSearchOnlyFromBegin(false);
    lcbSth->OnGetGridCellProps = [this](TField&, QFont& font, QColor&) {
        // Rows a write-off to a repair may not come from look greyed (none while no warehouse
        // is chosen); in the search-only mode every row looks normal.
        bool normal = Mode == 1;
        if (!normal && !IsNullValue(lcbSth->KeyValue()) && DMWarehouse) {
            const QVariant row = DMWarehouse->tbSth.FieldByName(QStringLiteral("SthID")).Value();
            normal = DMWarehouseKinds->SthMvAllowed(QVariant(), row, QVariant(), QVariant(0));
        }
        // Only the font matters here; the colour SetGrayedLook sets goes to a local and is
        // dropped.
        QColor ignored;
        SetGrayedLook(normal, font, ignored);
    };
    row->addWidget(lcbTMC, 1);
    row->addWidget(btTMCSel);
    row->addWidget(btFndNow);
    row->addWidget(cbOnlyAvl);
    row->addWidget(lbSth);
    row->addWidget(lcbSth);
    filter->addLayout(row);
    cbShowAllIfEmptyFltr =
        new QCheckBox(QStringLiteral("Показывать все если поисковая фраза пуста/показывать все при открытии этого окна"), gbFltr);
    cbShowAllIfEmptyFltr->setObjectName(QStringLiteral("cbShowAllIfEmptyFltr"));
    filter->addWidget(cbShowAllIfEmptyFltr);
    root->addWidget(gbFltr);

    gbTMCLst = new QGroupBox(QStringLiteral("Результаты поиска"), this);
    gbTMCLst->setObjectName(QStringLiteral("gbTMCLst"));
    auto* list = new QVBoxLayout(gbTMCLst);
    dbgTMCLst = new TwudloRxDBGrid(gbTMCLst);
    dbgTMCLst->setObjectName(QStringLiteral("dbgTMCLst"));
    dbgTMCLst->setAccessibleName(QStringLiteral("Результаты поиска"));
    // Whole rows are selected and nothing in the list can be edited, inserted or deleted.
    dbgTMCLst->SetOptions((dbgTMCLst->Options() | dgRowSelect | dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete) &
                          ~dgEditing);
    // Widths in average characters: the name gets the room, the numbers what they need.
    const QList<std::tuple<const char*, const char*, int>> columns{
        {"SthNm", "Склад", 14}, {"TMCArt", "Артикул", 10},      {"TMCNm", "Наименование", 50}, {"TMCDsc", "Примечания", 16},
        {"Avl", "Кол-во", 8},   {"PrcIn", "Цена(закупка)", 12}, {"Prc", "Цена", 10},           {"Cmptb", "Аналоги", 8}};
    for (const auto& [field, title, chars] : columns) {
        TwudloColumn& column = dbgTMCLst->Columns().Add(QLatin1String(field));
        column.SetTitle(QString::fromUtf8(title));
        // A column is never narrower than its title plus 16 pixels: 8 characters of 7 pixels give
        // 56, and a title 70 pixels wide makes the width 86.
        column.SetWidth(qMax(chars * fontMetrics().averageCharWidth(), fontMetrics().horizontalAdvance(column.Title()) + 16));
    }
    // A double click copies the row's price into the price box.
    dbgTMCLst->OnDblClick = [this](TCustomWudloDBGrid&) { dbgTMCLstDblClick(); };
    WireAnalogueColumn(*dbgTMCLst, QStringLiteral("Cmptb"), [this](TCustomWudloDBGrid& grid, TwudloColumn& column) {
        // Events of the analogues window opened from this column come back through
        // CmptbPrt_CallBack.
        ShowAnalogues(grid, column, 0, true, [this](int kind, const void* argument) { CmptbPrt_CallBack(kind, argument); });
    });
    list->addWidget(dbgTMCLst);
    root->addWidget(gbTMCLst, 1);

    auto* bottom = new QHBoxLayout;
    lbTMCNm = new QLabel(this);
    lbTMCNm->setObjectName(QStringLiteral("lbTMCNm"));
    lbTMCNm->setWordWrap(true);
    QFont bold = lbTMCNm->font();
    bold.setBold(true);
    lbTMCNm->setFont(bold);
    lbQty = new QLabel(QStringLiteral("Количество:"), this);
    lbQty->setObjectName(QStringLiteral("lbQty"));
    edQnt = new TNumberSpinBox(this);
    edQnt->setObjectName(QStringLiteral("edQnt"));
    edQnt->setDecimals(QuantityDecimals);
    edQnt->setRange(0, MaxQuantity);
    // One unit unless the caller gives a quantity.
    edQnt->setValue(1);
    edQnt->setFont(bold);
    lbQty->setBuddy(edQnt);
    lbPrc = new QLabel(QStringLiteral("Цена:"), this);
    lbPrc->setObjectName(QStringLiteral("lbPrc"));
    edPrc = new TCalcEdit(this);
    edPrc->setObjectName(QStringLiteral("edPrc"));
    edPrc->setFont(bold);
    lbPrc->setBuddy(edPrc);
    // Each change of the price recolours the box, so a zero or negative price stands out.
    connect(edPrc, &QDoubleSpinBox::valueChanged, this, [this] { edPrcChange(); });
    btAddToCurrDoc = new QPushButton(QStringLiteral("+"), this);
    btAddToCurrDoc->setObjectName(QStringLiteral("btAddToCurrDoc"));
    btAddToCurrDoc->setToolTip(QStringLiteral("Добавить выбранную позицию в текущий документ не закрывая это окно"));
    btAddToCurrDoc->setAccessibleName(btAddToCurrDoc->toolTip());
    // None of the buttons is auto-default, so Enter in a box presses no button by itself; Enter's
    // effects are wired explicitly.
    btAddToCurrDoc->setAutoDefault(false);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setToolTip(QStringLiteral("Добавить выбранную позицию в текущий документ и закрыть это окно"));
    btOk->setAutoDefault(false);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    bottom->addWidget(lbTMCNm, 1);
    bottom->addWidget(lbQty);
    bottom->addWidget(edQnt);
    bottom->addWidget(lbPrc);
    bottom->addWidget(edPrc);
    bottom->addWidget(btAddToCurrDoc);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    root->addLayout(bottom);

    connect(btFndNow, &QToolButton::clicked, this, [this] { SearchTMC(); });
    connect(btTMCSel, &QToolButton::clicked, this, [this] { btTMCSelClick(); });
    // Errors of an add are shown to the user instead of leaving the handler.
    connect(btAddToCurrDoc, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btAddToCurrDocClick(); }); });
    // OK goes through done, which asks about a zero price first.
    connect(btOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Enter in the quantity box confirms the window, as OK does (the box has read the number).
    if (auto* quantityText = edQnt->findChild<QLineEdit*>())
        connect(quantityText, &QLineEdit::returnPressed, btOk, &QPushButton::click);
    // Cancel also goes through done, which closes the analogues window.
    connect(btCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// ---------------------------------------------------------------- the availability

void TfrmTMCSel::prepareAvailability()
{
    // Without the warehouse data module the stock query stays unprepared.
    if (!DMWarehouse)
        return;
    // The statement, key, refresh and stock filter of the data module's list.
    const TQuery& shared = DMWarehouse->qrAvlTMC;
    UseAvailabilityStatement(qrAvlTMC);
    qrAvlTMC.KeyFields = shared.KeyFields;
    qrAvlTMC.SetFilter(shared.Filter());
    qrAvlTMC.SetFiltered(true);
    udsAvlTMC.RefreshSQL = DMWarehouse->udsAvlTMC.RefreshSQL;
    // Refreshes of single rows go through this window's own update object, not the data module's.
    qrAvlTMC.UpdateObject = &udsAvlTMC;
    // Nothing left in stock shows as a dash, as there.
    qrAvlTMC.AddField(QStringLiteral("Avl")).OnGetText = [](TField& field, QString& text, bool displayText) {
        // The text is produced by the data module's handler while the module exists.
        if (DMWarehouse)
            DMWarehouse->qrAvlTMCAvlGetText(field, text, displayText);
    };
    // Its parameters: the Jet ones set again on every close, the flags switch followed.
    resetAvailabilityParams();
    // The Jet parameters are added again after every close, so each open finds them.
    qrAvlTMC.AfterClose = [this](TDataSet&) { resetAvailabilityParams(); };
    if (DMQueryHelpers) {
        DMQueryHelpers->FollowIgnFlgs(qrAvlTMC.Params(), QStringLiteral("[pIgnFlgs]"));
        DMQueryHelpers->FollowIgnFlgs(udsAvlTMC.Params, QStringLiteral("[pIgnFlgs]"));
    }
    // The row's goods name follows the list.
    qrAvlTMC.AfterScroll = [this](TDataSet&) { ShowGoodsName(); };
    qrAvlTMC.AfterOpen = [this](TDataSet&) { ShowGoodsName(); };
}

void TfrmTMCSel::resetAvailabilityParams()
{
    TDMQueryHelpers::AddJetParams(qrAvlTMC.Params());
    TDMQueryHelpers::AddJetParams(udsAvlTMC.Params);
    TDMQueryHelpers::FindOrAddParam(udsAvlTMC.Params, QStringLiteral("NEW_AvlID")).Value = QStringLiteral("-");
}

void TfrmTMCSel::ShowGoodsName()
{
    TDataSet& list = qrAvlTMC;
    // The label is cleared when the list is closed or empty.
    lbTMCNm->setText(list.Active() && !list.IsEmpty() ? NvlStr(list.FieldByName(QStringLiteral("TMCNm")).Value()) : QString());
}

// ---------------------------------------------------------------- opening

int TfrmTMCSel::SelectTMC(int& goods, int& warehouse, double* quantity, Currency& price, bool warehouseChangeable,
                          Currency* purchasePrice, TAddCallback addCallback)
{
    // The callback stays until the next SelectTMC or ShowTMCSearch replaces it.
    m_addCallback = std::move(addCallback);
    // The caption is restored on exit, since ShowTMCSearch and an add change it to Close.
    const QString cancelCaption = btCancel->text();
    TDataSet& list = qrAvlTMC;
    int result = QDialog::Rejected;
    {
        // The busy window stays up, whatever the search inside shows and hides, until the
        // window opens.
        std::optional<TWaitScope> wait(std::in_place, frm_main::rs015, true);
        // While true, SearchTMC and ShowGoodsKey open no busy windows of their own.
        m_waitHeld = true;
        // Runs on every exit, exceptions included: it detaches the warehouse handler so that
        // closing the list searches nothing, closes both queries and unbinds the grid, so the
        // chosen row must be read before the block ends.
        auto restore = qScopeGuard([&] {
            m_waitHeld = false;
            btCancel->setText(cancelCaption);
            lcbSth->OnChangedKeyValue = nullptr;
            list.Close();
            qrTMC.Close();
            dbgTMCLst->SetDataSource(nullptr);
        });
        // Another page's analogues window goes before anything is searched: its switch would
        // narrow this list to its group.
        HideAnalogues(nullptr);
        lbTMCNm->clear();
        dbgTMCLst->SetDataSource(&dsAvlTMC);
        // The handler is detached while the warehouse is set, so setting it runs no search; it is
        // attached again below.
        lcbSth->OnChangedKeyValue = nullptr;
        qrTMC.Open();

        lcbSth->setEnabled(warehouseChangeable);
        lcbSth->setToolTip(QString());
        // A given warehouse wins; otherwise the box keeps its last choice, and an empty box takes
        // the current warehouse row of tbSth.
        if (warehouse != 0)
            lcbSth->SetKeyValue(warehouse);
        else if (IsNullValue(lcbSth->KeyValue()) && DMWarehouse->tbSth.Active() && !DMWarehouse->tbSth.IsEmpty())
            lcbSth->SetKeyValue(DMWarehouse->tbSth.FieldByName(QStringLiteral("SthID")).Value());
        lcbSth->OnChangedKeyValue = [this](TwudloCustomDBLookupEdit&) { RunShowingErrors([this] { lcbSthChangeKeyValue(); }); };

        // Searches and puts the list on the given goods, dropping the stock filter if the goods
        // item is out of stock.
        ShowGoodsKey(goods);
        if (quantity)
            edQnt->setValue(*quantity);
        edPrc->setValue(price.toDouble());

        // Mode 1 stays as ShowTMCSearch set it; otherwise no goods gives 2 and a goods key gives
        // 3.
        if (Mode != 1)
            Mode = goods == 0 ? 2 : 3;
        const bool picking = Mode != 1;
        // The quantity shows only when the caller asks for one; the price box hides when the
        // caller wants the purchase price, since both prices then come from the row.
        lbQty->setVisible(picking && quantity);
        edQnt->setVisible(picking && quantity);
        lbPrc->setVisible(picking && !purchasePrice);
        edPrc->setVisible(picking && !purchasePrice);
        btOk->setVisible(picking);
        // Adding without closing is offered only in mode 2 and only with a callback to add
        // through.
        btAddToCurrDoc->setVisible(Mode == 2 && m_addCallback);
        CheckWarehouse();
        edPrcChange();

        // The busy window goes before exec so that it does not cover the modal window.
        m_waitHeld = false;
        wait.reset();
        result = exec();

        TDataSet& rows = list;
        // The results are written back whatever button closed the window; only the return code
        // tells a cancel apart.
        const bool row = rows.Active() && !rows.IsEmpty();
        // No row gives goods 0.
        goods = row ? NvlInt(rows.FieldByName(QStringLiteral("TMCID")).Value()) : 0;
        warehouse = NvlInt(lcbSth->KeyValue());
        if (purchasePrice) {
            *purchasePrice = row ? NvlCurr(rows.FieldByName(QStringLiteral("PrcIn")).Value()) : Currency();
            price = row ? NvlCurr(rows.FieldByName(QStringLiteral("Prc")).Value()) : Currency();
        } else {
            // Without the purchase price the typed price is returned, not the row's.
            price = boxMoney(edPrc->value());
        }
        if (quantity)
            *quantity = edQnt->value();
    }
    // 1 for OK and 2 for any other close.
    return result == QDialog::Accepted ? 1 : 2;
}

void TfrmTMCSel::ShowTMCSearch()
{
    // Mode 1 is set before SelectTMC so it stays 1 there and hides the picking controls.
    Mode = 1;
    m_addCallback = nullptr;
    int goods = 0, warehouse = 0;
    double quantity = 0;
    Currency price;
    const QString cancelCaption = btCancel->text();
    btCancel->setText(frm_tmcsel::rs004);
    // Mode goes back to 2 on every exit, exceptions included.
    auto restore = qScopeGuard([&] {
        btCancel->setText(cancelCaption);
        Mode = 2;
    });
    // The result and outputs are unused: the window only searches.
    SelectTMC(goods, warehouse, &quantity, price, true, nullptr, nullptr);
}

void TfrmTMCSel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The saved layout is restored once, at the first showing, when the window and grid exist.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    RestoreLayout(this, &LocalSettings(), Section, layoutInfos(), QStringLiteral("frm"));
    RestoreLayout(dbgTMCLst, &LocalSettings(), Section, layoutInfos(), QStringLiteral("dbg"));
}

// ---------------------------------------------------------------- searching

void TfrmTMCSel::SearchTMC()
{
    // Without the warehouse data module no list is built.
    if (!DMWarehouse)
        return;
    std::optional<TWaitScope> wait;
    // A busy window of its own only when SelectTMC is not already holding one.
    if (!m_waitHeld)
        wait.emplace(frm_main::rs015, true);
    TQuery& list = qrAvlTMC;
    // Closing runs AfterClose, which puts the Jet parameters back before anything is bound.
    list.Close();
    // The analogue-only switch of the analogues window narrows the list to the group; the name
    // and goods filters rest meanwhile.
    TAnalogueFilter analogues;
    // Analogue mode needs the switch on and a group to list.
    m_analogueMode = AnalogueFilterOn(analogues) && !IsNullValue(analogues.group);
    for (QWidget* control : std::initializer_list<QWidget*>{lcbTMC, cbShowAllIfEmptyFltr, btTMCSel, btFndNow})
        control->setEnabled(!m_analogueMode);
    // The book button also needs the books to be available.
    btTMCSel->setEnabled(!m_analogueMode && BooksAvailable());
    const QVariant warehouse = lcbSth->KeyValue();
    // No warehouse is bound as an empty string, a chosen one as a 64-bit integer.
    const QVariant warehouseParam = IsNullValue(warehouse) ? QVariant(QString()) : QVariant(warehouse.toLongLong());

    QString caption;
    if (m_analogueMode) {
        list.SetFilter(InStockFilter);
        list.SetFiltered(cbOnlyAvl->isChecked());
        list.ParamByName(QStringLiteral("[pCmptb]")).Value = analogues.group;
        list.ParamByName(QStringLiteral("[pSthID]")).Value = warehouseParam;
        list.Open();
        caption = frm_tmcsel::rs008.text() + QLatin1Char('"') + analogues.itemName + QStringLiteral("\", ");
    } else {
        const QVariant key = lcbTMC->KeyValue();
        // A null key, an empty key text and a key of 0 all count as no goods chosen.
        const bool noKey = IsNullValue(key) || key.toString().isEmpty() || key.toLongLong() == 0;
        const QString text = lcbTMC->GetText();
        const bool empty = noKey && text.isEmpty();
        // An empty phrase with "show all" off leaves the list closed and the caption asks for a
        // phrase.
        if (empty && !cbShowAllIfEmptyFltr->isChecked()) {
            caption = frm_tmcsel::rs007;
        } else {
            TParam& name = list.ParamByName(QStringLiteral("[pTMCNm]"));
            TParam& goods = list.ParamByName(QStringLiteral("[pTMCID]"));
            // Both parameters start at %, matching everything: a phrase narrows the name, a chosen
            // goods item the key, and a key with empty text leaves both at %, listing everything.
            name.Value = QStringLiteral("%");
            goods.Value = QStringLiteral("%");
            // The phrase is bound as a pattern whose own wildcards count as plain characters.
            if (noKey && !text.isEmpty())
                name.Value = db::ContainsLikePattern(text);
            else if (!noKey && !text.isEmpty())
                goods.Value = key.toLongLong();
            list.ParamByName(QStringLiteral("[pSthID]")).Value = warehouseParam;
            list.SetFilter(InStockFilter);
            list.SetFiltered(cbOnlyAvl->isChecked());
            list.Open();
            // The caption names the search only when a phrase was typed.
            if (!empty)
                caption = frm_tmcsel::rs006.text() + QStringLiteral(" \"") + text + QStringLiteral("\", ");
        }
    }
    // The caption then adds the stock filter, if on, and the warehouse's text.
    if (cbOnlyAvl->isChecked())
        caption += cbOnlyAvl->text() + QStringLiteral(", ");
    caption += lcbSth->GetText();
    gbTMCLst->setTitle(caption);
    // The focus moves only while the window is shown: to the list in analogue mode, else to the
    // phrase.
    if (isVisible()) {
        if (m_analogueMode)
            dbgTMCLst->setFocus();
        else
            lcbTMC->setFocus();
    }
}

void TfrmTMCSel::CmptbPrt_CallBack(int kind, const void* argument)
{
    // The window comes to the front whatever the event.
    activateWindow();
    switch (kind) {
    case AnalogueWindowClosed:
        // Closed by the user while the list showed the group: the usual search comes back.
        if (m_analogueMode && !argument)
            SearchTMC();
        break;
    case AnalogueFilterSwitched:
        SearchTMC();
        break;
    case AnaloguesChanged: {
        // Only a change to the goods book or to the analogues rebuilds the list.
        const auto* changes = static_cast<const TAnalogueChanges*>(argument);
        if (!changes || (!changes->goodsBookModified && !changes->analoguesChanged))
            break;
        TDataSet& list = qrAvlTMC;
        // The current row is kept by bookmark and found again after the search, if it still
        // exists.
        const TBookmark bookmark = list.Active() ? list.GetBookmark() : TBookmark();
        SearchTMC();
        if (list.Active() && list.BookmarkValid(bookmark))
            list.GotoBookmark(bookmark);
        break;
    }
    default:
        break;
    }
}

void TfrmTMCSel::ShowGoodsKey(int key)
{
    std::optional<TWaitScope> wait;
    if (!m_waitHeld)
        wait.emplace(frm_main::rs015, true);
    // Zero or a negative key clears the goods lookup.
    lcbTMC->SetKeyValue(key > 0 ? QVariant(key) : QVariant());
    SearchTMC();
    TDataSet& list = qrAvlTMC;
    // No goods key, or the goods found in the list, is the end of it.
    if (key <= 0 || (list.Active() && list.Locate(QStringLiteral("TMCID"), key)))
        return;
    // Goods out of stock still show: the stock filter goes (its box searches again).
    const QSignalBlocker blocker(cbOnlyAvl);
    // With the box's signals blocked, unchecking it runs no search of its own; the one search
    // follows, and the box stays unchecked.
    cbOnlyAvl->setChecked(false);
    SearchTMC();
    if (list.Active())
        list.Locate(QStringLiteral("TMCID"), key);
}

void TfrmTMCSel::lcbSthChangeKeyValue()
{
    // Searched first, then the warehouse checked, so OK follows the new warehouse.
    SearchTMC();
    CheckWarehouse();
}

// ---------------------------------------------------------------- checks and buttons

void TfrmTMCSel::CheckWarehouse()
{
    const QVariant warehouse = lcbSth->KeyValue();
    // Allowed when the caller fixed the warehouse, in search-only mode, or when the kinds module
    // answers SthMvTpAllowed with 2 for the chosen warehouse.
    const bool allowed = !lcbSth->isEnabled() || Mode == 1 ||
                         (DMWarehouseKinds && !IsNullValue(warehouse) && DMWarehouseKinds->SthMvTpAllowed(2, warehouse));
    QFont font = lcbSth->font();
    // A warehouse not allowed is struck through and OK is disabled.
    font.setStrikeOut(!allowed);
    lcbSth->setFont(font);
    btOk->setEnabled(allowed);
}

void TfrmTMCSel::edPrcChange()
{
    QPalette palette = edPrc->palette();
    // A zero or negative price takes the highlight colour as its background.
    palette.setColor(QPalette::Base, edPrc->value() <= 0 ? QApplication::palette().color(QPalette::Active, QPalette::Highlight)
                                                         : QApplication::palette().color(QPalette::Base));
    edPrc->setPalette(palette);
}

bool TfrmTMCSel::ConfirmZeroPrice()
{
    // Any nonzero price passes, negative included; only exactly zero asks.
    if (edPrc->value() != 0 || MessageDlg(frm_tmcsel::rs005, mtConfirmation, mbYesNo) == mrYes)
        return true;
    // After No the price is selected for retyping, if the box is shown.
    if (edPrc->isVisible()) {
        edPrc->setFocus();
        edPrc->selectAll();
    }
    return false;
}

void TfrmTMCSel::btAddToCurrDocClick()
{
    TDataSet& list = qrAvlTMC;
    // Without a current row nothing is added.
    if (!list.Active() || list.IsEmpty())
        return;
    if (!ConfirmZeroPrice())
        return;
    const TWaitScope wait(frm_main::rs015, true);
    // After an add OK is disabled and Cancel reads Close, since the row already went to the
    // document.
    btOk->setEnabled(false);
    btCancel->setText(frm_tmcsel::rs004);
    // The add passes no purchase price.
    if (m_addCallback)
        m_addCallback(NvlInt(list.FieldByName(QStringLiteral("SthID")).Value()),
                      NvlInt(list.FieldByName(QStringLiteral("TMCID")).Value()), boxMoney(edPrc->value()), edQnt->value(),
                      nullptr);
    // Refreshed so the list shows the stock as it stands after the add.
    list.Refresh();
}

void TfrmTMCSel::btTMCSelClick()
{
    if (!BooksAvailable())
        return;
    // The book opens on the goods currently chosen; nothing picked gives 0 and changes nothing.
    const int chosen = NvlInt(PickFromBook(GoodsBookRequest(NvlInt(lcbTMC->KeyValue()))));
    if (chosen > 0)
        ShowGoodsKey(chosen);
}

void TfrmTMCSel::dbgTMCLstDblClick()
{
    TDataSet& list = qrAvlTMC;
    if (list.Active() && !list.IsEmpty())
        edPrc->setValue(NvlCurr(list.FieldByName(QStringLiteral("Prc")).Value()).toDouble());
}

void TfrmTMCSel::done(int result)
{
    // OK with a zero price asks first; No keeps the window with the price selected.
    if (result == QDialog::Accepted && edPrc->isVisible() && !ConfirmZeroPrice())
        return;
    QDialog::done(result);
    // The analogues window closes after the dialog, with ClosingReason's address so the callback
    // does not search again.
    HideAnalogues(&ClosingReason);
}

void ProvideGoodsSelection(TfrmTMCSel& window)
{
    const QPointer<TfrmTMCSel> w(&window);
    Commands().Provide(
        Services::SelectGoods,
        [w](TGoodsSelection& selection) {
            if (!w)
                return 0;
            TfrmTMCSel::TAddCallback add;
            // An add callback exists only when the caller names a target to add to, which is what
            // offers the add button.
            if (selection.addTo.kind != TGoodsTarget::TKind::None)
                add = [target = selection.addTo](int sthID, int tmcID, Currency price, double quantity,
                                                 const Currency* purchasePrice) {
                    AddPickedGoods(target, sthID, tmcID, price, quantity, purchasePrice);
                };
            // The quantity is asked for only when the caller wants it; otherwise a null pointer
            // hides the box.
            return w->SelectTMC(selection.goods, selection.warehouse, selection.askQuantity ? &selection.quantity : nullptr,
                                selection.price, selection.warehouseChangeable, selection.purchasePrice, add);
        },
        &window);
    Commands().Provide(
        Services::SearchGoods,
        [w] {
            if (w)
                w->ShowTMCSearch();
        },
        &window);
}

void InstallTMCSelWindow()
{
    // The window is created and its services provided together once the start fills the slot.
    Startup::SetCreationSlot(QStringLiteral("frmTMCSel"), [] {
        frmTMCSel = new TfrmTMCSel(Startup::MainForm());
        ProvideGoodsSelection(*frmTMCSel);
        return frmTMCSel.data();
    });
}
