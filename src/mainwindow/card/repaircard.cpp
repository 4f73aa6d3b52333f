// The repair card: its controls, opening and leaving it, saving and cancelling its edits, the
// bridge between its unbound editors and the repair row, its keys and rights.
#include "mainwindow/card/repaircard.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "core/cfgsettings.h"
#include "core/devicecode.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/events.h"
#include "core/dm/labels.h"
#include "core/dm/modelhints.h"
#include "core/dm/notifications.h"
#include "core/dm/otherdata.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairs.h"
#include "core/dm/repairworks.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/rowconflict.h"
#include "core/shellopen.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "coreui/cardservices.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/tablewatch.h"
#include "mainwindow/card/filespage.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/moneypage.h"
#include "mainwindow/card/notespage.h"
#include "mainwindow/card/notificationspage.h"
#include "mainwindow/card/otherdatapage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/kit/collisionservices.h"
#include "mainwindow/kit/devicecodeservices.h"
#include "mainwindow/kit/fieldwidgets.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/rights.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn;
    return a.toString() == b.toString();
}

void progressBy(int& progress, int delta) { TWaitScope::Progress(progress, delta); }

}  // namespace

TRepairCard::TRepairCard(IMainShell& shell) : TMainPage(shell, QStringLiteral("tsDvc"), QStringLiteral("Подробно"))
{
    // Folders open in the desktop's file manager, as files do.
    OpenFolder = [](const QString& folder) { ShellOpen(QUrl::fromLocalFile(folder)); };
    buildCard();
    createCellEditors();
    SetRepairCardBridge(this);
    connectDataModule();
    DetachCardControls();
    ApplyDeviceCodeLock();
    provideServices();
    ApplyComboBoxMode();
}

void TRepairCard::ApplyComboBoxMode()
{
    const QList<TwudloDBLookupEdit*> all{lcbDvcTp, lcbBrnd, tsOther->lcAddDmg, tsOther->lcAddFDmg, lcbMdl, tsOther->lcAddNts};
    const QList<TwudloDBLookupEdit*> filtered{lcbDvcTp, lcbBrnd, tsOther->lcAddDmg, tsOther->lcAddNts};
    const int search = Cfg().rgCBoxSrch, filter = Cfg().rgCBoxFltr;
    for (TwudloDBLookupEdit* edit : all)
        if (search == 0 || search == 1)
            edit->SetSearchOnlyFromBegin(search == 0);
    if (filter == 0 || filter == 1) {
        for (TwudloDBLookupEdit* edit : filtered)
            edit->SetFilterOnlyFromBegin(filter == 0);
        for (TwudloDBLookupEdit* edit : all)
            edit->SetUseFilterFeature(true);
    } else if (filter == 2) {
        // Without the filter the editors keep where they would filter from.
        for (TwudloDBLookupEdit* edit : all)
            edit->SetUseFilterFeature(false);
    }
}

void TRepairCard::provideServices()
{
    // The device-code dialogs read and set the card's client and lock its device fields; the
    // model-documentation book opens a row's folder as the card's button does.
    Commands().Provide(
        Services::CardClientName, [this] { return leClntNm->GetText(); }, this);
    Commands().Provide(
        Services::LoadClientLookups, [this](const QVariant& client) { LoadClientLookups(client); }, this);
    Commands().Provide(
        Services::ApplyDeviceCodeLock, [this] { ApplyDeviceCodeLock(); }, this);
    Commands().Provide(
        Services::OpenModelDocFolder, [this](TDataSet& book) { btMdlDocClick(&book); }, this);
}

TRepairCard::~TRepairCard()
{
    if (RepairCardBridge() == this)
        SetRepairCardBridge(nullptr);
}

bool TRepairCard::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the warranty start goes on to the period; queued, so the date editor takes the
    // typed date first.
    if (watched == deWrntBgn && event->type() == QEvent::KeyPress && !deWrntBgn->PopupVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(
                this, [this] { deWrntBgnKeyPress(); }, Qt::QueuedConnection);
    }
    return TMainPage::eventFilter(watched, event);
}

bool TRepairCard::cardShown() const { return Shell().ActivePage() == this; }

TCardSubPage* TRepairCard::ActiveSubPage() const { return qobject_cast<TCardSubPage*>(pcDvc->ActivePage()); }

QList<TDataSet*> TRepairCard::detailDataSets() const
{
    // The card opens the repair's rows in this order; the rows of pages not named here follow.
    QList<TDataSet*> rows;
    if (DMStatuses && DMRepairWorks && DMLabels && DMRepairMaterials)
        rows = {&DMStatuses->qrDvcStsHst,         &DMRepairWorks->qrDvcWrk,        &DMRepairWorks->qrDvc_Ttl, &DMLabels->qrDvcLbl,
                &DMRepairMaterials->qrDvc_TMCDoc, &DMRepairMaterials->qrDvc_TMCMv, &DMOtherData->qrDvcADt};
    for (const TCardSubPage* page : m_subPages)
        for (TDataSet* ds : page->DetailDataSets())
            if (!rows.contains(ds))
                rows << ds;
    return rows;
}

QList<TDataSet*> TRepairCard::detailSaveOrder() const
{
    // Saved or cancelled in this order (the notifications first, the labels last).
    QList<TDataSet*> named;
    if (DMStatuses && DMRepairWorks && DMOtherData && DMRepairMaterials)
        named = {&DMStatuses->qrDvcStsHst, &DMRepairWorks->qrDvcWrk, &DMRepairMaterials->qrDvc_TMCDoc,
                 &DMRepairMaterials->qrDvc_TMCMv, &DMOtherData->qrDvcADt};
    QList<TDataSet*> others;
    for (TDataSet* ds : detailDataSets())
        if (!named.contains(ds) && (!DMLabels || ds != &DMLabels->qrDvcLbl) &&
            (!DMRepairWorks || ds != &DMRepairWorks->qrDvc_Ttl))
            others << ds;
    QList<TDataSet*> rows = others + named;
    if (DMLabels)
        rows << &DMLabels->qrDvcLbl;
    return rows;
}

// ---------------------------------------------------------------- the data module

void TRepairCard::connectDataModule()
{
    TDMEvents* events = DMEvents.get();
    if (!events)
        return;
    connect(events, &TDMEvents::RepairNeedsCard, this, [this] {
        if (!cardShown())
            Shell().SelectPage(Name());
    });
    connect(events, &TDMEvents::RepairReloaded, this, [this] {
        if (!CardClosed)
            ReloadCardEdits();
    });
    connect(events, &TDMEvents::RepairModelChanged, this, [this](const QString& model) {
        if (!CardClosed && cardShown())
            SetModelText(model);
    });
    connect(events, &TDMEvents::RepairSaved, this, [this] {
        if (cardShown())
            TakeRepairSnapshot();
        // A client stored with the repair: the client editors name it now.
        if (!CardClosed && DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty()) {
            const QVariant clnt = DMRepairs->qrDvc.FieldByName(QStringLiteral("Clnt")).Value();
            if (!IsNullValue(clnt) && !sameValue(leClntNm->KeyValue(), clnt) && sameValue(FindOrAddClient(true), clnt)) {
                LoadClientLookups(clnt);
                UpdateClientMatchMark(true);
            }
        }
    });
    connect(events, &TDMEvents::LastStatusChanged, this, [this] { ApplyCardReadOnly(); });
    connect(events, &TDMEvents::SettingsSaved, this, [this] { ApplyComboBoxMode(); });
    // The black lists as this copy wrote them (the clients' and the serial numbers' books).
    new TTableWatch(this, {QStringLiteral("Clnt")}, [this](const TChangeNotices&) {
        if (!CardClosed)
            MarkBlackListedClient(false);
    });
    new TTableWatch(this, {QStringLiteral("SNBLst")}, [this](const TChangeNotices&) {
        if (!CardClosed)
            MarkBlackListedSerial(false);
    });
}

bool TRepairCard::RepairCardShown() const { return cardShown(); }

bool TRepairCard::CardShowsOtherDataPage() const { return !CardClosed && cardShown() && pcDvc->ActivePage() == tsADt; }

bool TRepairCard::CardRepairerKey(QVariant& key) const
{
    if (CardClosed)
        return false;
    key = lcbMstr->KeyValue();
    return true;
}

void TRepairCard::StoreCardEdits()
{
    if (CardClosed)
        return;
    // Every path that saves a new repair from the card (also a status added to it) needs the
    // client's name and phone when the user's rights say so.
    if (DMRepairs && DMRepairs->qrDvc.State() == dsInsert && !CheckRequiredClientFields())
        Abort();
    StoreCardEdits(true, true, true);
}

int TRepairCard::CheckCollision(TDataSet& storedRow)
{
    // The card was just checked as it is left: the rows stored on the way out ask again only
    // when another copy has stored the repair since.
    if (m_storingOnLeave && !StoredRepairChanged(storedRow))
        return 1;
    bool changed = false;
    return CheckStoredRepair(storedRow, false, changed);
}

bool TRepairCard::StoredRepairChanged(TDataSet& storedRow)
{
    const auto differs = Commands().Find(Services::RepairSnapshotDiffers);
    return !CardClosed && differs && differs(storedRow);
}

void TRepairCard::OwnRepairWriteStored(const QVariantMap& storedValues)
{
    if (CardClosed)
        return;
    if (const auto retake = Commands().Find(Services::RetakeRepairSnapshotValues))
        retake(storedValues);
}

int TRepairCard::AskRowConflict(const TRowConflict& conflict)
{
    // Without the dialog the user's change goes on, written over the row as stored now.
    const auto ask = Commands().Find(Services::AskRowConflict);
    return ask ? ask(conflict) : 1;
}

int TRepairCard::CheckStoredRepair(TDataSet& storedRow, bool allowCancel, bool& changed)
{
    changed = false;
    const auto check = Commands().Find(Services::CheckRepairCollision);
    if (!check)
        return 1;
    // What the check compares against: the fields this user left as they were there.
    const auto snapshot = Commands().Find(Services::RepairSnapshotValues);
    const QVariantMap reference = snapshot ? snapshot() : QVariantMap();
    int flags = 0;
    const int result = check(storedRow, allowCancel, changed, flags);
    // Keeping mine keeps what this user changed: a field another copy changed and this user did
    // not touch keeps the other copy's value, on the card's editors too.
    TDataSet* repair = DMRepairs ? &DMRepairs->qrDvc : nullptr;
    if (result == 1 && changed && repair && (repair->State() == dsEdit || repair->State() == dsInsert) &&
        TakeStoredValuesOfUntouchedFields(*repair, storedRow, reference))
        ReloadCardEdits();
    // The row the check accepted is the reference until the save: the write compares the row
    // as stored then with it once more.
    const auto take = Commands().Find(Services::TakeRepairSnapshot);
    if ((result == 1 || result == 2) && take)
        take(storedRow, RepairSnapshotExcluded());
    return result;
}

// ---------------------------------------------------------------- the bridge to the repair row

void TRepairCard::StoreCardEdits(bool client, bool model, bool complect)
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty() || m_storing)
        return;
    m_storing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_storing};
    TDataSet& ds = DMRepairs->qrDvc;
    const auto edit = [&ds] {
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            ds.Edit();
    };
    if (client && leClntNm->LookupSource()) {
        const QVariant key = FindOrAddClient(false);
        TField& clnt = ds.FieldByName(QStringLiteral("Clnt"));
        // A new client is stored with the repair: the row is saved for it.
        if (!sameValue(clnt.Value(), key) || DMClients->HasPendingClient()) {
            edit();
            clnt.SetValue(key);
        }
        UpdateClientMatchMark(true);
    }
    // The complect list and the model editor hold the repair's values only while the card is open.
    if (CardClosed)
        return;
    if (complect) {
        const QString text = tsOther->ComplectText();
        TField& cmpl = ds.FieldByName(QStringLiteral("Cmpl"));
        if (text != NvlStr(cmpl.Value())) {
            edit();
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

void TRepairCard::ReloadCardEdits()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& ds = DMRepairs->qrDvc;
    const QString cmpl = NvlStr(ds.FieldByName(QStringLiteral("Cmpl")).Value());
    if (cmpl != tsOther->ComplectText())
        tsOther->SetComplectText(cmpl);
    const QString model = NvlStr(ds.FieldByName(QStringLiteral("DvcNm")).Value());
    if (model != ModelText()) {
        SetModelText(model);
        DMClients->qrSelectDvcMdl.Tag = 1;
    }
    const QVariant clnt = ds.FieldByName(QStringLiteral("Clnt")).Value();
    if (!sameValue(FindOrAddClient(true), clnt))
        LoadClientLookups(clnt);
}

QStringList TRepairCard::RepairSnapshotExcluded()
{
    // The last status and the audit stamp change with every post and by other rules.
    return {QStringLiteral("LSts"), QStringLiteral("_Dt"), QStringLiteral("_Usr")};
}

void TRepairCard::TakeRepairSnapshot()
{
    const auto take = Commands().Find(Services::TakeRepairSnapshot);
    if (take && DMRepairs && DMRepairs->qrDvc.Active())
        take(DMRepairs->qrDvc, RepairSnapshotExcluded());
}

void TRepairCard::AttachCardControls()
{
    TDataSource* source = DMRepairs ? &DMRepairs->dsDvc : nullptr;
    for (TDBEdit* e : {edN, edSN})
        e->SetDataSource(source);
    for (TRxDBSpinEdit* e : {edTDsc, edWDsc, edWrnt})
        e->SetDataSource(source);
    cbWrntRpr->SetDataSource(source);
    m_wrntEndLink->SetDataSource(source);
    dbtDID->SetDataSource(source);
    for (TwudloDBDateEdit* d : {deDt, deWrntBgn, deChkDt})
        d->SetDataSource(source);
    // Each lookup gets its list before the field it writes, so the key reads as a name at once.
    TDMClients* clients = DMClients.get();
    lcbDvcTp->SetLookupSource(clients ? &clients->dsDvcTp : nullptr);
    lcbBrnd->SetLookupSource(clients ? &clients->dsBrnd : nullptr);
    lcbSubDiv->SetLookupSource(clients ? &clients->dsSelf : nullptr);
    lcbMstr->SetLookupSource(DMUsers ? &DMUsers->dsUsr : nullptr);
    lcbWrntUnt->SetLookupSource(clients ? &clients->dsWrntUnt : nullptr);
    for (TwudloDBLookupEdit* e : {lcbDvcTp, lcbBrnd, lcbSubDiv, lcbMstr, lcbWrntUnt})
        e->SetDataSource(source);
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetLookupSource(clients ? &clients->dsClnt : nullptr);
    for (TCardSubPage* page : m_subPages)
        page->AttachControls();
}

void TRepairCard::DetachCardControls()
{
    for (TDBEdit* e : {edN, edSN})
        e->SetDataSource(nullptr);
    for (TRxDBSpinEdit* e : {edTDsc, edWDsc, edWrnt})
        e->SetDataSource(nullptr);
    cbWrntRpr->SetDataSource(nullptr);
    m_wrntEndLink->SetDataSource(nullptr);
    dbtDID->SetDataSource(nullptr);
    for (TwudloDBDateEdit* d : {deDt, deWrntBgn, deChkDt})
        d->SetDataSource(nullptr);
    for (TwudloDBLookupEdit* e : {lcbDvcTp, lcbBrnd, lcbSubDiv, lcbMstr, lcbWrntUnt}) {
        e->SetDataSource(nullptr);
        e->SetLookupSource(nullptr);
    }
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetLookupSource(nullptr);
    for (TCardSubPage* page : m_subPages)
        page->DetachControls();
}

void TRepairCard::ApplyDeviceCodeLock()
{
    int mode = 1;
    if (DMRepairs && DMRepairs->qrDvc.Active() && !DMRepairs->qrDvc.IsEmpty())
        mode = DeviceCodeMode(DMRepairs->qrDvc.FieldByName(QStringLiteral("DvcID")).Value(),
                              DMRepairs->qrDvc.FieldByName(QStringLiteral("DID")).Value());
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
    const auto refuse = [](const ResourceString& text) {
        TWaitScope::Hide();
        MessageDlg(text, mtInformation, mbOK);
        return false;
    };
    if (HeldRight(Rights::ClientNameRequired) && IsBlankValue(leClntNm->GetText()))
        return refuse(frm_main::rs066);
    if (HeldRight(Rights::ClientPhoneRequired) && IsBlankValue(leClntTel->GetText()))
        return refuse(frm_main::rs067);
    return true;
}

void TRepairCard::SaveRepairCard(bool post, bool close, int span, int& progress)
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active() || DMRepairs->qrDvc.IsEmpty())
        return;
    TDataSet& repair = DMRepairs->qrDvc;
    if (post && repair.State() != dsBrowse && !CheckRequiredClientFields()) {
        if (!cardShown())
            QMetaObject::invokeMethod(
                this, [this] { Shell().SelectPage(Name()); }, Qt::QueuedConnection);
        Abort();
    }
    const TWaitScope wait(frm_main::rs015, true);
    saveRepairCardSteps(post, close, int(std::lround(span * 0.25)), progress);
}

void TRepairCard::saveRepairCardSteps(bool post, bool close, int step, int& progress)
{
    TDataSet& repair = DMRepairs->qrDvc;
    for (TDataSet* ds : detailSaveOrder()) {
        if (!IsEditing(*ds))
            continue;
        // A row the file can't take now is kept for the user, who was told why.
        if (post && !PostKeepingRow(*ds))
            Abort();
        if (!post)
            ds->Cancel();
    }
    progressBy(progress, step);
    // The history, the works and the totals follow a new repair until it is saved; the other
    // rows close at once.
    const QList<TDataSet*> followers = repairFollowers();
    if (close) {
        for (TDataSet* ds : detailDataSets())
            if (repair.State() != dsInsert || !followers.contains(ds))
                ds->Close();
    }
    progressBy(progress, step);
    if (post) {
        StoreCardEdits(true, true, true);
        if (!PostKeepingRow(repair))
            Abort();
    } else {
        if (repair.State() == dsEdit || repair.State() == dsInsert)
            repair.Cancel();
        ApplyDeviceCodeLock();
    }
    progressBy(progress, step);
    if (close)
        for (TDataSet* ds : followers)
            ds->Close();
    progressBy(progress, step);
}

QList<TDataSet*> TRepairCard::repairFollowers() const
{
    QList<TDataSet*> rows;
    for (TDataSet* ds : detailDataSets())
        if ((DMStatuses && ds == &DMStatuses->qrDvcStsHst) ||
            (DMRepairWorks && (ds == &DMRepairWorks->qrDvcWrk || ds == &DMRepairWorks->qrDvc_Ttl)))
            rows << ds;
    for (const TCardSubPage* page : m_subPages)  // the notifications too
        if (page == tsDvcNtf)
            rows << page->DetailDataSets();
    return rows;
}

void TRepairCard::PostPendingEdits(int& progress)
{
    if (cardShown())
        SaveRepairCard(true, false, 75, progress);
}

// ---------------------------------------------------------------- the page

bool TRepairCard::CanEnter(const TPageChange&)
{
    // Entering the card needs a repair that still exists.
    if (!DMRepairs)
        return true;
    TDataSet& repair = DMRepairs->qrDvc;
    if (!repair.Active() || repair.IsEmpty()) {
        MessageDlg(frm_main::rs043, mtWarning, mbOK);
        return false;
    }
    if (repair.State() != dsInsert && !DMRepairs->RepairStored(repair.FieldByName(QStringLiteral("DvcID")).Value())) {
        RefreshIfActive(repair);
        MessageDlg(frm_main::rs073, mtWarning, mbOK);
        return false;
    }
    return true;
}

bool TRepairCard::CanLeave(const TPageChange& change)
{
    // Leaving the card: its edits are stored and checked against the repair as stored now.
    if (!DMRepairs || !DMRepairs->qrDvc.Active())
        return true;
    TDataSet& repair = DMRepairs->qrDvc;
    bool allowChange = true;
    m_saveRefusedOnLeave = false;
    try {
        // Money taken for a printed receipt is stored however the card is left.
        if (!storeHeldRows()) {
            CardLeftByButton = false;
            return false;
        }
        if (CardPostOnHide) {
            // A repair that can't be saved for want of its client, type or maker keeps the card
            // open: the command that wanted to leave it does nothing else.
            if (repair.State() != dsBrowse && !CheckRequiredClientFields()) {
                CardLeftByButton = false;
                return false;
            }
            StoreCardEdits(true, true, true);
            if (repair.State() != dsBrowse)
                DMRepairs->RefuseIncompleteRepair(repair);
        }
        if (CardPostOnHide && repair.State() == dsEdit) {
            TReadOnlyQuery& stored = DMRepairs->OpenStoredRepair(repair.FieldByName(QStringLiteral("DvcID")).Value());
            bool changed = false;
            const int result = CheckStoredRepair(stored, !change.byProgram || CardLeftByButton, changed);
            CardRecordChanged = changed;
            if (result == 1)
                CardPostOnHide = true;
            else if (result == 2)
                CardPostOnHide = false;
            else
                allowChange = false;
            stored.Close();
        }
        // The card's rows are stored while it is still shown: a row the file can't take now keeps
        // the card open with it.
        if (allowChange && CardPostOnHide && !storePendingRows())
            allowChange = false;
    } catch (const EAbort&) {
        allowChange = false;
    } catch (const std::exception& e) {
        // A write that failed outright: told, and the card stays with its rows.
        DMConnection->OnAppException(e);
        allowChange = false;
    }
    CardLeftByButton = false;
    return allowChange;
}

bool TRepairCard::storeHeldRows()
{
    for (TCardSubPage* page : m_subPages)
        if (!page->StoreHeldRows())
            return false;
    return true;
}

bool TRepairCard::storePendingRows()
{
    const QScopedValueRollback leaving(m_storingOnLeave, true);
    try {
        for (TDataSet* ds : detailSaveOrder())
            if (!PostKeepingRow(*ds))
                return false;
        StoreCardEdits(true, true, true);
        return PostKeepingRow(DMRepairs->qrDvc);
    } catch (const EWriteFailed&) {
        // A write the rows needed failed (told why): the card stays with them.
        return false;
    } catch (const EAbort&) {
        // A rule refused a row and said why: the card is left as before, its save stopping there.
        m_saveRefusedOnLeave = true;
        return true;
    }
}

void TRepairCard::Entered(TMainPage*) { tsDvcShow(); }

void TRepairCard::Left(TMainPage* next) { tsDvcHide(next); }

bool TRepairCard::KeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F10) {
        // In the notes F10 belongs to the memo; the F11 that follows is swallowed. Elsewhere the
        // materials page takes a material by its barcode.
        if (ActiveSubPage() == tsOther && tsOther->NotesHaveFocus()) {
            NotesF10Pending = true;
        } else {
            pcDvc->SetActivePage(tsDvcTMC);
            if (ActiveSubPage() == tsDvcTMC)
                tsDvcTMC->KeyPressed(key, modifiers);
        }
        return true;
    }
    if (key == Qt::Key_F11 && NotesF10Pending) {
        NotesF10Pending = false;
        return true;
    }
    return false;
}

void TRepairCard::ApplyUserRights(bool)
{
    // The card's controls are enabled by the window's table of rights (rightsgate.cpp).
    QWidget& card = *this;
    // The totals line shows money by the user's rights.
    if (DMRepairWorks)
        RefreshIfActive(DMRepairWorks->qrDvc_Ttl);
    for (TCardSubPage* page : m_subPages) {
        if (page->ViewRight() >= 0)
            ShowNamedPage(card, qPrintable(page->objectName()), HeldRight(page->ViewRight()), tsOther);
        page->ApplyUserRights();
    }
}

void TRepairCard::UpdateCommandAvailability()
{
    // The "..." buttons open reference books, the device code its dialog: each is usable once
    // its window is part of the program (and the user's rights allow).
    const bool books = BooksAvailable();
    const auto available = [this](QWidget* control, bool enabled) {
        // A control the lock of an issued repair holds gets its state when the lock lets go.
        for (TControlAvialable_Status& state : m_lockStates)
            if (state.control == control && state.property == TControlAvialable_Property::capEnabled) {
                state.oldValue = enabled;
                return;
            }
        control->setEnabled(enabled);
    };
    available(btClntFind, books && HeldRight(Rights::ClientsBook));
    available(btClntFromHB, books && HeldRight(Rights::ClientsBook));
    available(btDvcTpHB, books);
    available(btBrndHB, books);
    available(dbtDID, Commands().Has(Services::EditDeviceCode));
    // The materials' barcode button follows its right otherwise; the cash posting button the
    // money right.
    if (!TCardMaterialsPage::BarcodeSearchAvailable())
        available(tsDvcTMC->btRprTMCBC, false);
    available(tsDvcCsh->btAddRprToCsh, tsDvcCsh->CashPostingPossible());
}

// The lock belongs to the user leaving; the next user's rights lock the card anew.
void TRepairCard::UserLeaving()
{
    if (cardShown())
        RestoreCardControls();
}

void TRepairCard::UserArrived()
{
    if (cardShown())
        ApplyCardReadOnly();
}

// ---------------------------------------------------------------- opening and leaving

void TRepairCard::tsDvcShow()
{
    if (!DMRepairs || !DMRepairs->qrDvc.Active())
        return;
    TDataSet& repair = DMRepairs->qrDvc;
    if (!deDt->isEnabled()) {
        if (leClntNm->isEnabled())
            leClntNm->Edit()->setFocus();
        else if (mDmg->isEnabled())
            mDmg->setFocus();
    }
    {
        const TWaitScope wait(frm_main::rs015);
        CardClosed = false;
        int progress = 0;
        // Edits pending elsewhere are stored before the card reads the repair.
        // (a part that fails has said why and stays in edit; the card opens all the same).
        Shell().StoreOtherPagesEdits(this);
        CardPostOnHide = true;
        progressBy(progress, 25);
        if (repair.State() == dsBrowse) {
            // The row as stored now, then the reference of the next conflict check.
            DMRepairs->usDvc.refreshRow(DMRepairs->qrDvc);
            repair.Resync();
            TakeRepairSnapshot();
        } else if (const auto clear = Commands().Find(Services::ClearRepairSnapshot); repair.State() == dsInsert && clear) {
            clear();
        }
        for (TDataSet* ds : detailDataSets())
            if (!ds->Active())
                ds->Open();
        progressBy(progress, 50);

        tsOther->SetComplectText(NvlStr(repair.FieldByName(QStringLiteral("Cmpl")).Value()));
        AttachCardControls();
        edWrntChange();
        pcDvc->SetActivePage(tsOther);
        SetSelectedIndex(*tsNts->dbgDvcLbls, 1);
        tsNts->dbmPNtsChange();

        // The model editor offers the models entered before when the settings ask for it.
        const QString model = NvlStr(repair.FieldByName(QStringLiteral("DvcNm")).Value());
        if (Cfg().cbEnableModelHint) {
            // The list is read when the user comes to the model (its drop-down and typing go
            // through there), not for every card: until then it stays as the last card left it
            // (or open without rows), marked to be brought up to date first.
            TReadOnlyQuery& hints = DMClients->qrSelectDvcMdl;
            OpenModelHintsUnread(hints);
            hints.Tag = 1;
            lcbMdl->SetLookupSource(&DMClients->dsSelectDvcMdl);
            SetModelText(model);
            setModelHintHandlers(true);
        } else {
            lcbMdl->SetLookupSource(nullptr);
            SetModelText(model);
            setModelHintHandlers(false);
        }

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

void TRepairCard::tsDvcHide(TMainPage* newPage)
{
    if (!DMRepairs)
        return;
    // The page that comes waits while the card is saved.
    if (newPage) {
        newPage->setEnabled(false);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (DMNotifications)
        DMNotifications->FlushStsNtf();
    RestoreCardControls();
    bool returnToCard = false;
    try {
        closeCard(newPage, returnToCard);
    } catch (const std::exception& e) {
        if (newPage)
            newPage->setEnabled(true);
        DMConnection->OnAppException(e);
        return;
    }
    if (returnToCard)
        QMetaObject::invokeMethod(
            this, [this] { Shell().SelectPage(Name()); }, Qt::QueuedConnection);
}

void TRepairCard::closeCard(TMainPage* newPage, bool& returnToCard)
{
    TDataSet& repair = DMRepairs->qrDvc;
    const TWaitScope wait(frm_main::rs015);
    int progress = 0;
    setClientHandlers(false);
    MarkBlackListedClient(true);
    progressBy(progress, 25);
    try {
        if (!std::exchange(m_saveRefusedOnLeave, false))
            SaveRepairCard(CardPostOnHide, true, 50, progress);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        DMConnection->OnAppException(e);
    }
    // A save the rules refused leaves the repair unsaved: the card comes back.
    returnToCard = CardPostOnHide && repair.Active() && repair.State() != dsBrowse;
    DetachCardControls();
    // The model hints stay read for the next card, which reads them again if repairs were
    // written meanwhile.
    progressBy(progress, 25);
    CardClosed = true;
    for (TwudloDBLookupEdit* e : ClientEditors())
        e->SetText(QString());
    setModelHintHandlers(false);
    SetModelText(QString());
    MarkBlackListedSerial(true);
    if (!CardPostOnHide && CardRecordChanged) {
        if (repair.Active() && !repair.IsEmpty() && repair.State() == dsBrowse) {
            DMRepairs->usDvc.refreshRow(DMRepairs->qrDvc);
            repair.Resync();
        }
        CardRecordChanged = false;
    }
    if (newPage) {
        newPage->setEnabled(true);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TRepairCard::btOkClick()
{
    CardPostOnHide = true;
    CardLeftByButton = true;
    Shell().SelectPage(QStringLiteral("tsDvcLst"));
}

void TRepairCard::btCancelClick()
{
    CardPostOnHide = false;
    CardLeftByButton = true;
    Shell().SelectPage(QStringLiteral("tsDvcLst"));
}

void TRepairCard::pcDvcChanging(TwudloPageControl& sender, bool& allowChange)
{
    auto* target = sender.TargetPageIndex >= 0 ? qobject_cast<TCardSubPage*>(sender.widget(sender.TargetPageIndex)) : nullptr;
    if (target && !target->CanEnter()) {
        allowChange = false;
        return;
    }
    if (TCardSubPage* current = ActiveSubPage())
        current->Leaving();
}
