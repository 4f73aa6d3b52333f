/*
 * Print dialog: a radio list of the documents (PrnItem) plus an optional special report from a
 * plugin, with a stacked page of conditions for the chosen one. rgRptClick chooses the page and
 * whether the condition area and period show. StoreChoices copies every control into the shared
 * PrnChoices, and RunChosen then calls the report module's PrintRpt procedure for the item or the
 * plugin's report. Copies per item and the tax and warranty options live in the shared settings:
 * they are read from the database at show and written back on done only when they differ. Where
 * receipts go is kept in the local settings. m_loading keeps handlers from reacting while the code
 * itself sets controls.
 */
#include "documents/frm_prn.h"

#include "coreui/rptplugin.h"

#include "controls/wudlodateedit.h"
#include "core/cfgsettings.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/reconnecthooks.h"
#include "core/frm_prn_rs.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "coreui/commands.h"
#include "coreui/documentservices.h"
#include "coreui/kit/clientbook.h"
#include "coreui/kit/goodsbook.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/startup.h"
#include "documents/atolfr10.h"
#include "documents/frm_fprn.h"
#include "documents/frm_fprn_rs.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "platform/dataset/prompter.h"
#include "platform/db/database.h"
#include "platform/errors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The dialog created by the start slot. QPointer turns null on destruction, and the destructor
// also clears it.
QPointer<TfrmPrn> frmPrn;

namespace {
// The special report's callbacks. They may be set before the dialog exists, in which case the
// constructor adds the list item.
TSpecRptEntry g_specRpt;

// The shared settings section holding the copies, one key per list item.
const QString CopiesSection = QStringLiteral("RptCopies");
const QString PrnSection = QStringLiteral("Prn");
// The local settings section and key holding the receipt output: 1 for the register, 0 for the
// printer.
const QString PrnToSection = QStringLiteral("Rtp21");
const QString PrnToKey = QStringLiteral("PrnTo");

// Item 3 gives "Rpt_3".
QString copiesKey(int item) { return QStringLiteral("Rpt_%1").arg(item); }

// Sets the object name and returns the widget, so creation and naming fit in one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Creates a named radio button in parent and appends it to layout.
QRadioButton* radio(QWidget* parent, QLayout* layout, const char* name, const QString& text)
{
    auto* button = named(new QRadioButton(text, parent), name);
    layout->addWidget(button);
    return button;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text) { return named(new QCheckBox(text, parent), name); }

// Whether a key is still in its table (a row deleted meanwhile is not).
bool rowExists(const char* table, const char* keyField, int key)
{
    // A key of 0 or a missing connection counts as absent without a query. That is how an empty
    // choice gets cleared.
    if (!DMConnection || key == 0)
        return false;
    // The table and key field names are joined into the SQL text; callers pass fixed names. The
    // key itself is bound as :pKey.
    const QVariant found =
        db::scalar(DMConnection->DB,
                   QStringLiteral("SELECT Count(*) FROM %1 WHERE %2 = :pKey").arg(QLatin1String(table), QLatin1String(keyField)),
                   {{QStringLiteral("pKey"), key}});
    return NvlInt(found) > 0;
}

// A document's conditions: whether the area shows, with the period, on which page.
struct TConditions {
    // Whether the conditions group box is visible.
    bool area = false;
    // Whether the period box is visible inside it.
    bool period = false;
    QWidget* page = nullptr;  // null: the page stays as it is
};
}  // namespace

// The item is added only if the dialog already exists and the entry has a callback. AddSpecRptItem
// adds it at most once.
void SetSpecRptEntry(const TSpecRptEntry& entry)
{
    g_specRpt = entry;
    if (frmPrn && (entry.ShowFrame || entry.ShowRpt))
        frmPrn->AddSpecRptItem();
}

const TSpecRptEntry& SpecRptEntry() { return g_specRpt; }

// The callbacks capture the plugin by reference, so the plugin must outlive the entry. ShowRpt is
// always set, and ShowFrame only when the plugin has a frame.
void OfferRptPlugin(TRptPlugin& plugin)
{
    TSpecRptEntry entry;
    if (plugin.HasFrame())
        entry.ShowFrame = [&plugin](QWidget* container) { plugin.ShowFrame(container); };
    entry.ShowRpt = [&plugin] { plugin.ShowRpt(); };
    SetSpecRptEntry(entry);
}

// ---------------------------------------------------------------- creation

TfrmPrn::TfrmPrn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrn"));
    setWindowTitle(QStringLiteral("Печать"));
    // A fixed-size dialog with a title, a system menu and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The widgets are built before the layouts below place them.
    buildList();
    buildConditions();

    auto* left = new QVBoxLayout;
    left->addWidget(rgRpt);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lbCps);
    bottom->addWidget(seCps);
    bottom->addStretch(1);
    bottom->addWidget(btPrewiev);
    left->addLayout(bottom);
    left->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(gbRptCnd, 0, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate: the settings, the last month, where the receipt went last time.
    if (g_specRpt.ShowFrame || g_specRpt.ShowRpt)
        AddSpecRptItem();
    // The default period is set first and then copied into the date edits, with handlers quiet
    // under m_loading.
    PrnChoices().SetDefaultPeriod();
    m_loading = true;
    deFDt->SetDate(PrnChoices().deFDt);
    deLDt->SetDate(PrnChoices().deLDt);
    // The register output is offered only with a register. It is chosen only when it is offered
    // and was saved as 1; otherwise the printer is chosen.
    rbRpt21_FR->setEnabled(UseFR());
    (UseFR() && LocalSettings().readInteger(PrnToSection, PrnToKey, 0) == 1 ? rbRpt21_FR : rbRpt21_Printer)->setChecked(true);
    m_loading = false;
    // Run after any special item is added, so the copies vector has one entry per list item.
    LoadPrnSettings();
    // A reconnection reads the copies and options again.
    const QPointer<TfrmPrn> self(this);
    ReloadPrnSettingsHook() = [self] {
        if (self)
            self->LoadPrnSettings();
    };
}

TfrmPrn::~TfrmPrn()
{
    // FormDestroy: the workplace keeps where its receipts go.
    if (UseFR()) {
        // Written only on register workplaces, matching the constructor, which reads the key only
        // then.
        LocalSettings().writeInteger(PrnToSection, PrnToKey, rbRpt21_FR->isChecked() ? 1 : 0);
        LocalSettings().updateFile();
    }
    if (frmPrn == this)
        frmPrn = nullptr;
}

void TfrmPrn::buildList()
{
    // Each item's button id equals its index, so ItemIndex is the PrnItem value.
    rgRpt = named(new QGroupBox(QStringLiteral(" Документ "), this), "rgRpt");
    rgRptButtons = new QButtonGroup(this);
    auto* items = new QVBoxLayout(rgRpt);
    items->setSpacing(2);
    for (int item = 0; item < PrnItem::Count; ++item) {
        auto* button = new QRadioButton(PrnItemText(item), rgRpt);
        button->setObjectName(QStringLiteral("rgRpt_%1").arg(item));
        // The list texts come from the catalogue already.
        button->setProperty("vlbrkDataText", true);
        rgRptButtons->addButton(button, item);
        rgRptItems << button;
        items->addWidget(button);
    }
    // Clicking any item refreshes the conditions through rgRptClick.
    connect(rgRptButtons, &QButtonGroup::idClicked, this, [this] { rgRptClick(); });

    lbCps = named(new QLabel(QStringLiteral("Копий:"), this), "lbCps");
    seCps = named(new QSpinBox(this), "seCps");
    // Between 1 and 999 copies, starting at 1.
    seCps->setRange(1, 999);
    seCps->setValue(1);
    seCps->setToolTip(QStringLiteral("Количество копий по умолчанию для выбранного отчета"));
    lbCps->setBuddy(seCps);
    connect(seCps, &QSpinBox::valueChanged, this, [this] { seCpsChange(); });
    btPrewiev = named(new QPushButton(QStringLiteral("Просмотр"), this), "btPrewiev");
    // Preview is the default button, so Enter runs the chosen document.
    btPrewiev->setDefault(true);
    connect(btPrewiev, &QPushButton::clicked, this, [this] { btPrewievClick(); });
}

// Pages are appended to the stack in the order they are created. rgRptClick selects them by
// pointer, not by index.
QWidget* TfrmPrn::addPage(const char* name)
{
    auto* page = named(new QWidget(nbRptCnd), name);
    nbRptCnd->addWidget(page);
    return page;
}

void TfrmPrn::buildConditions()
{
    gbRptCnd = named(new QGroupBox(QStringLiteral(" Условия отчета "), this), "gbRptCnd");
    auto* area = new QVBoxLayout(gbRptCnd);

    gbPrd = named(new QGroupBox(QStringLiteral(" Период "), gbRptCnd), "gbPrd");
    auto* period = new QHBoxLayout(gbPrd);
    lbPrd = named(new QLabel(QStringLiteral("с"), gbPrd), "lbPrd");
    deFDt = named(new TwudloDateEdit(gbPrd), "deFDt");
    deFDt->setAccessibleName(QStringLiteral("Начало периода"));
    deLDt = named(new TwudloDateEdit(gbPrd), "deLDt");
    deLDt->setAccessibleName(QStringLiteral("Конец периода"));
    lbPrd->setBuddy(deFDt);
    auto* to = new QLabel(QStringLiteral("по"), gbPrd);
    to->setBuddy(deLDt);
    period->addWidget(lbPrd);
    period->addWidget(deFDt);
    period->addWidget(to);
    period->addWidget(deLDt);
    area->addWidget(gbPrd);

    nbRptCnd = named(new QStackedWidget(gbRptCnd), "nbRptCnd");
    area->addWidget(nbRptCnd);
    area->addStretch(1);

    nbpSpecRpt = addPage("nbpSpecRpt");
    // The empty layout is the container the plugin's frame is shown in.
    new QVBoxLayout(nbpSpecRpt);
    nbpClean = addPage("nbpClean");

    // 2: the act's rows
    nbpRpt02 = addPage("nbpRpt02");
    auto* p02 = new QVBoxLayout(nbpRpt02);
    rgRpt02_ItemMode = named(new QGroupBox(QStringLiteral("Режим вывода позиций"), nbpRpt02), "rgRpt02_ItemMode");
    auto* modes = new QVBoxLayout(rgRpt02_ItemMode);
    rbRpt02_Mode0 = radio(rgRpt02_ItemMode, modes, "rbRpt02_Mode0", ItemModeText(ItemMode::WorksAndMaterials));
    rbRpt02_Mode1 = radio(rgRpt02_ItemMode, modes, "rbRpt02_Mode1", ItemModeText(ItemMode::WorksWithMaterials));
    rbRpt02_Mode0->setChecked(true);
    p02->addWidget(rgRpt02_ItemMode);
    p02->addStretch(1);

    // 5: availability
    nbpRpt04 = addPage("nbpRpt04");
    auto* p04 = new QVBoxLayout(nbpRpt04);
    rbRpt04_All = radio(nbpRpt04, p04, "rbRpt04_All", QStringLiteral("Все"));
    rbRpt04_Avl = radio(nbpRpt04, p04, "rbRpt04_Avl", QStringLiteral("Только в наличии"));
    rbRpt04_NAvl = radio(nbpRpt04, p04, "rbRpt04_NAvl", QStringLiteral("Только отсутствующие"));
    rbRpt04_All->setChecked(true);
    p04->addStretch(1);

    // 6 and 11: the client
    nbpRpt10 = addPage("nbpRpt10");
    auto* p10 = new QVBoxLayout(nbpRpt10);
    cbRpt10_Clnt = check(nbpRpt10, "cbRpt10_Clnt", QStringLiteral("Клиент"));
    edRpt10_Clnt = named(new TEditButton(nbpRpt10), "edRpt10_Clnt");
    edRpt10_Clnt->setReadOnly(true);
    edRpt10_Clnt->setAccessibleName(QStringLiteral("Клиент"));
    edRpt10_Clnt->Button()->setObjectName(QStringLiteral("edRpt10_ClntButton"));
    edRpt10_Clnt->setMinimumWidth(220);
    p10->addWidget(cbRpt10_Clnt);
    p10->addWidget(edRpt10_Clnt);
    p10->addStretch(1);
    // Toggling the client box enables or disables the client edit and, unless loading, clears the
    // chosen client.
    connect(cbRpt10_Clnt, &QCheckBox::toggled, this, [this] { cbRpt10_ClntChange(); });
    connect(edRpt10_Clnt, &TEditButton::buttonClicked, this, [this] { edRpt10_ClntButtonClick(); });

    // 12: what the label is for
    nbpRpt11 = addPage("nbpRpt11");
    auto* p11 = new QVBoxLayout(nbpRpt11);
    rbRpt11_Dvc = radio(nbpRpt11, p11, "rbRpt11_Dvc", QStringLiteral("На устройство"));
    rbRpt11_TMCDoc = radio(nbpRpt11, p11, "rbRpt11_TMCDoc", QStringLiteral("По документу склада"));
    rbRpt11_TMC = radio(nbpRpt11, p11, "rbRpt11_TMC", QStringLiteral("На товар из справочника"));
    rbRpt11_TMC->setChecked(true);
    p11->addStretch(1);

    // 15: the client as a name or a phone
    nbpRpt14 = addPage("nbpRpt14");
    auto* p14 = new QVBoxLayout(nbpRpt14);
    gbClnt = named(new QGroupBox(QStringLiteral("Клиент"), nbpRpt14), "gbClnt");
    auto* client = new QVBoxLayout(gbClnt);
    edClnt = named(new TEditButton(gbClnt), "edClnt");
    edClnt->setAccessibleName(QStringLiteral("Клиент"));
    edClnt->Button()->setObjectName(QStringLiteral("edClntButton"));
    edClnt->setMinimumWidth(220);
    client->addWidget(edClnt);
    rbClntNm = radio(gbClnt, client, "rbClntNm", QStringLiteral("Наименование"));
    rbClntTel = radio(gbClnt, client, "rbClntTel", QStringLiteral("Телефон"));
    rbClntNm->setChecked(true);
    p14->addWidget(gbClnt);
    p14->addStretch(1);
    connect(edClnt, &TEditButton::buttonClicked, this, [this] { edClntButtonClick(); });
    // Only the button being turned on triggers the handler, so switching between name and phone
    // clears the edit once, not twice.
    for (QRadioButton* button : {rbClntNm, rbClntTel})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                rbClntNmChange();
        });

    // 16: bill or invoice, the tax
    nbpRpt15 = addPage("nbpRpt15");
    auto* p15 = new QVBoxLayout(nbpRpt15);
    rbRpt15_Bill = radio(nbpRpt15, p15, "rbRpt15_Bill", QStringLiteral("Счет на оплату"));
    rbRpt15_Inv = radio(nbpRpt15, p15, "rbRpt15_Inv", QStringLiteral("Счет-фактура"));
    rbRpt15_Bill->setChecked(true);
    auto* tax = new QHBoxLayout;
    cbRpt15_Tax = check(nbpRpt15, "cbRpt15_Tax", QStringLiteral("Налог"));
    edRpt15_TaxRate = named(new QLineEdit(nbpRpt15), "edRpt15_TaxRate");
    // At most two digits, defaulting to 20.
    edRpt15_TaxRate->setInputMask(QStringLiteral("99"));
    edRpt15_TaxRate->setText(QStringLiteral("20"));
    edRpt15_TaxRate->setAccessibleName(QStringLiteral("Ставка налога"));
    // Wide enough for four zeros plus 12 pixels.
    edRpt15_TaxRate->setMaximumWidth(edRpt15_TaxRate->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    lbRpt15_TaxP = named(new QLabel(QStringLiteral("%"), nbpRpt15), "lbRpt15_TaxP");
    tax->addWidget(cbRpt15_Tax);
    tax->addWidget(edRpt15_TaxRate);
    tax->addWidget(lbRpt15_TaxP);
    tax->addStretch(1);
    p15->addLayout(tax);
    p15->addStretch(1);
    connect(cbRpt15_Tax, &QCheckBox::toggled, this, [this] { cbRpt15_TaxChange(); });

    // 19: the status mode, warranty repairs left out
    nbpRpt18 = addPage("nbpRpt18");
    auto* p18 = new QVBoxLayout(nbpRpt18);
    rbRpt18_LastSts = radio(nbpRpt18, p18, "rbRpt18_LastSts", QStringLiteral("по последнему статусу за период отчета"));
    rbRpt18_AnySts = radio(nbpRpt18, p18, "rbRpt18_AnySts", QStringLiteral("по присутствию статуса в периоде отчета "));
    rbRpt18_LastSts->setChecked(true);
    cbRpt18_OnlyNotWrnt = check(nbpRpt18, "cbRpt18_OnlyNotWrnt", QStringLiteral("Только не гарантийные"));
    p18->addWidget(cbRpt18_OnlyNotWrnt);
    p18->addStretch(1);

    // 20: device type, goods, warranty repair
    nbpRpt19 = addPage("nbpRpt19");
    auto* p19 = new QGridLayout(nbpRpt19);
    cbRpt19_DvcTp = check(nbpRpt19, "cbRpt19_DvcTp", QStringLiteral("Тип"));
    edRpt19_DvcTp = named(new TEditButton(nbpRpt19), "edRpt19_DvcTp");
    edRpt19_DvcTp->setReadOnly(true);
    edRpt19_DvcTp->setAccessibleName(QStringLiteral("Тип"));
    edRpt19_DvcTp->Button()->setObjectName(QStringLiteral("edRpt19_DvcTpButton"));
    cbRpt19_TMC = check(nbpRpt19, "cbRpt19_TMC", QStringLiteral("Материал"));
    edRpt19_TMC = named(new TEditButton(nbpRpt19), "edRpt19_TMC");
    edRpt19_TMC->setReadOnly(true);
    edRpt19_TMC->setAccessibleName(QStringLiteral("Материал"));
    edRpt19_TMC->Button()->setObjectName(QStringLiteral("edRpt19_TMCButton"));
    edRpt19_TMC->setMinimumWidth(220);
    cbRpt19_WrntRpr = check(nbpRpt19, "cbRpt19_WrntRpr", QStringLiteral("Гарантийный ремонт"));
    lcbRpt19_WrntRpr = named(new QComboBox(nbpRpt19), "lcbRpt19_WrntRpr");
    lcbRpt19_WrntRpr->addItems({frm_prn::rs021.text(), frm_prn::rs022.text()});
    lcbRpt19_WrntRpr->setProperty("vlbrkDataText", true);
    lcbRpt19_WrntRpr->setAccessibleName(QStringLiteral("Гарантийный ремонт"));
    p19->addWidget(cbRpt19_DvcTp, 0, 0);
    p19->addWidget(edRpt19_DvcTp, 0, 1);
    p19->addWidget(cbRpt19_TMC, 1, 0);
    p19->addWidget(edRpt19_TMC, 1, 1);
    p19->addWidget(cbRpt19_WrntRpr, 2, 0);
    p19->addWidget(lcbRpt19_WrntRpr, 2, 1);
    p19->setRowStretch(3, 1);
    // Each checkbox enables its own editor through nbpRpt19BeforeShow.
    for (QCheckBox* box : {cbRpt19_DvcTp, cbRpt19_TMC, cbRpt19_WrntRpr})
        connect(box, &QCheckBox::toggled, this, [this] { nbpRpt19BeforeShow(); });
    connect(edRpt19_DvcTp, &TEditButton::buttonClicked, this, [this] { edRpt19_DvcTpButtonClick(); });
    connect(edRpt19_TMC, &TEditButton::buttonClicked, this, [this] { edRpt19_TMCButtonClick(); });

    // 22: printer or fiscal register
    nbpRpt21 = addPage("nbpRpt21");
    auto* p21 = new QVBoxLayout(nbpRpt21);
    rgRpt21_PrnTo = named(new QGroupBox(QStringLiteral("Печатать"), nbpRpt21), "rgRpt21_PrnTo");
    auto* outputs = new QVBoxLayout(rgRpt21_PrnTo);
    rbRpt21_Printer = radio(rgRpt21_PrnTo, outputs, "rbRpt21_Printer", frm_prn::rs028);
    rbRpt21_FR = radio(rgRpt21_PrnTo, outputs, "rbRpt21_FR", frm_prn::rs029);
    for (QRadioButton* button : {rbRpt21_Printer, rbRpt21_FR}) {
        button->setProperty("vlbrkDataText", true);
        connect(button, &QRadioButton::toggled, this, [this] { rgRpt21_PrnTo_Change(); });
    }
    // Checked before btFRCloseSess exists. That is why rgRpt21_PrnTo_Change checks the button for
    // null.
    rbRpt21_Printer->setChecked(true);
    btFRCloseSess = named(new QPushButton(QStringLiteral("Закрыть смену ФР"), nbpRpt21), "btFRCloseSess");
    btFRCloseSess->setAutoDefault(false);
    // Hidden until the register output is chosen.
    btFRCloseSess->hide();
    connect(btFRCloseSess, &QPushButton::clicked, this, [this] { btFRCloseSessClick(); });
    p21->addWidget(rgRpt21_PrnTo);
    p21->addWidget(btFRCloseSess);
    p21->addStretch(1);

    // 23: price tags
    nbpRpt22 = addPage("nbpRpt22");
    auto* p22 = new QVBoxLayout(nbpRpt22);
    rbRpt22_Sth = radio(nbpRpt22, p22, "rbRpt22_Sth", QStringLiteral("По документу склада"));
    rbRpt22_Gds = radio(nbpRpt22, p22, "rbRpt22_Gds", QStringLiteral("На товар из справочника"));
    rbRpt22_SthPos = radio(nbpRpt22, p22, "rbRpt22_SthPos", QStringLiteral("На текущую позицию документа склада"));
    rbRpt22_Sth->setChecked(true);
    auto* count = new QHBoxLayout;
    lbRpt22_Cnt = named(new QLabel(QStringLiteral("Количество ценников:"), nbpRpt22), "lbRpt22_Cnt");
    seRpt22_Cnt = named(new QSpinBox(nbpRpt22), "seRpt22_Cnt");
    seRpt22_Cnt->setRange(1, 999);
    lbRpt22_Cnt->setBuddy(seRpt22_Cnt);
    count->addWidget(lbRpt22_Cnt);
    count->addWidget(seRpt22_Cnt);
    count->addStretch(1);
    p22->addLayout(count);
    p22->addStretch(1);
    for (QRadioButton* button : {rbRpt22_Sth, rbRpt22_Gds, rbRpt22_SthPos})
        connect(button, &QRadioButton::toggled, this, [this] { rbRpt22_Change(); });
    // Sets the initial visibility of the count row for the default choice.
    rbRpt22_Change();

    // The empty page shows until an item is chosen.
    nbRptCnd->setCurrentWidget(nbpClean);
}

void TfrmPrn::AddSpecRptItem()
{
    // At most one special item: later calls return at once.
    if (SpecRptIndex >= 0)
        return;
    // The special item takes the next free index after the document items. Its id, copies entry
    // and PrnChoices index all use it.
    SpecRptIndex = int(rgRptItems.size());
    PrnChoices().SpecRptIndex = SpecRptIndex;
    auto* button = new QRadioButton(frm_prn::rs027, rgRpt);
    button->setObjectName(QStringLiteral("rgRpt_%1").arg(SpecRptIndex));
    button->setProperty("vlbrkDataText", true);
    rgRptButtons->addButton(button, SpecRptIndex);
    rgRptItems << button;
    rgRpt->layout()->addWidget(button);
    CopiesByItem.resize(SpecRptIndex + 1);
    // The vector grows by one, and the new entry's copies are read from the settings with a
    // default of 1.
    CopiesByItem[SpecRptIndex] = SharedSettings().readInteger(CopiesSection, copiesKey(SpecRptIndex), 1);
    PrnChoices().CopiesByItem = CopiesByItem;
}

bool TfrmPrn::UseFR() { return Cfg().UseFR(); }

// The id of the checked button, or -1 when none is checked.
int TfrmPrn::ItemIndex() const { return rgRptButtons->checkedId(); }

void TfrmPrn::SetItemIndex(int item)
{
    // An out-of-range index leaves the check unchanged, but the conditions are still refreshed.
    if (item >= 0 && item < rgRptItems.size())
        rgRptItems.at(item)->setChecked(true);
    rgRptClick();
}

// ---------------------------------------------------------------- settings

void TfrmPrn::LoadPrnSettings()
{
    const IniFile& settings = SharedSettings();
    PrnChoices().SpecRptIndex = SpecRptIndex;
    // One copies entry per list item, read from the settings with a default of 1.
    CopiesByItem.resize(int(rgRptItems.size()));
    for (int i = 0; i < CopiesByItem.size(); ++i)
        CopiesByItem[i] = settings.readInteger(CopiesSection, copiesKey(i), 1);
    PrnChoices().CopiesByItem = CopiesByItem;
    // Handlers stay quiet while the saved values are set. The tax visibility and the page are then
    // applied once afterwards.
    m_loading = true;
    cbRpt15_Tax->setChecked(settings.readBool(PrnSection, QStringLiteral("EnableTax"), false));
    edRpt15_TaxRate->setText(settings.readString(PrnSection, QStringLiteral("TaxRate"), QStringLiteral("20")));
    cbRpt18_OnlyNotWrnt->setChecked(settings.readBool(PrnSection, QStringLiteral("Rpt18_OnlyNotWrnt"), false));
    m_loading = false;
    cbRpt15_TaxChange();
    rgRptClick();
}

// Writes only values that differ from the stored ones. The configuration goes back to the database
// only if something was written.
void TfrmPrn::SavePrnSettings()
{
    IniFile& settings = SharedSettings();
    bool written = false;
    // The copies are kept only by a user who may change them.
    bool copiesDiffer = false;
    for (int i = 0; i < CopiesByItem.size(); ++i)
        copiesDiffer = copiesDiffer || settings.readInteger(CopiesSection, copiesKey(i), 1) != CopiesByItem.at(i);
    // The copies are written only if one differs, the spin box is enabled and the user has the
    // copies right. Otherwise changed copies last only for this session's PrnChoices.
    if (copiesDiffer && seCps->isEnabled() && CurrentUserRights->GetPrm(Rights::PrintCopies)) {
        for (int i = 0; i < CopiesByItem.size(); ++i)
            settings.writeInteger(CopiesSection, copiesKey(i), CopiesByItem.at(i));
        written = true;
    }
    // The rate is compared and stored trimmed, so surrounding blanks in the masked edit do not
    // count as a change.
    const QString rate = edRpt15_TaxRate->text().trimmed();
    if (settings.readBool(PrnSection, QStringLiteral("EnableTax"), false) != cbRpt15_Tax->isChecked() ||
        settings.readString(PrnSection, QStringLiteral("TaxRate"), QStringLiteral("20")) != rate) {
        settings.writeBool(PrnSection, QStringLiteral("EnableTax"), cbRpt15_Tax->isChecked());
        settings.writeString(PrnSection, QStringLiteral("TaxRate"), rate);
        written = true;
    }
    if (settings.readBool(PrnSection, QStringLiteral("Rpt18_OnlyNotWrnt"), false) != cbRpt18_OnlyNotWrnt->isChecked()) {
        settings.writeBool(PrnSection, QStringLiteral("Rpt18_OnlyNotWrnt"), cbRpt18_OnlyNotWrnt->isChecked());
        written = true;
    }
    if (written && DMConnection)
        DMConnection->SaveCfgToDB();
}

void TfrmPrn::showEvent(QShowEvent* event)
{
    // FormShow: the settings as another workplace may have stored them meanwhile.
    if (DMConnection)
        DMConnection->LoadCfgFromDB(true);
    rbRpt21_FR->setEnabled(UseFR());
    // Without the register, the printer output is forced.
    if (!UseFR())
        rbRpt21_Printer->setChecked(true);
    LoadPrnSettings();
    QDialog::showEvent(event);
}

void TfrmPrn::done(int result)
{
    // FormClose: the settings read again, then what the dialog changed written over them.
    StoreChoices();
    try {
        if (DMConnection)
            DMConnection->LoadCfgFromDB(true);
        SavePrnSettings();
    } catch (const std::exception& e) {
        if (DMConnection)
            DMConnection->OnAppException(e);
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- the chosen document

void TfrmPrn::rgRptClick()
{
    // The chosen item is published at once, before the page changes.
    const int item = ItemIndex();
    PrnChoices().rgRpt = item;
    TConditions conditions;
    // The special item shows the plugin's frame, hides the copies and hides the period.
    if (item >= 0 && item == SpecRptIndex) {
        conditions = {true, false, nbpSpecRpt};
        lbCps->hide();
        seCps->hide();
        nbRptCnd->setCurrentWidget(nbpSpecRpt);
        if (g_specRpt.ShowFrame)
            g_specRpt.ShowFrame(nbpSpecRpt);
    } else {
        lbCps->show();
        seCps->show();
        if (item >= 0 && item < CopiesByItem.size()) {
            // seCpsChange ignores the value set here so it does not write it back. The caller's
            // loading state is then restored. A stored 0 is shown as 1.
            const bool wasLoading = m_loading;
            m_loading = true;
            seCps->setValue(std::max(1, CopiesByItem.at(item)));
            m_loading = wasLoading;
        }
        switch (item) {
        case PrnItem::CompletionAct:
            conditions = {true, false, nbpRpt02};
            break;
        case PrnItem::Availability:
            conditions = {true, false, nbpRpt04};
            break;
        case PrnItem::Turnover:
        case PrnItem::Cash:
            conditions = {true, true, nbpRpt10};
            break;
        case PrnItem::TakenIn:
        case PrnItem::MastersAndStatuses:
        case PrnItem::PerformersAndStatus:
        case PrnItem::PerformersDetailed:
            conditions = {true, true, nbpClean};
            break;
        case PrnItem::Barcode:
            conditions = {true, false, nbpRpt11};
            SetRpt11Choices();
            break;
        case PrnItem::RequestAct:
        case PrnItem::OrderSheet:
            conditions = {false, false, nbpClean};
            break;
        case PrnItem::ByClient:
            conditions = {true, true, nbpRpt14};
            break;
        case PrnItem::Bill:
            conditions = {true, false, nbpRpt15};
            break;
        case PrnItem::PerformersAndRepairs:
            conditions = {true, true, nbpRpt18};
            break;
        case PrnItem::RepairsAndDevices:
            CheckRpt20Choices();
            conditions = {true, true, nbpRpt19};
            break;
        case PrnItem::Receipt:
            // The receipt's area shows only with a register: the output choice is pointless
            // without one.
            conditions = {UseFR(), false, nbpRpt21};
            break;
        case PrnItem::PriceTags:
            conditions = {true, false, nbpRpt22};
            rbRpt22_Change();
            break;
        case PrnItem::AcceptanceAct:
        case PrnItem::WarrantyCard:
        case PrnItem::ReceiptCopy:
        case PrnItem::RequestBlank:
        case PrnItem::WarrantyAcceptanceAct:
        case PrnItem::CashOrder:
        case PrnItem::DiagnosticsAct:
            // These items have no conditions. The stack keeps its page, and the area is hidden
            // anyway.
            conditions = {false, false, nullptr};
            break;
        default:
            conditions = {false, false, nbpClean};
            break;
        }
        if (conditions.page)
            nbRptCnd->setCurrentWidget(conditions.page);
        // Entering these pages brings their editors' enabled state in line with their checkboxes.
        if (conditions.page == nbpRpt10)
            cbRpt10_ClntChange();
        if (conditions.page == nbpRpt19)
            nbpRpt19BeforeShow();
    }
    // Set on both branches, so the special item hides the period too.
    gbPrd->setVisible(conditions.period);
    gbRptCnd->setVisible(conditions.area);
}

void TfrmPrn::SetRpt11Choices()
{
    // The label's choices follow the main window's page. Without a bridge the page is Other and
    // only goods remain enabled.
    IFPrnMoneyBridge* bridge = FPrnMoneyBridge();
    const IFPrnMoneyBridge::TPage page = bridge ? bridge->ShownPage() : IFPrnMoneyBridge::TPage::Other;
    const bool repair = IFPrnMoneyBridge::ShowsRepair(page);
    const bool warehouse = page == IFPrnMoneyBridge::TPage::Warehouse;
    rbRpt11_Dvc->setEnabled(repair);
    rbRpt11_TMCDoc->setEnabled(warehouse);
    // The checked choice follows the page even if the user chose otherwise before.
    if (repair)
        rbRpt11_Dvc->setChecked(true);
    else if (warehouse)
        rbRpt11_TMCDoc->setChecked(true);
    else
        rbRpt11_TMC->setChecked(true);
}

void TfrmPrn::CheckRpt20Choices()
{
    // A material or device type deleted since it was chosen, or never chosen (Tag 0), is cleared
    // and its checkbox unchecked.
    if (!rowExists("TMC", "TMCID", edRpt19_TMC->Tag)) {
        edRpt19_TMC->SetChoice(QString(), 0);
        cbRpt19_TMC->setChecked(false);
    }
    if (!rowExists("DvcTp", "DvcTpID", edRpt19_DvcTp->Tag)) {
        edRpt19_DvcTp->SetChoice(QString(), 0);
        cbRpt19_DvcTp->setChecked(false);
    }
}

void TfrmPrn::seCpsChange()
{
    const int item = ItemIndex();
    // Ignored while loading and when no document item is checked.
    if (m_loading || item < 0 || item >= CopiesByItem.size())
        return;
    CopiesByItem[item] = seCps->value();
    PrnChoices().CopiesByItem = CopiesByItem;
}

// ---------------------------------------------------------------- running

void TfrmPrn::StoreChoices()
{
    // The values below are what the report module reads through PrnChoices.
    TPrnChoices& c = PrnChoices();
    c.rgRpt = ItemIndex();
    c.SpecRptIndex = SpecRptIndex;
    c.deFDt = deFDt->Date();
    c.deLDt = deLDt->Date();
    c.rgRpt02_ItemMode = rbRpt02_Mode1->isChecked() ? ItemMode::WorksWithMaterials : ItemMode::WorksAndMaterials;
    c.rgRpt04 = rbRpt04_Avl->isChecked() ? Rpt04::Available : rbRpt04_NAvl->isChecked() ? Rpt04::NotAvailable : Rpt04::All;
    c.cbRpt10_Clnt = cbRpt10_Clnt->isChecked();
    c.edRpt10_Clnt = {edRpt10_Clnt->text(), edRpt10_Clnt->Tag};
    c.rgRpt11 = rbRpt11_Dvc->isChecked() ? Rpt11::Repair : rbRpt11_TMCDoc->isChecked() ? Rpt11::WarehouseDocument : Rpt11::Goods;
    c.edClnt = edClnt->text();
    c.rbClntTel = rbClntTel->isChecked();
    c.rbRpt15_Inv = rbRpt15_Inv->isChecked();
    c.cbRpt15_Tax = cbRpt15_Tax->isChecked();
    c.edRpt15_TaxRate = edRpt15_TaxRate->text();
    c.rbRpt18_AnySts = rbRpt18_AnySts->isChecked();
    c.cbRpt18_OnlyNotWrnt = cbRpt18_OnlyNotWrnt->isChecked();
    c.cbRpt19_DvcTp = cbRpt19_DvcTp->isChecked();
    c.edRpt19_DvcTp = {edRpt19_DvcTp->text(), edRpt19_DvcTp->Tag};
    c.cbRpt19_TMC = cbRpt19_TMC->isChecked();
    c.edRpt19_TMC = {edRpt19_TMC->text(), edRpt19_TMC->Tag};
    c.cbRpt19_WrntRpr = cbRpt19_WrntRpr->isChecked();
    // No selected entry (-1) is stored as 0.
    c.lcbRpt19_WrntRpr = std::max(0, lcbRpt19_WrntRpr->currentIndex());
    c.rgRpt21_PrnTo = rbRpt21_FR->isChecked() ? PrnTo::Register : PrnTo::Printer;
    c.PrnToRegisterEnabled = UseFR();  // the register's choice is offered exactly when it is on
    c.rgRpt22 = rbRpt22_Gds->isChecked()      ? Rpt22::Goods
                : rbRpt22_SthPos->isChecked() ? Rpt22::DocumentLine
                                              : Rpt22::WarehouseDocument;
    c.seRpt22_Cnt = seRpt22_Cnt->value();
    c.CopiesByItem = CopiesByItem;
}

void TfrmPrn::btPrewievClick()
{
    // The choices are read while the controls still show them: a disabled group makes every
    // button in it read as disabled, the register's output too.
    StoreChoices();
    // The dialog's controls wait while the document runs, whatever way it ends.
    btPrewiev->setEnabled(false);
    rgRpt->setEnabled(false);
    gbRptCnd->setEnabled(false);
    const bool copiesEnabled = seCps->isEnabled();
    seCps->setEnabled(false);
    // Lets the disabled state paint before the document runs.
    QApplication::processEvents();
    struct Restore {
        TfrmPrn& w;
        bool copies;
        // The destructor re-enables the controls on every exit, exceptions included. The copies
        // edit gets back its earlier state rather than being forced on.
        ~Restore()
        {
            w.btPrewiev->setEnabled(true);
            w.rgRpt->setEnabled(true);
            w.gbRptCnd->setEnabled(true);
            w.seCps->setEnabled(copies);
        }
    } restore{*this, copiesEnabled};
    try {
        RunChosen();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (DMConnection)
            DMConnection->OnAppException(e);
        else
            MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TfrmPrn::RunChosen()
{
    const int item = ItemIndex();
    // Nothing is checked, so nothing runs.
    if (item < 0)
        return;
    if (item == SpecRptIndex) {
        if (g_specRpt.ShowRpt)
            g_specRpt.ShowRpt();
        return;
    }
    if (!RDM)
        return;
    TRDM& rdm = *RDM;
    // The copies shown become the report module's default for this run.
    rdm.lrp.DefaultCopies = seCps->value();
    using Procedure = void (TRDM::*)();
    // Indexed by PrnItem. Two entries both call PrintRpt9.
    static const Procedure procedures[PrnItem::Count] = {
        &TRDM::PrintRpt1,  &TRDM::PrintRpt2,  &TRDM::PrintRpt3,  &TRDM::PrintRpt4,  &TRDM::PrintRpt5,  &TRDM::PrintRpt6,
        &TRDM::PrintRpt7,  &TRDM::PrintRpt8,  &TRDM::PrintRpt9,  &TRDM::PrintRpt10, &TRDM::PrintRpt11, &TRDM::PrintRpt12,
        &TRDM::PrintRpt13, &TRDM::PrintRpt9,  &TRDM::PrintRpt15, &TRDM::PrintRpt16, &TRDM::PrintRpt17, &TRDM::PrintRpt18,
        &TRDM::PrintRpt19, &TRDM::PrintRpt20, &TRDM::PrintRpt21, &TRDM::PrintRpt22, &TRDM::PrintRpt23, &TRDM::PrintRpt24,
    };
    // Ids at or past Count, other than the special item, run nothing.
    if (item < PrnItem::Count)
        (rdm.*procedures[item])();
}

void TfrmPrn::btFRCloseSessClick()
{
    QString error;
    // Closes the register's shift with the configured cashier. Failure is shown with the receipt
    // window's error title.
    CloseShift(FRDrv(), Cfg().edCashier, error);
    if (!error.isEmpty())
        MessageDlg(frm_fprn::rs002.text() + QStringLiteral("\n\r") + error, mtError, mbOK);
}

// ---------------------------------------------------------------- the option pages

void TfrmPrn::cbRpt10_ClntChange()
{
    // During loading the chosen client is kept, otherwise it is cleared.
    edRpt10_Clnt->setEnabled(cbRpt10_Clnt->isChecked());
    if (!m_loading)
        edRpt10_Clnt->SetChoice(QString(), 0);
}

void TfrmPrn::edRpt10_ClntButtonClick()
{
    // Without the clients book right the book does not open.
    if (!CurrentUserRights->GetPrm(Rights::ClientsBook)) {
        MessageDlg(frm_rdm::rs004, mtInformation, mbOK);
        return;
    }
    TCardBookRequest request = ClientBookRequest();
    request.initialKey = edRpt10_Clnt->Tag;
    const QVariant chosen = PickFromBook(request);
    // A cancelled choice clears the client.
    if (IsNullValue(chosen) || !DMClients) {
        edRpt10_Clnt->SetChoice(QString(), 0);
        return;
    }
    // The name is looked up by ClntID, and the key goes into the edit's Tag.
    edRpt10_Clnt->SetChoice(NvlStr(DMClients->tbClnt.Lookup(QStringLiteral("ClntID"), chosen, QStringLiteral("Nm"))),
                            NvlInt(chosen));
}

void TfrmPrn::edClntButtonClick()
{
    if (!CurrentUserRights->GetPrm(Rights::ClientsBook)) {
        MessageDlg(frm_rdm::rs004, mtInformation, mbOK);
        return;
    }
    // Here a cancelled choice leaves the text as it is.
    const QVariant chosen = PickFromBook(ClientBookRequest());
    if (IsNullValue(chosen) || !DMClients)
        return;
    // The radio decides whether the client's name or phone goes into the edit.
    const QString field = rbClntTel->isChecked() ? QStringLiteral("Tel") : QStringLiteral("Nm");
    edClnt->setText(NvlStr(DMClients->tbClnt.Lookup(QStringLiteral("ClntID"), chosen, field)));
}

// Switching between name and phone empties the edit, since its text was of the other kind.
void TfrmPrn::rbClntNmChange() { edClnt->clear(); }

void TfrmPrn::edRpt19_DvcTpButtonClick()
{
    if (!DMClients)
        return;
    TCardBookRequest request;
    request.dataSet = &DMClients->tbDvcTp;
    request.fields = QStringList{QStringLiteral("DvcTpNm")};
    request.captions = QStringList{frm_main::rs035};
    request.caption = frm_main::rs036;
    request.section = QStringLiteral("DvcTpHB");
    request.keyField = QStringLiteral("DvcTpID");
    // Tag 0 means no type is chosen, so the book opens without an initial key.
    request.initialKey = edRpt19_DvcTp->Tag == 0 ? QVariant() : QVariant(edRpt19_DvcTp->Tag);
    const QVariant chosen = PickFromBook(request);
    if (IsNullValue(chosen))
        return;
    edRpt19_DvcTp->SetChoice(NvlStr(DMClients->tbDvcTp.Lookup(QStringLiteral("DvcTpID"), chosen, QStringLiteral("DvcTpNm"))),
                             NvlInt(chosen));
}

void TfrmPrn::edRpt19_TMCButtonClick()
{
    TCardBookRequest request = GoodsBookRequest(edRpt19_TMC->Tag);
    const QVariant chosen = PickFromBook(request);
    // The goods book request supplies its own dataset, which the name lookup uses.
    if (IsNullValue(chosen) || !request.dataSet)
        return;
    edRpt19_TMC->SetChoice(NvlStr(request.dataSet->Lookup(QStringLiteral("TMCID"), chosen, QStringLiteral("TMCNm"))),
                           NvlInt(chosen));
}

// Each editor is enabled exactly when its checkbox is checked.
void TfrmPrn::nbpRpt19BeforeShow()
{
    edRpt19_DvcTp->setEnabled(cbRpt19_DvcTp->isChecked());
    edRpt19_TMC->setEnabled(cbRpt19_TMC->isChecked());
    lcbRpt19_WrntRpr->setEnabled(cbRpt19_WrntRpr->isChecked());
}

void TfrmPrn::cbRpt15_TaxChange()
{
    edRpt15_TaxRate->setVisible(cbRpt15_Tax->isChecked());
    lbRpt15_TaxP->setVisible(cbRpt15_Tax->isChecked());
}

void TfrmPrn::rgRpt21_PrnTo_Change()
{
    // The button is created after the printer radio is first checked, and that check triggers this
    // handler.
    if (btFRCloseSess)
        btFRCloseSess->setVisible(rbRpt21_FR->isChecked());
}

void TfrmPrn::rbRpt22_Change()
{
    // The count matters only for price tags of goods from the catalogue.
    lbRpt22_Cnt->setVisible(rbRpt22_Gds->isChecked());
    seRpt22_Cnt->setVisible(rbRpt22_Gds->isChecked());
}

// ---------------------------------------------------------------- the start's slot

void InstallPrnWindow()
{
    // The dialog's parent is the main form, and the global pointer follows it.
    Startup::SetCreationSlot(QStringLiteral("frmPrn"), [] {
        frmPrn = new TfrmPrn(Startup::MainForm());
        return frmPrn.data();
    });
    TCommandSpec print;
    // The print command runs the dialog modally and is enabled only while it exists.
    print.run = [] {
        if (frmPrn)
            frmPrn->exec();
    };
    print.enabled = [] { return !frmPrn.isNull(); };
    Commands().Register(QStringLiteral("btPrn"), print);
    // The shop page prints its sale document and its price list through the report module.
    Commands().Provide(Services::PrintShopDoc, [](const QVariant& key) {
        if (RDM)
            RDM->PrintShopDoc(key);
    });
    Commands().Provide(Services::PrintShopPrices, [] {
        if (RDM)
            RDM->PrintShopPrices();
    });
}
