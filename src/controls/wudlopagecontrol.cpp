/*
 * A tab widget that routes the page changes its tab bar starts through requestPageChange, which
 * asks OnChanging, switches while m_changing blocks re-entry, and then reports OnChange. The tab
 * bar sends mouse presses, wheel turns, mnemonics and keys there instead of letting QTabBar switch
 * by itself. PageReachable (visible and enabled) limits the targets, and nextReachable walks from
 * the current tab with or without wrap-around. TargetPageIndex and PageChangeSource are public
 * state that handlers can read during a request. The control also drops layout requests that would
 * leave its geometry as it is.
 */
#include "controls/wudlopagecontrol.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QWheelEvent>

TwudloTabBar::TwudloTabBar(TwudloPageControl* owner) : QTabBar(owner), m_owner(owner) { setObjectName(QStringLiteral("tabBar")); }

bool TwudloTabBar::event(QEvent* event)
{
    // Alt+letter of a tab caption: QTabBar would switch at once; ask first.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // The first reachable tab whose caption mnemonic equals the key takes the event, which is
        // consumed even when that tab is already current; a key no reachable tab claims goes on to
        // QTabBar.
        for (int i = 0; i < count(); ++i) {
            if (m_owner->PageReachable(i) && QKeySequence::mnemonic(tabText(i)) == shortcut->key()) {
                m_owner->TargetPageIndex = -1;
                if (i != currentIndex())
                    m_owner->requestPageChange(i, pcsKeyboard);
                return true;
            }
        }
    }
    return QTabBar::event(event);
}

void TwudloTabBar::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a tab other than the current one is taken over; it is accepted even on
    // a disabled tab, so QTabBar never switches on it.
    const int index = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    if (index >= 0 && index != currentIndex()) {
        event->accept();
        if (isTabEnabled(index))
            m_owner->requestPageChange(index, pcsMouse);
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TwudloTabBar::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // The larger axis decides, so a horizontal wheel works too; a positive turn goes to the
    // previous tab, e.g. angleDelta (0, 120) gives step -1.
    const int amount = qAbs(delta.y()) >= qAbs(delta.x()) ? delta.y() : delta.x();
    event->accept();
    if (amount == 0)
        return;
    const int step = amount > 0 ? -1 : 1;
    // The walk skips unreachable tabs and stops at either end without wrap-around; the event was
    // accepted anyway, so the wheel does not reach a parent.
    for (int i = currentIndex() + step; i >= 0 && i < count(); i += step) {
        if (m_owner->PageReachable(i)) {
            m_owner->requestPageChange(i, pcsMouse);
            return;
        }
    }
}

void TwudloTabBar::keyPressEvent(QKeyEvent* event)
{
    // handleKey returns false only for a Tab or Backtab it leaves alone (option off, no pages, or
    // no modifier); only those reach QTabBar.
    if (!m_owner->handleKey(event, true))
        QTabBar::keyPressEvent(event);
}

TwudloPageControl::TwudloPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new TwudloTabBar(this)); }

bool TwudloPageControl::event(QEvent* event)
{
    // A page that lays itself out again sends its page control a layout request. QTabWidget
    // answers each by repainting itself whole and asking its parent to lay out again, which on
    // the main window comes back here: a page shown with its rows painted three or four times.
    if (event->type() == QEvent::LayoutRequest && isVisible() && layoutUnchanged())
        return true;
    const bool handled = QTabWidget::event(event);
    // The size hints left by a handled request are kept so that layoutUnchanged can tell a
    // repeated request from a real change.
    if (event->type() == QEvent::LayoutRequest) {
        m_laidOutHint = sizeHint();
        m_laidOutMinimum = minimumSizeHint();
    }
    return handled;
}

bool TwudloPageControl::layoutUnchanged() const
{
    // The page stack is found by the object name QTabWidget gives it; without it, or with corner
    // widgets, every request is handled.
    const auto* stack = findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"), Qt::FindDirectChildrenOnly);
    if (!stack || cornerWidget(Qt::TopLeftCorner) || cornerWidget(Qt::TopRightCorner))
        return false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // Unchanged means the style would place the tab bar and the page stack exactly where they are,
    // and neither size hint differs from the last handled request.
    return style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this) == tabBar()->geometry() &&
           style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this) == stack->geometry() &&
           sizeHint() == m_laidOutHint && minimumSizeHint() == m_laidOutMinimum;
}

void TwudloPageControl::SetActivePage(QWidget* page)
{
    const int index = indexOf(page);
    if (index < 0)
        return;
    SetPageIndex(index);
}

bool TwudloPageControl::PageReachable(int index) const
{
    return index >= 0 && index < count() && isTabVisible(index) && isTabEnabled(index);
}

int TwudloPageControl::nextReachable(int from, int step, bool wrap) const
{
    const int n = count();
    // At most n-1 other tabs are visited; with wrap the index is taken modulo n and kept
    // non-negative, e.g. from 0 with step -1 among 4 tabs gives 3.
    for (int i = 1; i < n; ++i) {
        int index = from + step * i;
        if (wrap)
            index = ((index % n) + n) % n;
        else if (index < 0 || index >= n)
            return -1;
        if (PageReachable(index))
            return index;
    }
    return -1;
}

void TwudloPageControl::SetPageIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    // TargetPageIndex is set even when no change follows, as for the current page or an
    // unreachable one.
    TargetPageIndex = index;
    if (index == currentIndex() || !PageReachable(index))
        return;
    if (!m_options.testFlag(nboDoChangeOnSetIndex)) {
        // Without the option a change from code is neither asked nor reported.
        m_changing = true;
        QTabWidget::setCurrentIndex(index);
        m_changing = false;
        return;
    }
    requestPageChange(index, pcsProgram);
}

bool TwudloPageControl::requestPageChange(int target, TPageChangeSource source)
{
    // Refused while another change is being asked or made, for the current page, or for a hidden
    // or disabled tab; nothing is reported then.
    if (m_changing || target == currentIndex() || !PageReachable(target))
        return false;
    TargetPageIndex = target;
    PageChangeSource = source;
    const bool allowed = askChanging();
    if (allowed) {
        m_changing = true;
        QTabWidget::setCurrentIndex(target);
        m_changing = false;
    }
    // The source goes back to pcsMouse after every request, allowed or not.
    PageChangeSource = pcsMouse;
    if (allowed && OnChange)
        OnChange(*this);
    return allowed;
}

bool TwudloPageControl::askChanging()
{
    bool allowChange = true;
    if (OnChanging) {
        // The handler may look at the pages; a second request meanwhile is refused (m_changing).
        m_changing = true;
        try {
            OnChanging(*this, allowChange);
        } catch (...) {
            m_changing = false;
            PageChangeSource = pcsMouse;
            throw;
        }
        m_changing = false;
    }
    return allowChange;
}

bool TwudloPageControl::handleKey(QKeyEvent* event, bool fromTabBar)
{
    // Each key clears TargetPageIndex, so it only holds a target set by the request this key
    // makes.
    TargetPageIndex = -1;
    const int key = event->key();
    // The keypad modifier is dropped so that keypad arrows count as plain arrows.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int n = count();

    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!m_options.testFlag(nboKeyboardTabSwitch) || n == 0)
            return false;
        if (mods == Qt::NoModifier)
            return false;
        const bool backwards = key == Qt::Key_Backtab || mods.testFlag(Qt::ShiftModifier);
        // Ctrl+Tab goes forward, Ctrl+Shift+Tab or Ctrl+Backtab goes back, wrapping around; with 3
        // tabs, Ctrl+Tab on the last reaches the first when it is reachable.
        if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            event->accept();
            const int target = nextReachable(currentIndex(), backwards ? -1 : 1, true);
            if (target >= 0)
                requestPageChange(target, pcsKeyboard);
            return true;
        }
        // Tab with other modifiers is ignored but reported as handled, so it passes on to the
        // parent and not to QTabBar.
        event->ignore();
        return true;
    }
    // From a page, any key other than the Tab keys is ignored, so it passes on.
    if (!fromTabBar) {
        event->ignore();
        return true;
    }

    // Only arrows along the tab row move: Left and Right for tabs on top or bottom, Up and Down
    // for tabs on the sides; the other pair gives step 0 and is passed on.
    const bool horizontal = tabPosition() == North || tabPosition() == South;
    int step = 0;
    switch (key) {
    case Qt::Key_Left:
        step = horizontal ? -1 : 0;
        break;
    case Qt::Key_Right:
        step = horizontal ? 1 : 0;
        break;
    case Qt::Key_Up:
        step = horizontal ? 0 : -1;
        break;
    case Qt::Key_Down:
        step = horizontal ? 0 : 1;
        break;
    default:
        // Any other key on the tabs is swallowed.
        event->accept();
        return true;
    }
    const int target = step == 0 ? -1 : nextReachable(currentIndex(), step, false);
    if (target < 0) {
        event->ignore();  // no wrap-around: the key goes on to the parent
        return true;
    }
    event->accept();
    requestPageChange(target, pcsKeyboard);
    return true;
}

void TwudloPageControl::keyPressEvent(QKeyEvent* event)
{
    // Keys that a page's control did not use: only Ctrl+Tab is the page control's.
    handleKey(event, false);
}
