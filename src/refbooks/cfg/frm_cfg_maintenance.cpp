// The settings window's maintenance: optimisation and compaction, clean-up of a period, merging
// of reference records, revaluation of stock prices and the fiscal register's connection test.
// The work itself is the data module's (core/dm/maintenance.h) and the documents' (through
// the command registry); here are the questions, the busy window and what the pages show.
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/dm/clients.h"
#include "core/dm/connection.h"
#include "core/dm/listcolours.h"
#include "core/dm/maintenance.h"
#include "core/dm/refbooks.h"
#include "core/dm/statuses.h"
#include "core/frm_main_rs.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/usrprm.h"
#include "core/waitscope.h"
#include "coreui/frm_wait.h"
#include "coreui/maintenanceservices.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/cfg/frm_cfg_rs.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSpinBox>
#include <cmath>

namespace {

using TStage = TDMMaintenance::TStage;

// Collects the text of each resource string, in the given order, for the column captions of a
// reference book.
QStringList texts(std::initializer_list<const ResourceString*> strings)
{
    QStringList list;
    for (const ResourceString* s : strings)
        list << s->text();
    return list;
}

// Opens the shared flat reference book window on one table to pick a record and returns what
// ShowHdBkInfo leaves in value, which starts unset. The window is created on first use, with owner
// as its parent, and is kept for later calls.
QVariant pickFlat(QWidget* owner, TDataSet& dataSet, const QStringList& cols, const QStringList& captions, const QString& key,
                  const char* section, const ResourceString& caption)
{
    THdBkShowInfo info = FlatBookInfo(dataSet, cols, captions, key, section, caption);
    if (!frmHdBk)
        frmHdBk = new TfrmHdBk(owner);
    QVariant value;
    frmHdBk->ShowHdBkInfo(info, value);
    return value;
}

}  // namespace

// Puts text in the busy window. A negative progress leaves the bar untouched; any other value is
// clamped to 0..100, so 140 shows as 100.
void TfrmCfg::setBusyText(const QString& text, int progress)
{
    TfrmWait::DoWaitText(text);
    if (progress >= 0)
        TfrmWait::SetProgress(quint8(qBound(0, progress, 100)));
}

// Posts the pending edit of each table the pages show, in the listed order. It stops at the first
// table that is still editing after its post, so the tables after it are not posted in that case.
bool TfrmCfg::postPendingEdits()
{
    // A null entry stands for a data module that isn't created and is skipped. mdsDfltDestPay
    // belongs to the window and is always listed.
    const std::initializer_list<TDataSet*> tables{
        DMStatuses ? &DMStatuses->tbDvcSts : nullptr, DMConnection ? &DMConnection->tbCfg : nullptr,
        DMRefBooks ? &DMRefBooks->tbUnt : nullptr, DMListColours ? &DMListColours->tbLstClrCfg : nullptr, &mdsDfltDestPay};
    for (TDataSet* table : tables) {
        if (!table)
            continue;
        PostIfEditing(*table);
        if (IsEditing(*table))
            return false;  // kept as typed: its failed write said why
    }
    return true;
}

// Wraps DMMaintenance->RunExclusive for the maintenance buttons. Pending edits are posted first,
// and the keys of the lookup editors are saved before the run and restored after it. The stage
// callback receives TStage values cast to int.
TDMMaintenance::TExclusiveRun TfrmCfg::runExclusive(const std::function<void()>& work, bool compact,
                                                    const std::function<void(int stage)>& stage)
{
    // The tables the pages show close with the connection: what is typed into them goes first
    // (a row the file can't take now stays, and the maintenance waits for it), and the choices
    // of the lookup editors are kept to be shown again.
    if (!postPendingEdits())
        Abort();
    // Every lookup editor except lcbSts keeps its key. A QPointer turns null if its editor is
    // destroyed meanwhile, and the restore step skips it.
    QList<std::pair<QPointer<TwudloDBLookupEdit>, QVariant>> chosen;
    for (TwudloDBLookupEdit* lookup : findChildren<TwudloDBLookupEdit*>())
        if (lookup != lcbSts)
            chosen.append({lookup, lookup->KeyValue()});
    // The guard runs whenever the function is left, whether RunExclusive returns or throws, so the
    // choices are put back in both cases.
    const auto restore = qScopeGuard([&] {
        // The window's own list of units went with the connection.
        if (m_qrUnt && !m_qrUnt->Active() && DMConnection->DB.isOpen())
            m_qrUnt->Open();
        for (const auto& [lookup, key] : chosen)
            if (lookup)
                lookup->SetKeyValue(key);
    });
    // The callers check for NotAlone and Done; any other result gets no message from them.
    return DMMaintenance->RunExclusive(work, compact, [&stage](TStage s) { stage(int(s)); });
}

// ---------------------------------------------------------------- optimisation

void TfrmCfg::btOptimizeClick()
{
    // Without the maintenance data module the button does nothing.
    if (!DMMaintenance)
        return;
    // A database that isn't alone shows rs001 and nothing runs. RunExclusive may still return
    // NotAlone later, and that result shows the same message.
    if (!DMMaintenance->DatabaseAlone()) {
        MessageDlg(frm_cfg::rs001, mtInformation, mbOK);
        return;
    }
    if (MessageDlg(frm_cfg::rs002, mtConfirmation, mbYesNo) != mrYes)
        return;
    // (The main window shows its repair list already: the settings open from there.)
    const bool delEmptySthDoc = cbDelEmptySthDoc->isChecked(), delNotUsedClnt = cbDelNotUsedClnt->isChecked();
    auto ran = TDMMaintenance::TExclusiveRun::NotAlone;
    {
        // The inner block closes the busy window before any message is shown.
        const TWaitScope wait(frm_cfg::rs003, true);
        ran = runExclusive(
            [=] { DMMaintenance->OptimiseTables(delEmptySthDoc, delNotUsedClnt); }, true,
            [this](int stage) { setBusyText(stage == int(TStage::Compacting) ? frm_cfg::rs004.text() : frm_cfg::rs005.text()); });
    }
    // A failed compaction was shown already: no word of completion follows it.
    if (ran == TDMMaintenance::TExclusiveRun::NotAlone)
        MessageDlg(frm_cfg::rs001, mtInformation, mbOK);
    else if (ran == TDMMaintenance::TExclusiveRun::Done)
        MessageDlg(frm_cfg::rs006, mtInformation, mbOK);
}

// ---------------------------------------------------------------- clean-up

void TfrmCfg::maintenancePageShown()
{
    // Runs each time the maintenance page is shown. The error list is hidden. The date editors
    // take the period from CleanUpPeriod only when the database is open and a period is found;
    // otherwise they keep their dates.
    gbDBErr->setVisible(false);
    QDate first, last;
    if (DMMaintenance && DMConnection && DMConnection->DB.isOpen() && DMMaintenance->CleanUpPeriod(first, last)) {
        deDBClrean_FDt->SetDate(first);
        deDBClrean_LDt->SetDate(last);
    }
}

// Deletes the repairs of the chosen period, then compacts. Repairs that DeleteRepairsOfPeriod
// returns as kept are listed in mDBErr, and the group box is shown only when that list has text.
void TfrmCfg::btDBCleanClick()
{
    gbDBErr->setVisible(false);
    mDBErr->clear();
    if (!DMMaintenance)
        return;
    if (!DMMaintenance->DatabaseAlone()) {
        MessageDlg(frm_cfg::rs001, mtInformation, mbOK);
        return;
    }
    if (MessageDlg(frm_cfg::rs047, mtWarning, mbYesNo) != mrYes)
        return;
    // If either date is empty, the click ends silently, even after the user has answered yes.
    const QDate first = deDBClrean_FDt->Date(), last = deDBClrean_LDt->Date();
    if (!first.isValid() || !last.isValid())
        return;
    // Filled by reference inside the run; it stays empty when the work doesn't run.
    QList<TDMMaintenance::TKeptRepair> kept;
    auto ran = TDMMaintenance::TExclusiveRun::NotAlone;
    {
        const TWaitScope wait(frm_cfg::rs048, true);
        ran = runExclusive(
            [&] {
                // At percent 40 the busy text reads rs048, a space and "40%", and the bar moves to
                // 40.
                kept = DMMaintenance->DeleteRepairsOfPeriod(first, last, [this](int percent) {
                    setBusyText(frm_cfg::rs048.text() + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%'), percent);
                });
            },
            true,
            [this](int stage) {
                // Compaction resets the bar to 0; other stages change only the text.
                if (stage == int(TStage::Compacting))
                    setBusyText(frm_cfg::rs004, 0);
                else
                    setBusyText(frm_cfg::rs005);
            });
    }
    if (ran == TDMMaintenance::TExclusiveRun::NotAlone) {
        MessageDlg(frm_cfg::rs001, mtInformation, mbOK);
        return;
    }
    // Each kept repair adds an rs049 line with its number, followed by one line per file.
    for (const TDMMaintenance::TKeptRepair& repair : kept)
        mDBErr->appendPlainText(frm_cfg::rs049.text() + QLatin1Char(' ') + repair.number + QLatin1Char('\n') +
                                repair.files.join(QLatin1Char('\n')));
    gbDBErr->setVisible(!mDBErr->toPlainText().isEmpty());
}

// ---------------------------------------------------------------- merging records

void TfrmCfg::ResetMergePage()
{
    // Key 0 means no kept record. The data module's list of records to merge is emptied as well.
    edMergeRec->clear();
    m_mergeRecKey = 0;
    if (DMMaintenance)
        DMMaintenance->ResetMergeList(true);
}

// Opens the book chosen in cbMergeSpr and returns the picked key as an int. The result is an
// invalid QVariant when a data module is missing, the clients right is lacking, the index is
// unknown, or the key is null or 0.
QVariant TfrmCfg::pickMergeRecord()
{
    if (!DMClients || !DMRefBooks || !DMConnection)
        return {};
    using namespace frm_main;
    QVariant key;
    switch (cbMergeSpr->currentIndex()) {
    // The clients book needs the ClientsBook right; without it nothing opens.
    case TDMMaintenance::mbClients:
        if (!CurrentUserRights->GetPrm(Rights::ClientsBook))
            return {};
        key = pickFlat(this, DMClients->tbClnt,
                       {"Nm", "Tel", "Eml", "Adr", "TDsc", "WDsc", "INN", "KPP", "OGRN", "BLst", "Bnk", "BIK", "BnkAcc",
                        "ClntBnkAcc", "Nts"},
                       texts({&rs003, &rs004, &rs005, &rs006, &rs007, &rs008, &rs009, &rs083, &rs010, &rs069, &rs079, &rs084,
                              &rs085, &rs086, &rs071}),
                       QStringLiteral("ClntID"), "CustHB", rs011);
        break;
    case TDMMaintenance::mbWorks: {
        // Works are picked in the tree book. Editing there follows the WorksBook right, and the
        // book's layout is stored under WrkHB in the local settings.
        TTreeHBShowInfo info = WorksTreeHBShowInfo(DMConnection->DB, DMRefBooks->tbWrk);
        info.Cols = QStringList{"WrkNm", "WrkPrc", "WrkNts"};
        info.Captions = texts({&rs012, &rs013, &rs059});
        info.InitID = 0;  // selection mode
        info.Caption = rs014;
        info.CanEdit = CurrentUserRights->GetPrm(Rights::WorksBook);
        info.Ini = &LocalSettings();
        info.Section = QStringLiteral("WrkHB");
        if (!frmTreeHB)
            frmTreeHB = new TfrmTreeHB(this);
        key = frmTreeHB->ShowTreeHBInfo(info);
        break;
    }
    case TDMMaintenance::mbDeviceTypes:
        key = pickFlat(this, DMClients->tbDvcTp, {"DvcTpNm"}, texts({&rs035}), QStringLiteral("DvcTpID"), "DvcTpHB", rs036);
        break;
    case TDMMaintenance::mbMakers:
        key = pickFlat(this, DMClients->tbBrnd, {"BrndNm"}, texts({&rs020}), QStringLiteral("BrndID"), "BrndHB", rs021);
        break;
    default:
        return {};
    }
    // Key 0 counts as no choice, matching m_mergeRecKey's 0 for none.
    return IsNullValue(key) || key.toLongLong() == 0 ? QVariant() : QVariant(key.toInt());
}

void TfrmCfg::btMergeRecClick()
{
    const QVariant key = pickMergeRecord();
    if (!key.isValid())
        return;
    m_mergeRecKey = key.toInt();
    edMergeRec->setText(DMMaintenance->MergeRecText(TDMMaintenance::TMergeBook(cbMergeSpr->currentIndex()), key));
}

// Appends the picked record to the data module's list, creating the list if it isn't active.
// Nothing here stops a key from being added twice or the kept key from being added.
void TfrmCfg::btMergeDelRecAddClick()
{
    const QVariant key = pickMergeRecord();
    if (!key.isValid())
        return;
    TMemDataSet& list = DMMaintenance->tbMergeRec;
    if (!list.Active())
        list.CreateDataSet();
    list.AppendRecord({key, DMMaintenance->MergeRecText(TDMMaintenance::TMergeBook(cbMergeSpr->currentIndex()), key)});
}

// Deletes the current row of the list, if there is one.
void TfrmCfg::btMergeDelRecDelClick()
{
    TMemDataSet& list = DMMaintenance->tbMergeRec;
    if (list.Active() && !list.IsEmpty())
        list.Delete();
}

// Needs both a kept record and a non-empty list; otherwise the click does nothing.
void TfrmCfg::btMergeDelRecClick()
{
    TMemDataSet& list = DMMaintenance->tbMergeRec;
    if (m_mergeRecKey == 0 || !list.Active() || list.IsEmpty())
        return;
    if (!DMMaintenance->DatabaseAlone()) {
        MessageDlg(frm_cfg::rs014, mtInformation, mbOK);
        return;
    }
    if (MessageDlg(frm_cfg::rs015, mtConfirmation, mbYesNo) != mrYes)
        return;
    const auto book = TDMMaintenance::TMergeBook(cbMergeSpr->currentIndex());
    const int kept = m_mergeRecKey;
    // Read before the run, so the merged keys can be compared with it afterwards.
    const QVariant maker = lcbDfltBrnd->KeyValue();
    QList<int> merged;
    // Every row's id is collected and the kept key is removed; a list of 5, 7, 5 with 7 kept gives
    // 5, 5.
    for (int row = 0; row < list.RecordCount(); ++row)
        merged << list.RowValue(row, list.FieldByName(QStringLiteral("id"))).toInt();
    merged.removeAll(kept);
    auto ran = TDMMaintenance::TExclusiveRun::NotAlone;
    {
        const TWaitScope wait(frm_main::rs015, true);
        // Merging runs without compaction and shows no stage texts.
        ran = runExclusive([&] { DMMaintenance->MergeRecords(book, kept); }, false, [](int) {});
    }
    if (ran == TDMMaintenance::TExclusiveRun::NotAlone) {
        MessageDlg(frm_cfg::rs014, mtInformation, mbOK);
        return;
    }
    // The default maker shown here was merged into the kept one: it is that one now.
    if (book == TDMMaintenance::mbMakers && !IsNullValue(maker) && merged.contains(maker.toInt()))
        lcbDfltBrnd->SetKeyValue(kept);
    MessageDlg(frm_cfg::rs016, mtInformation, mbOK);
}

// ---------------------------------------------------------------- revaluation and the register

void TfrmCfg::btReValueClick()
{
    // The revaluation is the command registered as Services::ReValue; when none is registered, the
    // button does nothing.
    const auto revalue = Commands().Find(Services::ReValue);
    if (!revalue)
        return;
    const double percent = edReValue->value();
    // The percent is shown in the locale's shortest form, with a plus sign for a positive value: 5
    // reads "+5", and -2.5 keeps its own minus.
    QString text = QLocale().toString(percent, 'f', QLocale::FloatingPointShortest);
    if (percent > 0)
        text.prepend(QLatin1Char('+'));
    if (MessageDlg(PascalFormat(frm_cfg::rs043, {text}), mtWarning, mbYesNo) != mrYes)
        return;
    {
        const TWaitScope wait(frm_cfg::rs045, true);
        // A progress of 37.6 shows rs045, " - 38%", and moves the bar to 38.
        revalue(percent, [this](double done) {
            setBusyText(frm_cfg::rs045.text() + QStringLiteral(" - ") + QString::number(std::lround(done)) + QLatin1Char('%'),
                        int(std::lround(done)));
        });
    }
    // Shown once the command returns; its outcome isn't checked here.
    MessageDlg(frm_cfg::rs044, mtInformation, mbOK);
}

void TfrmCfg::btFRChkConClick()
{
    // The connection test is a registered command that returns an error text, where an empty text
    // means success.
    const auto check = Commands().Find(Services::CheckFRConnection);
    if (!check)
        return;
    lbFRChkCon->clear();
    QString error;
    {
        const TWaitScope wait(frm_main::rs015, true);
        // The model and the speed are passed as combo box indices, and the port as its number.
        error = check(lcbFRMdl->currentIndex(), seFRPort->value(), lcbFRPSpd->currentIndex());
    }
    // A non-empty error follows "ERROR" with no separator between them.
    lbFRChkCon->setText(error.isEmpty() ? QStringLiteral("OK") : QStringLiteral("ERROR") + error);
}
