// The analogues window as a user drives it: the analogue-only switch and the buttons it rules,
// the call-back kinds (switch, changes, closing with or without a reason), removing an analogue
// after the question, an item that is gone, the window's own modal opening refused, and the
// goods selection narrowing its list to the group while the switch is down.
#include "core/warehousefixture.h"
#include "widgetwait.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/analogues.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "platform/errors.h"
#include "refbooks/analogues/frm_cmptbpart.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

// What the window told its caller.
struct Told {
    // Stays -1 only until the recorder fills it; the recorder sets it on every call.
    int kind = -1;
    // Filled only for a filter switch whose argument is not null; a switch with a null argument
    // leaves it and name empty.
    QVariant group;  // kind 1, switch down
    QString name;
    // Set from every call, so a switch reported with a null argument can be told apart from one
    // with an empty group.
    bool nullArgument = true;
    // Kept as a pointer and only compared, never dereferenced.
    const void* reason = nullptr;  // kind 0
    TAnalogueChanges changes;  // kind 2
};

// Three goods, A and B with articles and C without, and an analogues window handed to
// ProvideAnalogues, so the free functions used below, such as HideAnalogues, act on this same
// window.
class AnalogueFixture : public WarehouseFixture {
public:
    AnalogueFixture()
    {
        a = addGoods(QStringLiteral("A"), QStringLiteral("art-A"));
        b = addGoods(QStringLiteral("B"), QStringLiteral("art-B"));
        c = addGoods(QStringLiteral("C"));
        window = new TfrmCmptbPart;
        ProvideAnalogues(*window);
    }
    // The QPointer is null if the window was already deleted, and deleting null does nothing.
    ~AnalogueFixture() { delete window.data(); }

    // Each call appends one Told to told, in call order, so the tests can check both how many
    // calls came and what each one carried.
    TCmptbPartCallBack recorder()
    {
        return [this](int kind, const void* argument) {
            Told t;
            t.kind = kind;
            t.nullArgument = argument == nullptr;
            if (kind == AnalogueWindowClosed)
                t.reason = argument;
            // Each argument is cast only for the kind that carries that type, so an argument of
            // another kind is never read as the wrong struct.
            if (kind == AnalogueFilterSwitched && argument) {
                t.group = static_cast<const TAnalogueFilter*>(argument)->group;
                t.name = static_cast<const TAnalogueFilter*>(argument)->itemName;
            }
            if (kind == AnaloguesChanged && argument)
                t.changes = *static_cast<const TAnalogueChanges*>(argument);
            told << t;
        };
    }
    // The tool button the toolbar made for the action; it is null if the action has no widget
    // there.
    QAbstractButton* button(QAction* action) { return qobject_cast<QAbstractButton*>(window->tlb->widgetForAction(action)); }
    // Clicks only a visible button, so a hidden button fails the test rather than being clicked
    // where the user could not.
    void click(QAction* action)
    {
        QAbstractButton* b = button(action);
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Null when the goods belong to no analogue group, as removingAsksFirst checks with
    // IsNullValue.
    QVariant groupOf(int goods) { return scalar("SELECT Cmptb FROM TMC WHERE TMCID = :pK", {{QStringLiteral("pK"), goods}}); }

    int a = 0, b = 0, c = 0;
    QPointer<TfrmCmptbPart> window;
    QList<Told> told;
};

}  // namespace

class TestCmptbPart : public QObject {
    Q_OBJECT

private slots:
    // A starts with no analogues, so the switch is disabled; adding B puts A and B in one group
    // and enables it; down, it disables Add and Delete and reports the group and A's name; up, it
    // reports a null argument.
    void theSwitchRulesTheButtons()
    {
        AnalogueFixture f;
        TfrmCmptbPart& w = *f.window;
        w.ShowAnaloguesModeless(f.recorder(), f.a, true);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.isModal());
        QCOMPARE(w.lbPrtNm->text(), QStringLiteral(" Аналоги для: \"A\""));
        QVERIFY(f.button(w.tbFltr)->isVisible());
        QVERIFY(!w.tbFltr->isEnabled());  // no group yet
        QVERIFY(w.tbAdd->isEnabled() && w.tbDel->isEnabled());

        w.AddAnalogue(f.b);  // as the goods book hands it over
        // One row, B, since the list leaves out the item it is shown for.
        QCOMPARE(DMAnalogues->qrCmptb_Lst.RecordCount(), 1);
        QVERIFY(w.tbFltr->isEnabled());
        const QVariant group = f.groupOf(f.a);
        QCOMPARE(f.groupOf(f.b), group);

        // The switch's first call-back; AddAnalogue alone told the recorder nothing.
        f.click(w.tbFltr);
        QVERIFY(w.IsAnalogueFilterOn());
        QVERIFY(!w.tbAdd->isEnabled() && !w.tbDel->isEnabled());
        QCOMPARE(f.told.size(), 1);
        QCOMPARE(f.told[0].kind, int(AnalogueFilterSwitched));
        QCOMPARE(f.told[0].group, group);
        QCOMPARE(f.told[0].name, QStringLiteral("A"));

        f.click(w.tbFltr);
        QVERIFY(w.tbAdd->isEnabled() && w.tbDel->isEnabled());
        QCOMPARE(f.told.size(), 2);
        QCOMPARE(f.told[1].kind, int(AnalogueFilterSwitched));
        QVERIFY(f.told[1].nullArgument);
        w.close();
    }

    // The answer given to the removal question, and whether B then leaves A's group.
    void removingAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes") << int(mrYes) << true;
        QTest::newRow("no") << int(mrNo) << false;
    }

    void removingAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        AnalogueFixture f;
        TfrmCmptbPart& w = *f.window;
        // The group is made before the window opens, so its list holds B when Delete is clicked.
        QVERIFY(f.dm->AddAnalogue(f.a, f.b));
        w.ShowAnaloguesModeless(f.recorder(), f.a, true);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Set after opening and with earlier prompts cleared, so the removal question is the only
        // prompt counted.
        f.answer = TModalResult(answer);
        f.prompts.clear();
        f.click(w.tbDel);
        QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Удалить <B> ?")});
        // A and B both lose the group when B is removed, since B was A's only analogue.
        QCOMPARE(IsNullValue(f.groupOf(f.a)), removed);
        QCOMPARE(IsNullValue(f.groupOf(f.b)), removed);
        QCOMPARE(DMAnalogues->qrCmptb_Lst.IsEmpty(), removed);
        // With no analogue left, the switch has no group to narrow to.
        QCOMPARE(w.tbFltr->isEnabled(), !removed);
        if (removed) {
            QCOMPARE(f.told.size(), 1);
            QCOMPARE(f.told[0].kind, int(AnaloguesChanged));
            QVERIFY(f.told[0].changes.analoguesChanged);
            QVERIFY(!f.told[0].changes.goodsBookModified);
        } else {
            QVERIFY(f.told.isEmpty());
        }
        w.close();
    }

    // The user's close passes no reason; a caller's close passes its own, also when the
    // window is not shown (a call-back kept from an earlier opening).
    void closingTellsTheReason()
    {
        AnalogueFixture f;
        TfrmCmptbPart& w = *f.window;
        // Its address serves only as a reason the recorder compares by identity.
        static const char marker = 0;
        w.ShowAnaloguesModeless(f.recorder(), f.a, true);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(f.told.size(), 1);
        QCOMPARE(f.told[0].kind, int(AnalogueWindowClosed));
        QCOMPARE(f.told[0].reason, nullptr);
        QVERIFY(!DMAnalogues->qrCmptb_Lst.Active());

        w.ShowAnaloguesModeless(f.recorder(), f.b, true);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HideAnalogues(&marker);
        QVERIFY(!w.isVisible());
        QCOMPARE(f.told.size(), 2);
        QCOMPARE(f.told[1].reason, &marker);

        // HideAnalogues on the window that is already hidden still reports a close with the
        // reason.
        HideAnalogues(&marker);
        QCOMPARE(f.told.size(), 3);
        QCOMPARE(f.told[2].reason, &marker);
        // A Null goods key closes instead of opening.
        w.ShowAnaloguesModeless(f.recorder(), QVariant(), true);
        QVERIFY(!w.isVisible());
    }

    void goneGoodsAndOwnModalRefused()
    {
        AnalogueFixture f;
        TfrmCmptbPart& w = *f.window;
        // No goods have this key: the label shows dashes and the list stays empty.
        w.ShowAnaloguesModeless(f.recorder(), 99999, true);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.lbPrtNm->text(), QStringLiteral("Аналоги для:  ---"));
        QVERIFY(DMAnalogues->qrCmptb_Lst.IsEmpty());
        QVERIFY(!w.tbFltr->isEnabled());
        w.close();
        // The window refuses to run modally by throwing EAppError, and the message is compared
        // exactly as the window words it.
        QString refused;
        try {
            w.exec();
        } catch (const EAppError& e) {
            refused = e.message();
        }
        QCOMPARE(refused, QStringLiteral("TfrmCmptbPart.ShowModal not implemetted"));
        QVERIFY(!w.isVisible());
    }

    // In the goods selection the switch narrows the list to the group and back; closing the
    // selection closes the analogues window, with a reason, so the list is not searched again.
    void goodsSelectionFollowsTheSwitch()
    {
        AnalogueFixture f;
        QVERIFY(f.dm->AddAnalogue(f.a, f.b));
        // A receipt for each of the three goods in the main warehouse, so the selection lists all
        // three.
        const int receipt = f.addDocument(f.mainSth, QVariant());
        for (int goods : {f.a, f.b, f.c})
            f.addRow(receipt, goods, 2, 10);
        TfrmTMCSel selection;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        bool checked = false;
        // SelectTMC blocks in its own event loop, so the steps run from a zero timer fired inside
        // that loop.
        QTimer::singleShot(0, &selection, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&selection));
            TDataSet& list = selection.qrAvlTMC;
            QCOMPARE(list.RecordCount(), 3);
            QVERIFY(list.Locate(QStringLiteral("TMCID"), f.a));
            TwudloRxDBGrid& grid = *selection.dbgTMCLst;
            const TwudloColumn* column = grid.Columns().ColumnByFieldName(QStringLiteral("Cmptb"));
            // Pins the Cmptb column's position as the selection grid lays it out.
            QCOMPARE(column->Index(), 7);
            // The data column is mapped to its view column, and clicking the cell's centre opens
            // the analogues window for the current row, A.
            const QModelIndex cell = grid.model()->index(list.CurrentRow(), grid.viewColumnOf(*column));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            TfrmCmptbPart& w = *f.window;
            QVERIFY(w.isVisible());
            QVERIFY(!w.isModal());
            QVERIFY(w.tbFltr->isEnabled());

            f.click(w.tbFltr);
            QStringList names;
            // Names are sorted because the order of the narrowed list is not checked.
            for (int row = 0; row < list.RecordCount(); ++row)
                names << list.RowValue(row, list.FieldByName(QStringLiteral("TMCNm"))).toString();
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
            QVERIFY(selection.gbTMCLst->title().startsWith(QStringLiteral("Аналоги для \"A\", ")));
            QVERIFY(!selection.lcbTMC->isEnabled());

            f.click(w.tbFltr);
            QCOMPARE(list.RecordCount(), 3);
            QVERIFY(selection.lcbTMC->isEnabled());

            // The switch is left down when the selection is cancelled, so closing it must also
            // turn the switch up, as checked after SelectTMC returns.
            f.click(w.tbFltr);
            QCOMPARE(list.RecordCount(), 2);
            checked = true;
            QTest::mouseClick(selection.btCancel, Qt::LeftButton);
        });
        // Returns only after Cancel, and checked shows that the timer's steps ran to their end.
        selection.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
        QVERIFY(checked);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.window->IsAnalogueFilterOn());
    }

    // With the list narrowed to A's group, the analogue icon of another row (or of A again)
    // loads that item with the switch up, and the selection widens its list back.
    void anotherItemWidensTheSelectionAgain_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::newRow("another row") << "B";
        QTest::newRow("the same row") << "A";
    }
    void anotherItemWidensTheSelectionAgain()
    {
        QFETCH(QString, clicked);
        AnalogueFixture f;
        QVERIFY(f.dm->AddAnalogue(f.a, f.b));
        const int receipt = f.addDocument(f.mainSth, QVariant());
        for (int goods : {f.a, f.b, f.c})
            f.addRow(receipt, goods, 2, 10);
        TfrmTMCSel selection;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        bool checked = false;
        QTimer::singleShot(0, &selection, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&selection));
            TDataSet& list = selection.qrAvlTMC;
            TwudloRxDBGrid& grid = *selection.dbgTMCLst;
            const TwudloColumn* column = grid.Columns().ColumnByFieldName(QStringLiteral("Cmptb"));
            const auto clickIcon = [&](const QString& name) {
                QVERIFY(list.Locate(QStringLiteral("TMCNm"), name));
                const QModelIndex cell = grid.model()->index(list.CurrentRow(), grid.viewColumnOf(*column));
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            };
            clickIcon(QStringLiteral("A"));
            TfrmCmptbPart& w = *f.window;
            QVERIFY(w.isVisible());
            f.click(w.tbFltr);
            QCOMPARE(list.RecordCount(), 2);
            QVERIFY(!selection.lcbTMC->isEnabled());

            // Another row's icon, or A's again, loads that item into the already open window with
            // the switch up.
            clickIcon(clicked);
            QVERIFY(w.isVisible());
            QVERIFY(!w.IsAnalogueFilterOn());
            QCOMPARE(list.RecordCount(), 3);
            QVERIFY(selection.lcbTMC->isEnabled());
            QVERIFY(!selection.gbTMCLst->title().startsWith(QStringLiteral("Аналоги для")));
            checked = true;
            QTest::mouseClick(selection.btCancel, Qt::LeftButton);
        });
        selection.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
        QVERIFY(checked);
    }

    // The shop's analogues window with its switch down: the goods selection opens on all goods,
    // not on the shop's group, and the shop is told its window closed.
    void goodsSelectionOpensWideOverTheShopsWindow()
    {
        AnalogueFixture f;
        QVERIFY(f.dm->AddAnalogue(f.a, f.b));
        const int receipt = f.addDocument(f.mainSth, QVariant());
        for (int goods : {f.a, f.b, f.c})
            f.addRow(receipt, goods, 2, 10);
        // The shop's window is opened and its switch put down before the selection exists.
        f.window->ShowAnaloguesModeless(f.recorder(), f.a, true);
        QVERIFY(QTest::qWaitForWindowExposed(f.window.data()));
        f.click(f.window->tbFltr);
        QVERIFY(f.window->IsAnalogueFilterOn());
        TfrmTMCSel selection;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        bool checked = false;
        QTimer::singleShot(0, &selection, [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&selection));
            QVERIFY(!f.window->isVisible());
            QCOMPARE(selection.qrAvlTMC.RecordCount(), 3);
            QVERIFY(selection.lcbTMC->isEnabled());
            checked = true;
            QTest::mouseClick(selection.btCancel, Qt::LeftButton);
        });
        selection.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
        QVERIFY(checked);
        // The close is the last thing the shop is told, however many call-backs came before it.
        QVERIFY(!f.told.isEmpty());
        QCOMPARE(f.told.constLast().kind, int(AnalogueWindowClosed));
    }
};

QTEST_MAIN(TestCmptbPart)
#include "tst_cmptbpart.moc"
