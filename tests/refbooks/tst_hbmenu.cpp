// The main window's reference-book menu and the card's book picker over a real database: each
// item opens its book with its caption, columns and layout section; the statuses book reorders
// and the list stays on its repair; the tree books follow their edit rights; the card's type
// button picks from the types book.
#include "bookfixture.h"
#include "insertrow.h"
#include "mainwindow/mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/cfgsettings.h"
#include "core/databasefile.h"
#include "core/dm/warehousedocs.h"
#include "core/gunit.h"
#include "core/translation.h"
#include "core/valuehelpers.h"
#include "coreui/commands.h"
#include "coreui/kit/analogues.h"
#include "coreui/potranslator.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/frm_main.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/i18n/resourcestring.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/menu/hbmenu.h"
#include "refbooks/selinhbfrm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>

#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <sqlcipher/sqlite3.h>

namespace {
// Forwards to BookFixture::WhileShown. Each test registers its steps before it triggers the item
// or button that opens the dialog, and afterwards checks a flag set inside the steps. That flag
// proves the steps ran while the dialog was up, and not after it had closed.
void whileShown(QDialog* dialog, std::function<void()> steps) { BookFixture::WhileShown(dialog, std::move(steps)); }
}  // namespace

// Drives the real main window over a real database through MainWindowFixture. init builds a fresh
// fixture with its book windows for each test function, and cleanup drops it again, so no session,
// user, inserted row or open window carries from one test into the next.
class TestHBMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    // Dereferences the fixture's window, so it is only valid between init and cleanup.
    // itemsAreRegisteredCommands resets the fixture partway through and must not call it after
    // that point.
    TfrmMain& w() { return *f->window; }

    // Looks the action up by objectName, which everyItemIsThere requires to be non-empty for every
    // item. It returns nullptr when no item has the name, so callers that dereference the result
    // directly assume the name exists.
    QAction* item(const QString& name)
    {
        for (QAction* a : w().pmHB->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }
    // Builds a rights set of UserRightsByteCount bytes with only the listed rights switched on,
    // and stores it as hex for a new user. An empty list gives a user with no rights at all. tbUsr
    // is refreshed so the new user is visible before the login is tried. The result is whether
    // that login succeeded.
    bool startAs(const QString& name, const QList<int>& rights)
    {
        TUsrPrm prm(UserRightsByteCount);
        for (int r : rights)
            prm.SetPrm(r, true);
        f->addUser(name, prm.AsHex(), QStringLiteral("Pw-12345"));
        DM->tbUsr.Refresh();
        return f->startSession(name, QStringLiteral("Pw-12345"));
    }
    // The statuses in their order.
    QList<int> statusOrder()
    {
        QList<int> keys;
        // StsID breaks ties between equal OrdN values, so the order is the same on every call and
        // two calls can be compared item by item.
        db::Statement st(DM->DB, QStringLiteral("SELECT StsID FROM DvcSts ORDER BY OrdN, StsID"));
        while (st.step())
            keys << st.value(0).toInt();
        return keys;
    }

    // The card of a repair, on one of its pages.
    void openCard(const QString& number, TCardSubPage* page)
    {
        // A QVERIFY failing here returns only from this helper; the caller's own checks then go on
        // against whatever page is showing.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), number));
        // Page 1 of the main window is the card, as theStatusesBookComesUpOverTheList shows by
        // comparing it with tsDvc.
        QVERIFY(w().SelectPage(1));
        QTabBar* tabs = f->card().pcDvc->tabBar();
        // The tab is clicked at the centre of its rectangle, as a user would, so the tab bar's own
        // signal switches the page rather than a direct index change.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->card().pcDvc->indexOf(page)).center());
        QCOMPARE(f->card().pcDvc->currentWidget(), page);
    }

private slots:
    // The window translator is installed once for the whole run, before any fixture exists.
    void initTestCase() { InstallWindowTranslator(); }
    void init()
    {
        // Each test gets its own fixture. The three book windows are created with the main window
        // as their parent, so destroying the window in cleanup takes them with it. The menu is
        // installed last, after the books exist.
        f = std::make_unique<MainWindowFixture>();
        frmHdBk = new TfrmHdBk(f->window);
        frmTreeHB = new TfrmTreeHB(f->window);
        frmHBChkBxs = new TfrmHBChkBxs(f->window);
        InstallReferenceBookMenu(*f->window);
    }
    // Resetting the fixture destroys the window; itemsAreRegisteredCommands relies on this to show
    // that the commands go away with it.
    void cleanup() { f.reset(); }

    void everyItemIsThere()
    {
        // Eighteen items are expected, and each needs an objectName because item() and the command
        // registry both look actions up by that name.
        QCOMPARE(w().pmHB->actions().size(), 18);
        for (QAction* a : w().pmHB->actions())
            QVERIFY2(!a->objectName().isEmpty(), qPrintable(a->text()));
    }

    // Every item is a command of the books, registered with the right it needs; the books pick
    // for the pages; all of it goes with the main window.
    void itemsAreRegisteredCommands()
    {
        // ItemNames must list the same eighteen names the menu holds, and each menu action must
        // also be registered as a command.
        const QStringList names = TReferenceBookMenu::ItemNames();
        QCOMPARE(names.size(), 18);
        for (QAction* a : w().pmHB->actions()) {
            const QString name = a->objectName();
            QVERIFY2(Commands().IsRegistered(name), qPrintable(name));
            QVERIFY2(names.contains(name), qPrintable(name));
        }
        QCOMPARE(Commands().Right(QStringLiteral("miUsrs")), int(Rights::UsersBook));
        QCOMPARE(Commands().Right(QStringLiteral("miSth")), int(Rights::WarehousesBook));
        QCOMPARE(Commands().Right(QStringLiteral("miClnt")), int(Rights::ClientsBook));
        // A right of -1 means the makers book needs no right at all, unlike the users, warehouses
        // and clients books.
        QCOMPARE(Commands().Right(QStringLiteral("miBrnd")), -1);
        QVERIFY(Commands().Has(Services::PickFromBook));
        // A user holding only the clients right sees the clients item enabled, while the
        // warehouses and users items, each tied to a right the user lacks, are disabled.
        QVERIFY(startAs(QStringLiteral("Без складов"), {Rights::ClientsBook}));
        QVERIFY(item(QStringLiteral("miClnt"))->isEnabled());
        QVERIFY(!item(QStringLiteral("miSth"))->isEnabled());
        QVERIFY(!item(QStringLiteral("miUsrs"))->isEnabled());
        // Dropping the fixture destroys the main window; both the menu commands and the
        // pick-from-book service are then gone from the registry.
        f.reset();
        QVERIFY(!Commands().IsRegistered(QStringLiteral("miClnt")));
        QVERIFY(!Commands().Has(Services::PickFromBook));
    }

    void flatBooksOfTheMenu_data()
    {
        // One row per flat book opened by frmHdBk: the menu item's name, the window caption, the
        // grid's column count and the settings section where the window keeps its size.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("columns");  // the icon column counts
        QTest::addColumn<QString>("section");
        QTest::newRow("own details") << "miSelf"
                                     << "Справочник: <Свои реквизиты>" << 11 << "SelfHB";
        QTest::newRow("statuses") << "miDvcSts"
                                  << "Справочник: <Статусы>" << 3 << "DvcStsHB";
        QTest::newRow("model documents") << "miMdlDoc"
                                         << "Справочник: <Папки с документацией на модели устройств>" << 3 << "MdlDocHB";
        QTest::newRow("clients") << "miClnt"
                                 << "Справочник: <Клиенты>" << 15 << "CustHB";
        QTest::newRow("makers") << "miBrnd"
                                << "Справочник: <Изготовитель>" << 1 << "BrndHB";
        QTest::newRow("device types") << "miDevTp"
                                      << "Справочник: <Тип устройств>" << 1 << "DvcTpHB";
        QTest::newRow("warehouses") << "miSth"
                                    << "Справочник: <Склады>" << 1 << "SthHB";
        QTest::newRow("payment purposes") << "miDestPay"
                                          << "Справочник: <Назначение платежа>" << 1 << "DestPayHB";
        QTest::newRow("complect") << "miCmpl"
                                  << "Справочник: <Детали комплекта>" << 1 << "CmplHB";
        QTest::newRow("other data") << "miADt"
                                    << "Справочник: <Прочие данные>" << 3 << "ADtHB";
        QTest::newRow("labels") << "miLbls"
                                << "Справочник: <Метки>" << 2 << "LblHB";
        QTest::newRow("serial black list") << "miSNBLst"
                                           << "Справочник: <Черный список сер. номеров>" << 2 << "SNBLstHB";
        QTest::newRow("damages") << "miDmg"
                                 << "Справочник: <Типовые неисправности>" << 1 << "DmgHB";
        QTest::newRow("notes") << "miNts"
                               << "Справочник: <Примечания>" << 1 << "NtsHB";
        QTest::newRow("units") << "miUnt"
                               << "Справочник: <Ед. измерения>" << 2 << "UntHB";
    }
    // Opens each flat book from the menu as Admin. The steps check the caption and column count,
    // that the button panel is shown and that the export button is hidden.
    void flatBooksOfTheMenu()
    {
        QFETCH(QString, name);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QAction* a = item(name);
        QVERIFY(a);
        bool shown = false;
        whileShown(frmHdBk, [&] {
            shown = true;
            QTEST(frmHdBk->windowTitle(), "caption");
            QTEST(frmHdBk->dbg->Columns().Count(), "columns");
            QVERIFY(frmHdBk->pnlBtn->isVisible());
            QVERIFY(!frmHdBk->btExport->isVisible());
        });
        // The trigger returns only once the book has closed, and only then is the shown flag
        // checked.
        a->trigger();
        QVERIFY(shown);
        QFETCH(QString, section);
        // The frm-SzX key in the row's section shows the book stored its size under that section
        // when it closed.
        QVERIFY(LocalSettings().valueExists(section, QStringLiteral("frm-SzX")));
    }

    // Both tree books, each opened once by a user holding its right and once by a user without it.
    void treeBooksFollowTheirRights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("columns");  // with the row-kind column
        QTest::newRow("goods, right 31") << "miTMC" << 31 << true << "Справочник: <Материалы>" << 7;
        QTest::newRow("goods, no right") << "miTMC" << 31 << false << "Справочник: <Материалы>" << 7;
        QTest::newRow("works, right 16") << "miWrk" << 16 << true << "Справочник: <Работы>" << 4;
        QTest::newRow("works, no right") << "miWrk" << 16 << false << "Справочник: <Работы>" << 4;
    }
    // The add button's enabled state must equal whether the right was granted. Opened from the
    // menu, the book is not in selection mode and its button panel stays hidden.
    void treeBooksFollowTheirRights()
    {
        QFETCH(QString, name);
        QFETCH(int, right);
        QFETCH(bool, granted);
        // An empty list gives the user no rights at all, which is the "no right" case of each row.
        QVERIFY(startAs(QStringLiteral("Сидоров"), granted ? QList<int>{right} : QList<int>{}));
        bool shown = false;
        whileShown(frmTreeHB, [&] {
            shown = true;
            QTEST(frmTreeHB->windowTitle(), "caption");
            QTEST(frmTreeHB->dbg->Columns().Count(), "columns");
            QCOMPARE(frmTreeHB->btAdd->isEnabled(), granted);
            QVERIFY(!frmTreeHB->SelectionMode());
            QVERIFY(!frmTreeHB->pnlBtn->isVisible());
        });
        item(name)->trigger();
        QVERIFY(shown);
    }

    // The goods book's analogue column, for the opening from the menu: a folder row paints no
    // picture and opens nothing, an element without analogues shows the boxes and opens the
    // window on a click; the book's grid gets its own painting back when it closes.
    // The goods book opens with room for a usual name, not just for its column's title.
    void goodsBookShowsWholeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Russian") << "Дисплей в сборе с тачскрином";
        QTest::newRow("English") << "Display assembly with touch";
    }
    // The test names are only measured, never stored. The goods name column must be wider than the
    // rendered text plus 4 pixels of margin, in both Russian and English. On failure the message
    // prints the actual width.
    void goodsBookShowsWholeNames()
    {
        QFETCH(QString, name);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        bool checked = false;
        whileShown(frmTreeHB, [&] {
            TwudloRxDBGrid& grid = *frmTreeHB->dbg;
            // The dataset column is mapped to its view column, since the two numberings can
            // differ.
            const int column = grid.viewColumnOf(*grid.Columns().ColumnByFieldName(QStringLiteral("TMCNm")));
            QVERIFY2(grid.columnWidth(column) > grid.fontMetrics().horizontalAdvance(name) + 4,
                     qPrintable(QString::number(grid.columnWidth(column))));
            checked = true;
        });
        item(QStringLiteral("miTMC"))->trigger();
        QVERIFY(checked);
    }

    // Adds one folder and one element, then stands in for the analogues window with a provider
    // that records the goods key it was asked for and returns Rejected.
    void goodsBookAnalogueColumn()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        DM->DB.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 1, 'Папка', 0)"));
        DM->DB.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Кабель', 0)"));
        // The element's key, looked up by name, is what the click on its analogue cell must pass
        // to the service.
        const int cable = db::scalar(DM->DB, QStringLiteral("SELECT TMCID FROM TMC WHERE TMCNm = 'Кабель'")).toInt();
        DM->tbTMC.Refresh();
        QObject module;
        QList<QVariant> opened;
        // The provider is registered against module, a local object that lives until the end of
        // the test.
        Commands().Provide(
            Services::ShowAnaloguesModal,
            [&opened](const QVariant& goods, bool, TAnalogueChanges&) {
                opened << goods;
                return int(QDialog::Rejected);
            },
            &module);
        // Records whether the grid had a cell-painting handler before the book opened, so the test
        // can check it is handed back unchanged once the book closes.
        const bool paintedBefore = bool(frmTreeHB->dbg->OnCellValueShown);
        bool checked = false;
        whileShown(frmTreeHB, [&] {
            TwudloRxDBGrid& grid = *frmTreeHB->dbg;
            TwudloColumn* column = grid.Columns().ColumnByFieldName(QStringLiteral("Cmptb"));
            // The analogue column must be read-only, so a click on it cannot start an edit.
            QVERIFY(column && column->ReadOnly());
            TDataSet& rows = *grid.DataSet();
            // Scans the dataset's rows for the given TMCNm and returns that row's cell in the
            // analogue column. It returns an invalid index when no row matches.
            const auto cellOf = [&](const QString& name) {
                for (int row = 0; row < rows.RecordCount(); ++row)
                    if (rows.RowValue(row, rows.FieldByName(QStringLiteral("TMCNm"))).toString() == name)
                        return grid.model()->index(row, grid.viewColumnOf(*column));
                return QModelIndex();
            };
            // Grabs the cell from the viewport, inset by one pixel on each side to leave out the
            // grid lines. It returns true only when every pixel equals the top-left one, meaning
            // nothing is painted there.
            const auto uniform = [&](const QModelIndex& cell) {
                const QImage image = grid.viewport()->grab(grid.visualRect(cell).adjusted(1, 1, -1, -1)).toImage();
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (image.pixel(x, y) != image.pixel(0, 0))
                            return false;
                return true;
            };
            const QModelIndex folder = cellOf(QStringLiteral("Папка")), element = cellOf(QStringLiteral("Кабель"));
            QVERIFY(folder.isValid() && element.isValid());
            // A folder's cell must be blank, while the element's must carry a picture.
            QVERIFY(uniform(folder));
            QVERIFY(!uniform(element));
            // A click on the folder calls the service not at all; a click on the element calls it
            // once, with the cable's key.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(folder).center());
            QVERIFY(opened.isEmpty());
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(element).center());
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.constFirst().toInt(), cable);
            checked = true;
        });
        item(QStringLiteral("miTMC"))->trigger();
        QVERIFY(checked);
        // Closing the book must restore the grid's handler state exactly as it was before the book
        // opened.
        QCOMPARE(bool(frmTreeHB->dbg->OnCellValueShown), paintedBefore);
    }

    // The goods book from the menu, after a delete: an item typed in while another copy holds
    // the file is not lost to the title bar's close. The failure is told and the book stays open
    // with the row as typed; Esc asks before it throws the row away; once the file is free the
    // close stores it and the book goes.
    void goodsBookKeepsWhatWasTypedThroughABusyFile()
    {
        // Two goods are stored; the delete removes the current one, and the test then types a new
        // row.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        DM->DB.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Кабель', 0)"));
        DM->DB.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Экран', 0)"));
        DM->tbTMC.Refresh();
        const auto stored = [](const QString& where) {
            return db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMC WHERE ") + where).toInt();
        };
        // A second connection to the same database file, used later to hold its write lock.
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        // With a 100 ms busy timeout, a write by the main connection fails quickly while the other
        // connection holds the lock, instead of waiting.
        sqlite3_busy_timeout(DM->DB.handle(), 100);
        bool checked = false;
        whileShown(frmTreeHB, [&] {
            TDataSet& goods = DM->tbTMC;
            TwudloRxDBGrid& grid = *frmTreeHB->dbg;
            // A step that fails leaves nothing behind to keep the book open.
            auto leave = qScopeGuard([&] {
                if (other.inTransaction())
                    other.exec(QStringLiteral("ROLLBACK"));
                if (goods.State() != dsBrowse)
                    goods.Cancel();
            });
            // Yes answers the delete confirmation. Of the two goods, exactly one must then remain.
            f->answer = mrYes;
            QTest::mouseClick(frmTreeHB->btDel, Qt::LeftButton);
            QCOMPARE(stored(QStringLiteral("TMCNm IN ('Кабель', 'Экран')")), 1);
            QTest::mouseClick(frmTreeHB->btAdd, Qt::LeftButton);
            QVERIFY(grid.Editor());
            // The article is typed first; Tab moves the editor on to the name column, where the
            // name is typed.
            BookFixture::TypeText(grid.Editor(), QStringLiteral("A-5"));
            QTest::keyClick(grid.Editor(), Qt::Key_Tab);
            QVERIFY(grid.Editor());
            BookFixture::TypeText(grid.Editor(), QStringLiteral("Шлейф"));
            // BEGIN IMMEDIATE takes the file's write lock on the other connection, so the main
            // connection's post must fail.
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            f->prompts.clear();
            f->answer = mrOk;
            // The title-bar close tries to store the row, fails, and the book stays open. Exactly
            // one message is shown, starting with rs046 and containing rs901, and the row keeps
            // both typed values in insert state.
            frmTreeHB->close();
            QVERIFY(frmTreeHB->isVisible());
            const QStringList told = f->promptTexts();
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().startsWith(frm_dm::rs046.text()) && told.first().contains(frm_dm::rs901.text()),
                     qPrintable(told.first()));
            QCOMPARE(goods.State(), dsInsert);
            QCOMPARE(goods.FieldByName(QStringLiteral("TMCArt")).AsString(), QStringLiteral("A-5"));
            QCOMPARE(goods.FieldByName(QStringLiteral("TMCNm")).AsString(), QStringLiteral("Шлейф"));
            // Esc asks before it throws the row away; No keeps it.
            if (QWidget* editor = grid.Editor())
                QTest::keyClick(editor, Qt::Key_Escape);
            QTRY_VERIFY(!grid.EditorMode());
            f->prompts.clear();
            f->answer = mrNo;
            QTest::keyClick(&grid, Qt::Key_Escape);
            QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Отменить изменения записи?")});
            QVERIFY(frmTreeHB->isVisible());
            QCOMPARE(goods.State(), dsInsert);
            QCOMPARE(goods.FieldByName(QStringLiteral("TMCNm")).AsString(), QStringLiteral("Шлейф"));
            // The file is free: the close stores the row.
            other.exec(QStringLiteral("COMMIT"));
            f->prompts.clear();
            frmTreeHB->close();
            QVERIFY(!frmTreeHB->isVisible());
            QVERIFY(f->promptTexts().isEmpty());
            checked = true;
        });
        item(QStringLiteral("miTMC"))->trigger();
        QVERIFY(checked);
        // The typed article and name reach the file together, as exactly one row.
        QCOMPARE(stored(QStringLiteral("TMCNm = 'Шлейф' AND TMCArt = 'A-5'")), 1);
    }

    // "Down" on the first status swaps its order number with the second's; the list is built
    // again and stands on the repair it stood on.
    void statusesReorderedAndTheListStays()
    {
        // Positions the list on repair R5 and records the status order and the first two statuses'
        // OrdN before the book opens.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int repair = f->repairKey(QStringLiteral("R5"));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        const QList<int> before = statusOrder();
        const QVariant firstOrder =
            db::scalar(DM->DB, QStringLiteral("SELECT OrdN FROM DvcSts WHERE StsID = :pK"), {{QStringLiteral("pK"), before[0]}});
        const QVariant secondOrder =
            db::scalar(DM->DB, QStringLiteral("SELECT OrdN FROM DvcSts WHERE StsID = :pK"), {{QStringLiteral("pK"), before[1]}});
        whileShown(frmHdBk, [&] {
            QVERIFY(frmHdBk->btDown->isVisible());
            QCOMPARE(DM->tbDvcSts.FieldByName(QStringLiteral("StsID")).AsInteger(), before[0]);
            // Down swaps the first status with the second, and the current row follows the moved
            // status rather than staying on the first place.
            QTest::mouseClick(frmHdBk->btDown, Qt::LeftButton);
            QCOMPARE(DM->tbDvcSts.FieldByName(QStringLiteral("StsID")).AsInteger(), before[0]);  // the moved row
            // "Up" on it again: back and forth leaves the order as it was; then down once more.
            QTest::mouseClick(frmHdBk->btUp, Qt::LeftButton);
            QTest::mouseClick(frmHdBk->btDown, Qt::LeftButton);
            QTest::mouseClick(frmHdBk->btCancel, Qt::LeftButton);
        });
        item(QStringLiteral("miDvcSts"))->trigger();
        const QVariant first =
            db::scalar(DM->DB, QStringLiteral("SELECT OrdN FROM DvcSts WHERE StsID = :pK"), {{QStringLiteral("pK"), before[0]}});
        const QVariant second =
            db::scalar(DM->DB, QStringLiteral("SELECT OrdN FROM DvcSts WHERE StsID = :pK"), {{QStringLiteral("pK"), before[1]}});
        // The two OrdN values are swapped. For example, OrdN 1 and 2 before become 2 and 1, and
        // the first two keys come back in reverse order.
        QCOMPARE(first, secondOrder);
        QCOMPARE(second, firstOrder);
        QCOMPARE(statusOrder().mid(0, 2), (QList<int>{before[1], before[0]}));
        // After the list is rebuilt it is the current page, its query is active, and it still
        // stands on R5.
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY(DM->qrDvc.Active());
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcID")).AsInteger(), repair);
    }

    // The statuses book opened from the card comes up over the list, which the menu brings to
    // the front through the main window's service; the card is left as it was.
    void theStatusesBookComesUpOverTheList()
    {
        // Starts on the card for R1, which is page 1 and tsDvc.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        QWidget* behindTheBook = nullptr;
        whileShown(frmHdBk, [&] {
            // The page current while the book is showing must be the list, not the card.
            behindTheBook = w().pcMain->currentWidget();
            QTest::mouseClick(frmHdBk->btCancel, Qt::LeftButton);
        });
        item(QStringLiteral("miDvcSts"))->trigger();
        QCOMPARE(behindTheBook, w().Page(QStringLiteral("tsDvcLst")));
        // After the book closes, the list is still on R1.
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R1"));
    }

    // A type renamed in its book shows in the list behind the book and in the card: the pages
    // follow what the book committed, nothing calls them from the book.
    void aRenamedTypeShowsInTheListAndTheCard()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        // The key of the type named 'Телефон', which the test renames.
        const int phone = db::scalar(DM->DB, QStringLiteral("SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = 'Телефон'")).toInt();
        whileShown(frmHdBk, [&] {
            TDataSet* types = frmHdBk->DataSet();
            QVERIFY(types);
            frmHdBk->dbg->setFocus();
            // Presses Down until the current row is the phone type. The loop is bounded by the
            // record count so it stops even if the type is never reached.
            for (int i = 0; i < types->RecordCount() && types->FieldByName(QStringLiteral("DvcTpID")).AsInteger() != phone; ++i)
                QTest::keyClick(frmHdBk->dbg, Qt::Key_Down);
            QCOMPARE(types->FieldByName(QStringLiteral("DvcTpID")).AsInteger(), phone);
            QTest::keyClick(frmHdBk->dbg, Qt::Key_F2);
            QWidget* editor = frmHdBk->dbg->Editor();
            QVERIFY(editor);
            // F2 opens the editor on the current row, and Ctrl+A selects the old text so the
            // typing replaces it; Return posts the row.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            BookFixture::TypeText(editor, QStringLiteral("Смартфон"));
            QTest::keyClick(editor, Qt::Key_Return);
            // QTRY waits until the post has returned the dataset to browse state before the book
            // is closed.
            QTRY_COMPARE(types->State(), dsBrowse);
            QTest::mouseClick(frmHdBk->btCancel, Qt::LeftButton);
        });
        item(QStringLiteral("miDevTp"))->trigger();
        QCOMPARE(
            db::scalar(DM->DB, QStringLiteral("SELECT DvcTpNm FROM DvcTp WHERE DvcTpID = :k"), {{QStringLiteral("k"), phone}})
                .toString(),
            QStringLiteral("Смартфон"));
        // The list shows the new name on its repair, and stays on it.
        QTRY_COMPARE(DM->qrDvc.FieldByName(QStringLiteral("DvcTpNm")).AsString(), QStringLiteral("Смартфон"));
        QCOMPARE(DM->qrDvc.FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("R1"));
        QVERIFY(w().SelectPage(1));
        QTRY_COMPARE(f->card().lcbDvcTp->GetText(), QStringLiteral("Смартфон"));
    }

    // A serial number added to the black list in its book is marked on the open card at once.
    void aSerialBlackListedInTheBookIsMarkedOnTheCard()
    {
        // The serial number is set before the session starts, so the card loads it without any
        // bold marking.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET SN = 'SN-4711' WHERE N = 'R1'"));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QCOMPARE(f->card().edSN->text(), QStringLiteral("SN-4711"));
        QVERIFY(!f->card().edSN->font().bold());
        whileShown(frmHdBk, [&] {
            // Add starts a new row; F2 opens its editor, and the serial is typed and posted with
            // Return.
            QTest::mouseClick(frmHdBk->btAdd, Qt::LeftButton);
            QTest::keyClick(frmHdBk->dbg, Qt::Key_F2);
            QWidget* editor = frmHdBk->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("SN-4711"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(frmHdBk->DataSet()->State(), dsBrowse);
            QTest::mouseClick(frmHdBk->btCancel, Qt::LeftButton);
        });
        item(QStringLiteral("miSNBLst"))->trigger();
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM SNBLst WHERE SN = 'SN-4711'")).toInt(), 1);
        // QTRY waits for the open card to mark the serial bold once the book has stored it.
        QTRY_VERIFY(f->card().edSN->font().bold());
    }

    // The card's type button opens the types book; the type chosen there lands in the card.
    void cardPicksTheTypeFromItsBook()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        TRepairCard& card = f->card();
        // The list's add button puts the repair query into insert state, so the card starts as a
        // new repair.
        QTest::mouseClick(f->list().tbAdd, Qt::LeftButton);
        QCOMPARE(DM->qrDvc.State(), dsInsert);
        const int laptop = db::scalar(DM->DB, QStringLiteral("SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = 'Ноутбук'")).toInt();
        whileShown(frmHdBk, [&] {
            QCOMPARE(frmHdBk->windowTitle(), QStringLiteral("Справочник: <Тип устройств>"));
            TDataSet* types = frmHdBk->DataSet();
            QVERIFY(types);
            // The user walks to the laptop row and presses OK.
            frmHdBk->dbg->setFocus();
            // The laptop is found by walking the grid with Down keys, the way a user would, and
            // then OK is pressed.
            for (int i = 0; i < types->RecordCount() && types->FieldByName(QStringLiteral("DvcTpID")).AsInteger() != laptop; ++i)
                QTest::keyClick(frmHdBk->dbg, Qt::Key_Down);
            QCOMPARE(types->FieldByName(QStringLiteral("DvcTpID")).AsInteger(), laptop);
            QTest::mouseClick(frmHdBk->btOk, Qt::LeftButton);
        });
        // The card's type button opens the book. The key and text of the laptop must land in the
        // card's type lookup.
        QTest::mouseClick(card.btDvcTpHB, Qt::LeftButton);
        QCOMPARE(card.lcbDvcTp->KeyValue().toInt(), laptop);
        QCOMPARE(card.lcbDvcTp->GetText(), QStringLiteral("Ноутбук"));
    }
    // The list replaces the type of its selected repairs with one chosen in the types book.
    void listReplacesTheTypeFromTheBook()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        TRepairListPage& list = f->list();
        QVERIFY(list.miLstRepDvcTp->isEnabled());
        const int laptop = db::scalar(DM->DB, QStringLiteral("SELECT DvcTpID FROM DvcTp WHERE DvcTpNm = 'Ноутбук'")).toInt();
        // Selection mode is switched on and cleared, then exactly R1 and R2 are marked as
        // selected.
        list.miLstSelMode->trigger();
        list.miLstUnSelAll->trigger();
        for (const char* number : {"R1", "R2"}) {
            QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QLatin1String(number)));
            list.dbgDvc->SelectCurrentRow(true);
        }
        whileShown(frmHdBk, [&] {
            QCOMPARE(frmHdBk->windowTitle(), QStringLiteral("Справочник: <Тип устройств>"));
            TDataSet* types = frmHdBk->DataSet();
            frmHdBk->dbg->setFocus();
            for (int i = 0; i < types->RecordCount() && types->FieldByName(QStringLiteral("DvcTpID")).AsInteger() != laptop; ++i)
                QTest::keyClick(frmHdBk->dbg, Qt::Key_Down);
            QTest::mouseClick(frmHdBk->btOk, Qt::LeftButton);
        });
        // Yes answers the confirmation. Its text must name the count "(2 шт.)" and the chosen type
        // in quotes, and both repairs must then hold the laptop key.
        f->answer = mrYes;
        list.miLstRepDvcTp->trigger();
        QVERIFY(f->promptTexts().last().contains(QStringLiteral("(2 шт.)")));
        QVERIFY(f->promptTexts().last().contains(QStringLiteral("\"Ноутбук\"")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM Dvc WHERE DvcTp = :t AND N IN ('R1', 'R2')"),
                            {{QStringLiteral("t"), laptop}})
                     .toInt(),
                 2);
    }

    // The card's works page picks a work from the tree book of works, in selection mode, with
    // the button that adds a work while the book stays open.
    void cardPicksAWorkFromTheTreeBook()
    {
        // The work is inserted with price 1500 and its key taken from lastInsertId. tbWrk is
        // refreshed so the tree book can find the new row.
        db::Statement insert(DM->DB,
                             QStringLiteral("INSERT INTO Wrk (WrkNm, WrkPrc, IsFld, UpID) VALUES ('Замена экрана', 1500, 0, 0)"));
        insert.execute();
        const int screen = int(DM->DB.lastInsertId());
        DM->tbWrk.Refresh();
        openCard(QStringLiteral("R1"), f->card().tsWrk);
        whileShown(frmTreeHB, [&] {
            QCOMPARE(frmTreeHB->windowTitle(), QStringLiteral("Справочник: <Работы>"));
            // Opened from the card, the book is in selection mode and shows the extra button that
            // adds a work while the book stays open.
            QVERIFY(frmTreeHB->SelectionMode());
            QVERIFY(frmTreeHB->btCallBackProc->isVisible());
            // The work is made current by locating it in the dataset directly, then OK chooses it.
            QVERIFY(DM->tbWrk.Locate(QStringLiteral("WrkID"), screen));
            QTest::mouseClick(frmTreeHB->btOk, Qt::LeftButton);
        });
        // The works page's add button opens the book. The repair's new work row must carry the
        // chosen key and its price.
        QTest::mouseClick(f->card().tsWrk->btAddWrk, Qt::LeftButton);
        TDataSet& works = DM->qrDvcWrk;
        QCOMPARE(works.FieldByName(QStringLiteral("Wrk")).AsInteger(), screen);
        QCOMPARE(works.FieldByName(QStringLiteral("Prc")).AsCurrency(), Currency::fromDouble(1500));
    }

    // A work picked in a folder of the book arrives with its price; a price typed into the
    // works grid gives the row its amount at once, and Enter stores it into the repair's totals.
    void pickedWorkCarriesItsPriceIntoTheTotals()
    {
        // A folder, and a work with price 3500 placed inside it through UpID.
        const int folder =
            fixture::InsertRow(DM->DB, QStringLiteral("INSERT INTO Wrk (WrkNm, IsFld, UpID) VALUES ('Дисплеи', 1, 0)"));
        const int screen = fixture::InsertRow(
            DM->DB, QStringLiteral("INSERT INTO Wrk (WrkNm, WrkPrc, IsFld, UpID) VALUES ('Замена экрана', 3500, 0, :pUp)"),
            {{QStringLiteral("pUp"), folder}});
        DM->tbWrk.Refresh();
        openCard(QStringLiteral("R1"), f->card().tsWrk);
        whileShown(frmTreeHB, [&] {
            // Clicks the folder's node in the tree so its works are listed, then locates the work
            // in the dataset and confirms it with OK.
            QTreeWidgetItem* node = frmTreeHB->NodeOfKey(folder);
            QVERIFY(node);
            frmTreeHB->tv->scrollToItem(node);
            QTest::mouseClick(frmTreeHB->tv->viewport(), Qt::LeftButton, {}, frmTreeHB->tv->visualItemRect(node).center());
            QVERIFY(DM->tbWrk.Locate(QStringLiteral("WrkID"), screen));
            QTest::mouseClick(frmTreeHB->btOk, Qt::LeftButton);
        });
        TCardWorksPage& page = *f->card().tsWrk;
        QTest::mouseClick(page.btAddWrk, Qt::LeftButton);
        TDataSet& works = DM->qrDvcWrk;
        QCOMPARE(works.FieldByName(QStringLiteral("Wrk")).AsInteger(), screen);
        QCOMPARE(works.FieldByName(QStringLiteral("Prc")).AsCurrency(), Currency::fromInt(3500));
        // The computed amount equals the price here, 3500.
        QCOMPARE(works.FieldByName(QStringLiteral("clcAmnt")).AsCurrency(), Currency::fromInt(3500));

        // The price typed over: the amount follows while the row is edited, Enter stores it and
        // the totals line counts it.
        TwudloDBGrid& grid = *page.dbgDvcWrk;
        // Column 3 of the model is taken to be the price cell of the current row.
        const QModelIndex price = grid.model()->index(works.CurrentRow(), 3);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(price).center());
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.Editor();
        QVERIFY(editor);
        // selectAll is called by name on whatever editor the grid opened, so the typed 4000
        // replaces the old price rather than being appended.
        QMetaObject::invokeMethod(editor, "selectAll");
        QTest::keyClicks(editor, QStringLiteral("4000"));
        // Tab leaves the cell while the row is still being edited; the amount must already follow
        // the new price, 4000.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(works.FieldByName(QStringLiteral("clcAmnt")).AsCurrency(), Currency::fromInt(4000));
        // Return goes to the editor if one is still open, otherwise to the grid itself, and it
        // posts the row.
        QTest::keyClick(grid.Editor() ? grid.Editor() : static_cast<QWidget*>(&grid), Qt::Key_Return);
        QTRY_COMPARE(works.State(), dsBrowse);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Prc FROM DvcWrk WHERE Wrk = :pW"), {{QStringLiteral("pW"), screen}})
                     .toDouble(),
                 4000.0);
        // The totals line must begin with the formatted 4000 as the work sum, followed by ';'.
        QVERIFY2(f->card().dbtDvcTotal->text().startsWith(QStringLiteral("Работа: ") + FmtMoney(Currency::fromInt(4000)) +
                                                          QLatin1Char(';')),
                 qPrintable(f->card().dbtDvcTotal->text()));
    }

    // The card's complect button: the parts ticked in the check-box picker join the list.
    void cardAddsComplectPartsFromThePicker()
    {
        // Three parts are stored in the complect book, and the picker must list exactly those
        // three.
        for (const char* name : {"Зарядка", "Чехол", "Кабель"})
            DM->DB.exec(QStringLiteral("INSERT INTO Cmpl (CmplNm) VALUES ('%1')").arg(QString::fromUtf8(name)));
        DM->tbCmpl.Refresh();
        openCard(QStringLiteral("R1"), f->card().tsOther);
        QListWidget& parts = *f->card().tsOther->lbCmpl;
        const int before = parts.count();
        whileShown(frmHBChkBxs, [&] {
            QCOMPARE(frmHBChkBxs->windowTitle(), QStringLiteral("Добавить деталь комплекта"));
            QCOMPARE(frmHBChkBxs->clb->count(), 3);
            // The first and third items are ticked. The list grows by two, and the second new
            // entry is "Кабель", the third item in the picker's order.
            frmHBChkBxs->clb->item(0)->setCheckState(Qt::Checked);
            frmHBChkBxs->clb->item(2)->setCheckState(Qt::Checked);
            QTest::mouseClick(frmHBChkBxs->btOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->card().tsOther->btAddCmpl, Qt::LeftButton);
        QCOMPARE(parts.count(), before + 2);
        QCOMPARE(parts.item(before + 1)->text(), QStringLiteral("Кабель"));
    }

    // The other-data book's "Значения..." column opens the item's value list in a second flat
    // book over the first; the first keeps its own dataset and columns.
    void valueListOverTheOtherDataBook()
    {
        // Adds one other-data item with a single value, so the value-list book is expected to hold
        // one row.
        DM->DB.exec(QStringLiteral("INSERT INTO ADt (ADtNm) VALUES ('Цвет')"));
        const qint64 colour = DM->DB.lastInsertId();
        DM->DB.exec(QStringLiteral("INSERT INTO ADtVal (ADt, Vle) VALUES (%1, 'Синий')").arg(colour));
        DM->tbADt.Refresh();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QString innerTitle;
        int innerRows = -1;
        whileShown(frmHdBk, [&] {
            QCOMPARE(frmHdBk->dbg->Columns().Count(), 3);
            QCOMPARE(frmHdBk->dbg->Columns()[2].Title(), QStringLiteral("Значения..."));
            QVERIFY(DM->tbADt.Locate(QStringLiteral("ADtID"), colour));
            // The second book, once it shows.
            auto* wait = new QTimer(frmHdBk);
            wait->setInterval(5);
            QObject::connect(wait, &QTimer::timeout, [&, wait] {
                // It skips polls while there is no modal widget or while the outer book is still
                // the active one. Once the inner book is up it records its title and row count,
                // stops, and rejects the inner book.
                auto* inner = qobject_cast<TfrmHdBk*>(QApplication::activeModalWidget());
                if (!inner || inner == frmHdBk)
                    return;
                wait->stop();
                innerTitle = inner->windowTitle();
                innerRows = inner->DataSet() ? inner->DataSet()->RecordCount() : -1;
                inner->reject();
            });
            wait->start();
            // The button inside the "Значения..." cell of the current item is clicked.
            const QModelIndex cell = frmHdBk->dbg->model()->index(DM->tbADt.CurrentRow(), 2);
            QTest::mouseClick(frmHdBk->dbg->viewport(), Qt::LeftButton, {}, frmHdBk->dbg->CellButtonRect(cell).center());
            QCOMPARE(innerTitle, QStringLiteral("Цвет - cписок значений"));
            QCOMPARE(innerRows, 1);
            // After the inner book closes, the outer one still uses tbADt and still has its three
            // columns.
            QCOMPARE(frmHdBk->DataSet(), static_cast<TDataSet*>(&DM->tbADt));
            QCOMPARE(frmHdBk->dbg->Columns().Count(), 3);
        });
        item(QStringLiteral("miADt"))->trigger();
        QVERIFY(!innerTitle.isEmpty());
    }

    // The goods book opened from a warehouse document's row: goods added with the book's add
    // button go into the rows once; closing the book without a choice changes no row; a
    // write-off row takes the goods' sale price and no purchase price.
    void goodsBookOverADocumentRow_data()
    {
        // Each row gives a document kind, how the book was opened and how it was closed, plus the
        // expected stored rows. "A 2x50/70" means goods A, quantity 2, purchase price 50, sale
        // price 70.
        QTest::addColumn<bool>("writeOff");
        QTest::addColumn<bool>("existingRow");  // the book opened from the stored row, else for a new one
        QTest::addColumn<bool>("added");  // the book's add button, then closed; else OK
        QTest::addColumn<QStringList>("rows");  // "goods quantity×in/out"; A and B the two goods
        QTest::newRow("receipt, stored row, added") << false << true << true << QStringList{"A 2x50/70", "B 1x0/0"};
        QTest::newRow("receipt, new row, added") << false << false << true << QStringList{"A 2x50/70", "B 1x0/0"};
        QTest::newRow("receipt, new row, OK") << false << false << false << QStringList{"A 2x50/70", "B 1x0/0"};
        QTest::newRow("write-off, new row, added") << true << false << true << QStringList{"A 2x50/70", "B 1x0/120"};
        QTest::newRow("write-off, new row, OK") << true << false << false << QStringList{"A 2x50/70", "B 1x0/120"};
    }
    void goodsBookOverADocumentRow()
    {
        QFETCH(bool, writeOff);
        QFETCH(bool, existingRow);
        QFETCH(bool, added);
        QFETCH(QStringList, rows);
        // The setting is turned on for the test and set back to its old value by the guard on
        // every exit.
        const bool bookWasOff = Cfg().cbNotUseTMCSelForm;
        auto restore = qScopeGuard([bookWasOff] { Cfg().cbNotUseTMCSelForm = bookWasOff; });
        Cfg().cbNotUseTMCSelForm = true;  // write-offs pick from the book too
        auto insert = [](const QString& sql, const QVariantMap& params) { return fixture::InsertRow(DM->DB, sql, params); };
        // The lowest warehouse key is used both for the receipt that brings in B and for document
        // D.
        const int sth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        const QString goodsSql = QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, :pNm, 0)");
        const int a = insert(goodsSql, {{QStringLiteral("pNm"), QStringLiteral("Винт")}});
        const int b = insert(goodsSql, {{QStringLiteral("pNm"), QStringLiteral("Шайба")}});
        DM->tbTMC.Refresh();
        const QString docSql = QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO, CurRate) VALUES (:pDt, :pN, :pI, :pO, 1)");
        const QString rowSql = QStringLiteral(
            "INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, :pQ, :pIn, :pOut, 1)");
        // B came in at 100 and sells at 120.
        const int receipt = insert(docSql, {{QStringLiteral("pDt"), QDateTime(QDate(2024, 6, 1), QTime())},
                                            {QStringLiteral("pN"), QStringLiteral("IN")},
                                            {QStringLiteral("pI"), sth},
                                            {QStringLiteral("pO"), QVariant()}});
        insert(rowSql, {{QStringLiteral("pDoc"), receipt},
                        {QStringLiteral("pTMC"), b},
                        {QStringLiteral("pQ"), 5},
                        {QStringLiteral("pIn"), 100},
                        {QStringLiteral("pOut"), 120}});
        // Document D goes into the warehouse, or out of it when writeOff is set. Its one stored
        // row is A, 2 at 50/70.
        const int doc = insert(docSql, {{QStringLiteral("pDt"), QDateTime(QDate(2024, 6, 2), QTime())},
                                        {QStringLiteral("pN"), QStringLiteral("D")},
                                        {QStringLiteral("pI"), writeOff ? QVariant() : QVariant(sth)},
                                        {QStringLiteral("pO"), writeOff ? QVariant(sth) : QVariant()}});
        insert(rowSql, {{QStringLiteral("pDoc"), doc},
                        {QStringLiteral("pTMC"), a},
                        {QStringLiteral("pQ"), 2},
                        {QStringLiteral("pIn"), 50},
                        {QStringLiteral("pOut"), 70}});

        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The warehouse list limited by the user's rights is refreshed after the session starts.
        DM->tbSthWithUsrPrm.Refresh();
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        TWarehousePage& page = *w().PageOf<TWarehousePage>();
        TDataSet& docRows = DMWarehouseDocs->qrTMCDoc_Tbl;
        QVERIFY(DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), doc));
        // If the page is still waiting to load the document, its scroll timer's handler is run
        // directly so the rows load now.
        if (page.DocWaitPageShown())
            page.tmrDSDocScrollTimer();
        QCOMPARE(docRows.RecordCount(), 1);

        int openedOn = -1;
        whileShown(frmTreeHB, [&] {
            // Records the goods row current when the book opens; openedOn >= 0 later proves the
            // book was opened at all.
            openedOn = NvlInt(DM->tbTMC.FieldByName(QStringLiteral("TMCID")).Value());
            QVERIFY(DM->tbTMC.Locate(QStringLiteral("TMCID"), b));
            // Either the add button then Close, or OK, both with B current.
            QTest::mouseClick(added ? frmTreeHB->btCallBackProc : frmTreeHB->btOk, Qt::LeftButton);
            if (added)
                QTest::mouseClick(frmTreeHB->btCancel, Qt::LeftButton);  // now "Close"
        });
        TwudloRxDBGrid& grid = *page.dbgTMCDocTbl;
        // Opened from the stored row, the book must start on that row's goods, A.
        if (existingRow) {
            // Ctrl+Enter on the stored row's goods: its edit button.
            const TwudloColumn* goods = grid.Columns().ColumnByFieldName(QStringLiteral("TMCNm"));
            QVERIFY(goods);
            const QModelIndex cell = grid.model()->index(docRows.CurrentRow(), grid.viewColumnOf(*goods));
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(openedOn, a);
        } else {
            QTest::mouseClick(page.btAddTMCMv, Qt::LeftButton);
        }
        QVERIFY(openedOn >= 0);
        // Posts any row still being edited, so the query below sees what the page wrote.
        PostIfEditing(docRows);
        QStringList stored;
        db::Statement st(DM->DB, QStringLiteral("SELECT TMC, Qnt, PrcIn, PrcOut FROM TMCMv WHERE TMCDoc = :pD ORDER BY TMCMvID"));
        st.bind(QStringLiteral("pD"), doc);
        while (st.step())
            stored << QStringLiteral("%1 %2x%3/%4")
                          .arg(st.value(0).toInt() == a ? QStringLiteral("A") : QStringLiteral("B"))
                          .arg(st.value(1).toDouble())
                          .arg(st.value(2).toDouble())
                          .arg(st.value(3).toDouble());
        // A's row must be unchanged and B added exactly once with quantity 1. A receipt gives B
        // 0/0, while a write-off gives B 0/120, the receipt's sale price with no purchase price.
        QCOMPARE(stored, rows);
    }

    // Each book is titled with the name of the menu item that opens it, in either language.
    void booksAreTitledAsTheirMenuItems_data()
    {
        // Each row gives whether the catalogue is switched to English, and the caption prefix
        // every book title must start with.
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("Russian") << false << "Справочник: <";
        QTest::newRow("English") << true << "Handbook: <";
    }
    void booksAreTitledAsTheirMenuItems()
    {
        QFETCH(bool, english);
        QFETCH(QString, prefix);
        // Drops the translator and the translated resource strings on every exit, so the tests
        // that follow run in Russian again.
        auto russianAgain = qScopeGuard([] {
            TPoTranslator::uninstall();
            ResourceStrings::setTranslations({});
        });
        if (english) {
            // As at start: the language first, then the windows.
            QVERIFY(ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English).catalogueInstalled);
            delete f->window.data();
            f->window = new TfrmMain;
            frmHdBk = new TfrmHdBk(f->window);
            frmTreeHB = new TfrmTreeHB(f->window);
            InstallReferenceBookMenu(*f->window);
        }
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The menu as the user sees it.
        w().pmHB->popup(w().mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(w().pmHB->isVisible());
        w().pmHB->close();
        int books = 0;
        for (QAction* a : w().pmHB->actions()) {
            // The users item opens the users' window, not a book, so it is skipped.
            if (a->objectName() == QLatin1String("miUsrs"))
                continue;  // the users' window, not a book
            QString name = a->text();
            QVERIFY2(name.endsWith(QLatin1String("...")), qPrintable(name));
            // "..." is dropped from the item's text, and miTMC and miWrk open the tree book. For
            // example, "Клиенты..." gives the title "Справочник: <Клиенты>".
            name.chop(3);
            const bool tree = a->objectName() == QLatin1String("miTMC") || a->objectName() == QLatin1String("miWrk");
            QDialog* book = tree ? static_cast<QDialog*>(frmTreeHB.data()) : frmHdBk.data();
            QString title;
            whileShown(book, [&] { title = book->windowTitle(); });
            a->trigger();
            QCOMPARE(title, prefix + name + QLatin1Char('>'));
            ++books;
        }
        // Seventeen books, which is the eighteen items minus the users' window.
        QCOMPARE(books, 17);
    }
};

// The moc include is needed because the test class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestHBMenu)
#include "tst_hbmenu.moc"
