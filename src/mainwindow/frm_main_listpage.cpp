// The list page of the main window: its two filter bars, the user-filter area and the grid.
#include "frm_main.h"

#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/frm_dm.h"
#include "mainwindow/flowlayout.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Creates a tool button owned by parent. A null hint leaves the tooltip unset. Plain command
// buttons get auto-raise, while checkable ones keep their frame so their on/off state stays
// visible.
QToolButton* toolButton(QWidget* parent, const char* name, const char* text, const char* hint, bool checkable = false)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QString::fromUtf8(text));
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(checkable);
    button->setAutoRaise(!checkable);
    return button;
}

QFrame* separator(QWidget* parent, const char* name = nullptr)
{
    auto* line = new QFrame(parent);
    if (name)
        line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(22);
    return line;
}
}  // namespace

// Builds the device list tab from top to bottom: the repair bar, the find bar, and then a vertical
// splitter with the user-filter area above the grid. buildListGrid must run after splExtFltr
// exists, because the grid is parented to it. wireListFilters runs last, once every filter widget
// it may touch has been created.
void TfrmMain::buildListPage()
{
    auto* page = new QVBoxLayout(tsDvcLst);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);

    // ---- tlbDvc: repair commands, the status filter buttons, warranty and user filters
    tlbDvc = new QWidget(tsDvcLst);
    tlbDvc->setObjectName(QStringLiteral("tlbDvc"));
    auto* dvcBar = new FlowLayout(tlbDvc, 3);
    tbAdd = toolButton(tlbDvc, "tbAdd", "Добавить", "Добавить новый ремонт ...");
    ToolButton3 = toolButton(tlbDvc, "ToolButton3", "Изменить", "Изменить данные об устройстве...");
    btDel = toolButton(tlbDvc, "btDel", "Удалить", "Удалить выбранное устройство из базы ...");
    btCopyRpr = toolButton(tlbDvc, "btCopyRpr", "Копировать", "Копировать выделенный ремонт в новый...");
    btFndBC = toolButton(tlbDvc, "btFndBC", "Код", "Поиск по коду устройства...(F10)");
    // The order of addition is the order the buttons appear in the bar.
    for (QWidget* w : std::initializer_list<QWidget*>{tbAdd, ToolButton3, btDel, btCopyRpr, btFndBC})
        dvcBar->addWidget(w);
    // The command handlers are optional members of Commands. When one is not set, the click is
    // simply ignored.
    connect(tbAdd, &QToolButton::clicked, this, [this] {
        if (Commands.tbAddClick)
            Commands.tbAddClick();
    });
    connect(btFndBC, &QToolButton::clicked, this, [this] {
        if (Commands.btFndBCClick)
            Commands.btFndBCClick();
    });
    // The status buttons follow this marker.
    tbFltrStsStrt = separator(tlbDvc, "tbFltrStsStrt");
    // Two separators are added back to back. Only the first, named one is kept in a field.
    dvcBar->addWidget(tbFltrStsStrt);
    dvcBar->addWidget(separator(tlbDvc));
    cbFltr_Wrnt = new QCheckBox(QStringLiteral("Гарантийные"), tlbDvc);
    cbFltr_Wrnt->setObjectName(QStringLiteral("cbFltr_Wrnt"));
    cbFltr_NotWrnt = new QCheckBox(QStringLiteral("Не гарантийные"), tlbDvc);
    cbFltr_NotWrnt->setObjectName(QStringLiteral("cbFltr_NotWrnt"));
    // The only-warranty toggle gets no tooltip, so it passes a null hint.
    btFltr_OnlyWrnt = toolButton(tlbDvc, "btFltr_OnlyWrnt", "Только на гарантии", nullptr, true);
    btExtFltr = toolButton(tlbDvc, "btExtFltr", "Фильтры", "Пользовательские фильтры", true);
    for (QWidget* w : std::initializer_list<QWidget*>{cbFltr_Wrnt, cbFltr_NotWrnt, btFltr_OnlyWrnt, btExtFltr})
        dvcBar->addWidget(w);
    page->addWidget(tlbDvc);

    // ---- tbFnd: quick find, period, order filter
    tbFnd = new QWidget(tsDvcLst);
    tbFnd->setObjectName(QStringLiteral("tbFnd"));
    auto* fndBar = new FlowLayout(tbFnd, 4);
    lbFind = new QLabel(tbFnd);
    lbFind->setObjectName(QStringLiteral("lbFind"));
    lbFind->setCursor(Qt::PointingHandCursor);
    lbFind->setToolTip(QStringLiteral("Выбор поля для поиска"));
    edLstFltr = new TwudloDBLookupEdit(tbFnd);
    edLstFltr->setObjectName(QStringLiteral("edLstFltr"));
    edLstFltr->setMinimumWidth(200);
    // The buddy is the lookup's inner edit, so the label's mnemonic focuses the text field itself
    // rather than its wrapper.
    lbFind->setBuddy(edLstFltr->Edit());
    btLstFltr = toolButton(tbFnd, "btLstFltr", "Найти", "Фильтр по полю (Enter - вкл., Esc - выкл.)", true);
    // The quick-find menu is parented to the form, not to the find bar.
    buildQuickFindMenu();

    cbLstFltr_Prd = new QCheckBox(QStringLiteral("Период:"), tbFnd);
    cbLstFltr_Prd->setObjectName(QStringLiteral("cbLstFltr_Prd"));
    deLstFltr_FDt = new TwudloDateEdit(tbFnd);
    deLstFltr_FDt->setObjectName(QStringLiteral("deLstFltr_FDt"));
    deLstFltr_FDt->setAccessibleName(QStringLiteral("Начало периода"));
    auto* lbPrdTo = new QLabel(QStringLiteral("по"), tbFnd);
    lbPrdTo->setObjectName(QStringLiteral("lbLstFltr_PrdTo"));
    deLstFltr_LDt = new TwudloDateEdit(tbFnd);
    deLstFltr_LDt->setObjectName(QStringLiteral("deLstFltr_LDt"));
    deLstFltr_LDt->setAccessibleName(QStringLiteral("Конец периода"));
    lbPrdTo->setBuddy(deLstFltr_LDt);
    // Each date editor is made wide enough for the sample digit string, its drop button and 12
    // pixels of padding, so a date is not clipped. For example, 11 characters at 7 pixels is 77,
    // plus a 16-pixel button and 12 gives a minimum width of 105.
    for (TwudloDateEdit* edit : {deLstFltr_FDt, deLstFltr_LDt})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + edit->ButtonWidth() + 12);

    cbOrdFltr = new QCheckBox(QStringLiteral("Наряд"), tbFnd);
    cbOrdFltr->setObjectName(QStringLiteral("cbOrdFltr"));
    cbOrdFltr->setToolTip(QStringLiteral("Фильр по наряду"));
    lcbOrdFltr = new TwudloDBLookupEdit(tbFnd);
    lcbOrdFltr->setObjectName(QStringLiteral("lcbOrdFltr"));
    lcbOrdFltr->setAccessibleName(QStringLiteral("Наряд"));
    lcbOrdFltr->setMinimumWidth(110);
    // The lookup source is wired only when the data module exists. Values are stored as OrdID and
    // shown as N. Either way, the editor accepts only values from its list.
    if (DM) {
        // The data source is owned by the form, so it lives as long as the window.
        auto* dsOrd = new TDataSource(&DM->qrOrd, this);
        lcbOrdFltr->SetLookupSource(dsOrd);
        lcbOrdFltr->SetLookupField(QStringLiteral("OrdID"));
        lcbOrdFltr->SetLookupDisplay(QStringLiteral("N"));
    }
    lcbOrdFltr->SetOnlyFromListValues(true);
    btAddToNewOrd = toolButton(tbFnd, "btAddToNewOrd", "В новый наряд", "Добавить выделенные в новый наряд");
    btAddToOrd = toolButton(tbFnd, "btAddToOrd", "В наряд", nullptr);
    btDelFromOrd = toolButton(tbFnd, "btDelFromOrd", "Из наряда", nullptr);
    btDelOrd = toolButton(tbFnd, "btDelOrd", "Удалить наряд", nullptr);
    btChOrdSts = toolButton(tbFnd, "btChOrdSts", "Статус наряда", "Сменить статус всем ремонтам наряда...");

    // The label and its editor stay together on one row.
    auto* findGroup = new QWidget(tbFnd);
    findGroup->setObjectName(QStringLiteral("pnlLstFltr"));
    auto* findRow = new QHBoxLayout(findGroup);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(lbFind);
    findRow->addWidget(edLstFltr);
    findRow->addWidget(btLstFltr);
    // Each group is its own widget, so the flow layout wraps a group as a whole and never
    // separates a checkbox from its editors.
    auto* periodGroup = new QWidget(tbFnd);
    periodGroup->setObjectName(QStringLiteral("pnlLstFltr_Prd"));
    auto* periodRow = new QHBoxLayout(periodGroup);
    periodRow->setContentsMargins(0, 0, 0, 0);
    periodRow->addWidget(cbLstFltr_Prd);
    periodRow->addWidget(deLstFltr_FDt);
    periodRow->addWidget(lbPrdTo);
    periodRow->addWidget(deLstFltr_LDt);
    auto* orderGroup = new QWidget(tbFnd);
    orderGroup->setObjectName(QStringLiteral("pnlOrdFltr"));
    auto* orderRow = new QHBoxLayout(orderGroup);
    orderRow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{cbOrdFltr, lcbOrdFltr, btAddToNewOrd, btAddToOrd, btDelFromOrd,
                                                       btDelOrd, btChOrdSts})
        orderRow->addWidget(w);
    fndBar->addWidget(findGroup);
    fndBar->addWidget(separator(tbFnd));
    fndBar->addWidget(periodGroup);
    fndBar->addWidget(separator(tbFnd));
    fndBar->addWidget(orderGroup);
    page->addWidget(tbFnd);

    // ---- user-filter area above the grid, its height set by the splitter
    splExtFltr = new QSplitter(Qt::Vertical, tsDvcLst);
    splExtFltr->setObjectName(QStringLiteral("splExtFltr"));
    sbxExtFltr = new QScrollArea(splExtFltr);
    sbxExtFltr->setObjectName(QStringLiteral("sbxExtFltr"));
    // With a resizable widget, the inner flow panel follows the area's width, so user filters wrap
    // into rows and scroll when there are too many.
    sbxExtFltr->setWidgetResizable(true);
    tlbExtFltr = new QWidget(sbxExtFltr);
    tlbExtFltr->setObjectName(QStringLiteral("tlbExtFltr"));
    new FlowLayout(tlbExtFltr, 2);
    sbxExtFltr->setWidget(tlbExtFltr);
    // The area starts hidden, so at first the grid fills the whole splitter.
    sbxExtFltr->setVisible(false);
    // The grid must exist before it is added as the splitter's second pane.
    buildListGrid();
    splExtFltr->addWidget(sbxExtFltr);
    splExtFltr->addWidget(dbgDvc);
    // Pane 1 is the grid, so any extra height goes to the grid rather than to the filter area.
    splExtFltr->setStretchFactor(1, 1);
    // Stretch 1 lets the splitter take all the height left below the two bars.
    page->addWidget(splExtFltr, 1);

    wireListFilters();
}

void TfrmMain::buildListGrid()
{
    // The grid is parented to splExtFltr, so the splitter must already exist.
    dbgDvc = new TwudloDBGrid(splExtFltr);
    dbgDvc->setObjectName(QStringLiteral("dbgDvc"));
    // Row selection with multiselect lets several repairs be selected at once. Insert, delete and
    // read-only mode keep the list view-only.
    dbgDvc->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs | dgRowSelect
                       | dgAlwaysShowSelection | dgConfirmDelete | dgMultiselect | dgHeaderHotTracking
                       | dgHeaderPushedLook | dgDisableInsert | dgDisableDelete);
    dbgDvc->SetReadOnly(true);
    struct ColumnInfo {
        const char* field;
        const char* title;
        int width;
    };
    // Array order sets the column indices. Index 0 (Dt) and index 12 (clcLbls) are addressed by
    // number below, so reordering this list changes which columns those lines affect.
    const ColumnInfo columns[] = {
        {"Dt", "Дата", 65},          {"N", "№", 60},
        {"luDvcTpNm", "Тип", 70},    {"luBrndNm", "Производитель", 115},
        {"DvcNm", "Модель", 110},    {"SN", "Сер. №", 65},
        {"luClntNm", "Клиент", 150}, {"luClntAdr", "Адрес", 90},
        {"luClntTel", "Тел.", 90},   {"luStsNm", "Статус", 140},
        {"luMstr", "Мастер", 70},    {"ShortPNts", "Заметки", 76},
        {"clcLbls", "Метки", 100},
    };
    for (const ColumnInfo& info : columns) {
        TwudloColumn& column = dbgDvc->Columns().Add(QLatin1String(info.field), QString::fromUtf8(info.title), info.width);
        column.SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The date column takes at least the width of a date as the list writes it.
    const int dateWidth = dbgDvc->fontMetrics().horizontalAdvance(DateTimeToStr(QDateTime(QDate(2024, 12, 28), QTime(0, 0)))) + 14;
    dbgDvc->Columns()[0].SetWidth(std::max(dbgDvc->Columns()[0].Width(), dateWidth));
    // The labels column, index 12, is read-only and marked with Tag 1.
    dbgDvc->Columns()[12].SetReadOnly(true);
    dbgDvc->Columns()[12].Tag = 1;
    if (DM) {
        dbgDvc->SetDataSource(&DM->dsDvc);
        // The count is refreshed only when appended rows arrive and the query reports that every
        // row is loaded, so earlier batches leave it untouched. DM is checked again inside because
        // the handler runs later.
        connect(&DM->dsDvc, &TDataSource::dataSetEventRaised, this, [this](TDataEvent event, int) {
            if (event == TDataEvent::RowsAppended && DM && DM->qrDvc.AllRowsLoaded())
                UpdateRepairCount();  // the list is read to its end: its count is known
        });
    }

    // The grid's pop-up: the columns menu, one item per column.
    pmLst = new QMenu(dbgDvc);
    pmLst->setObjectName(QStringLiteral("pmLst"));
    miLstCols = pmLst->addMenu(QStringLiteral("Колонки"));
    miLstCols->setObjectName(QStringLiteral("miLstCols"));
    // Each item stores its column index as data. Its checked state is set before the toggle
    // handler is connected, so this initial setup does not call SetVisible.
    for (int i = 0; i < dbgDvc->Columns().Count(); ++i) {
        QAction* item = miLstCols->addAction(dbgDvc->Columns()[i].Title());
        item->setCheckable(true);
        item->setChecked(dbgDvc->Columns()[i].Visible());
        item->setData(i);
        // The handler checks the index against the current count before using it, so it does
        // nothing if the grid has fewer columns by then.
        connect(item, &QAction::toggled, this, [this, i](bool on) {
            if (i < dbgDvc->Columns().Count())
                dbgDvc->Columns()[i].SetVisible(on);
        });
    }
    dbgDvc->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is mapped from the grid's viewport to screen coordinates, so the menu
    // opens under the pointer.
    connect(dbgDvc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmLst->popup(dbgDvc->viewport()->mapToGlobal(at)); });
}

void TfrmMain::buildQuickFindMenu()
{
    pmFnd = new QMenu(this);
    pmFnd->setObjectName(QStringLiteral("pmFnd"));
    // The array has qfFieldCount slots. Its entries are added to the menu and to m_quickFindItems
    // in this order, so each item's position in the list matches its place here.
    const std::pair<const char*, const char*> items[qfFieldCount] = {
        {"miQFndN", "№ документа"},   {"miQFndClnt", "Клиент"},   {"miQFndAdr", "Адрес"},
        {"miQFndMdl", "Модель"},      {"miQFndSN", "Сер. номер"}, {"miQFndClntTel", "Тел."},
        {"miQFndDvcTp", "Тип"},       {"miQFndBrnd", "Производитель"},
        {"miQFndNts", "Примечания для квитка"},
    };
    for (const auto& [name, caption] : items) {
        QAction* item = pmFnd->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        // The handler captures the action itself, so miQFnd_Click receives the exact item that was
        // picked.
        connect(item, &QAction::triggered, this, [this, item] { miQFnd_Click(item); });
        m_quickFindItems << item;
    }
}
