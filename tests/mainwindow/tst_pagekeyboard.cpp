// The keyboard on the main window's pages: a page shown by its key, its tab or a button of
// another page has its list (or its own first field) ready for the keys, without a click on it
// first; back on the repair list after a card, PageDown and Ctrl+End move the list's row.
#include "mainwindowfixture.h"

#include "controls/wudlodbgrid.h"
#include "mainwindow/card/repaircard.h"

#include <QPushButton>
#include <QTabBar>

class TestPageKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }

    // A key as the keyboard sends it: to the control that has the focus, or to the window when
    // none has.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : static_cast<QWidget*>(&w()), Qt::Key(key), modifiers);
    }
    void clickTab(const QString& page)
    {
        QTabBar* tabs = w().pcMain->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w().pcMain->indexOf(w().Page(page))).center());
    }
    static QString focusName()
    {
        const QWidget* focused = QApplication::focusWidget();
        return focused ? QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char(' ') + focused->objectName()
                       : QStringLiteral("none");
    }
    // The focus lies on the control or inside it (a lookup's own text field).
    static bool focusIn(const QWidget* control)
    {
        const QWidget* focused = QApplication::focusWidget();
        return focused && (focused == control || control->isAncestorOf(focused));
    }
    int currentRow() { return list().dbgDvc->currentIndex().row(); }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QTRY_VERIFY(w().isActiveWindow());
    }
    void cleanup() { f.reset(); }

    // After the login the list is shown with the keyboard in its grid.
    void listHasTheKeyboardAtTheStart()
    {
        QVERIFY2(focusIn(list().dbgDvc), qPrintable(focusName()));
        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(currentRow(), list().dbgDvc->model()->rowCount() - 1);
    }

    // However the list was left and shown again, its grid has the keyboard: Ctrl+End, Ctrl+Home
    // and PageDown move its current row at once.
    void listHasTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Enter on a row, OK on the card") << "ok";
        QTest::newRow("Enter on a row, Cancel on the card") << "cancel";
        QTest::newRow("Enter on a row, Ctrl+1") << "enter ctrl1";
        QTest::newRow("Ctrl+2, Ctrl+1") << "ctrl2 ctrl1";
        QTest::newRow("Ctrl+2, the list's tab") << "ctrl2 tab";
        QTest::newRow("Ctrl+3, Ctrl+1") << "ctrl3 ctrl1";
        QTest::newRow("Ctrl+4, the list's tab") << "ctrl4 tab";
    }
    void listHasTheKeyboardBack()
    {
        QFETCH(QString, way);
        TwudloDBGrid* grid = list().dbgDvc;
        const int last = grid->model()->rowCount() - 1;
        QVERIFY(last > 1);
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentRow(), 0);

        const QStringList steps = way.split(QLatin1Char(' '));
        for (const QString& step : steps) {
            if (step == QLatin1String("ok") || step == QLatin1String("cancel") || step == QLatin1String("enter")) {
                press(Qt::Key_Return);
                QCOMPARE(w().ActivePage(), w().Page(QStringLiteral("tsDvc")));
                if (step != QLatin1String("enter"))
                    QTest::mouseClick(step == QLatin1String("ok") ? f->card().btOk : f->card().btCancel, Qt::LeftButton);
            } else if (step.startsWith(QLatin1String("ctrl"))) {
                press(Qt::Key_0 + step.mid(4).toInt(), Qt::ControlModifier);
            } else if (step == QLatin1String("tab")) {
                clickTab(QStringLiteral("tsDvcLst"));
            }
        }
        QCOMPARE(w().ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY2(focusIn(grid), qPrintable(focusName()));
        press(Qt::Key_PageDown);
        QVERIFY2(currentRow() > 0, qPrintable(focusName()));
        press(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentRow(), 0);
        press(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(currentRow(), last);
    }

    // Every other page, shown by its key or its tab from the list, has the keyboard in its list
    // (the goods photos in the goods chosen, the card in its first field).
    void pageShownHasTheKeyboard_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        const struct {
            const char *page, *control;
            int key;
        } pages[] = {
            {"tsDvc", "deDt", Qt::Key_2}, {"tsTMC", "dbgTMCDocLst", Qt::Key_3}, {"tsNtf", "dbgNtfAll", Qt::Key_4},
            {"tsCsh", "dbgCshAll", 0},    {"tsAvlTMC", "dbgAvlTMC", 0},         {"tsTMCFoto", "lcbTMCFotoTMC", 0},
            {"tsOrd", "dbgOrdLst", 0},    {"tsShop", "dbgShopAvl", 0},
        };
        for (const auto& p : pages) {
            if (p.key)
                QTest::addRow("%s by Ctrl+%c", p.page, char('0' + p.key - Qt::Key_0))
                    << QString::fromLatin1(p.page) << QString::fromLatin1(p.control) << p.key;
            QTest::addRow("%s by its tab", p.page) << QString::fromLatin1(p.page) << QString::fromLatin1(p.control) << 0;
        }
    }
    void pageShownHasTheKeyboard()
    {
        QFETCH(QString, page);
        QFETCH(QString, control);
        QFETCH(int, key);
        list().dbgDvc->setFocus();
        QTRY_VERIFY(list().dbgDvc->hasFocus());
        if (key)
            press(key, Qt::ControlModifier);
        else
            clickTab(page);
        QCOMPARE(w().ActivePage(), w().Page(page));
        const QWidget* main = w().Page(page)->findChild<QWidget*>(control);
        QVERIFY(main);
        QVERIFY2(focusIn(main), qPrintable(focusName()));
        // And back on the list by its key, its grid has it again.
        press(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w().ActivePage(), w().Page(QStringLiteral("tsDvcLst")));
        QVERIFY2(focusIn(list().dbgDvc), qPrintable(focusName()));
    }
};

QTEST_MAIN(TestPageKeyboard)
#include "tst_pagekeyboard.moc"
