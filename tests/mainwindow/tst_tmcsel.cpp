// The goods selection window driven as a user would: the prompt for an empty phrase, phrases
// whose wildcards count literally, goods out of stock passed in, the zero-price question on OK
// and on adding without closing, the search-only mode, a warehouse no write-off to a repair may
// come from, and the list's handlers put back even when the search fails.
#include "core/warehousefixture.h"

#include "controls/wudlodblookupedit.h"
#include "controls/wudlorxdbgrid.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "platform/db/database.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs the check once the modal window is up, then closes it with the result.
void whileOpen(TfrmTMCSel& w, std::function<void()> check, int result = QDialog::Rejected)
{
    // The zero-delay timer fires only once an event loop runs, which is the modal loop inside
    // SelectTMC or ShowTMCSearch, so whileOpen must be called before those; with the window as the
    // context object, the check is dropped if the window is destroyed first.
    QTimer::singleShot(0, &w, [&w, check = std::move(check), result] {
        check();
        // A check may already have closed the window (Enter in the quantity box does so), and then
        // done is not called a second time.
        if (w.isVisible())
            w.done(result);
    });
}

// Keys of the goods items made by stock(), so that tests can preselect one or locate one in the
// list.
struct Goods {
    int cable = 0, percent = 0, fivehundred = 0, under = 0, axb = 0, bracket = 0, sold = 0;
};

// Goods received into the main warehouse (all but "sold", which is all gone).
Goods stock(WarehouseFixture& f)
{
    Goods g;
    // "Кабель" is the only item given an article, "K-1", which the Enter test types as "[k-1]
    // кабель".
    g.cable = f.addGoods(QStringLiteral("Кабель"), QStringLiteral("K-1"));
    // The names come in pairs: read as a LIKE pattern, "50%" would also match "Скидка 500 шт" and
    // "a_b" would also match "axb", so only a literal search lists just one of each pair.
    g.percent = f.addGoods(QStringLiteral("Скидка 50% шт"));
    g.fivehundred = f.addGoods(QStringLiteral("Скидка 500 шт"));
    g.under = f.addGoods(QStringLiteral("a_b"));
    g.axb = f.addGoods(QStringLiteral("axb"));
    g.bracket = f.addGoods(QStringLiteral("[x]"));
    g.sold = f.addGoods(QStringLiteral("Продано"));
    // A receipt into the main warehouse: each row has quantity 3, price 120 and purchase price
    // 100, and the transfer test expects 120 and 100 back.
    const int receipt = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("P-1"));
    for (int goods : {g.cable, g.percent, g.fivehundred, g.under, g.axb, g.bracket, g.sold})
        f.addRow(receipt, goods, 3, 120, QVariant(), 1, 100);
    // A document out of the main warehouse takes all 3 units of "Продано", which leaves its stock
    // at zero.
    f.addRow(f.addDocument(QVariant(), f.mainSth, QVariant(), QStringLiteral("W-1")), g.sold, 3, 150);
    return g;
}

// Names of the rows in the window's own availability list, in list order; an empty list when that
// list is closed.
QStringList listedNames(TfrmTMCSel& w)
{
    QStringList names;
    TDataSet& list = w.qrAvlTMC;
    if (!list.Active())
        return names;
    for (int row = 0; row < list.RecordCount(); ++row)
        names << list.RowValue(row, list.FieldByName(QStringLiteral("TMCNm"))).toString();
    return names;
}

}  // namespace

// Each slot builds its own fixture, stock and window, and runs its checks inside whileOpen while
// the window is modal.
class TestTMCSel : public QObject {
    Q_OBJECT

private slots:
    // At first the window shows a page of results and whole usual names, not four rows of cut ones.
    void resultsFitAtFirst_data()
    {
        // The same long name in two scripts, because the pixel width of the text depends on the
        // letters.
        QTest::addColumn<QString>("name");
        QTest::newRow("Russian") << "Дисплей в сборе с тачскрином, чёрный";
        QTest::newRow("English") << "Display assembly with touch, black";
    }
    void resultsFitAtFirst()
    {
        QFETCH(QString, name);
        WarehouseFixture f;
        stock(f);
        TfrmTMCSel w;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        whileOpen(w, [&] {
            TwudloRxDBGrid& grid = *w.dbgTMCLst;
            const int column = grid.viewColumnOf(*grid.Columns().ColumnByFieldName(QStringLiteral("TMCNm")));
            // The name column must be wider than the name's text advance plus a 4-pixel margin, so
            // the name is not cut.
            QVERIFY2(grid.columnWidth(column) > grid.fontMetrics().horizontalAdvance(name) + 4,
                     qPrintable(QString::number(grid.columnWidth(column))));
            // rowHeight(0) is 0 when the grid has no row, so the font height stands in.
            const int rowHeight = grid.rowHeight(0) > 0 ? grid.rowHeight(0) : grid.fontMetrics().height();
            // The viewport must fit at least ten rows.
            QVERIFY2(grid.viewport()->height() / rowHeight >= 10, qPrintable(QString::number(grid.viewport()->height())));
        });
        w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
    }

    void emptyPhraseAsksForOne()
    {
        WarehouseFixture f;
        stock(f);
        TfrmTMCSel w;
        // Show-all is switched off before the window opens, so an empty phrase leaves the list
        // closed and the title prompts for a phrase.
        w.cbShowAllIfEmptyFltr->setChecked(false);
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        whileOpen(w, [&] {
            QVERIFY(w.gbTMCLst->title().startsWith(QStringLiteral("Введите фразу для поиска и нажмите <Enter>")));
            QVERIFY(!w.qrAvlTMC.Active());
            // Showing all lists every goods item in stock.
            QTest::mouseClick(w.cbShowAllIfEmptyFltr, Qt::LeftButton, {}, QPoint(5, 5));
            // Seven goods items were received, and "Продано" has none left, so six are listed.
            QCOMPARE(listedNames(w).size(), 6);
            QVERIFY(!listedNames(w).contains(QStringLiteral("Продано")));
            QCOMPARE(w.gbTMCLst->title(), QStringLiteral("только в наличии, Основной склад"));
        });
        // In these tests a window closed with Rejected makes SelectTMC return 2, while Accepted
        // gives 1.
        QCOMPARE(w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr), 2);
    }

    void phraseMatchesLiterally_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("names");
        // Only the percent item may match, not "Скидка 500 шт".
        QTest::newRow("percent") << "50%" << QStringList{"Скидка 50% шт"};
        // Only "a_b" may match, not "axb".
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b"};
        QTest::newRow("brackets") << "[x]" << QStringList{"[x]"};
        // An upper-case Cyrillic phrase must find the lower-case name, so the letter case is
        // ignored for Cyrillic as well.
        QTest::newRow("any case") << "КАБ" << QStringList{"Кабель"};
    }

    void phraseMatchesLiterally()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, names);
        WarehouseFixture f;
        stock(f);
        TfrmTMCSel w;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        whileOpen(w, [&] {
            // The key is cleared so that the search goes by the typed text alone.
            w.lcbTMC->SetKeyValue(QVariant());
            w.lcbTMC->SetText(phrase);
            QTest::mouseClick(w.btFndNow, Qt::LeftButton);
            QCOMPARE(listedNames(w), names);
            // The title quotes the phrase as it was typed, then goes on after ", ".
            QVERIFY(w.gbTMCLst->title().startsWith(QStringLiteral("Результаты поиска: \"%1\", ").arg(phrase)));
        });
        w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
    }

    // Enter on a phrase in the name box: the goods item shown exactly so (letter case ignored, Ё
    // as Е, "[article] name") is searched by its key, anything else by the phrase; the editor's
    // list stands on the goods item named, else on its first goods item containing the phrase.
    void enterSearchesTheGoodsNamedExactly_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        const QString display = QStringLiteral("Дисплей");
        const QString galaxy = QStringLiteral("Дисплей для Galaxy A52");
        const QString capacitor = QStringLiteral("Ёмкость 100 мкФ");
        const QString cable = QStringLiteral("Кабель");
        // "Дисплей" in another letter case names that item exactly, though "Дисплей для Galaxy
        // A52" also begins with it.
        QTest::newRow("another letter case") << "дИСПЛЕЙ" << display << QStringList{display} << display;
        QTest::newRow("a name that opens another") << "дисплей для GALAXY a52" << galaxy << QStringList{galaxy} << galaxy;
        // A mere prefix names nothing exactly, so both items are listed by the phrase and the
        // editor stands on "Дисплей", the first of them.
        QTest::newRow("the start of names") << "Диспл" << QString() << QStringList{display, galaxy} << display;
        // "емкость" matches "Ёмкость" only because Ё is compared as Е.
        QTest::newRow("е for ё") << "емкость 100 мкф" << capacitor << QStringList{capacitor} << capacitor;
        QTest::newRow("article and name") << "[k-1] кабель" << cable << QStringList{cable} << cable;
        // The name alone is not exact for an item shown as "[K-1] Кабель", so the phrase is
        // searched and still finds it.
        QTest::newRow("the name of goods with an article") << "кабель" << QString() << QStringList{cable} << cable;
        QTest::newRow("inside a name") << "galaxy" << QString() << QStringList{galaxy} << galaxy;
        // With no match the key stays empty, the list is empty and the current row is not checked.
        QTest::newRow("nothing") << "Нет такого" << QString() << QStringList{} << QString();
    }
    void enterSearchesTheGoodsNamedExactly()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, picked);
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        WarehouseFixture f;
        stock(f);
        // A second receipt, each item quantity 2 at price 100 with purchase price 90, so the new
        // items are in stock.
        const int receipt = f.addDocument(f.mainSth, QVariant(), QVariant(), QStringLiteral("P-2"));
        QHash<QString, int> keys;
        for (const char* name : {"Дисплей для Galaxy A52", "Дисплей", "Ёмкость 100 мкФ"}) {
            const QString n = QString::fromUtf8(name);
            keys.insert(n, f.addGoods(n));
            f.addRow(receipt, keys.value(n), 2, 100, QVariant(), 1, 90);
        }
        // The cable's key is read back from the database by its name, because stock() returned it
        // without this map.
        keys.insert(QStringLiteral("Кабель"), f.scalar("SELECT TMCID FROM TMC WHERE TMCNm = 'Кабель'").toInt());
        TfrmTMCSel w;
        int goods = 0, warehouse = f.mainSth;
        Currency price;
        whileOpen(w, [&] {
            QLineEdit* box = w.lcbTMC->Edit();
            // Key events go to the focused widget, so the window must be active and the box
            // focused before typing.
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            box->setFocus();
            QVERIFY(box->hasFocus());
            // The phrase goes in one character at a time as typed text, the way a user types it.
            for (const QChar c : phrase)
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::keyClick(box, Qt::Key_Return);
            // An exact match sets the editor's key to that item's key, and any other phrase leaves
            // it empty.
            QCOMPARE(w.lcbTMC->KeyValue().toString(), picked.isEmpty() ? QString() : QString::number(keys.value(picked)));
            QCOMPARE(listedNames(w), names);
            if (!current.isEmpty())
                QCOMPARE(w.qrTMC.FieldByName(QStringLiteral("TMCNm")).AsString(), current);
        });
        w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
    }

    void goodsOutOfStockStillShow()
    {
        WarehouseFixture f;
        const Goods g = stock(f);
        TfrmTMCSel w;
        // The window is opened on a goods item with zero stock.
        int goods = g.sold, warehouse = f.mainSth;
        double quantity = 2;
        Currency price = Currency::fromInt(150);
        whileOpen(
            w,
            [&] {
                // The only-available filter is off, so a goods item with no stock can be the
                // current row.
                QVERIFY(!w.cbOnlyAvl->isChecked());
                QCOMPARE(w.qrAvlTMC.FieldByName(QStringLiteral("TMCID")).AsInteger(), g.sold);
                // Zero availability is displayed as "-".
                QCOMPARE(w.qrAvlTMC.FieldByName(QStringLiteral("Avl")).DisplayText(), QStringLiteral("-"));
                QCOMPARE(w.lbTMCNm->text(), QStringLiteral("Продано"));
                QCOMPARE(w.edQnt->value(), 2.0);
                QCOMPARE(w.edPrc->value(), 150.0);
                QVERIFY(w.btOk->isVisible() && w.edPrc->isVisible() && w.edQnt->isVisible());
                QVERIFY(!w.btAddToCurrDoc->isVisible());  // picking for an existing goods item
                // The price is changed before OK, so the test can check that the typed price is
                // the one returned.
                w.edPrc->setValue(99.5);
            },
            QDialog::Accepted);
        QCOMPARE(w.SelectTMC(goods, warehouse, &quantity, price, false, nullptr, nullptr), 1);
        QCOMPARE(goods, g.sold);
        QCOMPARE(warehouse, f.mainSth);
        QCOMPARE(price, Currency::fromDouble(99.5));
        // After a pick the window's Mode is 3, while search-only mode gives 1 during the search
        // and 2 after it.
        QCOMPARE(w.Mode, quint8(3));
        // Once SelectTMC returns, the availability list is closed and the grid is detached from
        // it.
        QVERIFY(!w.qrAvlTMC.Active());
        QVERIFY(!w.dbgTMCLst->DataSource());
    }

    // A transfer asks for the purchase price: the row's prices come back, the price box hides.
    void transferTakesTheRowsPrices()
    {
        WarehouseFixture f;
        const Goods g = stock(f);
        TfrmTMCSel w;
        int goods = g.cable, warehouse = f.mainSth;
        double quantity = 1;
        Currency price, purchase;
        whileOpen(
            w, [&] { QVERIFY(!w.edPrc->isVisible()); }, QDialog::Accepted);
        QCOMPARE(w.SelectTMC(goods, warehouse, &quantity, price, false, &purchase, nullptr), 1);
        // The price and purchase price of the cable's receipt row, 120 and 100.
        QCOMPARE(price, Currency::fromInt(120));
        QCOMPARE(purchase, Currency::fromInt(100));
    }

    void zeroPriceIsConfirmed()
    {
        WarehouseFixture f;
        const Goods g = stock(f);
        TfrmTMCSel w;
        int goods = g.cable, warehouse = f.mainSth;
        double quantity = 1;
        Currency price;
        // One tuple per call of the add callback: warehouse, goods item, price, quantity.
        QList<std::tuple<int, int, Currency, double>> added;
        auto add = [&](int sth, int tmc, Currency prc, double qnt, const Currency*) { added.append({sth, tmc, prc, qnt}); };
        // The fixture answers the zero-price question with No first.
        f.answer = mrNo;
        whileOpen(w, [&] {
            // OK: No keeps the window, the price selected.
            QTest::mouseClick(w.btOk, Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(f.promptTexts(), QStringList{QStringLiteral("Цена равна нулю?")});
            // The check accepts either the price box having the focus or no widget having it.
            QVERIFY(w.edPrc->hasFocus() || QApplication::focusWidget() == nullptr);
            // The price box's text is selected, so the next typing replaces it.
            QVERIFY(!w.edPrc->findChild<QLineEdit*>()->selectedText().isEmpty());
            // Adding without closing asks too; No adds nothing.
            QTest::mouseClick(w.btAddToCurrDoc, Qt::LeftButton);
            QVERIFY(added.isEmpty());
            f.answer = mrYes;
            w.edQnt->setValue(2);
            // The cable row is made current, so that it is the item added.
            QVERIFY(w.qrAvlTMC.Locate(QStringLiteral("TMCID"), g.cable));
            QTest::mouseClick(w.btAddToCurrDoc, Qt::LeftButton);
            QCOMPARE(added.size(), 1);
            QCOMPARE(std::get<1>(added[0]), g.cable);
            QCOMPARE(std::get<0>(added[0]), f.mainSth);
            QCOMPARE(std::get<3>(added[0]), 2.0);
            // Once an item has been added, OK is disabled and Cancel reads "Закрыть".
            QVERIFY(!w.btOk->isEnabled());
            QCOMPARE(w.btCancel->text(), QStringLiteral("Закрыть"));
        });
        // With no goods item preselected the add button shows, and the add callback is passed.
        goods = 0;  // picking for new rows: the add button shows
        w.SelectTMC(goods, warehouse, &quantity, price, false, nullptr, add);
        // After the window closes, Cancel's caption is back to "Отмена".
        QCOMPARE(w.btCancel->text(), QStringLiteral("Отмена"));
    }

    // A quantity typed into its box, in the session's form, and Enter confirms the window.
    void enterInTheQuantityConfirms_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("quantity");
        // The Russian locale reads "2,5" with its decimal comma.
        QTest::newRow("Russian 2,5") << "ru_RU"
                                     << "2,5" << 2.5;
        // The Russian locale also takes a dot as the decimal point.
        QTest::newRow("Russian 2.5") << "ru_RU"
                                     << "2.5" << 2.5;
        // The English locale reads "2,5" as 2.5 as well.
        QTest::newRow("English 2,5") << "en_US"
                                     << "2,5" << 2.5;
        // In the English locale "1,250" is a grouped thousand: 1250, not 1.25.
        QTest::newRow("English 1,250") << "en_US"
                                       << "1,250" << 1250.0;
    }
    void enterInTheQuantityConfirms()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        WarehouseFixture f;
        const Goods g = stock(f);
        // The default locale is set before the window is built, so that its number boxes use it.
        QLocale::setDefault(QLocale(locale));
        int goods = g.cable, warehouse = f.mainSth;
        double quantity = 1;
        Currency price;
        int result = -1;
        {
            TfrmTMCSel w;
            whileOpen(w, [&] {
                QLineEdit* box = w.edQnt->findChild<QLineEdit*>();
                w.edQnt->setFocus();
                // Selecting all makes the typed text replace the preset quantity 1.
                box->selectAll();
                QTest::keyClicks(box, typed);
                QTest::keyClick(box, Qt::Key_Return);
                // Enter alone closed the window, so whileOpen does not call done.
                QVERIFY(!w.isVisible());
            });
            result = w.SelectTMC(goods, warehouse, &quantity, price, false, nullptr, nullptr);
        }
        // The C locale is restored before the comparisons, because a failing QCOMPARE returns
        // early and would leave the changed locale in place for later tests.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(result, 1);
        QTEST(quantity, "quantity");
    }

    void searchOnlyMode()
    {
        WarehouseFixture f;
        stock(f);
        TfrmTMCSel w;
        whileOpen(w, [&] {
            // Search-only mode hides OK, the quantity and price boxes and the add button.
            QVERIFY(!w.btOk->isVisible());
            QVERIFY(!w.edQnt->isVisible());
            QVERIFY(!w.edPrc->isVisible());
            QVERIFY(!w.btAddToCurrDoc->isVisible());
            QCOMPARE(w.btCancel->text(), QStringLiteral("Закрыть"));
            QCOMPARE(w.Mode, quint8(1));
        });
        // ShowTMCSearch is called with no goods item, warehouse or price.
        w.ShowTMCSearch();
        QCOMPARE(w.btCancel->text(), QStringLiteral("Отмена"));
        QCOMPARE(w.Mode, quint8(2));
    }

    void warehouseWithoutWriteOffToRepair()
    {
        WarehouseFixture f;
        const Goods g = stock(f);
        // This warehouse is deleted and the warehouses reloaded, so the window opens on a
        // warehouse key that no longer exists.
        const int gone = f.addWarehouse(QStringLiteral("Закрытый"));
        TfrmTMCSel w;
        int goods = g.cable, warehouse = gone;
        Currency price;
        f.exec("DELETE FROM Sth WHERE SthNm = 'Закрытый'");
        f.reloadWarehouses();
        whileOpen(w, [&] {
            // A struck-out warehouse editor and a disabled OK mark the warehouse as one that
            // cannot be chosen.
            QVERIFY(w.lcbSth->font().strikeOut());
            QVERIFY(!w.btOk->isEnabled());
            // Picking the main warehouse clears both marks.
            w.lcbSth->SetKeyValue(f.mainSth);
            QVERIFY(!w.lcbSth->font().strikeOut());
            QVERIFY(w.btOk->isEnabled());
        });
        w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
    }

    // The window reads the availability through its own list: the data module's stays closed
    // with its handlers, and the window's is closed again when the search fails.
    // The goods editor's list of every goods item comes from the index of goods by name alone: a
    // workshop's thousands of goods are read from a third of the pages their rows take.
    void goodsListReadsTheNameIndexAlone()
    {
        WarehouseFixture f;
        stock(f);
        TfrmTMCSel w;
        // SQLite's EXPLAIN QUERY PLAN gives one row per step, with the step's description in
        // column 3.
        db::Statement plan(DM->DB, QStringLiteral("EXPLAIN QUERY PLAN ") + w.qrTMC.SQLText());
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        // One step only, which is a read through a covering index, without visiting the table.
        QCOMPARE(steps.size(), 1);
        QVERIFY2(steps.first().contains(QLatin1String("COVERING INDEX")), qPrintable(steps.first()));
    }

    void ownAvailabilityList()
    {
        WarehouseFixture f;
        const Goods g = stock(f);
        TfrmTMCSel w;
        // The data module's list, which the window must leave alone.
        TDataSet& shared = DMWarehouse->qrAvlTMC;
        int scrolled = 0;
        // Counts scrolls on the shared list; the count must stay 0 and the handler must still be
        // set afterwards.
        shared.AfterScroll = [&](TDataSet&) { ++scrolled; };
        int goods = g.cable, warehouse = f.mainSth;
        Currency price;
        whileOpen(w, [&] {
            QVERIFY(w.qrAvlTMC.Active());
            QCOMPARE(w.dbgTMCLst->DataSource(), &w.dsAvlTMC);
            QCOMPARE(w.lbTMCNm->text(), QStringLiteral("Кабель"));
            QVERIFY(!shared.Active());
        });
        w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr);
        QVERIFY(!w.qrAvlTMC.Active());
        QCOMPARE(scrolled, 0);
        QVERIFY(shared.AfterScroll);

        // An open that throws, to check that the window cleans up when its search fails.
        w.qrAvlTMC.BeforeOpen = [](TDataSet&) { throw EDatabaseError(QStringLiteral("disk gone"), 10); };
        // The exception passes out of SelectTMC.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, w.SelectTMC(goods, warehouse, nullptr, price, true, nullptr, nullptr));
        // The window's list stays closed, the grid is detached and the shared list is not opened.
        QVERIFY(!w.qrAvlTMC.Active());
        QVERIFY(!w.dbgTMCLst->DataSource());
        QVERIFY(!shared.Active());
        // The throwing handler is removed before the window is destroyed.
        w.qrAvlTMC.BeforeOpen = nullptr;
    }
};

// QTEST_MAIN creates the application object and runs every private slot, each _data slot feeding
// the slot of the same name.
QTEST_MAIN(TestTMCSel)
#include "tst_tmcsel.moc"
