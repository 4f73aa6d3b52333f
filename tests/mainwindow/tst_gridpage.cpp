// The grid page as a user drives it: the tool bar's buttons add, edit, delete and refresh rows,
// a new or edited row opens its entry cell's editor, the pending edit is stored on request,
// errors are shown and a silent abort is not, the page's hooks take over where it asks, and
// each button follows its right.
#include "mainwindow/kit/gridpage.h"

#include "controls/wudlodbgrid.h"
#include "core/usrprm.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/table.h"
#include "platform/db/database.h"
#include "platform/errors.h"
#include "widgetwait.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Every test starts from a new database file in a temporary folder holding table Itm with rows
// r1/1 and r2/2, a table and data source over it, and a shown page with columns ItmID, Nm and Qnt
// and four tools.
class TestGridPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<TTable> m_table;
    std::unique_ptr<TDataSource> m_source;
    // Raw pointer; cleanup deletes the page before the source and table it is bound to.
    TGridPage* m_page = nullptr;
    QToolButton *m_add = nullptr, *m_edit = nullptr, *m_delete = nullptr, *m_refresh = nullptr;

    TwudloDBGrid& grid() const { return *m_page->Grid(); }
    // Writes through the database, not through m_table, so the open table sees the row only after
    // it is read again.
    void addRow(const QString& name, int quantity)
    {
        db::Statement st(*m_db, "INSERT INTO Itm (Nm, Qnt) VALUES (:pNm, :pQnt)");
        st.bind(":pNm", name);
        st.bind(":pQnt", quantity);
        st.execute();
    }
    // Counts the stored rows matching a condition pasted into the SQL text; -1 means the query
    // gave no row.
    int stored(const QString& where)
    {
        db::Statement st(*m_db, "SELECT Count(*) FROM Itm WHERE " + where);
        return st.step() ? int(st.int64(0)) : -1;
    }
    // Null while no cell editor is open, or when the open editor is not a line edit.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid().Editor()); }
    void clickCell(int row, int column)
    {
        // The column counts the grid's Columns, and viewColumnOf maps it to the view's column
        // before the cell's centre is clicked.
        const QModelIndex index = grid().model()->index(row, grid().viewColumnOf(grid().Columns()[column]));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
    }
    // Types over the open editor's text.
    void typeInto(const QString& text)
    {
        QLineEdit* line = editor();
        QVERIFY(line);
        // The selection makes the typed text replace the cell's old value.
        line->selectAll();
        QTest::keyClicks(line, text);
    }
    // Types, ends the cell with Enter and stores the row as leaving the page does.
    void typeAndStore(const QString& text)
    {
        typeInto(text);
        QTest::keyClick(editor(), Qt::Key_Return);
        // Enter only ends the cell; StorePendingEdit posts the row, and the table must be back in
        // browse state afterwards.
        QVERIFY(m_page->StorePendingEdit());
        QCOMPARE(m_table->State(), dsBrowse);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<db::Database>();
        m_db->create(m_dir->filePath("vlbrk.mdb"), "k");
        // Nm is compared case-insensitively through its UNOCASE collation.
        m_db->exec("CREATE TABLE Itm (ItmID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT(50) COLLATE UNOCASE, Qnt INTEGER)");
        addRow("r1", 1);
        addRow("r2", 2);
        m_table = std::make_unique<TTable>(m_db.get(), "Itm", "tbItm");
        m_source = std::make_unique<TDataSource>(m_table.get());
        m_page = new TGridPage(CardGrid(nullptr, "dbgItm"), "tbrItm");
        m_page->resize(500, 300);
        AddCardColumn(grid(), "ItmID", "№", 40, true);
        AddCardColumn(grid(), "Nm", "Наименование", 150);
        AddCardColumn(grid(), "Qnt", "Кол-во", 60);
        // Only Add and Edit carry a right; Delete and Refresh are created without one, which
        // toolsFollowTheirRights relies on.
        m_add = m_page->AddTool(TGridTool::Add, "btAddItm", "Добавить строку", Rights::AddWork);
        m_edit = m_page->AddTool(TGridTool::Edit, "btEdtItm", "Изменить строку", Rights::EditWork);
        m_delete = m_page->AddTool(TGridTool::Delete, "btDelItm", "Удалить строку");
        m_refresh = m_page->AddTool(TGridTool::Refresh, "btRfrItm", "Обновить строки");
        // As the tests show, a new row opens column 1 (Nm) and an edited row opens column 2 (Qnt).
        m_page->SetEntryColumns(1, 2);
        m_page->SetDataSource(m_source.get());
        m_table->Open();
        // The page must be visible before clicks and cell geometry mean anything.
        QVERIFY(ShowAndWait(m_page, true));
    }
    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
        m_source.reset();
        m_table.reset();
        m_db.reset();
        m_dir.reset();
    }

    void toolsStandInTheirBarInOrder()
    {
        QCOMPARE(m_page->ToolBar()->objectName(), QStringLiteral("tbrItm"));
        QCOMPARE(m_page->findChild<TwudloDBGrid*>("dbgItm"), &grid());
        QStringList names, texts;
        for (QToolButton* button : m_page->ToolBar()->findChildren<QToolButton*>()) {
            names << button->objectName();
            texts << button->text();
        }
        // Buttons are expected in the order AddTool created them.
        QCOMPARE(names, (QStringList{"btAddItm", "btEdtItm", "btDelItm", "btRfrItm"}));
        // The buttons show a short word, while the text passed to AddTool becomes the tool tip and
        // accessible name.
        QCOMPARE(texts, (QStringList{"Добавить", "Изменить", "Удалить", "Обновить"}));
        QCOMPARE(m_edit->toolTip(), QStringLiteral("Изменить строку"));
        QCOMPARE(m_edit->accessibleName(), QStringLiteral("Изменить строку"));
    }

    void addedRowOpensItsEntryCell()
    {
        QTest::mouseClick(m_add, Qt::LeftButton);
        QCOMPARE(m_table->State(), dsInsert);
        // The entry column set for new rows, Nm, is the selected one.
        QCOMPARE(SelectedIndex(grid()), 1);
        QVERIFY(editor());
        QVERIFY(editor()->hasFocus());
        typeAndStore("r3");
        QCOMPARE(stored("Nm = 'r3'"), 1);
    }

    void editOpensTheEditedColumnOnTheCurrentRow()
    {
        clickCell(1, 1);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        QCOMPARE(m_table->State(), dsEdit);
        QCOMPARE(SelectedIndex(grid()), 2);
        QVERIFY(editor());
        typeAndStore("7");
        QCOMPARE(stored("Nm = 'r2' AND Qnt = 7"), 1);
        QCOMPARE(stored("Nm = 'r1' AND Qnt = 1"), 1);
    }

    void deleteRemovesTheCurrentRow()
    {
        clickCell(0, 1);
        QTest::mouseClick(m_delete, Qt::LeftButton);
        // "1 = 1" counts every row, so exactly one is left, and it is r2.
        QCOMPARE(stored("1 = 1"), 1);
        QCOMPARE(stored("Nm = 'r2'"), 1);
        QCOMPARE(m_table->RecordCount(), 1);
    }

    void refreshStoresTheEditAndReadsRowsWrittenElsewhere()
    {
        clickCell(0, 1);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        typeInto("15");
        // The row is written behind the table's back while the edit is still open.
        addRow("r9", 9);
        // Refresh stores the open edit first, then reads the rows again: 2 + 1 = 3.
        QTest::mouseClick(m_refresh, Qt::LeftButton);
        QCOMPARE(m_table->State(), dsBrowse);
        QCOMPARE(stored("Nm = 'r1' AND Qnt = 15"), 1);
        QCOMPARE(m_table->RecordCount(), 3);
    }

    void toolsLeaveClosedRowsAlone()
    {
        // Collects every prompt shown while it lives, so the test can check that none or some
        // appeared.
        const ScopedPromptAnswerer answers;
        m_table->Close();
        for (QToolButton* button : {m_add, m_edit, m_delete, m_refresh})
            QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!m_table->Active());
        QVERIFY(answers.prompts().isEmpty());
        // With nothing pending, storing succeeds trivially.
        QVERIFY(m_page->StorePendingEdit());
    }

    // An error of the rules is shown and leaves the rows as they were; a silent abort too, without a word.
    void errorsShownAbortsQuiet_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("error") << false;
        QTest::newRow("abort") << true;
    }
    void errorsShownAbortsQuiet()
    {
        QFETCH(bool, silent);
        const ScopedPromptAnswerer answers;
        // In the silent case Abort is called before the throw; the prompt count below expects no
        // message then.
        const auto refuse = [silent](TDataSet&) {
            if (silent)
                Abort();
            throw EAppError("Нельзя.");
        };
        m_table->BeforeInsert = refuse;
        m_table->BeforeEdit = refuse;
        m_table->BeforeDelete = refuse;
        for (QToolButton* button : {m_add, m_edit, m_delete}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(m_table->State(), dsBrowse);
            QVERIFY(!grid().Editor());
        }
        QCOMPARE(m_table->RecordCount(), 2);
        // In the error case each of the three buttons shows its own message.
        QCOMPARE(answers.prompts().size(), silent ? 0 : 3);
        for (const TPrompt& prompt : answers.prompts()) {
            QCOMPARE(prompt.type, mtError);
            QCOMPARE(prompt.text, QStringLiteral("Нельзя."));
        }
    }

    void pendingEditStoredOrKept()
    {
        const ScopedPromptAnswerer answers;
        clickCell(0, 1);
        QTest::mouseClick(m_edit, Qt::LeftButton);
        typeInto("13");
        bool refuse = true;
        m_table->BeforePost = [&refuse](TDataSet&) {
            if (refuse)
                throw EAppError("Не сохранить.");
        };
        // A refused store answers false, keeps the row in edit state so the typed 13 is not lost,
        // and shows the error once.
        QVERIFY(!m_page->StorePendingEdit());
        QCOMPARE(m_table->State(), dsEdit);
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().first().text, QStringLiteral("Не сохранить."));
        refuse = false;
        QVERIFY(m_page->StorePendingEdit());
        QCOMPARE(m_table->State(), dsBrowse);
        QCOMPARE(stored("Nm = 'r1' AND Qnt = 13"), 1);
    }

    void hooksTakeOverTheNewRow()
    {
        // The page may refuse the row (having done something else instead) ...
        int asked = 0;
        // Asked before any insert; answering false leaves the table browsing.
        m_page->CanAddRow = [&asked] {
            ++asked;
            return false;
        };
        QTest::mouseClick(m_add, Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(m_table->State(), dsBrowse);
        // ... or take the new row over on its entry cell: no editor then.
        m_page->CanAddRow = [] { return true; };
        int entryColumn = -1;
        bool takeOver = true;
        // Called once the new row has its entry cell selected; answering true means the page
        // handled the row itself, so no editor opens.
        m_page->NewRowAdded = [&] {
            entryColumn = SelectedIndex(grid());
            return takeOver;
        };
        QTest::mouseClick(m_add, Qt::LeftButton);
        QCOMPARE(m_table->State(), dsInsert);
        QCOMPARE(entryColumn, 1);
        QVERIFY(!grid().Editor());
        // Cancel returns the table to browse, so the next Add starts a new row.
        m_table->Cancel();
        takeOver = false;
        QTest::mouseClick(m_add, Qt::LeftButton);
        QVERIFY(grid().Editor());
    }

    void toolsFollowTheirRights_data()
    {
        QTest::addColumn<bool>("mayAdd");
        QTest::addColumn<bool>("mayEdit");
        QTest::newRow("none") << false << false;
        QTest::newRow("add") << true << false;
        QTest::newRow("edit") << false << true;
        QTest::newRow("both") << true << true;
    }
    void toolsFollowTheirRights()
    {
        QFETCH(bool, mayAdd);
        QFETCH(bool, mayEdit);
        // The rights are saved as hex and restored right after ApplyUserRights, so later tests
        // keep the original rights even if a check below fails; the buttons keep the state applied
        // at that call.
        const QString saved = CurrentUserRights->AsHex();
        CurrentUserRights->SetPrm(Rights::AddWork, mayAdd);
        CurrentUserRights->SetPrm(Rights::EditWork, mayEdit);
        m_page->ApplyUserRights();
        CurrentUserRights->FromHex(saved);
        QCOMPARE(m_add->isEnabled(), mayAdd);
        QCOMPARE(m_edit->isEnabled(), mayEdit);
        // Without a right of their own the others stay usable.
        QVERIFY(m_delete->isEnabled());
        QVERIFY(m_refresh->isEnabled());
    }
};

QTEST_MAIN(TestGridPage)
#include "tst_gridpage.moc"
