/*
 * Shows and edits the analogue group of one goods item through DMAnalogues: qrCmptb_PrtInfo gives
 * the item and its group key, qrCmptb_Lst fills the grid, and qrCmptb_AddPrt supplies the
 * candidates offered in a goods tree book. LoadAnalogues opens the queries for an item, and the
 * two Show methods place the window modally or modelessly. Every close runs through done and
 * FormClose, which shut the queries, return the window to its first owner and tell the call-back.
 * The change flags build up from LoadAnalogues onward and reach the modal caller when exec
 * returns, or the call-back after each add or delete.
 */
#include "refbooks/analogues/frm_cmptbpart.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/analogues.h"
#include "core/dm/connection.h"
#include "core/dm/refbooks.h"
#include "core/formsaver.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/startup.h"
#include "platform/dataset/prompter.h"
#include "platform/errors.h"
#include "platform/i18n/resourcestring.h"
#include "refbooks/frm_treehb.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

VLBRK_RESOURCESTRING(frm_cmptbpart, rs001, "Аналоги для: ")
VLBRK_RESOURCESTRING(frm_cmptbpart, rs002, "Удалить")
VLBRK_RESOURCESTRING(frm_cmptbpart, rs003, "Добавление аналога для ")

QPointer<TfrmCmptbPart> frmCmptbPart;

namespace {

// The settings section under which both the window and its grid keep their layout, told apart by
// the prefixes "frm" and "dbg".
const QString Section = QStringLiteral("CmptbPart");

// The window's layout; without a call-back (the modal opening) the window's place is not kept:
// it opens centred over its caller.
TClassPropIniInfos layoutInfos(bool withPosition, bool restoring)
{
    TClassPropIniInfos infos = LayoutClassInfos();
    // With a position wanted, the layout list is used as it is; otherwise only the Top and Left
    // properties of the TForm entry are changed, matched without regard to case.
    if (withPosition)
        return infos;
    for (TClassPropIniInfo& info : infos) {
        if (info.ClassName != QLatin1String("TForm"))
            continue;
        for (TPropIniInfo& prop : info.Props) {
            const QString name = prop.PropName.toLower();
            if (name != QLatin1String("top") && name != QLatin1String("left"))
                continue;
            // Restoring replaces their Write step with one that does nothing, so the stored place
            // is not applied; saving makes their Read step report false, so the current place is
            // not taken.
            if (restoring)
                prop.Write = [](const TLayoutItem&, const QString&) {};
            else
                prop.Read = [](const TLayoutItem&, QString&) { return false; };
        }
    }
    return infos;
}

// Gives an empty icon when the refbooks module is absent, so the buttons are still made.
QIcon stockIcon(int number) { return DMRefBooks ? QIcon(DMRefBooks->ImgLst.Image(number)) : QIcon(); }

}  // namespace

TfrmCmptbPart::TfrmCmptbPart(QWidget* parent) : QDialog(parent), m_home(parent)
{
    setObjectName(QStringLiteral("frmCmptbPart"));
    setWindowTitle(QStringLiteral("Аналоги"));
    // Among the flags it sets, the window stays on top of others and has no minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(420, 300);

    auto* root = new QVBoxLayout(this);
    lbPrtNm = new QLabel(this);
    lbPrtNm->setObjectName(QStringLiteral("lbPrtNm"));
    lbPrtNm->setWordWrap(true);
    QFont bold = lbPrtNm->font();
    bold.setBold(true);
    lbPrtNm->setFont(bold);
    root->addWidget(lbPrtNm);

    auto* body = new QHBoxLayout;
    tlb = new QToolBar(this);
    tlb->setObjectName(QStringLiteral("tlb"));
    tlb->setOrientation(Qt::Vertical);
    tlb->setIconSize(QSize(16, 16));
    // Makes a tool button and gives the same object name to both the action and the button widget
    // behind it, so either can be found by name.
    const auto action = [this](const char* name, int image, const QString& hint) {
        QAction* a = tlb->addAction(stockIcon(image), hint);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        if (QWidget* button = tlb->widgetForAction(a))
            button->setObjectName(QLatin1String(name));
        return a;
    };
    tbAdd = action("tbAdd", 1, QStringLiteral("Добавить аналог..."));
    tbDel = action("tbDel", 3, QStringLiteral("Удалить аналог..."));
    tbSpr1 = tlb->addSeparator();
    tbSpr1->setObjectName(QStringLiteral("tbSpr1"));
    tbFltr = action("tbFltr", 68, QStringLiteral("Показать только аналоги"));
    // Its checked state is the analogue-only switch that IsAnalogueFilterOn reports.
    tbFltr->setCheckable(true);
    body->addWidget(tlb);

    dbg = new TwudloDBGrid(this);
    dbg->setObjectName(QStringLiteral("dbg"));
    dbg->setAccessibleName(QStringLiteral("Аналоги"));
    // Whole rows are selected and the grid can't insert, delete or edit; changes go only through
    // the add and delete buttons.
    dbg->SetOptions((dbg->Options() | dgRowSelect | dgAlwaysShowSelection | dgDisableInsert | dgDisableDelete) & ~dgEditing);
    TwudloColumn& article = dbg->Columns().Add(QStringLiteral("TMCArt"));
    article.SetTitle(QStringLiteral("Артикул"));
    article.SetWidth(70);
    TwudloColumn& name = dbg->Columns().Add(QStringLiteral("TMCNm"));
    name.SetTitle(QStringLiteral("Наименование"));
    name.SetWidth(250);
    dbg->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Without the analogues module the grid has no source and shows nothing.
    if (DMAnalogues)
        dbg->SetDataSource(&DMAnalogues->dsCmptb_Lst);
    body->addWidget(dbg, 1);
    root->addLayout(body, 1);

    // Each handler runs inside RunShowingErrors, so an error raised by a query or dialog is shown
    // rather than leaving the slot.
    connect(tbAdd, &QAction::triggered, this, [this] { RunShowingErrors([this] { tbAddClick(); }); });
    connect(tbDel, &QAction::triggered, this, [this] { RunShowingErrors([this] { tbDelClick(); }); });
    // Only a click passes true, the one path on which the call-back hears of the switch.
    connect(tbFltr, &QAction::triggered, this, [this] { RunShowingErrors([this] { tbFltrClick(true); }); });
    // No group is known yet, so this leaves the switch disabled and add and delete enabled.
    UpdateAnalogueButtons();
}

// The goods book, made with this window as parent, is destroyed here, before the QDialog base
// deletes its child widgets.
TfrmCmptbPart::~TfrmCmptbPart() { m_book.reset(); }

int TfrmCmptbPart::exec() { throw EAppError(QStringLiteral("TfrmCmptbPart.ShowModal not implemetted")); }

// ---------------------------------------------------------------- opening

void TfrmCmptbPart::LoadAnalogues(int goods, bool editRight)
{
    // Every loading starts without a call-back and with clean change flags; a modeless opening
    // sets its call-back again after this.
    m_callBack = nullptr;
    m_goodsBookModified = 0;
    m_analoguesChanged = false;
    m_editRight = editRight;
    // Also drops the group and the goods book left from the previous item.
    CloseAnalogueQueries();
    m_shownGoods = goods;
    if (DMAnalogues) {
        TQuery& item = DMAnalogues->qrCmptb_PrtInfo;
        item.ParamByName(QStringLiteral("pTMCID")).Value = goods;
        item.Open();
        // The group key comes from the Cmptb field; an item that is not found leaves it Null,
        // which disables the analogue-only switch.
        m_group = item.IsEmpty() ? QVariant() : item.FieldByName(QStringLiteral("Cmptb")).Value();
        DMAnalogues->qrCmptb_Lst.ParamByName(QStringLiteral("pTMCID")).Value = goods;
        DMAnalogues->qrCmptb_Lst.Open();
        // Only the parameter is set here; the candidate query is opened on the first add.
        DMAnalogues->qrCmptb_AddPrt.ParamByName(QStringLiteral("pTMCID")).Value = goods;
    }
    const bool found = DMAnalogues && !DMAnalogues->qrCmptb_PrtInfo.IsEmpty();
    // A found item shows its name in quotes after the caption; when none is found, the caption is
    // followed by " ---".
    lbPrtNm->setText(found ? QStringLiteral(" ") + frm_cmptbpart::rs001.text() + QLatin1Char('"') + AnalogueItemName() +
                                 QLatin1Char('"')
                           : frm_cmptbpart::rs001.text() + QStringLiteral(" ---"));
    UpdateAnalogueButtons();
}

void TfrmCmptbPart::CloseAnalogueQueries()
{
    m_group = QVariant();
    m_book.reset();
    if (!DMAnalogues)
        return;
    DMAnalogues->qrCmptb_PrtInfo.Close();
    DMAnalogues->qrCmptb_Lst.Close();
    DMAnalogues->qrCmptb_AddPrt.Close();
}

int TfrmCmptbPart::ShowAnaloguesModal(const QVariant& goods, bool editRight, TAnalogueChanges& changes)
{
    // A Null item opens nothing: the window closes with no reason, which still tells any call-back
    // it holds, and the caller gets Rejected.
    if (IsNullValue(goods)) {
        CloseWithReason(nullptr);
        return QDialog::Rejected;
    }
    m_callBack = nullptr;
    m_closeReason = nullptr;
    LoadAnalogues(goods.toInt(), editRight);
    // Restores the size and the grid layout, but not the stored place.
    restoreLayout(false);
    // Centred over its owner, whatever place was stored.
    if (QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : parentWidget())
        move(owner->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    const int result = QDialog::exec();
    // The flags are read after exec returns, so they cover every add and delete made while the
    // window was open.
    changes.goodsBookModified = m_goodsBookModified != 0;
    changes.analoguesChanged = m_analoguesChanged;
    return result;
}

void TfrmCmptbPart::ShowAnaloguesModeless(TCmptbPartCallBack callBack, const QVariant& goods, bool editRight)
{
    if (IsNullValue(goods)) {
        CloseWithReason(nullptr);
        return;
    }
    // A new item puts the analogue-only switch up: the caller that narrowed its list to the old
    // group is told, as if the user had put it up.
    const TCmptbPartCallBack narrowed = isVisible() && tbFltr->isChecked() ? m_callBack : TCmptbPartCallBack();
    LoadAnalogues(goods.toInt(), editRight);
    m_closeReason = nullptr;
    m_callBack = std::move(callBack);
    // A shown window reruns showEvent with no event, so the base handler is skipped but the switch
    // is put up again for the new item.
    if (isVisible()) {
        // Shows the new item where it stands.
        showEvent(nullptr);
        // A null filter tells the previous caller that narrowing is off.
        if (narrowed)
            narrowed(AnalogueFilterSwitched, nullptr);
        return;
    }
    // A modal window of the caller would block a window that is not its own.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && parentWidget() != modal)
        setParent(modal, windowFlags());
    restoreLayout(true);
    show();
    raise();
}

void TfrmCmptbPart::showEvent(QShowEvent* event)
{
    if (event)
        QDialog::showEvent(event);
    const bool withCallBack = bool(m_callBack);
    // The separator and the switch are shown only when a call-back can receive the filter; the
    // modal opening hides them.
    tbSpr1->setVisible(withCallBack);
    tbFltr->setVisible(withCallBack);
    tbFltr->setChecked(false);
    UpdateAnalogueButtons();
}

// ---------------------------------------------------------------- closing

void TfrmCmptbPart::CloseWithReason(const void* reason)
{
    // The reason is kept for FormClose, which passes it to the call-back.
    m_closeReason = reason;
    // A shown window closes through done, which also stores the layout; a hidden one goes straight
    // to FormClose, so the queries are still shut and the call-back still told.
    if (isVisible())
        done(QDialog::Rejected);
    else
        FormClose();
}

void TfrmCmptbPart::closeEvent(QCloseEvent* event)
{
    // The close is refused here and routed through done, so the layout and FormClose run as they
    // do for any other close.
    event->ignore();
    done(QDialog::Rejected);
}

void TfrmCmptbPart::done(int result)
{
    // A second done while one runs, for example from a call-back that closes the window again,
    // does nothing.
    if (m_closing)
        return;
    m_closing = true;
    // Stored before QDialog::done hides the window, since saveLayout stores nothing for a hidden
    // one.
    saveLayout();
    QDialog::done(result);
    FormClose();
    m_closing = false;
}

void TfrmCmptbPart::FormClose()
{
    CloseAnalogueQueries();
    hide();
    // Back to its own owner: the caller's window that lent its modality may go.
    if (parentWidget() != m_home.data())
        setParent(m_home.data(), windowFlags());
    // The reason is cleared before the call-back runs, so a close started from within it begins
    // with none.
    const void* reason = m_closeReason;
    m_closeReason = nullptr;
    if (m_callBack) {
        // A copy runs, so the call-back may replace m_callBack, for example by opening the window
        // for another item, without destroying the function being called.
        const TCmptbPartCallBack callBack = m_callBack;
        callBack(AnalogueWindowClosed, reason);
    }
    // The switch ends up, so the next showing starts with it off.
    tbFltr->setChecked(false);
}

// ---------------------------------------------------------------- state

bool TfrmCmptbPart::IsAnalogueFilterOn() const { return tbFltr->isChecked(); }

QString TfrmCmptbPart::AnalogueItemName() const
{
    if (!DMAnalogues || !DMAnalogues->qrCmptb_PrtInfo.Active() || DMAnalogues->qrCmptb_PrtInfo.IsEmpty())
        return QString();
    return DMAnalogues->qrCmptb_PrtInfo.FieldByName(QStringLiteral("TMCNm")).DisplayText();
}

void TfrmCmptbPart::UpdateAnalogueButtons()
{
    // Without a group the switch is disabled and put up; with one it can be used.
    if (IsNullValue(m_group)) {
        tbFltr->setEnabled(false);
        tbFltr->setChecked(false);
    } else {
        tbFltr->setEnabled(true);
    }
    // While the list is narrowed to the group, add and delete are disabled.
    tbAdd->setEnabled(!tbFltr->isChecked());
    tbDel->setEnabled(!tbFltr->isChecked());
}

void TfrmCmptbPart::RefreshAnalogues()
{
    if (!DMAnalogues)
        return;
    for (TDataSet* list : std::initializer_list<TDataSet*>{&DMAnalogues->qrCmptb_Lst, &DMAnalogues->qrCmptb_AddPrt}) {
        if (!list->Active())
            continue;
        list->DisableControls();
        // Keeps the record number and brings it back into range: record 5 of a list refreshed to 4
        // rows becomes record 4, and an empty list keeps no position.
        const int recNo = list->RecNo();
        try {
            list->Refresh();
            if (!list->IsEmpty())
                list->SetRecNo(qBound(1, recNo, list->RecordCount()));
        } catch (...) {
            // Controls are enabled again before the error goes on, so the grid is not left frozen.
            list->EnableControls();
            throw;
        }
        list->EnableControls();
    }
    TQuery& item = DMAnalogues->qrCmptb_PrtInfo;
    if (item.Active()) {
        item.Refresh();
        // Read again because adding can give the item a group it did not have, which enables the
        // switch.
        m_group = item.IsEmpty() ? QVariant() : item.FieldByName(QStringLiteral("Cmptb")).Value();
    } else {
        m_group = QVariant();
    }
    UpdateAnalogueButtons();
}

void TfrmCmptbPart::NotifyAnalogueChanges()
{
    // Nothing is sent without a call-back or without a change; the flags are not reset after
    // sending, so each notice carries all changes since loading.
    if (!m_callBack || (m_goodsBookModified == 0 && !m_analoguesChanged))
        return;
    const TAnalogueChanges changes{m_goodsBookModified != 0, m_analoguesChanged};
    const TCmptbPartCallBack callBack = m_callBack;
    // The changes are passed by the address of a local value, which is valid only during the call.
    callBack(AnaloguesChanged, &changes);
}

// ---------------------------------------------------------------- buttons

void TfrmCmptbPart::tbAddClick()
{
    // Needs the module, the connection and a loaded item; an m_shownGoods of 0 means none was
    // loaded.
    if (!DMAnalogues || !DMConnection || m_shownGoods == 0)
        return;
    TQuery& candidates = DMAnalogues->qrCmptb_AddPrt;
    if (!candidates.Active())
        candidates.Open();
    using namespace frm_main;
    TTreeHBShowInfo info = GoodsTreeHBShowInfo(DMConnection->DB, candidates);
    info.Cols = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc"};
    info.Captions = QStringList{rs016.text(), rs017.text(), rs080.text(), rs059.text()};
    info.InitID = 0;
    info.Caption = frm_cmptbpart::rs003.text() + QStringLiteral(" <") + AnalogueItemName() + QLatin1Char('>');
    // The book gets the address of the modified counter, which the change reports turn into
    // goodsBookModified when it is not zero.
    info.PModified = &m_goodsBookModified;
    info.CanEdit = m_editRight;
    info.PhotoField = QStringLiteral("Foto");
    info.Ini = &LocalSettings();
    info.Section = QStringLiteral("CmptbPrtTMCHB");
    // Adding to the document from the book joins the candidate that the candidate query stands on.
    info.OnAddToDoc = [this](const QVariantList&, int) { AddAnalogueFromBook(); };
    if (!m_book)
        m_book = std::make_unique<TfrmTreeHB>(this);
    const int chosen = m_book->ShowTreeHBInfo(info);
    // The book's result is joined as well; zero or a negative value joins nothing.
    AddAnalogue(chosen);
    NotifyAnalogueChanges();
}

void TfrmCmptbPart::AddAnalogueFromBook()
{
    if (!DMAnalogues || !DMAnalogues->qrCmptb_AddPrt.Active() || DMAnalogues->qrCmptb_AddPrt.IsEmpty())
        return;
    AddAnalogue(NvlInt(DMAnalogues->qrCmptb_AddPrt.FieldByName(QStringLiteral("TMCID")).Value()));
}

void TfrmCmptbPart::AddAnalogue(int goods)
{
    // Zero or negative keys, and a missing module, join nothing.
    if (goods <= 0 || !DMAnalogues)
        return;
    // The group is taken and written in one transaction that reads what it decides on.
    if (!DMAnalogues->AddAnalogue(m_shownGoods, goods))
        return;
    // Only a join accepted by the module refreshes the list and sets the change flag.
    RefreshAnalogues();
    m_analoguesChanged = true;
}

void TfrmCmptbPart::tbDelClick()
{
    if (!DMAnalogues)
        return;
    TDataSet& list = DMAnalogues->qrCmptb_Lst;
    if (!list.Active() || list.IsEmpty())
        return;
    const QString question = frm_cmptbpart::rs002.text() + QStringLiteral(" <") +
                             list.FieldByName(QStringLiteral("TMCNm")).DisplayText() + QStringLiteral("> ?");
    if (MessageDlg(question, mtWarning, mbYesNo) != mrYes)
        return;
    DMAnalogues->DeleteAnalogue(NvlInt(list.FieldByName(QStringLiteral("TMCID")).Value()));
    // Set before the refresh, so the change is still reported if the refresh throws.
    m_analoguesChanged = true;
    RefreshAnalogues();
    NotifyAnalogueChanges();
}

void TfrmCmptbPart::tbFltrClick(bool byUser)
{
    UpdateAnalogueButtons();
    // A call from code only updates the buttons; a user's click also tells the caller.
    if (!byUser || !m_callBack)
        return;
    const TCmptbPartCallBack callBack = m_callBack;
    if (tbFltr->isChecked()) {
        // With the switch down the caller gets the group key and item name; with it up, a null
        // filter. Either value lives only during the call.
        const TAnalogueFilter filter{m_group, AnalogueItemName()};
        callBack(AnalogueFilterSwitched, &filter);
    } else {
        callBack(AnalogueFilterSwitched, nullptr);
    }
}

// ---------------------------------------------------------------- layout

void TfrmCmptbPart::restoreLayout(bool withPosition)
{
    const TClassPropIniInfos infos = layoutInfos(withPosition, true);
    RestoreLayout(this, &LocalSettings(), Section, infos, QStringLiteral("frm"));
    RestoreLayout(dbg, &LocalSettings(), Section, infos, QStringLiteral("dbg"));
}

void TfrmCmptbPart::saveLayout()
{
    // A hidden window stores nothing, so closing a window that was never shown keeps the stored
    // layout.
    if (!isVisible())
        return;
    // The place is stored only for a modeless window, the one kind whose place is restored.
    const TClassPropIniInfos infos = layoutInfos(bool(m_callBack), false);
    SaveLayout(this, &LocalSettings(), Section, infos, QStringLiteral("frm"));
    SaveLayout(dbg, &LocalSettings(), Section, infos, QStringLiteral("dbg"));
}

// ---------------------------------------------------------------- serving the columns

void ProvideAnalogues(TfrmCmptbPart& window)
{
    // A guarded pointer: once the window is destroyed, the services answer Rejected, do nothing or
    // report the filter off.
    const QPointer<TfrmCmptbPart> w(&window);
    Commands().Provide(
        Services::ShowAnaloguesModal,
        [w](const QVariant& goods, bool editRight, TAnalogueChanges& changes) {
            return w ? w->ShowAnaloguesModal(goods, editRight, changes) : int(QDialog::Rejected);
        },
        &window);
    Commands().Provide(
        Services::ShowAnaloguesModeless,
        [w](TCmptbPartCallBack callBack, const QVariant& goods, bool editRight) {
            if (w)
                w->ShowAnaloguesModeless(std::move(callBack), goods, editRight);
        },
        &window);
    Commands().Provide(
        Services::HideAnalogues,
        [w](const void* reason) {
            if (w)
                w->CloseWithReason(reason);
        },
        &window);
    Commands().Provide(
        Services::AnalogueFilterOn,
        [w](TAnalogueFilter& filter) {
            // The filter is reported only while the switch is down; the group key and name are
            // then written into the caller's value.
            if (!w || !w->IsAnalogueFilterOn())
                return false;
            filter = {w->GroupKey(), w->AnalogueItemName()};
            return true;
        },
        &window);
}

void InstallCmptbPartWindow()
{
    // Made with the main form as owner, kept in frmCmptbPart and registered at once as the
    // provider of the analogue services.
    Startup::SetCreationSlot(QStringLiteral("frmCmptbPart"), [] {
        frmCmptbPart = new TfrmCmptbPart(Startup::MainForm());
        ProvideAnalogues(*frmCmptbPart);
        return frmCmptbPart.data();
    });
}
