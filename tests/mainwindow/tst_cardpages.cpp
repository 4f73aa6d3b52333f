// The card's pages driven as a user drives them: statuses, works chosen from the tree book of
// works (a double stands in for the book), other data with the defaults of its items, the
// complect, the damage and notes pickers, the labels and the notes tab's icon.
#include "mainwindowfixture.h"

#include "coreui/commands.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodateedit.h"
#include "controls/wudlodbgrid.h"
#include "core/dm/refbooks.h"
#include "mainwindow/card/notespage.h"
#include "mainwindow/card/otherdatapage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/kit/celleditors.h"
#include "mainwindow/kit/grids.h"

#include <QComboBox>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {

// Stands in for the reference books: records each request and answers what the test says;
// provided as the books provide their picker, for as long as the double lives.
struct BookDouble {
    // Each call of the provided picker is appended here in call order; tests read its size, first
    // and last entries to check what the card asked the book for.
    QList<TCardBookRequest> requests;
    // Returned to the card when answerWith is empty; init resets it to a null QVariant, which the
    // card reads as no choice.
    QVariant answer;
    // When set, it is used instead of answer and may act through the request, for instance by
    // calling its pick callback or writing to its data set.
    std::function<QVariant(const TCardBookRequest&)> answerWith;
    // The owner object given to Commands().Provide; cleanup resets it before the fixture goes.
    std::unique_ptr<QObject> module;
    void provide()
    {
        // Assigning a fresh object destroys any owner left from an earlier provide, so each call
        // starts with a new owner.
        module = std::make_unique<QObject>();
        // The lambda captures this, so it reads the fields as they are at the moment of each
        // request, not as they were at provide time.
        Commands().Provide(
            Services::PickFromBook,
            [this](const TCardBookRequest& request) {
                requests << request;
                return answerWith ? answerWith(request) : answer;
            },
            module.get());
    }
};

// Answers the next modal input box as a user: the text typed over, then OK.
void answerInputBox(const QString& text)
{
    // Queued with a zero delay so it runs inside the dialog's own event loop; the caller must call
    // this before the click that opens the box, since that click blocks until the box closes.
    QTimer::singleShot(0, [text] {
        // QVERIFY here returns only from this lambda, so a missing box fails the test without
        // reaching the typing steps.
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto* edit = box->findChild<QLineEdit*>();
        // Select all and Backspace clear the text the box opened with, so only the typed text
        // remains.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
        // Return presses the box's default button and ends the modal loop the caller is waiting
        // in.
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Rendering both icons at 16x16 in one pixel format lets two icons from different sources be
// compared pixel for pixel.
QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

// Each test gets a new fixture from init and loses it in cleanup; the books double is a member
// that outlives tests, so init resets its fields.
class TestCardPages : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // Its module is provided again by each openCard with books and released in cleanup.
    BookDouble books;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    // The works rows of the repair the card shows.
    TDataSet& works() { return DM->qrDvcWrk; }

    // Returns the first column of the first row as an int, so besides counts it also fetches a
    // single key, as in valueAddedToAKindsListBelongsToIt.
    int count(const QString& sql, const QVariantMap& params = {}) { return db::scalar(DM->DB, sql, params).toInt(); }
    // Admin with the reference books' double installed, on the card of a repair.
    void openCard(const QString& number, bool withBooks = true)
    {
        // Without the double no picker is provided, which bookButtonsNeedTheBooks relies on.
        if (withBooks)
            books.provide();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // Locate moves the repairs list to the numbered repair; SelectPage(1) then opens the card
        // on it.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), number));
        QVERIFY(w().SelectPage(1));
        QVERIFY(!card().CardClosed);
    }
    void showPage(TCardSubPage* page)
    {
        QTabBar* tabs = card().pcDvc->tabBar();
        // Clicks the centre of the page's tab as a user does, so the card's page-change handling
        // runs, which several tests use to store pending edits.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(page)).center());
        QCOMPARE(card().pcDvc->currentWidget(), page);
    }
    int addWork(const QString& name, double price)
    {
        // A leaf entry (IsFld 0) under UpID 0 in the works book.
        db::Statement insert(DM->DB, QStringLiteral("INSERT INTO Wrk (WrkNm, WrkPrc, IsFld, UpID) VALUES (:pNm, :pPrc, 0, 0)"));
        insert.bind(QStringLiteral("pNm"), name);
        insert.bind(QStringLiteral("pPrc"), price);
        insert.execute();
        // The book's data set is refreshed so the new entry is found when the picker's key is
        // applied.
        DM->tbWrk.Refresh();
        // The key of the row just inserted, returned for the double to answer with.
        return int(DM->DB.lastInsertId());
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        // Every confirmation prompt is answered Yes unless a test sets otherwise, as
        // complectEditedAndDeleted does.
        f->answer = mrYes;
        books.requests.clear();
        books.answer = QVariant();
        // The double's owner object is not touched here; cleanup already released it.
        books.answerWith = nullptr;
    }
    void cleanup()
    {
        // The picker's owner object goes first, then the fixture with the window and data.
        books.module.reset();
        f.reset();
    }

    void pagesHaveTheirNamedControls()
    {
        openCard(QStringLiteral("R1"));
        // QVERIFY2 reports the missing name itself, so a failure points at the control.
        for (const char* name :
             {"dbgSts",    "tbrSts",    "btAddSts", "btEdtSts", "btDelSts",   "lbCmpl",    "tbrCmpl",    "btAddCmpl",
              "btEdtCmpl", "btDelCmpl", "dbmNts",   "lcAddNts", "mDmg",       "lcAddDmg",  "mFDmg",      "lcAddFDmg",
              "dbgDvcWrk", "tblDvcWrk", "btAddWrk", "btEdtWrk", "btDelWrk",   "dbgDvcADt", "tblDvcTMC1", "btAddADt",
              "btEdtADt",  "btDelADt",  "pmAddADt", "dbmPNts",  "dbgDvcLbls", "tbrLbl",    "btAddLbl",   "btDelSts1"})
            QVERIFY2(card().findChild<QObject*>(QLatin1String(name)), name);
        // The grids' columns as the card shows them.
        QCOMPARE(card().tsWrk->dbgDvcWrk->Columns().Count(), 9);
        // Column 1 shows the work's name through the lookup field rather than its key.
        QCOMPARE(card().tsWrk->dbgDvcWrk->Columns()[1].FieldName(), QStringLiteral("luWrkNm"));
        QCOMPARE(card().tsNts->dbgDvcLbls->Columns()[0].Width(), 18);
        QVERIFY(!card().tsNts->dbgDvcLbls->Options().testFlag(dgIndicator));
        // The works grid adds no rows by itself; tabLeavesTheCardGrids checks the same from the
        // keyboard.
        QVERIFY(card().tsWrk->dbgDvcWrk->Options().testFlag(dgDisableInsert));
        // At opening the labels grid stands on its label column.
        QCOMPARE(card().pcDvc->currentWidget(), card().tsOther);
        // The totals line of the repair is shown.
        QVERIFY(card().dbtDvcTotal->text().startsWith(QStringLiteral("Работа: ")));
        // The card names the repairer for new works while it is open.
        QVariant repairer;
        // While the card is open it returns true and hands out the current user's key; Admin is
        // the session's user here.
        QVERIFY(card().CardRepairerKey(repairer));
        QCOMPARE(repairer.toInt(), DM->GetUsrID(QStringLiteral("Admin")));
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        // After Cancel closes the card it returns false.
        QVERIFY(!card().CardRepairerKey(repairer));
    }

    void bookButtonsNeedTheBooks()
    {
        openCard(QStringLiteral("R1"), false);
        // With no picker provided the add buttons of the book-backed lists are disabled.
        QVERIFY(!card().tsOther->btAddCmpl->isEnabled());
        QVERIFY(!card().tsNts->btAddLbl->isEnabled());
        // The works add is reached through WorkButton, checked by its Enabled rather than the
        // widget state.
        QVERIFY(!card().tsWrk->WorkButton->Enabled());
        QVERIFY(card().tsOther->btEdtCmpl->isEnabled());  // edit and delete need no book
    }

    // Enter in the status grid's cell stores the status row at once, as Enter does in the works
    // grid, whether the status was typed or picked from the cell's list.
    void enterStoresTheStatusRow_data()
    {
        // One row types the status into the combo's line edit, the other opens the popup and
        // chooses from it.
        QTest::addColumn<bool>("picked");
        QTest::newRow("typed") << false;
        QTest::newRow("picked from the list") << true;
    }
    void enterStoresTheStatusRow()
    {
        QFETCH(bool, picked);
        openCard(QStringLiteral("R1"));
        const int key = f->repairKey(QStringLiteral("R1"));
        // Counts the repair's history rows with Sts = 4; the test expects one more of these after
        // the chosen status is stored.
        const QString stored = QStringLiteral("SELECT Count(*) FROM DvcStsHst WHERE Dvc = :pD AND Sts = 4");
        const int before = count(stored, {{QStringLiteral("pD"), key}});
        TCardOtherPage& page = *card().tsOther;
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        // The add button puts the history in insert and leaves a combo editor in the status cell.
        QCOMPARE(DM->qrDvcStsHst.State(), dsInsert);
        auto* combo = qobject_cast<QComboBox*>(page.dbgSts->Editor());
        QVERIFY(combo);
        if (picked) {
            const int item = combo->findText(QStringLiteral("В ремонте"));
            QVERIFY(item >= 0);
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            // The popup opens through the event loop, so the check retries until it shows.
            QTRY_VERIFY(list->isVisible());
            list->setCurrentIndex(list->model()->index(item, 0));
            // Return in the list closes the popup and sets the combo's current text; it does not
            // yet store the row.
            QTest::keyClick(list, Qt::Key_Return);
            QTRY_VERIFY(!list->isVisible());
            QCOMPARE(combo->currentText(), QStringLiteral("В ремонте"));
        } else {
            combo->lineEdit()->selectAll();
            fixture::typeText(combo->lineEdit(), QStringLiteral("В ремонте"));
        }
        // This Return on the combo itself is what both rows share and what must post the row.
        QTest::keyClick(combo, Qt::Key_Return);
        // Retried, since the post can follow later in the event loop rather than inside keyClick.
        QTRY_COMPARE(DM->qrDvcStsHst.State(), dsBrowse);
        QCOMPARE(count(stored, {{QStringLiteral("pD"), key}}), before + 1);
        // Storing the row leaves the card on the same page.
        QCOMPARE(card().pcDvc->currentWidget(), card().tsOther);
    }

    void statusAddedToANewRepairSavesItFirst()
    {
        books.provide();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The list's add button opens the card on a new repair still in insert.
        QTest::mouseClick(f->list().tbAdd, Qt::LeftButton);
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        // Values for these two fields are set straight in the data set so that the new repair can
        // be saved.
        DM->qrDvc.FieldByName(QStringLiteral("DvcTp")).SetValue(1);
        DM->qrDvc.FieldByName(QStringLiteral("Brnd")).SetValue(1);
        const int repairs = count(QStringLiteral("SELECT Count(*) FROM Dvc"));
        TCardOtherPage& page = *card().tsOther;
        // The first click on the status add saves the repair and nothing more.
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        // Only saved: the first status is the rules' own.
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM Dvc")), repairs + 1);
        QCOMPARE(DM->qrDvcStsHst.State(), dsBrowse);
        QCOMPARE(DM->qrDvcStsHst.RecordCount(), 1);
        // No editor is left open because no status row is in insert.
        QVERIFY(!page.dbgSts->Editor());

        // The second click inserts a status row as on a saved repair and opens its editor with
        // focus.
        QTest::mouseClick(page.btAddSts, Qt::LeftButton);
        QCOMPARE(DM->qrDvcStsHst.State(), dsInsert);
        QCOMPARE(SelectedIndex(*page.dbgSts), 1);
        QVERIFY(page.dbgSts->Editor());
        QVERIFY(page.dbgSts->hasFocus() || page.dbgSts->Editor()->hasFocus());
    }

    void workChosenFromTheBook()
    {
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        openCard(QStringLiteral("R1"));
        showPage(card().tsWrk);
        TCardWorksPage& page = *card().tsWrk;
        // The double answers with the new entry's key, as a user choosing it in the tree would.
        books.answer = screen;
        QTest::mouseClick(page.btAddWrk, Qt::LeftButton);
        // One click makes exactly one request of the book.
        QCOMPARE(books.requests.size(), 1);
        const TCardBookRequest& request = books.requests.first();
        QCOMPARE(request.kind, TCardBookKind::Tree);
        QCOMPARE(request.dataSet, &DM->tbWrk);
        QCOMPARE(request.fields, (QStringList{QStringLiteral("WrkNm"), QStringLiteral("WrkPrc"), QStringLiteral("WrkNts")}));
        QCOMPARE(request.caption, QStringLiteral("Справочник: <Работы>"));
        QCOMPARE(request.section, QStringLiteral("WrkHB"));
        QCOMPARE(request.keyField, QStringLiteral("WrkID"));
        QCOMPARE(request.parentField, QStringLiteral("UpID"));
        QCOMPARE(request.folderField, QStringLiteral("IsFld"));
        // The rights value the card passes with the request is checked as it stands.
        QCOMPARE(request.editRight, 16);
        // pick is a callback the book can call while open; workPickedWhileTheBookStaysOpen uses
        // it.
        QVERIFY(request.pick);
        QCOMPARE(works().State(), dsInsert);
        // The new row takes the chosen work's key and its book price, 1500, while still in insert.
        QCOMPARE(works().FieldByName(QStringLiteral("Wrk")).AsInteger(), screen);
        QCOMPARE(works().FieldByName(QStringLiteral("Prc")).AsCurrency(), Currency::fromDouble(1500));
        // The grid's selection is moved to index 2 after the add.
        QCOMPARE(SelectedIndex(*page.dbgDvcWrk), 2);

        // Leaving the page stores the work.
        showPage(card().tsOther);
        // The row in insert is posted by leaving the page, so exactly one stored row has this work
        // at 1500.
        QCOMPARE(
            count(QStringLiteral("SELECT Count(*) FROM DvcWrk WHERE Wrk = :pW AND Prc = 1500"), {{QStringLiteral("pW"), screen}}),
            1);
    }

    void noChoiceRemovesANewWorkOnly()
    {
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        openCard(QStringLiteral("R1"));
        showPage(card().tsWrk);
        TCardWorksPage& page = *card().tsWrk;
        // A null answer stands for the book closed without a choice.
        books.answer = QVariant();
        QTest::mouseClick(page.btAddWrk, Qt::LeftButton);
        // The row the click had inserted is cancelled, leaving the works empty.
        QCOMPARE(works().State(), dsBrowse);
        QVERIFY(works().IsEmpty());

        // An existing row stays as it was.
        books.answer = screen;
        QTest::mouseClick(page.btAddWrk, Qt::LeftButton);
        // Leaving the page and coming back stores the new row, so the next click finds an existing
        // row.
        showPage(card().tsOther);
        showPage(card().tsWrk);
        QCOMPARE(works().RecordCount(), 1);
        books.answer = QVariant();
        // With the selection on index 1, WorkButton opens the book on the row's current work,
        // given as initialKey.
        SetSelectedIndex(*page.dbgDvcWrk, 1);
        page.WorkButton->Click();
        QCOMPARE(books.requests.last().initialKey.toInt(), screen);
        // A null answer on an existing row neither deletes nor changes it.
        QCOMPARE(works().RecordCount(), 1);
        QCOMPARE(works().FieldByName(QStringLiteral("Wrk")).AsInteger(), screen);
        QCOMPARE(works().FieldByName(QStringLiteral("Prc")).AsCurrency(), Currency::fromDouble(1500));
    }

    void workPickedWhileTheBookStaysOpen()
    {
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        openCard(QStringLiteral("R1"));
        showPage(card().tsWrk);
        // Two picks of the same work, then the book closes without a choice.
        books.answerWith = [](const TCardBookRequest& request) {
            request.pick(request.initialKey.isValid() && !request.initialKey.isNull() ? request.initialKey : QVariant());
            return QVariant();
        };
        // The handler the click uses calls the request's pick twice with the same key before the
        // book closes with no choice.
        books.answerWith = [screen](const TCardBookRequest& request) {
            request.pick(screen);
            request.pick(screen);
            return QVariant();
        };
        QTest::mouseClick(card().tsWrk->btAddWrk, Qt::LeftButton);
        // The null final answer does not cancel the rows made by the picks; the works end in
        // browse.
        QCOMPARE(works().State(), dsBrowse);
        // Two picks of one work give one stored row whose Qnt is 2, not two rows.
        QCOMPARE(
            count(QStringLiteral("SELECT Count(*) FROM DvcWrk WHERE Wrk = :pW AND Qnt = 2"), {{QStringLiteral("pW"), screen}}),
            1);
    }

    // The statuses and works grids add rows by their buttons only: Tab at their last cell goes on
    // to the next control, Shift+Tab at their first cell to the one before, and no row is added.
    void tabLeavesTheCardGrids_data()
    {
        // The same keyboard check runs once for each of the two grids.
        QTest::addColumn<bool>("works");
        QTest::newRow("statuses") << false;
        QTest::newRow("works") << true;
    }
    void tabLeavesTheCardGrids()
    {
        QFETCH(bool, works);
        const int repair = f->repairKey(QStringLiteral("R1"));
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        // Two statuses, on 2024-06-01 and 2024-06-02, and two works are seeded, so both grids have
        // two rows with a first and a last.
        for (int i = 0; i < 2; ++i) {
            db::Statement status(DM->DB, QStringLiteral("INSERT INTO DvcStsHst (Dvc, Dt, Sts) VALUES (:pD, :pDt, :pS)"));
            status.bind(QStringLiteral("pD"), repair);
            status.bind(QStringLiteral("pDt"), QDateTime(QDate(2024, 6, 1 + i), QTime(10, 0)));
            status.bind(QStringLiteral("pS"), i == 0 ? 1 : 4);
            status.execute();
            db::Statement work(
                DM->DB, QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Flgs) VALUES (:pD, :pW, 1500, 1, 0, 1)"));
            work.bind(QStringLiteral("pD"), repair);
            work.bind(QStringLiteral("pW"), screen);
            work.execute();
        }
        openCard(QStringLiteral("R1"));
        // Picks the grid, page and data set of the current row together so the steps below are the
        // same for both.
        TwudloDBGrid& grid = works ? *card().tsWrk->dbgDvcWrk : *card().tsOther->dbgSts;
        showPage(works ? static_cast<TCardSubPage*>(card().tsWrk) : card().tsOther);
        TDataSet& rows = works ? DM->qrDvcWrk : DM->qrDvcStsHst;
        QCOMPARE(rows.RecordCount(), 2);
        const QHeaderView* header = grid.horizontalHeader();
        int firstColumn = -1, lastColumn = -1;
        // Walks the header in on-screen order, mapping each position to its logical column and
        // skipping hidden ones; for example if visual 0 is hidden, firstColumn is the logical
        // index at visual 1.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            if (firstColumn < 0)
                firstColumn = logical;
            lastColumn = logical;
        }

        grid.setFocus();
        // The last row and rightmost visible cell, where Tab would otherwise be expected to add a
        // row.
        grid.setCurrentIndex(grid.model()->index(1, lastColumn));
        // Lets the focus and current-index changes settle before the key is sent.
        QApplication::processEvents();
        QVERIFY(grid.hasFocus());
        QTest::keyClick(&grid, Qt::Key_Tab);
        // Retried, as the focus may move through the event loop.
        QTRY_VERIFY(!grid.hasFocus());
        QVERIFY(QApplication::focusWidget());
        // Tab past the end neither added a row nor left one in insert.
        QCOMPARE(rows.RecordCount(), 2);
        QCOMPARE(rows.State(), dsBrowse);

        grid.setFocus();
        // The first row and leftmost visible cell, where Shift+Tab has no cell before it.
        grid.setCurrentIndex(grid.model()->index(0, firstColumn));
        QApplication::processEvents();
        QVERIFY(grid.hasFocus());
        QTest::keyClick(&grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(!grid.hasFocus());
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(rows.RecordCount(), 2);

        // Inside the grid Tab still goes from cell to cell.
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, firstColumn));
        // From the first cell Tab must move within the grid, not leave it.
        QTest::keyClick(&grid, Qt::Key_Tab);
        QVERIFY(grid.hasFocus());
        QVERIFY(grid.currentIndex() != grid.model()->index(0, firstColumn));
    }

    void performerEditedWithTheUsersEditor()
    {
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        openCard(QStringLiteral("R1"));
        showPage(card().tsWrk);
        books.answer = screen;
        QTest::mouseClick(card().tsWrk->btAddWrk, Qt::LeftButton);
        TwudloDBGrid& grid = *card().tsWrk->dbgDvcWrk;
        // After the add the grid opens its editor on the cell the add selected.
        OpenCellEditor(grid);
        // That cell is edited with the card's shared users' editor, bound to the works' data
        // source.
        QCOMPARE(grid.Editor(), static_cast<QWidget*>(card().UsrCellEditor));
        QCOMPARE(card().UsrCellEditor->DataSource(), &DM->dsDvcWrk);
    }

    void typedPriceStoredWhenThePageChanges()
    {
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        openCard(QStringLiteral("R1"));
        showPage(card().tsWrk);
        books.answer = screen;
        QTest::mouseClick(card().tsWrk->btAddWrk, Qt::LeftButton);
        TwudloDBGrid& grid = *card().tsWrk->dbgDvcWrk;
        // Index 3 is the cell edited with the new price.
        SetSelectedIndex(grid, 3);
        // F2 opens the cell's editor; Ctrl+A selects its text so the typed 2000 replaces it.
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.Editor();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        fixture::typeText(editor, QStringLiteral("2000"));
        // No Return is sent: changing the page must carry the typed text into the row and post it.
        showPage(card().tsOther);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM DvcWrk WHERE Prc = 2000")), 1);
    }

    void allOtherDataItemsAdded()
    {
        // Three items, each with its own default value.
        for (const char* sql : {"INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Пароль', '0000')",
                                "INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Цвет', 'чёрный')",
                                "INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Аккумулятор', 'есть')"})
            DM->DB.exec(QString::fromUtf8(sql));
        DM->tbADt.Refresh();
        openCard(QStringLiteral("R1"));
        showPage(card().tsADt);
        TCardOtherDataPage& page = *card().tsADt;
        QCOMPARE(page.miAddADt->text(), QStringLiteral("Добавить все строки из справочника <Прочие данные>"));
        // One trigger adds one row per item of the book, each with the item's default as its
        // value.
        page.miAddADt->trigger();
        QCOMPARE(DM->qrDvcADt.RecordCount(), 3);
        QCOMPARE(count(QStringLiteral(
                     "SELECT Count(*) FROM DvcADt AS r INNER JOIN ADt AS k ON k.ADtID = r.ADt WHERE r.Vle = k.DfltVal")),
                 3);
        // A second trigger adds all three again next to the existing rows, giving six rows in all.
        page.miAddADt->trigger();
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM DvcADt")), 6);
        // Sorted by the item's name.
        DM->qrDvcADt.First();
        QCOMPARE(DM->qrDvcADt.FieldByName(QStringLiteral("luADtNm")).AsString(), QStringLiteral("Аккумулятор"));
    }

    void newOtherDataRowGetsTheItemsDefault()
    {
        DM->DB.exec(QStringLiteral("INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Пароль', '0000')"));
        DM->tbADt.Refresh();
        openCard(QStringLiteral("R1"));
        showPage(card().tsADt);
        TCardOtherDataPage& page = *card().tsADt;
        // The add button inserts a row and opens a combo editor on the item column.
        QTest::mouseClick(page.btAddADt, Qt::LeftButton);
        QCOMPARE(DM->qrDvcADt.State(), dsInsert);
        QWidget* editor = page.dbgDvcADt->Editor();
        QVERIFY(editor);
        auto* combo = qobject_cast<QComboBox*>(editor);
        QVERIFY(combo);
        combo->lineEdit()->selectAll();
        fixture::typeText(combo->lineEdit(), QStringLiteral("Пароль"));
        // Tab commits the typed name, which resolves the item and fills the value from its
        // default.
        QTest::keyClick(combo, Qt::Key_Tab);
        QCOMPARE(DM->qrDvcADt.FieldByName(QStringLiteral("luADtNm")).AsString(), QStringLiteral("Пароль"));
        QCOMPARE(DM->qrDvcADt.FieldByName(QStringLiteral("Vle")).AsString(), QStringLiteral("0000"));
        // Leaving the page posts the row.
        showPage(card().tsOther);
        QCOMPARE(count(QStringLiteral("SELECT Count(*) FROM DvcADt WHERE Vle = '0000'")), 1);
        // The value column is edited with the value editor.
        QCOMPARE(card().ADtValCellEditor->DataSource(), &DM->dsDvcADt);
    }

    void valueAddedToAKindsListBelongsToIt()
    {
        DM->DB.exec(QStringLiteral("INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Цвет', 'чёрный')"));
        DM->tbADt.Refresh();
        // count is used here to read the new item's key.
        const int kind = count(QStringLiteral("SELECT ADtID FROM ADt WHERE ADtNm = 'Цвет'"));
        openCard(QStringLiteral("R1"));
        // The values book is opened for the item the books' data set stands on, so it is located
        // first.
        QVERIFY(DM->tbADt.Locate(QStringLiteral("ADtID"), kind));
        // The double adds a value through the data set the request hands it, as a user would
        // inside the book.
        books.answerWith = [](const TCardBookRequest& request) {
            request.dataSet->Append();
            request.dataSet->FieldByName(QStringLiteral("Vle")).SetValue(QStringLiteral("белый"));
            request.dataSet->Post();
            return QVariant();
        };
        card().tsADt->ShowADtValHB();
        QCOMPARE(books.requests.size(), 1);
        QCOMPARE(books.requests.first().caption, QStringLiteral("Цвет - cписок значений"));
        QCOMPARE(books.requests.first().keyField, QStringLiteral("ADtValID"));
        // The value added inside the book carries the located item's key.
        QCOMPARE(count(QStringLiteral("SELECT ADt FROM ADtVal WHERE Vle = 'белый'")), kind);
        // The values data set is closed once the book returns.
        QVERIFY(!DM->qrADtVal.Active());
    }

    void complectEditedAndDeleted()
    {
        // Parts are stored as one text with CR LF between them, giving two list items.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET Cmpl = 'Зарядка' || char(13) || char(10) || 'Чехол' WHERE N = 'R1'"));
        openCard(QStringLiteral("R1"));
        QListWidget& list = *card().tsOther->lbCmpl;
        QCOMPARE(list.count(), 2);
        list.setCurrentRow(0);
        // An edit that keeps the text changes nothing.
        answerInputBox(QStringLiteral("Зарядка"));
        QTest::mouseClick(card().tsOther->btEdtCmpl, Qt::LeftButton);
        QCOMPARE(card().tsOther->ComplectText(), QStringLiteral("Зарядка\r\nЧехол"));
        // Keeping the text starts no edit of the repair.
        QCOMPARE(DM->qrDvc.State(), dsBrowse);
        // Double-click edits too.
        answerInputBox(QStringLiteral("Зарядка USB"));
        // The double-click handler is called directly and opens the same input box.
        card().tsOther->lbCmplDblClick();
        QCOMPARE(list.item(0)->text(), QStringLiteral("Зарядка USB"));

        f->prompts.clear();
        f->answer = mrNo;
        // The delete asks first; with No the list keeps both items.
        QTest::mouseClick(card().tsOther->btDelCmpl, Qt::LeftButton);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Удалить <Зарядка USB>?")});
        QCOMPARE(list.count(), 2);
        f->answer = mrYes;
        // With Yes the current item, the edited first one, goes.
        QTest::mouseClick(card().tsOther->btDelCmpl, Qt::LeftButton);
        QCOMPARE(list.count(), 1);

        // The check-box picker adds what was checked, in its order, duplicates too.
        books.answer = QStringList{QStringLiteral("Сумка"), QStringLiteral("Сумка")};
        QTest::mouseClick(card().tsOther->btAddCmpl, Qt::LeftButton);
        QCOMPARE(books.requests.last().kind, TCardBookKind::CheckList);
        QCOMPARE(books.requests.last().dataSet, &DM->tbCmpl);
        QCOMPARE(books.requests.last().caption, QStringLiteral("Добавить деталь комплекта"));
        // Added parts follow the existing ones, joined with CR LF as stored.
        QCOMPARE(card().tsOther->ComplectText(), QStringLiteral("Чехол\r\nСумка\r\nСумка"));
        // OK saves the repair, and the stored text matches the list.
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Cmpl FROM Dvc WHERE N = 'R1'")).toString(),
                 QStringLiteral("Чехол\r\nСумка\r\nСумка"));
    }

    void damagePickedIntoTheMemo()
    {
        DM->DB.exec(QStringLiteral("INSERT INTO Dmg (DmgNm) VALUES ('Не включается')"));
        DM->tbDmg.Refresh();
        // DmgNm starts with one line and FDmgNm with none, to show both the appending and the
        // first-line case.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET DmgNm = 'Разбит экран', FDmgNm = NULL WHERE N = 'R1'"));
        openCard(QStringLiteral("R1"));
        TCardOtherPage& page = *card().tsOther;
        for (TwudloDBLookupEdit* picker : {page.lcAddDmg, page.lcAddFDmg}) {
            QLineEdit* edit = picker->Edit();
            edit->setFocus();
            fixture::typeText(edit, QStringLiteral("Не включается"));
            QTest::keyClick(edit, Qt::Key_Return);
            // Return adds the typed entry to the memo and leaves the picker empty for the next
            // pick.
            QVERIFY(picker->GetText().isEmpty());
        }
        // A non-empty memo gets the new entry after a newline.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DmgNm")).AsString(), QStringLiteral("Разбит экран\nНе включается"));
        // An empty memo gets the entry alone, with no leading newline.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("FDmgNm")).AsString(), QStringLiteral("Не включается"));
        QCOMPARE(page.mDmg->toPlainText(), QStringLiteral("Разбит экран\nНе включается"));
    }

    void notesTabIconFollowsTheNotes()
    {
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET PNts = 'Позвонить вечером' WHERE N = 'R2'"));
        // The list is refreshed so the card opens on the updated notes.
        DM->qrDvc.Refresh();
        openCard(QStringLiteral("R2"));
        TCardNotesPage& page = *card().tsNts;
        const int tab = card().pcDvc->indexOf(&page);
        // With notes present the tab shows image 67, both by TabImage and by the icon actually set
        // on the tab.
        QCOMPARE(page.TabImage(), 67);
        QCOMPARE(iconImage(card().pcDvc->tabIcon(tab)), iconImage(QIcon(DM->ImgLst.Image(67))));
        showPage(&page);
        page.dbmPNts->selectAll();
        // Deleting all the notes switches the tab to image 39 while the card is still open,
        // without a save.
        QTest::keyClick(page.dbmPNts, Qt::Key_Delete);
        QCOMPARE(page.TabImage(), 39);
        QCOMPARE(iconImage(card().pcDvc->tabIcon(tab)), iconImage(QIcon(DM->ImgLst.Image(39))));
        // Cancel discards the cleared notes.
        QTest::mouseClick(card().btCancel, Qt::LeftButton);
        // Another repair without notes opens with the empty icon.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        // The same page object serves the next card, and a repair without notes opens with image
        // 39.
        QCOMPARE(page.TabImage(), 39);
    }

    void labelsAddedFromTheBookAndRemoved()
    {
        DM->DB.exec(QStringLiteral("INSERT INTO Lbl (LblID, Nm) VALUES (3, 'Срочно')"));
        DM->tbLbl.Refresh();
        openCard(QStringLiteral("R1"));
        showPage(card().tsNts);
        TCardNotesPage& page = *card().tsNts;
        // The double answers with the label's key, 3.
        books.answer = 3;
        QTest::mouseClick(page.btAddLbl, Qt::LeftButton);
        QCOMPARE(books.requests.last().iconField, QStringLiteral("Img"));
        QCOMPARE(books.requests.last().caption, QStringLiteral("Справочник: <Метки>"));
        // The chosen label is added as one row of the repair's labels.
        QCOMPARE(DM->qrDvcLbl.RecordCount(), 1);
        QCOMPARE(SelectedIndex(*page.dbgDvcLbls), 1);
        // The repair's Lbls column is written at once with the label key in braces.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Lbls FROM Dvc WHERE N = 'R1'")).toString(), QStringLiteral("{3}"));
        f->prompts.clear();
        // The labels' delete asks one question naming the label before removing it.
        QTest::mouseClick(page.btDelSts1, Qt::LeftButton);
        QCOMPARE(f->prompts.size(), 1);
        QVERIFY(f->prompts.first().text.startsWith(QStringLiteral("Удалить метку <Срочно> от ")));
        QVERIFY(DM->qrDvcLbl.IsEmpty());
        // With the last label gone the Lbls column is cleared.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Lbls FROM Dvc WHERE N = 'R1'")).toString(), QString());
    }

    // The card on the screens of a workshop's desk: on each of its pages every date editor shows
    // its date whole, and the complect list shows a long part's name whole.
    void datesShownWholeOnEveryPage_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1366x768") << QSize(1366, 768);
        // An invalid size leaves the window at the size it opens with.
        QTest::newRow("as the window opens") << QSize();
        // As narrow and low as the window lets itself be made: the editors keep their dates.
        QTest::newRow("the smallest window") << QSize(1, 65);
    }
    void datesShownWholeOnEveryPage()
    {
        QFETCH(QSize, screen);
        // Dates are set in three fields, and a long part name is given for the complect check.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET Dt = '2026-08-28 10:00:00', WrntBgn = '2026-12-28 00:00:00', "
                                   "ChkDt = '2026-12-30 00:00:00', Wrnt = 3, "
                                   "Cmpl = 'Зарядное устройство' || char(13) || char(10) || 'Чехол' WHERE N = 'R1'"));
        // The list is refreshed so the card reads the changed row.
        DM->qrDvc.Refresh();
        // The screen less the window's title bar and the desktop's panel.
        if (screen.isValid())
            w().resize(screen.width(), screen.height() - 64);
        openCard(QStringLiteral("R1"));
        int checked = 0;
        // Only visible tabs whose page can be entered are checked, each after being shown by a
        // click.
        for (int i = 0; i < card().pcDvc->count(); ++i) {
            if (!card().pcDvc->isTabVisible(i))
                continue;
            auto* page = qobject_cast<TCardSubPage*>(card().pcDvc->widget(i));
            if (!page->CanEnter())
                continue;
            showPage(page);
            // Grabbing the window makes it lay out and paint, so widths are final before
            // measuring.
            QVERIFY(!w().grab().isNull());
            // Every visible date editor in the card is checked, including ones outside the current
            // page.
            for (TCustomWudloDateEdit* edit : card().findChildren<TCustomWudloDateEdit*>()) {
                if (!edit->isVisible())
                    continue;
                const QString text = edit->displayText();
                const QMargins margins = edit->textMargins();
                const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
                // Room is the width less the text margins, the frame on each side and 2 px padding
                // on each side; for example width 100, no margins and a 1 px frame give 100 - 2 -
                // 4 = 94.
                const int room = edit->width() - margins.left() - margins.right() - 2 * frame - 2 * 2;
                QVERIFY2(
                    edit->fontMetrics().horizontalAdvance(text) <= room,
                    qPrintable(
                        QStringLiteral("%1 on %2: \"%3\" in %4 px").arg(edit->objectName(), page->objectName(), text).arg(room)));
                // Counts the checks so the test cannot pass by finding no visible editor.
                ++checked;
            }
            if (page == card().tsOther) {
                QListWidget* complect = card().tsOther->lbCmpl;
                QCOMPARE(complect->item(0)->text(), QStringLiteral("Зарядное устройство"));
                // The viewport must fit the long part's name plus 4 px.
                QVERIFY2(complect->viewport()->width() >=
                             complect->fontMetrics().horizontalAdvance(complect->item(0)->text()) + 4,
                         qPrintable(QString::number(complect->viewport()->width())));
            }
        }
        // At least six date checks across all pages must have run.
        QVERIFY(checked >= 3 * 2);
        // The three dates set above must show their year at the end.
        for (const char* name : {"deDt", "deWrntBgn", "deChkDt"})
            QVERIFY2(card().findChild<TCustomWudloDateEdit*>(QLatin1String(name))->displayText().endsWith(QStringLiteral("2026")),
                     name);
    }

    // Pictures of every page of a fixture repair, for a person to look at (run with
    // VLBRK_SCREENSHOTS=<folder>, under xvfb-run for a real screen).
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("VLBRK_SCREENSHOTS");
        // Without a folder the pictures are not wanted and the test is skipped.
        if (folder.isEmpty())
            QSKIP("VLBRK_SCREENSHOTS names no folder");
        const int screen = addWork(QStringLiteral("Замена экрана"), 1500);
        DM->DB.exec(QStringLiteral("INSERT INTO ADt (ADtNm, DfltVal) VALUES ('Пароль', '0000')"));
        // Added without an icon value, so it shows the label book's stock icon.
        DM->tbLbl.Append();  // with the stock icon
        DM->tbLbl.FieldByName(QStringLiteral("Nm")).SetValue(QStringLiteral("Срочно"));
        DM->tbLbl.Post();
        // The key of the label just posted, for the double to answer with.
        const int label = DM->tbLbl.FieldByName(QStringLiteral("LblID")).AsInteger();
        DM->DB.exec(
            QStringLiteral("UPDATE Dvc SET DmgNm = 'Разбит экран', FDmgNm = 'Трещина матрицы', Nts = 'Без гарантии на влагу', "
                           "PNts = 'Позвонить вечером', Cmpl = 'Зарядка' || char(13) || char(10) || 'Чехол' WHERE N = 'R1'"));
        DM->tbADt.Refresh();
        DM->tbLbl.Refresh();
        DM->qrDvc.Refresh();
        // A fixed window size so the pictures are comparable.
        w().resize(1280, 800);
        openCard(QStringLiteral("R1"));
        books.answer = screen;
        showPage(card().tsWrk);
        // The card is filled as a user would fill it: a work, all other-data items and a label, so
        // each page has rows.
        QTest::mouseClick(card().tsWrk->btAddWrk, Qt::LeftButton);
        showPage(card().tsADt);
        card().tsADt->miAddADt->trigger();
        showPage(card().tsNts);
        books.answer = label;
        QTest::mouseClick(card().tsNts->btAddLbl, Qt::LeftButton);
        QDir().mkpath(folder);
        for (TCardSubPage* page : {static_cast<TCardSubPage*>(card().tsOther), static_cast<TCardSubPage*>(card().tsWrk),
                                   static_cast<TCardSubPage*>(card().tsADt), static_cast<TCardSubPage*>(card().tsNts)}) {
            showPage(page);
            // A short wait lets the page finish painting before it is grabbed.
            QTest::qWait(50);
            // Each picture is named after its page's object name.
            QVERIFY(w().grab().save(folder + QLatin1Char('/') + page->objectName() + QStringLiteral(".png")));
        }
    }
};

// Creates the application and runs every private slot as a test, each between init and cleanup,
// and the _data slots' rows as separate runs.
QTEST_MAIN(TestCardPages)
#include "tst_cardpages.moc"
