/*
 * Shows the warehouse documents: a read-only list on the left and, on the right, the open
 * document's card, which holds a header, a rows grid, a money tab and a totals line. The card sits
 * in a stack with a waiting page. Entering the page runs tsTMCShow, which opens the list, brings
 * back the remembered document and then calls tmrDSDocScrollTimer to open the document's parts and
 * bind the editors. While the list moves, the data module reaches the page through the bridge
 * registered in the constructor: ShowDocWaitPage hides the card and RestartDocOpening re-arms a
 * half-second timer that binds it again. Leaving runs tsTMCHide, which unbinds everything, keeps
 * the current document's ID in LastTMCDocID and closes the queries. m_shown, m_settingKind,
 * m_topRowWanted and pcTMCDocTag carry state between these steps.
 */
#include "mainwindow/warehouse/warehousepage.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "controls/wudlorxdbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/events.h"
#include "core/dm/money.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/bookrequest.h"
#include "coreui/goodsservices.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/flagcells.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"
#include "mainwindow/kit/tabshown.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The list's handlers of moving, cleared while the page positions the list and put back after,
// also when opening the list fails.
class TScrollHandlersSuspended {
public:
    // The handlers are taken out and replaced by null at once, so opening, locating and
    // positioning the list cannot start a document reopening for each row passed over.
    explicit TScrollHandlersSuspended(TDataSet& ds)
        : m_ds(ds), m_before(std::exchange(ds.BeforeScroll, nullptr)), m_after(std::exchange(ds.AfterScroll, nullptr))
    {}
    ~TScrollHandlersSuspended()
    {
        // The destructor restores the handlers by moving them back, also when an exception leaves
        // the scope; a handler set on the data set meanwhile is overwritten.
        m_ds.BeforeScroll = std::move(m_before);
        m_ds.AfterScroll = std::move(m_after);
    }
    TScrollHandlersSuspended(const TScrollHandlersSuspended&) = delete;
    TScrollHandlersSuspended& operator=(const TScrollHandlersSuspended&) = delete;

private:
    TDataSet& m_ds;
    TDataSetNotifyEvent m_before, m_after;
};

// The list's controls disabled for a scope.
class TControlsDisabled {
public:
    // Pairs DisableControls with EnableControls through the object's lifetime, so a failing Open
    // still re-enables the grid.
    explicit TControlsDisabled(TDataSet& ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~TControlsDisabled() { m_ds.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet& m_ds;
};

// The kind pictures of the list's operation column (the data module's image list).
int kindImage(int kind)
{
    // Kinds 0 to 5 each map to one image index; any other kind yields -1, which the drawing
    // handler treats as no picture.
    switch (kind) {
    case 0:
        return 21;
    case 1:
        return 20;
    case 2:
        return 57;
    case 3:
        return 58;
    case 4:
        return 59;
    case 5:
        return 84;
    default:
        return -1;
    }
}

// The common card tool button, made flat for the toolbar rows of the list and the document rows.
QToolButton* barButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = CardToolButton(parent, name, text, hint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// The order matters: the list must be built before the splitter width is measured from its header,
// and the card's page layout must exist before buildHeader and buildRows, which cast it to
// QVBoxLayout.
TWarehousePage::TWarehousePage(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsTMC"), QStringLiteral("Склад"))
{
    // Documents and rows written in other windows (a repair's materials, the goods selection's
    // additions, a cash posting) show at once.
    m_documentsWatch = new TTableWatch(this, {QStringLiteral("TMCDoc"), QStringLiteral("TMCMv")}, [](const TChangeNotices& n) {
        // Notices can arrive when the data module is gone; then nothing is refreshed.
        if (!DMWarehouseDocs)
            return;
        RefreshRowsNoticed(DMWarehouseDocs->qrTMCDocLst, QStringLiteral("TMCDoc"), n);
        // The totals line is re-read only when the rows refresh reports true, because the totals
        // come from the rows.
        if (RefreshRowsNoticed(DMWarehouseDocs->qrTMCDoc_Tbl, QStringLiteral("TMCMv"), n))
            RefreshIfActive(DMWarehouseDocs->qrTMCDoc_Ttl);
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* splitter = Named(new QSplitter(Qt::Horizontal, this), "splTMC");
    layout->addWidget(splitter);

    auto* left = new QWidget(splitter);
    buildList(left);

    // The waiting page starts as the current one; only the end of tmrDSDocScrollTimer brings the
    // document page to the front.
    nbTMCDoc = Named(new QStackedWidget(splitter), "nbTMCDoc");
    nbpTMCDoc = Named(new QWidget(nbTMCDoc), "nbpTMCDoc");
    nbpTMCDocWait = Named(new QWidget(nbTMCDoc), "nbpTMCDocWait");
    {
        auto* waitLayout = new QVBoxLayout(nbpTMCDocWait);
        auto* picture = Named(new QLabel(nbpTMCDocWait), "imgTMCDocWait");
        picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
        picture->setAlignment(Qt::AlignCenter);
        picture->setAccessibleName(frm_main::rs015);
        waitLayout->addWidget(picture);
    }
    nbTMCDoc->addWidget(nbpTMCDoc);
    nbTMCDoc->addWidget(nbpTMCDocWait);
    nbTMCDoc->setCurrentWidget(nbpTMCDocWait);

    auto* docLayout = new QVBoxLayout(nbpTMCDoc);
    docLayout->setContentsMargins(0, 0, 0, 0);
    pcTMCDoc = Named(new TwudloPageControl(nbpTMCDoc), "pcTMCDoc");
    tsTMCDoc = Named(new QWidget(pcTMCDoc), "tsTMCDoc");
    pcTMCDoc->addTab(tsTMCDoc, QStringLiteral("Документ"));
    // The money page supplies its own tab caption; its visibility is set by ApplyUserRights.
    tsTMCDocMny = new TTMCDocMoneyPage(pcTMCDoc);
    pcTMCDoc->addTab(tsTMCDocMny, tsTMCDocMny->Caption());
    docLayout->addWidget(pcTMCDoc, 1);
    // The bold, wrapping totals line lies under both tabs; tmrDSDocScrollTimer binds it to the
    // clcTxt field.
    dbtTMCDocTtl = Named(new TDBText(nbpTMCDoc), "dbtTMCDocTtl");
    QFont bold = dbtTMCDocTtl->font();
    bold.setBold(true);
    dbtTMCDocTtl->setFont(bold);
    dbtTMCDocTtl->setWordWrap(true);
    docLayout->addWidget(dbtTMCDocTtl);

    auto* docPage = new QVBoxLayout(tsTMCDoc);
    docPage->setContentsMargins(4, 4, 4, 4);
    buildHeader(tsTMCDoc);
    buildRows(tsTMCDoc);

    splitter->addWidget(left);
    splitter->addWidget(nbTMCDoc);
    // The list keeps the width of its four columns (with the indicator and a scroll bar); the
    // document takes what the window gains or loses.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    left->setMinimumWidth(160);
    // Adds the columns' total width, the indicator, both frame edges, a scroll bar and 4 spare
    // pixels. For example, 70+70+90+160 = 390 if no column was widened, then a 12-pixel indicator,
    // 1-pixel frames and a 16-pixel scroll bar give 390+12+2+16+4 = 424.
    const int listWidth = dbgTMCDocLst->horizontalHeader()->length() + dbgTMCDocLst->verticalHeader()->sizeHint().width() +
                          2 * dbgTMCDocLst->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    splitter->setSizes({listWidth, 900});

    // A single-shot 500 ms timer: each RestartDocOpening stops and starts it again, so while the
    // list keeps moving the document is opened only after a half-second pause.
    tmrDSDocScroll = Named(new QTimer(this), "tmrDSDocScroll");
    tmrDSDocScroll->setInterval(500);
    tmrDSDocScroll->setSingleShot(true);
    connect(tmrDSDocScroll, &QTimer::timeout, this, [this] { RunShowingErrors([this] { tmrDSDocScrollTimer(); }); });

    // The tab index kept here is restored by tmrDSDocScrollTimer when the next document is shown.
    pcTMCDoc->OnChange = [this](TwudloPageControl& sender) { pcTMCDocTag = sender.GetPageIndex(); };
    // Setting allow to false keeps the current tab when its posting fails; with the matching data
    // module absent, allow is left as it was.
    pcTMCDoc->OnChanging = [this](TwudloPageControl& sender, bool& allow) {
        // Leaving the document tab posts its rows; leaving the money tab its money.
        if (sender.ActivePage() == tsTMCDoc && DMWarehouseDocs)
            allow = PostIfEditingEx(DMWarehouseDocs->qrTMCDoc_Tbl);
        else if (sender.ActivePage() == tsTMCDocMny && DMMoney)
            allow = PostIfEditingEx(DMMoney->qrTMCDoc_Csh);
    };

    wireLookups();
    // Registers this page as the window the warehouse data module calls (the wait page, reopening,
    // kind display); the destructor removes the registration again.
    SetWarehouseDocPageBridge(this);
    // Gives the barcode, file and client-book buttons their states before any document is bound.
    UpdateCommandAvailability();
}

TWarehousePage::~TWarehousePage()
{
    // The bridge is cleared only if it still points at this page, so a registration made later by
    // another page is kept.
    if (WarehouseDocPageBridge() == this)
        SetWarehouseDocPageBridge(nullptr);
}

// ---------------------------------------------------------------- building

void TWarehousePage::buildList(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    btAddTMCDoc = barButton(parent, "btAddTMCDoc", QStringLiteral("Добавить"), QStringLiteral("Добавить новый документ."));
    btDelTMCDoc = barButton(parent, "btDelTMCDoc", QStringLiteral("Удалить"), QStringLiteral("Удалить документ..."));
    bar->addWidget(btAddTMCDoc);
    bar->addWidget(btDelTMCDoc);
    bar->addStretch(1);
    layout->addLayout(bar);

    dbgTMCDocLst = Named(new TwudloDBGrid(parent), "dbgTMCDocLst");
    dbgTMCDocLst->setAccessibleName(QStringLiteral("Документы"));
    // Insertion and deletion are disabled in the grid itself, so documents are added and removed
    // only through the two buttons above it.
    dbgTMCDocLst->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgRowSelect |
                             dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete);
    dbgTMCDocLst->SetReadOnly(true);
    AddCardDateColumn(*dbgTMCDocLst, QStringLiteral("Dt"), QStringLiteral("Дата"), 70, false);
    AddCardColumn(*dbgTMCDocLst, QStringLiteral("N"), QStringLiteral("№"), 70);
    AddCardColumn(*dbgTMCDocLst, QStringLiteral("clcSth"), QStringLiteral("Склад"), 90);
    // Room for the name a new database gives its warehouse; longer names widen it on entering.
    WidenColumnToTexts(*dbgTMCDocLst, QStringLiteral("clcSth"), {QStringLiteral("Основной склад")});
    AddCardColumn(*dbgTMCDocLst, QStringLiteral("clcOpr"), QStringLiteral("Операция"), 160);
    // Documents the user's warehouse rights do not allow are grey; the operation column shows
    // the kind's picture at its edge.
    dbgTMCDocLst->OnGetCellProps = [](TCustomWudloDBGrid& sender, TField*, QFont&, QColor&, QColor& foreground) {
        TDataSet* ds = sender.DataSet();
        if (ds && !NvlBool(ds->FieldByName(QStringLiteral("clcAllow")).Value()))
            DrawCellGrayed(foreground);
    };
    // Column 3 is the fourth one added (Dt, N, clcSth, clcOpr), the operation column; the picture
    // goes 18 pixels from the right edge, or 2 from the left when the layout runs right to left.
    dbgTMCDocLst->OnDrawColumnCell = [](TCustomWudloDBGrid& sender, QPainter& canvas, const QRect& rect, int dataCol,
                                        TwudloColumn&, const TGridDrawState&) {
        TDataSet* ds = sender.DataSet();
        if (!ds || dataCol != 3 || !DMRefBooks)
            return;
        const int image = kindImage(TDMWarehouseKinds::RowSthMvTp(*ds));
        // An index of -1, or an image the list does not have, gives a null pixmap, and then
        // nothing is drawn.
        const QPixmap picture = image < 0 ? QPixmap() : DMRefBooks->ImgLst.Image(image);
        if (picture.isNull())
            return;
        const int x = sender.layoutDirection() == Qt::RightToLeft ? rect.left() + 2 : rect.right() - 18;
        canvas.drawPixmap(x, rect.top() + 1, picture);
    };
    layout->addWidget(dbgTMCDocLst, 1);
    // Without the data module the grid stays unbound.
    if (DMWarehouseDocs)
        dbgTMCDocLst->SetDataSource(&DMWarehouseDocs->dsTMCDocLst);

    // Each click runs inside RunShowingErrors, so an exception from the handler is reported
    // instead of escaping the Qt event loop.
    connect(btAddTMCDoc, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btAddTMCDocClick(); }); });
    connect(btDelTMCDoc, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btDocClick(); }); });
}

void TWarehousePage::buildHeader(QWidget* parent)
{
    // Relies on the constructor having given parent a QVBoxLayout; the header's rows are appended
    // to it.
    auto* page = static_cast<QVBoxLayout*>(parent->layout());
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    deDocDt = Named(new TwudloDBDateEdit(parent), "deDocDt");
    deDocDt->setAccessibleName(QStringLiteral("Дата"));
    dbeDocN = Named(new TDBEdit(parent), "dbeDocN");
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(deDocDt);
    dateRow->addWidget(LabelFor(parent, "lbDocN", QStringLiteral("№"), dbeDocN));
    dateRow->addWidget(dbeDocN, 1);
    form->addRow(LabelFor(parent, "lbDocDt", QStringLiteral("&Дата:"), deDocDt), dateRow);

    // The store picker shows SthNm and keys by SthID; it takes list values only and no typed
    // input.
    lcbSth = CardLookupEdit(parent, "lcbSth", "SthNm", "SthID");
    lcbSth->SetOnlyFromListValues(true);
    lcbSth->SetDirectInput(false);
    form->addRow(LabelFor(parent, "lbSth", QStringLiteral("&Склад:"), lcbSth), lcbSth);

    // The client lookup shows name, phone and address and searches inside these texts, not only
    // from their start.
    leTMCClnt = CardLookupEdit(parent, "leTMCClnt", "Nm;Tel;Adr", "ClntID");
    leTMCClnt->SetOnlyFromListValues(true);
    leTMCClnt->SetSearchOnlyFromBegin(false);
    btTMCClntFromHB = CardToolButton(parent, "btTMCClntFromHB", QStringLiteral("..."),
                                     QStringLiteral("Заполнить данные о клиенте из справочника..."));
    auto* clientRow = new QHBoxLayout;
    clientRow->addWidget(leTMCClnt, 1);
    clientRow->addWidget(btTMCClntFromHB);
    form->addRow(LabelFor(parent, "lbTMCClnt", QStringLiteral("&Клиент:"), leTMCClnt), clientRow);

    dbeCurRate = Named(new TDBEdit(parent), "dbeCurRate");
    // The label is kept as a field because ApplyCurrencyName rewrites its text after a "/".
    lbCurRate = LabelFor(parent, "lbCurRate", QStringLiteral("К&урс"), dbeCurRate);
    form->addRow(lbCurRate, dbeCurRate);
    top->addLayout(form, 3);

    gbOpr = Named(new QGroupBox(QStringLiteral("Операция"), parent), "gbOpr");
    auto* opr = new QVBoxLayout(gbOpr);
    lcbSthMvTp = CardLookupEdit(gbOpr, "lcbSthMvTp", "Nm", "ID");
    lcbSthMvTp->SetOnlyFromListValues(true);
    lcbSthMvTp->SetDirectInput(false);
    lcbSthMvTp->setAccessibleName(QStringLiteral("Операция"));
    // The link lookup shows clcDvcStr and keys by DvcID; it searches anywhere in the text as well.
    lcbLnk = CardLookupEdit(gbOpr, "lcbLnk", "clcDvcStr", "DvcID");
    lcbLnk->SetOnlyFromListValues(true);
    lcbLnk->SetSearchOnlyFromBegin(false);
    lcbLnk->setAccessibleName(QStringLiteral("Связь"));
    opr->addWidget(lcbSthMvTp);
    opr->addWidget(lcbLnk);
    opr->addStretch(1);
    top->addWidget(gbOpr, 2);
    page->addLayout(top);

    gbTMCNts = Named(new QGroupBox(QStringLiteral(" Примечания "), parent), "gbTMCNts");
    auto* notes = new QVBoxLayout(gbTMCNts);
    notes->setContentsMargins(2, 2, 2, 2);
    dbmTMCNts = Named(new TDBMemo(gbTMCNts), "dbmTMCNts");
    dbmTMCNts->setAccessibleName(QStringLiteral("Примечания"));
    // Three text lines plus 12 pixels: with a 16-pixel line spacing the memo is at most 60 pixels
    // high. Tab moves the focus instead of typing a tab.
    dbmTMCNts->setMaximumHeight(dbmTMCNts->fontMetrics().lineSpacing() * 3 + 12);
    dbmTMCNts->setTabChangesFocus(true);
    notes->addWidget(dbmTMCNts);
    page->addWidget(gbTMCNts);

    connect(btTMCClntFromHB, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btTMCClntFromHBClick(); }); });
    // The date editor's inner widgets are watched too, because focus can land on one of them
    // rather than on the editor; eventFilter turns that focus into deDocDtEnter.
    deDocDt->installEventFilter(this);
    for (QObject* child : deDocDt->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TWarehousePage::buildRows(QWidget* parent)
{
    auto* page = static_cast<QVBoxLayout*>(parent->layout());
    // The rows page is added first and so is shown at start; the empty page beside it can replace
    // the rows, chosen outside this file.
    nbTMCDocTbl = Named(new QStackedWidget(parent), "nbTMCDocTbl");
    nbpTMCDocTbl = Named(new QWidget(nbTMCDocTbl), "nbpTMCDocTbl");
    nbpTMCDocTblHide = Named(new QWidget(nbTMCDocTbl), "nbpTMCDocTblHide");
    nbTMCDocTbl->addWidget(nbpTMCDocTbl);
    nbTMCDocTbl->addWidget(nbpTMCDocTblHide);
    page->addWidget(nbTMCDocTbl, 1);

    auto* layout = new QVBoxLayout(nbpTMCDocTbl);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    btAddTMCMv = barButton(nbpTMCDocTbl, "btAddTMCMv", QStringLiteral("Добавить"), QStringLiteral("Добавить позицию"));
    btDelTMCMv = barButton(nbpTMCDocTbl, "btDelTMCMv", QStringLiteral("Удалить"), QStringLiteral("Удалить позицию"));
    btCopySumTMCMv = barButton(nbpTMCDocTbl, "btCopySumTMCMv", QStringLiteral("Цены"),
                               QStringLiteral("Копировать цену из предыдущей операции"));
    btTMCBC = barButton(nbpTMCDocTbl, "btTMCBC", QStringLiteral("Штрих-код"),
                        QStringLiteral("Добавить позицию по штрих-коду... (F10)"));
    btLoadTMC =
        barButton(nbpTMCDocTbl, "btLoadTMC", QStringLiteral("Загрузить"), QStringLiteral("Загрузить позиции из файла..."));
    for (QToolButton* button : {btAddTMCMv, btDelTMCMv, btCopySumTMCMv, btTMCBC, btLoadTMC})
        bar->addWidget(button);
    bar->addStretch(1);
    layout->addLayout(bar);

    dbgTMCDocTbl = Named(new TwudloRxDBGrid(nbpTMCDocTbl), "dbgTMCDocTbl");
    dbgTMCDocTbl->setAccessibleName(QStringLiteral("Позиции документа"));
    // Deletion in the grid is disabled, so rows go only through the delete button; dgConfirmDelete
    // asks before a deletion.
    dbgTMCDocTbl->SetOptions(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                             dgAlwaysShowSelection | dgConfirmDelete | dgDisableDelete);
    // Enter posts the edited row.
    dbgTMCDocTbl->PostOnEnterPress = true;
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("TMCArt"), QStringLiteral("Артикул"), 80, true);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("TMCNm"), QStringLiteral("Наименование"), 260).SetButtonStyle(cbsEllipsis);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("CurPrcIn"), QStringLiteral("$"), 70);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("PrcIn"), QString(), 90);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("PrcOut"), QStringLiteral("Цена"), 90);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("Qnt"), QStringLiteral("Кол-во"), 60);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("Dsc"), QStringLiteral("Скидка (%)"), 90);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("clcAmntIn"), QString(), 90, true);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("clcAmntOut"), QStringLiteral("Сумма"), 90);
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("Nts"), QStringLiteral("Примечания"), 150);
    // The flags: painted as marks, edited in the flag popup; the purchase price column is
    // selected after.
    AddCardColumn(*dbgTMCDocTbl, QStringLiteral("clcFlgs"), QStringLiteral("Признаки"), 70, true);
    // Index 3 is PrcIn, the fourth column added (TMCArt, TMCNm, CurPrcIn, PrcIn), the purchase
    // price column the flags move to.
    WireFlagsColumn(*dbgTMCDocTbl, 3);
    // The ellipsis button of the name column opens its picker through this handler.
    dbgTMCDocTbl->OnEditButtonClick = [this](TCustomWudloDBGrid&) {
        RunShowingErrors([this] { dbgTMCDocTblEditButtonClick(); });
    };
    // While the whole grid is disabled every cell is painted grey.
    dbgTMCDocTbl->OnGetCellProps = [](TCustomWudloDBGrid& sender, TField*, QFont&, QColor&, QColor& foreground) {
        if (!sender.isEnabled())
            DrawCellGrayed(foreground);
    };
    layout->addWidget(dbgTMCDocTbl, 1);

    connect(btAddTMCMv, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btAddTMCMvClick(); }); });
    connect(btDelTMCMv, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btDelTMCMvClick(); }); });
    connect(btCopySumTMCMv, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btCopySumTMCMvClick(); }); });
    connect(btTMCBC, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btTMCBCClick(); }); });
    connect(btLoadTMC, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btLoadTMCClick(); }); });
    // Connected only if the events module exists when the rows are built; after each save of
    // settings the currency name is written again.
    if (TDMEvents* events = DMEvents.get())
        connect(events, &TDMEvents::SettingsSaved, this, [this] { ApplyCurrencyName(); });
}

// Keeps the text up to and including the separator and appends the configured name: with a title
// "A|B" and the name "C" it becomes "A|C". A text without the separator stays as it is.
void TWarehousePage::ApplyCurrencyName()
{
    // The name follows the "|" of the purchase price's title and the "/" of the rate's label.
    const QString name = Cfg().edACurNm;
    if (TwudloColumn* column = rowColumn("CurPrcIn")) {
        const QString title = column->Title();
        if (const qsizetype bar = title.indexOf(QLatin1Char('|')); bar >= 0)
            column->SetTitle(title.left(bar + 1) + name);
    }
    const QString rate = lbCurRate->text();
    if (const qsizetype slash = rate.indexOf(QLatin1Char('/')); slash >= 0)
        lbCurRate->setText(rate.left(slash + 1) + name);
}

TwudloColumn* TWarehousePage::rowColumn(const char* field) const
{
    // Yields null when no rows column has that field, which ApplyCurrencyName checks.
    return FindColumnByFieldName(*dbgTMCDocTbl, QLatin1String(field));
}

// ---------------------------------------------------------------- the page

QList<TDataSet*> TWarehousePage::DocumentParts() const
{
    // Gives the list, then the rows, then the money; a missing data module simply drops its parts,
    // so the list can be empty.
    QList<TDataSet*> parts;
    if (DMWarehouseDocs)
        parts << &DMWarehouseDocs->qrTMCDocLst << &DMWarehouseDocs->qrTMCDoc_Tbl;
    if (DMMoney)
        parts << &DMMoney->qrTMCDoc_Csh;
    return parts;
}

bool TWarehousePage::pageShown() const { return m_shown; }

void TWarehousePage::Entered(TMainPage*)
{
    // Runs first, so the store table can be read below; an error there is shown and the widening
    // still runs.
    RunShowingErrors([this] { tsTMCShow(); });
    // The warehouse column shows the warehouses' names whole.
    TDataSet& stores = DMWarehouseKinds->tbSthWithUsrPrm;
    if (stores.Active()) {
        // All stores are fetched so that every name, not only the loaded ones, counts in the
        // column width; a null name counts as an empty text.
        stores.FetchAll();
        const TField& name = stores.FieldByName(QStringLiteral("SthNm"));
        QStringList names;
        for (int row = 0; row < stores.RowsLoaded(); ++row)
            names << NvlStr(stores.RowValue(row, name));
        WidenColumnToTexts(*dbgTMCDocLst, QStringLiteral("clcSth"), names);
    }
}

void TWarehousePage::Left(TMainPage*)
{
    RunShowingErrors([this] { tsTMCHide(); });
}

QWidget* TWarehousePage::MainControl() const { return dbgTMCDocLst; }

bool TWarehousePage::CanLeave(const TPageChange&)
{
    // The document is stored part by part; a part that fails keeps the page.
    return StorePendingEdits();
}

// Stops at the first part whose posting fails, leaving the later parts untouched and the page in
// place; with no parts it returns true.
bool TWarehousePage::StorePendingEdits()
{
    for (TDataSet* part : DocumentParts())
        if (!PostIfEditingEx(*part))
            return false;
    return true;
}

// Unlike StorePendingEdits, goes through every part and does not stop at one that fails.
void TWarehousePage::PostPendingEdits(int& progress)
{
    for (TDataSet* part : DocumentParts())
        PostPendingOrAbort(*part);
    TWaitScope::Progress(progress, 25);
}

bool TWarehousePage::KeyPressed(int key, Qt::KeyboardModifiers)
{
    // Only F10 is handled; other keys go back to the caller as unhandled.
    if (key != Qt::Key_F10)
        return false;
    // F10 is the barcode button's key while the button may be used; the rows it adds are on
    // the document tab, which comes to the front.
    if (btTMCBC->isEnabled()) {
        // OnChanging can refuse the switch when the money tab's posting fails, so the active tab
        // is checked again before scanning.
        pcTMCDoc->SetActivePage(tsTMCDoc);
        if (pcTMCDoc->ActivePage() == tsTMCDoc)  // money the rules refused keeps its tab
            RunShowingErrors([this] { btTMCBCClick(); });
    }
    // F10 counts as handled even while the barcode button is disabled.
    return true;
}

void TWarehousePage::ApplyUserRights(bool)
{
    // The money tab with right 26; the totals line shows money by the user's rights; the
    // warehouses the user may work with; what may be changed in the open document.
    SetTabShown(*pcTMCDoc, pcTMCDoc->indexOf(tsTMCDocMny), HeldRight(TTMCDocMoneyPage::ViewRight()));
    // Without the documents' data module only the money tab's visibility changes.
    if (!DMWarehouseDocs)
        return;
    RefreshIfActive(DMWarehouseDocs->qrTMCDoc_Ttl);
    RefreshIfActive(DMWarehouseKinds->tbSthWithUsrPrm);
    // With the page shown, the list open and a document on screen, the kind change handler sets up
    // the card again; otherwise only the edit state is applied.
    if (m_shown && DMWarehouseDocs->qrTMCDocLst.Active() && !DocWaitPageShown())
        lcbSthMvTpChange(false);
    else
        ApplyTMCDocEditState();
}

void TWarehousePage::UpdateCommandAvailability()
{
    // The rows' barcode and file buttons and the client's book button, while their windows are
    // there and the document allows them.
    btTMCBC->setEnabled(m_rowsEditable && Commands().Has(Services::ScanGoodsIntoRows));
    btLoadTMC->setEnabled(m_rowsLoadable && Commands().Has(Services::LoadRowsFromFile));
    // The client's book button needs an enabled, writable client editor and available books.
    btTMCClntFromHB->setEnabled(leTMCClnt->isEnabled() && !leTMCClnt->ReadOnly() && BooksAvailable());
}

// ---------------------------------------------------------------- showing and leaving

void TWarehousePage::tsTMCShow()
{
    // Set before the data module check, so RestartDocOpening treats the page as shown from here
    // on.
    m_shown = true;
    if (!DMWarehouseDocs)
        return;
    const TWaitScope wait(frm_main::rs015);
    int progress = 0;
    // The money list's and the card's pending edits go first: the documents read them.
    if (DMMoney) {
        // These postings are not checked: unlike StorePendingEdits, a failed post here does not
        // stop the showing.
        PostIfEditing(DMMoney->qrCshAll);
        PostIfEditing(DMMoney->qrDvcCsh);
    }
    PostIfEditing(DMRepairMaterials->qrDvc_TMCMv);

    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    {
        // The handlers stay cleared up to the end of this block, which includes the direct call to
        // tmrDSDocScrollTimer below.
        const TScrollHandlersSuspended suspended(list);
        {
            const TControlsDisabled disabled(list);
            list.Open();
            // A null LastTMCDocID, or one no longer in the list, leaves the list on the row where
            // Open put it.
            if (!IsNullValue(LastTMCDocID) && list.Locate(QStringLiteral("TMCDocID"), LastTMCDocID)) {
                // The remembered document stands about a third from the top of a longer list.
                const int rowHeight = qMax(1, dbgTMCDocLst->verticalHeader()->defaultSectionSize());
                const int visible = dbgTMCDocLst->viewport()->height() / rowHeight;
                const int recNo = list.RecNo();
                // The rows that decide it, not the years of documents behind them: with more rows
                // than these the placing is the same as with all of them.
                const int decisive = qMax(visible, recNo + 2 * (visible / 3)) + 1;
                // Stops when enough rows are loaded, when all are loaded, or when a fetch brings
                // no rows.
                while (!list.AllRowsLoaded() && list.RowsLoaded() < decisive && list.FetchMore() > 0) {}
                const int count = list.RowsLoaded();
                if (visible < count) {
                    int b = visible / 3;
                    if (recNo - 1 < b)
                        b = recNo - 1;
                    if (b > 0 && b < count - recNo - b)
                        m_topRowWanted = recNo - 1 - b;
                }
            }
        }
        // The scroll bar is set only after the controls are enabled again, then reset to -1 so the
        // wanted row is applied once.
        if (m_topRowWanted >= 0) {
            dbgTMCDocLst->verticalScrollBar()->setValue(m_topRowWanted);
            m_topRowWanted = -1;
        }
        TWaitScope::Progress(progress, 25);
        DMWarehouseDocs->qrTMCDoc_Dvc.Open();
        // Called at once, not through the timer, so the first document is bound before the wait
        // scope ends.
        tmrDSDocScrollTimer();
    }
    // Changes noticed before this point are already in the freshly opened list.
    m_documentsWatch->Discard();  // read just now
}

void TWarehousePage::tsTMCHide()
{
    m_shown = false;
    // The stopped timer cannot bind the card again after the page has gone.
    tmrDSDocScroll->stop();
    nbTMCDoc->setCurrentWidget(nbpTMCDocWait);
    // Controls are unbound before their queries close.
    DetachTMCDocCtrls();
    if (!DMWarehouseDocs)
        return;
    DMWarehouseDocs->qrTMCDoc_Ttl.Close();
    TDataSet& list = DMWarehouseDocs->qrTMCDocLst;
    // The current document's ID is read before the list closes; an empty or closed list leaves the
    // last remembered ID.
    if (list.Active() && !list.IsEmpty())
        LastTMCDocID = list.FieldByName(QStringLiteral("TMCDocID")).Value();
    // Rows and money are closed before the list.
    DMWarehouseDocs->qrTMCDoc_Tbl.Close();
    if (DMMoney)
        DMMoney->qrTMCDoc_Csh.Close();
    list.Close();
    DMWarehouseDocs->qrTMCDoc_Dvc.Close();
}

void TWarehousePage::tmrDSDocScrollTimer()
{
    tmrDSDocScroll->stop();
    // Returns when the page was left or the list never opened, so a late timeout does nothing.
    if (!DMWarehouseDocs || !DMWarehouseDocs->qrTMCDocLst.Active())
        return;
    DMWarehouseDocs->qrTMCDoc_Tbl.Open();
    if (DMMoney)
        DMMoney->qrTMCDoc_Csh.Open();

    TDataSource* doc = &DMWarehouseDocs->dsTMCDocLst;
    deDocDt->SetDataSource(doc);
    deDocDt->SetDataField(QStringLiteral("Dt"));
    dbeDocN->SetDataSource(doc);
    dbeDocN->SetDataField(QStringLiteral("N"));
    dbmTMCNts->SetDataSource(doc);
    dbmTMCNts->SetDataField(QStringLiteral("Nts"));
    dbeCurRate->SetDataSource(doc);
    dbeCurRate->SetDataField(QStringLiteral("CurRate"));
    lcbSth->SetDataSource(doc);
    lcbSth->SetLookupSource(&DMWarehouse->dsSth);
    {
        // m_settingKind is raised while the kind lookup gets its source, and QScopedValueRollback
        // restores it on scope exit, so code that checks the flag can tell the change comes from
        // the page.
        const QScopedValueRollback<bool> setting(m_settingKind, true);
        lcbSthMvTp->SetLookupSource(&DMWarehouseKinds->dsSthMvTp);
    }
    dbgTMCDocTbl->SetDataSource(&DMWarehouseDocs->dsTMCDoc_Tbl);
    tsTMCDocMny->AttachControls();
    pcTMCDoc->setEnabled(true);

    // (The kind editor's own visibility: the document's page is still behind the waiting page.)
    if (!lcbSthMvTp->isHidden()) {
        // 255 stands for no kind here and becomes a null key; DocumentKind also gives 255 when the
        // data module is absent.
        setKindKey(DocumentKind() == 255 ? QVariant() : QVariant(DocumentKind()));
        lcbSthMvTpChange(false);
    }
    const int money = pcTMCDoc->indexOf(tsTMCDocMny);
    // The remembered tab is used only while the money tab is visible and the index is in range;
    // otherwise the document tab is shown, so a hidden money tab never comes back this way.
    if (pcTMCDoc->isTabVisible(money) && pcTMCDocTag >= 0 && pcTMCDocTag < pcTMCDoc->count())
        pcTMCDoc->SetPageIndex(pcTMCDocTag);
    else
        pcTMCDoc->SetActivePage(tsTMCDoc);

    // The totals are opened and bound last, and only then does the document page replace the
    // waiting page.
    DMWarehouseDocs->qrTMCDoc_Ttl.Open();
    dbtTMCDocTtl->SetDataSource(&DMWarehouseDocs->dsTMCDoc_Ttl);
    dbtTMCDocTtl->SetDataField(QStringLiteral("clcTxt"));
    nbTMCDoc->setCurrentWidget(nbpTMCDoc);
}

void TWarehousePage::setKindKey(const QVariant& kind)
{
    // The rollback restores the flag's previous value, so nested calls inside DetachTMCDocCtrls or
    // tmrDSDocScrollTimer keep it raised.
    const QScopedValueRollback<bool> setting(m_settingKind, true);
    lcbSthMvTp->SetKeyValue(kind);
}

int TWarehousePage::DocumentKind() const { return DMWarehouseDocs ? DMWarehouseDocs->CurrentDocSthMvTp() : 255; }

// ---------------------------------------------------------------- the data module's window interface

bool TWarehousePage::DocWaitPageShown() const { return nbTMCDoc->currentWidget() == nbpTMCDocWait; }

void TWarehousePage::ShowDocWaitPage()
{
    // Called while the list moves: the card is hidden and disabled and any pending binding is
    // cancelled until RestartDocOpening.
    nbTMCDoc->setCurrentWidget(nbpTMCDocWait);
    pcTMCDoc->setEnabled(false);
    tmrDSDocScroll->stop();
}

void TWarehousePage::DetachTMCDocCtrls()
{
    deDocDt->SetDataSource(nullptr);
    dbeDocN->SetDataSource(nullptr);
    dbmTMCNts->SetDataSource(nullptr);
    dbeCurRate->SetDataSource(nullptr);
    // Raised from here to the end, so clearing the lookup editors is also seen as the page's own
    // change.
    const QScopedValueRollback<bool> setting(m_settingKind, true);
    for (TwudloDBLookupEdit* edit : {lcbSth, lcbLnk, leTMCClnt}) {
        edit->SetDataSource(nullptr);
        edit->SetLookupSource(nullptr);
    }
    lcbSthMvTp->SetLookupSource(nullptr);
    dbgTMCDocTbl->SetDataSource(nullptr);
    dbtTMCDocTtl->SetDataSource(nullptr);
    tsTMCDocMny->DetachControls();
}

void TWarehousePage::RestartDocOpening()
{
    // The list moves only while the page shows it; elsewhere (a report reading it) nothing opens.
    if (!m_shown)
        return;
    tmrDSDocScroll->stop();
    // Stopping before starting restarts the full 500 ms even if the timer was already running.
    tmrDSDocScroll->start();
}

// 255 clears the kind editor; any other kind becomes its key.
void TWarehousePage::ShowMovementKind(int kind) { setKindKey(kind == 255 ? QVariant() : QVariant(kind)); }

void TWarehousePage::EndRowsEditing() { dbgTMCDocTbl->SetEditorMode(false); }

bool TWarehousePage::MoneyTabVisible() const { return pcTMCDoc->isTabVisible(pcTMCDoc->indexOf(tsTMCDocMny)); }

bool TWarehousePage::eventFilter(QObject* watched, QEvent* event)
{
    // FocusIn on the date editor or any of its inner widgets runs deDocDtEnter.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        (watched == deDocDt || deDocDt->isAncestorOf(static_cast<QWidget*>(watched))))
        RunShowingErrors([this] { deDocDtEnter(); });
    // The event is never consumed here; the base class's answer is returned.
    return TMainPage::eventFilter(watched, event);
}
