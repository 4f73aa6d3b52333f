// The cell editors of the card's grids, driven in a grid by keys: the editor opens in its cell,
// Enter and the arrow keys take it out, Esc goes back to the value at entry, the value reaches the
// field; the value list follows the item of the row. Also the blank-value test of the lists.
#include "controls/wudlodbgrid.h"
#include "coreui/kit/pagehelpers.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/kit/celleditors.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/query.h"
#include "platform/db/database.h"
#include "widgetwait.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Sends a press and a release per character straight to the widget, with the character as the
// event text. The key code is the upper-cased code point, so "Pet" goes out as Key_P with "P",
// then Key_E with "e", then Key_T with "t".
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        // For Latin letters, Qt::Key values equal the upper-case code points: 'e' and 'E' both
        // give 0x45, which is Qt::Key_E.
        const auto key = Qt::Key(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}
}  // namespace

// The database and its value table are built once for the whole run. Every test gets fresh
// datasets, a fresh grid and fresh editors from init, and cleanup destroys them, so no test sees
// another's edits.
class TestCellEditors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in initTestCase and kept across tests; only the value query reads from it.
    std::unique_ptr<db::Database> m_db;
    // m_users is the lookup list of the performer editor; m_works holds the rows the grid shows
    // and the editors write to.
    std::unique_ptr<TMemDataSet> m_users, m_works;
    std::unique_ptr<TDataSource> m_dsUsers, m_dsWorks;
    // Opened by the value editor for the current row's item, and closed again when the editor
    // leaves the cell.
    std::unique_ptr<TReadOnlyQuery> m_values;
    std::unique_ptr<TDataSource> m_dsValues;
    std::unique_ptr<QWidget> m_home;  // where the editors wait, as on the main window
    // The grid and the editors are owned by m_home as their parent, so these raw pointers dangle
    // once m_home is reset.
    TwudloDBGrid* m_grid = nullptr;
    TUsrDBGLookupEditor* m_usr = nullptr;
    TADtValDBGLookupEditor* m_val = nullptr;

    // Asks the grid's model for the column of a field, so the lookup still works after the columns
    // are moved.
    int column(const char* field) const { return m_grid->gridModel()->columnOf(QLatin1String(field)); }
    QModelIndex cell(int row, const char* field) const { return m_grid->model()->index(row, column(field)); }
    // Reads the field of whatever record m_works is on at the moment, not of a fixed row.
    QVariant value(const char* field) const { return m_works->FieldByName(QLatin1String(field)).Value(); }

    // Puts the grid's cursor on a cell and opens its editor with F2.
    void openEditor(int row, const char* field)
    {
        // The grid needs the focus, or F2 and the typed keys would go elsewhere.
        m_grid->setFocus();
        m_grid->setCurrentIndex(cell(row, field));
        // The dataset's cursor must follow the grid's current row, because the editors read and
        // write the current record. A failed check here returns from this helper only; the calling
        // test goes on, and the failure is still recorded.
        QCOMPARE(m_works->CurrentRow(), row);
        QTest::keyClick(m_grid, Qt::Key_F2);
        QVERIFY(m_grid->Editor());
    }
    // Waits, up to the QTRY default timeout, until the popup is shown and the delayed search has
    // finished. With a 10 ms search delay this takes only a few event-loop turns.
    void waitForList(TwudloCustomDBLookupEdit* editor)
    {
        QTRY_VERIFY(editor->IsPopupVisible());
        QTRY_VERIFY(!editor->SearchPending());
    }

private slots:
    // ADt 1 gets red and green (ids 1 and 2); ADt 2 gets small, medium and large (ids 3 to 5).
    // valueListFollowsTheItemOfTheRow counts on both these groups and this order.
    void initTestCase()
    {
        m_db = std::make_unique<db::Database>();
        m_db->create(m_dir.filePath(QStringLiteral("vlbrk.mdb")), QByteArrayLiteral("k"));
        m_db->exec(QStringLiteral("CREATE TABLE ADtVal (ADtValID INTEGER PRIMARY KEY AUTOINCREMENT, ADt INTEGER, Vle TEXT)"));
        m_db->exec(QStringLiteral(
            "INSERT INTO ADtVal (ADt, Vle) VALUES (1, 'red'), (1, 'green'), (2, 'small'), (2, 'medium'), (2, 'large')"));
    }

    // Rows of m_works: row 0 is Soldering (performer 1, item 1, "red"); row 1 is Cleaning
    // (performer 3, item 2, "old", which is not in item 2's list); row 2 is Testing (no performer,
    // item 2, no value).
    void init()
    {
        m_users = std::make_unique<TMemDataSet>(QStringLiteral("Usr"));
        m_users->AddField(QStringLiteral("UsrID"), ftInteger);
        m_users->AddField(QStringLiteral("UsrNm"), ftString, 50);
        m_users->AddField(QStringLiteral("Enabled"), ftBoolean);
        m_users->CreateDataSet();
        m_users->AppendRecord({1, QStringLiteral("Admin"), true});
        m_users->AppendRecord({2, QStringLiteral("Petrov"), true});
        m_users->AppendRecord({3, QStringLiteral("Sidorov"), true});
        m_users->First();
        m_works = std::make_unique<TMemDataSet>(QStringLiteral("DvcWrk"));
        m_works->AddField(QStringLiteral("WrkNm"), ftString, 50);
        m_works->AddField(QStringLiteral("Prfm"), ftInteger);
        m_works->AddField(QStringLiteral("ADt"), ftInteger);
        m_works->AddField(QStringLiteral("Vle"), ftString, 50);
        m_works->CreateDataSet();
        m_works->AppendRecord({QStringLiteral("Soldering"), 1, 1, QStringLiteral("red")});
        m_works->AppendRecord({QStringLiteral("Cleaning"), 3, 2, QStringLiteral("old")});
        m_works->AppendRecord({QStringLiteral("Testing"), QVariant(), 2, QVariant()});
        m_works->First();
        m_dsUsers = std::make_unique<TDataSource>(m_users.get());
        m_dsWorks = std::make_unique<TDataSource>(m_works.get());
        // The query is only prepared here and stays closed; the value editor fills :pADt and opens
        // it.
        m_values = std::make_unique<TReadOnlyQuery>(m_db.get(), QStringLiteral("qrADtVal"));
        m_values->SetSQL(QStringLiteral("SELECT * FROM ADtVal WHERE ADt = :pADt ORDER BY ADtValID"));
        m_dsValues = std::make_unique<TDataSource>(m_values.get());

        // The hidden editors live on m_home between uses, and every cell-editor test checks that
        // they come back here.
        m_home = std::make_unique<QWidget>();
        m_home->resize(600, 300);
        m_grid = new TwudloDBGrid(m_home.get());
        m_grid->setObjectName(QStringLiteral("dbgDvcWrk"));
        m_grid->setGeometry(0, 0, 600, 300);
        m_grid->SetDataSource(m_dsWorks.get());
        // Columns 0 to 2 are WrkNm, Prfm and Vle; ADt is in the dataset but has no column.
        m_grid->Columns().Add(QStringLiteral("WrkNm"), QStringLiteral("Работа"), 150);
        m_grid->Columns().Add(QStringLiteral("Prfm"), QStringLiteral("Исполнитель"), 150);
        m_grid->Columns().Add(QStringLiteral("Vle"), QStringLiteral("Значение"), 150);

        m_usr = new TUsrDBGLookupEditor(m_home.get());
        m_usr->setObjectName(QStringLiteral("UsrCellEditor"));
        m_usr->hide();
        // A short delay, so waitForList does not wait long for the search.
        m_usr->SetSearchDelay(10);
        m_usr->SetDataField(QStringLiteral("Prfm"));
        m_usr->SetLookupField(QStringLiteral("UsrID"));
        m_usr->SetLookupDisplay(QStringLiteral("UsrNm"));
        // Only the performer editor is limited to list values; the value editor accepts free text
        // such as "new".
        m_usr->SetOnlyFromListValues(true);
        m_usr->SetLookupSource(m_dsUsers.get());
        m_usr->SetDataSource(m_dsWorks.get());

        m_val = new TADtValDBGLookupEditor(m_home.get());
        m_val->setObjectName(QStringLiteral("ADtValCellEditor"));
        m_val->hide();
        m_val->SetSearchDelay(10);
        m_val->SetDataField(QStringLiteral("Vle"));
        m_val->SetLookupField(QStringLiteral("ADtValID"));
        m_val->SetLookupDisplay(QStringLiteral("Vle"));
        m_val->SetLookupSource(m_dsValues.get());
        m_val->SetDataSource(m_dsWorks.get());
        // With these two set, the editor reads the item (ADt) of the row in ItemRows and reopens
        // ValueList with it.
        m_val->ValueList = m_values.get();
        m_val->ItemRows = m_works.get();

        SelectCellEditor(*m_grid, QStringLiteral("Prfm"), m_usr);
        // The lower-case "vle" still binds the Vle column, which shows that field names are
        // matched in any case.
        SelectCellEditor(*m_grid, QStringLiteral("vle"), m_val);  // field names in any case
        QVERIFY(ShowAndWait(m_home.get()));
        // The window must be active for the focus checks in the tests to hold.
        QApplication::setActiveWindow(m_home.get());
    }

    // The widgets go first, so the grid and the editors are destroyed before the datasets and data
    // sources they point at; m_db stays for the next test.
    void cleanup()
    {
        m_home.reset();
        m_values.reset();
        m_dsValues.reset();
        m_dsWorks.reset();
        m_dsUsers.reset();
        m_works.reset();
        m_users.reset();
    }

    void editorOpensInItsCell_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("editor");
        QTest::newRow("performer") << QStringLiteral("Prfm") << QStringLiteral("UsrCellEditor");
        QTest::newRow("value") << QStringLiteral("Vle") << QStringLiteral("ADtValCellEditor");
    }
    void editorOpensInItsCell()
    {
        QFETCH(QString, field);
        QFETCH(QString, editor);
        // Row 1 is Cleaning, whose performer is 3 and whose value is "old".
        openEditor(1, field.toLatin1().constData());
        QWidget* open = m_grid->Editor();
        QCOMPARE(open->objectName(), editor);
        // An open editor is moved into the grid's viewport, so its geometry is in viewport
        // coordinates.
        QCOMPARE(open->parentWidget(), m_grid->viewport());
        TGridCellEditorLink* link = CellEditorLink(open);
        QVERIFY(link);
        QCOMPARE(link->Grid(), m_grid);
        QCOMPARE(link->Row(), 1);
        QCOMPARE(link->Col(), column(field.toLatin1().constData()));
        // The cell's rectangle less the grid's line at the right and bottom.
        const QModelIndex index = cell(1, field.toLatin1().constData());
        // Example, with no scrolling: the Prfm column starts at x 150 after the 150-wide WrkNm
        // column, so the rectangle is (150, rowY, 149, rowHeight - 1).
        const QRect expected(m_grid->columnViewportPosition(index.column()), m_grid->rowViewportPosition(1),
                             m_grid->columnWidth(index.column()) - 1, m_grid->rowHeight(1) - 1);
        QCOMPARE(open->geometry(), expected);
        QVERIFY(open->isVisible());
        // A column without an editor of these keeps the grid's own editor.
        QTest::keyClick(static_cast<TwudloCustomDBLookupEdit*>(open)->Edit(), Qt::Key_Escape);
        // Closing may be finished from the event loop, so the test waits for it rather than
        // checking at once.
        QTRY_VERIFY(!m_grid->Editor());
        m_grid->setCurrentIndex(cell(1, "WrkNm"));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QVERIFY(m_grid->Editor());
        // The grid's own editor for WrkNm has no link, and that tells it apart from the two cell
        // editors.
        QVERIFY(!CellEditorLink(m_grid->Editor()));
    }

    // Enter with the list open takes the user; Enter with it closed leaves the cell.
    void enterTakesTheUserThenLeavesTheCell()
    {
        // With this set, the grid posts the record when Enter takes the editor out of the cell.
        m_grid->PostOnEnterPress = true;
        openEditor(2, "Prfm");
        QLineEdit* text = m_usr->Edit();
        QVERIFY(text->hasFocus());
        // "Pet" narrows the list to Petrov, whose UsrID is 2; row 2 had no performer before.
        typeText(text, QStringLiteral("Pet"));
        waitForList(m_usr);
        // While the list is open, Enter only picks the entry: it writes 2 into the record and
        // leaves the dataset in dsEdit.
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(!m_usr->IsPopupVisible());
        QCOMPARE(m_grid->Editor(), m_usr);  // still in the cell
        QCOMPARE(value("Prfm").toInt(), 2);
        QCOMPARE(m_works->State(), dsEdit);

        // With the list closed, Enter leaves the cell, and the grid posts the record.
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(!m_grid->Editor());
        QVERIFY(m_grid->hasFocus());
        // The grid posts on Enter: the row is stored with the performer.
        QCOMPARE(m_works->State(), dsBrowse);
        QCOMPARE(m_works->CurrentRow(), 2);
        QCOMPARE(value("Prfm").toInt(), 2);
        // The editor went back, hidden, to wait for the next cell.
        QCOMPARE(m_usr->parentWidget(), m_home.get());
        QVERIFY(m_usr->isHidden());
        // The link is cleared along with the reparenting, so it no longer points at a grid.
        QVERIFY(!CellEditorLink(m_usr)->Grid());

        // It opens again in another row, showing that row's performer.
        openEditor(1, "Prfm");
        QCOMPARE(m_grid->Editor(), m_usr);
        // Row 1's performer is 3, so the editor has to show Sidorov and not the Petrov from row 2.
        QCOMPARE(m_usr->GetText(), QStringLiteral("Sidorov"));
    }

    // The value at entry is row 1's performer, 3; the typed "Pet" must be undone by the second
    // Esc.
    void escapeGoesBackToTheValueAtEntry()
    {
        openEditor(1, "Prfm");
        QLineEdit* text = m_usr->Edit();
        // selectAll makes the typed text replace the shown name instead of adding to it.
        text->selectAll();
        typeText(text, QStringLiteral("Pet"));
        waitForList(m_usr);
        QTest::keyClick(text, Qt::Key_Escape);  // the list closes first
        QVERIFY(!m_usr->IsPopupVisible());
        QCOMPARE(m_grid->Editor(), m_usr);
        QTest::keyClick(text, Qt::Key_Escape);
        QTRY_VERIFY(!m_grid->Editor());
        QCOMPARE(value("Prfm").toInt(), 3);
        QCOMPARE(m_usr->parentWidget(), m_home.get());
    }

    // Each row starts from row 1, column Prfm: Down and Up change the row, while Right and Left
    // move to Vle and WrkNm in the same row.
    void arrowKeysMoveTheGridAndLeaveTheCell_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("field");
        QTest::newRow("down") << int(Qt::Key_Down) << 2 << QStringLiteral("Prfm");
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << QStringLiteral("Prfm");
        QTest::newRow("right") << int(Qt::Key_Right) << 1 << QStringLiteral("Vle");
        QTest::newRow("left") << int(Qt::Key_Left) << 1 << QStringLiteral("WrkNm");
    }
    void arrowKeysMoveTheGridAndLeaveTheCell()
    {
        QFETCH(int, key);
        QFETCH(int, row);
        QFETCH(QString, field);
        openEditor(1, "Prfm");
        // With the list closed, an arrow key in the editor is handed to the grid as a move.
        QTest::keyClick(m_usr->Edit(), Qt::Key(key));
        QVERIFY(!m_grid->Editor());
        QCOMPARE(m_grid->currentIndex(), cell(row, field.toLatin1().constData()));
        QCOMPARE(m_works->CurrentRow(), row);
        QVERIFY(m_grid->hasFocus());
        // Nothing was written on the way.
        QCOMPARE(m_works->State(), dsBrowse);
        // Record number 2 has to be row 1 (Cleaning), the only row whose performer is 3, so the
        // numbers here count from 1.
        m_works->SetRecNo(2);
        QCOMPARE(value("Prfm").toInt(), 3);
    }

    // With the list open the arrows move in the list and the editor stays.
    void arrowsWithTheListOpenStayInTheList()
    {
        openEditor(1, "Prfm");
        QLineEdit* text = m_usr->Edit();
        text->selectAll();
        // "S" is typed after selectAll, so the search runs on "S" alone and the list opens.
        typeText(text, QStringLiteral("S"));
        waitForList(m_usr);
        QTest::keyClick(text, Qt::Key_Down);
        QCOMPARE(m_grid->Editor(), m_usr);
        QVERIFY(m_usr->IsPopupVisible());
        // The Down key moved the selection in the list but not the grid's cursor.
        QCOMPARE(m_works->CurrentRow(), 1);
    }

    // In an empty last row's value cell, the arrow down does not leave the grid's last row.
    void downOnTheLastRowLeavesTheCellOnly()
    {
        // Row 2 is the last of the three, so Down has no row to move to.
        openEditor(2, "Prfm");
        QTest::keyClick(m_usr->Edit(), Qt::Key_Down);
        QVERIFY(!m_grid->Editor());
        QCOMPARE(m_works->CurrentRow(), 2);
        // The count of 3 shows that Down on the last row appended no new record.
        QCOMPARE(m_works->RecordCount(), 3);
    }

    // The first character typed into the grid replaces the value; the next ones are typed on.
    void typingIntoTheCellReplacesTheValue()
    {
        m_grid->PostOnEnterPress = true;
        // With a 5 s delay, the popup is up but its search has not finished when Enter is pressed,
        // and the typed text must still win.
        m_val->SetSearchDelay(5000);  // the suggestions are still being looked for at Enter
        m_grid->setFocus();
        m_grid->setCurrentIndex(cell(1, "Vle"));
        // The keys go to the grid, not to an editor: the first one opens m_val and replaces "old"
        // with "n".
        typeText(m_grid, QStringLiteral("n"));
        QCOMPARE(m_grid->Editor(), m_val);
        QCOMPARE(m_val->GetText(), QStringLiteral("n"));
        typeText(m_val->Edit(), QStringLiteral("ew"));
        QCOMPARE(m_val->GetText(), QStringLiteral("new"));
        // The first Enter closes the suggestions (the typed text stays), the second leaves the cell.
        QVERIFY(m_val->IsPopupVisible());
        // The first Enter closes the popup without putting a list entry in place of "new".
        QTest::keyClick(m_val->Edit(), Qt::Key_Return);
        QVERIFY(!m_val->IsPopupVisible());
        QCOMPARE(m_grid->Editor(), m_val);
        QCOMPARE(m_val->GetText(), QStringLiteral("new"));
        // Leaving is waited for, and since PostOnEnterPress is set the record is posted with the
        // free text.
        QTest::keyClick(m_val->Edit(), Qt::Key_Return);
        QTRY_VERIFY(!m_grid->Editor());
        QCOMPARE(m_works->State(), dsBrowse);
        QCOMPARE(value("Vle").toString(), QStringLiteral("new"));
    }

    void valueListFollowsTheItemOfTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("values");
        // Row 0 has ADt 1, so its list is red and green; row 1 has ADt 2, so its list is the three
        // sizes in ADtValID order.
        QTest::newRow("item 1") << 0 << QStringList{QStringLiteral("red"), QStringLiteral("green")};
        QTest::newRow("item 2") << 1 << QStringList{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")};
    }
    void valueListFollowsTheItemOfTheRow()
    {
        QFETCH(int, row);
        QFETCH(QStringList, values);
        QVERIFY(!m_values->Active());
        openEditor(row, "Vle");
        QVERIFY(m_values->Active());
        // The parameter carries the row's ADt: 1 for row 0 and 2 for row 1, which is row + 1 for
        // these two rows.
        QCOMPARE(m_values->ParamByName(QStringLiteral("pADt")).Value.toInt(), row + 1);
        QStringList listed;
        // The rows are read by index through RowValue, without moving the query's cursor.
        for (int r = 0; r < m_values->RecordCount(); ++r)
            listed << m_values->RowValue(r, m_values->FieldByName(QStringLiteral("Vle"))).toString();
        QCOMPARE(listed, values);
        // Leaving the editor closes the list.
        QTest::keyClick(m_val->Edit(), Qt::Key_Up);
        QVERIFY(!m_grid->Editor());
        QVERIFY(!m_values->Active());
    }

    // The owner may refuse a cell: the editor opens disabled and takes no typing.
    void refusedCellTakesNoTyping()
    {
        // The callback refuses row 1 only, so the same editor is enabled on every other row.
        m_grid->OnEditorEnable = [this](TCustomWudloDBGrid&, bool& enable) { enable = m_works->CurrentRow() != 1; };
        m_grid->setFocus();
        m_grid->setCurrentIndex(cell(1, "Vle"));
        // The typed "z" still opens the editor in the cell, but disabled, so "old" stays and no
        // edit starts.
        typeText(m_grid, QStringLiteral("z"));
        QCOMPARE(m_grid->Editor(), m_val);
        QVERIFY(!m_val->isEnabled());
        QCOMPARE(value("Vle").toString(), QStringLiteral("old"));
        QCOMPARE(m_works->State(), dsBrowse);
    }

    // A grid that goes while it holds an editor gives it back.
    void editorOutlivesItsGrid()
    {
        openEditor(1, "Prfm");
        // Deleting the grid must hand the editor back to m_home instead of taking it along as a
        // child of the viewport.
        delete m_grid;
        // Nulled so that no later code uses the deleted grid.
        m_grid = nullptr;
        QCOMPARE(m_usr->parentWidget(), m_home.get());
        QVERIFY(m_usr->isHidden());
        QVERIFY(!CellEditorLink(m_usr)->Grid());
    }

    // The window goes while an editor is open in a cell and holds the focus: neither the editor's
    // handlers nor its link's run on a half-destroyed editor or grid, whichever goes first.
    void windowGoesWithAnEditorInACell_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("editorFirst");
        QTest::newRow("performer, window") << "Prfm" << false;
        QTest::newRow("value, window") << "Vle" << false;
        QTest::newRow("performer, editor first") << "Prfm" << true;
        QTest::newRow("value, editor first") << "Vle" << true;
    }
    void windowGoesWithAnEditorInACell()
    {
        QFETCH(QString, field);
        QFETCH(bool, editorFirst);
        // Row 0 is used, and the field chooses which of the two editors opens.
        openEditor(0, qPrintable(field));
        TwudloCustomDBLookupEdit* editor = field == QLatin1String("Prfm") ? static_cast<TwudloCustomDBLookupEdit*>(m_usr)
                                                                          : static_cast<TwudloCustomDBLookupEdit*>(m_val);
        QCOMPARE(m_grid->Editor(), editor);
        // The editor's line edit must hold the focus, so that tearing down the window takes the
        // focus away from it.
        QTRY_VERIFY(editor->Edit()->hasFocus());
        QStringList ran;
        TGridCellEditorLink* link = CellEditorLink(editor);
        // The three hooks log any handler that runs during the teardown; an empty log afterwards
        // means none ran.
        link->OnExitEditor = [&ran] { ran << QStringLiteral("link exit"); };
        editor->OnExit = [&ran](TwudloCustomDBLookupEdit&) { ran << QStringLiteral("exit"); };
        editor->OnEditingDone = [&ran](TwudloCustomDBLookupEdit&) { ran << QStringLiteral("editing done"); };
        // In the editor-first rows, the editor is deleted while it is still linked to the grid and
        // sits in its viewport.
        if (editorFirst)
            delete editor;
        m_home.reset();
        // Lets deferred deletions and queued events run too, before the log is checked.
        QApplication::processEvents();
        QCOMPARE(ran, QStringList());
    }

    // A grid whose columns are rebuilt keeps its editors on the columns of their fields.
    void editorsFollowMovedColumns()
    {
        // After the move the order is WrkNm, Vle, Prfm, and each editor must still open on the
        // column of its field.
        m_grid->Columns().Move(1, 2);  // WrkNm, Vle, Prfm
        QCOMPARE(column("Prfm"), 2);
        openEditor(0, "Prfm");
        QCOMPARE(m_grid->Editor(), m_usr);
        QTest::keyClick(m_usr->Edit(), Qt::Key_Escape);
        QTRY_VERIFY(!m_grid->Editor());
        m_grid->setCurrentIndex(cell(0, "Vle"));
        QTest::keyClick(m_grid, Qt::Key_F2);
        QCOMPARE(m_grid->Editor(), m_val);
    }

    void isBlankValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("blank");
        // A null variant, a null string typed as QString, and the empty string all count as blank.
        QTest::newRow("null") << QVariant() << true;
        QTest::newRow("typed null") << QVariant(QMetaType::fromType<QString>()) << true;
        QTest::newRow("empty") << QVariant(QString()) << true;
        QTest::newRow("blanks, tabs, line breaks") << QVariant(QStringLiteral(" \t\r\n ")) << true;
        // Control characters count as blank, as whitespace does.
        QTest::newRow("control characters") << QVariant(QStringLiteral("\x01\x1f ")) << true;
        QTest::newRow("a letter among blanks") << QVariant(QStringLiteral("  a ")) << false;
        // The no-break space is not treated as blank, and neither is the integer 0 below.
        QTest::newRow("no-break space") << QVariant(QStringLiteral("\u00a0")) << false;
        QTest::newRow("Cyrillic") << QVariant(QStringLiteral("я")) << false;
        QTest::newRow("number 0") << QVariant(0) << false;
    }
    void isBlankValue()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, blank);
        QCOMPARE(IsBlankValue(value), blank);
    }
};

QTEST_MAIN(TestCellEditors)
#include "tst_celleditors.moc"
