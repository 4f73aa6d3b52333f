// The busy window: nesting, the delayed appearance, suppression, progress, and input being
// discarded while a wait is active.
#include "core/waitscope.h"
#include "coreui/frm_wait.h"
#include "coreui/messagebox.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/prompter.h"
#include "widgetwait.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

// Each test shows a plain window with an edit and a button, then creates the busy window. The
// static DoWait* calls act through the global frmWait pointer, which init checks is set by
// construction and cleanup checks is cleared on delete.
class TestFrmWait : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nestedShowsKeepTheWindowUntilTheOutermostHide();
    void completeHideHidesWhateverTheCounter();
    void appearsOnlyAfterTheDelay();
    void shortOperationNeverShowsTheWindow();
    void showNowShowsAPendingWindow();
    void keysAreDiscardedWhilePendingAndShown();
    void pendingKeysAreDroppedAtTheEnd();
    void clicksAreDiscarded();
    void buttonDownBeforeTheWaitIsReleased();
    void timersGoOnDuringTheWait();
    void shiftF12LeavesAStuckWait();
    void theActiveWindowComesBack();
    void progress_data();
    void progress();
    void stepsRunTheEventLoopOnceTheWindowIsDue_data();
    void stepsRunTheEventLoopOnceTheWindowIsDue();
    void suppressedWindowNeitherShowsNorHides();
    void textIsCutTo255Bytes();
    void nothingHappensWithoutTheWindow();
    void datasetWriteFailureHidesTheWindowCompletely();
    void waitScopeHidesOnEveryExit_data();
    void waitScopeHidesOnEveryExit();
    void dialogRunsWithTheWindowOutOfTheWay_data();
    void dialogRunsWithTheWindowOutOfTheWay();
    void questionRaisedUnderTheWaitIsAnswered_data();
    void questionRaisedUnderTheWaitIsAnswered();
    void windowOpenedBeforeTheWaitStaysDeaf();

private:
    // Deleted in cleanup. nothingHappensWithoutTheWindow deletes it early and nulls it, so
    // cleanup's delete does nothing.
    TfrmWait* m_wait = nullptr;
    QWidget* m_window = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
};

// The window is shown and focused before the busy window exists, so later key clicks go to the
// edit.
void TestFrmWait::init()
{
    m_window = new QWidget;
    auto* layout = new QVBoxLayout(m_window);
    m_edit = new QLineEdit(m_window);
    m_button = new QPushButton(QStringLiteral("Ok"), m_window);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    m_window->setGeometry(100, 100, 600, 400);
    QVERIFY(ShowAndWait(m_window));
    m_edit->setFocus();
    m_wait = new TfrmWait;
    // The constructor alone must set the global pointer.
    QCOMPARE(frmWait.data(), m_wait);
}

void TestFrmWait::cleanup()
{
    delete m_wait;
    delete m_window;
    QVERIFY(!frmWait);
}

void TestFrmWait::nestedShowsKeepTheWindowUntilTheOutermostHide()
{
    // Two shows nest to level 2, and DoWaitShowNow skips the delay.
    TfrmWait::DoWaitShow(QStringLiteral("Открытие карточки"));
    TfrmWait::DoWaitShow(QStringLiteral("Поиск"));
    TfrmWait::DoWaitShowNow();
    QVERIFY(m_wait->isVisible());
    QCOMPARE(m_wait->nestingLevel(), 2);

    // Hiding with true unwinds one level: at level 1 the window stays and input stays blocked.
    TfrmWait::DoWaitHide(true);
    QVERIFY(m_wait->isVisible());
    QVERIFY(m_wait->isInputBlocked());

    TfrmWait::DoWaitHide(true);
    QVERIFY(!m_wait->isVisible());
    QVERIFY(!m_wait->isWaiting());
    QVERIFY(!m_wait->isInputBlocked());
}

void TestFrmWait::completeHideHidesWhateverTheCounter()
{
    for (int i = 0; i < 3; ++i)
        TfrmWait::DoWaitShow(QStringLiteral("Отчёт"));
    TfrmWait::DoWaitShowNow();
    QVERIFY(m_wait->isVisible());
    // Hiding without an argument clears all three levels at once, down to 0.
    TfrmWait::DoWaitHide();
    QVERIFY(!m_wait->isVisible());
    QCOMPARE(m_wait->nestingLevel(), 0);
    // Extra nested hides leave nothing behind: the next wait works as the first.
    TfrmWait::DoWaitHide(true);
    TfrmWait::DoWaitShow(QStringLiteral("Отчёт"));
    QCOMPARE(m_wait->nestingLevel(), 1);
    TfrmWait::DoWaitHide(true);
    QVERIFY(!m_wait->isInputBlocked());
}

void TestFrmWait::appearsOnlyAfterTheDelay()
{
    TfrmWait::DoWaitShow(QStringLiteral("Импорт"));
    // The delay timer is found by its object name, and its interval must equal ShowDelayMs.
    auto* timer = m_wait->findChild<QTimer*>(QStringLiteral("tmr"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), TfrmWait::ShowDelayMs);
    QVERIFY(timer->isActive());
    QVERIFY(!m_wait->isVisible());
    QVERIFY(m_wait->isWaiting());
    // A nested show does not put the appearance off.
    TfrmWait::DoWaitShow(QStringLiteral("Импорт"));
    QTRY_VERIFY_WITH_TIMEOUT(m_wait->isVisible(), 5000);
    QCOMPARE(m_wait->findChild<QLabel*>(QStringLiteral("lbText"))->text(), QStringLiteral("Импорт"));
    // Without a progress bar the window is 242 wide and PlainHeight tall.
    QCOMPARE(m_wait->size(), QSize(242, TfrmWait::PlainHeight));
    TfrmWait::DoWaitHide();
}

void TestFrmWait::shortOperationNeverShowsTheWindow()
{
    TfrmWait::DoWaitShow(QStringLiteral("Сохранение"));
    TfrmWait::DoWaitHide();
    // Waiting past the delay with a 200 ms margin shows that the hide stopped the pending timer.
    QTest::qWait(TfrmWait::ShowDelayMs + 200);
    QVERIFY(!m_wait->isVisible());
    QVERIFY(!m_wait->isWaiting());
}

void TestFrmWait::showNowShowsAPendingWindow()
{
    TfrmWait::DoWaitShowNow();  // nothing pending: nothing to show
    QVERIFY(!m_wait->isVisible());
    TfrmWait::DoWaitShow(QStringLiteral("Загрузка"));
    TfrmWait::DoWaitShowNow();
    QVERIFY(m_wait->isVisible());
    TfrmWait::DoWaitHide();
}

void TestFrmWait::keysAreDiscardedWhilePendingAndShown()
{
    TfrmWait::DoWaitShow(QStringLiteral("Поиск"));
    // Keys typed while the window is pending ("ab") and after it appears ("cd") are both dropped.
    QTest::keyClicks(m_edit, QStringLiteral("ab"));
    TfrmWait::DoWaitShowNow();
    QTest::keyClicks(m_edit, QStringLiteral("cd"));
    TfrmWait::DoWaitText(QStringLiteral("Поиск..."));
    QCOMPARE(m_edit->text(), QString());
    TfrmWait::DoWaitHide();
    // After the hide, typing reaches the edit again.
    QTest::keyClicks(m_edit, QStringLiteral("e"));
    QCOMPARE(m_edit->text(), QStringLiteral("e"));
}

void TestFrmWait::pendingKeysAreDroppedAtTheEnd()
{
    TfrmWait::DoWaitShow(QStringLiteral("Поиск"));
    // This key event is queued before the hide but only delivered after it. The check shows the
    // queued key is discarded rather than let through once the wait ends.
    QCoreApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
    TfrmWait::DoWaitHide();
    QCoreApplication::processEvents();
    QCOMPARE(m_edit->text(), QString());
}

void TestFrmWait::clicksAreDiscarded()
{
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    TfrmWait::DoWaitShow(QStringLiteral("Печать"));
    TfrmWait::DoWaitShowNow();
    QTest::mouseClick(m_button, Qt::LeftButton);  // its release is the one let through
    QTest::mouseClick(m_button, Qt::LeftButton);
    QTest::mouseDClick(m_button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    TfrmWait::DoWaitHide();
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestFrmWait::buttonDownBeforeTheWaitIsReleased()
{
    QSignalSpy clicked(m_button, &QPushButton::clicked);
    // The press came before the wait, so its release must get through. Otherwise the button would
    // stay down and never click.
    QTest::mousePress(m_button, Qt::LeftButton);
    TfrmWait::DoWaitShow(QStringLiteral("Отчёт"));
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!m_button->isDown());
    TfrmWait::DoWaitHide();
}

void TestFrmWait::timersGoOnDuringTheWait()
{
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer must keep firing during the wait, at least three times within 5 seconds.
    timer.start(10);
    TfrmWait::DoWaitShow(QStringLiteral("Обслуживание"));
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 5000);
    TfrmWait::DoWaitHide();
}

void TestFrmWait::shiftF12LeavesAStuckWait()
{
    TfrmWait::DoWaitShow(QStringLiteral("Зависло"));
    TfrmWait::DoWaitShowNow();
    // Shift+F12 on the busy window abandons the wait: it is hidden, no longer waiting, and typing
    // works again. The later DoWaitHide must do no harm.
    QTest::keyClick(m_wait, Qt::Key_F12, Qt::ShiftModifier);
    QVERIFY(!m_wait->isVisible());
    QVERIFY(!m_wait->isWaiting());
    QTest::keyClicks(m_edit, QStringLiteral("x"));
    QCOMPARE(m_edit->text(), QStringLiteral("x"));
    TfrmWait::DoWaitHide();
}

void TestFrmWait::theActiveWindowComesBack()
{
    m_window->activateWindow();
    // The test waits until the window is really active, so the checks below test whether
    // activation comes back after the hide.
    QTRY_COMPARE(QApplication::activeWindow(), m_window);
    TfrmWait::DoWaitShow(QStringLiteral("Отчёт"));
    TfrmWait::DoWaitShowNow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_wait));
    // Centred over the window it covers.
    QVERIFY((m_wait->frameGeometry().center() - m_window->frameGeometry().center()).manhattanLength() <= 4);
    TfrmWait::DoWaitHide();
    QTRY_COMPARE(QApplication::activeWindow(), m_window);
}

void TestFrmWait::progress_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("barShown");
    // position + delta is capped at 100, so 60 + 50 gives 100. The result of 0 + 0 leaves the bar
    // and sign hidden.
    QTest::newRow("60 + 50 stops at 100") << 60 << 50 << 100 << true;
    QTest::newRow("10 + 5") << 10 << 5 << 15 << true;
    QTest::newRow("0 + 0 hides the bar") << 0 << 0 << 0 << false;
}

void TestFrmWait::progress()
{
    QFETCH(int, position);
    QFETCH(int, delta);
    QFETCH(int, expected);
    QFETCH(bool, barShown);
    TfrmWait::DoWaitShow(QStringLiteral("Импорт"));
    TfrmWait::DoWaitShowNow();
    TfrmWait::DoWaitProgress(position, delta);
    // The new position is written back through the reference argument.
    QCOMPARE(position, expected);
    QCOMPARE(TfrmWait::GetProgress(), expected);
    auto* bar = m_wait->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    auto* sign = m_wait->findChild<QLabel*>(QStringLiteral("lbPr"));
    QCOMPARE(bar->isVisible(), barShown);
    QCOMPARE(sign->isVisible(), barShown);
    // The window grows to ProgressHeight while the bar shows, and stays PlainHeight otherwise.
    QCOMPARE(m_wait->height(), barShown ? TfrmWait::ProgressHeight : TfrmWait::PlainHeight);
    if (barShown) {
        const QString first = sign->text();
        // Setting the same value again still turns the sign to another of the four characters.
        TfrmWait::SetProgress(quint8(expected));
        QVERIFY(sign->text() != first);  // the sign turns
        QVERIFY(QStringLiteral("|/-\\").contains(sign->text()));
    }
    TfrmWait::DoWaitHide();
}

// A step of a wait whose window is not due yet runs no event loop (nothing behind is painted
// with the work half done); once the window is due or shown, a step runs it, so the window
// appears during a long operation that only reports its steps.
void TestFrmWait::stepsRunTheEventLoopOnceTheWindowIsDue_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("loopRuns");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("pending") << "pending" << false << false;
    QTest::newRow("the delay passed") << "overdue" << true << true;
    QTest::newRow("shown") << "shown" << true << true;
}

void TestFrmWait::stepsRunTheEventLoopOnceTheWindowIsDue()
{
    QFETCH(QString, state);
    QFETCH(bool, loopRuns);
    QFETCH(bool, shownAfter);
    TfrmWait::DoWaitShow(QStringLiteral("Открытие карточки"));
    if (state == QLatin1String("shown"))
        TfrmWait::DoWaitShowNow();
    else if (state == QLatin1String("overdue"))
        QThread::msleep(TfrmWait::ShowDelayMs + 50);  // busy without an event loop
    bool ran = false;
    // The queued lambda runs only when an event loop iteration happens, so ran tells whether
    // DoWaitProgress processed events.
    QMetaObject::invokeMethod(
        this, [&ran] { ran = true; }, Qt::QueuedConnection);
    int position = 0;
    TfrmWait::DoWaitProgress(position, 25);
    QCOMPARE(position, 25);
    QCOMPARE(ran, loopRuns);
    QCOMPARE(m_wait->isVisible(), shownAfter);
    TfrmWait::DoWaitHide();
    QVERIFY(ran);  // the end of the wait runs it
}

void TestFrmWait::suppressedWindowNeitherShowsNorHides()
{
    // While suppressed, neither a show nor ShowNow puts the window on screen.
    TfrmWait::ShowHide_Disable();
    TfrmWait::DoWaitShow(QStringLiteral("Подбор"));
    TfrmWait::DoWaitShowNow();
    QVERIFY(!m_wait->isVisible());
    TfrmWait::ShowHide_Enable();

    TfrmWait::DoWaitShow(QStringLiteral("Подбор"));
    TfrmWait::DoWaitShowNow();
    QVERIFY(m_wait->isVisible());
    // Suppression also holds back hiding: the window stays up after DoWaitHide until suppression
    // is lifted.
    TfrmWait::ShowHide_Disable();
    TfrmWait::DoWaitHide();
    QVERIFY(m_wait->isVisible());
    TfrmWait::ShowHide_Enable();
    TfrmWait::ShowHide_Enable();  // never below zero
    // With suppression lifted, the same hide now takes the window down.
    TfrmWait::DoWaitHide();
    QVERIFY(!m_wait->isVisible());
}

void TestFrmWait::textIsCutTo255Bytes()
{
    const QString longText(200, QChar(0x0416));  // two bytes each
    const QString cut = TfrmWait::cutText(longText);
    // 127 two-byte characters make 254 bytes, the longest whole-character prefix within 255, since
    // a 128th would make 256.
    QCOMPARE(cut, QString(127, QChar(0x0416)));
    QCOMPARE(TfrmWait::cutText(QStringLiteral("short")), QStringLiteral("short"));
    // WaitShow takes a UTF-8 C string and shows the window at once, as the next line checks, with
    // the cut text in its label.
    TfrmWait::WaitShow(longText.toUtf8().constData());
    QVERIFY(m_wait->isVisible());
    QCOMPARE(m_wait->findChild<QLabel*>(QStringLiteral("lbText"))->text(), cut);
    TfrmWait::WaitHide();
    QVERIFY(!m_wait->isVisible());
}

void TestFrmWait::nothingHappensWithoutTheWindow()
{
    // With no busy window, every static call must do nothing: position stays 10 and typing reaches
    // the edit.
    delete m_wait;
    m_wait = nullptr;
    int position = 10;
    TfrmWait::DoWaitShow(QStringLiteral("x"));
    TfrmWait::DoWaitShowNow();
    TfrmWait::DoWaitText(QStringLiteral("y"));
    TfrmWait::DoWaitProgress(position, 5);
    TfrmWait::DoWaitHide();
    QCOMPARE(position, 10);
    QTest::keyClicks(m_edit, QStringLiteral("a"));
    QCOMPARE(m_edit->text(), QStringLiteral("a"));
}

void TestFrmWait::datasetWriteFailureHidesTheWindowCompletely()
{
    TfrmWait::DoWaitShow(QStringLiteral("Сохранение"));
    TfrmWait::DoWaitShow(QStringLiteral("Сохранение"));
    TfrmWait::DoWaitShowNow();
    // The dataset hook clears both nested levels, not just one, and unblocks input.
    DataSetHooks::HideBusyWindow();
    QVERIFY(!m_wait->isVisible());
    QCOMPARE(m_wait->nestingLevel(), 0);
    QVERIFY(!m_wait->isInputBlocked());
}

// The rules' busy window (core/waitscope.h): a scope shows it and hides it completely however
// the scope ends.
void TestFrmWait::waitScopeHidesOnEveryExit_data()
{
    QTest::addColumn<bool>("raise");
    QTest::addColumn<bool>("now");
    QTest::newRow("normal end, at once") << false << true;
    QTest::newRow("exception, delayed") << true << false;
}

void TestFrmWait::waitScopeHidesOnEveryExit()
{
    QFETCH(bool, raise);
    QFETCH(bool, now);
    // The rules' busy window must be available before the scope is used.
    QVERIFY(BusyWindow());
    TfrmWait::DoWaitShow(QStringLiteral("Снаружи"));  // an outer wait ends with the scope too
    try {
        // now chooses an immediate or a delayed window. The raising row throws after the checks,
        // and the scope's end must still clear every level.
        const TWaitScope wait(QStringLiteral("Сохранение"), now);
        QCOMPARE(m_wait->isVisible(), now);
        QVERIFY(m_wait->isWaiting());
        QCOMPARE(m_wait->text(), QStringLiteral("Сохранение"));
        if (raise)
            throw EAppError(QStringLiteral("refused"));
    } catch (const EAppError&) {}
    QVERIFY(!m_wait->isVisible());
    QVERIFY(!m_wait->isWaiting());
    QCOMPARE(m_wait->nestingLevel(), 0);
    QVERIFY(!m_wait->isInputBlocked());
}

// A question asked while the window is up gets the screen and the keys; afterwards the window
// is back as it was (on screen or still pending, its text and its progress), also when the
// dialog raises.
void TestFrmWait::dialogRunsWithTheWindowOutOfTheWay_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("raise");
    QTest::newRow("shown") << true << false;
    QTest::newRow("pending") << false << false;
    QTest::newRow("shown, the dialog raises") << true << true;
}

void TestFrmWait::dialogRunsWithTheWindowOutOfTheWay()
{
    QFETCH(bool, shown);
    QFETCH(bool, raise);
    // The progress of 40 is only set in the rows where the window is shown.
    const TWaitScope wait(QStringLiteral("Проверка"), shown);
    int progress = 0;
    if (shown)
        TWaitScope::Progress(progress, 40);
    bool hiddenDuringDialog = false, keysDuringDialog = false;
    // The lambda records state at the moment the dialog runs: the window must be hidden and no
    // longer waiting, with input unblocked. It then returns 7 or throws.
    const auto dialog = [&] {
        hiddenDuringDialog = !m_wait->isVisible() && !m_wait->isWaiting();
        keysDuringDialog = !m_wait->isInputBlocked();
        if (raise)
            throw EAppError(QStringLiteral("closed"));
        return 7;
    };
    int answer = 0;
    try {
        answer = TWaitScope::AroundDialog(dialog);
    } catch (const EAppError&) {}
    QVERIFY(hiddenDuringDialog);
    QVERIFY(keysDuringDialog);
    // answer stays at its initial 0 when the dialog throws.
    QCOMPARE(answer, raise ? 0 : 7);
    QCOMPARE(m_wait->isVisible(), shown);
    QVERIFY(m_wait->isWaiting());
    QCOMPARE(m_wait->text(), QStringLiteral("Проверка"));
    // Afterwards the window is back with the same visibility, waiting state, text and progress: 40
    // when shown, 0 when pending.
    QCOMPARE(TfrmWait::GetProgress(), shown ? 40 : 0);
}

// A question the waiting operation itself raises (a rule's message box) is answered as any other:
// Enter, Space on its button, a click; meanwhile the busy window is out of its way and takes
// the keyboard back only once it is answered, coming back as it was, and the program's other
// windows stay deaf until the wait ends.
void TestFrmWait::questionRaisedUnderTheWaitIsAnswered_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("answer");
    // Six rows: shown or pending, each answered with Enter, Space on Yes, or a click.
    for (const bool shown : {true, false})
        for (const char* answer : {"Enter", "Space", "click"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(shown ? "shown" : "pending", answer))) << shown << answer;
}

void TestFrmWait::questionRaisedUnderTheWaitIsAnswered()
{
    QFETCH(bool, shown);
    QFETCH(QString, answer);
    // Message boxes become real QMessageBox dialogs for this test, and the guard removes the
    // shower again on every exit.
    InstallMessageBoxes();
    const auto noBoxes = qScopeGuard([] { Prompter::setShower({}); });
    const TWaitScope wait(QStringLiteral("Обработка, подождите..."), shown);
    QCOMPARE(m_wait->isVisible(), shown);
    bool boxSeen = false, waitOutOfTheWay = false, othersDeaf = false;
    // The user answers the box once it is up; a box nobody can answer is closed after a while.
    QTimer user;
    // Every 20 ms the timer plays the user, and boxSeen makes it act on the first visible box
    // only.
    user.setInterval(20);
    connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || boxSeen)
            return;
        boxSeen = true;
        waitOutOfTheWay = !m_wait->isVisible();
        // Typing into the edit while the box is up must not reach it, which is what othersDeaf
        // records.
        QTest::keyClicks(m_edit, QStringLiteral("x"));
        othersDeaf = m_edit->text().isEmpty();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (answer == QLatin1String("Enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (answer == QLatin1String("Space")) {
            yes->setFocus();
            QTest::keyClick(yes, Qt::Key_Space);
        } else {
            QTest::mouseClick(yes, Qt::LeftButton);
        }
        // If the answer did not close the box, it is rejected after 3 s so the test cannot hang.
        // The result would then not be mrYes.
        QTimer::singleShot(3000, box, [box] { box->reject(); });
    });
    user.start();
    const TModalResult result =
        MessageDlg(QStringLiteral("Для статуса <Выданные> необходимо наличие статусов <Готово> или <Без ремонта>. Продолжить?"),
                   mtConfirmation, mbYesNo);
    user.stop();
    QVERIFY(boxSeen);
    QVERIFY(waitOutOfTheWay);
    QVERIFY(othersDeaf);
    QCOMPARE(result, mrYes);
    // The wait goes on as it was: on screen or still to appear, and deaf again.
    QVERIFY(m_wait->isWaiting());
    QVERIFY(m_wait->isInputBlocked());
    // In the pending rows the delay still runs after the box, so the window appears within 2 s.
    if (shown)
        QTRY_VERIFY(m_wait->isVisible());
    else
        QTRY_VERIFY_WITH_TIMEOUT(m_wait->isVisible(), 2000);  // the delay runs out as before
    // Once the box is gone, input is blocked again.
    QTest::keyClicks(m_edit, QStringLiteral("y"));
    QCOMPARE(m_edit->text(), QString());
}

// A modal window that was open before the wait began is where the wait's operation started
// (the settings' maintenance): it stays deaf while the wait lasts.
void TestFrmWait::windowOpenedBeforeTheWaitStaysDeaf()
{
    // The window is hidden first, because a change of modality only takes effect when it is shown
    // again.
    m_window->hide();
    m_window->setWindowModality(Qt::ApplicationModal);
    QVERIFY(ShowAndWait(m_window));
    m_edit->setFocus();
    {
        const TWaitScope wait(QStringLiteral("Обслуживание"), true);
        // The modal window that was open before the wait gets no keys while the scope lasts, and
        // gets them again once it ends.
        QTest::keyClicks(m_edit, QStringLiteral("ab"));
        QCOMPARE(m_edit->text(), QString());
        QVERIFY(m_wait->isVisible());
    }
    QTest::keyClicks(m_edit, QStringLiteral("c"));
    QCOMPARE(m_edit->text(), QStringLiteral("c"));
}

QTEST_MAIN(TestFrmWait)
#include "tst_frmwait.moc"
