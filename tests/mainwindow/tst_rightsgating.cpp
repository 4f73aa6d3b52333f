// The user's rights on the main window as users meet them: the card of an issued repair locked
// and given back, the controls each right enables, the pages a right hides, and the branch and
// repairer restrictions of the lists.
#include "mainwindowfixture.h"

#include "documents/frm_prn.h"
#include "mainwindow/dialogs/frm_tmcsel.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbchecklistmemo.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlopagecontrol.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/statuses.h"
#include "core/dm/warehouse.h"
#include "core/statuscodes.h"
#include "core/valuehelpers.h"
#include "coreui/commands.h"
#include "mainwindow/card/moneypage.h"
#include "mainwindow/card/notificationspage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "mainwindow/rightsgate.h"

#include <QAction>
#include <QMetaProperty>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>

namespace {
// A line edit of the card's own class family that the lock's table does not name.
class TSubDBEdit : public TDBEdit {
    Q_OBJECT
public:
    using TDBEdit::TDBEdit;
};

// The lock state of every control of the card's class table, by object path.
struct LockState {
    QString path;
    bool locked;
};

bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }

// Whether a control of the card's table is locked now (readOnly true, or its own Enabled false).
bool lockedNow(QWidget* w, TControlAvialable_Property kind)
{
    if (kind == TControlAvialable_Property::capEnabled)
        return !ownEnabled(w);
    return w->property("readOnly").toBool();
}

const TControlAvialable_Class* tableRow(const QWidget* w)
{
    for (const TControlAvialable_Class& c : TRepairCard::CardLockClasses())
        if (c.className == w->metaObject()->className())
            return &c;
    return nullptr;
}

// The card's controls of the table, outside the excluded ones and outside locked controls'
// children, as the lock walks them.
QList<QWidget*> tableControls(QWidget* parent, const QList<QWidget*>& excluded)
{
    QList<QWidget*> found;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || excluded.contains(w))
            continue;
        if (tableRow(w))
            found << w;
        else
            found << tableControls(w, excluded);
    }
    return found;
}
}  // namespace

class TestRightsGating : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // The parts of the program whose commands are gated, as they register them.
    std::unique_ptr<QObject> modules;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TRepairListPage& list() { return f->list(); }

    static TUsrPrm rightsOf(const QList<int>& rights)
    {
        TUsrPrm prm(UserRightsByteCount);
        for (int r : rights)
            prm.SetPrm(r, true);
        return prm;
    }
    // Every right but those given.
    static QList<int> allBut(const QList<int>& missing)
    {
        QList<int> rights;
        for (int r = 0; r < UserRightCount; ++r)
            if (!missing.contains(r))
                rights << r;
        return rights;
    }
    // Every right but the restrictions of the lists to the own branch and repairs.
    static QList<int> everyday(const QList<int>& missing = {})
    {
        return allBut(QList<int>{Rights::OwnBranchOnly, Rights::OwnRepairsOnly} + missing);
    }
    int addUser(const QString& name, const QList<int>& rights, const QVariant& subDiv = 1)
    {
        const int key = f->addUser(name, rightsOf(rights).AsHex(), QStringLiteral("Pw-12345"));
        db::Statement update(DM->DB, QStringLiteral("UPDATE Usr SET SubDiv = :pSubDiv WHERE UsrID = :pID"));
        update.bind(QStringLiteral("pSubDiv"), subDiv);
        update.bind(QStringLiteral("pID"), key);
        update.execute();
        DM->tbUsr.Refresh();
        return key;
    }
    bool startAs(const QString& name, const QList<int>& rights, const QVariant& subDiv = 1)
    {
        addUser(name, rights, subDiv);
        return f->startSession(name, QStringLiteral("Pw-12345"));
    }
    void logOutAndIn(const QString& name)
    {
        Startup::LoginDlg = [this, name] { return f->loginAs(name, QStringLiteral("Pw-12345")); };
        QTest::mouseClick(w().btLogOut, Qt::LeftButton);
        QCOMPARE(CurrentUserName, name);
    }
    bool openRepair(const QString& number) { return DM->qrDvc.Locate(QStringLiteral("N"), number) && w().SelectPage(1); }
    QList<QWidget*> cardExclusions()
    {
        QList<QWidget*> excluded{card().btOk, card().btCancel};
        if (QWidget* link = card().findChild<QWidget*>(QStringLiteral("lcbLnk")))
            excluded << link;
        return excluded;
    }
    QList<LockState> cardLockStates()
    {
        QList<LockState> states;
        for (QWidget* control : tableControls(&card(), cardExclusions()))
            states << LockState{control->objectName() + QLatin1Char('/') + control->metaObject()->className(),
                                lockedNow(control, tableRow(control)->property)};
        return states;
    }

private slots:
    void init()
    {
        modules = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        f->answer = mrYes;
        // The gated commands are registered here with the rights their modules declare (a
        // command no module registered stays disabled): only the rights decide.
        const std::pair<const char*, int> commands[] = {{"btEdRpt", Rights::ReportDesigner},
                                                        {"tbCfg", Rights::Settings},
                                                        {"miUsrs", Rights::UsersBook},
                                                        {"miSth", Rights::WarehousesBook},
                                                        {"miClnt", Rights::ClientsBook}};
        for (const auto& [name, right] : commands)
            Commands().Register(QLatin1String(name), {[] {}, {}, right, QKeySequence()}, modules.get());
        Commands().Provide(
            Services::PickFromBook, [](const TCardBookRequest&) { return QVariant(); }, modules.get());
    }
    void cleanup()
    {
        modules.reset();
        f.reset();
    }

    // ---- the lock of an issued repair

    void issuedRepairLocksTheCard_data()
    {
        QTest::addColumn<bool>("right40");
        QTest::addColumn<QString>("repair");
        QTest::addColumn<bool>("locks");
        QTest::newRow("right 40, issued") << true << "R4" << true;
        QTest::newRow("without right 40, issued") << false << "R4" << false;
        QTest::newRow("right 40, status 5") << true << "R3" << false;
    }
    void issuedRepairLocksTheCard()
    {
        QFETCH(bool, right40);
        QFETCH(QString, repair);
        QFETCH(bool, locks);
        QVERIFY(startAs(QStringLiteral("Мастер"), right40 ? everyday() : everyday({Rights::NoEditOfIssuedRepair})));
        // What the lock must leave alone: the money link, a subclass of a listed class, and a
        // field that was read-only before.
        auto* link = new TwudloDBLookupEdit(card().tsDvcCsh);
        link->setObjectName(QStringLiteral("lcbLnk"));
        auto* sub = new TSubDBEdit(card().tsOther);
        sub->setObjectName(QStringLiteral("edSub"));
        card().mFDmg->setReadOnly(true);

        const QList<LockState> before = cardLockStates();
        QVERIFY(before.size() > 20);
        QVERIFY(openRepair(repair));
        QCOMPARE(card().ControlsHaveAvailability(), locks);
        const QList<QWidget*> controls = tableControls(&card(), cardExclusions());
        for (QWidget* control : controls) {
            if (locks)
                QVERIFY2(lockedNow(control, tableRow(control)->property), qPrintable(control->objectName()));
        }
        if (!locks) {
            QVERIFY(!card().edN->ReadOnly());
            QVERIFY(!card().lcbDvcTp->ReadOnly());
            QVERIFY(!card().mDmg->isReadOnly());
            QVERIFY(card().btClntFind->isEnabled());
        }
        QVERIFY(card().btOk->isEnabled());
        QVERIFY(card().btCancel->isEnabled());
        QVERIFY(!link->ReadOnly());
        QVERIFY(!sub->isReadOnly());
        QVERIFY(card().mFDmg->isReadOnly());

        // Leaving gives every control back as it was.
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        const QList<LockState> after = cardLockStates();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).path, before.at(i).path);
            QVERIFY2(after.at(i).locked == before.at(i).locked, qPrintable(before.at(i).path));
        }
        QVERIFY(card().mFDmg->isReadOnly());
        QVERIFY(!card().ControlsHaveAvailability());
    }

    void issuedStatusLocksTheOpenCard()
    {
        QVERIFY(startAs(QStringLiteral("Мастер"), {Rights::NoEditOfIssuedRepair, Rights::AddStatus, Rights::ClientsBook}));
        QVERIFY(openRepair(QStringLiteral("R3")));
        QVERIFY(!card().edN->ReadOnly());
        // The status Issued is added on the open card.
        TDataSet& history = DM->qrDvcStsHst;
        history.Append();
        history.FieldByName(QStringLiteral("Sts")).SetValue(StatusIssued);
        history.Post();
        QCOMPARE(NvlInt(DM->qrDvc.FieldByName(QStringLiteral("LSts")).Value()), int(StatusIssued));
        QVERIFY(card().edN->ReadOnly());
        QVERIFY(!card().btClntFind->isEnabled());
        QVERIFY(card().ControlsHaveAvailability());
        // A locked control that a re-created part unlocks makes the next evaluation lock anew.
        card().edN->setReadOnly(false);
        QVERIFY(!card().ControlsHaveAvailability());
        card().ApplyCardReadOnly();
        QVERIFY(card().edN->ReadOnly());
        QVERIFY(card().ControlsHaveAvailability());
    }

    // ---- the controls each right enables

    void controlFollowsItsRight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("enabledWithRight");
        const std::tuple<const char*, int, bool> rows[] = {
            // commands, by the rights registered with them
            {"btEdRpt", 2, true},
            {"miUsrs", 0, true},
            {"tbCfg", 8, true},
            {"miSth", 21, true},
            {"miClnt", 43, true},
            // step 1
            {"edN", 9, true},
            {"deDt", 9, true},
            {"dbmPNts", 23, true},
            {"btAddWrk", 10, true},
            {"btEdtWrk", 11, true},
            {"btDelWrk", 12, true},
            {"btAddSts", 13, true},
            {"btEdtSts", 14, true},
            {"btDelSts", 15, true},
            // step 10
            {"btAddTMC", 32, true},
            {"btEdtTMC", 33, true},
            {"btDelTMC", 34, true},
            {"lcbMstr", 35, true},
            {"lcbSubDiv", 41, false},
            // step 14
            {"leClntNm", 43, true},
            {"leClntAdr", 43, true},
            {"leClntTel", 43, true},
            {"leClntEml", 43, true},
            {"btClntFind", 43, true},
            {"btClntFromHB", 43, true},
        };
        for (const auto& [name, right, enabledWithRight] : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1 with %2").arg(QLatin1String(name)).arg(right)))
                << QString::fromLatin1(name) << right << enabledWithRight;
        }
    }
    void controlFollowsItsRight()
    {
        QFETCH(QString, name);
        QFETCH(int, right);
        QFETCH(bool, enabledWithRight);
        QVERIFY(startAs(QStringLiteral("Мастер"), {}));
        auto enabled = [&]() -> bool {
            if (QAction* item = w().findChild<QAction*>(name))
                return item->isEnabled();
            QWidget* control = w().findChild<QWidget*>(name);
            return control && ownEnabled(control);
        };
        QVERIFY(w().findChild<QAction*>(name) || w().findChild<QWidget*>(name));
        for (bool held : {true, false}) {
            // Only that right, or every other right.
            CurrentUserRights->FromHex(rightsOf(held ? QList<int>{right} : allBut({right})).AsHex());
            w().ApplyUserRights(false);
            QCOMPARE(enabled(), held == enabledWithRight);
        }
    }

    void captionNamesTheUser()
    {
        QVERIFY(startAs(QStringLiteral("Петров-2"), {}));
        QCOMPARE(w().windowTitle(), QCoreApplication::applicationName() + QStringLiteral(" - [Петров-2]"));
    }

    void performerColumnFollowsRight30()
    {
        QVERIFY(startAs(QStringLiteral("Мастер"), everyday({Rights::WorkPerformer})));
        TwudloDBGrid& grid = *card().tsWrk->dbgDvcWrk;
        TwudloColumn* performer = grid.Columns().ColumnByFieldName(QStringLiteral("luPrfm"));
        QVERIFY(performer);
        QVERIFY(performer->ReadOnly());
        QCOMPARE(performer->FontColor(), grid.palette().color(QPalette::Disabled, QPalette::Text));
        CurrentUserRights->FromHex(rightsOf(everyday()).AsHex());
        w().ApplyUserRights(false);
        QVERIFY(!performer->ReadOnly());
        QVERIFY(!performer->FontColor().isValid());  // the grid's own text colour
        // The other columns keep the grid's colour all along.
        QVERIFY(!grid.Columns().ColumnByFieldName(QStringLiteral("Prc"))->FontColor().isValid());
    }

    // The windows of their own are found by name once they exist: a target whose window is not
    // there yet is listed, and taken off the list once the window is built (in the program the
    // print dialog is built at start with the others, so nothing is missing).
    void windowsOfTheirOwnFollowTheRights()
    {
        TfrmTMCSel selection;
        QVERIFY(startAs(QStringLiteral("Мастер"), {}));
        QCOMPARE(w().MissingRightsTargets(), QStringList({"frmPrn.seCps"}));

        TfrmPrn prn;
        QSpinBox* copies = prn.seCps;
        TwudloColumn& purchase = *selection.dbgTMCLst->Columns().ColumnByFieldName(QStringLiteral("PrcIn"));
        // The user filters' editor exists with the list.
        QVERIFY(frmExtFltrCfg);
        const QList<QWidget*> filterControls{frmExtFltrCfg->lcbSubDiv, frmExtFltrCfg->btSubDiv_Clear,
                                             static_cast<QWidget*>(frmExtFltrCfg->clmMstr)};

        struct Case {
            QList<int> rights;
            bool copies, purchaseShown, branch, masters;
        };
        const Case cases[] = {
            {{}, false, true, true, true},
            {{Rights::PrintCopies, Rights::HidePurchasePrices, Rights::OwnBranchOnly, Rights::OwnRepairsOnly},
             true,
             false,
             false,
             false},
            {{Rights::OwnBranchOnly}, false, true, false, true},
        };
        for (const Case& c : cases) {
            CurrentUserRights->FromHex(rightsOf(c.rights).AsHex());
            w().ApplyUserRights(false);
            QVERIFY(w().MissingRightsTargets().isEmpty());
            QCOMPARE(copies->isEnabled(), c.copies);
            QCOMPARE(purchase.Visible(), c.purchaseShown);
            // (the editor's options panel is disabled while it shows no filter row)
            QCOMPARE(filterControls.at(0)->isEnabledTo(frmExtFltrCfg->pnlCfg), c.branch);
            QCOMPARE(filterControls.at(1)->isEnabledTo(frmExtFltrCfg->pnlCfg), c.branch);
            QCOMPARE(filterControls.at(2)->isEnabledTo(frmExtFltrCfg->pnlCfg), c.masters);
        }
    }

    // ---- pages a right hides

    void hiddenPageGivesWayAtLogin_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("notifications") << "tsNtf" << int(Rights::ViewNotifications) << "tsDvcLst";
        QTest::newRow("money") << "tsCsh" << int(Rights::ViewMoney) << "tsDvcLst";
        QTest::newRow("warehouse") << "tsTMC" << int(Rights::ViewWarehouse) << "tsDvcLst";
    }
    void hiddenPageGivesWayAtLogin()
    {
        QFETCH(QString, page);
        QFETCH(int, right);
        QFETCH(QString, shownAfter);
        QVERIFY(startAs(QStringLiteral("Мастер"), everyday()));
        addUser(QStringLiteral("Без права"), everyday({right}));
        QVERIFY(w().SelectPage(page));
        QCOMPARE(w().ActivePage()->Name(), page);
        logOutAndIn(QStringLiteral("Без права"));
        QCOMPARE(w().ActivePage()->Name(), shownAfter);
        QVERIFY(!w().PageAvailable(page));
        QVERIFY(!w().SelectPage(page));
        // Back to a user holding it: the tab again.
        logOutAndIn(QStringLiteral("Мастер"));
        QVERIFY(w().PageAvailable(page));
    }

    void cardSubPagesFollowTheirRights_data()
    {
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<int>("right");
        QTest::newRow("notifications") << "tsDvcNtf" << int(Rights::ViewNotifications);
        QTest::newRow("money") << "tsDvcCsh" << int(Rights::ViewMoney);
    }
    void cardSubPagesFollowTheirRights()
    {
        QFETCH(QString, subPage);
        QFETCH(int, right);
        QVERIFY(startAs(QStringLiteral("Мастер"), everyday()));
        addUser(QStringLiteral("Без права"), everyday({right}));
        QVERIFY(openRepair(QStringLiteral("R1")));
        auto* sub = card().findChild<QWidget*>(subPage);
        QVERIFY(sub);
        card().pcDvc->SetActivePage(sub);
        QCOMPARE(card().pcDvc->currentWidget(), sub);
        logOutAndIn(QStringLiteral("Без права"));
        // A new user leaves the card for the list; the card's sub-page gave way to its first.
        QCOMPARE(w().ActivePage()->Name(), QStringLiteral("tsDvcLst"));
        QCOMPARE(card().pcDvc->currentWidget(), static_cast<QWidget*>(card().tsOther));
        QVERIFY(!card().pcDvc->isTabVisible(card().pcDvc->indexOf(sub)));
    }

    // The card opens with its tabs side by side: no gap where the hidden one would be.
    void hiddenCardSubPageLeavesNoGap_data()
    {
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<int>("right");
        QTest::newRow("notifications") << "tsDvcNtf" << int(Rights::ViewNotifications);
        QTest::newRow("money") << "tsDvcCsh" << int(Rights::ViewMoney);
    }
    void hiddenCardSubPageLeavesNoGap()
    {
        QFETCH(QString, subPage);
        QFETCH(int, right);
        // A user with every tab, then one without this one: the rights are applied while the
        // card is out of sight.
        QVERIFY(startAs(QStringLiteral("Мастер"), everyday()));
        addUser(QStringLiteral("Без права"), everyday({right}));
        QVERIFY(openRepair(QStringLiteral("R1")));
        logOutAndIn(QStringLiteral("Без права"));
        QVERIFY(openRepair(QStringLiteral("R1")));
        QTabBar* bar = card().pcDvc->tabBar();
        QVERIFY(bar->isVisible());
        int previous = -1;
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            if (previous >= 0)
                QCOMPARE(bar->tabRect(i).left(), bar->tabRect(previous).right() + 1);
            previous = i;
        }
    }

    // Without the right, the card's sub-page is out of reach of the keyboard too: Ctrl+Tab and the
    // arrows on the tabs go round every other page and never to it.
    void hiddenCardSubPageUnreachableByKeys_data()
    {
        QTest::addColumn<QString>("subPage");
        QTest::addColumn<int>("right");
        QTest::newRow("notifications") << "tsDvcNtf" << int(Rights::ViewNotifications);
        QTest::newRow("money") << "tsDvcCsh" << int(Rights::ViewMoney);
    }
    void hiddenCardSubPageUnreachableByKeys()
    {
        QFETCH(QString, subPage);
        QFETCH(int, right);
        QVERIFY(startAs(QStringLiteral("Без права"), everyday({right})));
        QVERIFY(openRepair(QStringLiteral("R1")));
        TwudloPageControl& pages = *card().pcDvc;
        auto* hidden = card().findChild<QWidget*>(subPage);
        QVERIFY(hidden);
        QVERIFY(!pages.isTabVisible(pages.indexOf(hidden)));
        QSet<QWidget*> visited;
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
            for (int i = 0; i < 2 * pages.count(); ++i) {
                pages.tabBar()->setFocus();
                QTest::keyClick(pages.tabBar(), modifiers.testFlag(Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
                visited << pages.currentWidget();
                QVERIFY(pages.currentWidget() != hidden);
            }
        }
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left}) {
            for (int i = 0; i < pages.count(); ++i) {
                pages.tabBar()->setFocus();
                QTest::keyClick(pages.tabBar(), key);
                visited << pages.currentWidget();
                QVERIFY(pages.currentWidget() != hidden);
            }
        }
        int shown = 0;
        for (int i = 0; i < pages.count(); ++i)
            shown += pages.isTabVisible(i) && pages.isTabEnabled(i) ? 1 : 0;
        QCOMPARE(int(visited.size()), shown);  // every other page was reached
    }

    // ---- branch and repairer restrictions of the lists

    void restrictions_data()
    {
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<QVariant>("userBranch");
        QTest::addColumn<bool>("userKnown");
        QTest::addColumn<QString>("subDiv");
        QTest::addColumn<bool>("masterIsUser");
        QTest::addColumn<QStringList>("repairs");
        QTest::addColumn<QStringList>("documents");
        const QStringList all{"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"};
        QTest::newRow("41, branch 2") << QList<int>{41} << QVariant(2) << true << "2" << false << QStringList{"R2", "R5"}
                                      << QStringList{"D2", "D3"};
        QTest::newRow("41, no branch") << QList<int>{41} << QVariant() << true << "%" << false << all
                                       << QStringList{"D1", "D2", "D3"};
        QTest::newRow("41, unknown user") << QList<int>{41} << QVariant(2) << false << "%" << false << all
                                          << QStringList{"D1", "D2", "D3"};
        QTest::newRow("without 41") << QList<int>{} << QVariant(2) << true << "%" << false << all
                                    << QStringList{"D1", "D2", "D3"};
        QTest::newRow("42") << QList<int>{42} << QVariant(1) << true << "%" << true << QStringList{"R3"}
                            << QStringList{"D2", "D3"};
    }
    void restrictions()
    {
        QFETCH(QList<int>, rights);
        QFETCH(QVariant, userBranch);
        QFETCH(bool, userKnown);
        QFETCH(QString, subDiv);
        QFETCH(bool, masterIsUser);
        QFETCH(QStringList, repairs);
        QFETCH(QStringList, documents);
        QVERIFY(startAs(QStringLiteral("Мастер"), everyday()));
        db::Database& db = DM->DB;
        db.exec(QStringLiteral("INSERT INTO SubDiv (Nm) VALUES ('Второй')"));
        const int branch2 = int(db.lastInsertId());
        QCOMPARE(branch2, 2);
        const int user = addUser(QStringLiteral("Филиал"), rights, userBranch);
        // R2 and R5 belong to branch 2; R3 is the user's own repair.
        db.exec(QStringLiteral("UPDATE Dvc SET SubDiv = 2 WHERE N IN ('R2', 'R5')"));
        db::Statement own(db, QStringLiteral("UPDATE Dvc SET Mstr = :pMstr WHERE N = 'R3'"));
        own.bind(QStringLiteral("pMstr"), user);
        own.execute();
        // Documents: D1 of R1 (branch 1), D2 of no repair, D3 of R3 (branch 1, the user's) or
        // of R5 (branch 2).
        const QString docs = QStringLiteral("INSERT INTO TMCDoc (Dt, N, Dvc) VALUES "
                                            "('2024-06-01 00:00:00', 'D1', (SELECT DvcID FROM Dvc WHERE N = 'R1')), "
                                            "('2024-06-02 00:00:00', 'D2', NULL), "
                                            "('2024-06-03 00:00:00', 'D3', (SELECT DvcID FROM Dvc WHERE N = :pN))");
        db::Statement insert(db, docs);
        insert.bind(QStringLiteral("pN"), masterIsUser ? QStringLiteral("R3") : QStringLiteral("R5"));
        insert.execute();
        DM->qrTMCDocLst.Open();
        DM->qrTMCDoc_Dvc.Open();
        if (!userKnown) {
            // The user is gone from the users' table by the time the rights apply.
            logOutAndIn(QStringLiteral("Филиал"));
            db.exec(QStringLiteral("DELETE FROM Usr WHERE UsrNm = 'Филиал'"));
            DM->tbUsr.Refresh();
            w().ApplyUserRights(false);
        } else {
            logOutAndIn(QStringLiteral("Филиал"));
        }

        const QString master = masterIsUser ? QString::number(user) : QStringLiteral("%");
        for (TDataSet* query : std::initializer_list<TDataSet*>{&DM->qrDvc, &DM->qrTMCDocLst, &DM->qrTMCDoc_Dvc}) {
            auto* q = static_cast<TQuery*>(query);
            QCOMPARE(q->ParamByName(QStringLiteral("pSubDiv")).Value.toString(), subDiv);
            QCOMPARE(q->ParamByName(QStringLiteral("pMstr")).Value.toString(), master);
        }
        QCOMPARE(f->listedSorted(), repairs);
        QStringList listedDocs;
        TDataSet& docList = DM->qrTMCDocLst;
        for (int row = 0; row < docList.RecordCount(); ++row)
            listedDocs << docList.RowValue(row, docList.FieldByName(QStringLiteral("N"))).toString();
        listedDocs.sort();
        QCOMPARE(listedDocs, documents);
    }
};

QTEST_MAIN(TestRightsGating)
#include "tst_rightsgating.moc"
