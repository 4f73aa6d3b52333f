#pragma once
// A tab widget whose every page change can be refused by its owner.
//
// Qt's QTabWidget changes pages at once on a click, the wheel, a mnemonic, Ctrl+Tab or the arrow
// keys. Here each of them, and every change made from code through this class, first sets
// TargetPageIndex and PageChangeSource and asks OnChanging; the change happens only when the
// handler leaves allowChange true. OnChange reports a change that happened. A tab that is hidden
// (by the user's rights) or disabled is never a target: the keys pass over it, and a change asked
// for it, from code too, is refused without asking.
#include <QFlags>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

class TwudloPageControl;

enum TCTabControlOption {
    nboKeyboardTabSwitch = 0x1,  // Ctrl+Tab and Ctrl+Shift+Tab switch pages
    nboDoChangeOnSetIndex = 0x2,  // a change from code asks OnChanging and fires OnChange
};
Q_DECLARE_FLAGS(TCTabControlOptions, TCTabControlOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCTabControlOptions)

// Values of PageChangeSource.
enum TPageChangeSource {
    pcsMouse = 0,  // a click on a tab or the wheel over the tabs (also: no change pending)
    pcsKeyboard = 1,  // arrows, Ctrl+Tab, Alt+letter
    pcsProgram = 2,  // SetActivePage / SetPageIndex
};

// The tab bar of TwudloPageControl: it hands every change it would make to its page control.
class TwudloTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TwudloTabBar(TwudloPageControl* owner);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TwudloPageControl* m_owner;
};

class TwudloPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TwudloPageControl(QWidget* parent = nullptr);

    // Filled before OnChanging is asked; TargetPageIndex is not reset afterwards.
    int TargetPageIndex = -1;
    int PageChangeSource = pcsMouse;

    std::function<void(TwudloPageControl& sender, bool& allowChange)> OnChanging;
    std::function<void(TwudloPageControl& sender)> OnChange;

    TCTabControlOptions Options() const { return m_options; }
    void SetOptions(TCTabControlOptions options) { m_options = options; }

    QWidget* ActivePage() const { return currentWidget(); }
    void SetActivePage(QWidget* page);
    int GetPageIndex() const { return currentIndex(); }
    void SetPageIndex(int index);
    int PageCount() const { return count(); }

    // Code that holds this class changes pages through the guarded path as well.
    void setCurrentIndex(int index) { SetPageIndex(index); }
    void setCurrentWidget(QWidget* page) { SetActivePage(page); }

    // The tab may be shown: it is there, visible and enabled.
    bool PageReachable(int index) const;

    // The one path of every page change. Returns true when the page changed.
    bool requestPageChange(int target, TPageChangeSource source);
    // Key handling of the page control (tab bar focused, or a key a page did not use).
    bool handleKey(QKeyEvent* event, bool fromTabBar);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A layout request that would leave the tab bar, the pages and the size hints as they are:
    // QTabWidget would repaint itself whole and ask its parent to lay out again all the same.
    bool layoutUnchanged() const;
    bool askChanging();
    // The nearest reachable tab from `from` in the direction of step (not `from` itself), going
    // round past the ends when wrap is set; -1 for none.
    int nextReachable(int from, int step, bool wrap) const;
    TCTabControlOptions m_options = TCTabControlOptions(nboKeyboardTabSwitch | nboDoChangeOnSetIndex);
    bool m_changing = false;  // a guarded change is under way: the tab bar may move
    // The size hints as the last layout left them (layoutUnchanged).
    QSize m_laidOutHint, m_laidOutMinimum;
};
