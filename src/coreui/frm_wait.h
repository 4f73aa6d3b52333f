#pragma once
// The busy window: long operations show it with a text and, optionally, a progress bar.
// Shows nest (a counter shared by all callers); the window appears only when an operation
// lasts longer than 300 ms, and while a wait is active keyboard and mouse input to the program
// is discarded while painting and timers go on.
//
// A question or window that the operation itself opens modally while it waits (a rule's
// message box, a confirmation, a dialog) is the user's to answer: its input passes, and the
// busy window steps out of its way until it closes, then comes back as it was.
//
// The operations are static and act on the one busy window frmWait; every one does nothing
// while that window does not exist (before login). The first busy window installs itself as
// the busy window of the rules (core/waitscope.h).
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

class QEvent;
class QFrame;
class QLabel;
class QProgressBar;
class QTimer;
class QWindow;

class TfrmWait : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget* parent = nullptr);
    ~TfrmWait() override;

    static constexpr int ShowDelayMs = 300;
    static constexpr int MaxTextBytes = 255;
    static constexpr int PlainHeight = 60;
    static constexpr int ProgressHeight = 75;
    // After a wait: when the window that had the keyboard is looked at again, and how long a late
    // activation of the hidden busy window is still handed on.
    static constexpr int KeyboardCheckMs = 150;
    static constexpr int KeyboardBackMs = 3000;

    // Starts a wait (or nests in one) with a text; the window shows after the delay.
    static void DoWaitShow(const QString& text);
    // Shows a pending window at once.
    static void DoWaitShowNow();
    // Changes the text and lets the program paint (input stays discarded).
    static void DoWaitText(const QString& text);
    // position := min(position + delta, 100); above 0 shows the bar and the turning sign.
    static void DoWaitProgress(int& position, int delta);
    // Ends one level (nested) or the whole wait; at level 0 the window goes, the previously
    // active window comes back, pending input is dropped and input flows again.
    static void DoWaitHide(bool nested = false);

    // While disabled (a counter), neither show nor hide changes the window.
    static void ShowHide_Disable();
    static void ShowHide_Enable();

    static void SetProgress(quint8 value);
    static int GetProgress();

    // The plug-in surface: UTF-8 texts, cut to 255 bytes.
    static void WaitShow(const char* text);
    static void WaitText(const char* text);
    static void WaitHide();

    // State, for the window's users and tests.
    int nestingLevel() const { return m_level; }
    bool isWaiting() const { return m_waiting; }
    bool isInputBlocked() const { return m_inputBlocked; }
    QString text() const;

    // Texts are at most 255 bytes of UTF-8; a longer one is cut at a character boundary.
    static QString cutText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show_(const QString& text);
    void showNow();
    void setText(const QString& text);
    void progress(int& position, int delta);
    void hide_(bool nested);
    void tmrTimer();
    void placeOverReferenceWindow();
    void blockInput();
    void unblockInput();
    void rememberActiveWindow();
    // The window that had the keyboard before the wait gets it back; a window manager may still
    // hand the activation to the hidden busy window afterwards, which gives it on.
    void giveKeyboardBack(QWidget* owner);
    void checkKeyboardBack();
    void focusWindowChanged(QWindow* focus);
    // A modal window opened during the wait, and one of them closing.
    void dialogOpened(QWidget* dialog);
    void dialogClosed(QWidget* dialog);
    // The widget belongs to a modal window opened during the wait (or to a popup of one).
    bool inDialog(const QWidget* widget) const;

    QFrame* bvl = nullptr;
    QLabel* Img = nullptr;
    QLabel* lbText = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* lbPr = nullptr;
    QTimer* tmr = nullptr;

    int m_level = 0;  // the nesting counter
    int m_suppress = 0;  // ShowHide_Disable level
    bool m_waiting = false;  // a show is pending or the window is shown
    bool m_inputBlocked = false;
    bool m_passFirstRelease = false;  // a button already down when the wait began may be released
    int m_signIndex = 0;
    QPointer<QWidget> m_rememberedActive;
    QPointer<QWidget> m_keyboardOwner;  // the window the keyboard went back to after the last wait
    QElapsedTimer m_givenBack;  // since it went back: the time the window manager has to confirm it
    QList<QPointer<QWidget>> m_dialogs;  // modal windows opened during the wait, still open
    bool m_shownBeforeDialog = false;  // the window stepped aside for them: shown, or pending
    bool m_pendingBeforeDialog = false;
};

// The one busy window, created after login (owner the application object).
extern QPointer<TfrmWait> frmWait;
