// The settings window: its creation, showing, loading and storing, and the handlers of its
// settings pages.
#include "refbooks/cfg/frm_cfg.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/events.h"
#include "core/dm/listcolours.h"
#include "core/dm/maintenance.h"
#include "core/dm/money.h"
#include "core/dm/moneydefaults.h"
#include "core/dm/refbooks.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/dm/warehouse.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/shellopen.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"
#include "coreui/commands.h"
#include "coreui/potranslator.h"
#include "coreui/startup.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/windowtext.h"
#include "platform/ini/inifile.h"
#include "platform/nullvalue.h"
#include "platform/wincolor.h"
#include "refbooks/cfg/cfgcontrols.h"
#include "refbooks/cfg/frm_cfg_rs.h"
#include "refbooks/cfg/radiogroup.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

// The one settings window while it exists; the destructor clears this when it points at the window
// being destroyed.
QPointer<TfrmCfg> frmCfg;

namespace {
// The messenger's help page on click-to-chat.
const QUrl WhatsAppHelp(QStringLiteral("https://faq.whatsapp.com/5913398998672934"));

// The fields of the default payment purposes, in the order of the record's positions.
const char* const DestPayFields[] = {"ddpRprPrt", "ddpRprWrk", "ddpSthIn", "ddpSthOut", "ddpOther"};
// The lookup field names, parallel to DestPayFields: entry i shows the name for field i.
const char* const DestPayLookups[] = {"luRprPrt", "luRprWrk", "luSthIn", "luSthOut", "luOther"};
}  // namespace

TfrmCfg::TfrmCfg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCfg"));
    setWindowTitle(QStringLiteral("Настройки"));
    buildPages();

    // An in-memory table with one row for the global defaults and one per user, holding the user
    // key, the name and five purpose keys.
    mdsDfltDestPay.AddField(QStringLiteral("UsrID"), ftInteger);
    mdsDfltDestPay.AddField(QStringLiteral("UsrNm"), ftString, 255);
    for (const char* field : DestPayFields)
        mdsDfltDestPay.AddField(QLatin1String(field), ftInteger);
    // Each purpose key gets a lookup column showing the DestPayNm of the tbDestPay row with that
    // DestPayID; without the money module only the keys exist.
    if (DMMoney)
        for (int i = 0; i < 5; ++i)
            mdsDfltDestPay.AddLookupField(QLatin1String(DestPayLookups[i]), ftString, DMMoney->tbDestPay,
                                          QLatin1String(DestPayFields[i]), QStringLiteral("DestPayID"),
                                          QStringLiteral("DestPayNm"), 255);
    m_dsDfltDestPay.SetDataSet(&mdsDfltDestPay);
    // The user column is read-only; only the purposes are chosen.
    dbgDfltDestPay->Columns().Add(QStringLiteral("UsrNm"), QStringLiteral("Пользователь"), 130).SetReadOnly(true);
    const char* const titles[] = {"Материалы ремонта", "Работы ремонта", "Оприходоване на склад", "Списание со склада", "Прочее"};
    // Each purpose column as wide as its title in the interface language.
    const QFontMetrics metrics(dbgDfltDestPay->horizontalHeader()->font());
    for (int i = 0; i < 5; ++i) {
        const QString title = QString::fromUtf8(titles[i]);
        // The width is the translated title's width plus 16, with a floor of 100: a title 140
        // pixels wide gives 156, and one 60 wide gives 100.
        dbgDfltDestPay->Columns().Add(QLatin1String(DestPayLookups[i]), title,
                                      std::max(100, metrics.horizontalAdvance(WindowText(title)) + 16));
    }

    // Connected after buildPages has made the widgets they refer to.
    wireHandlers();
    SelectPage(pgNumbering);
    LoadSettings();
}

TfrmCfg::~TfrmCfg()
{
    // The data controls are detached from the shared datasets before the widgets go.
    bindDataControls(false);
    // Cleared only when it points at this window, so a newer window stored there is not lost.
    if (frmCfg == this)
        frmCfg = nullptr;
}

void TfrmCfg::SelectPage(int page)
{
    // The list row and the stacked page move together, each list row standing for the page at the
    // same index.
    lb->setCurrentRow(page);
    nb->setCurrentIndex(page);
}

// ---------------------------------------------------------------- handlers

void TfrmCfg::wireHandlers()
{
    connect(lb, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 changes nothing.
        if (row < 0)
            return;
        nb->setCurrentIndex(row);
        // The maintenance page runs its own setup each time it is shown; arriving at the fiscal
        // page clears the result of the last connection check.
        if (row == pgMaintenance)
            maintenancePageShown();
        else if (row == pgFiscal)
            lbFRChkCon->clear();
    });
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    // Ticking or clearing any master box recomputes the enabling of every page at once.
    for (QCheckBox* master : {cbAutoNum, cbNtfEnable, cbEnLstClr, cbUseFR})
        connect(master, &QCheckBox::toggled, this, [this] { updateDependentEnabling(); });
    connect(rgNtfMode, &TRadioGroup::itemIndexChanged, this, [this] { showNtfModePage(); });
    connect(cbDfltTrdSth, &QCheckBox::toggled, this, [this] { defaultWarehouse(cbDfltTrdSth, lcbDfltTrdSth); });
    connect(cbNotUseTMCSelForm, &QCheckBox::toggled, this, [this] { defaultWarehouse(cbNotUseTMCSelForm, lcbDfltSth); });
    // Entering the status editor stores the template edited so far.
    lcbSts->OnEnter = [](TwudloCustomDBLookupEdit&) {
        // Without the statuses module nothing is posted; a failing post is shown through
        // RunShowingErrors.
        if (DMStatuses)
            RunShowingErrors([] { PostIfEditing(DMStatuses->tbDvcSts); });
    };

    connect(tbLstClrAdd, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { tbLstClrAddClick(); }); });
    connect(tbLstClrDel, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { tbLstClrDelClick(); }); });
    // The colour column's edit button opens the colour dialog.
    dbgLstClr->OnEditButtonClick = [this](TCustomWudloDBGrid&) { dbgLstClrButtonClick(); };
    // The colour column shows the rule's colour, not its number.
    dbgLstClr->OnGetCellProps = [](TCustomWudloDBGrid&, TField* field, QFont&, QColor& background, QColor&) {
        // The stored number is turned by WinColorToQColor into the cell's background; a Null value
        // counts as 0.
        if (field && field->FieldName() == QLatin1String("Clr"))
            background = WinColorToQColor(NvlInt(field->Value()));
    };
    dbgLstClr->OnCellValueShown = [](TCustomWudloDBGrid&, TField* field, bool& shown) {
        // The number itself is hidden, so the cell shows only its colour.
        if (field && field->FieldName() == QLatin1String("Clr"))
            shown = false;
    };
    dbgLstClr->Columns()[2].SetReadOnly(true);

    connect(cbMergeSpr, &QComboBox::currentIndexChanged, this, [this] { ResetMergePage(); });
    // Connects a button to a member handler run inside RunShowingErrors, so an error in the
    // handler is shown rather than passed on to Qt.
    const auto click = [this](QAbstractButton* button, void (TfrmCfg::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { RunShowingErrors([this, handler] { (this->*handler)(); }); });
    };
    click(btMergeRec, &TfrmCfg::btMergeRecClick);
    click(btMergeDelRecAdd, &TfrmCfg::btMergeDelRecAddClick);
    click(btMergeDelRecDel, &TfrmCfg::btMergeDelRecDelClick);
    click(btMergeDelRec, &TfrmCfg::btMergeDelRecClick);
    click(btReValue, &TfrmCfg::btReValueClick);
    click(btFRChkCon, &TfrmCfg::btFRChkConClick);
    click(btOptimize, &TfrmCfg::btOptimizeClick);
    click(btDBClean, &TfrmCfg::btDBCleanClick);
}

bool TfrmCfg::eventFilter(QObject* watched, QEvent* event)
{
    // Opens the help page on a mouse release over the label only while the label is enabled; the
    // event still goes on to the base filter.
    if (watched == lbNtfWADsc && event->type() == QEvent::MouseButtonRelease && lbNtfWADsc->isEnabled())
        ShellOpen(WhatsAppHelp);
    return QDialog::eventFilter(watched, event);
}

void TfrmCfg::updateDependentEnabling()
{
    // Every control of a page but its master box follows the box.
    const auto follow = [this](int page, QCheckBox* master) {
        // Only direct children are switched; widgets nested inside them follow, because Qt
        // disables the children of a disabled widget.
        for (QWidget* child : nb->widget(page)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != master)
                child->setEnabled(master->isChecked());
    };
    follow(pgNumbering, cbAutoNum);
    follow(pgNotification, cbNtfEnable);
    follow(pgFiscal, cbUseFR);
    // On the colour rules page only its buttons and grid follow the box, so the box itself stays
    // usable.
    for (QWidget* control : std::initializer_list<QWidget*>{tbLstClrAdd, tbLstClrDel, dbgLstClr})
        control->setEnabled(cbEnLstClr->isChecked());
    lcbDfltTrdSth->setEnabled(cbDfltTrdSth->isChecked());
    lcbDfltSth->setEnabled(cbNotUseTMCSelForm->isChecked());
    lbDfltSth->setEnabled(cbNotUseTMCSelForm->isChecked());
    // Any change of enabling drops the last connection check result.
    lbFRChkCon->clear();
}

// Item 1 shows the second page; any other index, -1 included, shows the first.
void TfrmCfg::showNtfModePage() { nbNtfMode->setCurrentIndex(rgNtfMode->ItemIndex() == 1 ? 1 : 0); }

void TfrmCfg::defaultWarehouse(QCheckBox* box, TwudloDBLookupEdit* lookup)
{
    lookup->setEnabled(box->isChecked());
    if (box == cbNotUseTMCSelForm)
        lbDfltSth->setEnabled(box->isChecked());
    // Clearing a box only disables its lookup; without the warehouse module no key is filled in.
    if (!box->isChecked() || !DMWarehouse)
        return;
    // A box ticked without a warehouse takes the one its list stands on.
    const QVariant key = lookup->KeyValue();
    TDataSet& warehouses = DMWarehouse->tbSth;
    // Filled only when the lookup has no key or a key of 0 and the warehouse table has rows; the
    // key is the SthID of that table's current record.
    if ((IsNullValue(key) || key.toInt() == 0) && warehouses.Active() && !warehouses.IsEmpty())
        lookup->SetKeyValue(warehouses.FieldByName(QStringLiteral("SthID")).Value());
}

void TfrmCfg::tbLstClrAddClick()
{
    TDataSet& rules = DMListColours->tbLstClrCfg;
    if (!rules.Active())
        return;
    rules.Append();
    dbgLstClr->setFocus();
    // Focus goes to the grid on column index 1 in edit mode, so the new rule can be typed at once.
    dbgLstClr->SetSelectedIndex(1);
    dbgLstClr->SetEditorMode(true);
}

void TfrmCfg::tbLstClrDelClick()
{
    TDataSet& rules = DMListColours->tbLstClrCfg;
    // An empty table has no row to delete.
    if (rules.Active() && !rules.IsEmpty())
        rules.Delete();
}

void TfrmCfg::dbgLstClrButtonClick()
{
    TDataSet& rules = DMListColours->tbLstClrCfg;
    if (!rules.Active() || rules.IsEmpty())
        return;
    const QColor chosen =
        QColorDialog::getColor(WinColorToQColor(NvlInt(rules.FieldByName(QStringLiteral("Clr")).Value())), this);
    // A cancelled dialog gives an invalid colour and leaves the rule unchanged.
    if (!chosen.isValid())
        return;
    // Edit is started only from browsing; a rule being inserted or edited stays in that state and
    // takes the colour there.
    if (rules.State() == dsBrowse)
        rules.Edit();
    // Stored back as a number through QColorToWinColor.
    rules.FieldByName(QStringLiteral("Clr")).SetValue(QColorToWinColor(chosen));
}

// ---------------------------------------------------------------- loading and storing

void TfrmCfg::LoadSettings()
{
    // The controls are filled first; the notification page and the enabling then follow what they
    // show.
    ShowSettingsInControls(Cfg(), *this);
    showNtfModePage();
    updateDependentEnabling();
}

bool TfrmCfg::SaveSettings()
{
    // Without a connection nothing is stored and the close goes on.
    if (!DMConnection)
        return true;
    // The settings can't keep a password with blanks at its ends; cutting them would store
    // another password than the one typed.
    if (edSMTPPwd->text() != edSMTPPwd->text().trimmed()) {
        SelectPage(pgNotification);
        edSMTPPwd->setFocus();
        MessageDlg(frm_cfg::rs901, mtWarning, mbOK);
        return false;
    }
    // 1. Pending edits of the tables; one the file can't take now keeps the window.
    if (!postPendingEdits())
        return false;

    // 2. What other workplaces stored meanwhile; this window's keys overwrite theirs below.
    DMConnection->LoadCfgFromDB(true);
    // Settings without a control in this window are left alone by TakeSettingsFromControls, so
    // they keep the newest stored values when written back.
    TCfgSettings& cfg = Cfg();
    TakeSettingsFromControls(cfg, *this);
    // 3. The additional currency's name goes into titles after "|" and "/": neither may be in it.
    QString currency = cfg.edACurNm;
    // Example: " A|B/ " becomes "AB", and "|/" or blanks alone become "-".
    currency.remove(QLatin1Char('|')).remove(QLatin1Char('/'));
    cfg.edACurNm = currency.trimmed().isEmpty() ? QStringLiteral("-") : currency.trimmed();
    edACurNm->setText(cfg.edACurNm);

    // 4-9. The users' defaults, the settings of both stores, the colour rules: one write.
    // What fails puts back the settings in force before, the workplace's file's too.
    const QString localBefore = LocalSettings().text();
    const auto putBack = [&localBefore] {
        LocalSettings().setText(localBefore);
        DMConnection->LoadCfgFromDB(true);
    };
    bool stored = false;
    // Stays Program unless a failing post reports its own kind.
    TDbErrorKind failure = TDbErrorKind::Program;
    try {
        // The write scope holds all the stores: it commits only when every step succeeded and
        // rolls back otherwise.
        TWriteScope write(DMConnection->DB);
        stored = storeDfltDestPay(cfg, failure);
        if (stored) {
            cfg.Store(SharedSettings());
            cfg.Store(LocalSettings(), TCfgStore::Local);
            if (DMListColours)
                DMListColours->StoreListColorRules();
            DMConnection->SaveCfgToDB();
            // The settings table reports a refused post through PostFailed rather than by
            // throwing; its error kind becomes the failure.
            stored = !DMConnection->tbCfg.PostFailed();
            if (!stored)
                failure = DMConnection->tbCfg.LastWriteErrorKind();
        }
        if (stored)
            write.commit();
        else
            write.rollback();
    } catch (const EIniError& e) {
        // A settings file error is shown with its message, the old settings are put back and the
        // window stays open.
        MessageDlg(PascalFormat(frm_cfg::rs902, {e.message()}), mtWarning, mbOK);
        putBack();
        return false;
    } catch (...) {
        // A busy or failing database: shown by the caller; nothing was stored.
        putBack();
        throw;
    }
    if (!stored) {
        // A refused row was reported by its table: nothing is stored, and the working copy is
        // what is stored again. A write the file can't take now keeps the window with what was
        // typed, for the user to store again.
        putBack();
        // The users table, whose rows storeDfltDestPay edited, is read again.
        if (DMUsers)
            RefreshIfActive(DMUsers->tbUsr);
        // A failure for which FailurePasses is true returns false and keeps the window open; any
        // other returns true and lets it close.
        return !FailurePasses(failure);
    }
    // The workplace file is written only after the database write was committed.
    LocalSettings().updateFile();
    // Other parts hear of the new settings only when storing succeeded.
    if (DMEvents)
        DMEvents->Send(&TDMEvents::SettingsSaved);
    return true;
}

void TfrmCfg::fillDfltDestPay()
{
    mdsDfltDestPay.Close();
    mdsDfltDestPay.CreateDataSet();
    // Each row gets the user key, the name and the five purposes; a Null purpose stays Null and
    // the others are taken as integers.
    const auto append = [this](const QVariant& user, const QString& name, const TDfltDestPayRec& rec) {
        QVariantList values{user, name};
        for (int i = 0; i < TDfltDestPayRec::Count; ++i)
            values << (IsNullValue(rec[i]) ? QVariant() : QVariant(rec[i].toInt()));
        mdsDfltDestPay.AppendRecord(values);
    };
    // The first row, with a Null user, holds the defaults kept in the settings themselves.
    append(QVariant(), frm_cfg::rs050, Cfg().DefaultPaymentPurposes());
    if (DMUsers && DMMoneyDefaults && DMUsers->tbUsr.Active()) {
        // Disabled users get no row: their record stays as it is.
        TDataSet& users = DMUsers->tbUsr;
        TField& key = users.FieldByName(QStringLiteral("UsrID"));
        TField& name = users.FieldByName(QStringLiteral("UsrNm"));
        TField& enabled = users.FieldByName(QStringLiteral("Enabled"));
        TField& stored = users.FieldByName(QStringLiteral("DfltDestPay"));
        for (int row = 0; row < users.RecordCount(); ++row) {
            if (!NvlBool(users.RowValue(row, enabled)))
                continue;
            TDfltDestPayRec rec;
            // Each user's stored value is unpacked into the five purposes by the money defaults
            // module.
            DMMoneyDefaults->LoadDfltDestPay(users.RowValue(row, stored), rec);
            append(users.RowValue(row, key), NvlStr(users.RowValue(row, name)), rec);
        }
    }
    // The grid starts on the defaults row.
    mdsDfltDestPay.First();
}

bool TfrmCfg::storeDfltDestPay(TCfgSettings& cfg, TDbErrorKind& failure)
{
    // A table that was never filled changes nothing.
    if (!mdsDfltDestPay.Active())
        return true;
    // A row still being edited in the grid is posted before the rows are read.
    PostIfEditing(mdsDfltDestPay);
    TField& user = mdsDfltDestPay.FieldByName(QStringLiteral("UsrID"));
    for (int row = 0; row < mdsDfltDestPay.RecordCount(); ++row) {
        TDfltDestPayRec rec;
        for (int i = 0; i < TDfltDestPayRec::Count; ++i) {
            const QVariant value = mdsDfltDestPay.RowValue(row, mdsDfltDestPay.FieldByName(QLatin1String(DestPayFields[i])));
            // A purpose of 0 is stored as Null, the same as an empty one.
            rec[i] = IsNullValue(value) || value.toInt() == 0 ? QVariant() : QVariant(value.toInt());
        }
        const QVariant key = mdsDfltDestPay.RowValue(row, user);
        // The Null-keyed row goes into the settings; the others go into their users' records.
        if (IsNullValue(key)) {
            cfg.SetDefaultPaymentPurposes(rec);
            continue;
        }
        if (!DMUsers || !DMMoneyDefaults)
            continue;
        TDataSet& users = DMUsers->tbUsr;
        // A closed users table, or a user no longer found, is skipped.
        if (!users.Active() || !users.Locate(QStringLiteral("UsrID"), key))
            continue;
        users.Edit();
        DMMoneyDefaults->SaveDfltDestPay(rec, users.FieldByName(QStringLiteral("DfltDestPay")));
        users.Post();
        // The first refused post stops the loop with its error kind, and the caller's write scope
        // then rolls back the rows already posted.
        if (users.PostFailed()) {
            failure = users.LastWriteErrorKind();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- showing

void TfrmCfg::bindDataControls(bool bind)
{
    const auto source = [bind](TDataSource& ds, TDataSet* dataSet) { ds.SetDataSet(bind ? dataSet : nullptr); };
    // Before unbinding, a pending edit in the units table is posted, and its error is shown rather
    // than passed on.
    if (!bind && DMRefBooks && DMRefBooks->tbUnt.Active())
        RunShowingErrors([] { PostIfEditing(DMRefBooks->tbUnt); });
    if (bind && DMConnection) {
        // A separate read-only query feeds the default-unit lookup, apart from the units table
        // that the fiscal grid edits.
        m_qrUnt = std::make_unique<TReadOnlyQuery>(&DMConnection->DB, QStringLiteral("qrUnt"));
        m_qrUnt->SetSQL(QStringLiteral("SELECT * FROM Unt;"));
        m_qrUnt->Open();
    }
    // The list source gets the query only while binding.
    source(m_dsUntList, bind && m_qrUnt ? m_qrUnt.get() : nullptr);
    source(m_dsUnt, DMRefBooks ? &DMRefBooks->tbUnt : nullptr);
    source(m_dsBrnd, DMClients ? &DMClients->tbBrnd : nullptr);
    source(m_dsWrntUnt, DMClients ? &DMClients->tbWrntUnt : nullptr);
    source(m_dsSth, DMWarehouse ? &DMWarehouse->tbSth : nullptr);
    source(m_dsSts, DMStatuses ? &DMStatuses->tbDvcSts : nullptr);
    source(m_dsCfg, DMConnection ? &DMConnection->tbCfg : nullptr);
    source(m_dsLstClr, DMListColours ? &DMListColours->tbLstClrCfg : nullptr);
    source(m_dsMergeRec, DMMaintenance ? &DMMaintenance->tbMergeRec : nullptr);

    TDataSource* none = nullptr;
    lcbDfltUnt->SetLookupSource(bind ? &m_dsUntList : none);
    dbgFRUnt->SetDataSource(bind ? &m_dsUnt : none);
    lcbDfltBrnd->SetLookupSource(bind ? &m_dsBrnd : none);
    lcbDfltWrntUnt->SetLookupSource(bind ? &m_dsWrntUnt : none);
    lcbDfltTrdWrntUnt->SetLookupSource(bind ? &m_dsWrntUnt : none);
    lcbDfltSth->SetLookupSource(bind ? &m_dsSth : none);
    lcbDfltTrdSth->SetLookupSource(bind ? &m_dsSth : none);
    edNextNum->SetDataSource(bind ? &m_dsCfg : none);
    lcbSts->SetLookupSource(bind ? &m_dsSts : none);
    edSbjTmpl->SetDataSource(bind ? &m_dsSts : none);
    dbmMsgTmpl->SetDataSource(bind ? &m_dsSts : none);
    edToEmlTmpl->SetDataSource(bind ? &m_dsSts : none);
    cbEnStsNtf->SetDataSource(bind ? &m_dsSts : none);
    dbgLstClr->SetDataSource(bind ? &m_dsLstClr : none);
    dbgMergeDelRec->SetDataSource(bind ? &m_dsMergeRec : none);
    dbgDfltDestPay->SetDataSource(bind ? &m_dsDfltDestPay : none);
    // The query is dropped only after no source points at it any more.
    if (!bind)
        m_qrUnt.reset();
}

void TfrmCfg::ShowSettings()
{
    if (!DMConnection)
        return;
    // A window made without an owner takes the main form.
    if (!parentWidget() && Startup::MainForm())
        setParent(Startup::MainForm(), windowFlags());
    // The settings stored now, read before the rules are handed to the window: the list draws
    // no colours while they are edited here.
    DMConnection->LoadCfgFromDB(true);
    if (DMListColours)
        DMListColours->ListColorRulesEditing = true;
    // The guard sets the editing flag back when ShowSettings leaves, whether by return or by
    // exception.
    auto edited = qScopeGuard([] {
        if (DMListColours)
            DMListColours->ListColorRulesEditing = false;
    });
    // Sources are bound, the controls filled, the merge page reset and the defaults table filled
    // before the modal loop; afterwards the same steps are undone.
    bindDataControls(true);
    LoadSettings();
    ResetMergePage();
    fillDfltDestPay();
    exec();
    // Closed after exec, by which time a successful done has already stored it.
    mdsDfltDestPay.Close();
    bindDataControls(false);
    ResetMergePage();
    if (DMMaintenance)
        DMMaintenance->ResetMergeList(false);
}

void TfrmCfg::showEvent(QShowEvent* event)
{
    // As large as its largest page in the language it shows, and kept so.
    if (!m_sized) {
        // Fixed at the first size hint, taken once all pages exist in the current language.
        setFixedSize(sizeHint());
        m_sized = true;
    }
    // Each showing starts with the database error box hidden and empty.
    gbDBErr->setVisible(false);
    mDBErr->clear();
    // The status lookup starts on the first status, when there is one.
    if (DMStatuses && DMStatuses->tbDvcSts.Active() && !DMStatuses->tbDvcSts.IsEmpty()) {
        DMStatuses->tbDvcSts.First();
        lcbSts->SetKeyValue(DMStatuses->tbDvcSts.FieldByName(QStringLiteral("StsID")).Value());
    }
    // A window reopened on the maintenance page sets it up as a row change would.
    if (lb->currentRow() == pgMaintenance)
        maintenancePageShown();
    QDialog::showEvent(event);
}

void TfrmCfg::done(int result)
{
    // Every close stores the settings; a value that can't be kept keeps the window open.
    if (m_saving)
        return;
    bool saved = true;
    {
        // m_saving is true while storing, so a done reached meanwhile returns at once; it goes
        // back to false when the block ends, also on exception.
        const QScopedValueRollback<bool> saving(m_saving, true);
        // A value refused keeps the window open for the user to mend, and so does a write the
        // file can't take now (told why, what was typed stays for another try); another failure
        // of the database is shown and the window closes (it would fail again).
        try {
            // An abort is caught with saved still true, so the window closes.
            saved = SaveSettings();
        } catch (const EWriteFailed& e) {
            // A failed write keeps the window open only when FailurePasses holds for its kind.
            saved = !FailurePasses(e.kind());
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            // Other errors are first reported against the settings table.
            if (DMConnection)
                ReportWriteFailure(DMConnection->tbCfg, e);
            saved = !FailurePasses(FailureKind(e));
        }
    }
    // A failed store leaves the dialog open and exec still running.
    if (saved)
        QDialog::done(result);
}

// ---------------------------------------------------------------- installing

void InstallSettingsWindow()
{
    // Makes the window on demand, only when none exists yet.
    TDMConnection::CreateCfgWindowIfMissing = [] {
        if (!frmCfg)
            frmCfg = new TfrmCfg(Startup::MainForm());
    };
    // Made again at start, once the interface language is known.
    Startup::SetCreationSlot(QStringLiteral("frmCfg"), []() -> QWidget* {
        // Any earlier window is deleted and a new one made, so its texts are built in the language
        // now known.
        delete frmCfg.data();
        frmCfg = new TfrmCfg(Startup::MainForm());
        return frmCfg.data();
    });
    TCommandSpec settings;
    settings.run = [] {
        // Does nothing without a connection; otherwise it makes the window when needed and shows
        // it modally.
        if (!DMConnection)
            return;
        if (!frmCfg)
            frmCfg = new TfrmCfg(Startup::MainForm());
        frmCfg->ShowSettings();
    };
    // The command is registered under the settings right.
    settings.right = Rights::Settings;
    Commands().Register(QStringLiteral("tbCfg"), settings);
}
