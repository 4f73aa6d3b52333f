// The card's materials as a user meets them: the tool bar and the grid, the link of a material
// to a work through the link menu and the link dialog, the flags cells painted and edited in
// the flag popup (materials and works), and the buttons a user's warehouses allow. The repair
// R1 has two works and a material taken from the main warehouse; a second warehouse exists.
#include "insertrow.h"
#include "mainwindowfixture.h"
#include "platform/dataset/dbbusy.h"

#include "controls/wudlodbgrid.h"
#include "core/cfgsettings.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/repairworks.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/cardservices.h"
#include "coreui/goodsservices.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/workspage.h"
#include "mainwindow/dialogs/frm_accprty.h"
#include "mainwindow/dialogs/frm_lnkwrkmat.h"
#include "mainwindow/kit/flagcells.h"
#include "mainwindow/kit/grids.h"

#include <sqlcipher/sqlite3.h>

#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {
// The columns of the materials grid used here.
const int ColPrice = 2, ColWork = 7, ColFlags = 9;

// Answers the next popup menu: the item of that text chosen with the keyboard. The texts it
// listed are kept.
void chooseInMenu(const QString& text, QStringList* listed = nullptr, int triesLeft = 200)
{
    // The check runs from the event loop, so it also fires while the menu runs its own loop; 200
    // tries every 10 ms give up after about two seconds and leave the menu to the test.
    QTimer::singleShot(10, [text, listed, triesLeft] {
        // Null while no popup is open, and also when the open popup is not a QMenu.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            // Not shown yet: look again a little later.
            if (triesLeft > 0)
                chooseInMenu(text, listed, triesLeft - 1);
            return;
        }
        // Every item that is not a separator is listed, the chosen one included; with duplicate
        // texts the last match is chosen.
        QAction* chosen = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (listed)
                *listed << item->text();
            if (item->text() == text)
                chosen = item;
        }
        // No match, as with the empty text clickOnTheLinkCell passes just to list the items: the
        // menu is closed, so the click that opened it returns.
        if (!chosen) {
            menu->close();
            return;
        }
        // Activating the item and pressing Return triggers it as a keyboard user would.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Runs act once the window is shown (looked for every 10 ms, for two seconds at most).
void whenShown(QPointer<QWidget> window, std::function<void()> act, int triesLeft = 200)
{
    // The QPointer turns null when the window is deleted, and the checks then stop quietly.
    QTimer::singleShot(10, [window, act, triesLeft] {
        if (!window)
            return;
        // The act runs once and nothing is closed afterwards, so each act closes the window
        // itself; after 200 tries the act never runs, which the tests see as their flags left
        // false.
        if (window->isVisible())
            act();
        else if (triesLeft > 0)
            whenShown(window, act, triesLeft - 1);
    });
}

// An amount as a user types it: no group separators, the locale's decimal mark.
QString typedAmount(double amount) { return QString::number(amount, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint()); }

// QColor built from a QRgb takes the colour as opaque, so painted pixels compare with the plain
// colours the tests name.
QColor pixel(const QImage& image, const QPoint& at) { return QColor(image.pixel(at)); }
}  // namespace

// Each test slot gets a fresh fixture from init; cleanup removes the commands, the flags editor
// and both dialogs, then restores the locale.
class TestMaterials : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // The keys openMaterials fills in; document and material stay 0 when it is told to add no
    // material.
    int repair = 0, mainSth = 1, secondSth = 0, goods = 0, secondGoods = 0, screenWork = 0, cleaningWork = 0, document = 0,
        material = 0;
    // Restored by cleanup, since linkDialogSetsTheWorkPrice makes Russian the default locale.
    QLocale savedLocale;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TCardMaterialsPage& page() { return *card().tsDvcTMC; }
    TDataSet& materials() { return DMRepairMaterials->qrDvc_TMCMv; }
    TDataSet& works() { return DMRepairWorks->qrDvcWrk; }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return db::scalar(DM->DB, sql, params); }

    // Its result is used as the key of the inserted row throughout.
    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }
    // A book work with the price plus the repair's row for it, with that price, quantity,
    // discount, performer and flags; the repair row's key is returned. A Null flags value stays
    // Null in the table.
    int addWork(const QString& name, double price, double quantity, int discount, int performer, const QVariant& flags = 1)
    {
        const int wrk = insert(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm, WrkPrc) VALUES (0, 0, :pNm, :pPrc)"),
                               {{QStringLiteral("pNm"), name}, {QStringLiteral("pPrc"), price}});
        return insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Prc, Qnt, Dsc, Prfm, Flgs, Dt) "
                                     "VALUES (:pDvc, :pWrk, :pPrc, :pQnt, :pDsc, :pPrfm, :pFlgs, '2024-01-10 10:00:00')"),
                      {{QStringLiteral("pDvc"), repair},
                       {QStringLiteral("pWrk"), wrk},
                       {QStringLiteral("pPrc"), price},
                       {QStringLiteral("pQnt"), quantity},
                       {QStringLiteral("pDsc"), discount},
                       {QStringLiteral("pPrfm"), performer},
                       {QStringLiteral("pFlgs"), flags}});
    }

    // Admin on the card of R1, the materials tab shown, the popup and the link dialog installed.
    void openMaterials(const QVariant& materialFlags = 1, bool withMaterial = true)
    {
        db::Database& db = DM->DB;
        // The key of R1, which every inserted row of the repair refers to.
        repair = f->repairKey(QStringLiteral("R1"));
        secondSth = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад 2')"));
        goods = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (0, 0, 'Фильтр', 'F-1', 0)"));
        // Performers of the two works; the link menu shows them after the work names.
        const int admin = DM->GetUsrID(QStringLiteral("Admin"));
        // Price 100, quantity 2, discount 10: the work costs 200 less 10%, that is 180, and with
        // the 300 material the link dialog's total is 480.
        screenWork = addWork(QStringLiteral("Замена экрана"), 100, 2, 10, admin);
        cleaningWork = addWork(QStringLiteral("Чистка"), 50, 1, 0, f->petrov, QVariant());
        // The repair's write-off document from the main warehouse; its number names that
        // warehouse.
        if (withMaterial)
            document = insert(
                QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, Dvc) VALUES ('2024-01-10 00:00:00', 'R-R1/S1', :pSth, :pDvc)"),
                {{QStringLiteral("pSth"), mainSth}, {QStringLiteral("pDvc"), repair}});
        secondGoods =
            insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (0, 0, 'Кабель', 'C-2', 0)"));
        // One piece at 300, linked to the screen work; its flags come from the parameter, Null
        // included.
        if (withMaterial)
            material = insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Dsc, Flgs, DvcWrk) "
                                             "VALUES (:pDoc, :pTMC, 1, 0, 300, 0, :pFlgs, :pWrk)"),
                              {{QStringLiteral("pDoc"), document},
                               {QStringLiteral("pTMC"), goods},
                               {QStringLiteral("pFlgs"), materialFlags},
                               {QStringLiteral("pWrk"), screenWork}});
        Q_UNUSED(db);
        // The books are reread so the card sees the rows just inserted.
        DM->tbTMC.Refresh();
        DM->tbWrk.Refresh();
        DM->tbSth.Refresh();
        DM->tbSthWithUsrPrm.Refresh();
        DM->tbUsr.Refresh();

        // The flags popup becomes the editor every flags cell opens.
        frmAccPrty = new TfrmAccPrty(f->window);
        SetFlagsEditor([](const QStringList& texts, int& flags) { return frmAccPrty->EditFlags(texts, flags); });
        // The link dialog answers the card's command that links a work and a material.
        frmLnkWrkMat = new TfrmLnkWrkMat(f->window);
        ProvideWorkMaterialLink(*frmLnkWrkMat);

        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QVERIFY(!card().CardClosed);
        // Shown through its tab, as a user does, so the tab's own handlers run.
        showPage(&page());
        QCOMPARE(materials().RecordCount(), withMaterial ? 1 : 0);
    }
    // Leaving a tab by a tab click posts a pending edit, which some tests rely on.
    void showPage(TCardSubPage* sub)
    {
        QTabBar* tabs = card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(sub)).center());
        QCOMPARE(card().pcDvc->currentWidget(), sub);
    }
    // The rectangle of a cell of the grid's row, in its viewport.
    QRect cellRect(TCustomWudloDBGrid& grid, int row, int columnIndex)
    {
        // The position in Columns() is mapped to the model's column before the index is built.
        const int viewColumn = grid.viewColumnOf(grid.Columns()[columnIndex]);
        const QModelIndex index = grid.model()->index(row, viewColumn);
        // Scrolled first so the rectangle lies inside the viewport and a click at it hits the
        // cell.
        grid.scrollTo(index);  // as a user scrolls to it
        return grid.visualRect(index);
    }
    void clickCell(TCustomWudloDBGrid& grid, int row, int columnIndex)
    {
        const QRect cell = cellRect(grid, row, columnIndex);
        // Clicks near the cell's left edge, at mid height.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 6, cell.center().y()));
    }

private slots:
    // Each test starts from a new fixture whose questions are answered yes and from empty pick
    // queues.
    void init()
    {
        savedLocale = QLocale();
        f = std::make_unique<MainWindowFixture>();
        f->answer = mrYes;
        picks.clear();
        asked.clear();
    }
    // The command's owner goes first, and the flags editor is unset before the popup it calls is
    // deleted.
    void cleanup()
    {
        selection.reset();
        SetFlagsEditor({});
        delete frmAccPrty.data();
        delete frmLnkWrkMat.data();
        f.reset();
        QLocale::setDefault(savedLocale);
    }

    void gridHasItsColumnsAndButtons()
    {
        openMaterials();
        TwudloDBGrid& grid = *page().dbgTMC;
        // Position 1 is the name, 2 the price, 7 the link to a work and 9 the flags, matching the
        // column constants.
        const QStringList fields{"luTMCArt",  "luTMCNm",   "PrcOut", "Qnt",     "Dsc",   "clcAmnt",
                                 "clcTMCDoc", "clcDvcWrk", "Nts",    "clcFlgs", "clcLog"};
        QCOMPARE(grid.Columns().Count(), fields.size());
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(grid.Columns()[i].FieldName(), fields.at(i));
        // The article, document, flags and log columns cannot be edited.
        for (int readOnly : {0, 6, 9, 10})
            QVERIFY(grid.Columns()[readOnly].ReadOnly());
        QVERIFY(grid.PostOnEnterPress);
        // The grid itself neither inserts nor deletes; the tool bar's buttons stay enabled for
        // that.
        QVERIFY(grid.Options().testFlag(dgDisableInsert));
        QVERIFY(grid.Options().testFlag(dgDisableDelete));
        QCOMPARE(grid.DataSource(), &DMRepairMaterials->dsDvc_TMCMv);
        for (QToolButton* b : {page().btAddTMC, page().btEdtTMC, page().btDelTMC})
            QVERIFY(b->isEnabled());
        // No barcode command is installed here: its button stays disabled.
        QVERIFY(!page().btRprTMCBC->isEnabled());
    }

    // ---- goods of a row

private:
    // The goods selection stands in: it records each opening and answers as the test says.
    struct Pick {
        // Result 1 confirms and 2 cancels; the entries in asked carry 0, as records rather than
        // answers.
        Pick(int result = 1, int goods = 0, int warehouse = 0, double quantity = 1, Currency price = {})
            : result(result), goods(goods), warehouse(warehouse), quantity(quantity), price(price)
        {}
        int result;
        int goods, warehouse;
        double quantity;
        Currency price;
    };
    QList<Pick> picks;  // the answers, in order
    QList<Pick> asked;  // what each opening received
    // The goods selection as its window provides it, answering from picks.
    std::unique_ptr<QObject> selection;
    // Each opening takes the first queued answer, so a test queues one for every opening it
    // expects; the queue must not be empty then.
    void installSelection()
    {
        selection = std::make_unique<QObject>();
        Commands().Provide(
            Services::SelectGoods,
            [this](TGoodsSelection& s) {
                // Recorded before the answer is written back, so asked shows what the card
                // offered.
                asked << Pick{0, s.goods, s.warehouse, s.quantity, s.price};
                const Pick answer = picks.takeFirst();
                // Only a confirmed answer changes the selection; a cancelled one leaves the
                // offered values.
                if (answer.result == 1) {
                    s.goods = answer.goods;
                    s.warehouse = answer.warehouse;
                    s.quantity = answer.quantity;
                    s.price = answer.price;
                }
                return answer.result;
            },
            selection.get());
    }
    // Counts the repair's outgoing documents of a warehouse with the given number, to prove a
    // warehouse's document is created once and then reused.
    int documentsOf(int sth, const QString& number)
    {
        return scalar(
                   QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE Dvc = :pDvc AND SthO = :pSth AND SthI Is Null AND N = :pN"),
                   {{QStringLiteral("pDvc"), repair}, {QStringLiteral("pSth"), sth}, {QStringLiteral("pN"), number}})
            .toInt();
    }
    // The document a stored row belongs to, read from the table.
    QVariant rowDocument(int row)
    {
        return scalar(QStringLiteral("SELECT TMCDoc FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), row}});
    }
    // The name cell's button on the current row, as a user clicks it.
    void clickGoodsButton()
    {
        // The result is not needed: the call only scrolls the current row's name cell into view so
        // its button can be clicked.
        TwudloDBGrid& grid = *page().dbgTMC;
        cellRect(grid, materials().CurrentRow(), 1);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, page().GoodsButton->ButtonRect().center());
    }

private slots:
    // Opening from the add button offers no goods and a quantity of one.
    void cancelledPickLeavesNoRow()
    {
        openMaterials();
        installSelection();
        picks << Pick{2};
        QTest::mouseClick(page().btAddTMC, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).goods, 0);
        QCOMPARE(asked.at(0).quantity, 1.0);
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(materials().RecordCount(), 1);
        // Confirmed without goods: no row either.
        picks << Pick{1, 0, mainSth};
        QTest::mouseClick(page().btAddTMC, Qt::LeftButton);
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(materials().RecordCount(), 1);
        // The table itself holds only the original row.
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM TMCMv")).toInt(), 1);
    }

    void rowFollowsTheWarehouseOfItsGoods()
    {
        // No document and no material, so every document here comes from the adds.
        openMaterials(1, false);
        installSelection();
        // From warehouse 2: a document of the repair for it, created with the row.
        picks << Pick{1, goods, secondSth, 2, Currency::fromInt(150)};
        QTest::mouseClick(page().btAddTMC, Qt::LeftButton);
        QCOMPARE(materials().State(), dsBrowse);
        // The number ends with the warehouse key: R-R1/S2 for the second warehouse.
        QCOMPARE(documentsOf(secondSth, QStringLiteral("R-R1/S2")), 1);
        const int row = materials().FieldByName(QStringLiteral("TMCMvID")).AsInteger();
        const QVariant second = rowDocument(row);
        QCOMPARE(
            scalar(QStringLiteral("SELECT N FROM TMCDoc WHERE TMCDocID = :pID"), {{QStringLiteral("pID"), second}}).toString(),
            QStringLiteral("R-R1/S2"));
        // After the add the price cell is selected.
        QCOMPARE(SelectedIndex(*page().dbgTMC), ColPrice);
        // Other goods of the same warehouse: the row keeps its document; the selection starts
        // from the row's goods, warehouse, quantity and price.
        picks << Pick{1, secondGoods, secondSth, 1, Currency::fromInt(80)};
        // Only the goods change, so the row stays in edit and the user posts it.
        clickGoodsButton();
        QCOMPARE(asked.last().goods, goods);
        QCOMPARE(asked.last().warehouse, secondSth);
        QCOMPARE(asked.last().quantity, 2.0);
        QCOMPARE(asked.last().price, Currency::fromInt(150));
        QCOMPARE(materials().State(), dsEdit);
        QCOMPARE(materials().FieldByName(QStringLiteral("TMCDoc")).Value(), second);
        QCOMPARE(materials().FieldByName(QStringLiteral("TMC")).AsInteger(), secondGoods);
        QTest::keyClick(page().dbgTMC, Qt::Key_Return);  // posts
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(rowDocument(row), second);
        // Warehouse 1: the row moves into its document, created then and reused by the next move.
        picks << Pick{1, goods, mainSth, 1, Currency::fromInt(90)};
        clickGoodsButton();
        QCOMPARE(materials().State(), dsBrowse);  // created and written together
        QCOMPARE(documentsOf(mainSth, QStringLiteral("R-R1/S1")), 1);
        const QVariant first = rowDocument(row);
        QVERIFY(first != second);
        // The second warehouse's document exists now, so the new row waits in insert.
        picks << Pick{1, secondGoods, secondSth, 1, Currency::fromInt(80)};
        QTest::mouseClick(page().btAddTMC, Qt::LeftButton);
        QCOMPARE(materials().State(), dsInsert);  // into a document that exists: the user posts
        QTest::keyClick(page().dbgTMC, Qt::Key_Return);
        QCOMPARE(documentsOf(secondSth, QStringLiteral("R-R1/S2")), 1);
        const int another = materials().FieldByName(QStringLiteral("TMCMvID")).AsInteger();
        QCOMPARE(rowDocument(another), second);
        // Moving this row to warehouse 1 reuses the document created by the first move.
        picks << Pick{1, secondGoods, mainSth, 1, Currency::fromInt(80)};
        clickGoodsButton();
        QTest::keyClick(page().dbgTMC, Qt::Key_Return);
        QCOMPARE(rowDocument(another), first);
        QCOMPARE(documentsOf(mainSth, QStringLiteral("R-R1/S1")), 1);
        // Five answers were queued and every opening took one.
        QVERIFY(picks.isEmpty());
    }

    void noWarehouseAllowsWriteOffs()
    {
        openMaterials();
        installSelection();
        QVERIFY(page().btAddTMC->isEnabled());
        // Without a warehouse that allows write-offs to repairs (none at all here).
        db::Statement(DM->DB, QStringLiteral("DELETE FROM Sth")).execute();
        DM->tbSth.Refresh();
        DM->tbSthWithUsrPrm.Refresh();
        // The buttons are recalculated from the rights and the warehouses now known.
        w().ApplyUserRights(false);
        QVERIFY(!page().btAddTMC->isEnabled());
        QVERIFY(page().btEdtTMC->isEnabled());  // its right alone decides
        QCOMPARE(materials().RecordCount(), 1);
        // The row itself is marked as not allowed, so its goods cannot be changed either.
        QVERIFY(!materials().FieldByName(QStringLiteral("clcAllow")).AsBoolean());
        clickGoodsButton();
        QVERIFY(asked.isEmpty());
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(materials().FieldByName(QStringLiteral("TMC")).AsInteger(), goods);
    }

    // ---- the link menu

    void linkMenuListsTheWorks()
    {
        openMaterials();
        const QList<QAction*> items = page().pmLnkWrkMat->actions();
        // The no-work item, a separator and one item per work of the repair.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0), page().miLnkWrkMatCancel);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Без связи с работой"));
        QVERIFY(items.at(1)->isSeparator());
        QCOMPARE(items.at(2)->text(), QStringLiteral("Замена экрана; Admin"));
        // Each work's item carries the repair row's key and an icon.
        QCOMPARE(items.at(2)->data().toInt(), screenWork);
        QVERIFY(!items.at(2)->icon().isNull());
        QCOMPARE(items.at(3)->text(), QStringLiteral("Чистка; Петров"));
        // A work added meanwhile is listed the next time the tab is shown, once.
        showPage(card().tsWrk);
        addWork(QStringLiteral("Пайка"), 10, 1, 0, f->petrov);
        DM->tbWrk.Refresh();
        works().Refresh();
        showPage(&page());
        // Five items: the new work is added once, not for each time the tab was shown.
        QCOMPARE(page().pmLnkWrkMat->actions().size(), 5);
        QCOMPARE(page().pmLnkWrkMat->actions().at(4)->text(), QStringLiteral("Пайка; Петров"));
    }

    void linkChosenFromTheMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("no work") << "Без связи с работой" << QVariant();
        // Only whether stored is valid is read: valid means the cleaning work is expected, invalid
        // a Null link.
        QTest::newRow("the second work") << "Чистка; Петров" << QVariant(-1);
    }
    void linkChosenFromTheMenu()
    {
        QFETCH(QString, item);
        QFETCH(QVariant, stored);
        openMaterials();
        TwudloDBGrid& grid = *page().dbgTMC;
        SetSelectedIndex(grid, ColWork);
        // The column's button (Ctrl+Enter) shows the menu at the cursor.
        grid.setFocus();
        // Queued before the keys because the menu is answered from the event loop while it is
        // open.
        chooseInMenu(item);
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        // Choosing an item edits the row and moves the selection to the price.
        QCOMPARE(materials().State(), dsEdit);
        QCOMPARE(SelectedIndex(grid), ColPrice);
        showPage(card().tsWrk);  // leaving the tab posts
        const QVariant work =
            scalar(QStringLiteral("SELECT DvcWrk FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}});
        if (stored.isValid())
            QCOMPARE(work.toInt(), cleaningWork);
        else
            QVERIFY(IsNullValue(work));
    }

    // With the setting on, choosing a work asks for the service's full price at once.
    void linkingAsksForTheFullPrice()
    {
        openMaterials();
        // The setting lives in the shared configuration and is switched off again by the test
        // itself, since cleanup leaves it alone.
        Cfg().cbQuerySumWhenLinkWrkTMC = true;
        TwudloDBGrid& grid = *page().dbgTMC;
        SetSelectedIndex(grid, ColWork);
        grid.setFocus();
        QString work, row;
        // Reads the dialog's work and material, then cancels it.
        whenShown(frmLnkWrkMat.data(), [&] {
            work = frmLnkWrkMat->lcbWrk->GetText();
            row = frmLnkWrkMat->lcbTMC->GetText();
            QTest::mouseClick(frmLnkWrkMat->btCancel, Qt::LeftButton);
        });
        chooseInMenu(QStringLiteral("Чистка; Петров"));
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        // The setting goes off before any check can end the test early.
        Cfg().cbQuerySumWhenLinkWrkTMC = false;
        QCOMPARE(work, QStringLiteral("Чистка"));
        QCOMPARE(row, QStringLiteral("Фильтр"));
        // The dialog posted the link before it opened.
        QCOMPARE(
            scalar(QStringLiteral("SELECT DvcWrk FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}}).toInt(),
            cleaningWork);
        // "No work" opens nothing.
        Cfg().cbQuerySumWhenLinkWrkTMC = true;
        bool opened = false;
        whenShown(frmLnkWrkMat.data(), [&] {
            opened = true;
            frmLnkWrkMat->reject();
        });
        // The first choice left the price selected, so the link column is selected again.
        QCOMPARE(SelectedIndex(grid), ColPrice);
        SetSelectedIndex(grid, ColWork);
        chooseInMenu(QStringLiteral("Без связи с работой"));
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        Cfg().cbQuerySumWhenLinkWrkTMC = false;
        QVERIFY(materials().FieldByName(QStringLiteral("DvcWrk")).IsNull());
        QVERIFY(!opened);
        QVERIFY(!frmLnkWrkMat->isVisible());
    }

    // A link that can't be stored opens no dialog and leaves the grid working: a rule refusing
    // the row is shown through the command's error report, a busy file through the write's own.
    void unstoredLinkOpensNoDialog_data()
    {
        QTest::addColumn<bool>("busy");  // else a rule refuses the row
        QTest::newRow("a rule refuses") << false;
        QTest::newRow("the file is busy") << true;
    }
    void unstoredLinkOpensNoDialog()
    {
        QFETCH(bool, busy);
        openMaterials();
        Cfg().cbQuerySumWhenLinkWrkTMC = true;
        // The guards restore the setting and the rules even when a failed check returns from the
        // test early.
        auto settingBack = qScopeGuard([] { Cfg().cbQuerySumWhenLinkWrkTMC = false; });
        TwudloDBGrid& grid = *page().dbgTMC;
        const QVariant linkBefore =
            scalar(QStringLiteral("SELECT DvcWrk FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}});
        const QString refusal = QStringLiteral("Строка не может быть сохранена.");
        const TDataSetNotifyEvent rules = materials().BeforePost;
        auto rulesBack = qScopeGuard([&] { materials().BeforePost = rules; });
        db::Database other;
        if (busy) {
            // A short busy timeout makes the write give up after about 100 ms instead of waiting.
            sqlite3_busy_timeout(DM->DB.handle(), 100);
            other.open(DatabasePath, DatabaseKey(AppDir));
            // A second connection takes the write lock and keeps it until the commit.
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            // Every post of the materials is refused with the refusal text.
            materials().BeforePost = [&](TDataSet&) { throw EAppError(refusal); };
        }
        bool opened = false;
        whenShown(frmLnkWrkMat.data(), [&] {
            opened = true;
            frmLnkWrkMat->reject();
        });
        SetSelectedIndex(grid, ColWork);
        grid.setFocus();
        f->prompts.clear();
        chooseInMenu(QStringLiteral("Чистка; Петров"));
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        // The lock is released once the link has been tried, so later writes go through.
        if (busy)
            other.exec(QStringLiteral("COMMIT"));
        // Restored now so the retry below posts normally.
        materials().BeforePost = rules;
        QVERIFY(!opened);
        QVERIFY(!frmLnkWrkMat->isVisible());
        // One message only: the refusal itself, or a busy one holding the busy-file text.
        QCOMPARE(f->prompts.size(), 1);
        if (busy)
            QVERIFY2(f->prompts.first().text.contains(frm_dm::rs901.text()), qPrintable(f->prompts.first().text));
        else
            QCOMPARE(f->prompts.first().text, refusal);
        // Neither the materials nor the works are left with their controls disabled.
        QVERIFY(!materials().ControlsDisabled());
        QVERIFY(!DMRepairWorks->qrDvcWrk.ControlsDisabled());
        QCOMPARE(scalar(QStringLiteral("SELECT DvcWrk FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}}),
                 linkBefore);
        // The grid goes on with the user: the link chosen again is stored.
        materials().Cancel();
        Cfg().cbQuerySumWhenLinkWrkTMC = false;
        SetSelectedIndex(grid, ColWork);
        chooseInMenu(QStringLiteral("Чистка; Петров"));
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        showPage(card().tsWrk);
        QCOMPARE(
            scalar(QStringLiteral("SELECT DvcWrk FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}}).toInt(),
            cleaningWork);
    }

    void clickOnTheLinkCell()
    {
        openMaterials();
        TwudloDBGrid& grid = *page().dbgTMC;
        // A stored row: the cell is selected, no menu.
        QStringList listed;
        // A stored row: the click only selects the cell.
        clickCell(grid, 0, ColWork);
        QCOMPARE(SelectedIndex(grid), ColWork);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(materials().State(), dsBrowse);
        // A row being added: the menu.
        materials().Append();
        QCOMPARE(materials().State(), dsInsert);
        // The empty text matches nothing, so the menu is only listed and closed.
        chooseInMenu(QString(), &listed);
        clickCell(grid, materials().CurrentRow(), ColWork);
        // The separator is not listed; the works follow the no-work item.
        QCOMPARE(listed, QStringList({"Без связи с работой", "Замена экрана; Admin", "Чистка; Петров"}));
        materials().Cancel();
    }

    // ---- the flags

    void flagsPainted_data()
    {
        // Bit 1 of the flags means posted and bit 2 warranty; a Null value is painted as 1.
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QVariant>("flags");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<bool>("warranty");
        QTest::newRow("materials, Null") << "materials" << QVariant() << true << false;
        QTest::newRow("materials, 2") << "materials" << QVariant(2) << false << true;
        QTest::newRow("materials, 3") << "materials" << QVariant(3) << true << true;
        QTest::newRow("materials, 0") << "materials" << QVariant(0) << false << false;
        QTest::newRow("works, Null") << "works" << QVariant() << true << false;
    }
    void flagsPainted()
    {
        QFETCH(QString, grid);
        QFETCH(QVariant, flags);
        QFETCH(bool, posted);
        QFETCH(bool, warranty);
        openMaterials(flags);
        const bool onWorks = grid == QLatin1String("works");
        TwudloDBGrid& g = onWorks ? *card().tsWrk->dbgDvcWrk : *page().dbgTMC;
        if (onWorks)
            showPage(card().tsWrk);
        // The works grid has its flags in column 7, the materials grid in column 9.
        const int flagsColumn = onWorks ? 7 : ColFlags;
        TDataSet& ds = *g.DataSet();
        // The works: the second work keeps its Null flags.
        const int row = onWorks ? 1 : 0;
        // On the materials, a Null given stays Null in the row.
        QVERIFY(onWorks || IsNullValue(flags) == ds.FieldByName(QStringLiteral("Flgs")).IsNull());
        // The selection is kept off the flags cell while it is grabbed.
        SetSelectedIndex(g, 0);
        const QRect cell = cellRect(g, row, flagsColumn);
        // Painted now so the grab holds the current cells.
        g.viewport()->repaint();
        const QImage image = g.viewport()->grab().toImage();
        // The works row's flags are Null, painted as 1; materials' Null counts as 1 too. For flags
        // 2 only the second mark is coloured.
        const int stored = onWorks ? 1 : (IsNullValue(flags) ? 1 : flags.toInt());
        const QList<TFlagMark> marks = FlagMarks(3, cell, QFontMetrics(g.font()));
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.at(0).text, QStringLiteral("П."));
        QCOMPARE(marks.at(1).text, QStringLiteral("Г."));
        QCOMPARE(marks.at(1).rect.left(), marks.at(0).rect.right() + 1);  // the second place is kept
        // A pixel near the cell's top-right corner is the cell's own background.
        const QColor empty = pixel(image, QPoint(cell.right() - 2, cell.top() + 2));
        const QColor first = pixel(image, marks.at(0).rect.topLeft() + QPoint(1, 2));
        const QColor second = pixel(image, marks.at(1).rect.topLeft() + QPoint(1, 2));
        // A set bit paints its mark light green for posted and yellow for warranty; an unset one
        // leaves the background.
        QCOMPARE(first, (stored & 1) ? QColor(0xC0, 0xDC, 0xC0) : empty);
        QCOMPARE(second, (stored & 2) ? QColor(0xFF, 0xFF, 0x00) : empty);
        QCOMPARE(posted, bool(stored & 1));
        QCOMPARE(warranty, bool(stored & 2));
        // The mark's letter is drawn: a dark pixel lies inside a painted mark.
        if (stored & 1) {
            bool dark = false;
            const QRect inside = marks.at(0).rect.adjusted(1, 1, -1, -1);
            for (int x = inside.left(); x <= inside.right() && !dark; ++x)
                for (int y = inside.top(); y <= inside.bottom() && !dark; ++y)
                    dark = qGray(image.pixel(x, y)) < 96;
            QVERIFY(dark);
        }
    }

    void flagsEditedInThePopup_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QVariant>("flags");
        // Row 1 of the popup is the warranty.
        QTest::addColumn<int>("toggleRow");  // -1 none
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QVariant>("stored");  // invalid: nothing written
        QTest::newRow("warranty off") << "materials" << QVariant(3) << 1 << true << QVariant(1);
        QTest::newRow("cancelled") << "materials" << QVariant(3) << 1 << false << QVariant();
        QTest::newRow("unchanged") << "materials" << QVariant(2) << -1 << true << QVariant();
        // A Null value confirmed unchanged is still written, as 1.
        QTest::newRow("Null confirmed as 1") << "materials" << QVariant() << -1 << true << QVariant(1);
        // On the works, flags 1 with the warranty ticked give 3.
        QTest::newRow("works, warranty on") << "works" << QVariant(1) << 1 << true << QVariant(3);
    }
    void flagsEditedInThePopup()
    {
        QFETCH(QString, grid);
        QFETCH(QVariant, flags);
        QFETCH(int, toggleRow);
        QFETCH(bool, confirm);
        QFETCH(QVariant, stored);
        openMaterials(flags);
        const bool onWorks = grid == QLatin1String("works");
        if (onWorks)
            showPage(card().tsWrk);
        TwudloDBGrid& g = onWorks ? *card().tsWrk->dbgDvcWrk : *page().dbgTMC;
        const QString table = onWorks ? QStringLiteral("DvcWrk") : QStringLiteral("TMCMv");
        const QString keyField = onWorks ? QStringLiteral("DvcWrkID") : QStringLiteral("TMCMvID");
        const int key = onWorks ? screenWork : material;
        // Only %1 is filled here; the later arg call fills %2 with the field and %3 with the key
        // field, as in SELECT Flgs FROM TMCMv WHERE TMCMvID = :pID.
        const QString read = QStringLiteral("SELECT %2 FROM %1 WHERE %3 = :pID").arg(table);
        const QVariantMap params{{QStringLiteral("pID"), key}};
        // The write stamp tells whether the row was written: unchanged means nothing was.
        const QVariant stampBefore = scalar(read.arg(QStringLiteral("_Dt"), keyField), params);
        if (onWorks)
            QVERIFY(works().Locate(QStringLiteral("DvcWrkID"), key));
        QStringList shown;
        // Runs inside the popup's own loop: lists its items, toggles one with Space and closes it.
        QTimer::singleShot(0, [&] {
            QVERIFY(frmAccPrty->isVisible());
            for (int i = 0; i < frmAccPrty->clb->count(); ++i)
                shown << frmAccPrty->clb->item(i)->text();
            if (toggleRow >= 0) {
                frmAccPrty->clb->setCurrentRow(toggleRow);
                QTest::keyClick(frmAccPrty->clb, Qt::Key_Space);
            }
            QTest::mouseClick(confirm ? frmAccPrty->btOK : frmAccPrty->btCancel, Qt::LeftButton);
        });
        clickCell(g, g.DataSet()->CurrentRow(), onWorks ? 7 : ColFlags);
        QCOMPARE(shown, QStringList({"Проведен", "Гарантия"}));
        // Either way the selection moves to the price column and nothing is left in edit.
        QCOMPARE(SelectedIndex(g), 2);  // the price column
        QCOMPARE(g.DataSet()->State(), dsBrowse);
        const QVariant now = scalar(read.arg(QStringLiteral("Flgs"), keyField), params);
        const QVariant stampAfter = scalar(read.arg(QStringLiteral("_Dt"), keyField), params);
        if (stored.isValid()) {
            QCOMPARE(now.toInt(), stored.toInt());
            QVERIFY(!IsNullValue(stampAfter));
        } else {
            QCOMPARE(IsNullValue(now), IsNullValue(flags));
            QCOMPARE(now.toInt(), flags.toInt());
            QCOMPARE(stampAfter, stampBefore);
        }
    }

    // ---- the link dialog

    void linkDialogSetsTheWorkPrice_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("price");  // the work's Prc afterwards
        QTest::addColumn<bool>("written");
        // 1200 less the 300 material leaves 900 for the work, and 900 / (2 × 0.9) = 500 becomes
        // its price.
        QTest::newRow("total 1200") << 1200.0 << "Изменить стомость работы с 180₽ на 900₽" << true
                                    << 500.0 << true;
        // A total below the 300 material disables the button and keeps the price of 100.
        QTest::newRow("less than the materials") << 200.0 << "" << false << 100.0 << false;
        QTest::newRow("unchanged") << 480.0 << "Стоимость работы 180₽" << true << 100.0 << false;
        // 480.5 less 300 is 180.5, and 180.5 / 1.8 gives a price of about 100.2778.
        QTest::newRow("fractions") << 480.5 << "Изменить стомость работы с 180₽ на 180,5₽" << true
                                   << 100.2778 << true;
    }
    void linkDialogSetsTheWorkPrice()
    {
        QFETCH(double, total);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(double, price);
        QFETCH(bool, written);
        // The Russian locale makes the comma the decimal mark, in the typed amounts and in the
        // captions.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        CurrencySymbol = QStringLiteral("₽");
        openMaterials();
        // The current works row is the other work; it stays current.
        QVERIFY(works().Locate(QStringLiteral("DvcWrkID"), cleaningWork));
        const QVariantMap params{{QStringLiteral("pID"), screenWork}};
        QString shownCaption;
        bool shownEnabled = false;
        double shownMaterials = 0, shownTotal = 0;
        // Queued before the dialog opens, since LinkWorkMaterial returns only once it is closed.
        QTimer::singleShot(0, [&] {
            TfrmLnkWrkMat& d = *frmLnkWrkMat;
            QVERIFY(d.isVisible());
            shownMaterials = d.edPrcTMC->value();
            shownTotal = d.edPrcTtl->value();
            QCOMPARE(d.lcbWrk->GetText(), QStringLiteral("Замена экрана"));
            QCOMPARE(d.lcbTMC->GetText(), QStringLiteral("Фильтр"));
            // The dialog opens with the total focused.
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edPrcTtl));
            d.edPrcTtl->selectAll();
            fixture::typeText(d.edPrcTtl, typedAmount(total));
            shownCaption = d.btOk->text();
            shownEnabled = d.btOk->isEnabled();
            // OK only when the total allows it, else Cancel.
            if (shownEnabled)
                QTest::mouseClick(d.btOk, Qt::LeftButton);
            else
                QTest::mouseClick(d.btCancel, Qt::LeftButton);
        });
        frmLnkWrkMat->LinkWorkMaterial(screenWork, material);
        QCOMPARE(shownMaterials, 300.0);
        QCOMPARE(shownTotal, 480.0);
        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownEnabled, enabled);
        QCOMPARE(scalar(QStringLiteral("SELECT Prc FROM DvcWrk WHERE DvcWrkID = :pID"), params).toDouble(), price);
        // The write stamp is set exactly when the work's price was written.
        QCOMPARE(IsNullValue(scalar(QStringLiteral("SELECT _Dt FROM DvcWrk WHERE DvcWrkID = :pID"), params)), !written);
        QCOMPARE(works().FieldByName(QStringLiteral("DvcWrkID")).AsInteger(), cleaningWork);
        QCOMPARE(materials().FieldByName(QStringLiteral("TMCMvID")).AsInteger(), material);
        // The dialog holds no lookup source once it is closed.
        QVERIFY(!frmLnkWrkMat->lcbWrk->LookupSource());
    }

    // Reopened for the work confirmed last, the dialog shows the total typed then, even after
    // another work was shown and the materials changed.
    void linkDialogKeepsTheLastTotal()
    {
        openMaterials();
        // Reads the total shown, types a new one unless typed is 0, then confirms or cancels;
        // returns the shown total.
        auto run = [&](int work, double typed, bool confirm) {
            double shown = 0;
            QTimer::singleShot(0, [&] {
                TfrmLnkWrkMat& d = *frmLnkWrkMat;
                shown = d.edPrcTtl->value();
                if (typed > 0) {
                    d.edPrcTtl->selectAll();
                    fixture::typeText(d.edPrcTtl, typedAmount(typed));
                }
                QTest::mouseClick(confirm ? d.btOk : d.btCancel, Qt::LeftButton);
            });
            frmLnkWrkMat->LinkWorkMaterial(work, material);
            return shown;
        };
        // The screen work first shows 180 + 300 = 480; 1200 is typed and confirmed.
        QCOMPARE(run(screenWork, 1200, true), 480.0);
        QCOMPARE(run(cleaningWork, 0, false), 50.0);
        // The material's price is changed and reread before the last run.
        db::Statement(DM->DB, QStringLiteral("UPDATE TMCMv SET PrcOut = 400")).execute();
        materials().Refresh();
        QCOMPARE(run(screenWork, 0, false), 1200.0);  // not 900 + 400
    }
};

// Runs every private slot in turn, with init and cleanup around each.
QTEST_MAIN(TestMaterials)
#include "tst_materials.moc"
