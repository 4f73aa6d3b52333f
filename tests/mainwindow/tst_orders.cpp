// Orders on the repair list and on the orders page: the selected repairs put into a new or the
// chosen order and taken out again, the order filter, the buttons' states and hints, a new
// status for every repair of the order, deleting an order, and editing orders on their page.
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dm/orders.h"
#include "core/frm_dm_rs.h"
#include "core/ops/orderrepairs.h"
#include "core/waitscope.h"
#include "coreui/frm_wait.h"
#include "coreui/messagebox.h"
#include "mainwindow/kit/gridcommands.h"
#include "mainwindow/orders/orderspage.h"
#include "platform/nullvalue.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>

namespace {
// The busy window as the commands use it: whether a wait is still open at the end.
class RecordingBusyWindow : public IBusyWindow {
public:
    void Show(const QString&) override { ++depth; }
    void ShowNow() override {}
    void Hide(bool nested) override { depth = nested ? std::max(0, depth - 1) : 0; }
    void Progress(int& position, int delta) override { position = std::min(position + delta, 100); }
    void SetProgress(int value) override { progress = value; }
    int GetProgress() const override { return progress; }
    bool Shown() const override { return depth > 0; }
    bool Pending() const override { return depth > 0; }
    QString Text() const override { return {}; }
    int depth = 0;
    int progress = 0;
};

QString rightsHex(std::initializer_list<int> rights)
{
    TUsrPrm set(UserRightsByteCount);
    for (const int right : rights)
        set.SetPrm(right, true);
    return set.AsHex();
}
}  // namespace

class TestOrders : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    RecordingBusyWindow busy;

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }
    TOrdersPage& ordersPage() { return *w().PageOf<TOrdersPage>(); }
    TwudloDBGrid& grid() { return *list().dbgDvc; }

    QRect cellRect(int row, int column) { return grid().visualRect(grid().model()->index(row, column)); }
    // Ctrl and a click on each repair's row, as a user picks rows.
    void ctrlClickRows(const QStringList& numbers)
    {
        for (const QString& number : numbers) {
            const int row = f->listed().indexOf(number);
            QVERIFY2(row >= 0, qPrintable(number));
            grid().scrollTo(grid().model()->index(row, 1));
            QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(row, 1).center());
        }
    }
    // A plain click on a repair's row: it becomes the current one.
    void clickRow(const QString& number)
    {
        const int row = f->listed().indexOf(number);
        QVERIFY2(row >= 0, qPrintable(number));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellRect(row, 1).center());
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), number);
    }
    void click(QAbstractButton* button)
    {
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // An order of that number with those repairs, stored as another window would.
    qint64 addOrder(const QString& number, const QStringList& repairs, const QDate& date = QDate(2024, 6, 1))
    {
        db::Statement insert(DM->DB, QStringLiteral("INSERT INTO Ord (Dt, N) VALUES (:pDt, :pN)"));
        insert.bind(QStringLiteral("pDt"), QDateTime(date, QTime(0, 0)));
        insert.bind(QStringLiteral("pN"), number);
        insert.execute();
        const qint64 order = DM->DB.lastInsertId();
        QList<qint64> keys;
        for (const QString& repair : repairs)
            keys << f->repairKey(repair);
        AddRepairsToOrder(DM->DB, order, keys);
        DM->qrOrd.Refresh();
        return order;
    }
    QStringList orderRepairs(qint64 order)
    {
        QStringList numbers;
        for (const qint64 key : OrderRepairs(DM->DB, order))
            numbers << db::scalar(DM->DB, QStringLiteral("SELECT N FROM Dvc WHERE DvcID = :pK"), {{"pK", key}}).toString();
        numbers.sort();
        return numbers;
    }
    // A click on a row of the orders page's list.
    void clickOrderRow(int row)
    {
        TwudloRxDBGrid* orders = ordersPage().dbgOrdLst;
        QTest::mouseClick(orders->viewport(), Qt::LeftButton, {}, orders->visualRect(orders->model()->index(row, 1)).center());
        QCOMPARE(DM->qrOrd.CurrentRow(), row);
    }
    // The user picks the order of that number in the list's order lookup with the keyboard.
    void chooseOrder(const QString& number)
    {
        TwudloDBLookupEdit* lookup = list().lcbOrdFltr;
        lookup->Edit()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(lookup->Edit(), Qt::Key_Down);
        QVERIFY(lookup->IsPopupVisible());
        TDataSet& orders = DM->qrOrd;
        orders.First();
        QTest::keyClick(lookup->Edit(), Qt::Key_Home);
        for (int step = 0; step < 20 && orders.FieldByName(QStringLiteral("N")).AsString() != number; ++step)
            QTest::keyClick(lookup->Edit(), Qt::Key_Down);
        QTest::keyClick(lookup->Edit(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(lookup->GetText(), number);
    }
    // The status pop-up of the order opened with the button and the status's item clicked.
    void changeOrderStatus(int status)
    {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCOMPARE(menu, list().pmChOrdSts);
            QAction* item = nullptr;
            for (QAction* candidate : menu->actions())
                if (candidate->data().toInt() == status)
                    item = candidate;
            QVERIFY(item);
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        click(list().btChOrdSts);
        QTRY_VERIFY(clicked);
        QApplication::processEvents();
    }
    int lastStatus(const QString& number)
    {
        return db::scalar(DM->DB, QStringLiteral("SELECT LSts FROM Dvc WHERE N = :pN"), {{"pN", number}}).toInt();
    }
    // The status rows of the repairs, as "R1:4" in the order written.
    QStringList statusRows()
    {
        QStringList rows;
        db::Statement select(DM->DB, QStringLiteral("SELECT Dvc.N, DvcStsHst.Sts FROM DvcStsHst JOIN Dvc ON Dvc.DvcID = "
                                                    "DvcStsHst.Dvc ORDER BY DvcStsHst.DvcStsID"));
        while (select.step())
            rows << select.text(0) + QLatin1Char(':') + QString::number(select.int64(1));
        return rows;
    }
    void addStatusRow(const QString& number, int status, const QDate& date)
    {
        db::Statement insert(DM->DB, QStringLiteral("INSERT INTO DvcStsHst (Dvc, Sts, Dt) VALUES (:pDvc, :pSts, :pDt)"));
        insert.bind(QStringLiteral("pDvc"), f->repairKey(number));
        insert.bind(QStringLiteral("pSts"), status);
        insert.bind(QStringLiteral("pDt"), QDateTime(date, QTime(9, 0)));
        insert.execute();
    }
    void startAs(const QString& name, std::initializer_list<int> rights)
    {
        f->addUser(name, rightsHex(rights), QStringLiteral("Pw-12345"));
        QVERIFY(f->startSession(name, QStringLiteral("Pw-12345")));
        w().resize(1300, 700);
        QApplication::processEvents();
    }
    void startAsAdmin()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        w().resize(1300, 700);
        QApplication::processEvents();
    }

private slots:
    void init()
    {
        busy = RecordingBusyWindow();
        SetBusyWindow(&busy);
        f = std::make_unique<MainWindowFixture>();
    }
    void cleanup()
    {
        f.reset();
        SetBusyWindow(nullptr);
    }

    // Two selected repairs go into a new order, which the list then shows; the same two again
    // into that order add no second pair.
    void selectedRepairsIntoANewOrderThenAgainIntoIt()
    {
        startAsAdmin();
        QVERIFY(!list().cbOrdFltr->isChecked());
        ctrlClickRows({QStringLiteral("R2"), QStringLiteral("R4")});
        QCOMPARE(grid().SelectedCount(), 2);
        click(list().btAddToNewOrd);

        const qint64 order = db::scalar(DM->DB, QStringLiteral("SELECT Max(OrdID) FROM Ord")).toLongLong();
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT N FROM Ord WHERE OrdID = :pK"), {{"pK", order}}).toString(),
                 QStringLiteral("O-%1").arg(order));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Dt FROM Ord WHERE OrdID = :pK"), {{"pK", order}}).toDate(),
                 QDate(2024, 7, 1));
        QCOMPARE(orderRepairs(order), QStringList({"R2", "R4"}));
        QVERIFY(list().cbOrdFltr->isChecked());
        QCOMPARE(list().lcbOrdFltr->KeyValue().toLongLong(), order);
        QCOMPARE(list().lcbOrdFltr->GetText(), QStringLiteral("O-%1").arg(order));
        QCOMPARE(f->listedSorted(), QStringList({"R2", "R4"}));
        QCOMPARE(grid().SelectedCount(), 0);
        QVERIFY(!DM->qrDvc.ControlsDisabled());
        QCOMPARE(busy.depth, 0);

        ctrlClickRows({QStringLiteral("R2"), QStringLiteral("R4")});
        click(list().btAddToOrd);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM DvcOrd")).toInt(), 2);
        QCOMPARE(f->listedSorted(), QStringList({"R2", "R4"}));
    }

    // With nothing selected the current repair joins the chosen order.
    void nothingSelectedTheCurrentRepairJoins()
    {
        const qint64 order = addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1")});
        startAsAdmin();
        clickRow(QStringLiteral("R5"));
        grid().ClearSelection();
        chooseOrder(QStringLiteral("Z-1"));
        click(list().btAddToOrd);
        QCOMPARE(orderRepairs(order), QStringList({"R1", "R5"}));
        QVERIFY(list().cbOrdFltr->isChecked());
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R5"}));
    }

    // Taking one of the order's two repairs out: the list shows the other; the repair taken out
    // stays in its other orders.
    void oneOfTwoTakenOutStaysInItsOtherOrders()
    {
        const qint64 first = addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1"), QStringLiteral("R2")});
        const qint64 second = addOrder(QStringLiteral("Z-2"), {QStringLiteral("R1")}, QDate(2024, 5, 1));
        startAsAdmin();
        chooseOrder(QStringLiteral("Z-1"));
        click(list().cbOrdFltr);
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R2"}));
        clickRow(QStringLiteral("R1"));
        grid().ClearSelection();
        click(list().btDelFromOrd);
        QCOMPARE(f->listed(), QStringList({"R2"}));
        QCOMPARE(orderRepairs(first), QStringList({"R2"}));
        QCOMPARE(orderRepairs(second), QStringList({"R1"}));
        QVERIFY(list().cbOrdFltr->isChecked());
        QCOMPARE(busy.depth, 0);
    }

    // Choosing an order while the filter is off changes the buttons and hints, not the list.
    void choosingAnOrderWithTheFilterOffChangesOnlyTheButtons()
    {
        addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1")}, QDate(2024, 6, 1));
        addOrder(QStringLiteral("Z-2"), {QStringLiteral("R2")}, QDate(2024, 6, 2));
        startAsAdmin();
        const QStringList all = f->listedSorted();
        QCOMPARE(all.size(), 9);
        chooseOrder(QStringLiteral("Z-1"));
        QCOMPARE(f->listedSorted(), all);
        QCOMPARE(list().btAddToOrd->toolTip(), QStringLiteral("Добавить выделенные ремонты в наряд Z-1"));
        QCOMPARE(list().btDelFromOrd->toolTip(), QStringLiteral("Удалить выделенные ремонты из наряда Z-1"));
        QCOMPARE(list().btDelOrd->toolTip(), QStringLiteral("Удалить наряд Z-1"));
        for (QToolButton* button : {list().btAddToNewOrd, list().btAddToOrd, list().btDelFromOrd, list().btDelOrd})
            QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        // The status of the order's repairs needs the order filter.
        QVERIFY(!list().btChOrdSts->isEnabled());
        chooseOrder(QStringLiteral("Z-2"));
        QCOMPARE(list().btDelOrd->toolTip(), QStringLiteral("Удалить наряд Z-2"));
        QCOMPARE(f->listedSorted(), all);
        click(list().cbOrdFltr);
        QCOMPARE(f->listed(), QStringList({"R2"}));
        QVERIFY(list().btChOrdSts->isEnabled());
        // With the filter on, another order chosen is the list's.
        chooseOrder(QStringLiteral("Z-1"));
        QCOMPARE(f->listed(), QStringList({"R1"}));
        QCOMPARE(list().btAddToOrd->toolTip(), QStringLiteral("Добавить выделенные ремонты в наряд Z-1"));
    }

    // Without any order the buttons of the chosen order are disabled, their hints empty.
    void noOrderChosenDisablesTheOrderButtons()
    {
        startAsAdmin();
        QVERIFY(IsNullValue(list().lcbOrdFltr->KeyValue()));
        for (QToolButton* button : {list().btAddToOrd, list().btDelFromOrd, list().btDelOrd, list().btChOrdSts}) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
            QCOMPARE(button == list().btChOrdSts ? QString() : button->toolTip(), QString());
        }
        QVERIFY(list().btAddToNewOrd->isEnabled());
    }

    // The status change of an order needs the right to add statuses, also after a log-out and
    // a login.
    void statusChangeFollowsTheRightToAddStatuses_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("with right 13") << true;
        QTest::newRow("without right 13") << false;
    }
    void statusChangeFollowsTheRightToAddStatuses()
    {
        QFETCH(bool, right);
        addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1")});
        if (right)
            startAs(QStringLiteral("Мастер"), {Rights::AddStatus});
        else
            startAs(QStringLiteral("Мастер"), {Rights::EditStatus});
        chooseOrder(QStringLiteral("Z-1"));
        click(list().cbOrdFltr);
        QCOMPARE(list().btChOrdSts->isEnabled(), right);
        Startup::LoginDlg = [this] { return f->loginAs(QStringLiteral("Мастер"), QStringLiteral("Pw-12345")); };
        QTest::keyClick(grid().viewport(), Qt::Key_F12);
        QCOMPARE(CurrentUserName, QStringLiteral("Мастер"));
        QVERIFY(list().cbOrdFltr->isChecked());
        QCOMPARE(list().btChOrdSts->isEnabled(), right);
        QVERIFY(list().btAddToOrd->isEnabled());
    }

    // A new status for an order of three whose list is sorted by status, one repair already in
    // it: each of the other two gets one row, although each new status moves its row.
    void statusChangeWalksEachRepairOnceWhenSortedByStatus()
    {
        const qint64 order = addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1"), QStringLiteral("R6"), QStringLiteral("R8")});
        startAsAdmin();
        chooseOrder(QStringLiteral("Z-1"));
        click(list().cbOrdFltr);
        // The list sorted by "Статус" (R1 Принят, R8 На согласовании, R6 В ремонте).
        const int statusColumn = 9;
        QCOMPARE(grid().Columns()[statusColumn].FieldName(), QStringLiteral("luStsNm"));
        QHeaderView* header = grid().horizontalHeader();
        const int x = header->sectionViewportPosition(statusColumn) + header->sectionSize(statusColumn) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(f->listed(), QStringList({"R6", "R8", "R1"}));
        const QVariant current = DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value();

        // "Принят" moves each repair it is given to the end of the list.
        changeOrderStatus(1);
        QStringList rows = statusRows();
        rows.sort();
        QCOMPARE(rows, QStringList({"R6:1", "R8:1"}));
        for (const QString& number : orderRepairs(order))
            QCOMPARE(lastStatus(number), 1);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcID")).Value(), current);
        QVERIFY(!DM->qrDvc.ControlsDisabled());
        QCOMPARE(busy.depth, 0);

        // Every repair already has it: nothing more is written.
        changeOrderStatus(1);
        QCOMPARE(statusRows().size(), 2);
    }

    // Issuing with right 44 when only the second repair has no Ready status: that repair keeps
    // its status with the rule's message, the first one's row stays, and the controls come back.
    void issueRefusedByTheReadyRuleKeepsTheRowsAdded()
    {
        addStatusRow(QStringLiteral("R3"), 5, QDate(2024, 3, 11));
        addStatusRow(QStringLiteral("R4"), 4, QDate(2024, 4, 11));
        addStatusRow(QStringLiteral("R5"), 5, QDate(2024, 5, 11));
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET LSts = 5, WrntEnd = NULL WHERE N IN ('R3', 'R5')"));
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET LSts = 4, WrntEnd = NULL WHERE N = 'R4'"));
        addOrder(QStringLiteral("Z-1"), {QStringLiteral("R3"), QStringLiteral("R4"), QStringLiteral("R5")});
        startAs(QStringLiteral("Выдача"), {Rights::AddStatus, Rights::IssueNeedsReady});
        chooseOrder(QStringLiteral("Z-1"));
        click(list().cbOrdFltr);
        QCOMPARE(f->listed(), QStringList({"R5", "R4", "R3"}));  // newest first
        f->prompts.clear();

        changeOrderStatus(6);
        QCOMPARE(f->promptTexts(), QStringList{frm_dm::rs068.text()});
        QCOMPARE(lastStatus(QStringLiteral("R4")), 4);
        QCOMPARE(lastStatus(QStringLiteral("R5")), 6);
        QCOMPARE(lastStatus(QStringLiteral("R3")), 6);
        QCOMPARE(statusRows().mid(3), QStringList({"R5:6", "R3:6"}));
        QVERIFY(!DM->qrDvc.ControlsDisabled());
        QCOMPARE(busy.depth, 0);
        for (QWidget* control : std::initializer_list<QWidget*>{list().cbOrdFltr, list().lcbOrdFltr, list().btChOrdSts,
                                                                list().btAddToNewOrd, list().btAddToOrd, list().btDelOrd})
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    }

    // The same refusal under the real busy window: the rule's box comes up inside the order's
    // wait, and the user answers it with Enter, as any other box.
    void readyRuleBoxIsAnsweredUnderTheBusyWindow()
    {
        addStatusRow(QStringLiteral("R4"), 4, QDate(2024, 4, 11));
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET LSts = 4, WrntEnd = NULL WHERE N = 'R4'"));
        addOrder(QStringLiteral("Z-2"), {QStringLiteral("R4")});
        startAs(QStringLiteral("Выдача"), {Rights::AddStatus, Rights::IssueNeedsReady});
        chooseOrder(QStringLiteral("Z-2"));
        click(list().cbOrdFltr);
        SetBusyWindow(nullptr);
        const std::unique_ptr<TfrmWait> wait = std::make_unique<TfrmWait>();
        InstallMessageBoxes();
        f->answers.reset();  // the boxes are real ones now
        const auto back = qScopeGuard([] { Prompter::setShower({}); });
        QString seen;
        int boxes = 0;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            ++boxes;
            seen = box->text();
            QTest::keyClick(box, Qt::Key_Return);
            // Nobody could answer it: it goes after a while, too late for the test.
            QTimer::singleShot(3000, box, [box] { box->done(QMessageBox::Cancel); });
        });
        user.start();
        QElapsedTimer clock;
        clock.start();
        changeOrderStatus(6);
        user.stop();
        QCOMPARE(boxes, 1);
        QCOMPARE(seen, frm_dm::rs068.text());
        QVERIFY2(clock.elapsed() < 2500, "the box waited for the fallback instead of the user's Enter");
        QCOMPARE(lastStatus(QStringLiteral("R4")), 4);
        QVERIFY(!wait->isWaiting());
    }

    // Deleting the chosen order asks first: No keeps the order, the filter and the selection;
    // Yes on the last order leaves no order chosen and brings the earlier filters back.
    void deletingTheOrder_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << int(mrNo);
        QTest::newRow("Yes") << int(mrYes);
    }
    void deletingTheOrder()
    {
        QFETCH(int, answer);
        const qint64 order = addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1"), QStringLiteral("R6")});
        startAsAdmin();
        // The warranty repairs are left out before the order filter goes on.
        click(list().cbFltr_Wrnt);
        QVERIFY(!list().cbFltr_Wrnt->isChecked());
        const QStringList before = f->listedSorted();
        QVERIFY(!before.contains(QStringLiteral("R2")));
        chooseOrder(QStringLiteral("Z-1"));
        click(list().cbOrdFltr);
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R6"}));
        QVERIFY(!list().cbFltr_Wrnt->isEnabled());
        ctrlClickRows({QStringLiteral("R6")});
        f->answer = TModalResult(answer);
        f->prompts.clear();
        click(list().btDelOrd);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Удалить наряд Z-1")});
        const int orders =
            db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Ord WHERE OrdID = :pK"), {{"pK", order}}).toInt();
        if (answer == mrNo) {
            QCOMPARE(orders, 1);
            QVERIFY(list().cbOrdFltr->isChecked());
            QCOMPARE(list().lcbOrdFltr->GetText(), QStringLiteral("Z-1"));
            QCOMPARE(f->listedSorted(), QStringList({"R1", "R6"}));
            QCOMPARE(grid().SelectedCount(), 1);
            return;
        }
        QCOMPARE(orders, 0);
        QVERIFY(IsNullValue(list().lcbOrdFltr->KeyValue()));
        QCOMPARE(list().lcbOrdFltr->GetText(), QString());
        for (QToolButton* button : {list().btAddToOrd, list().btDelFromOrd, list().btDelOrd})
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(!list().cbOrdFltr->isChecked());
        QVERIFY(list().cbFltr_Wrnt->isEnabled());
        QVERIFY(!list().cbFltr_Wrnt->isChecked());
        QCOMPARE(f->listedSorted(), before);
        QCOMPARE(grid().SelectedCount(), 0);
        QCOMPARE(busy.depth, 0);
    }

    // On the orders page a date typed into the date editor is stored when the page is left, and
    // "Ремонты наряда..." shows the list filtered to the order.
    void ordersPageStoresTheDateAndShowsTheOrdersRepairs()
    {
        addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1"), QStringLiteral("R6")}, QDate(2024, 6, 1));
        const qint64 second = addOrder(QStringLiteral("Z-2"), {QStringLiteral("R3")}, QDate(2024, 6, 20));
        startAsAdmin();
        QVERIFY(w().SelectPage(QStringLiteral("tsOrd")));
        TOrdersPage& page = ordersPage();
        // Newest first: Z-2, Z-1.
        clickOrderRow(0);
        QCOMPARE(DM->qrOrd.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("Z-2"));
        QCOMPARE(page.dbeOrdcN->text(), QStringLiteral("Z-2"));
        QTest::mouseClick(page.deOrdDt, Qt::LeftButton);
        QCOMPARE(DM->qrOrd.State(), dsEdit);
        page.deOrdDt->selectAll();
        fixture::typeText(page.deOrdDt, QStringLiteral("15062024"));
        QTest::keyClick(page.deOrdDt, Qt::Key_Tab);
        QTest::keyClick(page.deOrdDt, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().ActivePage()->Name(), QStringLiteral("tsDvcLst"));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Dt FROM Ord WHERE OrdID = :pK"), {{"pK", second}}).toDate(),
                 QDate(2024, 6, 15));
        QCOMPARE(DM->qrOrd.State(), dsBrowse);

        QVERIFY(w().SelectPage(QStringLiteral("tsOrd")));
        // The second row of the list, Z-1, then its repairs.
        clickOrderRow(1);
        QCOMPARE(page.dbeOrdcN->text(), QStringLiteral("Z-1"));
        click(page.btGotoOrdRpr);
        QCOMPARE(w().ActivePage()->Name(), QStringLiteral("tsDvcLst"));
        QVERIFY(list().cbOrdFltr->isChecked());
        QCOMPARE(list().lcbOrdFltr->GetText(), QStringLiteral("Z-1"));
        QCOMPARE(f->listedSorted(), QStringList({"R1", "R6"}));
    }

    // The orders list's own commands: a title click sorts, Ctrl+F finds in the current column,
    // Ctrl+T keeps the rows holding a text, Ctrl+W shows or hides columns.
    void ordersListSortsFindsFiltersAndHidesColumns()
    {
        addOrder(QStringLiteral("Z-1"), {}, QDate(2024, 6, 1));
        addOrder(QStringLiteral("Z-2"), {}, QDate(2024, 6, 20));
        addOrder(QStringLiteral("A-3"), {}, QDate(2024, 6, 10));
        startAsAdmin();
        QVERIFY(w().SelectPage(QStringLiteral("tsOrd")));
        TOrdersPage& page = ordersPage();
        TwudloRxDBGrid& orders = *page.dbgOrdLst;
        const auto numbers = [] {
            QStringList shown;
            for (int row = 0; row < DM->qrOrd.RecordCount(); ++row)
                shown << DM->qrOrd.RowValue(row, DM->qrOrd.FieldByName(QStringLiteral("N"))).toString();
            return shown;
        };
        QCOMPARE(numbers(), QStringList({"Z-2", "A-3", "Z-1"}));  // newest first
        const int numberColumn = orders.viewColumnOf(*orders.Columns().ColumnByFieldName(QStringLiteral("N")));
        QHeaderView* header = orders.horizontalHeader();
        const auto clickTitle = [&] {
            const int x = header->sectionViewportPosition(numberColumn) + header->sectionSize(numberColumn) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        clickTitle();
        QCOMPARE(numbers(), QStringList({"A-3", "Z-1", "Z-2"}));
        clickTitle();
        QCOMPARE(numbers(), QStringList({"Z-2", "Z-1", "A-3"}));

        // The current cell in the number column; the dialogs answered by the test.
        QTest::mouseClick(orders.viewport(), Qt::LeftButton, {},
                          orders.visualRect(orders.model()->index(0, numberColumn)).center());
        QCOMPARE(orders.SelectedField()->FieldName(), QStringLiteral("N"));
        QString answer;
        page.OrdLstCommands->AskText = [&answer](const QString&, const QString&, QString& text) {
            text = answer;
            return true;
        };
        answer = QStringLiteral("a-");
        QTest::keyClick(&orders, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(DM->qrOrd.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("A-3"));
        QCOMPARE(page.dbeOrdcN->text(), QStringLiteral("A-3"));
        answer = QStringLiteral("z");
        QTest::keyClick(&orders, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(numbers(), QStringList({"Z-2", "Z-1"}));
        answer.clear();
        QTest::keyClick(&orders, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(numbers().size(), 3);

        QTest::keyClick(&orders, Qt::Key_W, Qt::ControlModifier);
        QMenu* columns = page.OrdLstCommands->ColumnsMenu();
        QTRY_VERIFY(columns->isVisible());
        QCOMPARE(columns->actions().size(), 2);
        QAction* date = columns->actions().at(0);
        QVERIFY(date->isChecked());
        QTest::mouseClick(columns, Qt::LeftButton, {}, columns->actionGeometry(date).center());
        QVERIFY(!orders.Columns().ColumnByFieldName(QStringLiteral("Dt"))->Visible());
    }

    // The page's delete button deletes the order chosen in its list, as the list's does.
    void ordersPageDeletesTheCurrentOrder()
    {
        addOrder(QStringLiteral("Z-1"), {QStringLiteral("R1")}, QDate(2024, 6, 1));
        addOrder(QStringLiteral("Z-2"), {QStringLiteral("R3")}, QDate(2024, 6, 20));
        startAsAdmin();
        QVERIFY(w().SelectPage(QStringLiteral("tsOrd")));
        clickOrderRow(0);
        f->prompts.clear();
        click(ordersPage().btLstDelOrd);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Удалить наряд Z-2")});
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT N FROM Ord")).toString(), QStringLiteral("Z-1"));
        QCOMPARE(list().lcbOrdFltr->GetText(), QStringLiteral("Z-1"));
        QCOMPARE(ordersPage().dbeOrdcN->text(), QStringLiteral("Z-1"));
    }
};

QTEST_MAIN(TestOrders)

#include "tst_orders.moc"
