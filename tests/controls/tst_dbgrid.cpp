// TwudloDBGrid: keys and the edit/post state machine, editor refusal, multi-select by bookmarks,
// sort markers, columns and owner colours.
#include "controls/wudlodbgrid.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/table.h"
#include "platform/db/database.h"
#include "platform/i18n/windowtext.h"
#include "widgetwait.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test fixture for TwudloDBGrid over the table Itm in a database file created in a new
// temporary directory for each test. init binds an unopened TTable to the grid through a
// TDataSource; each test sets options, columns and handlers, fills rows, and only then calls
// open(), so the settings are in place when the grid first loads.
class TestDBGrid : public QObject {
    Q_OBJECT

private:
    // Holds the database file; it is reset last in cleanup, after the database that uses the file
    // is closed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<TTable> m_table;
    std::unique_ptr<TDataSource> m_source;
    TwudloDBGrid* m_grid = nullptr;
    // Counts BeforePost calls on the table, reset in init; tests read it as the number of posts.
    int m_beforePost = 0;

    // Inserts rows through the database, not the table, so the table sees them only when it opens
    // or refreshes. fill(3) gives r1/1, r2/2, r3/3: each row's Qnt equals its number, which the
    // sort and lookup tests rely on.
    void fill(int rows)
    {
        for (int i = 1; i <= rows; ++i) {
            db::Statement st(*m_db, "INSERT INTO Itm (Nm, Qnt) VALUES (:pNm, :pQnt)");
            st.bind(":pNm", QString("r%1").arg(i));
            st.bind(":pQnt", i);
            st.execute();
        }
    }
    // The grid must be shown and focused for the simulated keys and clicks to reach it.
    void open()
    {
        m_table->Open();
        QVERIFY(ShowAndWait(m_grid, true));
        m_grid->setFocus();
    }
    // Pixel centre of a model cell inside the viewport, where mouse events are sent.
    QPoint cellCenter(int row, int column) const { return m_grid->visualRect(m_grid->model()->index(row, column)).center(); }
    // The Nm column's index depends on which columns the test added, so it is looked up in the
    // grid's model.
    int nmColumn() const { return m_grid->gridModel()->columnOf("Nm"); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath("vlbrk.mdb");
        m_db = std::make_unique<db::Database>();
        m_db->create(m_path, "k");
        // Nm is declared TEXT(50), which becomes the field Size of 50 that
        // cellEditorStopsAtTheFieldSize checks.
        m_db->exec("CREATE TABLE Itm (ItmID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT(50) COLLATE UNOCASE, Qnt INTEGER)");
        m_table = std::make_unique<TTable>(m_db.get(), "Itm", "tbItm");
        m_beforePost = 0;
        m_table->BeforePost = [this](TDataSet&) { ++m_beforePost; };
        m_source = std::make_unique<TDataSource>(m_table.get());
        // No parent widget; cleanup deletes the grid before the source, table and database it
        // reads.
        m_grid = new TwudloDBGrid;
        m_grid->setObjectName("dbgItm");
        m_grid->resize(500, 400);
        m_grid->SetDataSource(m_source.get());
    }
    void cleanup()
    {
        delete m_grid;
        m_grid = nullptr;
        m_source.reset();
        m_table.reset();
        m_db.reset();
        m_dir.reset();
    }

    // Rows read in an order: a posted row moves to its place in it, and stays the current row
    // of the dataset and of the grid.
    void postedRowTakesItsPlaceAndStaysCurrent_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QStringList>("order");
        // row is the clicked 0-based grid row and quantity its new Qnt. Row 3 is r4; Qnt 0 sorts
        // before r1's 1, giving r4 first. Row 1 is r2; Qnt 10 sorts after r5's 5. Row 2 is r3; Qnt
        // 3 is its own number, so nothing moves.
        QTest::newRow("to the top") << 3 << 0 << QStringList{"r4", "r1", "r2", "r3", "r5"};
        QTest::newRow("to the bottom") << 1 << 10 << QStringList{"r1", "r3", "r4", "r5", "r2"};
        QTest::newRow("stays") << 2 << 3 << QStringList{"r1", "r2", "r3", "r4", "r5"};
    }
    void postedRowTakesItsPlaceAndStaysCurrent()
    {
        QFETCH(int, row);
        QFETCH(int, quantity);
        QFETCH(QStringList, order);
        fill(5);  // read in the order of their quantities
        // Sorting by Qnt, which starts equal to each row's number, so the rows first read as r1 to
        // r5.
        m_table->SetSortedFields("Qnt");
        open();
        QStringList names;
        for (int r = 0; r < m_table->RecordCount(); ++r)
            names << m_table->RowValue(r, m_table->FieldByName("Nm")).toString();
        QCOMPARE(names, (QStringList{"r1", "r2", "r3", "r4", "r5"}));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(row, nmColumn()));
        // The grid row and the table's CurrentRow are both counted from 0.
        QCOMPARE(m_table->CurrentRow(), row);
        const QString moved = m_table->FieldByName("Nm").AsString();
        m_table->Edit();
        m_table->FieldByName("Qnt").SetValue(quantity);
        m_table->Post();
        names.clear();
        for (int r = 0; r < m_table->RecordCount(); ++r)
            names << m_table->RowValue(r, m_table->FieldByName("Nm")).toString();
        QCOMPARE(names, order);
        QCOMPARE(m_table->FieldByName("Nm").AsString(), moved);
        // After the move the grid's current row and the table's current row must still name the
        // same record, the one edited.
        QCOMPARE(m_grid->currentIndex().row(), m_table->CurrentRow());
        QCOMPARE(m_grid->model()->index(m_grid->currentIndex().row(), nmColumn()).data().toString(), moved);
    }

    void emptyGridWithDisableInsertTakesNoKey_data()
    {
        QTest::addColumn<bool>("disableInsert");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("typing, disabled") << true << int(Qt::Key_A) << "a";
        QTest::newRow("down, disabled") << true << int(Qt::Key_Down) << "";
        QTest::newRow("insert, disabled") << true << int(Qt::Key_Insert) << "";
        QTest::newRow("typing, allowed") << false << int(Qt::Key_A) << "a";
        QTest::newRow("down, allowed") << false << int(Qt::Key_Down) << "";
        QTest::newRow("insert, allowed") << false << int(Qt::Key_Insert) << "";
    }
    // On an empty grid with dgDisableInsert no key starts a row or opens an editor; without it, a
    // letter, Down and Insert each start inserting a first row.
    void emptyGridWithDisableInsertTakesNoKey()
    {
        QFETCH(bool, disableInsert);
        QFETCH(int, key);
        QFETCH(QString, text);
        if (disableInsert)
            m_grid->SetOptions(m_grid->Options() | dgDisableInsert);
        open();
        QCOMPARE(m_table->RecordCount(), 0);
        QTest::keyClick(m_grid, Qt::Key(key), Qt::NoModifier);
        Q_UNUSED(text);
        if (disableInsert) {
            QCOMPARE(m_table->State(), dsBrowse);
            QCOMPARE(m_table->RecordCount(), 0);
            QVERIFY(m_grid->Editor() == nullptr);
        } else {
            QCOMPARE(m_table->State(), dsInsert);
            QCOMPARE(m_table->RecordCount(), 1);
        }
    }

    void noEditorOnEmptyGridWithDisableInsert()
    {
        fill(1);
        m_grid->SetOptions(m_grid->Options() | dgDisableInsert);
        open();
        // Rows deleted behind the table's back and a Refresh leave a grid that was filled once but
        // is now empty; a double-click near its top-left must open no editor.
        m_db->exec("DELETE FROM Itm");
        m_table->Refresh();
        QCOMPARE(m_table->RecordCount(), 0);
        QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(m_grid->Editor() == nullptr);
    }

    void enterPostsTheEditedRow()
    {
        fill(3);
        m_grid->PostOnEnterPress = true;
        open();
        m_grid->setCurrentIndex(m_grid->model()->index(1, nmColumn()));
        // RecNo counts from 1, so grid row 1 is record 2.
        QCOMPARE(m_table->RecNo(), 2);
        // Return in browse mode posts nothing, even with PostOnEnterPress set.
        QTest::keyClick(m_grid, Qt::Key_Return);  // in browse: no post
        QCOMPARE(m_beforePost, 0);
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->Editor());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "changed");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(m_beforePost, 1);
        QCOMPARE(m_table->State(), dsBrowse);

        // A second table on the same database confirms the change reached the file and the row's
        // Qnt stayed 2.
        TTable again(m_db.get(), "Itm");
        again.Open();
        QVERIFY(again.Locate("Nm", "changed"));
        QCOMPARE(again.FieldByName("Qnt").AsInteger(), 2);
        // Back in browse, a further Return posts nothing more.
        QTest::keyClick(m_grid, Qt::Key_Return);
        QCOMPARE(m_beforePost, 1);
    }

    // A yes/no field is a check box in every grid, never "True"/"False": a click on it or Space
    // ticks it where the grid may edit; a read-only grid keeps it as it is.
    void yesNoFieldIsACheckBox_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("editable") << false;
        QTest::newRow("read only") << true;
    }
    void yesNoFieldIsACheckBox()
    {
        QFETCH(bool, readOnly);
        // The column is added before fill, so both rows get the default 0 and show unchecked.
        m_db->exec("ALTER TABLE Itm ADD COLUMN Ok YESNO NOT NULL DEFAULT 0");
        fill(2);
        m_grid->PostOnEnterPress = true;
        m_grid->SetReadOnly(readOnly);
        open();
        const int ok = m_grid->gridModel()->columnOf("Ok");
        const QModelIndex first = m_grid->model()->index(0, ok);
        const QModelIndex second = m_grid->model()->index(1, ok);
        QCOMPARE(first.data(Qt::DisplayRole).toString(), QString());
        QCOMPARE(first.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // A click on the first row's box.
        QStyleOptionViewItem option;
        option.initFrom(m_grid->viewport());
        option.rect = m_grid->visualRect(first);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = m_grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_grid);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(m_grid->currentIndex(), first);
        QTest::keyClick(m_grid, Qt::Key_Return);
        // Space on the second row's cell.
        QTest::keyClick(m_grid, Qt::Key_Down);
        QCOMPARE(m_grid->currentIndex(), second);
        QTest::keyClick(m_grid, Qt::Key_Space);
        QTest::keyClick(m_grid, Qt::Key_Return);
        // An editable grid ticks and posts both rows, one by the click and one by Space, each
        // confirmed by Return: 2 ticks, 2 posts, 2 rows with Ok = 1. A read-only grid changes
        // neither: 0 of each.
        const int ticked = readOnly ? 0 : 2;
        QCOMPARE(int(first.data(Qt::CheckStateRole).toInt() == Qt::Checked) +
                     int(second.data(Qt::CheckStateRole).toInt() == Qt::Checked),
                 ticked);
        QCOMPARE(db::scalar(*m_db, "SELECT Count(*) FROM Itm WHERE Ok = 1").toInt(), ticked);
        QCOMPARE(m_beforePost, ticked);
    }

    // Tab in a cell editor writes the cell and edits the next column; from the last column it
    // goes on to the next row's first (the row left is posted); Shift+Tab goes back.
    void tabMovesOnFromCellToCell()
    {
        fill(2);
        open();
        const int qnt = m_grid->gridModel()->columnOf("Qnt");
        // Qnt must be the last column, so the second Tab wraps to the next row's first column.
        QCOMPARE(qnt, m_grid->model()->columnCount() - 1);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "first");
        QTest::keyClick(m_grid->Editor(), Qt::Key_Tab);
        QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, qnt));
        QVERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "7");
        QTest::keyClick(m_grid->Editor(), Qt::Key_Tab);
        QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(1, 0));
        QCOMPARE(m_table->RecNo(), 2);
        // Moving to row 2 posted row 1, so the database already holds both cells typed into it.
        QCOMPARE(db::scalar(*m_db, "SELECT Nm || '/' || Qnt FROM Itm WHERE ItmID = 1").toString(), QString("first/7"));
        QVERIFY(m_grid->Editor() != nullptr);
        QTest::keyClick(m_grid->Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(m_grid->currentIndex(), m_grid->model()->index(0, qnt));
    }

    // Without PostOnEnterPress, Return closes the editor but the row stays in edit with no post;
    // Esc on the grid then cancels it, and Nm is r1 again.
    void withoutPostOnEnterTheRowStaysInEdit()
    {
        fill(2);
        open();
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "x");
        QTest::keyClick(m_grid->Editor(), Qt::Key_Return);
        QTRY_VERIFY(m_grid->Editor() == nullptr);
        QCOMPARE(m_table->State(), dsEdit);
        QCOMPARE(m_beforePost, 0);
        QTest::keyClick(m_grid, Qt::Key_Escape);  // Esc cancels the row
        QCOMPARE(m_table->State(), dsBrowse);
        QCOMPARE(m_table->FieldByName("Nm").AsString(), QString("r1"));
    }

    void valueTypedIntoACellIsPostedByCode()
    {
        fill(3);
        open();
        m_grid->setCurrentIndex(m_grid->model()->index(1, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->Editor());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "typed, not confirmed");
        QCOMPARE(m_table->State(), dsEdit);  // typing puts the row into edit
        // A post from code takes the text still in the open editor and writes it to the row being
        // posted, the row with Qnt 2.
        m_table->Post();  // code posts: no Enter, the editor still open
        QCOMPARE(m_beforePost, 1);
        QCOMPARE(m_table->State(), dsBrowse);
        QCOMPARE(db::scalar(*m_db, "SELECT Nm FROM Itm WHERE Qnt = 2").toString(), QString("typed, not confirmed"));

        // An editor merely opened writes nothing: the row is cancelled, not posted.
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        // Edit then CheckBrowseMode with an untouched editor ends the edit without a post:
        // BeforePost stays at 1 and row 1 keeps r1.
        m_table->Edit();
        m_table->CheckBrowseMode();
        QCOMPARE(m_beforePost, 1);
        QCOMPARE(db::scalar(*m_db, "SELECT Nm FROM Itm WHERE Qnt = 1").toString(), QString("r1"));
    }

    void cellEditorStopsAtTheFieldSize()
    {
        fill(1);
        open();
        QCOMPARE(m_table->FieldByName("Nm").Size, 50);
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->Editor());
        QVERIFY(editor);
        editor->selectAll();
        // Of 60 typed characters the editor keeps the first 50, the Nm field's Size, and exactly
        // 50 reach the database.
        QTest::keyClicks(editor, QString(60, QChar('x')));
        QCOMPARE(editor->text(), QString(50, QChar('x')));
        QTest::keyClick(editor, Qt::Key_Return);
        m_table->Post();
        QCOMPARE(db::scalar(*m_db, "SELECT Nm FROM Itm").toString(), QString(50, QChar('x')));
    }

    void gridReadsFurtherRowsAsItScrolls()
    {
        fill(600);
        // The table reads 40 rows per packet and does not read while idle, so with 600 rows only
        // scrolling and navigation can load more; the checks that not all rows are loaded and that
        // fewer than 600 are shown confirm it.
        m_table->PacketRecords = 40;
        m_table->FetchInIdle = false;
        open();
        QVERIFY(!m_table->AllRowsLoaded());
        const int shown = m_grid->model()->rowCount();
        QVERIFY(shown < 600);
        m_grid->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->maximum());
        QTRY_VERIFY(m_grid->model()->rowCount() > shown);
        QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);  // to the last row read, reading on as it goes
        QTRY_VERIFY(m_table->AllRowsLoaded() || m_grid->model()->rowCount() > shown + 40);
        // Last loads every row: the grid then shows 600 rows with the last, r600, current at index
        // 599.
        m_table->Last();
        QCOMPARE(m_grid->model()->rowCount(), 600);
        QCOMPARE(m_grid->currentIndex().row(), 599);
        QCOMPARE(m_grid->model()->data(m_grid->model()->index(599, nmColumn())).toString(), QString("r600"));
    }

    void clickOnARowReadsNoFurtherRows()
    {
        // A long list not read to its end: choosing a row by the mouse reads nothing more (a
        // million keys would hold the window for seconds).
        fill(600);
        m_table->PacketRecords = 40;
        m_table->FetchInIdle = false;
        open();
        const int shown = m_grid->model()->rowCount();
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2, nmColumn()));
        QCOMPARE(m_grid->currentIndex().row(), 2);
        // Clicking grid row 2 makes record 3 current; the row count stays as first read.
        QCOMPARE(m_table->RecNo(), 3);
        QVERIFY(!m_table->AllRowsLoaded());
        QCOMPARE(m_grid->model()->rowCount(), shown);
    }

    // Down on the last row appends a new row at grid row 2 in insert state; Down on that untouched
    // new row adds no fourth.
    void downOnLastRowAppends()
    {
        fill(2);
        open();
        m_grid->setCurrentIndex(m_grid->model()->index(1, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_Down);
        QCOMPARE(m_table->State(), dsInsert);
        QCOMPARE(m_table->RecordCount(), 3);
        QCOMPARE(m_grid->currentIndex().row(), 2);
        QTest::keyClick(m_grid, Qt::Key_Down);  // an untouched new row: no second one
        QCOMPARE(m_table->RecordCount(), 3);
    }

    void refusedEditorShowsDisabled()
    {
        fill(2);
        open();
        int asked = 0;
        // Asked when F2 tries to open an editor; it refuses the Nm column only, so the editor is
        // created but disabled, and keys typed afterwards change neither the field nor the browse
        // state.
        m_grid->OnEditorEnable = [&](TCustomWudloDBGrid& g, bool& enable) {
            ++asked;
            enable = g.currentIndex().column() != nmColumn();
        };
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QCOMPARE(asked, 1);
        QVERIFY(m_grid->Editor());
        QVERIFY(!m_grid->Editor()->isEnabled());
        QTest::keyClicks(m_grid, "zz");
        QTest::keyClick(m_grid, Qt::Key_Backspace);
        QCOMPARE(m_table->FieldByName("Nm").AsString(), QString("r1"));
        QCOMPARE(m_table->State(), dsBrowse);
    }

    void shiftClickSelectsARangeThatSurvivesARefresh_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("downwards") << 2 << 5;
        QTest::newRow("upwards") << 5 << 2;
    }
    // first and second are 1-based record numbers clicked at grid row number minus one; either
    // direction selects 2 to 5, four rows, and the shift-clicked record becomes current. After
    // sorting by Qnt descending the rows read r8 to r1, so r5 sits at row 3 and the selection,
    // kept as bookmarks, still names r2 to r5.
    void shiftClickSelectsARangeThatSurvivesARefresh()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        fill(8);
        open();
        m_grid->SetMultiSelectMode(true);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(first - 1, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 1);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCenter(second - 1, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 4);
        QCOMPARE(m_table->RecNo(), second);
        const QSet<QString> expected{"r2", "r3", "r4", "r5"};
        auto selectedNames = [&] {
            QSet<QString> names;
            for (int r = 0; r < m_table->RecordCount(); ++r)
                if (m_grid->RowSelected(r))
                    names << m_table->RowValue(r, m_table->FieldByName("Nm")).toString();
            return names;
        };
        QCOMPARE(selectedNames(), expected);

        // The rows come back in another order: the selection follows the records.
        m_table->SetIndexFieldNames("Qnt DESC");
        m_table->Refresh();
        QCOMPARE(m_table->RowValue(0, m_table->FieldByName("Nm")).toString(), QString("r8"));
        QCOMPARE(selectedNames(), expected);
        QSet<QString> viaBookmarks;
        for (const TBookmark& b : m_grid->SelectedRows()) {
            m_table->GotoBookmark(b);
            viaBookmarks << m_table->FieldByName("Nm").AsString();
        }
        QCOMPARE(viaBookmarks, expected);
        // painted as selected: the row's background is the highlight
        QVERIFY(m_grid->RowSelected(3));  // r5 is now 4th
        QVERIFY(!m_grid->RowSelected(0));
    }

    // In multi-select mode a plain click toggles a row: clicking row 0 again deselects it and
    // leaves row 2 alone.
    void clicksToggleInTheMode()
    {
        fill(4);
        open();
        m_grid->SetMultiSelectMode(true);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(0, nmColumn()));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 2);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(0, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 1);
        QVERIFY(m_grid->RowSelected(2));
        m_grid->ClearSelection();
        QCOMPARE(m_grid->SelectedCount(), 0);
    }

    // With dgMultiselect set as an option but without the mode, a plain click replaces the
    // selection with one row and Ctrl+click adds to it, so rows 1 and 3 end selected.
    void plainClickWithMultiselectOptionSelectsOneCtrlAdds()
    {
        fill(4);
        m_grid->SetOptions((m_grid->Options() | dgMultiselect | dgRowSelect) & ~TDBGridOptions(dgEditing));
        open();
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(0, nmColumn()));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 1);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCenter(3, nmColumn()));
        QCOMPARE(m_grid->SelectedCount(), 2);
        QVERIFY(m_grid->RowSelected(1) && m_grid->RowSelected(3));
    }

    // The mode turns dgEditing off, turns row select and multiselect on and removes edit triggers;
    // options that keep dgMultiselect leave it on, removing dgMultiselect ends it, and ending it
    // either way restores the options held when it started.
    void multiSelectModeSavesAndRestoresOptions()
    {
        const TDBGridOptions start = m_grid->Options();
        QVERIFY(start.testFlag(dgEditing));
        m_grid->SetMultiSelectMode(true);
        QVERIFY(!m_grid->Options().testFlag(dgEditing));
        QVERIFY(m_grid->Options().testFlag(dgRowSelect) && m_grid->Options().testFlag(dgMultiselect));
        QCOMPARE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        m_grid->SetOptions(m_grid->Options() | dgTabs);  // still fits the mode
        QVERIFY(m_grid->MultiSelectMode());
        m_grid->SetOptions(m_grid->Options() & ~TDBGridOptions(dgMultiselect));  // does not: the mode ends
        QVERIFY(!m_grid->MultiSelectMode());
        QCOMPARE(m_grid->Options(), start);
        m_grid->SetMultiSelectMode(true);
        m_grid->SetMultiSelectMode(false);
        QCOMPARE(m_grid->Options(), start);
    }

    void sortMarkersShowTheirPositions()
    {
        fill(2);
        m_grid->Columns().Add("ItmID", "Key", 60);
        m_grid->Columns().Add("Nm", "Name", 120);
        m_grid->Columns().Add("Qnt", "Quantity", 80);
        open();
        m_grid->TitleButtons = true;
        const QImage plain = m_grid->horizontalHeader()->grab().toImage();
        m_grid->Columns()[1].SetSortMarker(smUp);
        // With one sorted column the marker carries no number.
        QCOMPARE(m_grid->SortMarkerText(1), QString());  // one sorted column: no number
        m_grid->Columns()[1].SetSortPosition(1);
        m_grid->Columns()[2].SetSortMarker(smDown);
        m_grid->Columns()[2].SetSortPosition(2);
        QCOMPARE(m_grid->SortMarkerText(0), QString());
        QCOMPARE(m_grid->SortMarkerText(1), QString("1"));
        QCOMPARE(m_grid->SortMarkerText(2), QString("2"));
        const QImage marked = m_grid->horizontalHeader()->grab().toImage();
        QVERIFY(plain != marked);
        // without positions the order of the columns numbers them
        m_grid->Columns()[1].SetSortPosition(0);
        m_grid->Columns()[2].SetSortPosition(0);
        QCOMPARE(m_grid->SortMarkerText(2), QString("2"));
    }

    void columnsKeepTitlesWidthsAndOrder()
    {
        fill(2);
        m_grid->Columns().Add("Nm", "Name", 120);
        m_grid->Columns().Add("Qnt", "Quantity", 80);
        open();
        QCOMPARE(m_grid->model()->columnCount(), 2);
        QCOMPARE(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(m_grid->columnWidth(1), 80);
        // A header resize writes the new width back into the column list.
        m_grid->horizontalHeader()->resizeSection(0, 150);
        QCOMPARE(m_grid->Columns()[0].Width(), 150);
        // the user drags "Quantity" before "Name": the column list follows
        m_grid->horizontalHeader()->moveSection(1, 0);
        QCOMPARE(m_grid->Columns()[0].FieldName(), QString("Qnt"));
        QCOMPARE(m_grid->Columns()[1].FieldName(), QString("Nm"));
        QCOMPARE(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Quantity"));
        // The 150 width travels with Name to its new place at index 1.
        QCOMPARE(m_grid->columnWidth(1), 150);
        m_grid->Columns()[1].SetVisible(false);
        QVERIFY(m_grid->isColumnHidden(1));
        // rows never take the height of their contents
        QCOMPARE(m_grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    }

    // Titles are written in the code and shown in the interface language, also those of columns
    // added, or whose dataset opened, after the grid was first shown.
    void columnTitlesAreShownInTheInterfaceLanguage()
    {
        // The guard resets the translator even when a failed check leaves the test early. The
        // translator returns an empty string for text it does not know, and such a title is shown
        // as written.
        const auto restore = qScopeGuard([] { WindowTexts::setTranslator({}); });
        WindowTexts::setTranslator(
            [](const QString& text) { return text == QStringLiteral("Наименование") ? QStringLiteral("Name") : QString(); });
        m_grid->Columns().Add("Nm", QStringLiteral("Наименование"), 120);
        m_grid->Columns().Add("Qnt", QStringLiteral("Кол-во"), 80);
        open();
        QCOMPARE(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Name"));
        QCOMPARE(m_grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Кол-во"));
        m_grid->Columns()[0].SetVisible(false);
        // A column added after the grid was shown gets its title translated too; the hidden column
        // 0 still counts in the model, so the new one is column 2.
        m_grid->Columns().Add("ItmID", QStringLiteral("Наименование"), 60);
        QCOMPARE(m_grid->model()->headerData(2, Qt::Horizontal).toString(), QString("Name"));
        // The title itself stays as written (the layout saver and the column menu read it).
        QCOMPARE(m_grid->Columns()[0].Title(), QStringLiteral("Наименование"));
        // With the translator cleared the header shows the title as written.
        WindowTexts::setTranslator({});
        QCOMPARE(m_grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    }

    void ownerColoursTheRowBeingPainted()
    {
        fill(4);
        m_grid->Columns().Add("Nm", "Name", 120);
        m_grid->Columns().Add("Qnt", "Quantity", 80);
        // The handler reads the table's current record, not a row argument, so the red on row 2
        // shows that the grid makes the painted row current while it paints; PaintingRow() is -1
        // once painting ends.
        m_grid->OnGetCellProps = [this](TCustomWudloDBGrid&, TField*, QFont&, QColor& background, QColor&) {
            if (m_table->FieldByName("Qnt").AsInteger() == 3)
                background = QColor(255, 0, 0);
        };
        QList<int> drawnRows;
        m_grid->OnDrawColumnCell = [&](TCustomWudloDBGrid& g, QPainter&, const QRect&, int, TwudloColumn&,
                                       const TGridDrawState&) { drawnRows << g.PaintingRow(); };
        open();
        m_table->First();
        const QImage image = m_grid->viewport()->grab().toImage();
        const QRect third = m_grid->visualRect(m_grid->model()->index(2, 1));
        const QRect second = m_grid->visualRect(m_grid->model()->index(1, 1));
        // Sampled 3 pixels in from the cell's left edge, where background shows rather than text;
        // row 2 is r3 with Qnt 3.
        QCOMPARE(image.pixelColor(third.center() + QPoint(-third.width() / 2 + 3, 0)), QColor(255, 0, 0));
        QVERIFY(image.pixelColor(second.center() + QPoint(-second.width() / 2 + 3, 0)) != QColor(255, 0, 0));
        QVERIFY(drawnRows.contains(2));
        QCOMPARE(m_grid->PaintingRow(), -1);
    }

    // A column's own font colour paints its text; the other columns keep the grid's.
    void columnFontColourPaintsItsText()
    {
        fill(4);
        m_grid->Columns().Add("Nm", "Name", 120);
        m_grid->Columns().Add("Qnt", "Quantity", 80);
        m_grid->Columns()[0].SetFontColor(QColor(255, 0, 0));
        open();
        m_table->First();
        const QImage image = m_grid->viewport()->grab().toImage();
        // Counts clearly red pixels in row 2's cell of the given column; the thresholds let
        // anti-aliased text count while grey or black text does not.
        auto redPixels = [&](int column) {
            const QRect cell = m_grid->visualRect(m_grid->model()->index(2, column));
            int count = 0;
            for (int x = cell.left(); x <= cell.right(); ++x)
                for (int y = cell.top(); y <= cell.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    count += c.red() > 180 && c.green() < 90 && c.blue() < 90;
                }
            return count;
        };
        QVERIFY(redPixels(0) > 5);
        QCOMPARE(redPixels(1), 0);
    }

    void failedPostIsReportedAndTheRowStays()
    {
        fill(2);
        // Every post throws, so the Return that would post reports the exception's text in one
        // prompt, which the answerer collects, and the row stays in edit.
        m_table->BeforePost = [](TDataSet&) { throw EDatabaseError("refused by a rule", 0); };
        m_grid->PostOnEnterPress = true;
        open();
        ScopedPromptAnswerer answers;
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "y");
        QTest::keyClick(m_grid->Editor(), Qt::Key_Return);
        QTRY_COMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts()[0].text, QString("refused by a rule"));
        QCOMPARE(m_table->State(), dsEdit);
    }

    // A rule that refuses an edit is asked once, also while the editor closes, and however many
    // keys were typed: the editor closes at the refusal.
    void refusedEditIsAskedOnce()
    {
        fill(2);
        int asked = 0;
        // BeforeEdit aborts every time; the editor closes at the first refusal, so the later keys
        // and Return cause no further edits and the count stays 1.
        m_table->BeforeEdit = [&](TDataSet&) {
            ++asked;
            Abort();
        };
        open();
        m_grid->setCurrentIndex(m_grid->model()->index(0, nmColumn()));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QWidget* editor = m_grid->Editor();
        QTest::keyClicks(editor, "yes");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!m_grid->EditorMode());
        QCOMPARE(asked, 1);
        QCOMPARE(m_table->FieldByName("Nm").AsString(), QString("r1"));
        QCOMPARE(m_table->State(), dsBrowse);
    }

    // A write-only column (a password) shows nothing of its row in any role, bound to a field or
    // not; its editor is masked and starts empty; what is typed goes to the owner, for the row it
    // was typed in, and never into the row; an editor left untouched or with Esc hands nothing over.
    void writeOnlyColumnHandsOverWhatIsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("bound to a field") << "Nm";
        QTest::newRow("without a field") << "";
    }
    void writeOnlyColumnHandsOverWhatIsTyped()
    {
        QFETCH(QString, field);
        fill(3);
        m_grid->PostOnEnterPress = true;
        m_grid->Columns().Add("Nm", "Name", 100);
        TwudloColumn& secret = m_grid->Columns().Add(field, "Secret", 100);
        secret.SetWriteOnly(true);
        m_grid->Columns().Add("Qnt", "Qnt", 60);
        QList<QPair<QString, QString>> typed;  // the row's name, the text
        m_grid->OnWriteOnlyCellTyped = [&](TCustomWudloDBGrid&, TwudloColumn& column, const QString& text) {
            QCOMPARE(&column, &secret);
            typed << qMakePair(m_table->FieldByName("Nm").AsString(), text);
        };
        open();
        QAbstractItemModel* model = m_grid->model();
        // No role of the write-only column returns data on any row, though its cells stay
        // editable.
        for (int row = 0; row < 3; ++row)
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::CheckStateRole)})
                QVERIFY(!model->data(model->index(row, 1), role).isValid());
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

        // Typed into the second row and confirmed with Enter.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        auto* editor = qobject_cast<QLineEdit*>(m_grid->Editor());
        QVERIFY(editor);
        QCOMPARE(editor->echoMode(), QLineEdit::Password);
        QCOMPARE(editor->text(), QString());
        QTest::keyClicks(editor, "s3cret");
        // Typing into the masked editor leaves the table in browse; Return hands ("r2", "s3cret")
        // to the owner, with no post and nothing written to the database.
        QCOMPARE(m_table->State(), dsBrowse);  // typing does not touch the row
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!m_grid->EditorMode());
        QCOMPARE(typed, (QList<QPair<QString, QString>>{{"r2", "s3cret"}}));
        QCOMPARE(m_beforePost, 0);
        QCOMPARE(db::scalar(*m_db, "SELECT Count(*) FROM Itm WHERE Nm = 's3cret'").toInt(), 0);
        QVERIFY(!model->data(model->index(1, 1), Qt::DisplayRole).isValid());

        // Opened and left untouched (Tab), or typed into and given up (Esc): nothing.
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClick(m_grid->Editor(), Qt::Key_Tab);
        // Tab out of an untouched editor moves to column 2 and hands nothing over; Esc after
        // typing "dropped" hands nothing either.
        QCOMPARE(m_grid->currentIndex().column(), 2);
        m_grid->setCurrentIndex(model->index(0, 1));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "dropped");
        QTest::keyClick(m_grid->Editor(), Qt::Key_Escape);
        QTRY_VERIFY(!m_grid->EditorMode());
        QCOMPARE(typed.size(), 1);

        // A post from code while the editor holds typed text writes nothing of it; leaving the
        // editor for another cell hands it over.
        QTest::keyClick(m_grid, Qt::Key_F2);
        QTRY_VERIFY(m_grid->Editor() != nullptr);
        QTest::keyClicks(m_grid->Editor(), "later");
        // The post from code writes Qnt 10 into row 1, which keeps r1; the editor's "later" is not
        // part of it, and only the click on another cell hands it over, for row r1.
        m_table->Edit();
        m_table->FieldByName("Qnt").SetValue(10);
        m_table->Post();
        QCOMPARE(db::scalar(*m_db, "SELECT Nm FROM Itm WHERE Qnt = 10").toString(), QString("r1"));
        QCOMPARE(typed.size(), 1);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
        QTRY_VERIFY(!m_grid->EditorMode());
        QCOMPARE(typed.size(), 2);
        QCOMPARE(typed.last(), qMakePair(QString("r1"), QString("later")));
    }

    // Columns without a field keep their place, show nothing and take no editor; a button column
    // and an ellipsis run the owner's command for the clicked row (or Ctrl+Enter); a width limit
    // holds; moves are told to the owner, by the user's drag or by code.
    void unboundColumnsButtonsLimitsAndMoves()
    {
        fill(3);
        // A column with no field name: it keeps its place and shows no data.
        m_grid->Columns().Add(QString(), "*", 20);
        m_grid->Columns().Add("Nm", "Name", 120);
        TwudloColumn& missing = m_grid->Columns().Add("NoSuchField", "Gone", 60);
        TwudloColumn& button = m_grid->Columns().Add(QString(), "Open", 70);
        button.SetButtonStyle(cbsButtonColumn);
        m_grid->Columns()[0].SetMinWidth(20);
        // Equal minimum and maximum of 20 fix the width, so a header resize to 80 snaps back to 20
        // in both the view and the column list.
        m_grid->Columns()[0].SetMaxWidth(20);
        QList<QPair<int, QString>> clicks;
        m_grid->OnEditButtonClick = [&](TCustomWudloDBGrid& g) {
            clicks << qMakePair(g.SelectedIndex(), m_table->FieldByName("Nm").AsString());
        };
        QList<QPair<int, int>> moves;
        m_grid->OnColumnMoved = [&](TCustomWudloDBGrid&, int from, int to) { moves << qMakePair(from, to); };
        open();
        QCOMPARE(m_grid->model()->columnCount(), 4);
        QCOMPARE(missing.Index(), 2);
        QVERIFY(!m_grid->model()->data(m_grid->model()->index(0, 0)).isValid());
        QVERIFY(!(m_grid->model()->flags(m_grid->model()->index(0, 2)) & Qt::ItemIsEditable));
        QCOMPARE(m_grid->model()->data(m_grid->model()->index(1, 1)).toString(), QString("r2"));

        const QModelIndex third = m_grid->model()->index(2, 3);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->CellButtonRect(third).center());
        // The click reaches the owner with SelectedIndex() 3, the button column, and row r3
        // current; Ctrl+Return on row 0 gives (3, "r1").
        QCOMPARE(clicks, (QList<QPair<int, QString>>{{3, "r3"}}));
        m_grid->setCurrentIndex(m_grid->model()->index(0, 3));
        QTest::keyClick(m_grid, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.last(), qMakePair(3, QString("r1")));
        // A bound text column has no cell button, so its rect is empty.
        QVERIFY(m_grid->CellButtonRect(m_grid->model()->index(0, 1)).isEmpty());

        m_grid->horizontalHeader()->resizeSection(0, 80);
        QCOMPARE(m_grid->columnWidth(0), 20);
        QCOMPARE(m_grid->Columns()[0].Width(), 20);

        m_grid->horizontalHeader()->moveSection(3, 0);
        QCOMPARE(m_grid->Columns()[0].Title(), QString("Open"));
        m_grid->Columns().Move(0, 3);
        // Moves reach the owner as (from, to) pairs, whether the user drags the header or code
        // calls Move.
        QCOMPARE(moves, (QList<QPair<int, int>>{{3, 0}, {0, 3}}));
        m_grid->SetSelectedIndex(1);
        QCOMPARE(m_grid->SelectedField(), m_table->FindField("Nm"));
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
