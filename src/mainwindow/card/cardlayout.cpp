// The repair card's controls: the header with the client and device boxes, the sub-pages,
// the bottom panel, and the cell editors the card's grids borrow.
#include "mainwindow/card/repaircard.h"

#include "controls/dbfieldwidgets.h"
#include "controls/fielddatalink.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "core/dm/repairworks.h"
#include "core/dm/users.h"
#include "mainwindow/card/filespage.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/moneypage.h"
#include "mainwindow/card/notespage.h"
#include "mainwindow/card/notificationspage.h"
#include "mainwindow/card/otherdatapage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/kit/fieldwidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the card from top to bottom: the header row, then a vertical splitter with the client and
// device boxes above and the sub-pages below, then the bottom panel. The order matters.
// buildBottom places the money page's button, so it has to come after buildPages.
void TRepairCard::buildCard()
{
    QWidget* page = this;
    // The layout is set on the card itself. buildHeader and buildBottom reach it through
    // parent->layout(), so it must exist before either is called. Their rows land above and below
    // the splitter in call order.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    buildHeader(page);
    auto* split = Named(new QSplitter(Qt::Vertical, page), "splDvc");
    auto* top = new QWidget(split);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    // buildClientBox and buildDeviceBox only create the boxes as children of top. The two lines
    // after them put the boxes into topLayout.
    buildClientBox(top);
    buildDeviceBox(top);
    topLayout->addWidget(gbClnt, 1);
    // gbDvcInfo's parent is the gbDvc box, so parentWidget() gives the whole device box without a
    // member of its own. Both boxes get stretch 1, so they share the width equally.
    topLayout->addWidget(gbDvcInfo->parentWidget(), 1);
    split->addWidget(top);
    buildPages(split);
    split->addWidget(pcDvc);
    // Index 0 is the boxes and index 1 the pages. With stretch 1 on the pages, extra height goes
    // to them when the window grows, and the boxes keep their size.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    buildBottom(page);
}

// One row: number, date and branch. The branch lookup is the only stretched widget, so it takes up
// any spare width.
void TRepairCard::buildHeader(QWidget* parent)
{
    auto* row = Named(new QWidget(parent), "pnlDvcHdr");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    edN = Named(new TDBEdit(row), "edN");
    edN->DataLink()->SetDataField(QStringLiteral("N"));
    deDt = Named(new TwudloDBDateEdit(row), "deDt");
    deDt->SetDataField(QStringLiteral("Dt"));
    lcbSubDiv = CardLookupEdit(row, "lcbSubDiv", "Nm", "SubDivID");
    lcbSubDiv->SetDataField(QStringLiteral("SubDiv"));
    lcbSubDiv->SetOnlyFromListValues(true);
    // The & in each caption marks the mnemonic letter of the label.
    h->addWidget(LabelFor(row, "lbN", QStringLiteral("&№:"), edN));
    h->addWidget(edN);
    h->addWidget(LabelFor(row, "lbDt", QStringLiteral("&Дата:"), deDt));
    h->addWidget(deDt);
    h->addWidget(LabelFor(row, "lbSubDiv", QStringLiteral("Фи&лиал:"), lcbSubDiv));
    h->addWidget(lcbSubDiv, 1);
    parent->layout()->addWidget(row);
}

// Sets up four lookups on the same key ClntID. Each one lists a different field first (name,
// phone, address, email), so the client can be picked through whichever of them the user knows.
void TRepairCard::buildClientBox(QWidget* parent)
{
    gbClnt = Named(new QGroupBox(QStringLiteral("Клиент"), parent), "gbClnt");
    auto* grid = new QGridLayout(gbClnt);
    leClntNm = CardLookupEdit(gbClnt, "leClntNm", "Nm;Adr;Tel;Eml", "ClntID");
    leClntTel = CardLookupEdit(gbClnt, "leClntTel", "Tel;Nm;Adr;Eml", "ClntID");
    leClntAdr = CardLookupEdit(gbClnt, "leClntAdr", "Adr;Nm;Tel;Eml", "ClntID");
    leClntEml = CardLookupEdit(gbClnt, "leClntEml", "Eml;Nm;Adr;Tel", "ClntID");
    // This has to run after all four lookups exist. A match is searched anywhere in the typed
    // text, not only at its start.
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetSearchOnlyFromBegin(false);
    btClntFind = CardToolButton(gbClnt, "btClntFind", QStringLiteral("Подбор"),
                                QStringLiteral("Подбор клиента по наименованию/ФИО или телефону"));
    btClntFromHB = CardToolButton(gbClnt, "btClntFromHB", QStringLiteral("..."), QStringLiteral("Клиент из справочника"));
    btSendEml = CardToolButton(gbClnt, "btSendEml", QStringLiteral("@"), QStringLiteral("Отправить почту клиенту..."));
    imgNotInHB = Named(new QLabel(gbClnt), "imgNotInHB");
    imgNotInHB->setPixmap(gbClnt->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imgNotInHB->setToolTip(
        QStringLiteral("Возможно клиента с такими данными нет в справочнике, он будет добавлен автоматически."));
    // The accessible name repeats the warning, which the icon otherwise only shows as a picture
    // and a tooltip. The icon starts hidden.
    imgNotInHB->setAccessibleName(imgNotInHB->toolTip());
    imgNotInHB->setVisible(false);
    edTDsc = Named(new TRxDBSpinEdit(gbClnt), "edTDsc");
    edTDsc->DataLink()->SetDataField(QStringLiteral("TDsc"));
    // Both discounts are percentages, held to 0–100.
    edTDsc->setRange(0, 100);
    edWDsc = Named(new TRxDBSpinEdit(gbClnt), "edWDsc");
    edWDsc->DataLink()->SetDataField(QStringLiteral("WDsc"));
    edWDsc->setRange(0, 100);

    // Column 0 holds the labels. Columns 1–3 hold the editors, each spanning three columns, and
    // columns 4–6 hold the buttons and the warning icon. Row 4 puts the two discounts in columns 1
    // and 3, which is why both of those columns stretch.
    grid->addWidget(LabelFor(gbClnt, "lbClntNm", QStringLiteral("&Наим./ФИО:"), leClntNm), 0, 0);
    grid->addWidget(leClntNm, 0, 1, 1, 3);
    grid->addWidget(btClntFind, 0, 4);
    grid->addWidget(btClntFromHB, 0, 5);
    grid->addWidget(imgNotInHB, 0, 6);
    grid->addWidget(LabelFor(gbClnt, "lbClntTel", QStringLiteral("&Телефон:"), leClntTel), 1, 0);
    grid->addWidget(leClntTel, 1, 1, 1, 3);
    grid->addWidget(LabelFor(gbClnt, "lbClntAdr", QStringLiteral("А&дрес:"), leClntAdr), 2, 0);
    grid->addWidget(leClntAdr, 2, 1, 1, 3);
    grid->addWidget(LabelFor(gbClnt, "lbClntEml", QStringLiteral("E&Mail:"), leClntEml), 3, 0);
    grid->addWidget(leClntEml, 3, 1, 1, 3);
    grid->addWidget(btSendEml, 3, 4);
    grid->addWidget(LabelFor(gbClnt, "lbTDsc", QStringLiteral("Скидка запч.(%):"), edTDsc), 4, 0);
    grid->addWidget(edTDsc, 4, 1);
    grid->addWidget(LabelFor(gbClnt, "lbWDsc", QStringLiteral("Скидка раб.(%):"), edWDsc), 4, 2);
    grid->addWidget(edWDsc, 4, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Each connection has this as its context object, so Qt drops it when the card is destroyed.
    connect(btClntFind, &QToolButton::clicked, this, [this] { btClntFindClick(); });
    connect(btClntFromHB, &QToolButton::clicked, this, [this] { btClntFromHBClick(); });
    connect(btSendEml, &QToolButton::clicked, this, [this] { btSendEmlClick(); });
}

void TRepairCard::buildDeviceBox(QWidget* parent)
{
    // Type and maker stand apart from the device's own data: a device code locks all three.
    auto* box = Named(new QGroupBox(QStringLiteral("Устройство"), parent), "gbDvc");
    auto* v = new QVBoxLayout(box);
    auto* kind = new QGridLayout;
    lcbDvcTp = CardLookupEdit(box, "lcbDvcTp", "DvcTpNm", "DvcTpID");
    lcbDvcTp->SetDataField(QStringLiteral("DvcTp"));
    lcbDvcTp->SetOnlyFromListValues(true);
    lcbBrnd = CardLookupEdit(box, "lcbBrnd", "BrndNm", "BrndID");
    lcbBrnd->SetDataField(QStringLiteral("Brnd"));
    lcbBrnd->SetOnlyFromListValues(true);
    btDvcTpHB = CardToolButton(box, "btDvcTpHB", QStringLiteral("..."), QStringLiteral("Справочник: <Тип устройств>"));
    btBrndHB = CardToolButton(box, "btBrndHB", QStringLiteral("..."), QStringLiteral("Справочник: <Изготовитель>"));
    kind->addWidget(LabelFor(box, "lbTp", QStringLiteral("Т&ип:"), lcbDvcTp), 0, 0);
    kind->addWidget(lcbDvcTp, 0, 1);
    kind->addWidget(btDvcTpHB, 0, 2);
    kind->addWidget(LabelFor(box, "lbBrnd", QStringLiteral("&Изготовитель:"), lcbBrnd), 1, 0);
    kind->addWidget(lcbBrnd, 1, 1);
    kind->addWidget(btBrndHB, 1, 2);
    kind->setColumnStretch(1, 1);
    v->addLayout(kind);

    // A flat group with zero margins looks like part of the outer box but is a separate widget for
    // the model and serial number. buildCard also reaches the outer box through this group's
    // parentWidget().
    gbDvcInfo = Named(new QGroupBox(box), "gbDvcInfo");
    gbDvcInfo->setFlat(true);
    auto* info = new QGridLayout(gbDvcInfo);
    info->setContentsMargins(0, 0, 0, 0);
    // Unlike type and maker, the model uses DvcNm as both its list and key field, so the name
    // itself is the value chosen. No data field is set here.
    lcbMdl = CardLookupEdit(gbDvcInfo, "lcbMdl", "DvcNm;BrndTp", "DvcNm");
    lcbMdl->SetSearchOnlyFromBegin(false);
    btMdlDoc = CardToolButton(gbDvcInfo, "btMdlDoc", QStringLiteral("Док."), QStringLiteral("Папка с документацией на модель"));
    edSN = Named(new TDBEdit(gbDvcInfo), "edSN");
    edSN->DataLink()->SetDataField(QStringLiteral("SN"));
    info->addWidget(LabelFor(gbDvcInfo, "lbMdl", QStringLiteral("&Модель:"), lcbMdl), 0, 0);
    info->addWidget(lcbMdl, 0, 1);
    info->addWidget(btMdlDoc, 0, 2);
    info->addWidget(LabelFor(gbDvcInfo, "lbSN", QStringLiteral("&Сер. №:"), edSN), 1, 0);
    info->addWidget(edSN, 1, 1, 1, 2);
    info->setColumnStretch(1, 1);
    v->addWidget(gbDvcInfo);

    auto* flags = new QHBoxLayout;
    cbWrntRpr = Named(new TDBCheckBox(QStringLiteral("&Гарантийный ремонт"), box), "cbWrntRpr");
    cbWrntRpr->DataLink()->SetDataField(QStringLiteral("WrntRpr"));
    dbtDID = Named(new TDBText(box), "dbtDID");
    dbtDID->DataLink()->SetDataField(QStringLiteral("clcDIDStr"));
    dbtDID->setToolTip(QStringLiteral("Код устройства"));
    dbtDID->setAccessibleName(dbtDID->toolTip());
    dbtDID->setCursor(Qt::PointingHandCursor);
    // The hand cursor marks the device code as clickable. Clicks go to dbtDIDClick.
    dbtDID->OnClick = [this] { dbtDIDClick(); };
    flags->addWidget(cbWrntRpr);
    flags->addStretch(1);
    flags->addWidget(dbtDID);
    v->addLayout(flags);
    v->addStretch(1);

    // Tab goes through the box as it reads: the type and its book, the maker and its book, the model.
    // (A lookup takes the focus in its text part.)
    QWidget::setTabOrder(lcbDvcTp->Edit(), btDvcTpHB);
    QWidget::setTabOrder(btDvcTpHB, lcbBrnd->Edit());
    QWidget::setTabOrder(lcbBrnd->Edit(), btBrndHB);
    QWidget::setTabOrder(btBrndHB, lcbMdl->Edit());

    connect(btDvcTpHB, &QToolButton::clicked, this, [this] { btDvcTpHBClick(); });
    connect(btBrndHB, &QToolButton::clicked, this, [this] { btBrndHBClick(); });
    connect(btMdlDoc, &QToolButton::clicked, this, [this] { btMdlDocClick(); });
    // Changes to the type and to the maker both go to the one handler lcbDvcChangedDataField.
    lcbDvcTp->OnChangedDataField = [this](TwudloCustomDBLookupEdit&) { lcbDvcChangedDataField(); };
    lcbBrnd->OnChangedDataField = [this](TwudloCustomDBLookupEdit&) { lcbDvcChangedDataField(); };
    // QLineEdit::textChanged fires on each keystroke and also when the text is set from code, so
    // edSNChange runs on both.
    connect(edSN, &QLineEdit::textChanged, this, [this] { edSNChange(); });
}

// Creates the eight sub-pages. Their order in m_subPages is the tab order, and the read-only
// exceptions are collected from the pages in this same order.
void TRepairCard::buildPages(QWidget* parent)
{
    pcDvc = Named(new TwudloPageControl(parent), "pcDvc");
    tsOther = new TCardOtherPage(pcDvc);
    tsWrk = new TCardWorksPage(pcDvc);
    tsDvcTMC = new TCardMaterialsPage(pcDvc);
    tsDvcCsh = new TCardMoneyPage(pcDvc);
    tsDvcNtf = new TCardNotificationsPage(pcDvc);
    tsDvcFoto = new TCardFilesPage(pcDvc);
    tsADt = new TCardOtherDataPage(pcDvc);
    tsNts = new TCardNotesPage(pcDvc);
    m_subPages = {tsOther, tsWrk, tsDvcTMC, tsDvcCsh, tsDvcNtf, tsDvcFoto, tsADt, tsNts};
    for (TCardSubPage* page : m_subPages)
        pcDvc->addTab(page, page->Caption());
    // The card keeps aliases to controls owned by the Other page, so the rest of its code can
    // reach them as its own members. They live as long as tsOther, which is a child of pcDvc.
    mDmg = tsOther->mDmg;
    mFDmg = tsOther->mFDmg;
    lbCmpl = tsOther->lbCmpl;
    // The first page is chosen before the handlers below are set, so this selection does not pass
    // through them.
    pcDvc->SetActivePage(tsOther);
    // pcDvcChanging can refuse a page switch by clearing allow.
    pcDvc->OnChanging = [this](TwudloPageControl& sender, bool& allow) { pcDvcChanging(sender, allow); };
    // After each switch, the page that is now active gets Entered(). The null check covers the
    // case where no sub-page is active.
    pcDvc->OnChange = [this](TwudloPageControl&) {
        if (TCardSubPage* page = ActiveSubPage())
            page->Entered();
    };
}

// Builds the bottom panel: the totals line across the full width, then one row with the warranty
// group, the repairer, the check date, the money page's button and OK/Cancel.
void TRepairCard::buildBottom(QWidget* parent)
{
    auto* panel = Named(new QWidget(parent), "pnlDvcBtm");
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    dbtDvcTotal = Named(new TDBText(panel), "dbtDvcTotal");
    dbtDvcTotal->setAccessibleName(QStringLiteral("Итого"));
    dbtDvcTotal->DataLink()->SetDataField(QStringLiteral("clcTxt"));
    // Without DMRepairWorks the totals text gets no data source here.
    if (DMRepairWorks)
        dbtDvcTotal->SetDataSource(&DMRepairWorks->dsDvc_Ttl);
    // The totals have the card's width to themselves: beside the buttons they were squeezed into
    // a column of one amount a line. Only a window narrower than the line wraps them.
    dbtDvcTotal->setWordWrap(true);
    rows->addWidget(dbtDvcTotal);
    auto* h = new QHBoxLayout;
    rows->addLayout(h);

    gbWrnt = Named(new QGroupBox(QStringLiteral("Гарантия"), panel), "gbWrnt");
    auto* w = new QHBoxLayout(gbWrnt);
    edWrnt = Named(new TRxDBSpinEdit(gbWrnt), "edWrnt");
    edWrnt->DataLink()->SetDataField(QStringLiteral("Wrnt"));
    edWrnt->setAccessibleName(QStringLiteral("Гарантия"));
    lcbWrntUnt = CardLookupEdit(gbWrnt, "lcbWrntUnt", "WrntUntNm", "WrntUntID");
    lcbWrntUnt->SetDataField(QStringLiteral("WrntUnt"));
    lcbWrntUnt->SetOnlyFromListValues(true);
    lcbWrntUnt->setAccessibleName(QStringLiteral("Единица гарантии"));
    deWrntBgn = Named(new TwudloDBDateEdit(gbWrnt), "deWrntBgn");
    deWrntBgn->SetDataField(QStringLiteral("WrntBgn"));
    // The struck-out title of an ended warranty stays on the title.
    QLabel* lbWrntBgn = LabelFor(gbWrnt, "lbWrntBgn", QStringLiteral("&с:"), deWrntBgn);
    // A child inherits its parent's font unless it sets its own. Each of the four widgets, the
    // label included, therefore gets its own font with strike-out off, and a struck-out group font
    // stops at the title.
    for (QWidget* child : std::initializer_list<QWidget*>{edWrnt, lcbWrntUnt, deWrntBgn, lbWrntBgn}) {
        QFont font = child->font();
        font.setStrikeOut(false);
        child->setFont(font);
    }
    lcbWrntUnt->setMinimumWidth(110);
    w->addWidget(edWrnt);
    w->addWidget(lcbWrntUnt);
    w->addWidget(lbWrntBgn);
    w->addWidget(deWrntBgn);
    h->addWidget(gbWrnt);
    h->addStretch(1);

    lcbMstr = CardLookupEdit(panel, "lcbMstr", "UsrNm", "UsrID");
    lcbMstr->SetDataField(QStringLiteral("Mstr"));
    lcbMstr->SetOnlyFromListValues(true);
    // Only enabled users may take a repair.
    lcbMstr->OnLookupAcceptRecord = [](TDataSet& ds, bool& accept) {
        const TField* enabled = ds.FindField(QStringLiteral("Enabled"));
        // A data set with no Enabled field accepts every record. A null Enabled is refused, and so
        // is false. For example, Enabled = true is accepted, while NULL and false are both
        // rejected.
        accept = !enabled || (!enabled->IsNull() && enabled->AsBoolean());
    };
    lcbMstr->setMinimumWidth(160);
    deChkDt = Named(new TwudloDBDateEdit(panel), "deChkDt");
    deChkDt->SetDataField(QStringLiteral("ChkDt"));
    h->addWidget(LabelFor(panel, "lbMstr", QStringLiteral("Мас&тер:"), lcbMstr));
    h->addWidget(lcbMstr);
    h->addWidget(LabelFor(panel, "lbChkDt", QStringLiteral("Ко&нтроль:"), deChkDt));
    h->addWidget(deChkDt);
    // Adding the button to this layout reparents it into the panel, so it shows here rather than
    // on the money page.
    h->addWidget(tsDvcCsh->btAddRprToCsh);
    btOk = Named(new QPushButton(QStringLiteral("OK"), panel), "btOk");
    btCancel = Named(new QPushButton(QStringLiteral("Отмена"), panel), "btCancel");
    h->addWidget(btOk);
    h->addWidget(btCancel);
    parent->layout()->addWidget(panel);

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    // The warranty is recomputed from three sources: the spin value, an update of the begin date,
    // and a change of WrntEnd through the link below. A change of unit goes to lcbWrntUntChange
    // instead.
    connect(edWrnt, &QSpinBox::valueChanged, this, [this] { edWrntChange(); });
    deWrntBgn->OnDataUpdate = [this](TwudloDBDateEdit&) { edWrntChange(); };
    m_wrntEndLink = new TFieldDataLink(this);
    m_wrntEndLink->SetDataField(QStringLiteral("WrntEnd"));
    // The link has no widget and only watches WrntEnd. A call with no field, or with that field,
    // recomputes. Changes to other fields are ignored.
    m_wrntEndLink->OnRecordChanged = [this](TField* field) {
        if (!field || field == m_wrntEndLink->Field())
            edWrntChange();
    };
    // Events of the begin date pass through the card's eventFilter before the date edit sees them.
    deWrntBgn->installEventFilter(this);
    lcbWrntUnt->OnSelect = [this](TwudloCustomDBLookupEdit&) { lcbWrntUntChange(); };
}

// Must run after buildBottom, because it reuses lcbMstr's record filter, and after buildPages,
// because it hands the editors to tsWrk and tsADt.
void TRepairCard::createCellEditors()
{
    // Each waits hidden on the card until a grid lends it a cell.
    UsrCellEditor = new TUsrDBGLookupEditor(this);
    UsrCellEditor->setObjectName(QStringLiteral("UsrCellEditor"));
    UsrCellEditor->setAccessibleName(QStringLiteral("Исполнитель"));
    UsrCellEditor->hide();
    UsrCellEditor->SetDataField(QStringLiteral("Prfm"));
    UsrCellEditor->SetLookupField(QStringLiteral("UsrID"));
    UsrCellEditor->SetLookupDisplay(QStringLiteral("UsrNm"));
    UsrCellEditor->SetOnlyFromListValues(true);
    // Without DMUsers the performer editor gets no list source. The value editor gets none here at
    // all.
    if (DMUsers)
        UsrCellEditor->SetLookupSource(&DMUsers->dsUsr);
    // A performer is taken as the repairer in charge is: only an enabled user.
    UsrCellEditor->OnLookupAcceptRecord = lcbMstr->OnLookupAcceptRecord;

    ADtValCellEditor = new TADtValDBGLookupEditor(this);
    ADtValCellEditor->setObjectName(QStringLiteral("ADtValCellEditor"));
    ADtValCellEditor->setAccessibleName(QStringLiteral("Значение"));
    ADtValCellEditor->hide();
    ADtValCellEditor->SetDataField(QStringLiteral("Vle"));
    ADtValCellEditor->SetLookupField(QStringLiteral("ADtValID"));
    ADtValCellEditor->SetLookupDisplay(QStringLiteral("Vle"));
    // Unlike the performer, a value may be typed freely instead of being picked from the list.
    ADtValCellEditor->SetOnlyFromListValues(false);

    tsWrk->SetPerformerEditor(UsrCellEditor);
    tsADt->SetValueEditor(ADtValCellEditor);
}
