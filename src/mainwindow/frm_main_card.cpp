// The repair card: its controls, opening and leaving it, saving and cancelling its edits, the
// bridge between its unbound editors and the repair row, and the lock of an issued repair.
#include "mainwindow/frm_main_card.h"

#include "controls/wudlodbdateedit.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "core/devicecode.h"
#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_rs.h"
#include "core/waitscope.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "mainwindow/dbfieldwidgets.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/frm_main_rs.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Points to the card most recently constructed; RepairCard() returns it, and the destructor clears
// it only while it still points to that card.
TRepairCard* g_card = nullptr;

// This LSts value is the one that makes CanEditRepair lock the card when the user has right 40.
constexpr int StatusIssued = 6;

// Two nulls are equal and a null never equals a non-null. Other values compare by their text, so
// an integer 5 and the string "5" count as the same key.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn;
    return a.toString() == b.toString();
}

template <typename T>
T* named(T* widget, const char* name)
{
    // The object name is what findChild matches, as CardReadOnlyExceptions does for lcbLnk.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label that names its field (its mnemonic moves there).
QLabel* labelFor(QWidget* parent, const char* name, const QString& caption, QWidget* field)
{
    auto* label = named(new QLabel(caption, parent), name);
    QWidget* focusTarget = field;
    // A lookup editor hands focus to its inner line edit, so the mnemonic lands where the user
    // types.
    if (auto* lookup = qobject_cast<TwudloCustomDBLookupEdit*>(field))
        focusTarget = lookup->Edit();
    label->setBuddy(focusTarget);
    return label;
}

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(text);
    button->setToolTip(hint);
    // The accessible name repeats the hint because some button texts, such as "...", say nothing
    // on their own.
    button->setAccessibleName(hint);
    return button;
}

TwudloDBLookupEdit* lookupEdit(QWidget* parent, const char* name, const char* display, const char* key)
{
    auto* edit = named(new TwudloDBLookupEdit(parent), name);
    // The key is the field the editor stores; the display is a semicolon list whose first column
    // is the one shown.
    edit->SetLookupField(QLatin1String(key));
    edit->SetLookupDisplay(QLatin1String(display));
    return edit;
}

// The detail rows of a repair that the card opens, in the order it opens them.
QList<TDataSet*> detailDataSets()
{
    // Only the status history is opened, posted and cancelled along with the card; tsDvcShow and
    // saveRepairCardSteps both iterate this list.
    return {&DM->qrDvcStsHst};
}

void progressBy(int& progress, int delta) { TWaitScope::Progress(progress, delta); }

}  // namespace

TRepairCard* RepairCard() { return g_card; }

TRepairCard::TRepairCard(TfrmMain& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("RepairCard"));
    // The global is set before the controls are built, so anything that reaches the card through
    // RepairCard() while it is being built already finds it.
    g_card = this;
    buildCard();
    // The page shown at construction is remembered so that the first currentChanged can tell
    // whether the card page was entered or left.
    m_shownPage = m_window.pcMain->currentWidget();
    connect(m_window.pcMain, &QTabWidget::currentChanged, this, &TRepairCard::pageChanged);
    // The window's new-repair and post-pending hooks are installed only if nothing else set them
    // first.
    if (!m_window.Commands.tbAddClick)
        m_window.Commands.tbAddClick = [this] { NewRepair(); };
    if (!m_window.Commands.PostPendingEdits)
        m_window.Commands.PostPendingEdits = [this] { PostPendingEdits(); };
    // The card starts with its editors unbound; tsDvcShow binds them each time the card page is
    // entered.
    DetachCardControls();
    // With no repair loaded the mode stays 1, so the type, maker and device editors start enabled.
    ApplyDeviceCodeLock();
}

TRepairCard::~TRepairCard()
{
    if (g_card == this)
        g_card = nullptr;
}

bool TRepairCard::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the warranty start goes on to the period; queued, so the date editor takes the
    // typed date first.
    if (watched == deWrntBgn && event->type() == QEvent::KeyPress && !deWrntBgn->PopupVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(this, [this] { deWrntBgnKeyPress(); }, Qt::QueuedConnection);
    }
    // The key is never consumed here, so the date editor still handles Enter before the queued
    // call runs.
    return QObject::eventFilter(watched, event);
}

bool TRepairCard::cardShown() const { return m_window.pcMain && m_window.pcMain->currentWidget() == m_window.tsDvc; }

// ---------------------------------------------------------------- building

void TRepairCard::buildCard()
{
    // The page widget belongs to the window and the card only fills it. The order of the adds
    // gives the vertical order: header, splitter, bottom panel.
    QWidget* page = m_window.tsDvc;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    buildHeader(page);
    auto* split = named(new QSplitter(Qt::Vertical, page), "splDvc");
    auto* top = new QWidget(split);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    buildClientBox(top);
    buildDeviceBox(top);
    topLayout->addWidget(gbClnt, 1);
    // The device group box is gbDvcInfo's parent, so the whole box goes into the row.
    topLayout->addWidget(gbDvcInfo->parentWidget(), 1);
    split->addWidget(top);
    buildPages(split);
    split->addWidget(pcDvc);
    // Stretch on splitter index 1 gives extra height to the page control rather than to the client
    // and device row.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    buildBottom(page);
}

void TRepairCard::buildHeader(QWidget* parent)
{
    auto* row = named(new QWidget(parent), "pnlDvcHdr");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    edN = named(new TDBEdit(row), "edN");
    edN->DataLink()->SetDataField(QStringLiteral("N"));
    deDt = named(new TwudloDBDateEdit(row), "deDt");
    deDt->SetDataField(QStringLiteral("Dt"));
    lcbSubDiv = lookupEdit(row, "lcbSubDiv", "Nm", "SubDivID");
    lcbSubDiv->SetDataField(QStringLiteral("SubDiv"));
    lcbSubDiv->SetOnlyFromListValues(true);
    h->addWidget(labelFor(row, "lbN", QStringLiteral("&№:"), edN));
    h->addWidget(edN);
    h->addWidget(labelFor(row, "lbDt", QStringLiteral("&Дата:"), deDt));
    h->addWidget(deDt);
    h->addWidget(labelFor(row, "lbSubDiv", QStringLiteral("Фи&лиал:"), lcbSubDiv));
    h->addWidget(lcbSubDiv, 1);
    parent->layout()->addWidget(row);
}

void TRepairCard::buildClientBox(QWidget* parent)
{
    gbClnt = named(new QGroupBox(QStringLiteral("Клиент"), parent), "gbClnt");
    auto* grid = new QGridLayout(gbClnt);
    // All four client editors store the same key, ClntID. Each one lists its own column first, so
    // a client can be found by name, phone, address or e-mail.
    leClntNm = lookupEdit(gbClnt, "leClntNm", "Nm;Adr;Tel;Eml", "ClntID");
    leClntTel = lookupEdit(gbClnt, "leClntTel", "Tel;Nm;Adr;Eml", "ClntID");
    leClntAdr = lookupEdit(gbClnt, "leClntAdr", "Adr;Nm;Tel;Eml", "ClntID");
    leClntEml = lookupEdit(gbClnt, "leClntEml", "Eml;Nm;Adr;Tel", "ClntID");
    // A search matches anywhere in the text, not only at its start.
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetSearchOnlyFromBegin(false);
    btClntFind = toolButton(gbClnt, "btClntFind", QStringLiteral("Подбор"), QStringLiteral("Подбор клиента по наименованию/ФИО или телефону"));
    btClntFromHB = toolButton(gbClnt, "btClntFromHB", QStringLiteral("..."), QStringLiteral("Клиент из справочника"));
    imgNotInHB = named(new QLabel(gbClnt), "imgNotInHB");
    imgNotInHB->setPixmap(gbClnt->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imgNotInHB->setToolTip(QStringLiteral("Возможно клиента с такими данными нет в справочнике, он будет добавлен автоматически."));
    imgNotInHB->setAccessibleName(imgNotInHB->toolTip());
    // The warning stays hidden until UpdateClientMatchMark shows it.
    imgNotInHB->setVisible(false);
    edTDsc = named(new TRxDBSpinEdit(gbClnt), "edTDsc");
    edTDsc->DataLink()->SetDataField(QStringLiteral("TDsc"));
    // Both discounts are percentages, so values outside 0–100 cannot be entered.
    edTDsc->setRange(0, 100);
    edWDsc = named(new TRxDBSpinEdit(gbClnt), "edWDsc");
    edWDsc->DataLink()->SetDataField(QStringLiteral("WDsc"));
    edWDsc->setRange(0, 100);

    grid->addWidget(labelFor(gbClnt, "lbClntNm", QStringLiteral("&Наим./ФИО:"), leClntNm), 0, 0);
    grid->addWidget(leClntNm, 0, 1, 1, 3);
    grid->addWidget(btClntFind, 0, 4);
    grid->addWidget(btClntFromHB, 0, 5);
    grid->addWidget(imgNotInHB, 0, 6);
    grid->addWidget(labelFor(gbClnt, "lbClntTel", QStringLiteral("&Телефон:"), leClntTel), 1, 0);
    grid->addWidget(leClntTel, 1, 1, 1, 3);
    grid->addWidget(labelFor(gbClnt, "lbClntAdr", QStringLiteral("А&дрес:"), leClntAdr), 2, 0);
    grid->addWidget(leClntAdr, 2, 1, 1, 3);
    grid->addWidget(labelFor(gbClnt, "lbClntEml", QStringLiteral("E&Mail:"), leClntEml), 3, 0);
    grid->addWidget(leClntEml, 3, 1, 1, 3);
    grid->addWidget(labelFor(gbClnt, "lbTDsc", QStringLiteral("Скидка запч.(%):"), edTDsc), 4, 0);
    grid->addWidget(edTDsc, 4, 1);
    grid->addWidget(labelFor(gbClnt, "lbWDsc", QStringLiteral("Скидка раб.(%):"), edWDsc), 4, 2);
    grid->addWidget(edWDsc, 4, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    connect(btClntFind, &QToolButton::clicked, this, [this] { btClntFindClick(); });
    connect(btClntFromHB, &QToolButton::clicked, this, [this] { btClntFromHBClick(); });
}

void TRepairCard::buildDeviceBox(QWidget* parent)
{
    // Type and maker stand apart from the device's own data: a device code locks all three.
    auto* box = named(new QGroupBox(QStringLiteral("Устройство"), parent), "gbDvc");
    auto* v = new QVBoxLayout(box);
    auto* kind = new QGridLayout;
    lcbDvcTp = lookupEdit(box, "lcbDvcTp", "DvcTpNm", "DvcTpID");
    lcbDvcTp->SetDataField(QStringLiteral("DvcTp"));
    lcbDvcTp->SetOnlyFromListValues(true);
    lcbBrnd = lookupEdit(box, "lcbBrnd", "BrndNm", "BrndID");
    lcbBrnd->SetDataField(QStringLiteral("Brnd"));
    lcbBrnd->SetOnlyFromListValues(true);
    btDvcTpHB = toolButton(box, "btDvcTpHB", QStringLiteral("..."), QStringLiteral("Справочник: <Тип устройства>"));
    btBrndHB = toolButton(box, "btBrndHB", QStringLiteral("..."), QStringLiteral("Справочник: <Изготовитель>"));
    kind->addWidget(labelFor(box, "lbTp", QStringLiteral("Т&ип:"), lcbDvcTp), 0, 0);
    kind->addWidget(lcbDvcTp, 0, 1);
    kind->addWidget(btDvcTpHB, 0, 2);
    kind->addWidget(labelFor(box, "lbBrnd", QStringLiteral("&Изготовитель:"), lcbBrnd), 1, 0);
    kind->addWidget(lcbBrnd, 1, 1);
    kind->addWidget(btBrndHB, 1, 2);
    kind->setColumnStretch(1, 1);
    v->addLayout(kind);

    gbDvcInfo = named(new QGroupBox(box), "gbDvcInfo");
    gbDvcInfo->setFlat(true);
    auto* info = new QGridLayout(gbDvcInfo);
    info->setContentsMargins(0, 0, 0, 0);
    // The model editor's key is the model name itself and it has no data field. A model typed
    // outside the list stays as free text, and StoreCardEdits writes it to DvcNm.
    lcbMdl = lookupEdit(gbDvcInfo, "lcbMdl", "DvcNm;BrndTp", "DvcNm");
    lcbMdl->SetSearchOnlyFromBegin(false);
    btMdlDoc = toolButton(gbDvcInfo, "btMdlDoc", QStringLiteral("Док."), QStringLiteral("Папка с документацией на модель"));
    edSN = named(new TDBEdit(gbDvcInfo), "edSN");
    edSN->DataLink()->SetDataField(QStringLiteral("SN"));
    info->addWidget(labelFor(gbDvcInfo, "lbMdl", QStringLiteral("&Модель:"), lcbMdl), 0, 0);
    info->addWidget(lcbMdl, 0, 1);
    info->addWidget(btMdlDoc, 0, 2);
    info->addWidget(labelFor(gbDvcInfo, "lbSN", QStringLiteral("&Сер. №:"), edSN), 1, 0);
    info->addWidget(edSN, 1, 1, 1, 2);
    info->setColumnStretch(1, 1);
    v->addWidget(gbDvcInfo);

    auto* flags = new QHBoxLayout;
    cbWrntRpr = named(new TDBCheckBox(QStringLiteral("&Гарантийный ремонт"), box), "cbWrntRpr");
    cbWrntRpr->DataLink()->SetDataField(QStringLiteral("WrntRpr"));
    dbtDID = named(new TDBText(box), "dbtDID");
    dbtDID->DataLink()->SetDataField(QStringLiteral("clcDIDStr"));
    dbtDID->setToolTip(QStringLiteral("Код устройства"));
    dbtDID->setAccessibleName(dbtDID->toolTip());
    dbtDID->setCursor(Qt::PointingHandCursor);
    // A click on the device code runs dbtDIDClick; the pointing cursor marks the text as
    // clickable.
    dbtDID->OnClick = [this] { dbtDIDClick(); };
    flags->addWidget(cbWrntRpr);
    flags->addStretch(1);
    flags->addWidget(dbtDID);
    v->addLayout(flags);
    v->addStretch(1);

    connect(btDvcTpHB, &QToolButton::clicked, this, [this] { btDvcTpHBClick(); });
    connect(btBrndHB, &QToolButton::clicked, this, [this] { btBrndHBClick(); });
    connect(btMdlDoc, &QToolButton::clicked, this, [this] { btMdlDocClick(); });
    // Both type and maker changes run the same handler.
    lcbDvcTp->OnChangedDataField = [this](TwudloCustomDBLookupEdit&) { lcbDvcChangedDataField(); };
    lcbBrnd->OnChangedDataField = [this](TwudloCustomDBLookupEdit&) { lcbDvcChangedDataField(); };
    connect(edSN, &QLineEdit::textChanged, this, [this] { edSNChange(); });
}

void TRepairCard::buildPages(QWidget* parent)
{
    pcDvc = named(new TwudloPageControl(parent), "pcDvc");
    struct PageInfo {
        QWidget** page;
        const char* name;
        const char* caption;
    };
    // The order of this table is the order of the tabs. Each entry also fills the card member that
    // its pointer names.
    const PageInfo pages[] = {
        {&tsOther, "tsOther", "Разное"},       {&tsWrk, "tsWrk", "Работы"},
        {&tsDvcTMC, "tsDvcTMC", "Материалы"},  {&tsDvcCsh, "tsDvcCsh", "Касса"},
        {&tsDvcNtf, "tsDvcNtf", "Уведомления"}, {&tsDvcFoto, "tsDvcFoto", "Файлы"},
        {&tsADt, "tsADt", "Прочие данные"},    {&tsNts, "tsNts", "Заметки и метки"},
    };
    for (const PageInfo& info : pages) {
        *info.page = named(new QWidget(pcDvc), info.name);
        pcDvc->addTab(*info.page, QString::fromUtf8(info.caption));
    }
    // The first page: the damages declared and found, and the complect.
    auto* grid = new QGridLayout(tsOther);
    mDmg = named(new TDBMemo(tsOther), "mDmg");
    mDmg->DataLink()->SetDataField(QStringLiteral("DmgNm"));
    mFDmg = named(new TDBMemo(tsOther), "mFDmg");
    mFDmg->DataLink()->SetDataField(QStringLiteral("FDmgNm"));
    lbCmpl = named(new QListWidget(tsOther), "lbCmpl");
    grid->addWidget(labelFor(tsOther, "lbDmg", QStringLiteral("&Заявленная неисправность:"), mDmg), 0, 0);
    grid->addWidget(mDmg, 1, 0);
    grid->addWidget(labelFor(tsOther, "lbFDmg", QStringLiteral("&Выявленная неисправность:"), mFDmg), 0, 1);
    grid->addWidget(mFDmg, 1, 1);
    grid->addWidget(labelFor(tsOther, "lbCmplCap", QStringLiteral("&Комплектность:"), lbCmpl), 0, 2);
    grid->addWidget(lbCmpl, 1, 2);
    // The card always opens on the first page; tsDvcShow selects it again on every entry.
    pcDvc->SetActivePage(tsOther);
    pcDvc->OnChanging = [this](TwudloPageControl& sender, bool& allow) { pcDvcChanging(sender, allow); };
}

void TRepairCard::buildBottom(QWidget* parent)
{
    auto* panel = named(new QWidget(parent), "pnlDvcBtm");
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    dbtDvcTotal = named(new TDBText(panel), "dbtDvcTotal");
    dbtDvcTotal->setAccessibleName(QStringLiteral("Итого"));
    h->addWidget(dbtDvcTotal, 1);

    gbWrnt = named(new QGroupBox(QStringLiteral("Гарантия"), panel), "gbWrnt");
    auto* w = new QHBoxLayout(gbWrnt);
    edWrnt = named(new TRxDBSpinEdit(gbWrnt), "edWrnt");
    edWrnt->DataLink()->SetDataField(QStringLiteral("Wrnt"));
    edWrnt->setAccessibleName(QStringLiteral("Гарантия"));
    lcbWrntUnt = lookupEdit(gbWrnt, "lcbWrntUnt", "WrntUntNm", "WrntUntID");
    lcbWrntUnt->SetDataField(QStringLiteral("WrntUnt"));
    lcbWrntUnt->SetOnlyFromListValues(true);
    lcbWrntUnt->setAccessibleName(QStringLiteral("Единица гарантии"));
    deWrntBgn = named(new TwudloDBDateEdit(gbWrnt), "deWrntBgn");
    deWrntBgn->SetDataField(QStringLiteral("WrntBgn"));
    // The struck-out title of an ended warranty stays on the title.
    QLabel* lbWrntBgn = labelFor(gbWrnt, "lbWrntBgn", QStringLiteral("&с:"), deWrntBgn);
    // Children take the parent's font unless their own font is set explicitly. Setting it with
    // strike-out off keeps these four plain when the group box's font is struck out.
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

    lcbMstr = lookupEdit(panel, "lcbMstr", "UsrNm", "UsrID");
    lcbMstr->SetDataField(QStringLiteral("Mstr"));
    lcbMstr->SetOnlyFromListValues(true);
    // Only enabled users may take a repair.
    lcbMstr->OnLookupAcceptRecord = [](TDataSet& ds, bool& accept) {
        const TField* enabled = ds.FindField(QStringLiteral("Enabled"));
        accept = !enabled || (!enabled->IsNull() && enabled->AsBoolean());
    };
    lcbMstr->setMinimumWidth(160);
    deChkDt = named(new TwudloDBDateEdit(panel), "deChkDt");
    deChkDt->SetDataField(QStringLiteral("ChkDt"));
    h->addWidget(labelFor(panel, "lbMstr", QStringLiteral("Мас&тер:"), lcbMstr));
    h->addWidget(lcbMstr);
    h->addWidget(labelFor(panel, "lbChkDt", QStringLiteral("Ко&нтроль:"), deChkDt));
    h->addWidget(deChkDt);
    btOk = named(new QPushButton(QStringLiteral("OK"), panel), "btOk");
    btCancel = named(new QPushButton(QStringLiteral("Отмена"), panel), "btCancel");
    h->addWidget(btOk);
    h->addWidget(btCancel);
    parent->layout()->addWidget(panel);

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    // The warranty is recalculated when the period changes, when the start date is written, and
    // (below) when the unit is picked.
    connect(edWrnt, &QSpinBox::valueChanged, this, [this] { edWrntChange(); });
    deWrntBgn->OnDataUpdate = [this](TwudloDBDateEdit&) { edWrntChange(); };
    // The filter supplies the Enter handling in eventFilter.
    deWrntBgn->installEventFilter(this);
    lcbWrntUnt->OnSelect = [this](TwudloCustomDBLookupEdit&) { lcbWrntUntChange(); };
}

// ---------------------------------------------------------------- the bridge to the repair row

QString TRepairCard::complectText() const
{
    QStringList items;
    for (int i = 0; i < lbCmpl->count(); ++i)
        items << lbCmpl->item(i)->text();
    // Lines are joined with CRLF; setComplectText splits them back apart.
    return items.join(QStringLiteral("\r\n"));
}

void TRepairCard::setComplectText(const QString& text)
{
    lbCmpl->clear();
    if (text.isEmpty())
        return;
    QString lines = text;
    // CRLF is normalised to LF first, so either line ending gives one item per line. Empty parts
    // are kept, so "a\n" gives two items, "a" and an empty one.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lbCmpl->addItems(lines.split(QLatin1Char('\n')));
}

void TRepairCard::StoreCardEdits(bool client, bool model, bool complect)
{
    // m_storing stops a nested call, made while the row is going into edit, from storing a second
    // time.
    if (!DM || !DM->qrDvc.Active() || DM->qrDvc.IsEmpty() || m_storing)
        return;
    m_storing = true;
    // The guard resets the flag on every exit, including the exception that Abort throws from the
    // lookups.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_storing};
    TDataSet& ds = DM->qrDvc;
    // Edit is called at most once, and only when the row is neither in edit nor in insert, so an
    // unchanged row stays in browse state.
    const auto edit = [&ds] {
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            ds.Edit();
    };
    // The client is stored only while the client editors are bound to their list; a detached card
    // skips this step.
    if (client && leClntNm->LookupSource()) {
        const QVariant key = FindOrAddClient(false);
        TField& clnt = ds.FieldByName(QStringLiteral("Clnt"));
        // The field is written only when the key differs by sameValue, so reselecting the same
        // client does not open an edit.
        if (!sameValue(clnt.Value(), key)) {
            edit();
            clnt.SetValue(key);
        }
        UpdateClientMatchMark(true);
    }
    // The complect list and the model editor hold the repair's values only while the card is open.
    if (CardClosed)
        return;
    if (complect) {
        const QString text = complectText();
        TField& cmpl = ds.FieldByName(QStringLiteral("Cmpl"));
        if (text != NvlStr(cmpl.Value())) {
            edit();
            // Empty text is stored as null, and NvlStr reads null as empty. An empty list
            // therefore matches a null field and forces no edit.
            cmpl.SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        }
    }
    if (model) {
        const QString text = ModelText();
        TField& dvcNm = ds.FieldByName(QStringLiteral("DvcNm"));
        if (text != NvlStr(dvcNm.Value())) {
            edit();
            dvcNm.SetValue(text.isEmpty() ? QVariant() : QVariant(text));
        }
    }
}

// Works the other way round from StoreCardEdits: it pulls Cmpl, DvcNm and Clnt from the row into
// the unbound editors, and touches each one only when it differs.
void TRepairCard::ReloadCardEdits()
{
    if (!DM || !DM->qrDvc.Active() || DM->qrDvc.IsEmpty())
        return;
    TDataSet& ds = DM->qrDvc;
    const QString cmpl = NvlStr(ds.FieldByName(QStringLiteral("Cmpl")).Value());
    if (cmpl != complectText())
        setComplectText(cmpl);
    const QString model = NvlStr(ds.FieldByName(QStringLiteral("DvcNm")).Value());
    if (model != ModelText()) {
        SetModelText(model);
        // Tag is set to 1 only when the model text was replaced from the row; tsDvcShow sets it
        // back to 0 after it reopens the model list.
        DM->qrSelectDvcMdl.Tag = 1;
    }
    const QVariant clnt = ds.FieldByName(QStringLiteral("Clnt")).Value();
    // The client lookups are reloaded only when the key that the editors stand for differs from
    // the row's Clnt.
    if (!sameValue(FindOrAddClient(true), clnt))
        LoadClientLookups(clnt);
}

void TRepairCard::TakeRepairSnapshot()
{
    // A snapshot is taken only when a collision checker has installed TakeSnapshot; the three
    // field names are passed along with the row.
    if (Collision.TakeSnapshot && DM && DM->qrDvc.Active())
        Collision.TakeSnapshot(DM->qrDvc, {QStringLiteral("LSts"), QStringLiteral("_Dt"), QStringLiteral("_Usr")});
}

void TRepairCard::AttachCardControls()
{
    // With no data module every editor gets a null source, which leaves the editors as detached as
    // DetachCardControls does.
    TDataSource* source = DM ? &DM->dsDvc : nullptr;
    for (TDBEdit* e : {edN, edSN})
        e->SetDataSource(source);
    for (TRxDBSpinEdit* e : {edTDsc, edWDsc, edWrnt})
        e->SetDataSource(source);
    for (TDBMemo* m : {mDmg, mFDmg})
        m->SetDataSource(source);
    cbWrntRpr->SetDataSource(source);
    dbtDID->SetDataSource(source);
    for (TwudloDBDateEdit* d : {deDt, deWrntBgn, deChkDt})
        d->SetDataSource(source);
    // Each lookup gets its list before the field it writes, so the key reads as a name at once.
    lcbDvcTp->SetLookupSource(DM ? &DM->dsDvcTp : nullptr);
    lcbBrnd->SetLookupSource(DM ? &DM->dsBrnd : nullptr);
    lcbSubDiv->SetLookupSource(DM ? &DM->dsSelf : nullptr);
    lcbMstr->SetLookupSource(DM ? &DM->dsUsr : nullptr);
    lcbWrntUnt->SetLookupSource(DM ? &DM->dsWrntUnt : nullptr);
    // The data sources are set after the lookup sources, in line with the comment above.
    for (TwudloDBLookupEdit* e : {lcbDvcTp, lcbBrnd, lcbSubDiv, lcbMstr, lcbWrntUnt})
        e->SetDataSource(source);
    // The client editors get only a lookup list and no data field; the Clnt field is written by
    // StoreCardEdits.
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetLookupSource(DM ? &DM->dsClnt : nullptr);
}

// Mirrors AttachCardControls, except that the client editors have no data source to clear.
void TRepairCard::DetachCardControls()
{
    for (TDBEdit* e : {edN, edSN})
        e->SetDataSource(nullptr);
    for (TRxDBSpinEdit* e : {edTDsc, edWDsc, edWrnt})
        e->SetDataSource(nullptr);
    for (TDBMemo* m : {mDmg, mFDmg})
        m->SetDataSource(nullptr);
    cbWrntRpr->SetDataSource(nullptr);
    dbtDID->SetDataSource(nullptr);
    for (TwudloDBDateEdit* d : {deDt, deWrntBgn, deChkDt})
        d->SetDataSource(nullptr);
    for (TwudloDBLookupEdit* e : {lcbDvcTp, lcbBrnd, lcbSubDiv, lcbMstr, lcbWrntUnt}) {
        e->SetDataSource(nullptr);
        e->SetLookupSource(nullptr);
    }
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetLookupSource(nullptr);
}

void TRepairCard::ApplyDeviceCodeLock()
{
    // With no repair row the mode stays 1. Modes 2 and 3 disable type, maker and the device info
    // box together.
    int mode = 1;
    if (DM && DM->qrDvc.Active() && !DM->qrDvc.IsEmpty())
        mode = DeviceCodeMode(DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value(),
                              DM->qrDvc.FieldByName(QStringLiteral("DID")).Value());
    const bool unlocked = mode != 2 && mode != 3;
    lcbDvcTp->setEnabled(unlocked);
    lcbBrnd->setEnabled(unlocked);
    gbDvcInfo->setEnabled(unlocked);
    // The code's state is drawn again.
    dbtDID->SetDataField(QStringLiteral("clcDIDStr"));
}

// ---------------------------------------------------------------- saving

bool TRepairCard::CheckRequiredClientFields()
{
    // The wait indicator is hidden first so the message is not shown beneath it. The lambda
    // returns false so each check can return it directly.
    const auto refuse = [](const ResourceString& text) {
        TWaitScope::Hide();
        MessageDlg(text, mtInformation, mbOK);
        return false;
    };
    // Rights 27 and 28 decide whether the name and the phone are required. The name is checked
    // first, so a repair lacking both reports only the name.
    if (CurrentUserRights->GetPrm(27) && IsBlankValue(leClntNm->GetText()))
        return refuse(frm_main::rs066);
    if (CurrentUserRights->GetPrm(28) && IsBlankValue(leClntTel->GetText()))
        return refuse(frm_main::rs067);
    return true;
}

void TRepairCard::SaveRepairCard(bool post, bool close, int span, int& progress)
{
    if (!DM || !DM->qrDvc.Active() || DM->qrDvc.IsEmpty())
        return;
    TDataSet& repair = DM->qrDvc;
    // The check runs only when posting a row in edit or insert. On failure the card page is
    // brought forward, queued until the current page change has finished, and Abort then throws so
    // callers stop.
    if (post && repair.State() != dsBrowse && !CheckRequiredClientFields()) {
        if (!cardShown())
            QMetaObject::invokeMethod(this, [this] { m_window.pcMain->SetActivePage(m_window.tsDvc); }, Qt::QueuedConnection);
        Abort();
    }
    const TWaitScope wait(frm_main::rs015, true);
    // Each of the four steps adds a quarter of span. For span 50 that is lround(12.5) = 13 per
    // step, 52 in all.
    saveRepairCardSteps(post, close, int(std::lround(span * 0.25)), progress);
}

void TRepairCard::saveRepairCardSteps(bool post, bool close, int step, int& progress)
{
    TDataSet& repair = DM->qrDvc;
    // Detail rows are posted or cancelled before the repair row, and only when they are open and
    // in edit or insert.
    for (TDataSet* ds : detailDataSets()) {
        if (!ds->Active() || (ds->State() != dsEdit && ds->State() != dsInsert))
            continue;
        if (post)
            ds->Post();
        else
            ds->Cancel();
    }
    progressBy(progress, step);
    if (close) {
        // Before the save, the status history is closed only for a repair that is already stored.
        // A new row keeps it open until after the post, and the later close then runs for every
        // row.
        if (repair.State() != dsInsert)
            DM->qrDvcStsHst.Close();
    }
    progressBy(progress, step);
    if (post) {
        // The unbound editors' values reach the row before it is posted.
        StoreCardEdits(true, true, true);
        PostIfEditing(repair);
    } else {
        if (repair.State() == dsEdit || repair.State() == dsInsert)
            repair.Cancel();
        // After a cancel the row's device code may differ, so the lock is computed again.
        ApplyDeviceCodeLock();
    }
    progressBy(progress, step);
    if (close)
        DM->qrDvcStsHst.Close();
    progressBy(progress, step);
}

void TRepairCard::PostPendingEdits()
{
    {
        const TWaitScope wait(frm_main::rs015, true);
        int progress = 0;
        // The card is saved only while it is shown. Its span of 75 gives 19 × 4 = 76, and the
        // later 25 brings the total to 101.
        if (cardShown())
            SaveRepairCard(true, false, 75, progress);
        for (TDataSet* part : m_window.WarehouseDocumentParts())
            PostIfEditing(*part);
        progressBy(progress, 25);
        if (DM)
            PostIfEditing(DM->qrOrd);
    }
    // Notifications are flushed after the wait scope has closed.
    if (INotificationBridge* ntf = NotificationBridge())
        ntf->FlushStsNtf();
}

// ---------------------------------------------------------------- opening and leaving

void TRepairCard::pageChanged(int)
{
    QWidget* previous = m_shownPage;
    QWidget* current = m_window.pcMain->currentWidget();
    m_shownPage = current;
    // Only moves onto or off the card page act; switching between other pages does nothing here.
    if (previous == m_window.tsDvc && current != m_window.tsDvc)
        tsDvcHide(current);
    else if (current == m_window.tsDvc && previous != m_window.tsDvc)
        tsDvcShow();
}

void TRepairCard::pcMainChanging(TwudloPageControl& sender, bool& allowChange)
{
    // Nothing is done when an earlier handler already refused, when the card is not the page being
    // left, or when no repair set is open.
    if (!allowChange || sender.ActivePage() != m_window.tsDvc || !DM || !DM->qrDvc.Active())
        return;
    try {
        if (CardPostOnHide) {
            // A repair that can't be saved for want of its client keeps the card open.
            if (DM->qrDvc.State() != dsBrowse && !CheckRequiredClientFields()) {
                // The flag is cleared on this early return too, as it is at the end of the method.
                allowChange = false;
                CardLeftByButton = false;
                return;
            }
            StoreCardEdits(true, true, true);
        }
        // The collision check applies only to a stored repair in edit; a new row, or one in browse
        // state, skips it.
        if (CardPostOnHide && DM->qrDvc.State() == dsEdit) {
            TReadOnlyQuery& stored = DM->qrChkDvcRec;
            stored.Close();
            // The stored copy of the same repair is read by its DvcID for the checker to compare
            // with.
            stored.ParamByName(QStringLiteral("DvcID")).Value = DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
            stored.Open();
            int result = 1;
            bool changed = false;
            if (Collision.CheckCollision)
                result = Collision.CheckCollision(stored, sender.PageChangeSource != pcsProgram || CardLeftByButton, changed);
            CardRecordChanged = changed;
            // A result of 1 keeps the save on hide, 2 makes the card close without posting, and
            // any other value keeps the card open.
            if (result == 1)
                CardPostOnHide = true;
            else if (result == 2)
                CardPostOnHide = false;
            else
                allowChange = false;
            stored.Close();
        }
    } catch (const EAbort&) {
        allowChange = false;
    }
    CardLeftByButton = false;
}

void TRepairCard::tsDvcShow()
{
    if (!DM || !DM->qrDvc.Active())
        return;
    TDataSet& repair = DM->qrDvc;
    if (!deDt->isEnabled()) {
        if (leClntNm->isEnabled())
            leClntNm->Edit()->setFocus();
        else if (mDmg->isEnabled())
            mDmg->setFocus();
    }
    {
        const TWaitScope wait(frm_main::rs015);
        // The card counts as open before its editors are filled, so StoreCardEdits, if reached,
        // handles the complect and model again.
        CardClosed = false;
        int progress = 0;
        // Edits pending elsewhere are stored before the card reads the repair.
        // (a part that fails has said why and stays in edit; the card opens all the same).
        for (TDataSet* part : m_window.WarehouseDocumentParts())
            PostIfEditingEx(*part);
        // Leaving the card saves by default; the OK and Cancel buttons set this flag again before
        // switching pages.
        CardPostOnHide = true;
        progressBy(progress, 25);
        if (repair.State() == dsBrowse) {
            // The row as stored now, then the reference of the next conflict check.
            DM->usDvc.refreshRow(DM->qrDvc);
            repair.Resync();
            TakeRepairSnapshot();
        } else if (repair.State() == dsInsert && Collision.ClearSnapshot) {
            Collision.ClearSnapshot();
        }
        for (TDataSet* ds : detailDataSets())
            if (!ds->Active())
                ds->Open();
        // After the 25 above, the progress stands at 75.
        progressBy(progress, 50);

        // The complect is filled before the editors are bound. It is unbound, so attaching the
        // data source would not fill it.
        setComplectText(NvlStr(repair.FieldByName(QStringLiteral("Cmpl")).Value()));
        AttachCardControls();
        edWrntChange();
        pcDvc->SetActivePage(tsOther);

        // The model editor offers the models entered before when the settings ask for it.
        const QString model = NvlStr(repair.FieldByName(QStringLiteral("DvcNm")).Value());
        // The hint is on when the setting is missing.
        if (SharedSettings().readBool(QStringLiteral("EnableModelHint"), QStringLiteral("Enable"), true)) {
            UpdateModelLookupParams();
            DM->qrSelectDvcMdl.Close();
            DM->qrSelectDvcMdl.Open();
            DM->qrSelectDvcMdl.Tag = 0;
            lcbMdl->SetLookupSource(&DM->dsSelectDvcMdl);
            SetModelText(model);
            setModelHintHandlers(true);
        } else {
            lcbMdl->SetLookupSource(nullptr);
            SetModelText(model);
            setModelHintHandlers(false);
        }

        // The client editors are filled from the stored key before their change handlers are
        // switched on, so loading them does not count as a user edit.
        LoadClientLookups(repair.FieldByName(QStringLiteral("Clnt")).Value());
        setClientHandlers(true);
        UpdateClientMatchMark(true);
        ApplyDeviceCodeLock();
        ApplyCardReadOnly();
    }
    if (deDt->isEnabled())
        deDt->setFocus();
    MarkBlackListedClient(false);
    MarkBlackListedSerial(false);
}

void TRepairCard::tsDvcHide(QWidget* newPage)
{
    if (!DM)
        return;
    QWidget* list = m_window.tsDvcLst;
    // The list is disabled while the card saves. processEvents repaints it but does not let user
    // input reach it meanwhile.
    if (newPage == list) {
        list->setEnabled(false);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (INotificationBridge* ntf = NotificationBridge())
        ntf->FlushStsNtf();
    // Earlier read-only locks are undone first, so detaching and clearing below meet the editors
    // in their normal state.
    RestoreCardControls();
    bool returnToCard = false;
    try {
        const TWaitScope wait(frm_main::rs015);
        int progress = 0;
        setClientHandlers(false);
        MarkBlackListedClient(true);
        progressBy(progress, 25);
        try {
            // Errors inside the save are reported, or silent for Abort, so the card still closes
            // and detaches.
            SaveRepairCard(CardPostOnHide, true, 50, progress);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            DM->OnAppException(e);
        }
        // A save the rules refused leaves the repair unsaved: the card comes back.
        returnToCard = CardPostOnHide && DM->qrDvc.Active() && DM->qrDvc.State() != dsBrowse;
        // The editors are detached even when the save failed; returnToCard brings the card back
        // and tsDvcShow binds them again.
        DetachCardControls();
        lbCmpl->clear();
        DM->qrSelectDvcMdl.Close();
        progressBy(progress, 25);
        // From here on StoreCardEdits writes no complect or model, so clearing the editors below
        // cannot blank the row's Cmpl or DvcNm.
        CardClosed = true;
        for (TwudloDBLookupEdit* e : ClientEditors())
            e->SetText(QString());
        setModelHintHandlers(false);
        SetModelText(QString());
        MarkBlackListedSerial(true);
        // After a cancel, a row found changed in storage is reread so the list shows its stored
        // values; the flag is reset either way.
        if (!CardPostOnHide && CardRecordChanged) {
            if (DM->qrDvc.Active() && !DM->qrDvc.IsEmpty() && DM->qrDvc.State() == dsBrowse) {
                DM->usDvc.refreshRow(DM->qrDvc);
                DM->qrDvc.Resync();
            }
            CardRecordChanged = false;
        }
        if (newPage == list) {
            list->setEnabled(true);
            if (!UserFilterCountsValid)
                m_window.RefreshUserFilterCountsAndList();
            m_window.UpdateRepairCount();
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } catch (const std::exception& e) {
        list->setEnabled(true);
        DM->OnAppException(e);
        return;
    }
    // The return is queued so the page change now in progress can finish first.
    if (returnToCard)
        QMetaObject::invokeMethod(this, [this] { m_window.pcMain->SetActivePage(m_window.tsDvc); }, Qt::QueuedConnection);
}

void TRepairCard::btOkClick()
{
    // OK saves on leaving; the button flag tells pcMainChanging that the user left the card on
    // purpose.
    CardPostOnHide = true;
    CardLeftByButton = true;
    m_window.pcMain->SetActivePage(m_window.tsDvcLst);
}

void TRepairCard::btCancelClick()
{
    // Cancel leaves without posting, so tsDvcHide cancels the row's edits.
    CardPostOnHide = false;
    CardLeftByButton = true;
    m_window.pcMain->SetActivePage(m_window.tsDvcLst);
}

void TRepairCard::NewRepair()
{
    if (!DM || !DM->qrDvc.Active())
        return;
    // Any pending edit of the current repair is posted before the new row is appended.
    PostIfEditing(DM->qrDvc);
    DM->qrDvc.Append();
    // Thanks to the comma operator, SetActivePage runs only when the card tab is visible, and
    // cardShown then tells whether the page guard let the switch happen.
    if (!m_window.pcMain->isTabVisible(m_window.pcMain->indexOf(m_window.tsDvc)) ||
        (m_window.pcMain->SetActivePage(m_window.tsDvc), !cardShown())) {
        // The card could not open: the new row goes.
        if (DM->qrDvc.State() == dsInsert)
            DM->qrDvc.Cancel();
    }
}

void TRepairCard::pcDvcChanging(TwudloPageControl& sender, bool& allowChange)
{
    QWidget* current = sender.ActivePage();
    // A negative target index gives no target page.
    QWidget* target = sender.TargetPageIndex >= 0 ? sender.widget(sender.TargetPageIndex) : nullptr;
    if (target == tsDvcFoto && DM) {
        try {
            // The files page needs the repair saved first. Any exception from the check counts as
            // a refusal.
            allowChange = CheckMasterSaved(DM->qrDvc, PascalFormat(frm_dm::rs039, {QStringLiteral("\n\r")}), false,
                                           frm_dm::rs016);
        } catch (...) {
            allowChange = false;
        }
        if (!allowChange)
            return;
    }
    // Status history edits are posted when leaving the first page.
    if (current == tsOther && DM && DM->qrDvcStsHst.Active())
        PostIfEditing(DM->qrDvcStsHst);
    if (current == tsADt)
        if (INotificationBridge* ntf = NotificationBridge())
            ntf->FlushStsNtf();
}

// ---------------------------------------------------------------- read-only card

bool TRepairCard::CanEditRepair(int right) const
{
    // Only right 40 is handled; any other right reads as not editable.
    if (right != 40)
        return false;
    // With no card shown or no repair loaded, nothing is locked.
    if (!cardShown() || !DM || !DM->qrDvc.Active() || DM->qrDvc.IsEmpty())
        return true;
    return !(CurrentUserRights->GetPrm(40) && NvlInt(DM->qrDvc.FieldByName(QStringLiteral("LSts")).Value()) == StatusIssued);
}

QList<QWidget*> TRepairCard::CardReadOnlyExceptions() const
{
    // OK, Cancel and, when present, lcbLnk stay usable on a locked card.
    QList<QWidget*> list{btOk, btCancel};
    if (QWidget* link = m_window.tsDvc->findChild<QWidget*>(QStringLiteral("lcbLnk")))
        list << link;
    return list;
}

QList<QWidget*> TRepairCard::LockableControls() const
{
    const QList<QWidget*> exceptions = CardReadOnlyExceptions();
    QList<QWidget*> controls;
    // Walk the page in order; a locked control's own children are not walked.
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || exceptions.contains(w))
                continue;
            // Editors, buttons and the complect list are collected as wholes. Other widgets, such
            // as group boxes and the page control, are walked into, so their contents are locked
            // instead of them.
            if (qobject_cast<TwudloCustomDBLookupEdit*>(w) || qobject_cast<TwudloDBDateEdit*>(w) ||
                qobject_cast<TDBEdit*>(w) || qobject_cast<TDBCheckBox*>(w) || qobject_cast<TDBText*>(w) ||
                qobject_cast<TRxDBSpinEdit*>(w) || qobject_cast<TDBMemo*>(w) || qobject_cast<QAbstractButton*>(w) ||
                qobject_cast<QListWidget*>(w))
                controls << w;
            else
                walk(w);
        }
    };
    walk(m_window.tsDvc);
    return controls;
}

namespace {
// Locks a control by its ReadOnly flag, or by Enabled when it has none; the state before is kept.
void lockControl(QWidget* w, QList<TCardLockState>& saved)
{
    // The state records the control, whether it is locked through Enabled, and its value before
    // locking.
    TCardLockState state{w, false, false};
    if (auto* e = qobject_cast<TwudloCustomDBLookupEdit*>(w)) {
        state.oldValue = e->ReadOnly();
        if (!state.oldValue)
            e->SetReadOnly(true);
    } else if (auto* d = qobject_cast<TwudloDBDateEdit*>(w)) {
        state.oldValue = d->ReadOnly();
        if (!state.oldValue)
            d->SetReadOnly(true);
    } else if (auto* e = qobject_cast<TDBEdit*>(w)) {
        state.oldValue = e->ReadOnly();
        if (!state.oldValue)
            e->SetReadOnly(true);
    } else if (auto* c = qobject_cast<TDBCheckBox*>(w)) {
        state.oldValue = c->ReadOnly();
        if (!state.oldValue)
            c->SetReadOnly(true);
    } else if (auto* s = qobject_cast<TRxDBSpinEdit*>(w)) {
        state.oldValue = s->ReadOnly();
        if (!state.oldValue)
            s->SetReadOnly(true);
    } else if (auto* m = qobject_cast<TDBMemo*>(w)) {
        state.oldValue = m->ReadOnly();
        if (!state.oldValue)
            m->SetReadOnly(true);
    } else {
        state.enabledKind = true;
        state.oldValue = w->isEnabled();
        if (!state.oldValue)
            return;  // already locked: nothing to restore
        w->setEnabled(false);
    }
    // A read-only editor that was already read-only is not recorded, so unlocking never lifts a
    // lock set elsewhere. Enabled-kind controls reach this line only after this call disabled
    // them.
    if (!state.enabledKind && state.oldValue)
        return;
    saved << state;
}

bool isLocked(const TCardLockState& s)
{
    QWidget* w = s.control;
    // A state without a control counts as not locked.
    if (!w)
        return false;
    if (s.enabledKind)
        return !w->isEnabled();
    if (auto* e = qobject_cast<TwudloCustomDBLookupEdit*>(w))
        return e->ReadOnly();
    if (auto* d = qobject_cast<TwudloDBDateEdit*>(w))
        return d->ReadOnly();
    if (auto* e = qobject_cast<TDBEdit*>(w))
        return e->ReadOnly();
    if (auto* c = qobject_cast<TDBCheckBox*>(w))
        return c->ReadOnly();
    if (auto* sp = qobject_cast<TRxDBSpinEdit*>(w))
        return sp->ReadOnly();
    if (auto* m = qobject_cast<TDBMemo*>(w))
        return m->ReadOnly();
    // A control of an unknown kind counts as not locked.
    return false;
}

void unlock(const TCardLockState& s)
{
    QWidget* w = s.control;
    if (!w)
        return;
    if (s.enabledKind) {
        // The control is re-enabled only to its recorded state, which is always true because only
        // controls that this code disabled are recorded.
        w->setEnabled(s.oldValue);
        return;
    }
    if (auto* e = qobject_cast<TwudloCustomDBLookupEdit*>(w))
        e->SetReadOnly(s.oldValue);
    else if (auto* d = qobject_cast<TwudloDBDateEdit*>(w))
        d->SetReadOnly(s.oldValue);
    else if (auto* e = qobject_cast<TDBEdit*>(w))
        e->SetReadOnly(s.oldValue);
    else if (auto* c = qobject_cast<TDBCheckBox*>(w))
        c->SetReadOnly(s.oldValue);
    else if (auto* sp = qobject_cast<TRxDBSpinEdit*>(w))
        sp->SetReadOnly(s.oldValue);
    else if (auto* m = qobject_cast<TDBMemo*>(w))
        m->SetReadOnly(s.oldValue);
}
}  // namespace

// Returns true only when locks were recorded and every one still holds. An empty list means the
// card is not locked.
bool TRepairCard::ControlsHaveAvailability() const
{
    if (m_lockStates.isEmpty())
        return false;
    for (const TCardLockState& s : m_lockStates)
        if (!isLocked(s))
            return false;
    return true;
}

void TRepairCard::ApplyCardReadOnly()
{
    // Nothing is done when the card is not shown or its recorded locks all still hold. Otherwise
    // the old locks are undone before new ones are taken, so repeated calls do not pile up states.
    if (!cardShown() || ControlsHaveAvailability())
        return;
    RestoreCardControls();
    // Only the right-40 check decides whether the card is locked.
    if (!CanEditRepair(40))
        for (QWidget* w : LockableControls())
            lockControl(w, m_lockStates);
}

void TRepairCard::RestoreCardControls()
{
    for (const TCardLockState& s : m_lockStates)
        unlock(s);
    // Once the list is cleared, ControlsHaveAvailability reports false until the card is locked
    // again.
    m_lockStates.clear();
}
