// The repair list as a window of rows through the real grid: a list of 2,000 repairs of which the
// list keeps the columns of one group at a time. Scrolling it end to end shows every row as
// stored, a title click sorts the whole list, rows selected in groups far apart are all replaced,
// and a card's save shows in its row, also once the row was dropped and read again.
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/dm/repairs.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/list/repairlist_rs.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {
constexpr int MoreRepairs = 2000;
}

class TestRepairListWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }
    TwudloDBGrid& grid() { return *list().dbgDvc; }
    TDataSet& rows() { return DM->qrDvc; }

    // The numbers of the repairs in the order the database gives for that ORDER BY.
    QStringList storedOrder(const QString& orderBy)
    {
        QStringList numbers;
        db::Statement st(DM->DB,
                         QStringLiteral("SELECT Dvc.N FROM Dvc LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt ORDER BY ") + orderBy);
        while (st.step())
            numbers << st.text(0);
        return numbers;
    }
    // The number the grid paints in a row.
    QString shownNumber(int row) { return grid().model()->index(row, 1).data().toString(); }
    QRect cellRect(int row, int column) { return grid().visualRect(grid().model()->index(row, column)); }
    void clickTitle(int column)
    {
        QHeaderView* header = grid().horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // The grid scrolled page by page from its top to its end, each screen painted; the numbers
    // of every row shown, in order.
    QStringList scrollEndToEnd()
    {
        QStringList seen;
        QScrollBar* bar = grid().verticalScrollBar();
        bar->setValue(0);
        int next = 0;
        for (;;) {
            grid().viewport()->repaint();
            QApplication::processEvents();
            const int top = grid().rowAt(0);
            int bottom = grid().rowAt(grid().viewport()->height() - 1);
            if (bottom < 0)
                bottom = grid().model()->rowCount() - 1;
            for (int row = std::max(top, next); row <= bottom; ++row)
                seen << shownNumber(row);
            next = bottom + 1;
            if (bar->value() >= bar->maximum() && rows().AllRowsLoaded())
                break;
            bar->setValue(bar->value() + bar->pageStep());
        }
        return seen;
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        db::Database& db = DM->DB;
        {
            db::Transaction tx(db);
            db::Statement repair(db,
                                 QStringLiteral("INSERT INTO Dvc (Dt, N, Clnt, DvcTp, Brnd, DvcNm, LSts, Mstr, SubDiv, WrntRpr) "
                                                "VALUES (:pDt, :pN, :pClnt, 1, 1, :pMdl, 1, :pMstr, 1, 0)"));
            const int admin = DM->GetUsrID(QStringLiteral("Admin"));
            for (int i = 1; i <= MoreRepairs; ++i) {
                repair.bind(QStringLiteral("pDt"), QDateTime(QDate(2020, 1, 1).addDays(i % 700), QTime(0, 0)));
                repair.bind(QStringLiteral("pN"), QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')));
                repair.bind(QStringLiteral("pClnt"), 1 + i % fixture::ClientNames.size());
                repair.bind(QStringLiteral("pMdl"), QStringLiteral("Модель %1").arg(i));
                repair.bind(QStringLiteral("pMstr"), admin);
                repair.execute();
            }
            tx.commit();
        }
        // A window of a byte: the list keeps the group of the current row and the group read
        // last, and reads every other row again by key.
        rows().SetRowWindow(1, QStringLiteral("DvcID"));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        w().resize(1600, 700);
        list().BuildRepairListQuery(false, true);
        QApplication::processEvents();
        QTRY_VERIFY(rows().AllRowsLoaded());
    }
    void cleanup() { f.reset(); }

    void scrollingShowsEveryRowAsStored()
    {
        const int before = rows().RowGroupsReread();
        const QStringList expected = storedOrder(QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
        QCOMPARE(expected.size(), MoreRepairs + 9);
        QCOMPARE(scrollEndToEnd(), expected);
        QVERIFY(rows().RowGroupsReread() - before >= MoreRepairs / TDataSet::WindowGroupRows);
        // The keyboard: Ctrl+End to the last repair, Ctrl+Home back to the first, each read as
        // stored though its group was dropped meanwhile.
        grid().setFocus();
        QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsString(), expected.last());
        QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsString(), expected.first());
        QCOMPARE(rows().FieldByName(QStringLiteral("luClntNm")).AsString(), fixture::ClientNames.at(8));
        // Two groups at most are kept: the current row's and the one read last.
        QVERIFY2(rows().RowWindowBytes() <= 4 * 64 * 1024, qPrintable(QString::number(rows().RowWindowBytes())));
        QVERIFY(list().lbDvcCount->text().contains(QString::number(MoreRepairs + 9)));
    }

    void titleClickSortsTheWholeList()
    {
        clickTitle(6);  // the client, ascending
        QCOMPARE(grid().Columns()[6].TitleImageIndex(), 35);
        QTRY_VERIFY(rows().AllRowsLoaded());
        QCOMPARE(scrollEndToEnd(), storedOrder(QStringLiteral("Clnt.Nm ASC, Dvc.Dt DESC, Dvc.DvcID DESC")));
        clickTitle(6);  // descending
        QTRY_VERIFY(rows().AllRowsLoaded());
        QCOMPARE(f->listed(), storedOrder(QStringLiteral("Clnt.Nm DESC, Dvc.Dt DESC, Dvc.DvcID DESC")));
    }

    // A status filter shows the repairs of the statuses pressed, in the list's order (many
    // repairs of one day, by number within it), as the statement with only that condition
    // gives them.
    void statusFilterShowsTheStatementsRowsInItsOrder_data()
    {
        QTest::addColumn<QList<int>>("pressed");
        QTest::newRow("one status") << QList<int>{4};
        QTest::newRow("two statuses") << QList<int>{1, 5};
        QTest::newRow("none") << QList<int>{};
    }
    void statusFilterShowsTheStatementsRowsInItsOrder()
    {
        QFETCH(QList<int>, pressed);
        // Statistics as a workshop's file has them: the engine reads the keys along the list's
        // index then, in its order, instead of by status and sorted.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET LSts = CASE DvcID % 3 WHEN 0 THEN 4 WHEN 1 THEN 5 ELSE 1 END; ANALYZE Dvc"));
        for (QToolButton* button : list().StatusButtons())
            button->setChecked(pressed.contains(button->property("Tag").toInt()));
        // The last status pressed is the one clicked (pressed again by the click).
        QToolButton* clicked = list().StatusButton(pressed.isEmpty() ? 4 : pressed.last());
        clicked->setChecked(pressed.isEmpty());
        QTest::mouseClick(clicked, Qt::LeftButton);
        QTRY_VERIFY(rows().AllRowsLoaded());
        QStringList statuses;
        for (int status : pressed)
            statuses << QString::number(status);
        db::Statement st(DM->DB, QStringLiteral("SELECT N FROM Dvc WHERE LSts IN (%1) ORDER BY Dt DESC, DvcID DESC")
                                     .arg(statuses.isEmpty() ? QStringLiteral("0") : statuses.join(QLatin1Char(','))));
        QStringList wanted;
        while (st.step())
            wanted << st.text(0);
        QVERIFY(pressed.isEmpty() || wanted.size() > 600);
        QCOMPARE(scrollEndToEnd(), wanted);
        // The keys came along the list's index (the rows compared above are those it gives).
        QStringList lines = DM->qrDvc.SQL;
        lines[0] = DM->qrDvc.KeysSelect;
        db::Statement plan(DM->DB,
                           QStringLiteral("EXPLAIN QUERY PLAN ") + DM->qrDvc.Params().engineSql(lines.join(QLatin1Char('\n'))));
        QVERIFY(plan.step());
        QVERIFY2(plan.text(3).contains(QStringLiteral("ixDvc_Dt_Lst")), qPrintable(plan.text(3)));
    }

    void selectionSpansGroupsAndReplacesEveryRow()
    {
        const QStringList order = storedOrder(QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
        list().miLstSelMode->trigger();
        list().miLstUnSelAll->trigger();
        grid().setFocus();
        // The second row clicked with Ctrl, then the last one, far beyond the groups kept.
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(1, 1).center());
        QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
        grid().SelectCurrentRow(true);
        QCOMPARE(grid().SelectedCount(), 2);
        // Back to the top: the first groups are read again; the selection stays.
        QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(grid().SelectedCount(), 2);
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->setTextValue(QStringLiteral("X-100"));
            box->accept();
        });
        list().miLstRepMdl->trigger();
        QCOMPARE(f->prompts.size(), 1);
        QVERIFY(f->prompts.first().text.contains(QStringLiteral("(2 шт.)")));
        QStringList replaced;
        db::Statement st(DM->DB, QStringLiteral("SELECT N FROM Dvc WHERE DvcNm = 'X-100' ORDER BY N"));
        while (st.step())
            replaced << st.text(0);
        QStringList expected{order.at(1), order.last()};
        expected.sort();
        QCOMPARE(replaced, expected);
        // The list shows both as stored, once the write's notices arrived.
        QTRY_COMPARE(grid().model()->index(1, 4).data().toString(), QStringLiteral("X-100"));
        QCOMPARE(grid().model()->index(order.size() - 1, 4).data().toString(), QStringLiteral("X-100"));
    }

    void cardSaveShowsInItsRowAlsoWhenReadAgain()
    {
        const QStringList order = storedOrder(QStringLiteral("Dvc.Dt DESC, Dvc.DvcID DESC"));
        const int row = 1500;
        grid().setFocus();
        rows().SetRecNo(row + 1);
        QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsString(), order.at(row));
        QTest::keyClick(&grid(), Qt::Key_Return);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QLineEdit* serial = f->card().edSN;
        serial->setFocus();
        serial->selectAll();
        QTest::keyClick(serial, Qt::Key_Backspace);
        fixture::typeText(serial, QStringLiteral("SN-1500"));
        QTest::mouseClick(f->card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT SN FROM Dvc WHERE N = :n"), {{"n", order.at(row)}}).toString(),
                 QStringLiteral("SN-1500"));
        QCOMPARE(rows().FieldByName(QStringLiteral("N")).AsString(), order.at(row));
        QCOMPARE(grid().model()->index(row, 5).data().toString(), QStringLiteral("SN-1500"));
        // Paged through to the end and back to the top: the row's group was dropped meanwhile and
        // is read again by key; the saved row and its neighbours show as stored.
        for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Home}) {
            QTest::keyClick(&grid(), key, Qt::ControlModifier);
            grid().viewport()->repaint();
        }
        const int reread = rows().RowGroupsReread();
        QCOMPARE(grid().model()->index(row + 1, 1).data().toString(), order.at(row + 1));
        QVERIFY(rows().RowGroupsReread() > reread);
        QCOMPARE(grid().model()->index(row, 5).data().toString(), QStringLiteral("SN-1500"));
        QCOMPARE(grid().model()->index(row, 1).data().toString(), order.at(row));
    }
};

QTEST_MAIN(TestRepairListWindow)
#include "tst_repairlistwindow.moc"
