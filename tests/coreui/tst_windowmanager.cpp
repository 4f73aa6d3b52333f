// What shows only under a window manager, on a virtual display with openbox (run-under-xvfb,
// VLBRK_E2E_WM=openbox) and real X input: the keyboard goes back to the window that had it once
// the busy window hides, and a window put back where it was stored shows its title bar.
#include "core/formsaver.h"
#include "coreui/frm_wait.h"
#include "coreui/widgetlayout.h"
#include "platform/ini/inifile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Types through the X server, as a keyboard does: the keys go to the window that has the focus.
bool typeOnDisplay(const QString& text)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// A main window with a text field that has the keyboard.
struct TypingWindow {
    QMainWindow window;
    QLineEdit* edit = nullptr;
    TypingWindow()
    {
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        edit = new QLineEdit(central);
        edit->setObjectName(QStringLiteral("edTyped"));
        layout->addWidget(edit);
        window.setCentralWidget(central);
        window.resize(500, 300);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    bool ready()
    {
        return QTest::qWaitForWindowActive(&window, 10000) && QApplication::activeWindow() == &window && edit->hasFocus();
    }
};

}  // namespace

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // A window manager frames the windows: what these tests are about.
        QWidget probe;
        probe.resize(200, 100);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(probe.frameGeometry().top() < probe.geometry().top(), 10000);
        InstallWidgetLayoutClasses();
    }

    // The pages that open under the busy window: shown a while, shown and hidden before it
    // appeared on the screen, and several waits one after the other.
    void busyWindowGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QList<int>>("shownMs");  // one wait per item: how long it stays shown
        QTest::newRow("one wait") << QList<int>{600};
        QTest::newRow("a wait gone at once") << QList<int>{0};
        QTest::newRow("waits in a row") << QList<int>{0, 150, 0, 400, 0};
    }
    void busyWindowGivesTheKeyboardBack()
    {
        QFETCH(QList<int>, shownMs);
        TypingWindow w;
        QVERIFY(w.ready());
        TfrmWait wait;
        for (int ms : shownMs) {
            TfrmWait::DoWaitShow(QStringLiteral("Обработка, подождите..."));
            TfrmWait::DoWaitShowNow();
            QTest::qWait(ms);
            TfrmWait::DoWaitHide();
        }
        QVERIFY(!wait.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &w.window, 5000);
        QVERIFY(!wait.isActiveWindow());
        QVERIFY(typeOnDisplay(QStringLiteral("abc")));
        QTRY_COMPARE_WITH_TIMEOUT(w.edit->text(), QStringLiteral("abc"), 5000);
    }

    // As the pages that open under the busy window: a tab clicked with the mouse, the page's
    // work done under the wait, shown at once, with the program painting or not meanwhile.
    void busyWindowAfterAClickGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("painting");
        QTest::newRow("work without painting") << false;
        QTest::newRow("work that paints") << true;
    }
    void busyWindowAfterAClickGivesTheKeyboardBack()
    {
        QFETCH(bool, painting);
        QMainWindow window;
        auto* tabs = new QTabWidget(&window);
        auto* first = new QLineEdit;
        auto* second = new QLineEdit;
        tabs->addTab(first, QStringLiteral("Список"));
        tabs->addTab(second, QStringLiteral("Наличие"));
        window.setCentralWidget(tabs);
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 10000));
        TfrmWait wait;
        int opened = 0;
        connect(tabs, &QTabWidget::currentChanged, &window, [&] {
            TfrmWait::DoWaitShow(QStringLiteral("Обработка, подождите..."));
            TfrmWait::DoWaitShowNow();
            QElapsedTimer work;
            work.start();
            while (work.elapsed() < 200)
                if (painting)
                    TfrmWait::DoWaitText(QStringLiteral("Обработка, подождите..."));
            TfrmWait::DoWaitHide();
            second->setFocus();
            ++opened;
        });
        const QPoint tab = tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(1).center());
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(tab.x()), QString::number(tab.y()),
                                                  QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(xdotool.waitForFinished(10000));
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 5000);
        QVERIFY(typeOnDisplay(QStringLiteral("abc")));
        QTRY_COMPARE_WITH_TIMEOUT(second->text(), QStringLiteral("abc"), 5000);
    }

    // A position stored by a session without a window manager (the inside at the screen's top
    // left corner) puts the window's frame there: its title bar on the screen.
    void restoredWindowShowsItsTitleBar_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::newRow("the top left corner") << QPoint(0, 0);
        QTest::newRow("above the screen") << QPoint(40, -30);
    }
    void restoredWindowShowsItsTitleBar()
    {
        QFETCH(QPoint, stored);
        const TClassPropIniInfos infos{DefaultClassPropIniInfo(QStringLiteral("TForm"))};
        IniFile ini;
        const QString section = QStringLiteral("MainWindow");
        {
            QMainWindow before;
            before.resize(600, 400);
            SaveLayout(&before, &ini, section, infos, QStringLiteral("frm"));
        }
        ini.writeString(section, QStringLiteral("frm-PsX"), QString::number(stored.x()));
        ini.writeString(section, QStringLiteral("frm-PsY"), QString::number(stored.y()));

        QMainWindow window;
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().top() < window.geometry().top(), 10000);
        RestoreLayout(&window, &ini, section, infos, QStringLiteral("frm"));
        const QRect screen = window.screen()->availableGeometry();
        // The window manager has placed it when its inside stands below a title bar on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().top() >= screen.top() && window.geometry().top() > screen.top() &&
                                     window.frameGeometry().left() >= screen.left(),
                                 5000);
        QCOMPARE(window.size(), QSize(600, 400));
        // Stored again, it comes back to the same place.
        const QPoint framePlace = window.frameGeometry().topLeft();
        SaveLayout(&window, &ini, section, infos, QStringLiteral("frm"));
        QCOMPARE(ini.readString(section, QStringLiteral("frm-PsX")).toInt(), framePlace.x());
        QCOMPARE(ini.readString(section, QStringLiteral("frm-PsY")).toInt(), framePlace.y());
    }
};

QTEST_MAIN(TestWindowManager)
#include "tst_windowmanager.moc"
