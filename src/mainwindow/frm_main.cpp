// The main window's shell: creation, first activation, closing, keys, the page guard, log-out,
// the top tool bar and the reference-book menu.
#include "frm_main.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/bridges.h"
#include "core/dm/connection.h"
#include "core/dm/notifications.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/repairs.h"
#include "core/dm/users.h"
#include "core/dm/warehousekinds.h"
#include "core/gunit.h"
#include "core/waitscope.h"
#include "coreui/commands.h"
#include "coreui/kit/pagehelpers.h"
#include "coreui/kit/pagetexts.h"
#include "coreui/moneyservices.h"
#include "coreui/sessionend.h"
#include "coreui/shellservices.h"
#include "coreui/startup.h"
#include "mainwindow/ordercommands.h"
#include "mainwindow/pageregistry.h"
#include "mainwindow/rightsgate.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/nullvalue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

QPointer<TfrmMain> frmMain;

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    frmMain = this;

    // Caption, the pages (each builds itself), the first page shown.
    setWindowTitle(QCoreApplication::applicationName());
    buildShell();

    qApp->installEventFilter(this);
    // The registered commands' keys work here; what the registry offers enables the controls.
    Commands().InstallShortcuts(this);
    connect(&Commands(), &TCommandRegistry::Changed, this, [this] { UpdateCommandAvailability(); });
    Commands().Provide(
        Services::ShownMainPage,
        [this] {
            const TMainPage* page = ActivePage();
            return page ? page->Name() : QString();
        },
        this);
    // The reference books reach the pages through these, never through the window.
    Commands().Provide(
        Services::SelectMainPage, [this](const QString& name) { return SelectPage(name); }, this);
    Commands().Provide(
        Services::StorePendingEdits, [this] { return StorePendingEdits(); }, this);
}

TfrmMain::~TfrmMain()
{
    qApp->removeEventFilter(this);
    disconnect(&Commands(), nullptr, this, nullptr);
    // The pages go first, while the window they ask is whole; no page is shown or left now.
    disconnect(pcMain, nullptr, this, nullptr);
    pcMain->OnChanging = nullptr;
    m_shownPage = nullptr;
    const QList<TMainPage*> pages = m_pages;
    m_pages.clear();
    for (TMainPage* page : pages)
        delete page;
}

void TfrmMain::buildShell()
{
    resize(1100, 700);
    statusBar()->setObjectName(QStringLiteral("sbMain"));
    buildMainToolBar();
    buildReferenceBookMenu();

    pcMain = new TwudloPageControl(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->SetOptions(pcMain->Options() | nboDoChangeOnSetIndex);
    setCentralWidget(pcMain);
    TMainPageRegistry registry;
    RegisterMainPages(registry);
    for (const TMainPageRegistry::Factory& create : registry.Factories()) {
        TMainPage* page = create(*this);
        m_pages << page;
        pcMain->addTab(page, page->Caption());
    }
    // The orders page and the list's order buttons reach the list through commands.
    InstallOrderCommands(m_pages);
    m_shownPage = ActivePage();
    pcMain->OnChanging = [this](TwudloPageControl& sender, bool& allow) { pcMainChanging(sender, allow); };
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

void TfrmMain::buildMainToolBar()
{
    tbMain = new QToolBar(this);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setWindowTitle(QStringLiteral("Панель инструментов"));
    tbMain->setToolTip(QStringLiteral("Список-[Ctrl+1], Подробно-[Ctrl+2], Склад-[Ctrl+3]"));
    tbMain->setMovable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](QToolButton*& b, const char* name, const char* text, const char* hint) {
        b = new QToolButton(tbMain);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        m_mainBarItems.insert(b, tbMain->addWidget(b));
    };
    // A button of the shell's own.
    auto add = [this, button](QToolButton*& b, const char* name, const char* text, const char* hint,
                              std::function<void()> click) {
        button(b, name, text, hint);
        connect(b, &QToolButton::clicked, this, [click] { click(); });
    };
    // A button of a command another part of the program registers under the button's name.
    auto command = [button](QToolButton*& b, const char* name, const char* text, const char* hint,
                            TCommandRegistry::TRunAround around = {}) {
        button(b, name, text, hint);
        Commands().Bind(b, QLatin1String(name), std::move(around));
    };
    add(tbHB, "tbHB", "Справочники", "Справочники...", [this] {
        // At the mouse when clicked; below the button when pressed from the keyboard.
        const bool byMouse = tbHB->rect().contains(tbHB->mapFromGlobal(QCursor::pos()));
        pmHB->popup(byMouse ? QCursor::pos() : tbHB->mapToGlobal(QPoint(0, tbHB->height())));
    });
    // Printing stores the pages' pending edits first.
    command(btPrn, "btPrn", "Печать", "Печать...", [this](const std::function<void()>& run) {
        if (StorePendingEdits())
            run();
    });
    command(btAbout, "btAbout", "О программе", "О программе...");
    command(btEdRpt, "btEdRpt", "Шаблоны", "Открыть редактор шаблонов отчетов...");
    add(btRefresh, "btRefresh", "Перечитать", "Перечитать данные из БД...", [this] { btRefreshClick(); });
    add(btLogOut, "btLogOut", "Сменить пользователя", "Сменить пользователя/заблокировать раб. станцию...(F12)",
        [this] { btLogOutClick(); });
    // The settings are changed from the list, which is read again afterwards.
    command(tbCfg, "tbCfg", "Настройки", "Настройки...", [this](const std::function<void()>& run) {
        if (!LeaveForList())
            return;
        run();
        const TWaitScope wait(frm_main::rs015);
        if (DMRepairs)
            RefreshIfActive(DMRepairs->qrDvc);
    });
    command(tbFndTMC, "tbFndTMC", "Поиск материалов", "Поиск материалов...");
    // The update sign keeps to the right end of the tool bar.
    auto* spacer = new QWidget(tbMain);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbMain->addWidget(spacer);
    command(imgUpdAvl, "imgUpdAvl", "Обновление", "Доступно обновление программы...");
    // Shown only when an update is available.
    ShowUpdateSign(false);
    addToolBar(Qt::TopToolBarArea, tbMain);
}

void TfrmMain::ShowUpdateSign(bool visible) { m_mainBarItems.value(imgUpdAvl)->setVisible(visible); }

void TfrmMain::buildReferenceBookMenu()
{
    pmHB = new QMenu(this);
    pmHB->setAccessibleName(QStringLiteral("Справочники"));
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
    // Each item runs the command of its name (the reference books register them).
    for (const auto& [name, caption] : items) {
        QAction* item = pmHB->addAction(QString::fromUtf8(caption));
        item->setObjectName(QLatin1String(name));
        Commands().Bind(item, QLatin1String(name));
    }
}

// ---------------------------------------------------------------- pages

TMainPage* TfrmMain::Page(const QString& name) const
{
    for (TMainPage* page : m_pages)
        if (page->Name() == name)
            return page;
    return nullptr;
}

TMainPage* TfrmMain::ActivePage() const { return pcMain ? qobject_cast<TMainPage*>(pcMain->ActivePage()) : nullptr; }

bool TfrmMain::SelectPage(int index)
{
    if (index < 0 || index >= pcMain->PageCount())
        return false;
    if (pcMain->GetPageIndex() == index)
        return true;
    pcMain->SetPageIndex(index);
    return pcMain->GetPageIndex() == index;
}

bool TfrmMain::SelectPage(const QString& name)
{
    TMainPage* page = Page(name);
    return page && SelectPage(pcMain->indexOf(page));
}

bool TfrmMain::PageAvailable(const QString& name) const
{
    TMainPage* page = Page(name);
    return page && pcMain->isTabVisible(pcMain->indexOf(page));
}

void TfrmMain::SetPageEnabled(const QString& name, bool enabled)
{
    if (TMainPage* page = Page(name))
        pcMain->setTabEnabled(pcMain->indexOf(page), enabled);
}

void TfrmMain::StoreOtherPagesEdits(TMainPage* except)
{
    for (TMainPage* page : m_pages)
        if (page != except)
            page->StorePendingEdits();
}

void TfrmMain::AddStatusWidget(QWidget* widget) { statusBar()->addWidget(widget); }

void TfrmMain::pcMainChanging(TwudloPageControl& sender, bool& allowChange)
{
    const int target = sender.TargetPageIndex;
    auto* targetPage = target >= 0 && target < sender.PageCount() ? qobject_cast<TMainPage*>(sender.widget(target)) : nullptr;

    // A page the user's rights hide never opens, by whatever path the change comes.
    if (!targetPage || !sender.isTabVisible(target)) {
        allowChange = false;
        return;
    }
    const TPageChange change{ActivePage(), targetPage, sender.PageChangeSource == pcsProgram};
    // A page is left with its pending edits stored: one that can't be stored now keeps the page
    // (its dataset said why), whatever else the page says.
    allowChange =
        targetPage->CanEnter(change) && (!change.from || (change.from->CanLeave(change) && change.from->StorePendingEdits()));
}

void TfrmMain::pageChanged()
{
    TMainPage* previous = m_shownPage;
    TMainPage* current = ActivePage();
    m_shownPage = current;
    if (previous == current)
        return;
    if (previous)
        previous->Left(current);
    if (current)
        current->Entered(previous);
    giveKeyboardTo(current);
}

void TfrmMain::giveKeyboardTo(TMainPage* page)
{
    // The page shown has the keyboard in its main control, wherever the focus was: on the page
    // left, on the tool bar, or nowhere at all (a control disabled while it holds the focus loses
    // it, as the list does while the card left for it is saved). Without that, the keys would go
    // to the first button of a page never used, or to no control until the user clicks one.
    if (!page || page != ActivePage())
        return;
    QWidget* control = page->MainControl();
    if (control && control->isEnabled() && control->isVisibleTo(page))
        control->setFocus(Qt::OtherFocusReason);
}

bool TfrmMain::StorePendingEdits()
{
    try {
        PostPendingEdits();
    } catch (const EAbort&) {
        return false;  // a page refused (and said why): the command does nothing else
    } catch (const std::exception& e) {
        if (DMConnection)
            DMConnection->OnAppException(e);
        return false;
    }
    return true;
}

bool TfrmMain::SettlePendingEdits()
{
    const bool stored = StorePendingEdits();
    QStringList unstored;
    for (const TMainPage* page : std::as_const(m_pages))
        if (const QString work = page->UnstoredWork(); !work.isEmpty())
            unstored << work;
    if (stored && unstored.isEmpty())
        return true;
    if (SessionEnding())
        return true;  // nobody is there to answer: what could be stored is
    QStringList text;
    if (!stored)
        text << frm_main_exit::rs001.text();
    text << unstored << frm_main_exit::rs002.text();
    TPrompt question{text.join(QLatin1Char('\n')), QCoreApplication::applicationName(), mtConfirmation, mbYesNo, {}, mrNo};
    return MessageDlg(question) == mrYes;
}

bool TfrmMain::LeaveForList()
{
    if (!SelectPage(0))
        return false;
    // A repair the card could not save stays being edited, and the card comes back for it.
    return !(DMRepairs && DMRepairs->qrDvc.Active() && DMRepairs->qrDvc.State() != dsBrowse);
}

void TfrmMain::PostPendingEdits()
{
    {
        const TWaitScope wait(frm_main::rs015, true);
        int progress = 0;
        for (TMainPage* page : m_pages)
            page->PostPendingEdits(progress);
    }
    // A status notification held back goes out now.
    if (DMNotifications)
        DMNotifications->FlushStsNtf();
}

// ---------------------------------------------------------------- activation, closing

void TfrmMain::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    // The controls follow the registry and the rights as they stand when the window shows.
    UpdateCommandAvailability();
    QMainWindow::showEvent(event);
}

void TfrmMain::FormActivate()
{
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    RestoreWindowState();
    // The first page has the keyboard from the start, as it has whenever it is shown again.
    giveKeyboardTo(ActivePage());
}

void TfrmMain::RestoreWindowState()
{
    RestoreLayout(this, &LocalSettings(), QStringLiteral("MainWindow"), LayoutClassInfos(), QStringLiteral("frm"));
    for (TMainPage* page : m_pages)
        page->RestoreState();
}

void TfrmMain::SaveWindowState()
{
    SaveLayout(this, &LocalSettings(), QStringLiteral("MainWindow"), LayoutClassInfos(), QStringLiteral("frm"));
    for (TMainPage* page : m_pages)
        page->SaveState();
}

bool TfrmMain::ConfirmExit()
{
    if (SessionEnding())
        return true;  // the desktop session ends: nobody is there to answer
    const QString title = QCoreApplication::applicationName();
    return MessageDlg(frm_main::rs039.text().replace(QLatin1String("%s"), title), mtConfirmation, mbYesNo, title) == mrYes;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    m_closedWhileAsking = false;
    {
        const QScopedValueRollback asking(m_askingExit, true);
        if (!ConfirmExit()) {
            event->ignore();
            // A close that came once the question had gone (answered, its loop still ending) is
            // the user's next close: it asks again instead of being lost.
            if (std::exchange(m_closedWhileAsking, false))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (isVisible())
                            close();
                    },
                    Qt::QueuedConnection);
            return;
        }
    }
    // What was typed and not stored yet goes before the window does, or the user chooses to
    // leave it.
    if (!SettlePendingEdits()) {
        event->ignore();
        return;
    }
    ExitApp(0);
    if (!TempFilePrefix.isEmpty())
        DeleteFilesByMask(TempFilePrefix);
    SaveWindowState();
    LocalSettings().updateFile();
    if (DMQueryHelpers)
        DMQueryHelpers->StoreUserListFilterState();
    event->accept();
}

// ---------------------------------------------------------------- keys

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The window system's close while the exit question is up (the title bar clicked again, or
    // clicked just after the answer) is not delivered now: Qt would take it as granted and let go
    // of the window's screen window, so that every later close went nowhere. It asks again once
    // the question is over.
    if (event->type() == QEvent::Close && m_askingExit && watched == static_cast<QObject*>(windowHandle())) {
        event->ignore();
        m_closedWhileAsking = true;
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
    if (key == Qt::Key_F12) {
        if (shift & Qt::ShiftModifier)
            return false;
        btLogOutClick();
        return true;
    }
    if ((shift & Qt::ControlModifier) && !(shift & (Qt::AltModifier | Qt::ShiftModifier)) && key >= Qt::Key_1 &&
        key <= Qt::Key_4) {
        SelectPage(key - Qt::Key_1);
        return true;
    }
    if (TMainPage* page = ActivePage(); page && page->KeyPressed(key, shift))
        return true;
    return key == Qt::Key_F10;  // F10 is the pages' key, used or not
}

// ---------------------------------------------------------------- rights

void TfrmMain::UpdateCommandAvailability()
{
    // The bound controls follow their commands (registered, the user's rights); the books'
    // button is usable while one of its books is.
    Commands().Update();
    bool anyBook = false;
    for (const QAction* item : pmHB->actions())
        anyBook = anyBook || item->isEnabled();
    tbHB->setEnabled(anyBook);
    for (TMainPage* page : m_pages)
        page->UpdateCommandAvailability();
}

void TfrmMain::ApplyUserRights(bool newUser)
{
    QWidget& w = *this;
    QStringList missing;
    // 1. The repair's number and date, private notes (the commands follow the rights their
    // registrations declare; the works and statuses are the card's share below).
    missing << ApplyRightsGates(w, 1);
    // 2. The caption names the user.
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - [") + CurrentUserName + QLatin1Char(']'));
    // 3. The print dialog's copies.
    missing << ApplyRightsGates(w, 3);
    // 4, 5. Pages the user's rights hide give way to the list first (the card's sub-pages and
    // the document's money page are the pages' own share below).
    for (TMainPage* page : m_pages)
        if (page->ViewRight() >= 0)
            ShowNamedPage(w, qPrintable(page->Name()), HeldRight(page->ViewRight()), m_pages.value(0));
    // 7. (The warehouses book is a command: its registration declares its right.)
    // 8. Materials of a repair can be changed while a warehouse allows the write-off to a
    // repair; the materials and the document list are read again.
    if (DMWarehouseKinds)
        DMWarehouseKinds->ApplyWarehouseOpRights();
    // 9. Purchase prices in the goods selection (the performer column is the works page's).
    missing << ApplyPurchasePriceColumn();
    // 10. Materials, repairer, branch; the user filters' branch and repairers.
    missing << ApplyRightsGates(w, 10);
    // 14. Clients (the clients book is a command: its registration declares its right).
    missing << ApplyRightsGates(w, 14);
    // The pages' own share, in their order: sub-pages hidden (4, 5), totals and warehouse
    // lists read again (6), the performer column (9), the lists' restrictions (11-13) and the
    // user's filters (15).
    for (TMainPage* page : m_pages)
        page->ApplyUserRights(newUser);
    // The commands follow the new user's rights; those not registered stay disabled.
    UpdateCommandAvailability();
    m_missingRightsTargets = missing;
}

QStringList TfrmMain::ApplyPurchasePriceColumn()
{
    const QString target = QStringLiteral("frmTMCSel.dbgTMCLst.PrcIn");
    QWidget* selection = NamedWindow("frmTMCSel");
    auto* grid = selection ? selection->findChild<TCustomWudloDBGrid*>(QStringLiteral("dbgTMCLst")) : nullptr;
    TwudloColumn* column = grid ? grid->Columns().ColumnByFieldName(QStringLiteral("PrcIn")) : nullptr;
    if (!column)
        return {target};
    column->SetVisible(!HeldRight(Rights::HidePurchasePrices));
    return {};
}

// ---------------------------------------------------------------- tool bar

void TfrmMain::btRefreshClick()
{
    if (!DMConnection)
        return;
    if (!LeaveForList())
        return;
    const TWaitScope wait(frm_main::rs015);
    TDataSet& list = DMRepairs->qrDvc;
    const QVariant key = list.Active() && !list.IsEmpty() ? list.FieldByName(QStringLiteral("DvcID")).Value() : QVariant();
    DMConnection->DisconnectDB();
    DMConnection->ConnectDB(nullptr, true, false);
    if (!list.Active())
        list.Open();
    if (!IsNullValue(key))
        list.Locate(QStringLiteral("DvcID"), key);
}

void TfrmMain::btLogOutClick()
{
    for (;;) {
        const int previousUser = DMUsers ? DMUsers->GetUsrID(CurrentUserName) : 0;
        if (DMQueryHelpers)
            DMQueryHelpers->StoreUserListFilterState();
        if (!StorePendingEdits())
            return;
        for (TMainPage* page : m_pages)
            page->UserLeaving();
        hide();

        CurrentUserName = Startup::LoginDlg ? Startup::LoginDlg() : BuiltInUserName;
        if (CurrentUserName.isEmpty()) {
            if (ConfirmExit()) {
                ExitApp(3);
                return;
            }
            continue;
        }
        const int user = DMUsers ? DMUsers->GetUsrID(CurrentUserName) : 0;
        ApplyUserRights(user != previousUser);
        for (TMainPage* page : m_pages)
            page->UserArrived();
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
