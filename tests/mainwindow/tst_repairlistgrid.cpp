// The repair list's grid: its painting (status icons, the note mark, label icons, colour rules),
// the title-click sort, opening, copying and deleting repairs, row selection and the
// replacement of type, brand and model in the selected repairs.
#include "mainwindowfixture.h"
#include "othercopy.h"
#include "platform/dataset/dbbusy.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/refbooks.h"
#include "core/dm/repairs.h"
#include "core/valuehelpers.h"
#include "mainwindow/list/repairlist_rs.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

namespace {
// Returns a 16×16 image of one colour, encoded as PNG. Label and status icons made from it let the
// tests find that exact colour at known pixel offsets.
QByteArray solidPng(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

// Each test builds a fresh MainWindowFixture signed in as Admin in init(), and drops it in
// cleanup(), so database changes do not leak between tests.
class TestRepairListGrid : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }
    TwudloDBGrid& grid() { return *list().dbgDvc; }

    // Uses the row order of the fixture's listed(). A number not listed gives -1, which makes
    // cellRect return an invalid rectangle.
    int rowOf(const QString& number) { return f->listed().indexOf(number); }
    // Moves the current row of qrDvc. The test fails here if the number is not in the dataset.
    void goTo(const QString& number) { QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), number)); }
    QRect cellRect(int row, int column) { return grid().visualRect(grid().model()->index(row, column)); }
    // The repaint forces painting now, so the grabbed image shows the data just changed, not the
    // previous frame.
    QImage shot()
    {
        grid().viewport()->repaint();
        return grid().viewport()->grab().toImage();
    }
    // Clicks the middle of the section in header-viewport coordinates, so scrolled or resized
    // columns are still hit.
    void clickTitle(int column)
    {
        QHeaderView* header = grid().horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // Labels 3 and 12 with solid red and blue icons.
    void addLabels()
    {
        // Each icon passes through PadBlobStream before it is bound. tbLbl is refreshed before
        // ReloadLblIcons, so the reload sees the new rows.
        for (const auto& [key, colour] : {std::pair{3, QColor(Qt::red)}, std::pair{12, QColor(Qt::blue)}}) {
            db::Statement insert(DM->DB, QStringLiteral("INSERT INTO Lbl (LblID, Nm, Img) VALUES (:pKey, :pNm, :pImg)"));
            insert.bind(QStringLiteral("pKey"), key);
            insert.bind(QStringLiteral("pNm"), QStringLiteral("Метка %1").arg(key));
            QByteArray stream = solidPng(colour);
            PadBlobStream(stream);
            insert.bind(QStringLiteral("pImg"), stream);
            insert.execute();
        }
        DM->tbLbl.Refresh();
        DM->ReloadLblIcons();
    }
    // Reads the column straight from the file, not from the list's dataset. The column name is
    // pasted into the SQL text, so only fixed names are passed.
    QVariant storedOf(const QString& number, const char* column)
    {
        return db::scalar(DM->DB, QStringLiteral("SELECT %1 FROM Dvc WHERE N = :pN").arg(QLatin1String(column)),
                          {{QStringLiteral("pN"), number}});
    }
    // Ctrl and a click on each repair's row, as a user picks rows.
    void ctrlClickRows(const QStringList& numbers)
    {
        for (const QString& number : numbers) {
            const QRect cell = cellRect(rowOf(number), 1);
            QVERIFY(cell.isValid());
            QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
    }
    // The list's pop-up opened on the grid and one of its items clicked.
    void clickPopupItem(QAction* item)
    {
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QVERIFY(item->isEnabled());
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QPoint at = cellRect(0, 1).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid().viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid().viewport(), &event);
        QTRY_VERIFY(clicked);
        QApplication::processEvents();
    }
    // The brands book answers with the brand of that name.
    int provideBrandBook(QObject& books, const QString& name)
    {
        DM->DB.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('%1')").arg(name));
        DM->tbBrnd.Refresh();
        const int key = db::scalar(DM->DB, QStringLiteral("SELECT BrndID FROM Brnd WHERE BrndNm = :n"), {{"n", name}}).toInt();
        Commands().Provide(
            Services::PickFromBook, [key](const TCardBookRequest&) { return QVariant(key); }, &books);
        return key;
    }
    // Writes straight to Dvc. The list only shows the change after RefreshRepairList or another
    // reread.
    void setRepair(const QString& number, const char* column, const QVariant& value)
    {
        db::Statement update(DM->DB, QStringLiteral("UPDATE Dvc SET %1 = :pV WHERE N = :pN").arg(QLatin1String(column)));
        update.bind(QStringLiteral("pV"), value);
        update.bind(QStringLiteral("pN"), number);
        update.execute();
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        w().resize(1600, 700);
        QApplication::processEvents();
    }
    // Cfg() outlives the fixture, so the colour rules switched on by some tests are turned off
    // here before the next test.
    void cleanup()
    {
        Cfg().cbEnLstClr = false;
        f.reset();
    }

    void labelsCellDrawsTheNoteMarkThenTheLabelIcons_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::newRow("with notes") << true;
        QTest::newRow("without notes") << false;
    }
    // Icons are 16 px wide and step 17 px. With notes, the mark takes the first 17 px, so red is
    // sampled at left+25 and blue at left+42. Without notes, they are sampled at left+8 and
    // left+25. With notes, the pixel at left+8 must not be red.
    void labelsCellDrawsTheNoteMarkThenTheLabelIcons()
    {
        QFETCH(bool, notes);
        addLabels();
        // Lbls lists the label keys in braces, so R5 carries labels 3 and 12.
        setRepair(QStringLiteral("R5"), "Lbls", QStringLiteral("{3}{12}"));
        setRepair(QStringLiteral("R5"), "PNts", notes ? QVariant(QStringLiteral("звонил")) : QVariant());
        list().RefreshRepairList();
        const QRect cell = cellRect(rowOf(QStringLiteral("R5")), 12);
        const QImage image = shot();
        const int first = notes ? 17 : 0;
        QCOMPARE(QColor(image.pixel(cell.left() + first + 8, cell.top() + 8)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(cell.left() + first + 17 + 8, cell.top() + 8)), QColor(Qt::blue));
        if (notes)
            QVERIFY(QColor(image.pixel(cell.left() + 8, cell.top() + 8)) != QColor(Qt::red));
    }

    // The background is sampled at right-24 on row top+8. The icon counts as drawn if any pixel
    // from right-17 to right-2 on that row differs from it.
    void statusIconOnlyWithAStatus()
    {
        const auto iconDrawn = [&](const QString& number) {
            const QImage image = shot();
            const QRect cell = cellRect(rowOf(number), 9);
            const QColor background(image.pixel(cell.right() - 24, cell.top() + 8));
            bool drawn = false;
            for (int x = cell.right() - 17; x < cell.right() - 1; ++x)
                drawn = drawn || QColor(image.pixel(x, cell.top() + 8)) != background;
            return drawn;
        };
        // Status 1 gets a red icon, and the status icons are reloaded after the table is
        // refreshed.
        QByteArray icon = solidPng(Qt::red);
        PadBlobStream(icon);
        db::Statement update(DM->DB, QStringLiteral("UPDATE DvcSts SET Img = :pImg WHERE StsID = 1"));
        update.bind(QStringLiteral("pImg"), icon);
        update.execute();
        DM->tbDvcSts.Refresh();
        DM->ReloadStsIcons();
        QVERIFY(iconDrawn(QStringLiteral("R1")));
        // A repair without a status (the row as being edited: the table requires one).
        goTo(QStringLiteral("R1"));
        // LSts is cleared only in the dataset's edit buffer. Cancel discards the change, so
        // nothing is written.
        DM->qrDvc.Edit();
        DM->qrDvc.FieldByName(QStringLiteral("LSts")).Clear();
        QVERIFY(!iconDrawn(QStringLiteral("R1")));
        DM->qrDvc.Cancel();
    }

    void colourRulesPaintTheLabelsCell_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("coloursIssued");
        QTest::newRow("issued") << "ActualStatus = 6" << true;
        QTest::newRow("none matches") << "ActualStatus = 99" << false;
        QTest::newRow("damaged") << "ActualStatus = = (" << false;
    }
    // One rule is added with the row's condition. An expression that cannot be parsed ("= = (")
    // must leave every row in the base colour, like a rule that matches nothing. The labels cell
    // of R4 shows the rule colour even though R4 is the current row.
    void colourRulesPaintTheLabelsCell()
    {
        QFETCH(QString, condition);
        QFETCH(bool, coloursIssued);
        Cfg().cbEnLstClr = true;
        DM->tbLstClrCfg.Append();
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Cnd")).SetValue(condition);
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Clr")).SetValue(0x00FF00);  // green
        DM->tbLstClrCfg.Post();
        goTo(QStringLiteral("R4"));  // the issued repair is also the current row
        const QImage image = shot();
        const QColor base = grid().palette().color(QPalette::Base);
        for (const QString& number : f->listed()) {
            const QRect cell = cellRect(rowOf(number), 12);
            const QColor painted(image.pixel(cell.right() - 4, cell.center().y()));
            const bool issued = number == QLatin1String("R4");
            QCOMPARE(painted, issued && coloursIssued ? QColor(Qt::green) : base);
        }
    }

    // The rule's colour fills the row's other cells too, not only the labels cell at the far right.
    void colourRulesPaintTheWholeRow_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("date") << 0;
        QTest::newRow("number") << 1;
        QTest::newRow("third") << 2;
    }
    // R1 is made current so R4 carries no highlight. R5 serves as a row no rule matches. Sampling
    // at right-2, top+2 stays clear of the cell text.
    void colourRulesPaintTheWholeRow()
    {
        QFETCH(int, column);
        Cfg().cbEnLstClr = true;
        DM->tbLstClrCfg.Append();
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Cnd")).SetValue(QStringLiteral("ActualStatus = 6"));
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Clr")).SetValue(0x00FF00);  // green
        DM->tbLstClrCfg.Post();
        goTo(QStringLiteral("R1"));  // the issued repair R4 is not the current row
        const QImage image = shot();
        const QColor base = grid().palette().color(QPalette::Base);
        for (const QString& number : {QStringLiteral("R4"), QStringLiteral("R5")}) {
            const QRect cell = cellRect(rowOf(number), column);
            QVERIFY(!cell.isEmpty());
            const QColor painted(image.pixel(cell.right() - 2, cell.top() + 2));
            QCOMPARE(painted, number == QLatin1String("R4") ? QColor(Qt::green) : base);
        }
    }

    // The current row keeps the highlight over a rule's colour, so that it is seen where it is.
    void aColouredCurrentRowKeepsItsHighlight()
    {
        Cfg().cbEnLstClr = true;
        DM->tbLstClrCfg.Append();
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Cnd")).SetValue(QStringLiteral("ActualStatus = 6"));
        DM->tbLstClrCfg.FieldByName(QStringLiteral("Clr")).SetValue(0x00FF00);  // green
        DM->tbLstClrCfg.Post();
        goTo(QStringLiteral("R4"));
        const QImage image = shot();
        const QRect cell = cellRect(rowOf(QStringLiteral("R4")), 1);
        const QColor painted(image.pixel(cell.right() - 2, cell.top() + 2));
        const QPalette palette = grid().palette();
        QVERIFY2(painted == palette.color(QPalette::Active, QPalette::Highlight) ||
                     painted == palette.color(QPalette::Inactive, QPalette::Highlight),
                 qPrintable(painted.name()));
    }

    // Each click on the date title flips the order and the title image index, between 36 and 35.
    // Rows with equal Dt stay ordered by DvcID descending. Clicking the labels column neither
    // reorders the list nor moves the index shown on the date column.
    void titleClickSortsOnTheServerAndInTheList()
    {
        // Newest first from the start.
        QCOMPARE(grid().Columns()[0].TitleImageIndex(), 36);
        QCOMPARE(f->listed().first(), QStringLiteral("R9"));
        clickTitle(0);
        QCOMPARE(grid().Columns()[0].TitleImageIndex(), 35);
        QCOMPARE(f->listed().first(), QStringLiteral("R7"));  // the oldest
        QCOMPARE(DM->qrDvc.SortedFields(), QStringLiteral("Dt ASC;DvcID DESC;"));
        clickTitle(0);
        QCOMPARE(grid().Columns()[0].TitleImageIndex(), 36);
        QCOMPARE(f->listed().first(), QStringLiteral("R9"));
        // "Метки" does not sort.
        const QStringList before = f->listed();
        clickTitle(12);
        QCOMPARE(f->listed(), before);
        QCOMPARE(grid().Columns()[12].TitleImageIndex(), -1);
        QCOMPARE(grid().Columns()[0].TitleImageIndex(), 36);
    }

    // The clients of R1..R3 are named где, Абг and абв. Ascending by a case-insensitive text
    // collation gives абв, Абг, где, that is R3, R2, R1. Ordering by code points would put А
    // (U+0410) first and give R2, R3, R1.
    void clientSortUsesTheTextCollationAndSurvivesFilters()
    {
        db::Database& db = DM->DB;
        const QStringList names{QStringLiteral("где"), QStringLiteral("Абг"), QStringLiteral("абв")};
        for (int i = 0; i < names.size(); ++i) {
            db::Statement update(db,
                                 QStringLiteral("UPDATE Clnt SET Nm = :pNm WHERE ClntID = (SELECT Clnt FROM Dvc WHERE N = :pN)"));
            update.bind(QStringLiteral("pNm"), names.at(i));
            update.bind(QStringLiteral("pN"), QStringLiteral("R%1").arg(i + 1));
            update.execute();
        }
        DM->tbClnt.Refresh();
        clickTitle(6);
        QCOMPARE(grid().Columns()[6].TitleImageIndex(), 35);
        const auto order = [this](const QStringList& numbers) {
            QStringList kept;
            for (const QString& n : f->listed())
                if (numbers.contains(n))
                    kept << n;
            return kept;
        };
        QCOMPARE(order({"R1", "R2", "R3"}), (QStringList{"R3", "R2", "R1"}));
        // A status filter keeps the order.
        for (QToolButton* b : list().StatusButtons())
            if (b->property("Tag").toInt() == 4)
                QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!f->listed().contains(QStringLiteral("R2")));
        QCOMPARE(order({"R1", "R3"}), (QStringList{"R3", "R1"}));
        QCOMPARE(grid().Columns()[6].TitleImageIndex(), 35);
    }

    void doubleClickEnterAndChangeButtonOpenTheCard_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("double click") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("ToolButton3") << 2;
    }
    void doubleClickEnterAndChangeButtonOpenTheCard()
    {
        QFETCH(int, how);
        // The first click makes R3 current. Each way of opening must then switch to the card page
        // with R3 still current.
        const int row = rowOf(QStringLiteral("R3"));
        const QRect cell = cellRect(row, 4);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R3"));
        if (how == 0)
            QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, cell.center());
        else if (how == 1)
            QTest::keyClick(&grid(), Qt::Key_Return);
        else
            QTest::mouseClick(list().ToolButton3, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R3"));
    }

    // A user filter with no conditions counts every repair and shows the count in brackets after
    // its name. Answering mrNo must leave both the row and the count alone. mrYes removes the
    // repair together with its DvcStsHst rows, and the button updates to 8.
    void deleteAsksRemovesAndRecounts()
    {
        // A filter without conditions counts every repair.
        TDataSet& filters = DM->bdsExtFltrCfg;
        filters.Append();
        filters.FieldByName(QStringLiteral("N")).SetValue(1);
        filters.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Все"));
        filters.Post();
        list().BuildUserFilterButtons();
        QTest::mouseClick(list().btExtFltr, Qt::LeftButton);
        QToolButton* button = list().UserFilterButtons().value(0);
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Все (9)"));

        const int key = f->repairKey(QStringLiteral("R6"));
        goTo(QStringLiteral("R6"));
        f->answer = mrNo;
        QTest::mouseClick(list().btDel, Qt::LeftButton);
        QVERIFY(f->listed().contains(QStringLiteral("R6")));
        QCOMPARE(button->text(), QStringLiteral("Все (9)"));
        f->answer = mrYes;
        QTest::mouseClick(list().btDel, Qt::LeftButton);
        QVERIFY(!f->listed().contains(QStringLiteral("R6")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE DvcID = :k"), {{"k", key}}).toInt(), 0);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :k"), {{"k", key}}).toInt(), 0);
        QCOMPARE(button->text(), QStringLiteral("Все (8)"));
    }

    // R5 gets a Null SN and a damage name before copying. The copy opens the card in insert state,
    // and OK returns to the list with a key above the previous maximum.
    void copyMakesANewRepairThatStandsWhereTheOrderPutsIt()
    {
        setRepair(QStringLiteral("R5"), "SN", QVariant());
        setRepair(QStringLiteral("R5"), "DmgNm", QStringLiteral("не включается"));
        list().RefreshRepairList();
        const int before = db::scalar(DM->DB, QStringLiteral("SELECT Max(DvcID) FROM Dvc")).toInt();
        goTo(QStringLiteral("R5"));
        QTest::mouseClick(list().btCopyRpr, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvc")));
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        QTest::mouseClick(f->card().btOk, Qt::LeftButton);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        const int key = db::scalar(DM->DB, QStringLiteral("SELECT Max(DvcID) FROM Dvc")).toInt();
        QVERIFY(key > before);
        for (const char* field : {"Clnt", "WDsc", "TDsc", "DvcTp", "Brnd", "DvcNm", "Cmpl", "DmgNm", "Nts", "SN"}) {
            // SQL IS treats two Nulls as equal, so a copied Null SN passes. The next check then
            // requires the copy's SN to be Null.
            const QString sql = QStringLiteral("SELECT a.%1 IS b.%1 FROM Dvc a, Dvc b WHERE a.DvcID = :k AND b.N = 'R5'")
                                    .arg(QLatin1String(field));
            QVERIFY2(db::scalar(DM->DB, sql, {{"k", key}}).toInt() == 1, field);
        }
        QVERIFY(db::scalar(DM->DB, QStringLiteral("SELECT SN FROM Dvc WHERE DvcID = :k"), {{"k", key}}).isNull());
        // Newest first: the new repair heads the list, current and the only highlighted row.
        QCOMPARE(DM->qrDvc.CurrentRow(), 0);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(), key);
        QCOMPARE(grid().selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid().selectionModel()->selectedRows().first().row(), 0);

        // Sorted by client, the next copy stands among the repairs of "Иванов".
        clickTitle(6);
        goTo(QStringLiteral("R5"));
        QTest::mouseClick(list().btCopyRpr, Qt::LeftButton);
        QTest::mouseClick(f->card().btOk, Qt::LeftButton);
        const int second = db::scalar(DM->DB, QStringLiteral("SELECT Max(DvcID) FROM Dvc")).toInt();
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(), second);
        const int row = DM->qrDvc.CurrentRow();
        TDataSet& ds = DM->qrDvc;
        const TField& client = ds.FieldByName(QStringLiteral("ClntNm"));
        QCOMPARE(ds.RowValue(row, client).toString(), QStringLiteral("Иванов"));
        QVERIFY(row == 0 || ds.RowValue(row - 1, client).toString() <= QStringLiteral("Иванов"));
        QVERIFY(ds.RowValue(row + 1, client).toString() >= QStringLiteral("Иванов"));
        QCOMPARE(grid().selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid().selectionModel()->selectedRows().first().row(), row);
    }

    // The serial column (5) and the phone column (8) must fit a typical value plus 6 px.
    void typicalValuesShowUncut()
    {
        const QFontMetrics metrics = grid().fontMetrics();
        QVERIFY(grid().columnWidth(5) >= metrics.horizontalAdvance(QStringLiteral("R58M12ABC3XZ")) + 6);
        QVERIFY(grid().columnWidth(8) >= metrics.horizontalAdvance(QStringLiteral("+7 (999) 123-45-67")) + 6);
    }

    // Entering selection mode selects the current row. Select all marks the 9 listed repairs
    // without moving off R3. Going to the card with Ctrl+2 and back with Ctrl+1 clears the
    // selection. Leaving the mode disables select all.
    void selectionModeSelectAllAndClear()
    {
        goTo(QStringLiteral("R3"));
        list().miLstSelMode->trigger();
        QVERIFY(grid().MultiSelectMode());
        QCOMPARE(grid().SelectedCount(), 1);
        QVERIFY(grid().CurrentRowSelected());
        QVERIFY(list().miLstSelAll->isEnabled());
        list().miLstSelAll->trigger();
        QCOMPARE(grid().SelectedCount(), 9);
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R3"));
        list().miLstUnSelAll->trigger();
        QCOMPARE(grid().SelectedCount(), 0);
        list().miLstSelAll->trigger();
        // Back on the list from the card: nothing is selected.
        QTest::keyClick(&grid(), Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(w().pcMain, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().pcMain->ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QCOMPARE(grid().SelectedCount(), 0);
        list().miLstSelMode->trigger();
        QVERIFY(!list().miLstSelAll->isEnabled());
    }

    // rightForty grants NoEditOfIssuedRepair, which keeps the issued R4 out of the change, so two
    // of the three selected repairs change.
    void replaceBrandInTheSelected_data()
    {
        QTest::addColumn<bool>("rightForty");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("changed");
        QTest::newRow("three") << false << false << 3;
        QTest::newRow("book cancelled") << false << true << 0;
        QTest::newRow("issued kept for right 40") << true << false << 2;
    }
    // The replace item stays disabled until a PickFromBook provider exists. Without a selection,
    // only message rs950 appears and the picker is not asked.
    void replaceBrandInTheSelected()
    {
        QFETCH(bool, rightForty);
        QFETCH(bool, cancel);
        QFETCH(int, changed);
        DM->DB.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('Beta')"));
        DM->tbBrnd.Refresh();
        const int beta = db::scalar(DM->DB, QStringLiteral("SELECT BrndID FROM Brnd WHERE BrndNm = 'Beta'")).toInt();
        QVERIFY(!list().miLstRepBrnd->isEnabled());  // no reference books yet
        int asked = 0;
        QObject books;  // the reference books, providing their picker while the test runs
        Commands().Provide(
            Services::PickFromBook,
            [&](const TCardBookRequest& request) {
                ++asked;
                // QCOMPARE returns from the enclosing function on failure, so the checks sit in a
                // void lambda. The provider itself must return a QVariant.
                [&] {
                    QCOMPARE(request.keyField, QStringLiteral("BrndID"));
                    QCOMPARE(request.section, QStringLiteral("BrndHB"));
                }();
                return cancel ? QVariant() : QVariant(beta);
            },
            &books);
        QVERIFY(list().miLstRepBrnd->isEnabled());
        if (rightForty)
            CurrentUserRights->SetPrm(Rights::NoEditOfIssuedRepair, true);
        // No selection: only the message.
        list().miLstRepBrnd->trigger();
        QCOMPARE(f->promptTexts(), QStringList{frm_main::rs950.text()});
        QCOMPARE(asked, 0);
        f->prompts.clear();
        list().miLstSelMode->trigger();
        list().miLstUnSelAll->trigger();
        // R2, R4 and R6 are selected one by one as current rows. The prompt must name the count of
        // repairs changed and the brand in quotes. A cancelled pick changes nothing and asks
        // nothing.
        for (const char* number : {"R2", "R4", "R6"}) {
            goTo(QLatin1String(number));
            grid().SelectCurrentRow(true);
        }
        list().miLstRepBrnd->trigger();
        QCOMPARE(asked, 1);
        if (cancel) {
            QVERIFY(f->prompts.isEmpty());
        } else {
            QCOMPARE(f->prompts.size(), 1);
            QVERIFY(f->prompts.first().text.contains(QStringLiteral("(%1 шт.)").arg(changed)));
            QVERIFY(f->prompts.first().text.contains(QStringLiteral("\"Beta\"")));
        }
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE Brnd = :b"), {{"b", beta}}).toInt(), changed);
        if (rightForty)
            QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Brnd FROM Dvc WHERE N = 'R4'")).toInt(), 1);
    }

    // Another copy of the program stores a serial number and notes in a selected repair after
    // this list read it: the replacement writes the brand alone, and the list shows the row as
    // stored now.
    void replacementKeepsWhatAnotherCopyStored()
    {
        QObject books;
        const int beta = provideBrandBook(books, QStringLiteral("Beta"));
        ctrlClickRows({QStringLiteral("R2"), QStringLiteral("R6")});
        QCOMPARE(grid().SelectedCount(), 2);
        QVERIFY(
            othercopy::Write(AppDir, QStringLiteral("UPDATE Dvc SET SN = 'SN-B', PNts = 'note B', _Usr = 'B' WHERE N = 'R2'")));
        clickPopupItem(list().miLstRepBrnd);
        QCOMPARE(f->prompts.size(), 1);
        QVERIFY(f->prompts.first().text.contains(QStringLiteral("(2 шт.)")));
        for (const char* number : {"R2", "R6"})
            QCOMPARE(storedOf(QLatin1String(number), "Brnd").toInt(), beta);
        QCOMPARE(storedOf(QStringLiteral("R2"), "SN").toString(), QStringLiteral("SN-B"));
        QCOMPARE(storedOf(QStringLiteral("R2"), "PNts").toString(), QStringLiteral("note B"));
        QCOMPARE(storedOf(QStringLiteral("R2"), "_Usr").toString(), QStringLiteral("B"));  // the repair rules did not run
        // The list reads the rows again: it shows what is stored.
        goTo(QStringLiteral("R2"));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("SN")).AsString(), QStringLiteral("SN-B"));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("luBrndNm")).AsString(), QStringLiteral("Beta"));
    }

    // A row the file refuses: none of the selected repairs is written, and the user is told.
    void replacementWritesAllOrNone()
    {
        QObject books;
        const int beta = provideBrandBook(books, QStringLiteral("Beta"));
        DM->DB.exec(QStringLiteral("CREATE TRIGGER trRefuseR6 BEFORE UPDATE ON Dvc WHEN new.N = 'R6' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        ctrlClickRows({QStringLiteral("R2"), QStringLiteral("R6"), QStringLiteral("R1")});
        QCOMPARE(grid().SelectedCount(), 3);
        clickPopupItem(list().miLstRepBrnd);
        QCOMPARE(f->prompts.size(), 2);  // the question, then the failure
        QVERIFY2(f->prompts.at(1).text.contains(dberror::rs006.text()), qPrintable(f->prompts.at(1).text));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE Brnd = :b"), {{"b", beta}}).toInt(), 0);
        QVERIFY(!DM->DB.inTransaction());
    }

    void replaceModelByInputBox()
    {
        // R1 and R2 are selected. The zero timer fills the modal input box once it is shown: it
        // must carry title rs954 and start with "Model 2". X-100 must then be stored in both
        // repairs.
        list().miLstSelMode->trigger();
        list().miLstUnSelAll->trigger();
        for (const char* number : {"R1", "R2"}) {
            goTo(QLatin1String(number));
            grid().SelectCurrentRow(true);
        }
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), frm_main::rs954.text());
            QCOMPARE(box->textValue(), QStringLiteral("Model 2"));
            box->setTextValue(QStringLiteral("X-100"));
            box->accept();
        });
        list().miLstRepMdl->trigger();
        QCOMPARE(f->prompts.size(), 1);
        QVERIFY(f->prompts.first().text.contains(QStringLiteral("(2 шт.)")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE DvcNm = 'X-100'")).toInt(), 2);
    }
};

VLBRK_TEST_MAIN_WITH_OTHER_COPY(TestRepairListGrid)
#include "tst_repairlistgrid.moc"
