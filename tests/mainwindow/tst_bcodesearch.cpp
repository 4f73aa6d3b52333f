// The barcode search driven by keys as a scanner and its user would: codes found and not found,
// the countdown that confirms by itself, F10 with and without a call-back, a query reopened only
// for a new key, the ways of closing, and field and caption lists that differ in count.
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/translation.h"
#include "coreui/potranslator.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "platform/db/database.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
const QString GoodsName = QStringLiteral("Кабель USB");
const QString GoodsCode = QStringLiteral("1000000012309");  // goods 123 in EAN-13
const QStringList FiveFields{"TMCArt", "TMCNm", "Avl", "Prc", "PrcIn"};
const QStringList FiveCaptions{"Артикул", "Наименование", "Наличие", "Цена", "Цена вх."};

// Goods 1 and 123 with their availability on warehouse 7.
struct GoodsDb {
    // The folder is declared before the database, so the database is destroyed first and its file
    // is closed before the temporary folder is removed.
    QTemporaryDir dir;
    db::Database db;
    GoodsDb()
    {
        // The database file lives inside the temporary folder, so every fixture starts from an
        // empty database of its own.
        db.create(dir.filePath(QStringLiteral("vlbrk.mdb")), "test-key");
        db.exec(QStringLiteral("CREATE TABLE TMC (TMCID INTEGER PRIMARY KEY AUTOINCREMENT, TMCArt TEXT, TMCNm TEXT, Prc CURRENCY,"
                               "  PrcIn CURRENCY);"
                               "CREATE TABLE Avl (TMC INTEGER, Sth INTEGER, Qnt REAL);"
                               "INSERT INTO TMC VALUES (1, 'A-1', 'Винт', 1, 0.5);"));
        // The goods name is put into the SQL text with arg instead of being bound; it holds no
        // quote, so the literal stays valid.
        db.exec(QStringLiteral("INSERT INTO TMC VALUES (123, 'K-123', '%1', 250, 120);").arg(GoodsName));
        // Goods 123 stands only on warehouse 7, with 4 available, so a search for warehouse 8 gets
        // a null quantity from the LEFT JOIN and an empty cell.
        db.exec(QStringLiteral("INSERT INTO Avl VALUES (123, 7, 4), (1, 7, 100);"));
    }
};

// Keys typed into a widget, one by one, as a scanner sends them.
void scan(QWidget* widget, const QString& code)
{
    // The codes hold digits only, so each character maps to one Latin-1 key, sent one press at a
    // time.
    for (const QChar c : code)
        QTest::keyClick(widget, c.toLatin1());
}

// The not-found look is a red background under white text; any other pair of colours counts as the
// normal look.
bool isNotFoundRed(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base) == QColor(Qt::red) && box->palette().color(QPalette::Text) == QColor(Qt::white);
}

// Column 1 of each row holds the value and column 0 holds the caption, so this reads the values
// top to bottom, one row per field.
QStringList shownValues(const QTableWidget* grid)
{
    QStringList values;
    for (int row = 0; row < grid->rowCount(); ++row)
        values << grid->item(row, 1)->text();
    return values;
}

// The countdown label's text with n seconds left, as it reads after a find and after each tick.
QString countdownText(int n) { return QStringLiteral("Auto [OK] - %1").arg(n); }
}  // namespace

// Each test gets a fresh database, query, table and window from init, and cleanup destroys them in
// reverse order, so the window never outlives the datasets it was shown over.
class TestBCodeSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<GoodsDb> data;
    // The goods query filtered by goods key and warehouse; its AfterOpen hook counts opens, so
    // tests can tell a reopen from a reuse.
    std::unique_ptr<TQuery> qrAvlTMC;
    // The table serves the overload of ShowBCodeSearch that takes no warehouse.
    std::unique_ptr<TTable> tbTMC;
    std::unique_ptr<TfrmBCode> w;
    int opens = 0;

    // The steps run inside the open window; a window a failed step left open is closed.
    void whileOpen(const std::function<void()>& steps)
    {
        // With the window as context, the single shot fires only once the event loop runs, which
        // is inside ShowBCodeSearch's modal loop, so the steps see the window already shown.
        QTimer::singleShot(0, w.get(), [this, steps] {
            QVERIFY(w->isVisible());
            steps();
            // A failed check inside steps returns only from steps, so this reject still ends the
            // modal loop and the test fails instead of hanging.
            if (w->isVisible())
                w->reject();
        });
    }
    // Stopped means both that the timer is halted and that the label is hidden; either one alone
    // does not pass.
    bool countdownStopped() const { return !w->tmrOK->isActive() && !w->lbOKTmr->isVisible(); }
    // A code scanned into the box and searched with F11.
    void scanAndFind(const QString& code)
    {
        scan(w->edFndC, code);
        QTest::keyClick(w->edFndC, Qt::Key_F11);
    }
    // The window runs modally over the goods query and returns the confirmed goods key, or 0.
    // Warehouse 7 is where the goods stand. The 3 is where the countdown starts, as the label text
    // shows after a find.
    int searchQuery(const TfrmBCode::TBCodeCallback& callback = {}, int warehouse = 7)
    {
        return w->ShowBCodeSearch(*qrAvlTMC, QStringLiteral("[pTMCID]"), QStringLiteral("[pSthID]"), warehouse,
                                  QStringLiteral("TMCID"), FiveFields, FiveCaptions, 3, callback);
    }

private slots:
    // Cfg is global and one data row switches it to Code 39, so EAN-13 is set again here before
    // the next test.
    void init()
    {
        data = std::make_unique<GoodsDb>();
        qrAvlTMC = std::make_unique<TQuery>(&data->db, QStringLiteral("qrAvlTMC"));
        qrAvlTMC->SetSQL(QStringLiteral("SELECT TMC.TMCID, TMCArt, TMCNm, Avl.Qnt AS Avl, Prc, PrcIn FROM TMC\n"
                                        "LEFT JOIN Avl ON Avl.TMC = TMC.TMCID AND Avl.Sth = :pSthID\n"
                                        "WHERE TMC.TMCID = :pTMCID"));
        opens = 0;
        qrAvlTMC->AfterOpen = [this](TDataSet&) { ++opens; };
        tbTMC = std::make_unique<TTable>(&data->db, QStringLiteral("TMC"), QStringLiteral("tbTMC"));
        tbTMC->Open();
        Cfg().rgBarCode = BCodeFormatEAN13;
        w = std::make_unique<TfrmBCode>();
    }
    void cleanup()
    {
        w.reset();
        tbTMC.reset();
        qrAvlTMC.reset();
        data.reset();
    }

    // Both rows code goods 123, so the same expected values hold whichever format the window
    // reads.
    void foundCodeCountsDownAndConfirms_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("code");
        QTest::newRow("EAN-13") << BCodeFormatEAN13 << "1000000012309";
        QTest::newRow("Code 39") << BCodeFormatCode39 << "100000001230";
    }
    void foundCodeCountsDownAndConfirms()
    {
        QFETCH(int, format);
        QFETCH(QString, code);
        // The format is set before the window opens, so the scanned code is read in it.
        Cfg().rgBarCode = format;
        whileOpen([&] {
            QCOMPARE(w->edFndC->text(), QString());
            QVERIFY(!w->btOk->isEnabled());
            // Before any find, every value cell shows "-".
            QCOMPARE(shownValues(w->sgInfo), QStringList(5, QStringLiteral("-")));
            QCOMPARE(w->sgInfo->item(1, 0)->text(), QStringLiteral("Наименование"));
            scanAndFind(code);
            // The prices are compared through the query's own DisplayText, so the check does not
            // depend on how currency is formatted.
            QCOMPARE(shownValues(w->sgInfo), (QStringList{"K-123", GoodsName, "4", qrAvlTMC->FieldByName("Prc").DisplayText(),
                                                          qrAvlTMC->FieldByName("PrcIn").DisplayText()}));
            QVERIFY(w->btOk->isEnabled());
            QVERIFY(!isNotFoundRed(w->edFndC));
            QVERIFY(w->lbOKTmr->isVisible());
            QCOMPARE(w->lbOKTmr->text(), countdownText(3));
            QVERIFY(w->tmrOK->isActive());
            QCOMPARE(w->tmrOK->interval(), 1000);
            // The ticks of the timer, one a second.
            w->tmrOKTimer();
            QCOMPARE(w->lbOKTmr->text(), countdownText(2));
            w->tmrOKTimer();
            QCOMPARE(w->lbOKTmr->text(), countdownText(1));
            QVERIFY(w->isVisible());
            w->tmrOKTimer();
            QVERIFY(!w->isVisible());
        });
        QCOMPARE(searchQuery(), 123);
    }

    void countdownRunsOnItsTimer()
    {
        // Here the real timer runs. If the countdown never confirms, this guard rejects after ten
        // seconds, the call returns 0 and the compare fails.
        QTimer::singleShot(10000, w.get(), [this] { w->reject(); });  // a stuck countdown fails, not hangs
        QTimer::singleShot(0, w.get(), [this] { scanAndFind(GoodsCode); });
        // The table overload with two fields and a countdown of 1, so a single tick of the timer
        // confirms.
        QCOMPARE(w->ShowBCodeSearch(*tbTMC, QStringLiteral("TMCID"), {"TMCArt", "TMCNm"}, {"Артикул", "Наименование"}, 1, {}),
                 123);
    }

    void notFoundTurnsTheBoxRed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");  // the box's status text
        const QString otherKind = QStringLiteral("Это код устройства или ремонта, а не товара.");
        const QString noGoods = QStringLiteral("Товар с таким кодом не найден.");
        QTest::newRow("device code of goods key 1") << "0000000000185" << otherKind;
        // MakeBCode builds a code with a valid check character but the repair prefix, so the
        // window rejects it on kind, not on reading.
        QTest::newRow("repair code") << MakeBCode(123, BCodeFormatEAN13, BCodePrefixRepair) << otherKind;
        QTest::newRow("wrong check character")
            << "1000000012319" << QStringLiteral("Неверная контрольная цифра: код считан с ошибкой.");
        // Key 124 is not in TMC, so the code reads correctly but finds no goods.
        QTest::newRow("goods not in the table") << MakeBCode(124, BCodeFormatEAN13, BCodePrefixGoods) << noGoods;
        // An empty box gets the same answer as goods that are not found.
        QTest::newRow("empty box") << "" << noGoods;
    }
    void notFoundTurnsTheBoxRed()
    {
        QFETCH(QString, code);
        QFETCH(QString, reason);
        whileOpen([&] {
            scanAndFind(code);
            QVERIFY(isNotFoundRed(w->edFndC));
            QCOMPARE(w->edFndC->statusTip(), reason);
            QCOMPARE(w->edFndC->toolTip(), reason);
            QVERIFY(!w->btOk->isEnabled());
            QVERIFY(countdownStopped());
            QCOMPARE(shownValues(w->sgInfo), QStringList(5, QStringLiteral("-")));
            // Enter with nothing found keeps the window, the code selected for the next scan.
            QTest::keyClick(w->edFndC, Qt::Key_Return);
            QVERIFY(w->isVisible());
            // The whole code stays selected, so the next scan replaces it instead of adding to it.
            QCOMPARE(w->edFndC->selectedText(), code);
            // Typing restores the colours and says nothing more.
            QTest::keyClick(w->edFndC, '1');
            QVERIFY(!isNotFoundRed(w->edFndC));
            QVERIFY(w->edFndC->statusTip().isEmpty());
            w->close();
        });
        // The window was closed without OK, so the result is 0.
        QCOMPARE(searchQuery(), 0);
    }

    // A scanner sends the code and Enter at once: Enter searches the code not searched yet, and
    // the next Enter confirms what was found.
    void scannerCodeAndEnterFinds()
    {
        whileOpen([&] {
            scan(w->edFndC, GoodsCode);
            // This Enter searches, because the scanned code has not been searched yet; the window
            // stays open.
            QTest::keyClick(w->edFndC, Qt::Key_Return);
            QVERIFY(w->isVisible());
            QVERIFY(w->btOk->isEnabled());
            QVERIFY(!isNotFoundRed(w->edFndC));
            QCOMPARE(shownValues(w->sgInfo).at(1), GoodsName);
            // This second Enter confirms what was found.
            QTest::keyClick(w->edFndC, Qt::Key_Return);
        });
        QCOMPARE(searchQuery(), 123);
    }

    void editingAfterFoundStartsAgain()
    {
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QVERIFY(w->btOk->isEnabled());
            // Any edit after a find throws the result away: OK is disabled again and the countdown
            // stops.
            QTest::keyClick(w->edFndC, Qt::Key_Backspace);
            QVERIFY(!w->btOk->isEnabled());
            QVERIFY(countdownStopped());
            QCOMPARE(shownValues(w->sgInfo), QStringList(5, QStringLiteral("-")));
            // Enter with nothing found does not confirm, so the window stays open.
            QTest::keyClick(w->edFndC, Qt::Key_Return);
            QVERIFY(w->isVisible());
            w->reject();
        });
        QCOMPARE(searchQuery(), 0);
    }

    void closingWithoutOkGivesZero_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Esc in the box") << 0;
        QTest::newRow("Esc on a button") << 1;
        QTest::newRow("Cancel clicked") << 2;
        QTest::newRow("window closed") << 3;
    }
    void closingWithoutOkGivesZero()
    {
        QFETCH(int, way);
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QVERIFY(w->btOk->isEnabled());
            switch (way) {
            case 0:
                QTest::keyClick(w->edFndC, Qt::Key_Escape);
                break;
            case 1:
                QTest::keyClick(w->btFnd, Qt::Key_Escape);
                break;
            case 2:
                QTest::mouseClick(w->btCancel, Qt::LeftButton);
                break;
            default:
                w->close();
                break;
            }
            QVERIFY(!w->isVisible());
            // The timer is stopped as well, so no late tick can confirm after the window has
            // closed.
            QVERIFY(!w->tmrOK->isActive());
        });
        QCOMPARE(searchQuery(), 0);
    }

    void keysOfTheWindowOnItsButtons()
    {
        whileOpen([&] {
            scan(w->edFndC, GoodsCode);
            QTest::keyClick(w->btCancel, Qt::Key_F11);  // the window searches, the button ignores
            QVERIFY(w->btOk->isEnabled());
            QTest::keyClick(w->btCancel, Qt::Key_Return);  // OK, not the focused Cancel
        });
        QCOMPARE(searchQuery(), 123);
    }

    void clickOnTheCountdownStopsIt()
    {
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QVERIFY(w->tmrOK->isActive());
            // A click on the countdown label stops it, but what was found stays, and OK is still
            // enabled.
            QTest::mouseClick(w->lbOKTmr, Qt::LeftButton);
            QVERIFY(countdownStopped());
            QVERIFY(w->btOk->isEnabled());
            // The keypad Enter confirms just as Return does.
            QTest::keyClick(w->edFndC, Qt::Key_Enter);
        });
        QCOMPARE(searchQuery(), 123);
    }

    void f10HandsOverAndStaysOpen()
    {
        int calls = 0;
        // The call-back must see the query standing on the found goods when F10 hands them over.
        const auto addGoods = [&] {
            ++calls;
            QCOMPARE(qrAvlTMC->FieldByName("TMCID").AsInteger(), 123);
            // What the caller's adding does to the goods: one less available.
            data->db.exec(QStringLiteral("UPDATE Avl SET Qnt = Qnt - 1 WHERE TMC = 123 AND Sth = 7"));
        };
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QCOMPARE(qrAvlTMC->FieldByName("Avl").AsInteger(), 4);
            // F10 calls the call-back once, stops the countdown and reads the row again: 4 becomes
            // 3 without the open counter moving.
            QTest::keyClick(w->edFndC, Qt::Key_F10);
            QCOMPARE(calls, 1);
            QVERIFY(w->isVisible());
            QVERIFY(countdownStopped());
            QCOMPARE(qrAvlTMC->FieldByName("Avl").AsInteger(), 3);  // the row read again
            QCOMPARE(opens, 1);
            QCOMPARE(w->edFndC->selectedText(), GoodsCode);
            // The next scan of the same code shows what is left.
            scanAndFind(GoodsCode);
            // A second scan of the same key reuses the open query and shows the 3 that is left.
            QCOMPARE(w->sgInfo->item(2, 1)->text(), QStringLiteral("3"));
            QCOMPARE(opens, 1);
            // Nothing found: F10 hands nothing over.
            scanAndFind(QStringLiteral("1000000012319"));
            QTest::keyClick(w->edFndC, Qt::Key_F10);
            QCOMPARE(calls, 1);
            QTest::keyClick(w->edFndC, Qt::Key_Escape);
        });
        // Escape ended the window, so the result is 0 even though goods were handed over through
        // F10.
        QCOMPARE(searchQuery(addGoods), 0);
        QCOMPARE(calls, 1);
    }

    void f10WithoutCallbackOnlyStopsTheCountdown()
    {
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QTest::keyClick(w->edFndC, Qt::Key_F10);
            QVERIFY(w->isVisible());
            QVERIFY(countdownStopped());
            QVERIFY(w->btOk->isEnabled());
            QTest::keyClick(w->edFndC, Qt::Key_Return);
        });
        QCOMPARE(searchQuery(), 123);
    }

    void queryReopensOnlyForNewParameters()
    {
        whileOpen([&] {
            scanAndFind(GoodsCode);
            // Opens trace: first find gives 1; the same key searched twice more stays at 1; a
            // different key gives 2; back to key 123 gives 3.
            QCOMPARE(opens, 1);
            QCOMPARE(qrAvlTMC->ParamByName("pSthID").Value.toInt(), 7);
            scanAndFind(GoodsCode);
            QTest::keyClick(w->edFndC, Qt::Key_F11);
            QCOMPARE(opens, 1);
            scan(w->edFndC, QStringLiteral("0000000000185"));  // key 0 asked for
            QTest::keyClick(w->edFndC, Qt::Key_F11);
            QCOMPARE(opens, 2);
            scanAndFind(GoodsCode);
            QCOMPARE(opens, 3);
            QTest::keyClick(w->edFndC, Qt::Key_Return);
        });
        QCOMPARE(searchQuery(), 123);
        // Another warehouse: the same key is read again.
        whileOpen([&] {
            scanAndFind(GoodsCode);
            QCOMPARE(opens, 4);
            QCOMPARE(w->sgInfo->item(2, 1)->text(), QString());  // nothing on warehouse 8
            QTest::keyClick(w->edFndC, Qt::Key_Return);
        });
        QCOMPARE(searchQuery({}, 8), 123);
    }

    void countsThatDifferShowNothing()
    {
        int shows = 0;
        // Counts Show events on the window and returns false, so the events still reach the
        // window.
        struct ShowCounter : QObject {
            int& shows;
            explicit ShowCounter(int& s) : shows(s) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Show)
                    ++shows;
                return false;
            }
        } counter(shows);
        w->installEventFilter(&counter);
        QTimer::singleShot(0, w.get(), [this] { w->reject(); });  // in case the window did open
        // Four captions for five fields: the call returns 0 without showing the window.
        QCOMPARE(w->ShowBCodeSearch(*qrAvlTMC, QStringLiteral("[pTMCID]"), QStringLiteral("[pSthID]"), 7, QStringLiteral("TMCID"),
                                    FiveFields, FiveCaptions.mid(0, 4), 3, {}),
                 0);
        // One field with two captions is refused in the same way through the table overload.
        QCOMPARE(w->ShowBCodeSearch(*tbTMC, QStringLiteral("TMCID"), {"TMCArt"}, {"Артикул", "Наименование"}, 1, {}), 0);
        QCoreApplication::processEvents();
        QCOMPARE(shows, 0);
        // The query is never opened when the lists differ in count.
        QVERIFY(!qrAvlTMC->Active());
        w->removeEventFilter(&counter);
    }

    void englishWindow()
    {
        bool readable = false;
        // readable reports whether the English catalogue could be loaded from its resource.
        auto catalogue =
            std::make_unique<PoCatalog>(PoCatalog::fromFile(QString::fromLatin1(EnglishCatalogueResource), &readable));
        QVERIFY(readable);
        TPoTranslator::install(std::make_unique<TPoTranslator>(std::move(catalogue)));
        TfrmBCode english;
        english.ensurePolished();
        // The translator is removed before the checks, so the English texts must already be in
        // place once the window is polished.
        TPoTranslator::uninstall();
        QCOMPARE(english.windowTitle(), QStringLiteral("Find barcode"));
        QCOMPARE(english.btFnd->text(), QStringLiteral("Find code (F11)"));
        QCOMPARE(english.btOk->text(), QStringLiteral("OK (Enter)"));
        QCOMPARE(english.btCancel->text(), QStringLiteral("Cancel (Esc)"));
        QCOMPARE(english.edFndC->accessibleName(), QStringLiteral("Barcode"));
        QCOMPARE(english.sgInfo->accessibleName(), QStringLiteral("Goods details"));
    }
};

QTEST_MAIN(TestBCodeSearch)
#include "tst_bcodesearch.moc"
