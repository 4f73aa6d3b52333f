// New materials of the card as a user adds them without the goods selection's grid: by a
// scanned barcode (the materials' barcode button and F10 on the card), from the goods tree book
// when the goods selection is switched off, and the discount asked for by a target sum. The
// repair R1 has no materials; the goods have stock in the second warehouse at the price 250.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/repairmaterials.h"
#include "core/dm/warehouse.h"
#include "core/ops/addgoods.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "coreui/goodsservices.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/dialogs/barcodescans.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/kit/grids.h"
#include "platform/dataset/inputquery.h"

#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

namespace {
const int ColName = 1, ColPrice = 2, ColDsc = 4, ColAmount = 5;

// Runs the steps once the dialog is the active modal window (looked for every 10 ms, two
// seconds at most); a dialog the steps left open is cancelled.
void whenModal(QDialog* dialog, std::function<void()> steps, int triesLeft = 200)
{
    QTimer::singleShot(10, [dialog, steps, triesLeft] {
        if (QApplication::activeModalWidget() != dialog) {
            if (triesLeft > 0)
                whenModal(dialog, steps, triesLeft - 1);
            return;
        }
        steps();
        if (dialog->isVisible())
            dialog->reject();
    });
}
}  // namespace

class TestMaterialPicks : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    int repair = 0, mainSth = 1, secondSth = 0, goods = 0;

    struct Pick {
        int result = 1;
        int goods = 0, warehouse = 0;
        double quantity = 1;
        Currency price;
    };
    QList<Pick> picks;  // the goods selection's answers, in order
    QList<Pick> asked;  // what each opening received
    // The goods selection and the books as their windows provide them.
    std::unique_ptr<QObject> module;

    TfrmMain& w() { return *f->window; }
    TCardMaterialsPage& page() { return *f->card().tsDvcTMC; }
    TDataSet& materials() { return DMRepairMaterials->qrDvc_TMCMv; }
    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return db::scalar(DM->DB, sql, params); }
    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }

    // Admin on the materials tab of R1, the barcode search and the goods selection in place.
    void openMaterials()
    {
        repair = f->repairKey(QStringLiteral("R1"));
        secondSth = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад 2')"));
        goods = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, TMCArt, Shop) VALUES (0, 0, 'Фильтр', 'F-1', 0)"));
        const int receipt =
            insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) VALUES ('2024-06-01 00:00:00', 'П-1', :pSth)"),
                   {{QStringLiteral("pSth"), secondSth}});
        insert(QStringLiteral(
                   "INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Dsc, Flgs) VALUES (:pDoc, :pTMC, 5, 100, 250, 0, 1)"),
               {{QStringLiteral("pDoc"), receipt}, {QStringLiteral("pTMC"), goods}});
        DM->tbTMC.Refresh();
        DM->tbSth.Refresh();
        DM->tbSthWithUsrPrm.Refresh();
        frmBCode = new TfrmBCode(f->window);
        ProvideBarcodeScans(*frmBCode);
        Commands().Provide(
            Services::SelectGoods,
            [this](TGoodsSelection& s) {
                asked << Pick{0, s.goods, s.warehouse, s.quantity, s.price};
                const Pick answer = picks.isEmpty() ? Pick{2, 0, 0, 1, {}} : picks.takeFirst();
                if (answer.result == 1) {
                    s.goods = answer.goods;
                    s.warehouse = answer.warehouse;
                    s.quantity = answer.quantity;
                    s.price = answer.price;
                }
                return answer.result;
            },
            module.get());
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QTabBar* tabs = f->card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->card().pcDvc->indexOf(&page())).center());
        QCOMPARE(f->card().pcDvc->currentWidget(), &page());
        QCOMPARE(materials().RecordCount(), 0);
        QCoreApplication::processEvents();  // the window takes the size the card's layout asks for
    }

    // The material rows of the repair: "<document number>:<goods>:<quantity>:<price>".
    QStringList materialRows()
    {
        QStringList rows;
        db::Statement st(
            DM->DB, QStringLiteral("SELECT d.N, m.TMC, m.Qnt, m.PrcOut FROM TMCMv m INNER JOIN TMCDoc d ON d.TMCDocID = m.TMCDoc "
                                   "WHERE d.Dvc = :pDvc ORDER BY m.TMCMvID"));
        st.bind(QStringLiteral("pDvc"), repair);
        while (st.step())
            rows << QStringLiteral("%1:%2:%3:%4")
                        .arg(st.value(0).toString())
                        .arg(st.value(1).toInt())
                        .arg(st.value(2).toDouble())
                        .arg(st.value(3).toDouble());
        return rows;
    }
    QString code(int key) { return MakeBCode(key, Cfg().rgBarCode, BCodePrefixGoods); }
    // Types the code into the search window and searches (F11), as a scanner user does.
    void scan(const QString& text)
    {
        TBarcodeEdit* edit = frmBCode->edFndC;
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_F11);
    }
    void useDefaultWarehouse(bool on)
    {
        Cfg().cbNotUseTMCSelForm = on;
        Cfg().lcbDfltSth = on ? QVariant(secondSth) : QVariant();
    }

private slots:
    void init()
    {
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        f->answer = mrYes;
        picks.clear();
        asked.clear();
    }
    void cleanup()
    {
        useDefaultWarehouse(false);
        delete frmBCode.data();
        module.reset();
        f.reset();
    }

    // ---- by barcode

    void barcodeFromTheDefaultWarehouse()
    {
        openMaterials();
        useDefaultWarehouse(true);
        QVERIFY(page().btRprTMCBC->isEnabled());
        bool placed = false;
        whenModal(frmBCode, [&] {
            // In the main window's bottom-right corner.
            const QRect window = w().frameGeometry(), search = frmBCode->frameGeometry();
            placed = search.right() == window.right() && search.bottom() == window.bottom();
            scan(code(goods));
            QVERIFY(frmBCode->btOk->isEnabled());
            QTest::keyClick(frmBCode->edFndC, Qt::Key_F10);  // handed over, the window stays
            QVERIFY(frmBCode->isVisible());
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);  // and the confirmed one
        });
        QTest::mouseClick(page().btRprTMCBC, Qt::LeftButton);
        QVERIFY(placed);
        // Both into one row of the repair's document of the default warehouse, at its price.
        QCOMPARE(materialRows(), QStringList{QStringLiteral("R-R1/S%1:%2:2:250").arg(secondSth).arg(goods)});
        QVERIFY(!DMWarehouse->qrAvlTMC.Active());
        QCOMPARE(materials().RecordCount(), 1);
        QCOMPARE(w().focusWidget(), page().dbgTMC);  // the scans go on in the grid
    }

    void unknownCodeAddsNothing_data()
    {
        QTest::addColumn<bool>("defaultWarehouse");
        QTest::newRow("availability") << true;
        QTest::newRow("goods book") << false;
    }
    void unknownCodeAddsNothing()
    {
        QFETCH(bool, defaultWarehouse);
        openMaterials();
        useDefaultWarehouse(defaultWarehouse);
        bool found = true;
        whenModal(frmBCode, [&] {
            scan(code(goods + 1000));
            found = frmBCode->btOk->isEnabled();
            QTest::keyClick(frmBCode->edFndC, Qt::Key_F10);
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);  // nothing to confirm: stays
            QVERIFY(frmBCode->isVisible());
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Escape);
        });
        QTest::mouseClick(page().btRprTMCBC, Qt::LeftButton);
        QVERIFY(!found);
        QVERIFY(asked.isEmpty());
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(materials().RecordCount(), 0);
        QVERIFY(materialRows().isEmpty());
    }

    // Without a default warehouse the code names the goods; the goods selection chooses the
    // warehouse and price of the new row (a scan alone adds nothing).
    void barcodeThenTheGoodsSelection_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("confirmed") << 1 << QStringList{QStringLiteral("R-R1/S%1:%2:1:240")};
        QTest::newRow("cancelled") << 2 << QStringList{};
    }
    void barcodeThenTheGoodsSelection()
    {
        QFETCH(int, result);
        QFETCH(QStringList, rows);
        openMaterials();
        Cfg().cbNotUseTMCSelForm = true;  // but no default warehouse
        picks << Pick{result, goods, secondSth, 1, Currency::fromInt(240)};
        whenModal(frmBCode, [&] {
            scan(code(goods));
            QTest::keyClick(frmBCode->edFndC, Qt::Key_F10);  // no call-back here: nothing added
            QVERIFY(materialRows().isEmpty());
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);
        });
        QTest::mouseClick(page().btRprTMCBC, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).goods, goods);  // the selection starts from the scanned goods
        QCOMPARE(materials().State(), dsBrowse);
        for (QString& row : rows)
            row = row.arg(secondSth).arg(goods);
        QCOMPARE(materialRows(), rows);
        QCOMPARE(materials().RecordCount(), rows.size());
        if (result == 1)
            QCOMPARE(SelectedIndex(*page().dbgTMC), ColPrice);
    }

    // F10 anywhere on the card brings the materials to the front and runs the same search.
    void f10OnTheCard()
    {
        openMaterials();
        useDefaultWarehouse(true);
        QTabBar* tabs = f->card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(f->card().pcDvc->currentWidget() != &page());
        bool shown = false;
        whenModal(frmBCode, [&] {
            shown = true;
            scan(code(goods));
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);
        });
        QTest::keyClick(f->card().pcDvc, Qt::Key_F10);
        QVERIFY(shown);
        QCOMPARE(f->card().pcDvc->currentWidget(), &page());
        QCOMPARE(materialRows(), QStringList{QStringLiteral("R-R1/S%1:%2:1:250").arg(secondSth).arg(goods)});
    }

    // Materials with large totals do not widen the card past a workshop's 1280-pixel screen.
    void totalsKeepTheWindowOnTheScreen()
    {
        openMaterials();
        useDefaultWarehouse(true);
        db::Statement(DM->DB, QStringLiteral("UPDATE TMCMv SET PrcOut = 1234567.89")).execute();
        whenModal(frmBCode, [&] {
            scan(code(goods));
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);
        });
        QTest::mouseClick(page().btRprTMCBC, Qt::LeftButton);
        QCOMPARE(materialRows().size(), 1);
        QVERIFY(f->card().dbtDvcTotal->text().contains(FmtMoney(Currency::fromDouble(1234567.89))));
        QCoreApplication::processEvents();
        QVERIFY2(w().minimumSizeHint().width() <= 1280, qPrintable(QString::number(w().minimumSizeHint().width())));
        QVERIFY(w().width() <= 1280);
    }

    // ---- the goods tree book

    void treeBookPick_data()
    {
        QTest::addColumn<int>("answer");  // 0: nothing chosen, 1: the goods, 2: picked while open
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("chosen") << 1 << QStringList{QStringLiteral("R-R1/S%1:%2:1:250")};
        QTest::newRow("cancelled") << 0 << QStringList{};
        QTest::newRow("picked while open") << 2 << QStringList{QStringLiteral("R-R1/S%1:%2:1:250")};
    }
    void treeBookPick()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, rows);
        openMaterials();
        useDefaultWarehouse(true);
        QList<TCardBookRequest> requests;
        Commands().Provide(
            Services::PickFromBook,
            [&](const TCardBookRequest& request) -> QVariant {
                requests << request;
                if (answer == 2 && request.pick)
                    request.pick(goods);
                return answer == 0 ? QVariant() : QVariant(goods);
            },
            module.get());
        QTest::mouseClick(page().btAddTMC, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QVERIFY(asked.isEmpty());  // the goods selection's grid is not used
        const TCardBookRequest& request = requests.at(0);
        QCOMPARE(request.kind, TCardBookKind::Tree);
        QCOMPARE(request.dataSet, &DMWarehouse->tbTMC);
        QCOMPARE(request.keyField, QStringLiteral("TMCID"));
        QCOMPARE(request.editRight, int(Rights::GoodsBook));
        QVERIFY(IsNullValue(request.initialKey) || request.initialKey.toInt() == 0);
        // A chosen item is taken from the default warehouse at its price, once; the document is
        // created with the row.
        if (materials().State() != dsBrowse)
            QTest::keyClick(page().dbgTMC, Qt::Key_Return);
        QCOMPARE(materials().State(), dsBrowse);
        for (QString& row : rows)
            row = row.arg(secondSth).arg(goods);
        QCOMPARE(materialRows(), rows);
        QCOMPARE(materials().RecordCount(), rows.size());
        QVERIFY(!DMWarehouse->qrAvlTMC.Active());
        // An existing row goes to the goods selection: the book is for new rows only.
        if (!rows.isEmpty()) {
            picks << Pick{2, 0, 0, 1, {}};
            SetSelectedIndex(*page().dbgTMC, ColName);
            page().dbgTMCEditButtonClick();
            QCOMPARE(requests.size(), 1);
            QCOMPARE(asked.size(), 1);
            QCOMPARE(materialRows(), rows);
        }
    }

    // ---- the discount by sum

    void discountBySum_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("discount");
        QTest::newRow("540 of 600") << true << QStringLiteral("540") << 10.0;
        QTest::newRow("the full price") << true << QStringLiteral("600") << 0.0;
        QTest::newRow("not a sum") << true << QStringLiteral("abc") << 5.0;
        QTest::newRow("cancelled") << false << QString() << 5.0;
    }
    void discountBySum()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, typed);
        QFETCH(double, discount);
        db::Statement(DM->DB, QStringLiteral("INSERT INTO TMC (TMCID, UpID, IsFld, TMCNm, Shop) VALUES (1, 0, 0, 'Клей', 0)"))
            .execute();
        const int document =
            insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, Dvc) VALUES ('2024-01-10 00:00:00', 'R-R1/S1', 1, :pDvc)"),
                   {{QStringLiteral("pDvc"), f->repairKey(QStringLiteral("R1"))}});
        const int material = insert(
            QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Dsc, Flgs) VALUES (:pDoc, 1, 2, 0, 300, 5, 1)"),
            {{QStringLiteral("pDoc"), document}});
        openMaterialsWithRow();
        TwudloDBGrid& grid = *page().dbgTMC;
        const std::unique_ptr<ScopedInputAnswerer> answerer =
            confirmed ? std::make_unique<ScopedInputAnswerer>(typed) : std::make_unique<ScopedInputAnswerer>();
        // The amount cell's button, as a user clicks it.
        const QModelIndex cell = grid.model()->index(0, grid.viewColumnOf(grid.Columns()[ColAmount]));
        grid.scrollTo(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, page().AmountButton->ButtonRect().center());
        QCOMPARE(answerer->asked().size(), 1);
        QCOMPARE(answerer->asked().at(0).proposed, QStringLiteral("570"));  // the amount, whole
        QCOMPARE(SelectedIndex(grid), ColDsc);
        QVERIFY(grid.EditorMode());
        QCOMPARE(materials().FieldByName(QStringLiteral("Dsc")).AsFloat(), discount);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // posts
        QCOMPARE(materials().State(), dsBrowse);
        QCOMPARE(
            scalar(QStringLiteral("SELECT Dsc FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), material}}).toDouble(),
            discount);
    }

private:
    void openMaterialsWithRow()
    {
        repair = f->repairKey(QStringLiteral("R1"));
        DM->tbTMC.Refresh();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        QTabBar* tabs = f->card().pcDvc->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(f->card().pcDvc->indexOf(&page())).center());
        QCOMPARE(materials().RecordCount(), 1);
    }
};

QTEST_MAIN(TestMaterialPicks)
#include "tst_materialpicks.moc"
