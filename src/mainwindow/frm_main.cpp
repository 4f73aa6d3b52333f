// The main window's frame: creation, first activation, closing, keys, page changes, log-out
// and the top tool bar.
#include "frm_main.h"

#include "core/frm_dm.h"
#include "core/waitscope.h"
#include "core/gunit.h"
#include "coreui/startup.h"
#include "mainwindow/celleditors.h"
#include "mainwindow/frm_main_bridge.h"
#include "mainwindow/frm_main_card.h"
#include "mainwindow/frm_main_rs.h"
#include "mainwindow/windowlayout.h"
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TfrmMain> frmMain;

bool FirstActivation = true;
const char* const StatusButtonPrefix = "btStsFltr_";
TLstFltr_Status StateBeforeOrderFilter;
TLstFltr_Status StateBeforeQuickFind;
bool UserFilterCountsValid = false;
bool NotesF10Pending = false;
bool CardPostOnHide = false;
bool CardLeftByButton = false;
bool CardRecordChanged = false;

namespace {
// The state saved before the quick find starts with every pair enabled and kept.
TLstFltr_Status keepAllState()
{
    TLstFltr_Status s;
    for (FilterControlState* p : {&s.Wrnt, &s.NotWrnt, &s.OnlyWrnt, &s.Sts, &s.OrdFltr, &s.ExtFltr, &s.Prd, &s.LstFltr})
        *p = FilterControlState{true, 2};
    return s;
}

void resetUnitState()
{
    FirstActivation = true;
    StateBeforeOrderFilter = TLstFltr_Status();
    StateBeforeQuickFind = keepAllState();
    UserFilterCountsValid = false;
    NotesF10Pending = false;
    CardPostOnHide = CardLeftByButton = CardRecordChanged = false;
}

QWidget* namedPage(QWidget* parent, const char* name)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    return page;
}

// Start of the period filter: the same day the given number of calendar years back
// (29 February becomes 28 February in a year that is not a leap year).
QDate yearsBack(const QDate& end, int years)
{
    const int year = end.year() - years;
    int day = end.day();
    if (end.month() == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, end.month(), day);
}
}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    resetUnitState();
    frmMain = this;

    // 1. Caption, the pages, the list page shown.
    setWindowTitle(QCoreApplication::applicationName());
    buildShell();
    Card = new TRepairCard(*this);
    // 2. Quick find on its first field.
    miQFnd_Click(nullptr);

    m_bridge = std::make_unique<TMainWindowBridge>(this);
    hookListEvents();

    // 7. Status filter buttons and the saved list filter state.
    if (DM)
        DM->RefreshStsViews(true);
    else {
        TLstFltr_Status state;
        BuildStatusFilterButtons(true, state);
        EnableFiltersByOrderFilter(state);
        ApplyListFilterState(state, nullptr);
    }

    // 8. Period filter from the settings.
    const QDate end = CurrentDate();
    const int years = SharedSettings().readInteger(QStringLiteral("LstFltr"), QStringLiteral("Prd"), 3);
    m_applyingState = true;
    deLstFltr_LDt->SetDate(end);
    deLstFltr_FDt->SetDate(yearsBack(end, years));
    m_applyingState = false;
    TLstFltr_Status state;
    ReadListFilterState(state);
    state.Prd.State = SharedSettings().readBool(QStringLiteral("LstFltr"), QStringLiteral("Prd_Enable"), false) ? 0 : 1;
    ApplyListFilterState(state, nullptr);

    // 9. The list query composed, then opened.
    BuildRepairListQuery(true, true);
    if (DM && DM->DB.isOpen())
        DM->qrDvc.Open();
    UpdateRepairCount();

    // 11. The order filter's first order.
    if (DM && DM->qrOrd.Active() && !DM->qrOrd.IsEmpty())
        lcbOrdFltr->SetKeyValue(DM->qrOrd.RowValue(0, DM->qrOrd.FieldByName(QStringLiteral("OrdID"))));

    // 15. The cell editors of the card's grids.
    createCellEditors();

    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    delete Card;  // before the pages it follows
    Card = nullptr;
    qApp->removeEventFilter(this);
    unhookListEvents();
    m_bridge.reset();
    resetUnitState();
}

void TfrmMain::createCellEditors()
{
    // Each waits hidden on the window until a grid lends it a cell.
    UsrCellEditor = new TUsrDBGLookupEditor(this);
    UsrCellEditor->setObjectName(QStringLiteral("UsrCellEditor"));
    UsrCellEditor->setAccessibleName(QStringLiteral("Исполнитель"));
    UsrCellEditor->hide();
    UsrCellEditor->SetDataField(QStringLiteral("Prfm"));
    UsrCellEditor->SetLookupField(QStringLiteral("UsrID"));
    UsrCellEditor->SetLookupDisplay(QStringLiteral("UsrNm"));
    UsrCellEditor->SetOnlyFromListValues(true);
    if (DM)
        UsrCellEditor->SetLookupSource(&DM->dsUsr);
    // A performer is taken as the repairer in charge is: only an enabled user.
    if (Card)
        UsrCellEditor->OnLookupAcceptRecord = Card->lcbMstr->OnLookupAcceptRecord;

    ADtValCellEditor = new TADtValDBGLookupEditor(this);
    ADtValCellEditor->setObjectName(QStringLiteral("ADtValCellEditor"));
    ADtValCellEditor->setAccessibleName(QStringLiteral("Значение"));
    ADtValCellEditor->hide();
    ADtValCellEditor->SetDataField(QStringLiteral("Vle"));
    ADtValCellEditor->SetLookupField(QStringLiteral("ADtValID"));
    ADtValCellEditor->SetLookupDisplay(QStringLiteral("Vle"));
    ADtValCellEditor->SetOnlyFromListValues(false);
}

void TfrmMain::buildShell()
{
    resize(1100, 700);
    buildMainToolBar();
    buildReferenceBookMenu();

    pcMain = new TwudloPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->SetOptions(pcMain->Options() | nboDoChangeOnSetIndex);
    struct PageInfo {
        QWidget** page;
        const char* name;
        const char* caption;
    };
    const PageInfo pages[] = {
        {&tsDvcLst, "tsDvcLst", "Список"},     {&tsDvc, "tsDvc", "Подробно"},
        {&tsTMC, "tsTMC", "Склад"},            {&tsNtf, "tsNtf", "Уведомления"},
        {&tsCsh, "tsCsh", "Касса"},            {&tsAvlTMC, "tsAvlTMC", "Наличие"},
        {&tsTMCFoto, "tsTMCFoto", "Фото товаров"}, {&tsOrd, "tsOrd", "Наряды"},
        {&tsShop, "tsShop", "Магазин"},
    };
    for (const PageInfo& info : pages) {
        *info.page = namedPage(pcMain, info.name);
        pcMain->addTab(*info.page, QString::fromUtf8(info.caption));
    }
    buildListPage();
    pcMain->OnChanging = [this](TwudloPageControl& sender, bool& allow) { pcMainChanging(sender, allow); };
    setCentralWidget(pcMain);

    lbDvcCount = new QLabel(this);
    lbDvcCount->setObjectName(QStringLiteral("lbDvcCount"));
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    statusBar()->addWidget(lbDvcCount);
}

void TfrmMain::buildMainToolBar()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setWindowTitle(QStringLiteral("Панель инструментов"));
    tbMain->setToolTip(QStringLiteral("Список-[Ctrl+1], Подробно-[Ctrl+2], Склад-[Ctrl+3]"));
    tbMain->setMovable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [this](QToolButton*& button, const char* name, const char* text, const char* hint,
                      std::function<void()> click) {
        button = new QToolButton(tbMain);
        button->setObjectName(QLatin1String(name));
        button->setText(QString::fromUtf8(text));
        button->setToolTip(QString::fromUtf8(hint));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [click] { click(); });
        m_mainBarItems.insert(button, tbMain->addWidget(button));
    };
    auto run = [this](std::function<void()> TMainWindowCommands::*command) {
        return [this, command] {
            if (Commands.*command)
                (Commands.*command)();
        };
    };
    add(tbHB, "tbHB", "Справочники", "Справочники...", [this] { pmHB->popup(QCursor::pos()); });
    add(btPrn, "btPrn", "Печать", "Печать...", [this] {
        if (Commands.PostPendingEdits)
            Commands.PostPendingEdits();
        if (Commands.btPrnClick)
            Commands.btPrnClick();
    });
    add(btAbout, "btAbout", "О программе", "О программе...", run(&TMainWindowCommands::btAboutClick));
    add(btEdRpt, "btEdRpt", "Шаблоны", "Открыть редактор шаблонов отчетов...", run(&TMainWindowCommands::btEdRptClick));
    add(btRefresh, "btRefresh", "Перечитать", "Перечитать данные из БД...", [this] { btRefreshClick(); });
    add(btLogOut, "btLogOut", "Сменить пользователя", "Сменить пользователя/заблокировать раб. станцию...(F12)",
        [this] { btLogOutClick(); });
    add(tbCfg, "tbCfg", "Настройки", "Настройки...", [this] {
        SelectPage(0);
        if (Commands.tbCfgClick)
            Commands.tbCfgClick();
        const TWaitScope wait(frm_main::rs015);
        RefreshRepairList();
    });
    add(tbFndTMC, "tbFndTMC", "Поиск материалов", "Поиск материалов...", run(&TMainWindowCommands::tbFndTMCClick));
    // The update sign keeps to the right end of the tool bar.
    auto* spacer = new QWidget(tbMain);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbMain->addWidget(spacer);
    add(imgUpdAvl, "imgUpdAvl", "Обновление", "Доступно обновление программы...", run(&TMainWindowCommands::imgUpdAvlClick));
    // Shown only when an update is available.
    ShowUpdateSign(false);
    addToolBar(Qt::TopToolBarArea, tbMain);
}

void TfrmMain::ShowUpdateSign(bool visible)
{
    m_mainBarItems.value(imgUpdAvl)->setVisible(visible);
}

void TfrmMain::buildReferenceBookMenu()
{
    pmHB = new QMenu(this);
    pmHB->setObjectName(QStringLiteral("pmHB"));
    const std::pair<const char*, const char*> items[] = {
        {"miSelf", "Свои реквизиты..."},
        {"miUsrs", "Пользователи и права доступа..."},
        {"miDvcSts", "Статусы..."},
        {"miMdlDoc", "Папки с документацией на модели устройств..."},
        {"miClnt", "Клиенты..."},
        {"miBrnd", "Изготовитель..."},
        {"miDevTp", "Тип устройств..."},
        {"miSth", "Склады..."},
        {"miDestPay", "Назначение платежа..."},
        {"miCmpl", "Детали комплекта..."},
        {"miADt", "Прочие данные..."},
        {"miLbls", "Метки..."},
        {"miSNBLst", "Черный список сер. номеров..."},
        {"miDmg", "Типовые неисправности..."},
        {"miNts", "Примечания..."},
        {"miUnt", "Ед. измерения..."},
        {"miTMC", "Материалы..."},
        {"miWrk", "Работы..."},
    };
    for (const auto& [name, caption] : items) {
        QAction* item = pmHB->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        const QString itemName = QLatin1String(name);
        connect(item, &QAction::triggered, this, [this, itemName] {
            if (Commands.ShowReferenceBook)
                Commands.ShowReferenceBook(itemName);
        });
    }
}

// ---------------------------------------------------------------- activation, closing

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

void TfrmMain::FormActivate()
{
    if (!FirstActivation)
        return;
    FirstActivation = false;
    RestoreWindowState();
}

void TfrmMain::RestoreWindowState()
{
    RestoreLayout(*this, LocalSettings(), QStringLiteral("MainWindow"), QStringLiteral("frm"));
    RestoreGridLayout(*dbgDvc, LocalSettings(), QStringLiteral("MainWindow"), QStringLiteral("dbgdvclst"));
    for (QAction* item : miLstCols->actions()) {
        const int index = item->data().toInt();
        if (index >= 0 && index < dbgDvc->Columns().Count())
            item->setChecked(dbgDvc->Columns()[index].Visible());
    }
}

void TfrmMain::SaveWindowState()
{
    SaveLayout(*this, LocalSettings(), QStringLiteral("MainWindow"), QStringLiteral("frm"));
    SaveGridLayout(*dbgDvc, LocalSettings(), QStringLiteral("MainWindow"), QStringLiteral("dbgdvclst"));
}

bool TfrmMain::ConfirmExit()
{
    const QString title = QCoreApplication::applicationName();
    return MessageDlg(frm_main::rs039.text().replace(QLatin1String("%s"), title), mtConfirmation, mbYesNo, title) == mrYes;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!ConfirmExit()) {
        event->ignore();
        return;
    }
    ExitApp(0);
    if (!TempFilePrefix.isEmpty())
        DeleteFilesByMask(TempFilePrefix);
    SaveWindowState();
    SaveListFilterSettings();
    LocalSettings().updateFile();
    if (DM && DM->DB.isOpen() && !DM->DBReadOnly && DM->tbUsr.Active()) {
        bool fltrOn = false;
        int height = 0;
        m_bridge->GetListFilterState(fltrOn, height);
        DM->SaveUsrFltrCfg(CurrentUserName, fltrOn, height);
    }
    event->accept();
}

// ---------------------------------------------------------------- keys

void TfrmMain::hookListEvents()
{
    if (!DM)
        return;
    // Each open and refresh of the list composes its filter anew (today's date moves on) and
    // shows the count afterwards.
    TDataSet& list = DM->qrDvc;
    m_prevBeforeOpen = list.BeforeOpen;
    m_prevBeforeRefresh = list.BeforeRefresh;
    m_prevAfterOpen = list.AfterOpen;
    m_prevAfterRefresh = list.AfterRefresh;
    auto before = [this](const std::function<void(TDataSet&)>& previous) {
        return [this, previous](TDataSet& ds) {
            if (previous)
                previous(ds);
            BuildRepairListQuery(true, false);
        };
    };
    auto after = [this](const std::function<void(TDataSet&)>& previous) {
        return [this, previous](TDataSet& ds) {
            if (previous)
                previous(ds);
            UpdateRepairCount();
        };
    };
    list.BeforeOpen = before(m_prevBeforeOpen);
    list.BeforeRefresh = before(m_prevBeforeRefresh);
    list.AfterOpen = after(m_prevAfterOpen);
    list.AfterRefresh = after(m_prevAfterRefresh);
    m_listHooked = true;
}

void TfrmMain::unhookListEvents()
{
    if (!m_listHooked || !DM)
        return;
    TDataSet& list = DM->qrDvc;
    list.BeforeOpen = m_prevBeforeOpen;
    list.BeforeRefresh = m_prevBeforeRefresh;
    list.AfterOpen = m_prevAfterOpen;
    list.AfterRefresh = m_prevAfterRefresh;
    m_listHooked = false;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbFind && event->type() == QEvent::MouseButtonPress && lbFind->isEnabled()) {
        pmFnd->popup(QCursor::pos());
        return true;
    }
    // The window previews the keys of every control on it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() == this && isVisible()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    const QWidget* page = pcMain->ActivePage();
    switch (key) {
    case Qt::Key_Insert:
        if (page != tsDvcLst || shift != Qt::NoModifier)
            return false;
        if (Commands.tbAddClick)
            Commands.tbAddClick();
        return true;
    case Qt::Key_F10:
        if (page == tsDvcLst) {
            if (Commands.btFndBCClick)
                Commands.btFndBCClick();
        } else if (page == tsTMC) {
            if (Commands.AddDocumentRowByBarcode)
                Commands.AddDocumentRowByBarcode();
        } else if (page == tsDvc && Card) {
            // In the card's notes F10 belongs to the memo; the F11 that follows is swallowed.
            const QWidget* notes = tsDvc->findChild<QWidget*>(QStringLiteral("dbmNts"));
            if (Card->pcDvc->ActivePage() == Card->tsOther && notes && notes->hasFocus()) {
                NotesF10Pending = true;
            } else {
                Card->pcDvc->SetActivePage(Card->tsDvcTMC);
                if (Card->pcDvc->ActivePage() == Card->tsDvcTMC && Commands.AddRepairMaterialByBarcode)
                    Commands.AddRepairMaterialByBarcode();
            }
        } else if (page == tsShop) {
            if (Commands.ShopFindByBarcode)
                Commands.ShopFindByBarcode();
        }
        return true;
    case Qt::Key_F11:
        if (!NotesF10Pending)
            return false;
        NotesF10Pending = false;
        return true;
    case Qt::Key_F12:
        if (shift & Qt::ShiftModifier)
            return false;
        btLogOutClick();
        return true;
    default:
        break;
    }
    if ((shift & Qt::ControlModifier) && !(shift & (Qt::AltModifier | Qt::ShiftModifier)) && key >= Qt::Key_1
        && key <= Qt::Key_4) {
        SelectPage(key - Qt::Key_1);
        return true;
    }
    return false;
}

bool TfrmMain::SelectPage(int index)
{
    if (index < 0 || index >= pcMain->PageCount())
        return false;
    if (pcMain->GetPageIndex() == index)
        return true;
    pcMain->SetPageIndex(index);
    return pcMain->GetPageIndex() == index;
}

// ---------------------------------------------------------------- page changes

void TfrmMain::pcMainChanging(TwudloPageControl& sender, bool& allowChange)
{
    const QWidget* current = sender.ActivePage();
    const int target = sender.TargetPageIndex;
    QWidget* targetPage = target >= 0 && target < sender.PageCount() ? sender.widget(target) : nullptr;

    // A page the user's rights hide never opens, by whatever path the change comes.
    if (!targetPage || !sender.isTabVisible(target)) {
        allowChange = false;
        return;
    }
    // Leaving the card: its edits are stored and checked against the repair as stored now.
    if (Card)
        Card->pcMainChanging(sender, allowChange);

    // Entering the card needs a repair that still exists.
    if (allowChange && targetPage == tsDvc && DM) {
        if (!DM->qrDvc.Active() || DM->qrDvc.IsEmpty()) {
            allowChange = false;
            MessageDlg(frm_main::rs043, mtWarning, mbOK);
            return;
        }
        if (DM->qrDvc.State() != dsInsert) {
            DM->qrChkDvcRec.Close();
            DM->qrChkDvcRec.ParamByName(QStringLiteral("DvcID")).Value =
                DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value();
            DM->qrChkDvcRec.Open();
            const bool gone = DM->qrChkDvcRec.IsEmpty();
            DM->qrChkDvcRec.Close();
            if (gone) {
                allowChange = false;
                RefreshRepairList();
                MessageDlg(frm_main::rs073, mtWarning, mbOK);
                return;
            }
        }
    }

    // Back on the list: the user-filter counts are brought up to date.
    if (allowChange && current != tsDvc && targetPage == tsDvcLst && !UserFilterCountsValid)
        RefreshUserFilterCountsAndList();

    // Leaving the warehouse page: the document is stored part by part; a part that fails keeps the page.
    if (allowChange && current == tsTMC && DM)
        for (TDataSet* part : WarehouseDocumentParts())
            if (!PostIfEditingEx(*part)) {
                allowChange = false;
                break;
            }
}

QList<TDataSet*> TfrmMain::WarehouseDocumentParts() const
{
    // The document list; the document's rows and money follow it when the warehouse page adds them.
    QList<TDataSet*> parts;
    if (DM)
        parts << &DM->qrTMCDocLst;
    return parts;
}

void TfrmMain::RefreshUserFilterCountsAndList()
{
    if (!Commands.RefreshUserFilterCounts)
        return;
    // A pressed filter whose button the new counts hide no longer filters: the list is rebuilt.
    QList<QAbstractButton*> pressed;
    for (QAbstractButton* button : tlbExtFltr->findChildren<QAbstractButton*>())
        if (button->isChecked() && !button->isHidden())
            pressed << button;
    Commands.RefreshUserFilterCounts();
    for (QAbstractButton* button : tlbExtFltr->findChildren<QAbstractButton*>())
        if (pressed.contains(button) && button->isHidden()) {
            BuildRepairListQuery(false, false);
            break;
        }
}

// ---------------------------------------------------------------- tool bar

void TfrmMain::btRefreshClick()
{
    if (!DM)
        return;
    SelectPage(0);
    const TWaitScope wait(frm_main::rs015);
    const QVariant key = DM->qrDvc.Active() && !DM->qrDvc.IsEmpty()
                             ? DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value()
                             : QVariant();
    DM->DisconnectDB();
    DM->ConnectDB(nullptr, true, false);
    if (!DM->qrDvc.Active())
        DM->qrDvc.Open();
    if (key.isValid() && !key.isNull())
        DM->qrDvc.Locate(QStringLiteral("DvcID"), key);
    UpdateRepairCount();
}

void TfrmMain::btLogOutClick()
{
    for (;;) {
        const int previousUser = DM ? DM->GetUsrID(CurrentUserName) : 0;
        if (DM && DM->DB.isOpen() && !DM->DBReadOnly && DM->tbUsr.Active()) {
            bool fltrOn = false;
            int height = 0;
            m_bridge->GetListFilterState(fltrOn, height);
            DM->SaveUsrFltrCfg(CurrentUserName, fltrOn, height);
        }
        if (Commands.PostPendingEdits)
            Commands.PostPendingEdits();
        // The card's lock belongs to the user leaving; the next user's rights lock it anew.
        if (Card && pcMain->ActivePage() == tsDvc)
            Card->RestoreCardControls();
        hide();

        CurrentUserName = Startup::LoginDlg ? Startup::LoginDlg() : QStringLiteral("Admin");
        if (CurrentUserName.isEmpty()) {
            if (ConfirmExit()) {
                ExitApp(3);
                return;
            }
            continue;
        }
        const int user = DM ? DM->GetUsrID(CurrentUserName) : 0;
        ApplyUserRights(user != previousUser);
        if (Card && pcMain->ActivePage() == tsDvc)
            Card->ApplyCardReadOnly();
        show();
        return;
    }
}

void InstallMainWindow()
{
    Startup::SetCreationSlot(QStringLiteral("frmMain"), [] { return static_cast<QWidget*>(new TfrmMain); });
    Startup::SetCreationSlot(QStringLiteral("ApplyUserRights"), []() -> QWidget* {
        if (frmMain)
            frmMain->ApplyUserRights(true);
        return nullptr;
    });
}
