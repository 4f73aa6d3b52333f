// The tree book over the works table of a real database, driven as a user would: the folder
// tree, deleting, copying and moving folders, the grid's refusals, the rights, the position
// remembered, the caller's dataset given back, the depth limit and the names checked.
#include "bookfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/pictures/fram_dbimg.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/hbquicksearch.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QToolButton>

// Each test runs against a new fixture and a new tree book; cleanup drops the book before the
// fixture, so the book never holds a dataset whose database is gone.
class TestTreeHB : public QObject {
    Q_OBJECT

    std::unique_ptr<BookFixture> f;
    std::unique_ptr<TfrmTreeHB> book;

    // The data module's works table, which info passes to the book as its DataSet; the checks read
    // the book's current row and filter from it.
    TDataSet& works() { return f->dm->tbWrk; }

    // Inserts a folder row with IsFld = 1 and returns its new key. A parent of 0 puts the folder
    // directly under the root node.
    qint64 folder(const QString& name, qint64 parent)
    {
        return f->insert(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (:pUp, 1, :pNm)"),
                         {{QStringLiteral("pUp"), parent}, {QStringLiteral("pNm"), name}});
    }
    // Inserts an element row with IsFld = 0 and a price of 100 unless one is given.
    qint64 element(const QString& name, qint64 parent, double price = 100)
    {
        return f->insert(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm, WrkPrc) VALUES (:pUp, 0, :pNm, :pPrc)"),
                         {{QStringLiteral("pUp"), parent}, {QStringLiteral("pNm"), name}, {QStringLiteral("pPrc"), price}});
    }
    // Counts Wrk rows matching a WHERE fragment, with the given parameters bound by name.
    int count(const QString& where, const QVariantMap& params = {})
    {
        return db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Wrk WHERE ") + where, params).toInt();
    }

    // The works book's settings, starting from the defaults. InitID -1 opens it in keeping mode
    // (no button panel, and ShowTreeHBInfo returns -1, as rememberedPosition checks); info(0)
    // opens it for choosing an element.
    TTreeHBShowInfo info(int initId = -1)
    {
        TTreeHBShowInfo i = DefaultTreeHBShowInfo;
        i.Connection = &f->dm->DB;
        i.TableName = QStringLiteral("Wrk");
        i.IDField = QStringLiteral("WrkID");
        i.UpIDField = QStringLiteral("UpID");
        i.NameField = QStringLiteral("WrkNm");
        i.IsFldField = QStringLiteral("IsFld");
        i.DataSet = &works();
        i.Cols = QStringList{"WrkNm", "WrkPrc", "WrkNts"};
        i.Captions = QStringList{"Наименование", "Цена", "Примечания"};
        i.InitID = initId;
        i.Ini = &LocalSettings();
        i.Section = QStringLiteral("WrkHB");
        return i;
    }
    // The table is re-read so the book starts from the rows the test has just inserted. The steps
    // are arranged first, and ShowTreeHBInfo returns only once they have closed the book.
    int run(const TTreeHBShowInfo& i, std::function<void()> steps)
    {
        works().Refresh();
        BookFixture::WhileShown(book.get(), std::move(steps));
        return book->ShowTreeHBInfo(i);
    }

    // ---- as a user does it
    void clickNode(QTreeWidgetItem* node)
    {
        // The node is scrolled into view first, since visualItemRect gives no usable point for an
        // item that is off screen.
        book->tv->scrollToItem(node);
        QTest::mouseClick(book->tv->viewport(), Qt::LeftButton, {}, book->tv->visualItemRect(node).center());
    }
    // The node's context menu, and one of its items.
    void menuItem(QTreeWidgetItem* node, QAction* item)
    {
        book->tv->scrollToItem(node);
        const QPoint at = book->tv->visualItemRect(node).center();
        // A real context-menu event rather than calling the menu: the book's own handler opens
        // pmtv, so the items are enabled or disabled just as they would be for a right-click.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, book->tv->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(book->tv->viewport(), &menu);
        QTRY_VERIFY(book->pmtv->isVisible());
        // The menu is closed, not clicked through; the action is then triggered directly, once the
        // check shows that the menu left it enabled.
        book->pmtv->close();
        QVERIFY(item->isEnabled());
        item->trigger();
    }
    // The grid's row of a key, clicked in the name column.
    void clickRow(qint64 key)
    {
        TDataSet& ds = works();
        int row = -1;
        // The row is looked up in the dataset by its WrkID because the grid's row order depends on
        // the sorting.
        for (int r = 0; r < ds.RecordCount(); ++r)
            if (ds.RowValue(r, ds.FieldByName(QStringLiteral("WrkID"))).toLongLong() == key)
                row = r;
        QVERIFY2(row >= 0, "the row is not shown");
        const QModelIndex index = book->dbg->model()->index(row, 1);
        QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, book->dbg->visualRect(index).center());
        // Confirms that the click really moved the dataset's current record to that key.
        QCOMPARE(ds.FieldByName(QStringLiteral("WrkID")).AsLargeInt(), key);
    }
    // The current grid row dropped on a node, as the tree receives a drag from its grid.
    void dropOn(QTreeWidgetItem* node)
    {
        QMimeData data;
        // The payload is the book's DragOrigin, a colon, then the current row's WrkID, in the row
        // MIME type that TTreeHBTree declares.
        data.setData(QLatin1String(TTreeHBTree::RowMimeType),
                     book->DragOrigin() + ':' + QByteArray::number(works().FieldByName(QStringLiteral("WrkID")).AsLargeInt()));
        book->tv->scrollToItem(node);
        const QPoint at = book->tv->visualItemRect(node).center();
        // Enter, move and drop are sent in that order, as a real drag delivers them; the view acts
        // on the drop only after it has accepted the enter and move events.
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(book->tv->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(book->tv->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(book->tv->viewport(), &drop);
    }
    // The grid's cell of the current row in a column, clicked, and its editor opened with F2.
    QWidget* openEditor(int column)
    {
        // The cell is taken from the dataset's current row, so the caller chooses the row first,
        // with clickRow.
        const QModelIndex index = book->dbg->model()->index(book->DataSet()->CurrentRow(), column);
        QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, book->dbg->visualRect(index).center());
        QTest::keyClick(book->dbg, Qt::Key_F2);
        return book->dbg->Editor();
    }
    // Where a cell's check box is drawn.
    QRect checkBoxOf(const QModelIndex& index)
    {
        // Works out where the style draws a cell's check box, the same way the view lays it out
        // when painting, so that a click hits the box rather than the cell's text.
        QStyleOptionViewItem option;
        option.initFrom(book->dbg->viewport());
        option.rect = book->dbg->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return book->dbg->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, book->dbg);
    }
    // The goods book over the data module's goods table, as the main menu opens it.
    TTreeHBShowInfo goodsInfo(bool canEdit = true)
    {
        // Built on info, so the connection, the settings and the UpID and IsFld fields stay the
        // same; only the table, key, name, columns, captions, right and section change.
        TTreeHBShowInfo i = info();
        i.TableName = QStringLiteral("TMC");
        i.IDField = QStringLiteral("TMCID");
        i.NameField = QStringLiteral("TMCNm");
        i.DataSet = &f->dm->tbTMC;
        i.Cols = QStringList{"TMCArt", "TMCNm", "luUnt", "Dsc", "Shop"};
        i.Captions = QStringList{"Артикул", "Наименование", "Ед. изм.", "Примечания", "Магазин"};
        i.CanEdit = canEdit;
        i.Section = QStringLiteral("TMCHB");
        return i;
    }
    qint64 goods(const QString& name, qint64 parent, int folder)
    {
        // The folder argument goes straight into IsFld (1 for a folder, 0 for an item); Shop
        // always starts at 0.
        return f->insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (:pUp, :pFld, :pNm, 0)"),
                         {{QStringLiteral("pUp"), parent}, {QStringLiteral("pFld"), folder}, {QStringLiteral("pNm"), name}});
    }
    int goodsCount(const QString& where, const QVariantMap& params = {})
    {
        return db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM TMC WHERE ") + where, params).toInt();
    }
    // Same as run, but it re-reads the goods table before showing the book.
    int runGoods(const TTreeHBShowInfo& i, std::function<void()> steps)
    {
        f->dm->tbTMC.Refresh();
        BookFixture::WhileShown(book.get(), std::move(steps));
        return book->ShowTreeHBInfo(i);
    }
    QStringList shownNames()
    {
        QStringList names;
        TDataSet& ds = works();
        for (int r = 0; r < ds.RecordCount(); ++r)
            names << ds.RowValue(r, ds.FieldByName(QStringLiteral("WrkNm"))).toString();
        // Sorted, so that comparisons do not depend on the order the grid happens to show.
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        f = std::make_unique<BookFixture>();
        book = std::make_unique<TfrmTreeHB>();
    }
    void cleanup()
    {
        book.reset();
        f.reset();
    }

    void emptyTableShowsTheRootAlone()
    {
        run(info(), [&] {
            QCOMPARE(book->tv->topLevelItemCount(), 1);
            QCOMPARE(book->RootNode()->text(0), QStringLiteral("Все"));
            QCOMPARE(book->RootNode()->childCount(), 0);
            // The dataset is empty even though the root node is shown, because no row has been
            // inserted.
            QVERIFY(works().IsEmpty());
            QVERIFY(!book->pnlBtn->isVisible());  // keeping mode
        });
    }

    // A work's price is money: the grid shows it as money is shown, with its cents.
    void pricesShowAsMoney()
    {
        // In the Russian locale the decimal separator is a comma and the grid shows two decimals:
        // 990.5 is shown as "990,50" and 21731 as "21 731,00".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The scope guard puts the C locale back even when a check fails, so later tests are not
        // formatted in Russian.
        const auto back = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        element(QStringLiteral("Чистка"), 0, 990.5);
        element(QStringLiteral("Замена платы"), 0, 21731);
        run(info(), [&] {
            const QAbstractItemModel* model = book->dbg->model();
            const int price = book->dbg->Columns().IndexOf(book->dbg->Columns().ColumnByFieldName(QStringLiteral("WrkPrc")));
            QVERIFY(price >= 0);
            QStringList shown;
            for (int r = 0; r < model->rowCount(); ++r)
                shown << model->index(r, price).data().toString();
            // Sorted, because only the formatting is being checked here; "21…" sorts before "9…".
            shown.sort();
            QCOMPARE(shown, (QStringList{"21 731,00", "990,50"}));
        });
    }

    // The tree in name order, the grid showing the folder clicked, the root's rows first.
    void foldersInNameOrderAndTheGridFollows()
    {
        // Б is inserted before А, so the expected order can only come from sorting by name, not
        // from key order.
        const qint64 b = folder(QStringLiteral("Б-папка"), 0);
        const qint64 a = folder(QStringLiteral("А-папка"), 0);
        folder(QStringLiteral("Внутри"), a);
        element(QStringLiteral("в корне"), 0);
        element(QStringLiteral("в А"), a);
        element(QStringLiteral("в Б"), b);
        run(info(), [&] {
            QTreeWidgetItem* root = book->RootNode();
            QCOMPARE(root->childCount(), 2);
            QCOMPARE(root->child(0)->text(0), QStringLiteral("А-папка"));
            QCOMPARE(root->child(0)->child(0)->text(0), QStringLiteral("Внутри"));
            // With the root selected, the grid shows the root's direct rows: both folders and the
            // root element, but not the rows inside the folders.
            QCOMPARE(shownNames(), QStringList({"А-папка", "Б-папка", "в корне"}));
            clickNode(book->NodeOfKey(a));
            QCOMPARE(shownNames(), QStringList({"Внутри", "в А"}));
            // btUp selects the parent of the current folder, here the root.
            QTest::mouseClick(book->btUp, Qt::LeftButton);
            QCOMPARE(book->SelectedNode(), root);
        });
    }

    void deletingAFolderFromTheTree_data()
    {
        QTest::addColumn<bool>("withElement");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        // The expected prompt differs: a folder holding an element is refused with a message,
        // while an empty one is deleted after a confirmation.
        QTest::newRow("holding an element") << true << "Невозможно удалить <Папка>. Имеются вложенные элементы." << false;
        QTest::newRow("empty") << false << "Удалить <Папка>." << true;
    }
    void deletingAFolderFromTheTree()
    {
        QFETCH(bool, withElement);
        const qint64 key = folder(QStringLiteral("Папка"), 0);
        if (withElement)
            element(QStringLiteral("Работа"), key);
        run(info(), [&] {
            clickNode(book->NodeOfKey(key));
            // Prompts are cleared after the click, so only what the delete item raises is
            // compared.
            f->prompts.clear();
            menuItem(book->NodeOfKey(key), book->miDelNode);
        });
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        QCOMPARE(f->promptTexts(), QStringList{message});
        // The folder row must survive the refusal and be gone after the confirmation.
        QCOMPARE(count(QStringLiteral("WrkID = :pK"), {{QStringLiteral("pK"), key}}), deleted ? 0 : 1);
    }

    // The copy stands beside the source as "<name>(копия)" with new rows for its elements and a
    // copy of its sub-folder under the sub-folder's own name.
    void copyingAFolder()
    {
        const qint64 x = folder(QStringLiteral("X"), 0);
        element(QStringLiteral("e1"), x, 10);
        element(QStringLiteral("e2"), x, 20);
        const qint64 sub = folder(QStringLiteral("Sub"), x);
        element(QStringLiteral("s1"), sub, 30);
        int modified = 0;
        TTreeHBShowInfo i = info();
        // PModified receives 1 when the book changed something, as the copy does here.
        i.PModified = &modified;
        run(i, [&] {
            clickNode(book->NodeOfKey(x));
            menuItem(book->NodeOfKey(x), book->miCopyNode);
            QCOMPARE(book->RootNode()->childCount(), 2);
            // The copy is the root's second child: "X(копия)" sorts after "X".
            QTreeWidgetItem* copy = book->RootNode()->child(1);
            QCOMPARE(copy->text(0), QStringLiteral("X(копия)"));
            QCOMPARE(copy->childCount(), 1);
            QCOMPARE(copy->child(0)->text(0), QStringLiteral("Sub"));
        });
        QCOMPARE(f->promptTexts(), QStringList{"Копировать папку <X> и ее содержимое?"});
        QCOMPARE(modified, 1);
        const qint64 copy =
            db::scalar(f->dm->DB, QStringLiteral("SELECT WrkID FROM Wrk WHERE WrkNm = 'X(копия)' AND UpID = 0 AND IsFld = 1"))
                .toLongLong();
        // Copies get new keys, larger than their sources, rather than reusing them.
        QVERIFY(copy > x);
        QCOMPARE(count(QStringLiteral("UpID = :pK AND IsFld = 0 AND WrkNm IN ('e1', 'e2')"), {{QStringLiteral("pK"), copy}}), 2);
        // Prices are copied with the rows: exactly one copied element has price 20, from e2.
        QCOMPARE(count(QStringLiteral("UpID = :pK AND IsFld = 0 AND WrkPrc = 20"), {{QStringLiteral("pK"), copy}}), 1);
        const qint64 subCopy = db::scalar(f->dm->DB, QStringLiteral("SELECT WrkID FROM Wrk WHERE UpID = :pK AND IsFld = 1"),
                                          {{QStringLiteral("pK"), copy}})
                                   .toLongLong();
        QVERIFY(subCopy > sub);
        QCOMPARE(
            db::scalar(f->dm->DB, QStringLiteral("SELECT WrkNm FROM Wrk WHERE WrkID = :pK"), {{QStringLiteral("pK"), subCopy}})
                .toString(),
            QStringLiteral("Sub"));
        QCOMPARE(count(QStringLiteral("UpID = :pK AND WrkNm = 's1'"), {{QStringLiteral("pK"), subCopy}}), 1);
        // X, e1, e2, Sub and s1 make five rows; the copy adds five more, ten in all.
        QCOMPARE(count(QStringLiteral("1 = 1")), 10);  // 5 rows and their 5 copies
    }

    void movingByDragAndDrop()
    {
        const qint64 top = folder(QStringLiteral("Верх"), 0);
        const qint64 below = folder(QStringLiteral("Ниже"), top);
        const qint64 other = folder(QStringLiteral("Другая"), 0);
        const qint64 work = element(QStringLiteral("Работа"), top);
        run(info(), [&] {
            // A folder dropped on a folder below it.
            clickRow(top);
            f->prompts.clear();
            dropOn(book->NodeOfKey(below));
            QCOMPARE(f->promptTexts(), QStringList{"Нельзя переместить папку саму в себя."});
            // An element dropped on its own folder: nothing at all.
            clickNode(book->NodeOfKey(top));
            clickRow(work);
            f->prompts.clear();
            dropOn(book->NodeOfKey(top));
            // Dropping an element on the folder it already sits in is silently ignored.
            QVERIFY(f->prompts.isEmpty());
            // An element dropped on another folder goes there.
            dropOn(book->NodeOfKey(other));
            // Работа is moved out of Верх into Другая, so Верх's grid is left with only its
            // sub-folder.
            QCOMPARE(shownNames(), QStringList{"Ниже"});
            // A folder moved: the tree is read again.
            clickNode(book->RootNode());
            clickRow(other);
            dropOn(book->NodeOfKey(below));
            // Moving a folder rebuilds the tree, so Другая's node now hangs under Ниже.
            QCOMPARE(book->NodeOfKey(other)->parent(), book->NodeOfKey(below));
        });
        // Верх stayed at the root after the refused drop; Работа and Другая ended up where they
        // were dropped.
        QCOMPARE(count(QStringLiteral("WrkID = :pK AND UpID = :pUp"), {{QStringLiteral("pK"), top}, {QStringLiteral("pUp"), 0}}),
                 1);
        QCOMPARE(
            count(QStringLiteral("WrkID = :pK AND UpID = :pUp"), {{QStringLiteral("pK"), work}, {QStringLiteral("pUp"), other}}),
            1);
        QCOMPARE(
            count(QStringLiteral("WrkID = :pK AND UpID = :pUp"), {{QStringLiteral("pK"), other}, {QStringLiteral("pUp"), below}}),
            1);
    }

    // Folders are deleted and renamed in the tree only.
    void theGridRefusesFolders()
    {
        const qint64 key = folder(QStringLiteral("Папка"), 0);
        run(info(), [&] {
            clickRow(key);
            f->prompts.clear();
            // Ctrl+Delete in the grid and the delete button both refuse a folder row with the same
            // message, pointing to the tree's menu.
            QTest::keyClick(book->dbg, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(f->promptTexts(), QStringList{"Для удаления папки воспользуйтесь контекстным меню дерева папок."});
            f->prompts.clear();
            QTest::mouseClick(book->btDel, Qt::LeftButton);
            QCOMPARE(f->promptTexts(), QStringList{"Для удаления папки воспользуйтесь контекстным меню дерева папок."});
            f->prompts.clear();
            // An in-place rename of a folder is allowed to be typed, but refused once the editor
            // commits; the database keeps the old name.
            QTest::keyClick(book->dbg, Qt::Key_F2);
            QWidget* editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Новое имя"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!book->dbg->EditorMode());
            QCOMPARE(f->promptTexts(), QStringList{"Для переименования папки воспользуйтесь контекстным меню дерева папок."});
        });
        QCOMPARE(count(QStringLiteral("WrkNm = 'Папка'")), 1);
    }

    void elementsAreAddedEditedAndDeletedInTheGrid()
    {
        const qint64 key = folder(QStringLiteral("Папка"), 0);
        run(info(), [&] {
            clickNode(book->NodeOfKey(key));
            // The new row is created in the folder selected in the tree; the query that follows
            // checks it got that folder as UpID and IsFld = 0.
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QWidget* editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Замена экрана"));
            QTest::keyClick(editor, Qt::Key_Return);
            // QTRY because the editor commits once the key has been handled, not inside keyClick.
            QTRY_VERIFY(!book->dbg->EditorMode());  // the editor commits once the key is handled
            // The row is posted from the test itself before the book closes.
            works().Post();
        });
        const qint64 added =
            db::scalar(f->dm->DB, QStringLiteral("SELECT WrkID FROM Wrk WHERE WrkNm = 'Замена экрана'")).toLongLong();
        QCOMPARE(count(QStringLiteral("WrkID = :pK AND UpID = :pUp AND IsFld = 0"),
                       {{QStringLiteral("pK"), added}, {QStringLiteral("pUp"), key}}),
                 1);
        // The same book object is shown a second time; the new row is found in its folder and
        // deleted with the delete button after a confirmation.
        run(info(), [&] {
            clickNode(book->NodeOfKey(key));
            clickRow(added);
            f->prompts.clear();
            QTest::mouseClick(book->btDel, Qt::LeftButton);
            QCOMPARE(f->promptTexts(), QStringList{"Удалить <Замена экрана> ?"});
        });
        QCOMPARE(count(QStringLiteral("WrkID = :pK"), {{QStringLiteral("pK"), added}}), 0);
    }

    // Without the right nothing changes; the search and the sorting still work.
    void withoutTheRightOnlySearchAndSort()
    {
        const qint64 a = folder(QStringLiteral("А"), 0);
        const qint64 b = folder(QStringLiteral("Б"), 0);
        element(QStringLiteral("Чистка"), 0, 300);
        const qint64 zamena = element(QStringLiteral("Замена"), 0, 100);
        TTreeHBShowInfo i = info();
        i.CanEdit = false;
        run(i, [&] {
            // Without CanEdit the add and delete buttons are disabled.
            QVERIFY(!book->btAdd->isEnabled());
            QVERIFY(!book->btDel->isEnabled());
            book->SelectNode(book->NodeOfKey(a));
            // aboutToShow is emitted directly, so the menu's items are enabled or disabled without
            // the menu opening; all four editing items come out disabled.
            emit book->pmtv->aboutToShow();
            QVERIFY(!book->miNewNode->isEnabled() && !book->miRenNode->isEnabled() && !book->miDelNode->isEnabled() &&
                    !book->miCopyNode->isEnabled());
            clickNode(book->RootNode());
            clickRow(b);
            // The drop and the Insert key change nothing: the dataset stays in browse mode, and Б
            // keeps UpID 0.
            dropOn(book->NodeOfKey(a));
            QTest::keyClick(book->dbg, Qt::Key_Insert);
            QVERIFY(works().State() == dsBrowse);
            // Search: the name column, anywhere in the text.
            QLineEdit* search = book->Search->lcbFind->Edit();
            search->setFocus();
            // "мен" sits in the middle of "Замена", so the search matches text anywhere in the
            // name and moves the current row to it.
            BookFixture::TypeText(search, QStringLiteral("мен"));
            QTRY_COMPARE(works().FieldByName(QStringLiteral("WrkID")).AsLargeInt(), zamena);
            // Sorting by a title click: the price column.
            const int priceColumn = 2;
            QTest::mouseClick(book->dbg->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(book->dbg->horizontalHeader()->sectionViewportPosition(priceColumn) + 5, 5));
            QCOMPARE(works().IndexFieldNames(), QStringLiteral("WrkPrc"));
            QCOMPARE(book->dbg->Columns()[priceColumn].SortMarker(), smUp);
        });
        QCOMPARE(count(QStringLiteral("WrkID = :pK AND UpID = 0"), {{QStringLiteral("pK"), b}}), 1);
        QCOMPARE(count(QStringLiteral("1 = 1")), 4);
        // After the book closes, the dataset's sort order is back to the caller's empty one,
        // though the test sorted it.
        QCOMPARE(works().IndexFieldNames(), QString());  // the caller's order is back
    }

    // The position remembered: opened on row 57, still keeping mode; and written back.
    void rememberedPosition()
    {
        const qint64 folderKey = folder(QStringLiteral("Папка"), 0);
        // An explicit key of 57, so the remembered position points at a known row.
        f->insert(QStringLiteral("INSERT INTO Wrk (WrkID, UpID, IsFld, WrkNm) VALUES (57, :pUp, 0, 'Пятьдесят седьмая')"),
                  {{QStringLiteral("pUp"), folderKey}});
        element(QStringLiteral("Другая"), folderKey);
        int last = 57;
        TTreeHBShowInfo i = info(-1);
        // PLastID = 57 makes the book open on that row's folder and row, even with InitID -1.
        i.PLastID = &last;
        const int result = run(i, [&] {
            QCOMPARE(book->SelectedNode(), book->NodeOfKey(folderKey));
            QCOMPARE(works().FieldByName(QStringLiteral("WrkID")).AsInteger(), 57);
            QVERIFY(!book->pnlBtn->isVisible());
            QTest::mouseDClick(book->dbg->viewport(), Qt::LeftButton, {},
                               book->dbg->visualRect(book->dbg->model()->index(works().CurrentRow(), 1)).center());
            // In keeping mode a double-click on a row does not close the book.
            QVERIFY(book->isVisible());  // keeping mode: a double-click closes nothing
        });
        QCOMPARE(result, -1);
        // The position is written back through PLastID when the book closes; it still holds 57.
        QCOMPARE(last, 57);

        // Selection mode: OK on an element returns its key.
        const int chosen = run(info(0), [&] {
            clickNode(book->NodeOfKey(folderKey));
            clickRow(57);
            QTest::mouseClick(book->btOk, Qt::LeftButton);
        });
        QCOMPARE(chosen, 57);
    }

    // The caller's handlers, filter and filtered state come back, also after a call-back failed.
    void theCallersDataSetComesBack_data()
    {
        QTest::addColumn<bool>("callBackFails");
        QTest::newRow("closed") << false;
        QTest::newRow("after a failing call-back") << true;
    }
    void theCallersDataSetComesBack()
    {
        QFETCH(bool, callBackFails);
        const qint64 key = element(QStringLiteral("Работа"), 0);
        element(QStringLiteral("Другая"), 0);
        int beforePost = 0, afterScroll = 0;
        // The caller's handlers only count calls; after the book closes they must fire again
        // exactly as before.
        works().BeforePost = [&](TDataSet&) { ++beforePost; };
        works().AfterScroll = [&](TDataSet&) { ++afterScroll; };
        // The caller's filter text is set but left switched off; both must be the same afterwards.
        works().SetFilter(QStringLiteral("WrkNm = 'Работа'"));
        works().SetFiltered(false);
        int added = 0;
        TTreeHBShowInfo i = info(0);
        // While the callback runs, the dataset is unfiltered so the caller sees every row. When
        // the callback throws, its message is shown as a prompt and the book stays open.
        i.OnAddToDoc = [&](const QVariantList&, int) {
            ++added;
            QVERIFY(!works().Filtered());  // the caller sees all rows while it adds
            if (callBackFails)
                throw EAppError(QStringLiteral("Документ закрыт"));
        };
        run(i, [&] {
            QVERIFY(book->btCallBackProc->isVisible());
            clickRow(key);
            QTest::mouseClick(book->btCallBackProc, Qt::LeftButton);
            QVERIFY(book->isVisible());
            // After the callback the book stays open, OK is disabled and Cancel reads "Закрыть".
            QVERIFY(!book->btOk->isEnabled());
            QCOMPARE(book->btCancel->text(), QStringLiteral("Закрыть"));
            // The book's folder filter is switched back on after the callback.
            QVERIFY(works().Filtered());  // the folder's filter is back
        });
        QCOMPARE(added, 1);
        QCOMPARE(f->promptTexts().contains(QStringLiteral("Документ закрыт")), callBackFails);
        QCOMPARE(works().Filter(), QStringLiteral("WrkNm = 'Работа'"));
        QVERIFY(!works().Filtered());
        beforePost = afterScroll = 0;
        works().First();
        works().Next();
        // Scrolling fires the caller's AfterScroll again, and one Post fires BeforePost exactly
        // once, so the book's own handlers are no longer attached.
        QVERIFY(afterScroll > 0);
        works().Edit();
        works().FieldByName(QStringLiteral("WrkNts")).SetValue(QStringLiteral("x"));
        works().Post();
        QCOMPARE(beforePost, 1);
        // Cleared so that the lambdas, which hold references to this test's locals, are never
        // called after it returns.
        works().BeforePost = nullptr;
        works().AfterScroll = nullptr;
    }

    // Folders nested deeper than the limit are not shown; the rest works.
    void aChainDeeperThanTheLimit()
    {
        qint64 parent = 0;
        QList<qint64> chain;
        // 120 folders, each nested in the one before, so every folder has exactly one child.
        for (int i = 1; i <= 120; ++i)
            chain << (parent = folder(QStringLiteral("Уровень %1").arg(i), parent));
        run(info(), [&] {
            int depth = 0;
            // Follows the first child from the root and counts the steps. The 100th level
            // (chain.at(99)) is shown and the 101st (chain.at(100)) is not, so the count stops
            // there.
            for (QTreeWidgetItem* n = book->RootNode(); n->childCount() > 0; n = n->child(0))
                ++depth;
            QCOMPARE(depth, TfrmTreeHB::MaxDepth);
            QVERIFY(book->NodeOfKey(chain.at(99)));
            QVERIFY(!book->NodeOfKey(chain.at(100)));
            // The folder at level 99 is selected by code, because its node lies too far right to
            // click; the grid then shows its one child, Уровень 100.
            book->SelectNode(book->NodeOfKey(chain.at(98)));  // far to the right: chosen by code
            QCOMPARE(shownNames(), QStringList{"Уровень 100"});
        });
    }

    // An unknown table or column is refused before any statement is made of it; the caller's
    // dataset keeps its handlers.
    void unknownNamesAreRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("table") << "Nope"
                               << "WrkNm"
                               << "Таблица <Nope> не найдена в базе данных.";
        QTest::newRow("column") << "Wrk"
                                << "Nope"
                                << "Колонка <Nope> не найдена в таблице <Wrk>.";
        // Names that carry whole statements get the same refusal as names that do not exist, and
        // the message repeats the name as given.
        QTest::newRow("statement as a table") << "Wrk; DROP TABLE Wrk"
                                              << "WrkNm"
                                              << "Таблица <Wrk; DROP TABLE Wrk> не найдена в базе данных.";
        QTest::newRow("statement as a column") << "Wrk"
                                               << "WrkNm = 1; DELETE FROM Wrk; --"
                                               << "Колонка <WrkNm = 1; DELETE FROM Wrk; --> не найдена в таблице <Wrk>.";
    }
    void unknownNamesAreRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        element(QStringLiteral("Работа"), 0);
        int beforePost = 0;
        works().BeforePost = [&](TDataSet&) { ++beforePost; };
        TTreeHBShowInfo i = info();
        i.TableName = table;
        i.NameField = column;
        works().Refresh();
        // ShowTreeHBInfo must throw EAppError before showing anything; if it returns, the book
        // opened and the test fails.
        try {
            book->ShowTreeHBInfo(i);
            QFAIL("opened");
        } catch (const EAppError& e) {
            QTEST(e.message(), "message");
        }
        QVERIFY(!book->isVisible());
        // The table still holds its single row, so nothing was run with the bad name.
        QCOMPARE(count(QStringLiteral("1 = 1")), 1);
        works().Edit();
        // The caller's BeforePost still fires once, so the refusal left its handlers in place.
        works().Post();
        QCOMPARE(beforePost, 1);
        works().BeforePost = nullptr;
    }

    // A new folder is written at once and renamed when its name is typed.
    void newFolderAndRename()
    {
        const qint64 parent = folder(QStringLiteral("Папка"), 0);
        run(info(), [&] {
            clickNode(book->NodeOfKey(parent));
            // The new folder is written at once, with the name "Новый", and selected with its
            // inline editor open.
            menuItem(book->NodeOfKey(parent), book->miNewNode);
            QTreeWidgetItem* node = book->SelectedNode();
            QCOMPARE(node->text(0), QStringLiteral("Новый"));
            QWidget* editor = book->tv->findChild<QLineEdit*>();
            QVERIFY(editor);
            // Ctrl+A selects the default name, so the typed name replaces it rather than being
            // added to it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            BookFixture::TypeText(editor, QStringLiteral("Ремонт плат"));
            QTest::keyClick(editor, Qt::Key_Return);
            // QTRY because the rename lands after the editor commits.
            QTRY_COMPARE(node->text(0), QStringLiteral("Ремонт плат"));
        });
        QCOMPARE(count(QStringLiteral("UpID = :pUp AND IsFld = 1 AND WrkNm = 'Ремонт плат'"), {{QStringLiteral("pUp"), parent}}),
                 1);
    }

    // A price being typed when another folder is clicked is stored with the element, which stays
    // in its own folder.
    void anElementEditedWhenAnotherFolderIsClickedStaysInItsFolder()
    {
        const qint64 displays = folder(QStringLiteral("Дисплеи"), 0);
        const qint64 cases = folder(QStringLiteral("Корпуса"), 0);
        const qint64 work = element(QStringLiteral("Замена стекла"), displays, 100);
        run(info(), [&] {
            clickNode(book->NodeOfKey(displays));
            clickRow(work);
            // Column 2 of the grid, the price cell.
            QWidget* editor = openEditor(2);
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("250"));
            // Clicking another folder while the price is still being typed stores the 250 with the
            // element, and the element stays in Дисплеи rather than moving to the folder clicked.
            clickNode(book->NodeOfKey(cases));
            QCOMPARE(book->SelectedNode(), book->NodeOfKey(cases));
            QCOMPARE(shownNames(), QStringList());
            clickNode(book->NodeOfKey(displays));
            QCOMPARE(shownNames(), QStringList{"Замена стекла"});
        });
        QCOMPARE(count(QStringLiteral("WrkID = :pK AND UpID = :pUp AND WrkPrc = 250"),
                       {{QStringLiteral("pK"), work}, {QStringLiteral("pUp"), displays}}),
                 1);
    }

    // Typing a new element: its name, Tab, its price, Enter stores it; an Esc after that has
    // nothing left to throw away.
    void enterStoresTheNewElement()
    {
        const qint64 key = folder(QStringLiteral("Папка"), 0);
        run(info(), [&] {
            clickNode(book->NodeOfKey(key));
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QWidget* editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Замена экрана"));
            // Tab commits the name and moves the editor to the price column, WrkPrc.
            QTest::keyClick(editor, Qt::Key_Tab);
            QCOMPARE(book->dbg->SelectedField()->FieldName(), QStringLiteral("WrkPrc"));
            editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("1500"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!book->dbg->EditorMode());
            // Enter on the price stores the whole row, so the dataset is back in browse mode.
            QCOMPARE(works().State(), dsBrowse);
            // This Esc comes after the row is stored and has nothing left to cancel, so exactly
            // one row is found afterwards.
            QTest::keyClick(book->dbg, Qt::Key_Escape);
        });
        QCOMPARE(count(QStringLiteral("UpID = :pUp AND IsFld = 0 AND WrkNm = 'Замена экрана' AND WrkPrc = 1500"),
                       {{QStringLiteral("pUp"), key}}),
                 1);
    }

    // Esc on a new row that holds a typed name asks first: No keeps the row as typed (Enter then
    // stores it), Yes throws it away.
    void escapeAsksBeforeThrowingAwayWhatWasTyped_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        // f->answer is the reply the fixture gives to the prompt: No keeps the row, Yes throws it
        // away.
        QTest::newRow("kept") << int(mrNo) << 1;
        QTest::newRow("thrown away") << int(mrYes) << 0;
    }
    void escapeAsksBeforeThrowingAwayWhatWasTyped()
    {
        QFETCH(int, answer);
        run(info(), [&] {
            // Cancels the dataset however the steps end, so a failed check never leaves a row
            // being inserted that would keep the book from closing.
            auto leave = qScopeGuard([&] { works().Cancel(); });
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QWidget* editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Чистка"));
            QTest::keyClick(editor, Qt::Key_Tab);
            // The first Esc only closes the price editor; the row, with its typed name, is still
            // being inserted.
            QTest::keyClick(book->dbg->Editor(), Qt::Key_Escape);  // the price editor closes
            QTRY_VERIFY(!book->dbg->EditorMode());
            QCOMPARE(works().State(), dsInsert);
            f->prompts.clear();
            f->answer = TModalResult(answer);
            // A second Esc, now on the grid itself, asks before throwing away the typed row.
            QTest::keyClick(book->dbg, Qt::Key_Escape);
            QCOMPARE(f->promptTexts(), QStringList{"Отменить изменения записи?"});
            if (answer == mrNo) {
                QCOMPARE(works().State(), dsInsert);
                QCOMPARE(works().FieldByName(QStringLiteral("WrkNm")).AsString(), QStringLiteral("Чистка"));
                // After No, Enter stores the row as typed; after Yes it is already gone. Either
                // way the dataset ends in browse mode.
                QTest::keyClick(book->dbg, Qt::Key_Return);
            }
            QCOMPARE(works().State(), dsBrowse);
        });
        QTEST(count(QStringLiteral("IsFld = 0 AND WrkNm = 'Чистка'")), "stored");
    }

    // "+" after Esc adds no goods item: the empty row goes with the Esc. A row posted without its
    // name is refused, saying which column to fill in, and stays as typed.
    void aNewRowWithoutItsNameIsNotStored()
    {
        runGoods(goodsInfo(), [&] {
            TDataSet& goodsTable = f->dm->tbTMC;
            // A step that fails leaves no refused row behind to keep the book open.
            auto leave = qScopeGuard([&] { goodsTable.Cancel(); });
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QVERIFY(book->dbg->Editor());
            // Esc in the first editor of a row with nothing typed removes the row as well, so the
            // next "+" starts a single new row.
            QTest::keyClick(book->dbg->Editor(), Qt::Key_Escape);
            QTRY_VERIFY(!book->dbg->EditorMode());
            QCOMPARE(goodsTable.State(), dsBrowse);
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QCOMPARE(goodsTable.State(), dsInsert);
            // The article typed, the name left empty, Enter.
            QCOMPARE(book->dbg->SelectedField()->FieldName(), QStringLiteral("TMCArt"));
            BookFixture::TypeText(book->dbg->Editor(), QStringLiteral("A-17"));
            f->prompts.clear();
            QTest::keyClick(book->dbg->Editor(), Qt::Key_Return);
            QTRY_VERIFY(!book->dbg->EditorMode());
            // Posting without a name is refused with the column's caption in the message, and the
            // row stays in insert mode with its article.
            QCOMPARE(f->promptTexts(), QStringList{"Заполните поле <Наименование>."});
            QCOMPARE(goodsTable.State(), dsInsert);
            QCOMPARE(goodsTable.FieldByName(QStringLiteral("TMCArt")).AsString(), QStringLiteral("A-17"));
            // Closing does not lose it either; Esc, answered, does.
            f->prompts.clear();
            // Closing the book runs the same check and is refused, so the book stays open.
            book->reject();
            QVERIFY(book->isVisible());
            QCOMPARE(f->promptTexts(), QStringList{"Заполните поле <Наименование>."});
            f->answer = mrYes;
            // With the answer set to Yes, Esc throws the row away and the table stays empty.
            QTest::keyClick(book->dbg, Qt::Key_Escape);
            QCOMPARE(goodsTable.State(), dsBrowse);
        });
        QCOMPARE(goodsCount(QStringLiteral("1 = 1")), 0);
    }

    // The yes/no column is a check box, never "True"/"False"; a click ticks it where the book
    // may be edited; folder rows show none and take no click.
    void yesNoColumnIsACheckBox_data()
    {
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("editable") << true;
        QTest::newRow("read only") << false;
    }
    void yesNoColumnIsACheckBox()
    {
        QFETCH(bool, canEdit);
        const qint64 group = goods(QStringLiteral("Дисплеи"), 0, 1);
        const qint64 glass = goods(QStringLiteral("Стекло"), 0, 0);
        runGoods(goodsInfo(canEdit), [&] {
            TDataSet& goodsTable = f->dm->tbTMC;
            const int shop = book->dbg->Columns().ColumnByFieldName(QStringLiteral("Shop"))->Index();
            // Finds the grid row of a TMCID by scanning the dataset, since the display order
            // depends on the sort; it gives -1 when the key is absent.
            const auto rowOf = [&](qint64 key) {
                for (int r = 0; r < goodsTable.RecordCount(); ++r)
                    if (goodsTable.RowValue(r, goodsTable.FieldByName(QStringLiteral("TMCID"))).toLongLong() == key)
                        return r;
                return -1;
            };
            const QModelIndex glassShop = book->dbg->model()->index(rowOf(glass), shop);
            const QModelIndex groupShop = book->dbg->model()->index(rowOf(group), shop);
            // An item's yes/no cell has no display text, only a check state, here unchecked.
            QCOMPARE(glassShop.data(Qt::DisplayRole).toString(), QString());
            QCOMPARE(glassShop.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            // The folder's cell is empty: its background alone.
            const QImage groupCell =
                book->dbg->viewport()->grab(book->dbg->visualRect(groupShop).adjusted(2, 2, -2, -2)).toImage();
            for (int y = 0; y < groupCell.height(); ++y)
                for (int x = 0; x < groupCell.width(); ++x)
                    QCOMPARE(groupCell.pixel(x, y), groupCell.pixel(0, 0));
            // A click where a check box would be on the folder row starts no edit; the dataset
            // stays in browse mode.
            QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, checkBoxOf(groupShop).center());
            QCOMPARE(goodsTable.State(), dsBrowse);
            // The click on the item's box also makes that row current. The box is ticked only when
            // the book may be edited.
            QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, checkBoxOf(glassShop).center());
            QCOMPARE(goodsTable.FieldByName(QStringLiteral("TMCID")).AsLargeInt(), glass);
            QCOMPARE(glassShop.data(Qt::CheckStateRole).toInt(), int(canEdit ? Qt::Checked : Qt::Unchecked));
            // Return posts the tick; the database then has Shop = 1 for the item only when editing
            // was allowed, and never for a folder.
            QTest::keyClick(book->dbg, Qt::Key_Return);
        });
        QCOMPARE(goodsCount(QStringLiteral("TMCID = :pK AND Shop = 1"), {{QStringLiteral("pK"), glass}}), canEdit ? 1 : 0);
        QCOMPARE(goodsCount(QStringLiteral("Shop = 1 AND IsFld = 1")), 0);
    }

    // The goods' picture (the Foto column) shows beside the grid for the row chosen; btShowFoto
    // hides and shows it; without the edit right it can't be loaded or cleared.
    void goodsPictureFollowsTheRow_data()
    {
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("editable") << true;
        QTest::newRow("read only") << false;
    }
    void goodsPictureFollowsTheRow()
    {
        QFETCH(bool, canEdit);
        QImage picture(60, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // A 60×20 JPEG made in memory, so the size shown can be checked exactly.
        QVERIFY(picture.save(&buffer, "JPG"));
        goods(QStringLiteral("Без фото"), 0, 0);
        const qint64 cable =
            f->insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop, Foto) VALUES (0, 0, 'Кабель', 0, :pF)"),
                      {{QStringLiteral("pF"), StreamToBlobField(jpeg)}});
        TDataSet& goodsTable = f->dm->tbTMC;
        int callersScrolls = 0;
        // The caller's own AfterScroll only counts calls; after the book closes it must fire
        // again.
        goodsTable.AfterScroll = [&](TDataSet&) { ++callersScrolls; };
        TTreeHBShowInfo i = goodsInfo(canEdit);
        i.PhotoField = QStringLiteral("Foto");
        runGoods(i, [&] {
            QVERIFY(book->btShowFoto->isEnabled());
            // With a photo field given, the photo button is enabled and checked and the panel is
            // shown from the start.
            QVERIFY(book->btShowFoto->isChecked());
            QVERIFY(book->pnlFoto->isVisible());
            QCOMPARE(book->framImg->btLoadFoto->isEnabled(), canEdit);
            QCOMPARE(book->framImg->btClearFoto->isEnabled(), canEdit);
            const int column = book->dbg->Columns().ColumnByFieldName(QStringLiteral("TMCNm"))->Index();
            // Clicks the name cell of the row holding the picture, whatever position the sort gave
            // it.
            for (int r = 0; r < goodsTable.RecordCount(); ++r) {
                if (goodsTable.RowValue(r, goodsTable.FieldByName(QStringLiteral("TMCID"))).toLongLong() != cable)
                    continue;
                const QModelIndex index = book->dbg->model()->index(r, column);
                QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, book->dbg->visualRect(index).center());
            }
            QCOMPARE(goodsTable.FieldByName(QStringLiteral("TMCID")).AsLargeInt(), cable);
            // QTRY because the picture can appear after the click rather than at once.
            QTRY_COMPARE(book->framImg->ShownSign(), int(TframDBImg::SignPicture));
            QCOMPARE(book->framImg->Picture().size(), QSize(60, 20));
            QCOMPARE(book->framImg->dbtNm->text(), QStringLiteral("Кабель"));
            // btShowFoto toggles the panel: the first click hides it, the second shows it again.
            QTest::mouseClick(book->btShowFoto, Qt::LeftButton);
            QVERIFY(!book->pnlFoto->isVisible());
            QTest::mouseClick(book->btShowFoto, Qt::LeftButton);
            QVERIFY(book->pnlFoto->isVisible());
            book->reject();
        });
        // Closed, the frame lets go of the table and the caller's handler is back alone.
        QCOMPARE(book->framImg->Mode(), 0);
        const int before = callersScrolls;
        goodsTable.First();
        goodsTable.Next();
        QVERIFY(callersScrolls > before);
        QVERIFY(!book->framImg->tmrFoto->isActive());
    }

    // The quick search finds "Пётр" typed as "петр".
    void quickSearchTakesYoAsYe()
    {
        element(QStringLiteral("Прошивка"), 0);
        const qint64 peter = element(QStringLiteral("Настройка по Пётру"), 0);
        run(info(), [&] {
            QLineEdit* search = book->Search->lcbFind->Edit();
            search->setFocus();
            // Upper-case "ПЕТР" finds "Пётру", so the search ignores case and takes ё as е.
            BookFixture::TypeText(search, QStringLiteral("ПЕТР"));
            QTRY_COMPARE(works().FieldByName(QStringLiteral("WrkID")).AsLargeInt(), peter);
        });
    }
};

QTEST_MAIN(TestTreeHB)
#include "tst_treehb.moc"
