// The main window driven headless: the login, the repair list and its filters, the refresh,
// the pages and keys under the user's rights, the commands of the registry, log-out and exit.
#include "mainwindowfixture.h"

#include "core/formsaver.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "coreui/commands.h"
#include "coreui/goodsservices.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/shop/shoppage.h"
#include "mainwindow/warehouse/warehousepage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>

// Shows a page that has no key of its own, through the guarded page change.
static bool SelectPageForTest(TfrmMain& window, QWidget* page)
{
    window.pcMain->SetActivePage(page);
    return window.pcMain->ActivePage() == page;
}

class TestMainWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // What a test registers and provides as another part of the program would; it goes with it.
    std::unique_ptr<QObject> module;

    // A command registered by the test's module.
    void registerCommand(const QString& name, std::function<void()> run, int right = -1, const QKeySequence& key = QKeySequence())
    {
        Commands().Register(name, {std::move(run), {}, right, key}, module.get());
    }

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }
    TRepairCard& card() { return f->card(); }

    void quickFind(int field, const QString& text) { f->quickFind(field, text); }
    // Every status button released but the given ones (by mouse, each click rebuilds the list).
    void keepStatuses(const QList<int>& statuses)
    {
        for (QToolButton* b : list().StatusButtons())
            if (b->isChecked() != statuses.contains(b->property("Tag").toInt()))
                QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    void init()
    {
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
    }
    void cleanup()
    {
        module.reset();
        f.reset();
    }

    void loginShowsTheRepairs()
    {
        QCOMPARE(CurrentUserName, QStringLiteral("Admin"));
        QCOMPARE(w().windowTitle(), QStringLiteral("Velbrosket - [Admin]"));
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}));
        // Newest first.
        QCOMPARE(f->listed().first(), QStringLiteral("R9"));
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 9"));
        QCOMPARE(list().dbgDvc->model()->rowCount(), 9);
        QCOMPARE(list().StatusButtons().size(), DM->tbDvcSts.RecordCount());
        for (const char* name : {"pcMain",          "tsDvcLst",  "tsDvc",      "tsTMC",         "tsNtf",         "tsCsh",
                                 "tsAvlTMC",        "tsTMCFoto", "tsOrd",      "tsShop",        "tbMain",        "tbHB",
                                 "btPrn",           "btAbout",   "btEdRpt",    "btRefresh",     "btLogOut",      "tbCfg",
                                 "tbFndTMC",        "imgUpdAvl", "tlbDvc",     "tbFltrStsStrt", "cbFltr_Wrnt",   "cbFltr_NotWrnt",
                                 "btFltr_OnlyWrnt", "lbFind",    "edLstFltr",  "btLstFltr",     "cbLstFltr_Prd", "deLstFltr_FDt",
                                 "deLstFltr_LDt",   "cbOrdFltr", "lcbOrdFltr", "btExtFltr",     "sbxExtFltr",    "dbgDvc"})
            QVERIFY2(w().findChild<QWidget*>(QLatin1String(name)), name);
        // A screen reader names the menus that pop up from buttons, and the card's totals.
        for (const char* name : {"pmHB", "pmAddDvcCsh", "pmAddTMCCsh", "dbtDvcTotal"}) {
            const QWidget* widget = w().findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget && !widget->accessibleName().isEmpty(), name);
        }
        QCOMPARE(list().lbFind->buddy(), list().edLstFltr->Edit());
        // The period starts three calendar years back and is off by default.
        QCOMPARE(list().deLstFltr_LDt->Date(), QDate(2024, 7, 1));
        QCOMPARE(list().deLstFltr_FDt->Date(), QDate(2021, 7, 1));
        QVERIFY(!list().cbLstFltr_Prd->isChecked());
    }

    // A command no part of the program registered is disabled and says why in its tool tip;
    // once a module registers it, it can be used (as far as the rights go) and runs. The list's
    // code search is enabled by the list, which asks the registry too.
    void commandsWaitForTheirModules_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* name : {"btPrn", "btAbout", "btEdRpt", "tbCfg", "tbFndTMC", "btFndBC"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void commandsWaitForTheirModules()
    {
        QFETCH(QString, button);
        auto* b = w().findChild<QToolButton*>(button);
        QVERIFY(b);
        QVERIFY(!b->isEnabled());
        const QString why = TCommandRegistry::DisabledReason(TCommandRegistry::TState::NotRegistered);
        if (button != QLatin1String("btFndBC"))
            QVERIFY2(b->toolTip().endsWith(QLatin1Char('\n') + why), qPrintable(b->toolTip()));
        int ran = 0;
        registerCommand(button, [&ran] { ++ran; });
        QVERIFY(b->isEnabled());
        QVERIFY(!b->toolTip().contains(why));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(ran, 1);
        // The module gone, its command goes with it.
        module.reset();
        QVERIFY(!b->isEnabled());
    }

    // The settings command as the shell meets it: nothing registers it yet, so it is disabled
    // and says why; registered with the right Settings it is enabled for a user holding that
    // right and disabled for one without it; its key runs it in the main window as its button
    // does, after the shell has taken the list to the front.
    void registeredCommandFollowsTheRightsAndItsKey()
    {
        QVERIFY(!w().tbCfg->isEnabled());
        QCOMPARE(w().tbCfg->toolTip(),
                 QStringLiteral("Настройки...\n") + TCommandRegistry::DisabledReason(TCommandRegistry::TState::NotRegistered));
        QStringList pagesWhenRun;
        registerCommand(
            QStringLiteral("tbCfg"), [&] { pagesWhenRun << w().ActivePage()->Name(); }, Rights::Settings,
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
        QVERIFY(CurrentUserRights->GetPrm(Rights::Settings));
        QVERIFY(w().tbCfg->isEnabled());
        QCOMPARE(w().tbCfg->toolTip(), QStringLiteral("Настройки..."));
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QTest::mouseClick(w().tbCfg, Qt::LeftButton);
        QCOMPARE(pagesWhenRun, QStringList{QStringLiteral("tsDvcLst")});
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QTest::keyClick(w().PageOf<TWarehousePage>()->dbgTMCDocLst, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pagesWhenRun, (QStringList{QStringLiteral("tsDvcLst"), QStringLiteral("tsDvcLst")}));

        // Петров lacks the right: disabled, and the key does nothing.
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Петров"), fixture::PetrovPwd); };
        QTest::keyClick(list().dbgDvc, Qt::Key_F12);
        QCOMPARE(CurrentUserName, QStringLiteral("Петров"));
        QVERIFY(!w().tbCfg->isEnabled());
        QCOMPARE(w().tbCfg->toolTip(),
                 QStringLiteral("Настройки...\n") + TCommandRegistry::DisabledReason(TCommandRegistry::TState::NoRight));
        QTest::keyClick(list().dbgDvc, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pagesWhenRun.size(), 2);
    }

    // The reference-book menu offers the books whose commands are registered, each as far as its
    // right goes; the books' button is usable while one of them is.
    void referenceBooksFollowTheirCommands()
    {
        QVERIFY(!w().tbHB->isEnabled());
        for (QAction* item : w().pmHB->actions()) {
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
            QVERIFY(item->toolTip().contains(TCommandRegistry::DisabledReason(TCommandRegistry::TState::NotRegistered)));
        }
        QStringList shown;
        registerCommand(QStringLiteral("miBrnd"), [&shown] { shown << QStringLiteral("miBrnd"); });
        registerCommand(
            QStringLiteral("miClnt"), [&shown] { shown << QStringLiteral("miClnt"); }, Rights::ClientsBook);
        QVERIFY(w().tbHB->isEnabled());
        for (QAction* item : w().pmHB->actions())
            QCOMPARE(item->isEnabled(),
                     item->objectName() == QLatin1String("miBrnd") || item->objectName() == QLatin1String("miClnt"));
        w().findChild<QAction*>(QStringLiteral("miBrnd"))->trigger();
        QCOMPARE(shown, QStringList{"miBrnd"});
        // The books of a right the user lacks stay disabled.
        CurrentUserRights->SetPrm(Rights::ClientsBook, false);
        w().UpdateCommandAvailability();
        QVERIFY(!w().findChild<QAction*>(QStringLiteral("miClnt"))->isEnabled());
        QVERIFY(w().findChild<QAction*>(QStringLiteral("miBrnd"))->isEnabled());
        w().findChild<QAction*>(QStringLiteral("miClnt"))->trigger();
        QCOMPARE(shown, QStringList{"miBrnd"});
    }

    // The list's commands: change (the card on the current repair, also by a double click),
    // copy into a new repair, delete.
    void listCommandsOpenCopyAndDelete()
    {
        // Without an order only a new one can be made.
        QVERIFY(list().findChild<QToolButton*>(QStringLiteral("btAddToNewOrd"))->isEnabled());
        for (const char* name : {"btAddToOrd", "btDelFromOrd", "btDelOrd", "btChOrdSts"})
            QVERIFY2(!list().findChild<QToolButton*>(QLatin1String(name))->isEnabled(), name);
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R3")));
        QTest::mouseClick(list().ToolButton3, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(f->card().edN->text(), QStringLiteral("R3"));
        QTest::mouseClick(f->card().btCancel, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));

        const int row = DM->qrDvc.CurrentRow();
        const QRect cell = list().dbgDvc->visualRect(list().dbgDvc->model()->index(row, 2));
        QTest::mouseDClick(list().dbgDvc->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(f->card().edN->text(), QStringLiteral("R3"));
        QTest::mouseClick(f->card().btCancel, Qt::LeftButton);

        // A copy takes the client, discounts, type, maker, model, complect, damage, notes and
        // serial number into a new repair on the card.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET SN = 'SN-3', DmgNm = 'no power', Cmpl = 'case', WDsc = 5 WHERE N = 'R3'"));
        DM->qrDvc.Refresh();
        QTest::mouseClick(list().btCopyRpr, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        for (const char* field : {"Clnt", "WDsc", "DvcTp", "Brnd", "DvcNm", "Cmpl", "DmgNm", "SN"})
            QCOMPARE(
                DM->qrDvc.FieldByName(QLatin1String(field)).AsString(),
                db::scalar(DM->DB, QStringLiteral("SELECT %1 FROM Dvc WHERE N = 'R3'").arg(QLatin1String(field))).toString());
        QVERIFY(DM->qrDvc.FieldByName(QStringLiteral("N")).IsNull());
        QTest::mouseClick(f->card().btCancel, Qt::LeftButton);
        QCOMPARE(f->listed().size(), 9);

        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R3")));
        f->answer = mrNo;
        QTest::mouseClick(list().btDel, Qt::LeftButton);
        QCOMPARE(f->listed().size(), 9);
        f->answer = mrYes;
        QTest::mouseClick(list().btDel, Qt::LeftButton);
        QVERIFY(!f->listed().contains(QStringLiteral("R3")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE N = 'R3'")).toInt(), 0);
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 8"));
    }

    // The nine pages in their order (Ctrl+digit selects by it), each a page of its own under its
    // name, the pages not built yet among them.
    void pagesInTheirOrder()
    {
        const QStringList names{"tsDvcLst", "tsDvc", "tsTMC", "tsNtf", "tsCsh", "tsAvlTMC", "tsTMCFoto", "tsOrd", "tsShop"};
        QCOMPARE(w().pcMain->count(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(w().pcMain->widget(i)->objectName(), names.at(i));
            QCOMPARE(w().Pages().at(i), w().Page(names.at(i)));
        }
        QCOMPARE(w().pcMain->tabText(2), QStringLiteral("Склад"));
        QCOMPARE(w().pcMain->tabText(8), QStringLiteral("Магазин"));
        // A page not built yet still takes its key and its right.
        QTest::keyClick(list().dbgDvc, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsNtf")));
        QCOMPARE(w().Page(QStringLiteral("tsNtf"))->ViewRight(), int(Rights::ViewNotifications));
    }

    void statusButtonNarrowsToItsStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("repairs");
        QTest::newRow("Принят") << 1 << QStringList{"R1", "R5", "R7"};
        QTest::newRow("На согласовании") << 2 << QStringList{"R8", "R9"};
        QTest::newRow("В ремонте") << 4 << QStringList{"R2", "R6"};
        QTest::newRow("Готово") << 5 << QStringList{"R3"};
        QTest::newRow("Выданные") << 6 << QStringList{"R4"};
        QTest::newRow("Заявка") << 8 << QStringList{};
    }
    void statusButtonNarrowsToItsStatus()
    {
        QFETCH(int, status);
        QFETCH(QStringList, repairs);
        keepStatuses({status});
        QCOMPARE(f->listedSorted(), repairs);
        // Pressing another one adds its repairs.
        keepStatuses({status, 5});
        QVERIFY(f->listedSorted().contains(QStringLiteral("R3")));
    }

    void longListShowsItsFirstRowsThenItsCount()
    {
        // 300 more repairs: the list shows its first rows at once and reads the rest when idle.
        {
            db::Transaction tx(DM->DB);
            db::Statement repair(DM->DB, QStringLiteral("INSERT INTO Dvc (Dt, N, DvcTp, Brnd, LSts, WrntRpr, SubDiv, Mstr) "
                                                        "VALUES ('2020-01-01 00:00:00', :pN, 1, 1, 1, 0, 1, :pMstr)"));
            for (int i = 0; i < 300; ++i) {
                repair.bind(QStringLiteral("pN"), QStringLiteral("L%1").arg(i));
                repair.bind(QStringLiteral("pMstr"), DM->GetUsrID(QStringLiteral("Admin")));
                repair.execute();
            }
            tx.commit();
        }
        DM->qrDvc.FetchInIdle = false;  // (the busy window lets idle time pass)
        list().BuildRepairListQuery(false, true);
        QVERIFY(!DM->qrDvc.AllRowsLoaded());
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: …"));
        QVERIFY(list().dbgDvc->model()->rowCount() < 309);
        // Read to its end (here by the grid scrolled down), the list shows its count.
        for (int i = 0; i < 50 && !DM->qrDvc.AllRowsLoaded(); ++i) {
            list().dbgDvc->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QVERIFY(DM->qrDvc.AllRowsLoaded());
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 309"));
        QCOMPARE(list().dbgDvc->model()->rowCount(), 309);

        // Idle time reads the rest by itself.
        DM->qrDvc.FetchInIdle = true;
        list().BuildRepairListQuery(false, true);
        QTRY_COMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 309"));
        QVERIFY(DM->qrDvc.AllRowsLoaded());
    }

    // The status bar's count of repairs belongs to the list: the other pages don't show it.
    void repairCountShowsOnTheListOnly_data()
    {
        QTest::addColumn<QString>("page");
        for (const char* page : {"tsTMC", "tsCsh", "tsNtf", "tsAvlTMC", "tsOrd"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void repairCountShowsOnTheListOnly()
    {
        QFETCH(QString, page);
        QVERIFY(!list().lbDvcCount->isHidden());
        QVERIFY(SelectPageForTest(w(), w().Page(page)));
        QVERIFY(list().lbDvcCount->isHidden());
        QVERIFY(SelectPageForTest(w(), w().Page(QStringLiteral("tsDvcLst"))));
        QVERIFY(!list().lbDvcCount->isHidden());
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 9"));
    }

    void noStatusPressedShowsNothing()
    {
        keepStatuses({});
        QVERIFY(f->listed().isEmpty());
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 0"));
    }

    void disabledOrHiddenStatusButtonLetsItsRepairsThrough()
    {
        keepStatuses({5});
        list().StatusButton(6)->setVisible(false);
        list().BuildRepairListQuery(false, true);
        QCOMPARE(f->listedSorted(), QStringList({"R3", "R4"}));
    }

    void warrantyBoxes_data()
    {
        QTest::addColumn<bool>("warranty");
        QTest::addColumn<bool>("notWarranty");
        QTest::addColumn<QStringList>("repairs");
        QTest::newRow("warranty only") << true << false << QStringList{"R2", "R5"};
        QTest::newRow("not warranty only") << false << true << QStringList{"R1", "R3", "R4", "R6", "R7", "R8", "R9"};
    }
    void warrantyBoxes()
    {
        QFETCH(bool, warranty);
        QFETCH(bool, notWarranty);
        QFETCH(QStringList, repairs);
        QTest::mouseClick(warranty ? list().cbFltr_NotWrnt : list().cbFltr_Wrnt, Qt::LeftButton);
        QCOMPARE(list().cbFltr_Wrnt->isChecked(), warranty);
        QCOMPARE(list().cbFltr_NotWrnt->isChecked(), notWarranty);
        QCOMPARE(f->listedSorted(), repairs);
        // Unchecking the last checked box checks the other one.
        QTest::mouseClick(warranty ? list().cbFltr_Wrnt : list().cbFltr_NotWrnt, Qt::LeftButton);
        QVERIFY(list().cbFltr_Wrnt->isChecked() != list().cbFltr_NotWrnt->isChecked());
    }

    void onlyUnderWarranty()
    {
        QTest::mouseClick(list().btFltr_OnlyWrnt, Qt::LeftButton);
        QCOMPARE(f->listedSorted(), QStringList({"R4", "R5"}));  // warranty ends after today
    }

    void quickFindFindsExactlyTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("repairs");
        QTest::newRow("quote") << "O'Brien" << QStringList{"R1"};
        QTest::newRow("percent") << "50%" << QStringList{"R3"};
        QTest::newRow("underscore") << "a_b" << QStringList{"R8"};
        QTest::newRow("double quote") << "\"hi\"" << QStringList{"R7"};
        QTest::newRow("Cyrillic in any case") << "иванов" << QStringList{"R5", "R6"};
        QTest::newRow("upper case") << "ИВАНОВ" << QStringList{"R5", "R6"};
        QTest::newRow("nothing like it") << "Smith" << QStringList{};
    }
    void quickFindFindsExactlyTheText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, repairs);
        quickFind(qfClnt, text);
        QVERIFY(list().btLstFltr->isChecked());
        QCOMPARE(f->listedSorted(), repairs);
        // The statement holds no typed text: it is bound.
        QVERIFY(!DM->qrDvc.SQLText().contains(text));
        // Escape switches the quick find off and every repair comes back.
        QTest::keyClick(list().edLstFltr->Edit(), Qt::Key_Escape);
        QVERIFY(!list().btLstFltr->isChecked());
        QCOMPARE(f->listed().size(), 9);
    }

    void quickFindByKeyField()
    {
        QAction* typeItem = list().QuickFindItems().at(qfDvcTp);
        list().miQFnd_Click(typeItem);
        QCOMPARE(list().lbFind->text(), QStringLiteral("Фильтр по полю <Тип> :"));
        QVERIFY(list().edLstFltr->OnlyFromListValues());
        list().edLstFltr->SetKeyValue(2);
        list().btLstFltrClick();
        QCOMPARE(f->listedSorted(), QStringList({"R3"}));
        // Another field with another binding switches the quick find off.
        list().miQFnd_Click(list().QuickFindItems().at(qfN));
        QVERIFY(!list().btLstFltr->isChecked());
        QVERIFY(!list().edLstFltr->OnlyFromListValues());
        QCOMPARE(f->listed().size(), 9);
    }

    void periodAndQuickFindCombine()
    {
        // A date changed while the period is off does not rebuild the list.
        list().deLstFltr_FDt->SetDate(QDate(2024, 1, 1));
        QCOMPARE(f->listed().size(), 9);
        list().cbLstFltr_Prd->setChecked(true);
        QCOMPARE(f->listed().size(), 8);  // R7 is from 2023
        // Quick find switches the period off ...
        quickFind(qfClnt, QStringLiteral("иван"));
        QVERIFY(!list().cbLstFltr_Prd->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R5", "R6"}));
        // ... and a period set afterwards narrows the found repairs.
        list().deLstFltr_FDt->SetDate(QDate(2024, 6, 1));
        list().deLstFltr_LDt->SetDate(QDate(2024, 6, 30));
        list().cbLstFltr_Prd->setChecked(true);
        QVERIFY(list().btLstFltr->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R6"}));
        // Switching the quick find off restores the state from before it: the period on again,
        // now with the June dates.
        list().btLstFltrClick();
        QVERIFY(list().cbLstFltr_Prd->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R6", "R8", "R9"}));
    }

    void orderFilterRestoresTheFiltersBeforeIt()
    {
        keepStatuses({1, 4});
        QTest::mouseClick(list().btFltr_OnlyWrnt, Qt::LeftButton);
        QCOMPARE(f->listedSorted(), QStringList({"R5"}));
        list().cbOrdFltr->setChecked(true);
        QVERIFY(!list().btFltr_OnlyWrnt->isChecked());
        QVERIFY(!list().btFltr_OnlyWrnt->isEnabled());
        QVERIFY(!list().tbAdd->isEnabled());
        for (QToolButton* b : list().StatusButtons())
            QVERIFY(b->isChecked() && !b->isEnabled());
        list().cbOrdFltr->setChecked(false);
        QVERIFY(list().btFltr_OnlyWrnt->isChecked());
        QVERIFY(list().tbAdd->isEnabled());
        QVERIFY(list().StatusButton(1)->isChecked() && list().StatusButton(4)->isChecked() &&
                !list().StatusButton(5)->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R5"}));
    }

    void refreshKeepsTheCurrentRepair()
    {
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R3")));
        const int rowBefore = DM->qrDvc.RecNo();
        // Another copy of the program adds a newer repair: rows move down by one.
        DM->DB.exec(QStringLiteral("INSERT INTO Dvc (Dt, N, DvcTp, Brnd, LSts, WrntRpr, Mstr, SubDiv) "
                                   "VALUES ('2024-06-30 00:00:00', 'R10', 1, 1, 1, 0, 1, 1)"));
        list().RefreshRepairList();
        QCOMPARE(f->listed().size(), 10);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R3"));
        QCOMPARE(DM->qrDvc.RecNo(), rowBefore + 1);
        QCOMPARE(list().lbDvcCount->text(), QStringLiteral("Ремонтов в списке: 10"));
    }

    void refreshButtonReconnects()
    {
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R6")));
        keepStatuses({4});
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R6")));
        QTest::mouseClick(w().btRefresh, Qt::LeftButton);
        QVERIFY(DM->DB.isOpen());
        QCOMPARE(f->listedSorted(), QStringList({"R2", "R6"}));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R6"));
    }

    void pagesFollowTheKeys()
    {
        QTest::keyClick(list().dbgDvc, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsTMC")));
        QTest::keyClick(w().pcMain, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsNtf")));
        QTest::keyClick(w().pcMain, Qt::Key_5, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsNtf")));
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
    }

    // The card's grids borrow two cell editors that wait hidden on the window, bound as their
    // columns need them.
    void cellEditorsWaitBound()
    {
        TUsrDBGLookupEditor* usr = card().UsrCellEditor;
        TADtValDBGLookupEditor* val = card().ADtValCellEditor;
        QVERIFY(usr && val);
        QCOMPARE(w().findChild<QWidget*>(QStringLiteral("UsrCellEditor")), usr);
        QCOMPARE(w().findChild<QWidget*>(QStringLiteral("ADtValCellEditor")), val);
        QVERIFY(!usr->isVisible() && !val->isVisible());
        QCOMPARE(usr->DataField(), QStringLiteral("Prfm"));
        QCOMPARE(usr->LookupField(), QStringLiteral("UsrID"));
        QCOMPARE(usr->LookupDisplay(), QStringLiteral("UsrNm"));
        QCOMPARE(usr->LookupSource(), &DM->dsUsr);
        QVERIFY(usr->OnlyFromListValues());
        QCOMPARE(val->DataField(), QStringLiteral("Vle"));
        QCOMPARE(val->LookupField(), QStringLiteral("ADtValID"));
        QCOMPARE(val->LookupDisplay(), QStringLiteral("Vle"));
        QVERIFY(!val->OnlyFromListValues());
        // Only an enabled user is taken as a performer.
        QVERIFY(usr->OnLookupAcceptRecord);
        DM->DB.exec(QStringLiteral("UPDATE Usr SET Enabled = 0 WHERE UsrNm = 'Петров'"));
        DM->tbUsr.Refresh();
        for (const auto& [name, accepted] :
             {std::pair{QStringLiteral("Петров"), false}, std::pair{QStringLiteral("Admin"), true}}) {
            QVERIFY(DM->tbUsr.Locate(QStringLiteral("UsrNm"), name));
            bool accept = !accepted;
            usr->OnLookupAcceptRecord(DM->tbUsr, accept);
            QCOMPARE(accept, accepted);
        }
    }

    // F10 on the card (outside its notes) opens its materials page for the barcode; on the
    // warehouse and shop pages it runs their barcode commands.
    void f10ByPage()
    {
        QStringList ran;
        // The warehouse page's key adds rows to a document it may change.
        DM->DB.exec(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) SELECT '2024-06-01 00:00:00', 'F10', Min(SthID) FROM Sth"));
        // The barcode searches as their window provides them, and the shop's command.
        Commands().Provide(
            Services::ScanGoodsIntoRows,
            [&](const TBarcodeScan& scan) {
                ran << (scan.target.kind == TGoodsTarget::TKind::DocumentRows ? QStringLiteral("document")
                                                                              : QStringLiteral("material"));
            },
            module.get());
        Commands().Provide(
            Services::ScanGoodsKey,
            [&](const TBarcodeScan&) {
                ran << QStringLiteral("material");
                return 0;
            },
            module.get());
        registerCommand(QStringLiteral("btShopFindBC"), [&] { ran << QStringLiteral("shop"); });
        // The card's barcode button (and its F10) is enabled once the search is there.
        w().ApplyUserRights(false);
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        TRepairCard& card = f->card();
        QCOMPARE(card.pcDvc->ActivePage(), card.tsOther);
        card.mDmg->setFocus();
        QTest::keyClick(card.mDmg, Qt::Key_F10);
        QCOMPARE(card.pcDvc->ActivePage(), card.tsDvcTMC);
        QCOMPARE(ran, QStringList{QStringLiteral("material")});
        QVERIFY(!card.NotesF10Pending);
        QTest::keyClick(card.pcDvc, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QTest::keyClick(list().dbgDvc, Qt::Key_3, Qt::ControlModifier);
        QTest::keyClick(w().pcMain, Qt::Key_F10);
        QVERIFY(SelectPageForTest(w(), w().Page(QStringLiteral("tsShop"))));
        QTest::keyClick(w().pcMain, Qt::Key_F10);
        QCOMPARE(ran, QStringList({QStringLiteral("material"), QStringLiteral("document"), QStringLiteral("shop")}));
    }

    // A warehouse document list whose edit can't be stored keeps the warehouse page.
    void warehousePageStaysWhileItsDocumentFails()
    {
        TQuery& docs = DM->qrTMCDocLst;
        docs.SetSQL(QStringLiteral("SELECT * FROM TMCDoc"));
        docs.Open();
        QTest::keyClick(list().dbgDvc, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsTMC")));
        docs.Append();
        docs.FieldByName(QStringLiteral("N")).SetValue(QStringLiteral("D-1"));
        int posts = 0;
        docs.BeforePost = [&](TDataSet&) {
            ++posts;
            Abort();
        };
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(posts, 1);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsTMC")));
        QCOMPARE(docs.State(), dsInsert);
        // Once it stores, the page may be left and the document is in the table.
        docs.BeforePost = nullptr;
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(!docs.Active());  // the page lets its list go when it is left
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE N = 'D-1'")).toInt(), 1);
        docs.Close();
    }

    // Back on the list, counts that hide a pressed user filter make the list be built anew.
    void hiddenPressedUserFilterRebuildsTheList()
    {
        auto* pressed = new QToolButton(list().tlbExtFltr);
        pressed->setCheckable(true);
        pressed->setChecked(true);
        pressed->show();
        int refreshed = 0, opened = 0;
        list().RefreshUserFilterCounts = [&] {
            ++refreshed;
            pressed->hide();
        };
        const auto previous = DM->qrDvc.AfterOpen;
        DM->qrDvc.AfterOpen = [&](TDataSet& ds) {
            ++opened;
            if (previous)
                previous(ds);
        };
        QTest::keyClick(list().dbgDvc, Qt::Key_4, Qt::ControlModifier);
        list().UserFilterCountsValid = false;
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(refreshed, 1);
        QCOMPARE(opened, 1);
        // Counts that hide no pressed button leave the list as it is.
        QTest::keyClick(list().dbgDvc, Qt::Key_4, Qt::ControlModifier);
        list().UserFilterCountsValid = false;
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(refreshed, 2);
        QCOMPARE(opened, 1);
        DM->qrDvc.AfterOpen = previous;
    }

    void cardNeedsARepair()
    {
        keepStatuses({});
        f->prompts.clear();
        QTest::keyClick(list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(f->prompts.size(), 1);
        QCOMPARE(f->prompts.first().text, QStringLiteral("Необходимо добавить ремонт на вкладке <Список>."));
        QCOMPARE(f->prompts.first().type, mtWarning);
    }

    void logOutAndLoginReapplyRights()
    {
        registerCommand(
            QStringLiteral("btEdRpt"), [] {}, Rights::ReportDesigner);
        registerCommand(
            QStringLiteral("tbCfg"), [] {}, Rights::Settings);
        QVERIFY(w().btEdRpt->isEnabled());
        QVERIFY(w().pcMain->isTabVisible(w().pcMain->indexOf(w().Page(QStringLiteral("tsTMC")))));
        w().SelectPage(2);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsTMC")));

        // F12 logs out; Петров logs in.
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Петров"), fixture::PetrovPwd); };
        QTest::keyClick(list().dbgDvc, Qt::Key_F12);
        QCOMPARE(CurrentUserName, QStringLiteral("Петров"));
        QVERIFY(w().isVisible());
        QCOMPARE(w().windowTitle(), QStringLiteral("Velbrosket - [Петров]"));
        QVERIFY(!w().btEdRpt->isEnabled());
        QVERIFY(!w().tbCfg->isEnabled());
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        for (QWidget* page :
             {w().Page(QStringLiteral("tsTMC")), w().Page(QStringLiteral("tsNtf")), w().Page(QStringLiteral("tsCsh"))})
            QVERIFY(!w().pcMain->isTabVisible(w().pcMain->indexOf(page)));
        // Only his own repairs (right 42).
        QCOMPARE(f->listedSorted(), QStringList({"R9"}));
        // A page his rights hide never opens, by key or by code.
        QTest::keyClick(list().dbgDvc, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QTest::keyClick(list().dbgDvc, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(!w().SelectPage(4));

        // Back to Admin: everything again.
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Admin"), fixture::AdminPwd); };
        QTest::mouseClick(w().btLogOut, Qt::LeftButton);
        QCOMPARE(CurrentUserName, QStringLiteral("Admin"));
        QVERIFY(w().btEdRpt->isEnabled());
        QVERIFY(w().pcMain->isTabVisible(w().pcMain->indexOf(w().Page(QStringLiteral("tsTMC")))));
        QCOMPARE(f->listed().size(), 9);
    }

    void shiftF12DoesNotLogOut()
    {
        bool asked = false;
        Startup::LoginDlg = [&asked] {
            asked = true;
            return QStringLiteral("Admin");
        };
        QTest::keyClick(list().dbgDvc, Qt::Key_F12, Qt::ShiftModifier);
        QVERIFY(!asked);
    }

    void cancelledLoginAsksToExitAndNoLogsOutAgain()
    {
        int logins = 0;
        Startup::LoginDlg = [&logins, this] {
            ++logins;
            return logins == 1 ? QString() : f->loginAs(QStringLiteral("Admin"), fixture::AdminPwd);
        };
        f->answer = mrNo;
        f->prompts.clear();
        w().btLogOutClick();
        QCOMPARE(logins, 2);
        QCOMPARE(f->prompts.size(), 1);
        QCOMPARE(f->prompts.first().text, QStringLiteral("Вы действительно хотите выйти из Velbrosket ?"));
        QVERIFY(w().isVisible());
    }

    void exitAsksAndNoKeepsTheWindow()
    {
        f->answer = mrNo;
        f->prompts.clear();
        QVERIFY(!w().close());
        QVERIFY(w().isVisible());
        QCOMPARE(f->prompts.size(), 1);
        const TPrompt& prompt = f->prompts.first();
        QCOMPARE(prompt.text, QStringLiteral("Вы действительно хотите выйти из Velbrosket ?"));
        QCOMPARE(prompt.caption, QStringLiteral("Velbrosket"));
        QCOMPARE(prompt.type, mtConfirmation);
        QCOMPARE(prompt.buttons, mbYesNo);
        // No saves nothing.
        QVERIFY(!LocalSettings().sectionExists(QStringLiteral("DvcStsFltr")));
        QVERIFY(!LocalSettings().sectionExists(QStringLiteral("MainWindow")));
    }

    // The title bar's close clicked again while the exit question is up is not a second close:
    // after "No" the window keeps its screen window, and the next close asks again and closes.
    void closeWhileAskingThenNoThenClose()
    {
        int asked = 0;
        ScopedPromptAnswerer answers([&](const TPrompt&) {
            if (++asked > 1)
                return mrYes;
            QCloseEvent again;  // the window system's close, as a click on the title bar sends it
            QCoreApplication::sendEvent(w().windowHandle(), &again);
            return mrNo;
        });
        QCloseEvent first;
        QCoreApplication::sendEvent(w().windowHandle(), &first);
        QVERIFY(!first.isAccepted());
        QCOMPARE(asked, 1);
        QVERIFY(w().isVisible());
        QVERIFY(w().windowHandle() && w().windowHandle()->handle());
        QVERIFY(w().close());
        QCOMPARE(asked, 2);
        QVERIFY(!w().isVisible());
    }

    // The title bar's close clicked as the exit question goes away after "No" (its event loop
    // still ending) is the user's next close, not lost: the question comes again, and "Yes" to it
    // closes the window.
    void closeJustAfterNoAsksAgain_data()
    {
        QTest::addColumn<int>("secondAnswer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no again") << int(mrNo) << false;
        QTest::newRow("yes") << int(mrYes) << true;
    }
    void closeJustAfterNoAsksAgain()
    {
        QFETCH(int, secondAnswer);
        QFETCH(bool, closed);
        int asked = 0;
        ScopedPromptAnswerer answers([&](const TPrompt&) {
            if (++asked > 1)
                return TModalResult(secondAnswer);
            QCloseEvent again;  // the window system's close, as a click on the title bar sends it
            QCoreApplication::sendEvent(w().windowHandle(), &again);
            return mrNo;
        });
        QCloseEvent first;
        QCoreApplication::sendEvent(w().windowHandle(), &first);
        QVERIFY(!first.isAccepted());
        QTRY_COMPARE(asked, 2);
        QTest::qWait(50);
        QCOMPARE(asked, 2);
        QCOMPARE(!w().isVisible(), closed);
        if (!closed)
            QVERIFY(w().windowHandle() && w().windowHandle()->handle());
    }

    void exitSavesTheFilterStateForTheNextStart()
    {
        keepStatuses({1, 2});
        QTest::mouseClick(list().cbFltr_Wrnt, Qt::LeftButton);
        f->answer = mrYes;
        QVERIFY(w().close());
        QVERIFY(LocalSettings().readBool(QStringLiteral("DvcStsFltr"), QStringLiteral("btStsFltr_1"), false));
        QVERIFY(!LocalSettings().readBool(QStringLiteral("DvcStsFltr"), QStringLiteral("btStsFltr_4"), true));
        QVERIFY(!LocalSettings().readBool(QStringLiteral("DvcStsFltr"), QStringLiteral("cbFltr_Wrnt"), true));
        QVERIFY(LocalSettings().sectionExists(QStringLiteral("MainWindow")));

        // The next window starts with that state.
        delete f->window.data();
        f->window = new TfrmMain;
        QVERIFY(list().StatusButton(1)->isChecked() && list().StatusButton(2)->isChecked());
        QVERIFY(!list().StatusButton(4)->isChecked());
        QVERIFY(!list().cbFltr_Wrnt->isChecked() && list().cbFltr_NotWrnt->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R7", "R8", "R9"}));
    }

    // One saver, one set of keys: the window under "frm", the repair list under "dbgdvclst",
    // each with the screen it was stored on; the list's grid keeps its columns only.
    void exitStoresTheLayoutKeys()
    {
        f->answer = mrYes;
        QVERIFY(w().close());
        const QString section = QStringLiteral("MainWindow");
        for (const char* key : {"frm-PsX", "frm-SzY", "frm-WndState", "frm-ScrX", "dbgdvclst-ScrX",
                                "dbgdvclst-dbgcol-ShortPNts-vsbl", "dbgdvclst-dbgcol-N-idx", "dbgdvclst-dbgcol-N-wdth"})
            QVERIFY2(LocalSettings().valueExists(section, QLatin1String(key)), key);
        for (const char* key : {"dbgdvclst-SzX", "dbgdvclst-PsX", "frmLeft", "dbgdvclst_N_Index"})
            QVERIFY2(!LocalSettings().valueExists(section, QLatin1String(key)), key);
    }

    // The first activation restores the window and the list's columns (the columns menu follows
    // them); later activations change nothing. (The width saved is one the card's dates fit in.)
    void layoutComesBackOnTheFirstActivationOnly()
    {
        const QSize screen = LayoutScreenSize();
        LocalSettings().setText(
            QStringLiteral(
                "[MainWindow]\nfrm-ScrX=%1\nfrm-ScrY=%2\nfrm-PsX=20\nfrm-PsY=30\nfrm-SzX=1200\nfrm-SzY=700\nfrm-WndState=0\n"
                "dbgdvclst-ScrX=%1\ndbgdvclst-ScrY=%2\ndbgdvclst-dbgcol-SN-idx=0\ndbgdvclst-dbgcol-SN-wdth=123\n"
                "dbgdvclst-dbgcol-Dt-idx=1\ndbgdvclst-dbgcol-luClntNm-vsbl=False\n")
                .arg(screen.width())
                .arg(screen.height()));
        delete f->window.data();
        f->window = new TfrmMain;
        QVERIFY(ShowAndWait(f->window, true));
        // (A window is placed by its frame.)
        QTRY_COMPARE(w().frameGeometry().topLeft(), QPoint(20, 30));
        QCOMPARE(w().size(), QSize(1200, 700));
        // The list's columns keep their order (the grid does not let them move), not their widths.
        TwudloDBGridColumns& columns = list().dbgDvc->Columns();
        QCOMPARE(columns[0].FieldName(), QStringLiteral("Dt"));
        QCOMPARE(columns.ColumnByFieldName(QStringLiteral("SN"))->Width(), 123);
        QVERIFY(!columns.ColumnByFieldName(QStringLiteral("luClntNm"))->Visible());
        for (QAction* item : list().miLstCols->actions())
            QCOMPARE(item->isChecked(), item->data().toString() != QLatin1String("luClntNm"));

        // Later activations leave the window as the user made it.
        w().setGeometry(40, 50, 1250, 680);
        LocalSettings().writeString(QStringLiteral("MainWindow"), QStringLiteral("frm-SzX"), QStringLiteral("900"));
        QWidget other;
        QVERIFY(ShowAndWait(&other, true));
        QApplication::setActiveWindow(f->window);
        QTRY_VERIFY(w().isActiveWindow());
        QCOMPARE(w().geometry(), QRect(40, 50, 1250, 680));
    }

    void renamedStatusRenamesItsButton()
    {
        DM->DB.exec(QStringLiteral("UPDATE DvcSts SET StsNm = 'Принят в работу' WHERE StsID = 1"));
        DM->tbDvcSts.Refresh();
        QToolButton* before = list().StatusButton(1);
        DM->RefreshStsViews(false);
        QCOMPARE(list().StatusButton(1), before);
        QCOMPARE(before->text(), QStringLiteral("Принят в работу"));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
