// Lookup popup: where it opens, how high and wide it is, and what it looks like.
#include "lookupfixture.h"

#include <QHeaderView>
#include <QScreen>
#include <QtTest>

class TestLookupPopup : public QObject {
    Q_OBJECT
private slots:
    void rowsForCount_data();
    void rowsForCount();
    void heightAndWidth_data();
    void heightAndWidth();
    void opensAboveNearScreenBottom();
    void gridLinesAndTitles();
    void hiddenControlHidesPopup();
    void onlyAListOnScreenViewsItsRows();
};

void TestLookupPopup::rowsForCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<int>("rows");
    // As the rows show, a count of 8, 0 or below gives 10 rows, a count of 3 gives 5, and titles
    // add one row in each case.
    QTest::newRow("8 with titles") << 8 << true << 11;
    QTest::newRow("8") << 8 << false << 10;
    QTest::newRow("0") << 0 << false << 10;
    QTest::newRow("0 with titles") << 0 << true << 11;
    QTest::newRow("negative") << -3 << false << 10;
    QTest::newRow("3") << 3 << false << 5;
}

void TestLookupPopup::rowsForCount()
{
    QFETCH(int, count);
    QFETCH(bool, titles);
    QFETCH(int, rows);
    QCOMPARE(TPopUpForm::RowsForCount(count, titles), rows);
}

void TestLookupPopup::heightAndWidth_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<int>("dropDownWidth");
    QTest::addColumn<int>("rows");
    QTest::newRow("8 with titles, editor's width") << 8 << true << 0 << 11;
    QTest::newRow("0, wider") << 0 << false << 350 << 10;
}

void TestLookupPopup::heightAndWidth()
{
    QFETCH(int, count);
    QFETCH(bool, titles);
    QFETCH(int, dropDownWidth);
    QFETCH(int, rows);
    LookupFixture f;
    auto* e = f.makeEditor(false);
    TPopUpFormOptions options = e->PopUpFormOptions();
    options.ShowTitles = titles;
    e->SetPopUpFormOptions(options);
    e->SetDropDownCount(count);
    e->SetDropDownWidth(dropDownWidth);
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    TPopUpForm* popup = e->PopUp();
    // The height is a whole number of default grid rows, the number that RowsForCount gives for
    // the same count and titles.
    QCOMPARE(popup->height(), popup->Grid()->DefaultRowHeight() * rows);
    // A drop-down width of 0 means the list takes the editor's width.
    QCOMPARE(popup->width(), dropDownWidth > 0 ? dropDownWidth : e->width());
    const QPoint editorTopLeft = e->mapToGlobal(QPoint(0, 0));
    // Below the screen bottom the list opens directly under the editor, with the left edges
    // aligned.
    QCOMPARE(popup->geometry().topLeft(), QPoint(editorTopLeft.x(), editorTopLeft.y() + e->height()));
    // The test also expects the popup's window title to be PopUp.
    QCOMPARE(popup->windowTitle(), QStringLiteral("PopUp"));
    QCOMPARE(popup->Grid()->horizontalHeader()->isVisible(), titles);
}

void TestLookupPopup::opensAboveNearScreenBottom()
{
    LookupFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The editor sits 60 pixels above the screen bottom, too low for the list to fit beneath it.
    auto* e = f.makeEditor(false, QPoint(50, screen.bottom() - 60));
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    const QPoint editorTopLeft = e->mapToGlobal(QPoint(0, 0));
    // This first confirms that the list would overflow below; it must then end exactly at the
    // editor's top, and QRect::bottom is inclusive, hence the +1.
    QVERIFY(editorTopLeft.y() + e->height() + e->PopUp()->height() > screen.y() + screen.height());
    QCOMPARE(e->PopUp()->geometry().bottom() + 1, editorTopLeft.y());
    // Opening upward leaves the focus in the text part.
    QCOMPARE(QApplication::focusWidget(), e->Edit());
}

void TestLookupPopup::gridLinesAndTitles()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    TPopUpGrid* grid = e->PopUp()->Grid();
    QVERIFY(grid->showGrid());
    QVERIFY(!grid->verticalHeader()->isVisible());
    TPopUpFormOptions options = e->PopUpFormOptions();
    // Setting only pfgIndicator turns the grid lines off and, once the list opens, shows the row
    // header.
    options.Options = pfgIndicator;
    options.ShowTitles = true;
    e->SetPopUpFormOptions(options);
    QVERIFY(!grid->showGrid());
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(grid->verticalHeader()->isVisible());
    QVERIFY(grid->horizontalHeader()->isVisible());
    // The grid never takes the focus, so keys keep going to the text part.
    QCOMPARE(grid->focusPolicy(), Qt::NoFocus);
}

void TestLookupPopup::hiddenControlHidesPopup()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    int closed = 0;
    e->OnClosePopup = [&](TwudloCustomDBLookupEdit&) { ++closed; };
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    // Hiding the control closes the open list and fires OnClosePopup once.
    e->hide();
    QVERIFY(!e->IsPopupVisible());
    QCOMPARE(closed, 1);
}

// A list that is not on screen keeps no view of its rows (a view's row header holds an entry per
// row: for a card's client editors, 200,000 rows each); dropped down it shows every row with
// the current one chosen, and closed it lets them go again.
void TestLookupPopup::onlyAListOnScreenViewsItsRows()
{
    LookupFixture f;
    auto* e = f.makeEditor(false);
    TPopUpGrid* grid = e->PopUp()->Grid();
    const int rows = f.clients.RecordCount();
    QVERIFY(rows > 1);
    // Before the list opens, the row header holds no entries.
    QCOMPARE(grid->verticalHeader()->count(), 0);
    f.focusEditor();
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QVERIFY(e->IsPopupVisible());
    QCOMPARE(grid->verticalHeader()->count(), rows);
    QCOMPARE(grid->model()->rowCount(), rows);
    // The grid's current row matches the data set's current record, RecNo counting from 1.
    QCOMPARE(grid->currentIndex().row(), f.clients.RecNo() - 1);
    QTest::keyClick(e->Edit(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), f.clients.RecNo() - 1);
    QTest::keyClick(e->Edit(), Qt::Key_Escape);
    QVERIFY(!e->IsPopupVisible());
    // After Escape the row header is empty again, while the grid's model is kept and still counts
    // every record.
    QCOMPARE(grid->verticalHeader()->count(), 0);
    QVERIFY(grid->gridModel());
    QCOMPARE(grid->gridModel()->rowCount(), rows);
}

QTEST_MAIN(TestLookupPopup)
#include "tst_lookuppopup.moc"
