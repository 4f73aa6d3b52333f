#include "frm_wait.h"

#include "core/waitscope.h"
#include "platform/dataset/hzdataset.h"
#include "platform/utf8text.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

QPointer<TfrmWait> frmWait;

namespace {
const QString TurningSign = QStringLiteral("|/-\\");

// The busy window as the rules see it (core/waitscope.h).
class BusyWindowAdapter : public IBusyWindow {
public:
    void Show(const QString& text) override { TfrmWait::DoWaitShow(text); }
    void ShowNow() override { TfrmWait::DoWaitShowNow(); }
    void Hide(bool nested) override { TfrmWait::DoWaitHide(nested); }
    void Progress(int& position, int delta) override { TfrmWait::DoWaitProgress(position, delta); }
    void SetProgress(int value) override { TfrmWait::SetProgress(quint8(qBound(0, value, 255))); }
    int GetProgress() const override { return TfrmWait::GetProgress(); }
    bool Shown() const override { return frmWait && frmWait->isVisible(); }
    bool Pending() const override { return frmWait && frmWait->isWaiting() && !frmWait->isVisible(); }
    QString Text() const override { return frmWait ? frmWait->text() : QString(); }
};
BusyWindowAdapter g_adapter;

bool isKeyboardInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

bool isPointerInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
}  // namespace

TfrmWait::TfrmWait(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmWait"));
    setCursor(Qt::WaitCursor);
    setFixedSize(242, PlainHeight);

    bvl = new QFrame(this);
    bvl->setObjectName(QStringLiteral("bvl"));
    bvl->setFrameShape(QFrame::Panel);
    bvl->setFrameShadow(QFrame::Raised);

    Img = new QLabel(bvl);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setFixedSize(48, 48);
    Img->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));

    lbText = new QLabel(bvl);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    lbText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = lbText->font();
    bold.setBold(true);
    lbText->setFont(bold);

    ProgressBar = new QProgressBar(bvl);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    lbPr = new QLabel(bvl);
    lbPr->setObjectName(QStringLiteral("lbPr"));
    lbPr->setFixedWidth(lbPr->fontMetrics().horizontalAdvance(QLatin1Char('W')));
    lbPr->hide();

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar, 1);
    progressRow->addWidget(lbPr);
    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(lbText, 1);
    textColumn->addLayout(progressRow);
    auto* panelLayout = new QHBoxLayout(bvl);
    panelLayout->setContentsMargins(6, 4, 6, 4);
    panelLayout->addWidget(Img, 0, Qt::AlignVCenter);
    panelLayout->addLayout(textColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bvl);

    tmr = new QTimer(this);
    tmr->setObjectName(QStringLiteral("tmr"));
    tmr->setSingleShot(true);
    tmr->setInterval(ShowDelayMs);
    connect(tmr, &QTimer::timeout, this, &TfrmWait::tmrTimer);

    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TfrmWait::focusWindowChanged);

    if (!frmWait) {
        frmWait = this;
        // A failed write of a dataset reports itself; the busy window must not cover the report.
        DataSetHooks::SetHideBusyWindow([] { TfrmWait::DoWaitHide(false); });
        SetBusyWindow(&g_adapter);
    }
}

TfrmWait::~TfrmWait()
{
    unblockInput();
    if (frmWait == this || !frmWait)
        SetBusyWindow(nullptr);
}

QString TfrmWait::text() const { return lbText->text(); }

// --- the operations on the one busy window -------------------------------------------------

void TfrmWait::DoWaitShow(const QString& text)
{
    if (frmWait)
        frmWait->show_(text);
}

void TfrmWait::DoWaitShowNow()
{
    if (frmWait)
        frmWait->showNow();
}

void TfrmWait::DoWaitText(const QString& text)
{
    if (!frmWait)
        return;
    frmWait->setText(text);
    frmWait->repaint();
    QCoreApplication::processEvents();  // input goes to the filter, painting goes on
}

void TfrmWait::DoWaitProgress(int& position, int delta)
{
    if (frmWait)
        frmWait->progress(position, delta);
}

void TfrmWait::DoWaitHide(bool nested)
{
    if (frmWait)
        frmWait->hide_(nested);
}

void TfrmWait::ShowHide_Disable()
{
    if (frmWait)
        ++frmWait->m_suppress;
}

void TfrmWait::ShowHide_Enable()
{
    if (frmWait && frmWait->m_suppress > 0)
        --frmWait->m_suppress;
}

void TfrmWait::SetProgress(quint8 value)
{
    int position = value;
    DoWaitProgress(position, 0);
}

int TfrmWait::GetProgress() { return frmWait ? frmWait->ProgressBar->value() : 0; }

void TfrmWait::WaitShow(const char* text)
{
    DoWaitShow(cutText(QString::fromUtf8(text ? text : "")));
    DoWaitShowNow();
}

void TfrmWait::WaitText(const char* text) { DoWaitText(QString::fromUtf8(text ? text : "")); }

void TfrmWait::WaitHide() { DoWaitHide(false); }

QString TfrmWait::cutText(const QString& text) { return LeftUtf8Bytes(text, MaxTextBytes); }

// --- the window ----------------------------------------------------------------------------

void TfrmWait::show_(const QString& text)
{
    blockInput();
    rememberActiveWindow();
    ++m_level;
    setText(text);
    if (!isVisible()) {
        m_waiting = true;
        ProgressBar->hide();
        lbPr->hide();
        setFixedHeight(PlainHeight);
        if (!tmr->isActive())  // a nested show does not put the appearance off
            tmr->start();
    }
}

void TfrmWait::showNow()
{
    rememberActiveWindow();
    if (tmr->isActive() && !isVisible())
        tmrTimer();
}

void TfrmWait::setText(const QString& text) { lbText->setText(cutText(text)); }

void TfrmWait::progress(int& position, int delta)
{
    position = qMin(position + delta, 100);
    ProgressBar->setValue(qBound(0, position, 100));
    if (position > 0) {
        ProgressBar->show();
        lbPr->show();
        setFixedHeight(ProgressHeight);
        m_signIndex = (m_signIndex + 1) % TurningSign.size();
        lbPr->setText(TurningSign.at(m_signIndex));
    } else {
        ProgressBar->hide();
        lbPr->hide();
        setFixedHeight(PlainHeight);
    }
    repaint();
    // Before the window is due, a step runs no event loop: it would only paint the windows
    // behind with the work half done (a card opened shown three times), and input waits for
    // the end of the wait, which drops it as before.
    if (!isVisible() && tmr->isActive() && tmr->remainingTime() > 0)
        return;
    QCoreApplication::processEvents();
}

void TfrmWait::hide_(bool nested)
{
    if (m_suppress > 0)
        return;
    if (nested)
        --m_level;
    else
        m_level = 0;
    if (m_level > 0)
        return;
    m_level = 0;
    hide();
    tmr->stop();
    m_waiting = false;
    giveKeyboardBack(m_rememberedActive);
    m_rememberedActive.clear();
    m_dialogs.clear();
    m_shownBeforeDialog = m_pendingBeforeDialog = false;
    if (m_inputBlocked)
        QCoreApplication::processEvents();  // input still pending goes to the filter and is lost
    unblockInput();
}

void TfrmWait::tmrTimer()
{
    tmr->stop();
    if (m_suppress > 0)
        return;
    if (!m_dialogs.isEmpty()) {
        m_pendingBeforeDialog = true;  // it appears once the question is answered
        return;
    }
    if (!isVisible()) {
        placeOverReferenceWindow();
        show();
        raise();
        activateWindow();
    }
    repaint();
}

void TfrmWait::placeOverReferenceWindow()
{
    QWidget* reference = QApplication::activeWindow();
    if (!reference || reference == this)
        reference = m_rememberedActive.data();
    const QRect area = reference ? reference->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    QPoint position = area.center() - QPoint(width() / 2, height() / 2);
    position.setX(qMax(0, position.x()));
    position.setY(qMax(0, position.y()));
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        if (position.x() + width() > work.x() + work.width())
            position.setX(work.x() + work.width() - width());
        if (position.y() + height() > work.y() + work.height())
            position.setY(work.y() + work.height() - height());
    }
    move(position);
}

void TfrmWait::rememberActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != this)
        m_rememberedActive = active;
}

void TfrmWait::giveKeyboardBack(QWidget* owner)
{
    m_keyboardOwner = owner;
    if (!owner || !owner->isVisible())
        return;
    owner->activateWindow();
    owner->raise();
    // The window manager answers later: it may refuse, or activate the busy window it was asked
    // for before it hid. Looked at again while the answer may still come.
    m_givenBack.start();
    for (int ms : {KeyboardCheckMs, 4 * KeyboardCheckMs})
        QTimer::singleShot(ms, this, [this] { checkKeyboardBack(); });
}

void TfrmWait::checkKeyboardBack()
{
    if (!m_keyboardOwner || !m_keyboardOwner->isVisible() || m_waiting || isVisible())
        return;
    // The busy window, hidden, or no window of the program has the activation: the owner gets it.
    // Another window of the program (a question the operation asked) keeps it.
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus && focus != windowHandle())
        return;
    m_keyboardOwner->activateWindow();
    m_keyboardOwner->raise();
}

void TfrmWait::focusWindowChanged(QWindow* focus)
{
    if (m_waiting || !m_givenBack.isValid() || m_givenBack.elapsed() > KeyboardBackMs)
        return;
    if (!focus || focus == windowHandle())
        QTimer::singleShot(0, this, [this] { checkKeyboardBack(); });
}

void TfrmWait::blockInput()
{
    if (!m_inputBlocked && qApp) {
        qApp->installEventFilter(this);
        m_inputBlocked = true;
    }
    m_passFirstRelease = true;
}

void TfrmWait::unblockInput()
{
    if (m_inputBlocked && qApp)
        qApp->removeEventFilter(this);
    m_inputBlocked = false;
}

void TfrmWait::dialogOpened(QWidget* dialog)
{
    for (const QPointer<QWidget>& open : std::as_const(m_dialogs))
        if (open == dialog)
            return;
    if (m_dialogs.isEmpty()) {
        // The window steps aside: it would cover the question and take its keyboard back.
        m_shownBeforeDialog = isVisible();
        m_pendingBeforeDialog = tmr->isActive();
        tmr->stop();
        if (m_shownBeforeDialog)
            hide();
    }
    m_dialogs << dialog;
    // One destroyed without being hidden first closes all the same.
    connect(dialog, &QObject::destroyed, this, [this] { dialogClosed(nullptr); });
}

void TfrmWait::dialogClosed(QWidget* dialog)
{
    const qsizetype before = m_dialogs.size();
    m_dialogs.removeIf([dialog](const QPointer<QWidget>& open) { return !open || open == dialog; });
    if (m_dialogs.size() == before || !m_dialogs.isEmpty() || m_level <= 0)
        return;
    // The question is answered and the operation goes on: the window comes back as it was.
    if (std::exchange(m_shownBeforeDialog, false)) {
        placeOverReferenceWindow();
        show();
        raise();
        activateWindow();
    } else if (std::exchange(m_pendingBeforeDialog, false)) {
        tmr->start();
    }
}

bool TfrmWait::inDialog(const QWidget* widget) const
{
    for (const QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        for (const QPointer<QWidget>& open : m_dialogs)
            if (open == window)
                return true;
    return false;
}

bool TfrmWait::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched->isWidgetType() && watched != this) {
        auto* widget = static_cast<QWidget*>(watched);
        // A modal window the waiting operation opens (a rule's question, a dialog) is answered
        // by the user: its input passes while it is open.
        if (type == QEvent::Show && widget->isWindow() && widget->isModal())
            dialogOpened(widget);
        else if (type == QEvent::Hide && widget->isWindow())
            dialogClosed(widget);
        if (!m_dialogs.isEmpty() && inDialog(widget))
            return false;
    }
    // Shortcuts are delivered to actions and shortcut objects, not to widgets.
    if (type == QEvent::Shortcut)
        return true;
    // Input reaches a widget through its window; it is judged once, at the widget.
    if (!watched->isWidgetType())
        return false;
    if (isKeyboardInput(type)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress && key->key() == Qt::Key_F12 && key->modifiers() == Qt::ShiftModifier && isVisible()) {
            // The way out of a stuck wait: the window goes and the program takes input again.
            m_waiting = false;
            tmr->stop();
            hide();
            unblockInput();
        }
        return true;
    }
    if (!isPointerInput(type))
        return false;
    if (m_passFirstRelease && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A button that was down when the wait began still gets its release.
        m_passFirstRelease = false;
        return type == QEvent::MouseButtonPress;
    }
    return true;
}

void TfrmWait::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow() && m_waiting && isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_waiting && isVisible() && m_dialogs.isEmpty())
                activateWindow();
        });
    // Activated once hidden (the window manager's late answer): the keyboard goes on at once.
    if (isActiveWindow() && !isVisible() && !m_waiting)
        QTimer::singleShot(0, this, [this] { checkKeyboardBack(); });
}
