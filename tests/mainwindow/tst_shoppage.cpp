// The shop page as a cashier meets it: goods put into the basket from the stock grid, the sale
// with its documents and money, the barcode search that clears the filters hiding the goods,
// the analogue column and the analogues window beside the list, the folder tree and the name
// filter.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "controls/wudlodbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/shop.h"
#include "core/ops/shopsale.h"
#include "core/valuehelpers.h"
#include "coreui/documentservices.h"
#include "coreui/kit/analogues.h"
#include "coreui/moneyservices.h"
#include "mainwindow/dialogs/barcodescans.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/kit/owedsales.h"
#include "mainwindow/shop/shopfilter.h"
#include "mainwindow/shop/shoppage.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "refbooks/analogues/frm_cmptbpart.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

class TestShopPage : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<QObject> module;
    int mainSth = 0, secondSth = 0;
    int level1 = 0, level2 = 0, level3 = 0;  // folders three levels deep
    int cable = 0, charger = 0, mouse = 0;  // goods: cable in both warehouses, in level3
    int savedBarCodeFormat = Cfg().rgBarCode;
    bool savedUseFR = Cfg().cbUseFR;
    QVariant savedDefaultUnit = Cfg().lcbDfltUnt;

    TfrmMain& w() { return *f->window; }
    TShopPage& page() { return *w().PageOf<TShopPage>(); }
    TDataSet& stock() { return DMShop->qrShopAvl; }
    TDataSet& basket() { return DMShop->bdsShopBsk; }

    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }
    QVariant scalar(const QString& sql) { return db::scalar(DM->DB, sql); }
    int addFolder(const QString& name, int up)
    {
        return insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (:pUp, 1, :pNm, 0)"),
                      {{QStringLiteral("pUp"), up}, {QStringLiteral("pNm"), name}});
    }
    int addGoods(const QString& name, int up = 0)
    {
        const int key = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (:pUp, 0, :pNm, 1)"),
                               {{QStringLiteral("pUp"), up}, {QStringLiteral("pNm"), name}});
        if (DM->tbTMC.Active())
            DM->tbTMC.Refresh();
        return key;
    }
    // Goods received into a warehouse at a sale price.
    void receive(int sth, int goods, double quantity, double price)
    {
        const int doc = insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) VALUES ('2024-06-01 00:00:00', 'R', :pS)"),
                               {{QStringLiteral("pS"), sth}});
        insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pD, :pT, :pQ, 1, :pP, 1)"),
               {{QStringLiteral("pD"), doc},
                {QStringLiteral("pT"), goods},
                {QStringLiteral("pQ"), quantity},
                {QStringLiteral("pP"), price}});
    }

    bool showShop()
    {
        // The shop's tab clicked.
        QTabBar* tabs = w().pcMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w().pcMain->indexOf(&page())).center());
        return w().ActivePage() == &page() && stock().Active();
    }
    // The stock row of goods in a warehouse, -1 none.
    int stockRow(int sth, int goods)
    {
        for (int row = 0; row < stock().RecordCount(); ++row)
            if (NvlInt(stock().RowValue(row, stock().FieldByName(QStringLiteral("SthID")))) == sth &&
                NvlInt(stock().RowValue(row, stock().FieldByName(QStringLiteral("TMCID")))) == goods)
                return row;
        return -1;
    }
    // The goods names the stock lists, each once, in order.
    QStringList listedNames()
    {
        QStringList names;
        for (int row = 0; row < stock().RecordCount(); ++row) {
            const QString name = stock().RowValue(row, stock().FieldByName(QStringLiteral("TMCNm"))).toString();
            if (!names.contains(name))
                names << name;
        }
        return names;
    }
    QString available(int sth, int goods)
    {
        const int row = stockRow(sth, goods);
        return row < 0 ? QStringLiteral("-") : stock().RowValue(row, stock().FieldByName(QStringLiteral("Avl"))).toString();
    }
    // A click on a cell of the stock grid (collection column).
    void clickStock(int row, int column)
    {
        TwudloDBGrid& grid = *page().dbgShopAvl;
        const QModelIndex cell = grid.model()->index(row, grid.viewColumnOf(grid.Columns()[column]));
        grid.scrollTo(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    }
    // The cursor the stock grid shows with the mouse over a cell (collection column).
    Qt::CursorShape cursorOver(int row, int column)
    {
        TwudloDBGrid& grid = *page().dbgShopAvl;
        const QModelIndex cell = grid.model()->index(row, grid.viewColumnOf(grid.Columns()[column]));
        QTest::mouseMove(grid.viewport(), grid.visualRect(cell).center());
        return grid.viewport()->cursor().shape();
    }
    // The analogue column's cell of the row shows the analogue picture (0 the mark, 1 no
    // analogues): every opaque pixel of the picture is on the screen where the column puts it.
    bool paintsAnalogueImage(int row, int index)
    {
        TwudloDBGrid& grid = *page().dbgShopAvl;
        const QModelIndex cell = grid.model()->index(row, grid.viewColumnOf(grid.Columns()[TShopPage::ColAnalogues]));
        const QRect rect = grid.visualRect(cell);
        const QImage screen = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage picture = AnalogueImage(index).toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at(rect.right() - (rect.right() - rect.left()) / 2 - 9, rect.top() + 1);
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                if (qAlpha(pixel) < 255)
                    continue;
                ++opaque;
                if (screen.pixel(at + QPoint(x, y)) != pixel)
                    return false;
            }
        return opaque > 0;
    }
    // A button of the analogues window's tool bar clicked.
    void clickAction(QAction* action)
    {
        auto* button = qobject_cast<QAbstractButton*>(frmCmptbPart->tlb->widgetForAction(action));
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void toBasket(int sth, int goods)
    {
        const int row = stockRow(sth, goods);
        QVERIFY(row >= 0);
        clickStock(row, TShopPage::ColToBasket);
    }
    QStringList basketLines()
    {
        QStringList lines;
        for (int row = 0; basket().Active() && row < basket().RecordCount(); ++row)
            lines << QStringLiteral("%1/%2 %3 %4/%5")
                         .arg(NvlInt(basket().RowValue(row, basket().FieldByName(QStringLiteral("SthID")))))
                         .arg(NvlInt(basket().RowValue(row, basket().FieldByName(QStringLiteral("TMCID")))))
                         .arg(NvlFloat(basket().RowValue(row, basket().FieldByName(QStringLiteral("Qnt")))))
                         .arg(NvlInt(basket().RowValue(row, basket().FieldByName(QStringLiteral("Wrnt")))))
                         .arg(NvlInt(basket().RowValue(row, basket().FieldByName(QStringLiteral("WrntUnt")))));
        return lines;
    }
    // The cashier's dialog as the documents provide it: the requests seen, answered with result.
    QList<TCshRecRequest> cashRequests;
    bool writeHeldAtCashier = false;
    void provideCashier(int result)
    {
        Commands().Provide(
            Services::ShowCshRec,
            [this, result](const TCshRecRequest& request) {
                cashRequests << request;
                // The cashier takes his time: nothing of the database is held meanwhile.
                writeHeldAtCashier = writeHeldAtCashier || DM->DB.inTransaction();
                return result;
            },
            module.get());
    }
    // A measure unit of the book, with the register's unit code (Null: none).
    int addUnit(const QString& name, const QVariant& registerCode)
    {
        const int key = insert(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES (:pNm, :pFR)"),
                               {{QStringLiteral("pNm"), name}, {QStringLiteral("pFR"), registerCode}});
        DM->tbUnt.Refresh();
        return key;
    }
    // The quantity typed into the basket's open editor, confirmed with Enter.
    void typeQuantity(const QString& quantity)
    {
        QWidget* editor = page().dbgShopBsk->Editor();
        QVERIFY(editor);
        QMetaObject::invokeMethod(editor, "selectAll");
        fixture::typeText(editor, quantity);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    int count(const char* table) { return scalar(QStringLiteral("SELECT Count(*) FROM %1").arg(QLatin1String(table))).toInt(); }
    void connectBarcodeSearch()
    {
        Cfg().rgBarCode = BCodeFormatEAN13;
        frmBCode = new TfrmBCode(&w());
        ProvideBarcodeScans(*frmBCode);
    }
    // The code scanned into the search window and confirmed with Enter, once it shows.
    void scanWhenShown(int goods)
    {
        whenShown(frmBCode, [goods] {
            fixture::typeText(frmBCode->edFndC, MakeBCode(goods, BCodeFormatEAN13, BCodePrefixGoods));
            QTest::keyClick(frmBCode->edFndC, Qt::Key_F11);
            QTest::keyClick(frmBCode->edFndC, Qt::Key_Return);
        });
    }
    QStringList selectedStock()
    {
        QStringList rows;
        for (int row = 0; row < stock().RecordCount(); ++row)
            if (page().dbgShopAvl->RowSelected(row))
                rows << QStringLiteral("%1/%2")
                            .arg(NvlInt(stock().RowValue(row, stock().FieldByName(QStringLiteral("SthID")))))
                            .arg(NvlInt(stock().RowValue(row, stock().FieldByName(QStringLiteral("TMCID")))));
        rows.sort();
        return rows;
    }

private slots:
    void init()
    {
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        mainSth = scalar(QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        secondSth = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Второй')"));
        DM->tbSth.Refresh();
        level1 = addFolder(QStringLiteral("Провода"), 0);
        level2 = addFolder(QStringLiteral("USB"), level1);
        level3 = addFolder(QStringLiteral("Type-C"), level2);
        cable = addGoods(QStringLiteral("Кабель USB-C"), level3);
        charger = addGoods(QStringLiteral("Зарядка 50% быстрее"), level2);
        mouse = addGoods(QStringLiteral("Мышь 500"));
        receive(mainSth, cable, 5, 100);
        receive(secondSth, cable, 3, 100);
        receive(mainSth, charger, 4, 250.5);
        receive(secondSth, mouse, 2, 300);
        DM->tbTMC.Refresh();
        cashRequests.clear();
    }
    void cleanup()
    {
        delete frmBCode.data();
        delete frmCmptbPart.data();
        module.reset();
        Cfg().rgBarCode = savedBarCodeFormat;
        Cfg().cbUseFR = savedUseFR;
        Cfg().lcbDfltUnt = savedDefaultUnit;
        f.reset();
    }

    // The stock list's parameters as the controls ask for them.
    void stockParams_data()
    {
        QTest::addColumn<bool>("nameOn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderOn");
        QTest::addColumn<QVariant>("folder");
        QTest::addColumn<bool>("sthOn");
        QTest::addColumn<QVariant>("sth");
        QTest::addColumn<QVariant>("group");
        QTest::addColumn<QStringList>("params");  // name, folder, warehouse, group
        QTest::newRow("nothing asked") << false << "кабель" << false << QVariant(7) << false << QVariant(3) << QVariant()
                                       << QStringList{"%", "%", "%", "%"};
        QTest::newRow("typed wildcards taken literally") << true << "50%_a\\" << false << QVariant() << false << QVariant()
                                                         << QVariant() << QStringList{"%50\\%\\_a\\\\%", "%", "%", "%"};
        QTest::newRow("the root folder") << false << "" << true << QVariant(0) << false << QVariant() << QVariant()
                                         << QStringList{"%", "0", "%", "%"};
        QTest::newRow("folder and warehouse")
            << false << "" << true << QVariant(7) << true << QVariant(3) << QVariant() << QStringList{"%", "7", "3", "%"};
        QTest::newRow("warehouse checked, none chosen")
            << false << "" << false << QVariant() << true << QVariant() << QVariant() << QStringList{"%", "%", "%", "%"};
        QTest::newRow("analogues override the filters")
            << true << "кабель" << true << QVariant(7) << true << QVariant(3) << QVariant(12) << QStringList{"%", "%", "%", "12"};
    }
    void stockParams()
    {
        QFETCH(bool, nameOn);
        QFETCH(QString, name);
        QFETCH(bool, folderOn);
        QFETCH(QVariant, folder);
        QFETCH(bool, sthOn);
        QFETCH(QVariant, sth);
        QFETCH(QVariant, group);
        QFETCH(QStringList, params);
        const TShopStockParams p = ShopStockParams({nameOn, name, folderOn, folder, sthOn, sth, group});
        QCOMPARE((QStringList{p.name.toString(), p.folder.toString(), p.warehouse.toString(), p.analogueGroup.toString()}),
                 params);
    }

    // "В корзину" twice gives one line of 2; a quantity typed with a fraction stays.
    void toBasketCountsWholeQuantities()
    {
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        toBasket(mainSth, cable);
        QCOMPARE(basketLines(), QStringList{QStringLiteral("%1/%2 2 14/1").arg(mainSth).arg(cable)});
        // The click leaves the quantity's editor open in the basket.
        toBasket(mainSth, cable);
        QWidget* editor = page().dbgShopBsk->Editor();
        QVERIFY(editor);
        QCOMPARE(page().dbgShopBsk->SelectedField()->FieldName(), QStringLiteral("Qnt"));
        QMetaObject::invokeMethod(editor, "selectAll");
        fixture::typeText(editor, QStringLiteral("1.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        toBasket(mainSth, cable);
        toBasket(mainSth, cable);
        QCOMPARE(basketLines(), QStringList{QStringLiteral("%1/%2 1.5 14/1").arg(mainSth).arg(cable)});
        // Another warehouse is another line.
        toBasket(secondSth, cable);
        QCOMPARE(basketLines().size(), 2);
    }

    // The basket is kept nowhere but on the page: closing the program with goods in it asks
    // first, No (Enter's answer) keeping the program and the basket, Yes leaving.
    void closingWithGoodsInTheBasketAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("stay") << int(mrNo);
        QTest::newRow("leave") << int(mrYes);
    }
    void closingWithGoodsInTheBasketAsks()
    {
        QFETCH(int, answer);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        const QStringList lines = basketLines();
        const QString exit = QStringLiteral("Вы действительно хотите выйти из Velbrosket ?");
        QList<TPrompt> asked;
        const ScopedPromptAnswerer answers([&](const TPrompt& p) {
            asked << p;
            return p.text == exit ? mrYes : TModalResult(answer);
        });
        const bool closed = w().close();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().text,
                 QStringLiteral("В корзине магазина остались непроданные товары: 2.\nВыйти из программы без них?"));
        QCOMPARE(asked.last().defaultButton, mrNo);
        QCOMPARE(closed, answer == mrYes);
        if (closed)
            return;
        QVERIFY(w().isVisible());
        QCOMPARE(w().ActivePage(), &page());
        QCOMPARE(basketLines(), lines);
    }

    // What the cashier types into the basket's line reaches its amount and the sale however the
    // cell is left: Enter, Tab, or straight to "Продать!" with the mouse; either decimal mark.
    void typedLineIsSold_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");  // typed after Tab from the quantity, empty: none
        QTest::addColumn<int>("leave");  // 0 Enter, 1 Tab, 2 the sale's button at once
        QTest::addColumn<double>("sold");
        QTest::addColumn<QString>("amount");  // the line's "Сумма" once the cell is left
        QTest::addColumn<double>("money");
        QTest::newRow("Enter") << "3"
                               << "" << 0 << 3.0 << QLocale().toString(300.0, 'f', 2) << 300.0;
        QTest::newRow("Tab") << "3"
                             << "" << 1 << 3.0 << QLocale().toString(300.0, 'f', 2) << 300.0;
        QTest::newRow("straight to the sale") << "3"
                                              << "" << 2 << 3.0 << "" << 300.0;
        QTest::newRow("decimal comma, straight to the sale") << "1,5"
                                                             << "" << 2 << 1.5 << "" << 150.0;
        QTest::newRow("price typed") << "3"
                                     << "12,50" << 0 << 3.0 << QLocale().toString(37.5, 'f', 2) << 37.5;
        // The money is the sum of the lines as the receipt rounds each to the kopeck.
        QTest::newRow("price typed, straight to the sale") << "0.5"
                                                           << "12.35" << 2 << 0.5 << "" << 6.18;
        QTest::newRow("a fraction of a kopeck") << "1,5"
                                                << "33,33" << 2 << 1.5 << "" << 50.0;
    }
    void typedLineIsSold()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(int, leave);
        QFETCH(double, sold);
        QFETCH(QString, amount);
        QFETCH(double, money);
        provideCashier(1);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        TwudloDBGrid& grid = *page().dbgShopBsk;
        const auto typeInto = [&grid](const QString& text) {
            QWidget* editor = grid.Editor();
            QVERIFY(editor);
            QMetaObject::invokeMethod(editor, "selectAll");
            fixture::typeText(editor, text);
        };
        typeInto(quantity);
        if (!price.isEmpty()) {
            QTest::keyClick(grid.Editor(), Qt::Key_Tab);
            QCOMPARE(grid.SelectedField()->FieldName(), QStringLiteral("Prc"));
            QTest::keyClick(&grid, Qt::Key_F2);
            typeInto(price);
        }
        if (leave < 2) {
            QTest::keyClick(grid.Editor(), leave == 0 ? Qt::Key_Return : Qt::Key_Tab);
            TwudloColumn* sum = grid.Columns().ColumnByFieldName(QStringLiteral("clcAmnt"));
            QVERIFY(sum);
            QCOMPARE(grid.model()->index(0, grid.viewColumnOf(*sum)).data().toString(), amount);
        }
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("SELECT m.Qnt FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                                       "WHERE d.ShopDoc IS NOT NULL"))
                     .toDouble(),
                 sold);
        QCOMPARE(scalar(QStringLiteral("SELECT Amt FROM Csh")).toDouble(), money);
        QVERIFY(basket().IsEmpty());
    }

    // The basket's buttons while a line's quantity is still being typed: the line goes, or the
    // whole basket, and the typing with it.
    void basketButtonsWhileTyping_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("delete the line") << false;
        QTest::newRow("clear the basket") << true;
    }
    void basketButtonsWhileTyping()
    {
        QFETCH(bool, clear);
        QVERIFY(showShop());
        toBasket(mainSth, charger);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        toBasket(mainSth, cable);
        QWidget* editor = page().dbgShopBsk->Editor();
        QVERIFY(editor);
        QMetaObject::invokeMethod(editor, "selectAll");
        fixture::typeText(editor, QStringLiteral("7"));
        QTest::mouseClick(clear ? page().btShopBskClear : page().btShopBskDel, Qt::LeftButton);
        QCOMPARE(basketLines(), clear ? QStringList{} : QStringList{QStringLiteral("%1/%2 1 14/1").arg(mainSth).arg(charger)});
        // The basket goes on: the next goods make a line of one.
        toBasket(secondSth, mouse);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        QCOMPARE(basketLines().size(), clear ? 1 : 2);
        QCOMPARE(basketLines().last(), QStringLiteral("%1/%2 1 14/1").arg(secondSth).arg(mouse));
    }

    // Goods sold by fractions leave the list once the last part is sold, the rounding left by
    // summing the parts counting as nothing; a part left is still offered.
    void soldInPartsLeavesTheList_data()
    {
        QTest::addColumn<int>("sales");
        QTest::addColumn<QString>("left");
        QTest::newRow("nine tenths sold") << 9 << "0.1";
        QTest::newRow("all ten tenths sold") << 10 << "-";
    }
    void soldInPartsLeavesTheList()
    {
        QFETCH(int, sales);
        QFETCH(QString, left);
        provideCashier(1);
        const int wire = addGoods(QStringLiteral("Провод на метры"));
        receive(mainSth, wire, 1, 10);
        QVERIFY(showShop());
        for (int i = 0; i < sales; ++i) {
            toBasket(mainSth, wire);
            QWidget* editor = page().dbgShopBsk->Editor();
            QVERIFY(editor);
            QMetaObject::invokeMethod(editor, "selectAll");
            fixture::typeText(editor, QStringLiteral("0.1"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        }
        const QString shown = available(mainSth, wire);
        QCOMPARE(shown == QStringLiteral("-") ? shown : QString::number(shown.toDouble(), 'g', 6), left);
    }

    // A new line takes the warranty last given for the goods in a sale, else the default.
    void newLineWarranty_data()
    {
        QTest::addColumn<bool>("soldBefore");
        QTest::addColumn<QString>("warranty");
        QTest::newRow("sold before") << true << "30/2";
        QTest::newRow("never sold: the default") << false << "21/3";
    }
    void newLineWarranty()
    {
        QFETCH(bool, soldBefore);
        QFETCH(QString, warranty);
        Cfg().edDfltTrdWrnt = 21;
        Cfg().lcbDfltTrdWrntUnt = 3;
        if (soldBefore) {
            const int shopDoc = insert(QStringLiteral("INSERT INTO ShopDoc (Dt, N) VALUES ('2024-06-10 00:00:00', 'T-1')"));
            const int doc =
                insert(QStringLiteral("INSERT INTO TMCDoc (Dt, SthO, ShopDoc) VALUES ('2024-06-10 00:00:00', :pS, :pD)"),
                       {{QStringLiteral("pS"), mainSth}, {QStringLiteral("pD"), shopDoc}});
            insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, Flgs, Wrnt, WrntUnt) VALUES (:pD, :pT, 1, 1, 30, 2)"),
                   {{QStringLiteral("pD"), doc}, {QStringLiteral("pT"), charger}});
        }
        QVERIFY(showShop());
        toBasket(mainSth, charger);
        QCOMPARE(basketLines(), QStringList{QStringLiteral("%1/%2 1 %3").arg(mainSth).arg(charger).arg(warranty)});
    }

    // The sale: one shop document, one write-off document per warehouse, the lines posted, the
    // money as the cashier answers; the basket empties and the stock shows what is left.
    void sale_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("moneyRefused");
        QTest::addColumn<bool>("warrantyCard");
        QTest::newRow("OK") << 1 << false << true;
        QTest::newRow("OK, no warranty card") << 1 << false << false;
        QTest::newRow("OK, the money's write fails") << 1 << true << true;
    }
    void sale()
    {
        QFETCH(int, answer);
        QFETCH(bool, moneyRefused);
        QFETCH(bool, warrantyCard);
        provideCashier(answer);
        QList<QVariant> printed;
        Commands().Provide(
            Services::PrintShopDoc, [&printed](const QVariant& key) { printed << key; }, module.get());
        if (moneyRefused)
            DM->DB.exec(QStringLiteral(
                "CREATE TRIGGER refuseMoney BEFORE INSERT ON Csh BEGIN SELECT RAISE(ABORT, 'the till is shut'); END"));
        QVERIFY(showShop());
        if (page().cbShop_ShowWrnt->isChecked() != warrantyCard)
            QTest::mouseClick(page().cbShop_ShowWrnt, Qt::LeftButton);
        f->prompts.clear();
        toBasket(mainSth, cable);
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        toBasket(mainSth, charger);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        SetCurrentDateTimeForTests(QDateTime(QDate(2024, 7, 1), QTime(11, 30)));
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);

        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM ShopDoc")).toInt(), 1);
        const int shopDoc = scalar(QStringLiteral("SELECT ShopDocID FROM ShopDoc")).toInt();
        const QString number = QStringLiteral("T-%1").arg(shopDoc);
        QCOMPARE(scalar(QStringLiteral("SELECT N FROM ShopDoc")).toString(), number);
        db::Statement docs(DM->DB, QStringLiteral("SELECT N, SthO, SthI IS NULL, TMCDocID FROM TMCDoc WHERE ShopDoc = :pD "
                                                  "ORDER BY SthO"));
        docs.bind(QStringLiteral("pD"), shopDoc);
        QStringList written;
        while (docs.step()) {
            written << QStringLiteral("%1 %2 %3").arg(docs.text(0)).arg(docs.int64(1)).arg(docs.int64(2));
            db::Statement lines(DM->DB,
                                QStringLiteral("SELECT TMC, Qnt, PrcOut, Flgs FROM TMCMv WHERE TMCDoc = :pD ORDER BY TMC"));
            lines.bind(QStringLiteral("pD"), docs.int64(3));
            while (lines.step())
                written << QStringLiteral("  %1 %2x%3 %4")
                               .arg(lines.int64(0))
                               .arg(lines.real(1))
                               .arg(lines.real(2))
                               .arg(lines.int64(3));
        }
        QCOMPARE(written, (QStringList{
                              QStringLiteral("%1/S%2 %2 1").arg(number).arg(mainSth),
                              QStringLiteral("  %1 2x100 1").arg(cable),
                              QStringLiteral("  %1 1x250.5 1").arg(charger),
                              QStringLiteral("%1/S%2 %2 1").arg(number).arg(secondSth),
                              QStringLiteral("  %1 1x100 1").arg(cable),
                          }));
        QCOMPARE(cashRequests.size(), 1);
        QCOMPARE(cashRequests.first().mode, 4);
        QCOMPARE(cashRequests.first().key.toInt(), shopDoc);
        QVERIFY(!writeHeldAtCashier);
        // The warranty card goes with money taken only.
        QCOMPARE(printed, warrantyCard && !moneyRefused ? QList<QVariant>{shopDoc} : QList<QVariant>{});
        // The refusal told in the user's words; the database's own text goes to the log.
        QCOMPARE(f->promptTexts().contains(frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs006.text()), moneyRefused);
        if (answer == 1 && !moneyRefused) {
            db::Statement money(DM->DB, QStringLiteral("SELECT Amt, Nts, ShopDoc, Dt FROM Csh"));
            QVERIFY(money.step());
            QCOMPARE(money.real(0), 550.5);
            QCOMPARE(
                money.text(1),
                QStringLiteral("Магазин, № %1 (%2)").arg(number, DateTimeToStr(QDateTime(QDate(2024, 7, 1), QTime(11, 30)))));
            QCOMPARE(money.int64(2), shopDoc);
            QVERIFY(!money.step());
        } else {
            QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt(), 0);
        }
        QVERIFY(basket().IsEmpty());
        QCOMPARE(available(mainSth, cable), QStringLiteral("3"));
        QCOMPARE(available(secondSth, cable), QStringLiteral("2"));
        QCOMPARE(available(mainSth, charger), QStringLiteral("3"));
    }

    // Money not taken at the counter: the cashier's cancel, or a dialog that could not offer the
    // payment. The cashier is asked: undone, the stock is back and the sale's documents are gone
    // (the basket waits for another try); left owed, the sale stays, named as owed on the page,
    // and no warranty card is printed for it. Either way no money row is written.
    void cancelledSale_data()
    {
        QTest::addColumn<int>("answer");  // the cashier's dialog
        QTest::addColumn<bool>("undo");
        QTest::newRow("cancelled, undone") << 2 << true;
        QTest::newRow("cancelled, left owed") << 2 << false;
        QTest::newRow("the payment not offered, undone") << 0 << true;
        QTest::newRow("the payment not offered, left owed") << 0 << false;
    }
    void cancelledSale()
    {
        QFETCH(int, answer);
        QFETCH(bool, undo);
        QList<QVariant> printed;
        Commands().Provide(
            Services::PrintShopDoc, [&printed](const QVariant& key) { printed << key; }, module.get());
        // While the cashier's dialog is open the sale is stored and owed: what a crash then leaves.
        QList<TOwedShopSale> owedAtCashier;
        Commands().Provide(
            Services::ShowCshRec,
            [this, answer, &owedAtCashier](const TCshRecRequest& request) {
                cashRequests << request;
                owedAtCashier = OwedShopSales(DM->DB);
                return answer;
            },
            module.get());
        QVERIFY(showShop());
        if (!page().cbShop_ShowWrnt->isChecked())
            QTest::mouseClick(page().cbShop_ShowWrnt, Qt::LeftButton);
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        const int lines = count("TMCMv");
        const int documents = count("TMCDoc");
        f->answer = undo ? mrYes : mrNo;
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);

        QCOMPARE(cashRequests.size(), 1);
        const int shopDoc = cashRequests.first().key.toInt();
        const QString number = QStringLiteral("T-%1").arg(shopDoc);
        QCOMPARE(owedAtCashier.size(), 1);
        QCOMPARE(owedAtCashier.first().shopDocID, shopDoc);
        QCOMPARE(owedAtCashier.first().balance.Remainder(), Currency::fromInt(200));
        QVERIFY2(
            f->promptTexts()
                .join(QLatin1Char('\n'))
                .contains(
                    QStringLiteral("Оплата продажи %1 на сумму %2 не принята.").arg(number, FmtMoney(Currency::fromInt(200)))),
            qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        // Its buttons say what each does.
        const auto question = std::find_if(f->prompts.cbegin(), f->prompts.cend(), [](const TPrompt& prompt) {
            return prompt.text.startsWith(QStringLiteral("Оплата продажи"));
        });
        QVERIFY(question != f->prompts.cend());
        QCOMPARE(question->buttonTexts,
                 (QStringList{QStringLiteral("Отменить продажу"), QStringLiteral("Оставить неоплаченной")}));
        QCOMPARE(count("Csh"), 0);
        QVERIFY(printed.isEmpty());
        if (undo) {
            QCOMPARE(count("ShopDoc"), 0);
            QCOMPARE(count("TMCDoc"), documents);
            QCOMPARE(count("TMCMv"), lines);
            QCOMPARE(available(mainSth, cable), QStringLiteral("5"));
            QCOMPARE(available(secondSth, cable), QStringLiteral("3"));
            QCOMPARE(basketLines().size(), 2);
            QVERIFY(!page().lbOwedSales->isVisible());
            QVERIFY(OwedShopSales(DM->DB).isEmpty());
            return;
        }
        QCOMPARE(count("ShopDoc"), 1);
        QCOMPARE(count("TMCMv"), lines + 2);
        QCOMPARE(available(mainSth, cable), QStringLiteral("4"));
        QCOMPARE(available(secondSth, cable), QStringLiteral("2"));
        QVERIFY(basket().IsEmpty());
        QVERIFY2(f->promptTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Продажа %1 записана без оплаты").arg(number)),
                 qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        // Owed where the cashier looks: on this page, and on the cash page.
        QVERIFY(page().lbOwedSales->isVisible());
        QVERIFY2(page().lbOwedSales->text().contains(number) &&
                     page().lbOwedSales->text().contains(FmtMoney(Currency::fromInt(200))),
                 qPrintable(page().lbOwedSales->text()));
        QVERIFY(w().Page(QStringLiteral("tsCsh")));
        w().SelectPage(QStringLiteral("tsCsh"));
        auto* cashNote = w().Page(QStringLiteral("tsCsh"))->findChild<QLabel*>(QStringLiteral("lbOwedSales"));
        QVERIFY(cashNote && cashNote->isVisible());
        QVERIFY2(cashNote->text().contains(number), qPrintable(cashNote->text()));
    }

    // Money typed into the basket keeps the currency's cents: a tenth of a kopeck or an amount
    // beyond what a payment can take is refused as typed, and the line keeps its price; what is
    // taken is what is shown and sold.
    void typedPriceDecimals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");  // empty: taken
        QTest::addColumn<double>("price");  // the line's price afterwards
        QTest::newRow("kopecks") << "9,99"
                                 << "" << 9.99;
        QTest::newRow("a tenth of a kopeck") << "9,999"
                                             << "Поле <Цена>: \"9,999\" - у суммы не больше 2 знаков после запятой." << 100.0;
        QTest::newRow("a point, a tenth of a kopeck")
            << "0.125"
            << "Поле <Цена>: \"0.125\" - у суммы не больше 2 знаков после запятой." << 100.0;
        QTest::newRow("beyond the largest amount")
            << "1 000 000 000"
            << "Поле <Цена>: \"1 000 000 000\" - сумма не может быть больше 999 999 999,99." << 100.0;
    }
    void typedPriceDecimals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(double, price);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        TwudloDBGrid& grid = *page().dbgShopBsk;
        SetSelectedIndex(grid, 3);  // the price
        f->prompts.clear();
        fixture::typeIntoCurrentCell(grid, typed);
        if (refusal.isEmpty())
            QVERIFY2(f->prompts.isEmpty(), qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        else
            QCOMPARE(f->promptTexts().value(0), refusal);
        if (QWidget* open = grid.Editor(); open && open->isVisible())
            QTest::keyClick(open, Qt::Key_Escape);
        PostIfEditing(basket());
        QCOMPARE(NvlCurr(basket().FieldByName(QStringLiteral("Prc")).Value()), Currency::fromDouble(price));
    }

    // With the register in use a sale needs the register's unit of every line before anything
    // is written: the cashier is told where to set it, and the basket waits; the money then
    // follows the sale.
    void saleChecksTheReceiptFirst_data()
    {
        QTest::addColumn<bool>("useFR");
        QTest::addColumn<int>("goodsUnit");  // 0 none, 1 with a register unit, 2 without one
        QTest::addColumn<bool>("defaultUnit");  // a default unit with a register unit
        QTest::addColumn<QString>("warning");  // empty: sold
        const QString noDefault = QStringLiteral("Ед. измерения по умолчанию не найдена или не задана. Задайте её в окне "
                                                 "<Настройки>, раздел <Разное>, поле <Ед. изм. по умолчанию>.");
        QTest::newRow("register, no default unit") << true << 0 << false << noDefault;
        QTest::newRow("register, goods unit unknown to it") << true << 2 << true << "Ед. измерения позиции чека ФР не найдена.";
        QTest::newRow("register, the goods' own unit") << true << 1 << false << "";
        QTest::newRow("register, the default unit") << true << 0 << true << "";
        QTest::newRow("no register, no unit at all") << false << 0 << false << "";
    }
    void saleChecksTheReceiptFirst()
    {
        QFETCH(bool, useFR);
        QFETCH(int, goodsUnit);
        QFETCH(bool, defaultUnit);
        QFETCH(QString, warning);
        Cfg().cbUseFR = useFR;
        Cfg().lcbDfltUnt = defaultUnit ? QVariant(addUnit(QStringLiteral("шт"), 0)) : QVariant();
        if (goodsUnit != 0)
            DM->DB.exec(QStringLiteral("UPDATE TMC SET Unt = %1 WHERE TMCID = %2")
                            .arg(addUnit(QStringLiteral("м"), goodsUnit == 1 ? QVariant(22) : QVariant()))
                            .arg(cable));
        provideCashier(1);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        const int lines = count("TMCMv");
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        if (warning.isEmpty()) {
            QVERIFY2(f->prompts.isEmpty(), qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
            QCOMPARE(count("ShopDoc"), 1);
            QCOMPARE(count("TMCMv"), lines + 2);
            QCOMPARE(scalar(QStringLiteral("SELECT Amt FROM Csh")).toDouble(), 200.0);
            QVERIFY(basket().IsEmpty());
            return;
        }
        QCOMPARE(f->promptTexts(), QStringList{warning});
        QCOMPARE(f->prompts.first().type, mtWarning);
        QCOMPARE(count("ShopDoc"), 0);
        QCOMPARE(count("TMCMv"), lines);
        QCOMPARE(count("Csh"), 0);
        QVERIFY(cashRequests.isEmpty());
        QCOMPARE(basketLines().size(), 2);
        QCOMPARE(available(mainSth, cable), QStringLiteral("5"));
    }

    // A payment that fails once the sale is written leaves the sale whole; the cashier is told,
    // and its document's money menu takes what the sale still owes.
    void unpaidSaleIsPaidFromItsDocument_data()
    {
        QTest::addColumn<int>("answer");  // the cashier's dialog
        QTest::addColumn<bool>("moneyRefused");
        QTest::newRow("receipt rows not prepared") << 0 << false;
        QTest::newRow("the money's write fails") << 1 << true;
    }
    void unpaidSaleIsPaidFromItsDocument()
    {
        QFETCH(int, answer);
        QFETCH(bool, moneyRefused);
        provideCashier(answer);
        if (moneyRefused)
            DM->DB.exec(QStringLiteral(
                "CREATE TRIGGER refuseMoney BEFORE INSERT ON Csh BEGIN SELECT RAISE(ABORT, 'the till is shut'); END"));
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        toBasket(mainSth, charger);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        f->answer = mrNo;  // the sale is not undone: it stays owed
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        const int shopDoc = scalar(QStringLiteral("SELECT ShopDocID FROM ShopDoc")).toInt();
        QCOMPARE(count("Csh"), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM TMCDoc WHERE ShopDoc = %1").arg(shopDoc)).toInt(), 2);
        QVERIFY2(
            f->promptTexts().join(QLatin1Char('\n')).contains(QStringLiteral("Продажа T-%1 записана без оплаты").arg(shopDoc)),
            qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        if (moneyRefused)
            DM->DB.exec(QStringLiteral("DROP TRIGGER refuseMoney"));

        // The sale's document of the second warehouse, its money page as the warehouse page shows it.
        const int document =
            scalar(QStringLiteral("SELECT TMCDocID FROM TMCDoc WHERE ShopDoc = %1 AND SthO = %2").arg(shopDoc).arg(secondSth))
                .toInt();
        DM->qrTMCDocLst.Open();
        QVERIFY(DM->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), document));
        DM->qrTMCDoc_Ttl.Open();
        DM->qrTMCDoc_Csh.Open();
        TTMCDocMoneyPage money;
        money.resize(700, 300);
        money.AttachControls();
        QVERIFY(ShowAndWait(&money, true));
        const auto openMenu = [&money](const std::function<void()>& inMenu) {
            bool shown = false;
            QTimer::singleShot(0, money.pmAddTMCCsh, [&] {
                shown = money.pmAddTMCCsh->isVisible();
                inMenu();
                if (money.pmAddTMCCsh->isVisible())
                    money.pmAddTMCCsh->close();
            });
            QTest::mouseClick(money.btAddTMCCsh, Qt::LeftButton, {},
                              QPoint(money.btAddTMCCsh->width() - 3, money.btAddTMCCsh->height() / 2));
            QApplication::processEvents();
            return shown;
        };
        QVERIFY(openMenu([&] {
            QVERIFY(money.miAddTMCCshRmd->isEnabled());
            QCOMPARE(money.Remainder, Currency::fromDouble(450.5));
            money.pmAddTMCCsh->setActiveAction(money.miAddTMCCshRmd);
            QTest::keyClick(money.pmAddTMCCsh, Qt::Key_Return);
        }));
        QCOMPARE(scalar(QStringLiteral("SELECT Amt || '|' || ShopDoc FROM Csh")).toString(),
                 QStringLiteral("450.5|%1").arg(shopDoc));
        QVERIFY(openMenu([&] { QVERIFY(!money.miAddTMCCshRmd->isEnabled()); }));
        money.DetachControls();
    }

    // More than the stock is asked about once for each goods item and warehouse before anything
    // is written; declined, the basket waits.
    void overStockIsAskedFirst_data()
    {
        QTest::addColumn<int>("reply");
        QTest::newRow("sold anyway") << int(mrYes);
        QTest::newRow("declined") << int(mrNo);
    }
    void overStockIsAskedFirst()
    {
        QFETCH(int, reply);
        provideCashier(1);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        typeQuantity(QStringLiteral("7"));
        toBasket(secondSth, cable);
        QTest::keyClick(page().dbgShopBsk->Editor(), Qt::Key_Return);
        toBasket(mainSth, charger);
        typeQuantity(QStringLiteral("4"));
        QCOMPARE(basketLines().size(), 3);
        const int lines = count("TMCMv");
        f->answer = TModalResult(reply);
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(f->promptTexts().value(0), QStringLiteral("В наличии %1. Продать всё равно?").arg(QLocale().toString(5)));
        QCOMPARE(f->prompts.size(), 1);
        if (reply == mrNo) {
            QCOMPARE(count("ShopDoc"), 0);
            QCOMPARE(count("TMCMv"), lines);
            QVERIFY(cashRequests.isEmpty());
            QCOMPARE(basketLines().size(), 3);
            return;
        }
        QCOMPARE(count("TMCMv"), lines + 3);
        QCOMPARE(cashRequests.size(), 1);
        QVERIFY(basket().IsEmpty());
    }

    // A quantity of nothing or below it is refused as the line is left, and the sale's button
    // then sells nothing: a negative line would put goods back and pay the customer.
    void quantityAboveZeroOnly_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0"
                              << "Количество должно быть больше нуля.";
        QTest::newRow("negative") << "-2"
                                  << "Отрицательное количество не сохраняется: возврат оформляется отдельным документом.";
    }
    void quantityAboveZeroOnly()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        provideCashier(1);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        const int lines = count("TMCMv");
        f->prompts.clear();
        typeQuantity(quantity);
        QCOMPARE(f->promptTexts().value(0), message);
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(f->promptTexts().value(1), message);
        QCOMPARE(count("ShopDoc"), 0);
        QCOMPARE(count("TMCMv"), lines);
        QVERIFY(cashRequests.isEmpty());
        QCOMPARE(basketLines().size(), 1);
    }

    // A line the database refuses undoes the whole sale; the basket stays for another try.
    void refusedLineUndoesTheSale()
    {
        provideCashier(1);
        DM->DB.exec(QStringLiteral("CREATE TRIGGER refuseCharger BEFORE INSERT ON TMCMv WHEN NEW.TMC = %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'no chargers today'); END")
                        .arg(charger));
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        toBasket(secondSth, cable);
        toBasket(mainSth, charger);
        const int linesBefore = scalar(QStringLiteral("SELECT Count(*) FROM TMCMv")).toInt();
        const int docsBefore = scalar(QStringLiteral("SELECT Count(*) FROM TMCDoc")).toInt();
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM ShopDoc")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM TMCDoc")).toInt(), docsBefore);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM TMCMv")).toInt(), linesBefore);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt(), 0);
        QVERIFY(cashRequests.isEmpty());
        QVERIFY2(f->promptTexts().contains(frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs006.text()),
                 qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        QCOMPARE(basketLines().size(), 3);
        QVERIFY(page().gbBsk->isEnabled());
        // Without the refusal the same basket sells once.
        DM->DB.exec(QStringLiteral("DROP TRIGGER refuseCharger"));
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM ShopDoc")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM TMCMv")).toInt(), linesBefore + 3);
        QVERIFY(basket().IsEmpty());
    }

    // Goods hidden by the filters are found by barcode: the filters go, every warehouse row of
    // the goods is selected.
    void findByBarcode_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("F10") << true;
    }
    void findByBarcode()
    {
        QFETCH(bool, byKey);
        connectBarcodeSearch();
        w().ApplyUserRights(false);
        QVERIFY(showShop());
        QVERIFY(page().btShopFindBC->isEnabled());
        // Only the mouse's folder-less goods in the second warehouse, by name.
        page().btShopAvlTreeShow->click();
        QVERIFY(page().tvShopAvl->isVisible());
        page().cbShopSthFltr->setChecked(true);
        fixture::typeText(page().edShopFltr, QStringLiteral("Мышь"));
        QTest::keyClick(page().edShopFltr, Qt::Key_Return);
        QVERIFY(page().NameFilterOn());
        QVERIFY(stockRow(mainSth, cable) < 0);

        scanWhenShown(cable);
        if (byKey)
            QTest::keyClick(page().dbgShopAvl, Qt::Key_F10);
        else
            QTest::mouseClick(page().btShopFindBC, Qt::LeftButton);
        QVERIFY(!page().NameFilterOn());
        QVERIFY(!page().btShopAvlTreeShow->isChecked());
        QVERIFY(!page().tvShopAvl->isVisible());
        QVERIFY(!page().cbShopSthFltr->isChecked());
        QVERIFY(!page().edShopFltr->isReadOnly());
        QCOMPARE(selectedStock(), (QStringList{QStringLiteral("%1/%2").arg(mainSth).arg(cable),
                                               QStringLiteral("%1/%2").arg(secondSth).arg(cable)}));
        QCOMPARE(NvlInt(stock().FieldByName(QStringLiteral("TMCID")).Value()), cable);

        // Goods out of stock are not in the shop.
        const int empty = addGoods(QStringLiteral("Пустой"));
        f->prompts.clear();
        scanWhenShown(empty);
        QTest::mouseClick(page().btShopFindBC, Qt::LeftButton);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Товар в магазине не найден.")});
    }

    // A default unit that is set but has no unit of the register's: the cashier is told which
    // unit and where its register unit is set, not that no default unit is set; nothing is sold.
    void defaultUnitWithoutRegisterUnitSaysWhere()
    {
        Cfg().cbUseFR = true;
        Cfg().lcbDfltUnt = addUnit(QStringLiteral("шт"), QVariant());
        provideCashier(1);
        QVERIFY(showShop());
        toBasket(mainSth, cable);
        f->prompts.clear();
        QTest::mouseClick(page().btShopBsk, Qt::LeftButton);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Для ед. измерения по умолчанию <шт> не задана ед. изм. в чеке ФР. "
                                                              "Задайте её в окне <Настройки>, раздел <Фискальный регистратор>, "
                                                              "колонка <Ед.изм. в чеке ФР>.")});
        QCOMPARE(count("ShopDoc"), 0);
        QCOMPARE(count("Csh"), 0);
        QCOMPARE(basketLines().size(), 1);
    }

    // The counter from the keyboard: a scanned code's row goes into the basket with Enter, as its
    // "В корзину" button puts it there, and Enter again adds one more.
    void enterPutsTheScannedRowIntoTheBasket()
    {
        connectBarcodeSearch();
        QVERIFY(showShop());
        scanWhenShown(charger);
        QTest::keyClick(page().dbgShopAvl, Qt::Key_F10);
        QCOMPARE(NvlInt(stock().FieldByName(QStringLiteral("TMCID")).Value()), charger);
        QVERIFY(basketLines().isEmpty());
        QTest::keyClick(page().dbgShopAvl, Qt::Key_Return);
        QCOMPARE(basketLines(), QStringList{QStringLiteral("%1/%2 1 14/1").arg(mainSth).arg(charger)});
        QTest::keyClick(page().dbgShopAvl, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(basketLines(), QStringList{QStringLiteral("%1/%2 2 14/1").arg(mainSth).arg(charger)});
    }

    // The analogue column as the cashier uses it: its picture tells a grouped row from one
    // without analogues and the hand shows over it; a click opens the analogues window beside
    // the list. While its switch is down the list shows the group alone, the filters wait and
    // the warehouse check box comes back as it was; closing the window by hand brings the
    // filters back, leaving the page closes it; a removed analogue shows where the list stood.
    void analogueColumnDrivesTheWindow()
    {
        frmCmptbPart = new TfrmCmptbPart(&w());
        ProvideAnalogues(*frmCmptbPart);
        TfrmCmptbPart& window = *frmCmptbPart;
        const int group = insert(QStringLiteral("INSERT INTO Cmptb (CmptbNm) VALUES ('')"));
        DM->DB.exec(QStringLiteral("UPDATE TMC SET Cmptb = %1 WHERE TMCID IN (%2, %3)").arg(group).arg(cable).arg(mouse));
        QVERIFY(showShop());
        QTest::mouseClick(page().cbShopSthFltr, Qt::LeftButton, {}, QPoint(5, page().cbShopSthFltr->height() / 2));
        QVERIFY(page().cbShopSthFltr->isChecked());
        QCOMPARE(listedNames(), (QStringList{QStringLiteral("Зарядка 50% быстрее"), QStringLiteral("Кабель USB-C")}));
        const int cableRow = stockRow(mainSth, cable);
        const int chargerRow = stockRow(mainSth, charger);
        QVERIFY(paintsAnalogueImage(cableRow, 0));
        QVERIFY(paintsAnalogueImage(chargerRow, 1));
        QCOMPARE(cursorOver(cableRow, TShopPage::ColAnalogues), Qt::PointingHandCursor);
        QCOMPARE(cursorOver(cableRow, TShopPage::ColName), Qt::ArrowCursor);
        QCOMPARE(cursorOver(cableRow, TShopPage::ColToBasket), Qt::PointingHandCursor);
        QCOMPARE(cursorOver(chargerRow, TShopPage::ColAnalogues), Qt::PointingHandCursor);

        const auto openAndSwitch = [&] {
            clickStock(stockRow(mainSth, cable), TShopPage::ColAnalogues);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY(!window.isModal());
            QCOMPARE(window.lbPrtNm->text(), QStringLiteral(" Аналоги для: \"Кабель USB-C\""));
            clickAction(window.tbFltr);
            QVERIFY(window.IsAnalogueFilterOn());
            QCOMPARE(page().gbShopAvl->title(), QStringLiteral("Наличие аналогов для \"Кабель USB-C\""));
            for (QWidget* control : std::initializer_list<QWidget*>{page().edShopFltr, page().btShopFltr, page().btShopFindBC,
                                                                    page().btShopAvlTreeShow, page().cbShopSthFltr})
                QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
            QVERIFY(!page().cbShopSthFltr->isChecked());
            QCOMPARE(listedNames(), (QStringList{QStringLiteral("Кабель USB-C"), QStringLiteral("Мышь 500")}));
        };
        const auto filtersBack = [&] {
            QCOMPARE(page().gbShopAvl->title(), QStringLiteral("Товары в наличии"));
            QVERIFY(page().cbShopSthFltr->isEnabled());
            QVERIFY(page().cbShopSthFltr->isChecked());
            QVERIFY(page().edShopFltr->isEnabled());
            QCOMPARE(listedNames(), (QStringList{QStringLiteral("Зарядка 50% быстрее"), QStringLiteral("Кабель USB-C")}));
        };

        // The switch down and up again.
        openAndSwitch();
        clickAction(window.tbFltr);
        filtersBack();

        // The window closed by the user with the switch down.
        clickAction(window.tbFltr);
        QCOMPARE(listedNames().size(), 2);
        window.close();
        filtersBack();

        // Leaving the page closes the window; the stock stays closed meanwhile.
        openAndSwitch();
        QVERIFY(w().SelectPage(QStringLiteral("tsCsh")));
        QVERIFY(!window.isVisible());
        QVERIFY(!window.IsAnalogueFilterOn());
        QVERIFY(!stock().Active());
        QVERIFY(showShop());
        filtersBack();

        // The cable's only analogue removed: the rows read again, the cable's row still current.
        clickStock(stockRow(mainSth, cable), TShopPage::ColAnalogues);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f->prompts.clear();
        clickAction(window.tbDel);
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Удалить <Мышь 500> ?")});
        QVERIFY(stock().Active());
        QCOMPARE(NvlInt(stock().FieldByName(QStringLiteral("TMCID")).Value()), cable);
        QVERIFY(IsNullValue(stock().FieldByName(QStringLiteral("Cmptb")).Value()));
        QVERIFY(paintsAnalogueImage(stockRow(mainSth, cable), 1));
        window.close();
        QVERIFY(!window.isVisible());
    }

    // The name filter finds its text anywhere, "%" taken as it is typed.
    void nameFilterTakesWildcardsLiterally()
    {
        QVERIFY(showShop());
        fixture::typeText(page().edShopFltr, QStringLiteral("50%"));
        QTest::mouseClick(page().btShopFltr, Qt::LeftButton);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("Зарядка 50% быстрее")});
        QVERIFY(page().edShopFltr->isReadOnly());
        QTest::keyClick(page().edShopFltr, Qt::Key_Escape);
        QCOMPARE(listedNames().size(), 3);
    }

    // The folder chosen stays through a refresh and a visit to another page, the tree where
    // it was scrolled.
    void folderTreeKeepsItsPlace()
    {
        // Enough folders at the top to scroll.
        for (int i = 0; i < 40; ++i)
            addFolder(QStringLiteral("Я папка %1").arg(i, 2, 10, QLatin1Char('0')), 0);
        QVERIFY(showShop());
        page().btShopAvlTreeShow->click();
        QTreeWidget* tree = page().tvShopAvl;
        QVERIFY(tree->isVisible());
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Все"));
        QCOMPARE(root->data(0, Qt::UserRole).toInt(), 0);
        tree->expandAll();
        QTreeWidgetItem* type = page().FindShopFolderNode(level3, false);
        QVERIFY(type);
        QCOMPARE(type->parent()->data(0, Qt::UserRole).toInt(), level2);
        QCOMPARE(type->parent()->parent()->data(0, Qt::UserRole).toInt(), level1);
        tree->scrollToItem(type);
        QApplication::processEvents();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(type).center());
        QCOMPARE(listedNames(), QStringList{QStringLiteral("Кабель USB-C")});
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
        const int scrolled = tree->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        QTest::mouseClick(page().btShopRefreshAvl, Qt::LeftButton);
        QCOMPARE(page().CurrentShopFolder().toInt(), level3);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("Кабель USB-C")});

        QVERIFY(w().SelectPage(QStringLiteral("tsCsh")));
        QVERIFY(!stock().Active());
        QVERIFY(showShop());
        QCOMPARE(page().CurrentShopFolder().toInt(), level3);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
        QCOMPARE(listedNames(), QStringList{QStringLiteral("Кабель USB-C")});
    }

    // The tree reaches a folder's subfolders through the index of goods by folder and kind: the
    // goods of a folder, thousands in a workshop, are not read at every entry to the page.
    void folderTreeReadsFoldersAlone()
    {
        db::Statement plan(DM->DB, QStringLiteral("EXPLAIN QUERY PLAN SELECT TMCID, TMCNm FROM TMC WHERE UpID = :pUpID AND "
                                                  "IsFld > 0 ORDER BY TMCNm"));
        plan.bind(QStringLiteral("pUpID"), level1);
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        QVERIFY2(steps.join(QLatin1Char('\n')).contains(QLatin1String("IsFld>?")), qPrintable(steps.join(QLatin1Char('\n'))));
    }

    // A folder chain deeper than the tree can hold stops building it with an error.
    void folderChainTooDeep_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("refused");
        QTest::newRow("50 levels") << 50 << false;
        QTest::newRow("51 levels") << 51 << true;
    }
    void folderChainTooDeep()
    {
        QFETCH(int, depth);
        QFETCH(bool, refused);
        int up = level3;
        for (int level = 4; level <= depth; ++level)
            up = addFolder(QStringLiteral("L%1").arg(level), up);
        f->prompts.clear();
        showShop();
        const QString error = QStringLiteral("Maximum(50) number of folders levels reached.");
        QCOMPARE(f->promptTexts().contains(error), refused);
        QCOMPARE(page().FindShopFolderNode(up, false) != nullptr, !refused);
        // The stock and the basket work on.
        QVERIFY(stock().Active());
        toBasket(mainSth, cable);
        QCOMPARE(basketLines().size(), 1);
    }

    // The page's workplace settings: the folder tree shown and the warranty card check box.
    void workplaceState()
    {
        page().btShopAvlTreeShow->setChecked(true);
        page().cbShop_ShowWrnt->setChecked(false);
        page().SaveState();
        QCOMPARE(LocalSettings().readBool(QStringLiteral("Shop"), QStringLiteral("FolderTreeVisible"), false), true);
        QCOMPARE(LocalSettings().readBool(QStringLiteral("Shop"), QStringLiteral("ShowWrnt"), true), false);
        page().btShopAvlTreeShow->setChecked(false);
        page().cbShop_ShowWrnt->setChecked(true);
        page().RestoreState();
        QVERIFY(page().btShopAvlTreeShow->isChecked());
        QVERIFY(!page().cbShop_ShowWrnt->isChecked());
        QVERIFY(page().tvShopAvl->isVisibleTo(&page()));
    }
};

QTEST_MAIN(TestShopPage)
#include "tst_shoppage.moc"
