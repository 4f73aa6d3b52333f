// TwudloPageControl: every page change asks OnChanging with its target and source.
#include "controls/wudlopagecontrol.h"
#include "widgetwait.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// One entry per call of OnChanging: the page index that is still current while asking, plus
// TargetPageIndex and PageChangeSource as the control holds them at that moment.
struct Asked {
    int current;
    int target;
    int source;
};
}  // namespace

class TestPageControl : public QObject {
    Q_OBJECT

private:
    // The window is the parent of the control, its pages and the edit, so deleting it in cleanup
    // removes them all and the next test starts on a fresh control.
    QWidget* m_window = nullptr;
    TwudloPageControl* m_pc = nullptr;
    QLineEdit* m_edit = nullptr;
    // OnChanging appends here and answers with m_allow. OnChange increments m_changes. Tests count
    // entries to prove how many times the control asked.
    QList<Asked> m_asked;
    bool m_allow = true;
    int m_changes = 0;

    // Keys, wheel events and clicks are all sent to the control's tab bar, found among its
    // children.
    QTabBar* bar() const { return m_pc->findChild<QTabBar*>(); }
    // Clicks the center of the tab's rectangle, so the bar must already be laid out and shown.
    void clickTab(int index) { QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->tabRect(index).center()); }

private slots:
    // Runs before every test function and every data row. It builds four pages whose mnemonics are
    // L, C, S and M, with object names such as "tsList". Only the List page (index 0) gets the
    // line edit used for Ctrl+Tab from inside a page.
    void init()
    {
        m_window = new QWidget;
        auto* layout = new QVBoxLayout(m_window);
        m_pc = new TwudloPageControl(m_window);
        m_pc->setObjectName("pcMain");
        const QStringList captions{"&List", "&Card", "&Store", "&Money"};
        for (const QString& caption : captions) {
            auto* page = new QWidget;
            page->setObjectName("ts" + QString(caption).remove('&'));
            auto* pageLayout = new QVBoxLayout(page);
            if (caption == "&List") {
                m_edit = new QLineEdit(page);
                pageLayout->addWidget(m_edit);
            }
            m_pc->addTab(page, caption);
        }
        layout->addWidget(m_pc);
        m_asked.clear();
        m_allow = true;
        m_changes = 0;
        // Installed after the pages are added and the counters are reset. Every test reads what
        // was asked from this handler.
        m_pc->OnChanging = [this](TwudloPageControl& pc, bool& allow) {
            m_asked.append({pc.GetPageIndex(), pc.TargetPageIndex, pc.PageChangeSource});
            allow = m_allow;
        };
        m_pc->OnChange = [this](TwudloPageControl&) { ++m_changes; };
        m_window->resize(500, 300);
        QVERIFY(ShowAndWait(m_window, true));
    }
    // Deletes the whole widget tree built in init. Clearing the pointer leaves nothing dangling
    // between tests.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    // Each row names a way to change page, the page to start on, the page that must be asked for,
    // and the PageChangeSource expected. Wrapping is covered: Ctrl+Shift+Tab on page 0 asks for 3,
    // and Ctrl+Tab on 3 asks for 0.
    void refusedChangeKeepsPageAndSeesSource_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("source");
        QTest::newRow("click") << "click" << 0 << 2 << int(pcsMouse);
        QTest::newRow("wheel down") << "wheelDown" << 1 << 2 << int(pcsMouse);
        QTest::newRow("wheel up") << "wheelUp" << 1 << 0 << int(pcsMouse);
        QTest::newRow("ctrl+tab") << "ctrlTab" << 1 << 2 << int(pcsKeyboard);
        QTest::newRow("ctrl+tab from a page's edit") << "ctrlTabInEdit" << 0 << 1 << int(pcsKeyboard);
        QTest::newRow("ctrl+shift+tab on first wraps") << "ctrlShiftTab" << 0 << 3 << int(pcsKeyboard);
        QTest::newRow("ctrl+tab on last wraps") << "ctrlTab" << 3 << 0 << int(pcsKeyboard);
        QTest::newRow("right arrow") << "right" << 1 << 2 << int(pcsKeyboard);
        QTest::newRow("left arrow") << "left" << 1 << 0 << int(pcsKeyboard);
        QTest::newRow("alt+letter") << "altS" << 0 << 2 << int(pcsKeyboard);
        QTest::newRow("SetPageIndex") << "setIndex" << 0 << 3 << int(pcsProgram);
        QTest::newRow("SetActivePage") << "setPage" << 0 << 1 << int(pcsProgram);
        QTest::newRow("setCurrentIndex on the class") << "setCurrentIndex" << 2 << 0 << int(pcsProgram);
    }
    void refusedChangeKeepsPageAndSeesSource()
    {
        QFETCH(QString, way);
        QFETCH(int, start);
        QFETCH(int, target);
        QFETCH(int, source);

        // Each row runs twice from the same start, refused first and then allowed. While moving to
        // the start page m_allow is true so that move is not refused, and the counters are cleared
        // only after it, so they hold just the change under test.
        for (bool allow : {false, true}) {
            m_allow = true;
            m_pc->SetPageIndex(start);
            QCOMPARE(m_pc->GetPageIndex(), start);
            m_asked.clear();
            m_changes = 0;
            m_allow = allow;

            if (way == "click") {
                clickTab(target);
            } else if (way == "wheelDown" || way == "wheelUp") {
                // The wheel is turned over the start tab. An angleDelta of -120 (one notch down)
                // must ask for the next page, and +120 for the previous one.
                const QPoint pos = bar()->tabRect(start).center();
                QWheelEvent wheel(pos, bar()->mapToGlobal(pos), QPoint(), QPoint(0, way == "wheelDown" ? -120 : 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(bar(), &wheel);
            } else if (way == "ctrlTab" || way == "ctrlShiftTab" || way == "right" || way == "left") {
                // Keyboard rows put the focus on the bar first, as a user tabbing onto it would.
                bar()->setFocus();
                if (way == "ctrlTab")
                    QTest::keyClick(bar(), Qt::Key_Tab, Qt::ControlModifier);
                else if (way == "ctrlShiftTab")
                    QTest::keyClick(bar(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                else
                    QTest::keyClick(bar(), way == "right" ? Qt::Key_Right : Qt::Key_Left);
            } else if (way == "ctrlTabInEdit") {
                m_edit->setFocus();
                // Ctrl+Tab pressed in the List page's edit must still reach the control and ask
                // for page 1.
                QTest::keyClick(m_edit, Qt::Key_Tab, Qt::ControlModifier);
            } else if (way == "altS") {
                // Alt+S is sent to the window, not the bar, and must ask for "&Store" at index 2.
                QTest::keyClick(m_window, Qt::Key_S, Qt::AltModifier);
            } else if (way == "setIndex") {
                m_pc->SetPageIndex(target);
            } else if (way == "setPage") {
                m_pc->SetActivePage(m_pc->widget(target));
            } else if (way == "setCurrentIndex") {
                // QTabWidget's own setCurrentIndex must also be asked, with pcsProgram, like the
                // control's own methods.
                m_pc->setCurrentIndex(target);
            }

            // Whether refused or allowed, a single change asks exactly once, and OnChange fires
            // only when the change happens.
            QCOMPARE(m_asked.size(), 1);
            QCOMPARE(m_asked[0].current, start);  // still the old page while asking
            QCOMPARE(m_asked[0].target, target);
            QCOMPARE(m_asked[0].source, source);
            QCOMPARE(m_pc->GetPageIndex(), allow ? target : start);
            QCOMPARE(m_changes, allow ? 1 : 0);
            QCOMPARE(m_pc->PageChangeSource, int(pcsMouse));  // back to 0 afterwards
            QCOMPARE(m_pc->TargetPageIndex, target);  // not reset
        }
    }

    // Making the current page active again records it as the target but asks nothing, and the page
    // stays. TargetPageIndex is set to -1 first so that a value of 2 afterwards proves
    // SetActivePage wrote it.
    void settingTheCurrentPageSetsTargetOnly()
    {
        m_pc->SetPageIndex(2);
        m_asked.clear();
        m_pc->TargetPageIndex = -1;
        m_pc->SetActivePage(m_pc->widget(2));
        QCOMPARE(m_pc->TargetPageIndex, 2);
        QCOMPARE(m_asked.size(), 0);
        QCOMPARE(m_pc->GetPageIndex(), 2);
    }

    // The arrows stop at the ends instead of wrapping. Down does nothing while the tabs are on
    // top.
    void arrowsDoNotWrapAndPassOn_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::newRow("right on last") << 3 << int(Qt::Key_Right);
        QTest::newRow("left on first") << 0 << int(Qt::Key_Left);
        QTest::newRow("down with tabs on top") << 1 << int(Qt::Key_Down);
    }
    void arrowsDoNotWrapAndPassOn()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        m_pc->SetPageIndex(start);
        m_asked.clear();
        bar()->setFocus();
        // Sent with sendEvent instead of QTest::keyClick so the accepted flag can be read
        // afterwards.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(bar(), &press);
        QVERIFY(!press.isAccepted());  // passed on to the parent
        QCOMPARE(m_asked.size(), 0);
        QCOMPARE(m_pc->GetPageIndex(), start);
        QCOMPARE(m_pc->TargetPageIndex, -1);
    }

    // With tabs on the West side, Down and Up change page, and Right does nothing. That gives two
    // asks for the two moves.
    void tabsOnTheLeftUseUpAndDown()
    {
        m_pc->setTabPosition(QTabWidget::West);
        m_pc->SetPageIndex(1);
        m_asked.clear();
        bar()->setFocus();
        QTest::keyClick(bar(), Qt::Key_Down);
        QCOMPARE(m_pc->GetPageIndex(), 2);
        QTest::keyClick(bar(), Qt::Key_Up);
        QCOMPARE(m_pc->GetPageIndex(), 1);
        QTest::keyClick(bar(), Qt::Key_Right);
        QCOMPARE(m_pc->GetPageIndex(), 1);
        QCOMPARE(m_asked.size(), 2);
    }

    // A plain letter on the bar is accepted, so it goes no further. It does not act as the Card
    // tab's mnemonic.
    void lettersOnTheTabsAreSwallowed()
    {
        bar()->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
        QApplication::sendEvent(bar(), &press);
        QVERIFY(press.isAccepted());
        QCOMPARE(m_pc->GetPageIndex(), 0);
        QCOMPARE(m_asked.size(), 0);
    }

    // Options are replaced by this call, so nboKeyboardTabSwitch is now off and Ctrl+Tab neither
    // changes page nor asks. The other tests rely on both options being on after init.
    void ctrlTabNeedsTheOption()
    {
        m_pc->SetOptions(nboDoChangeOnSetIndex);
        bar()->setFocus();
        QTest::keyClick(bar(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_pc->GetPageIndex(), 0);
        QCOMPARE(m_asked.size(), 0);
    }

    // With only nboKeyboardTabSwitch set, SetPageIndex changes the page without calling
    // OnChanging, so m_allow = false has no effect. The target is still recorded.
    void withoutOptionCodeChangesAreNotAsked()
    {
        m_pc->SetOptions(nboKeyboardTabSwitch);
        m_allow = false;
        m_pc->SetPageIndex(2);
        QCOMPARE(m_pc->GetPageIndex(), 2);
        QCOMPARE(m_asked.size(), 0);
        QCOMPARE(m_pc->TargetPageIndex, 2);
    }

    // Clicking the tab that is already current is not a change, so nothing is asked.
    void clickOnTheCurrentTabAsksNothing()
    {
        clickTab(0);
        QCOMPARE(m_asked.size(), 0);
        QCOMPARE(m_pc->GetPageIndex(), 0);
    }

    // Tabs hidden (by the user's rights) or disabled are never reached from the keyboard: the
    // arrows and Ctrl+Tab pass over them, and nothing is asked about them.
    void keysPassOverHiddenAndDisabledTabs_data()
    {
        // Tab 1 is hidden and tab 2 disabled, so from page 0 the next reachable page is 3, and
        // from 3 the previous one is 0. Ctrl+Tab and Ctrl+Shift+Tab wrap past the skipped tabs.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("reached");
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << int(Qt::NoModifier) << 3;
        QTest::newRow("left") << 3 << int(Qt::Key_Left) << int(Qt::NoModifier) << 0;
        QTest::newRow("ctrl+tab") << 0 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 3;
        QTest::newRow("ctrl+tab round to the first") << 3 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 0;
        QTest::newRow("ctrl+shift+tab") << 3 << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0;
        QTest::newRow("ctrl+shift+tab round to the last")
            << 0 << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 3;
    }
    void keysPassOverHiddenAndDisabledTabs()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, reached);
        m_pc->SetPageIndex(start);
        // Hidden and disabled are set after moving to the start page, so that setup move is
        // unaffected.
        m_pc->setTabVisible(1, false);
        m_pc->setTabEnabled(2, false);
        m_asked.clear();
        bar()->setFocus();
        QTest::keyClick(bar(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(m_pc->GetPageIndex(), reached);
        // Only the page actually reached is asked about. Skipped tabs never reach OnChanging.
        QCOMPARE(m_asked.size(), 1);
        QCOMPARE(m_asked.first().target, reached);
        // Ctrl+Tab from inside the page does the same.
        if (key == Qt::Key_Tab && start == 0) {
            // Only the Ctrl+Tab row starting on page 0 repeats the move from the List page's edit.
            m_pc->SetPageIndex(0);
            m_edit->setFocus();
            QTest::keyClick(m_edit, Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(m_pc->GetPageIndex(), 3);
        }
    }

    // No way leads to a hidden or disabled tab: a change asked from code, the tab's mnemonic or
    // the arrow next to it is refused, and the page stays.
    void hiddenOrDisabledTabIsRefused()
    {
        // Tab 1 is hidden and tab 3 disabled. SetPageIndex(1), SetActivePage on page 3, Alt+C and
        // Alt+M must all leave page 0 current, while page 2 can still be reached.
        m_pc->setTabVisible(1, false);
        m_pc->setTabEnabled(3, false);
        m_pc->SetPageIndex(1);
        m_pc->SetActivePage(m_pc->widget(3));
        QTest::keyClick(m_window, Qt::Key_C, Qt::AltModifier);
        QTest::keyClick(m_window, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(m_pc->GetPageIndex(), 0);
        m_pc->SetPageIndex(2);
        QCOMPARE(m_pc->GetPageIndex(), 2);
        m_asked.clear();
        bar()->setFocus();
        // From page 2 the only tab to the right is the disabled page 3, so Right has nowhere to
        // go.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(bar(), &press);
        QVERIFY(!press.isAccepted());  // nothing to the right: passed on
        QCOMPARE(m_pc->GetPageIndex(), 2);
        // Asks may or may not have happened, but none may name page 1 or 3.
        for (const Asked& asked : m_asked)
            QVERIFY(asked.target != 1 && asked.target != 3);
        // Without the option a change from code is not asked, and still refused.
        m_pc->SetOptions(nboKeyboardTabSwitch);
        // Without nboDoChangeOnSetIndex nothing is asked, yet the hidden tab is still not reached.
        m_pc->SetPageIndex(1);
        QCOMPARE(m_pc->GetPageIndex(), 2);
    }

    // One notch down over tab 0 passes the disabled tab 1 and lands on page 2.
    void disabledTabIsSkippedByTheWheel()
    {
        m_pc->setTabEnabled(1, false);
        const QPoint pos = bar()->tabRect(0).center();
        QWheelEvent wheel(pos, bar()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar(), &wheel);
        QCOMPARE(m_pc->GetPageIndex(), 2);
    }
};

QTEST_MAIN(TestPageControl)
#include "tst_pagecontrol.moc"
