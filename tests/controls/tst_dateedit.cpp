// TwudloDateEdit: typing, keys, acceptance and the refusal blink.
#include "controls/wudlodateedit.h"
#include "platform/clock.h"
#include "platform/i18n/resourcestring.h"
#include "widgetwait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Records the look of the editor each time its font or enabled state changes.
class LookRecorder : public QObject {
public:
    // One snapshot: milliseconds since the recorder was made, plus the editor's enabled state,
    // strike-out and text.
    struct Look {
        qint64 ms;
        bool enabled;
        bool struck;
        QString text;
    };
    explicit LookRecorder(QLineEdit* edit) : m_edit(edit)
    {
        m_clock.start();
        edit->installEventFilter(this);
    }
    QList<Look> looks;

protected:
    // Events are only watched; returning false lets each one reach the editor.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange) {
            // A look within 100 ms of the last one overwrites that look's state but keeps its
            // time, so each measured gap runs from the first change of a blink step.
            Look look{m_clock.elapsed(), m_edit->isEnabled(), m_edit->font().strikeOut(), m_edit->text()};
            // changes made in one go count as one look
            if (!looks.isEmpty() && look.ms - looks.last().ms < 100)
                looks.last() = Look{looks.last().ms, look.enabled, look.struck, look.text};
            else
                looks.append(look);
        }
        return false;
    }

private:
    QLineEdit* m_edit;
    QElapsedTimer m_clock;
};
}  // namespace

// Each test gets a new window with the date editor above another line edit, and handlers that
// count acceptance questions and user changes. The acceptance handler takes only a Null date or
// one not before today.
class TestDateEdit : public QObject {
    Q_OBJECT

private:
    QWidget* m_window = nullptr;
    TwudloDateEdit* m_edit = nullptr;
    QLineEdit* m_next = nullptr;
    int m_asked = 0;
    int m_changed = 0;

    // Selecting everything first makes the typed digits replace the whole text.
    void typeDate(const QString& digits)
    {
        m_edit->setFocus();
        QVERIFY(m_edit->hasFocus());
        m_edit->selectAll();
        QTest::keyClicks(m_edit, digits);
    }
    // Tab moves the focus to m_next, which ends editing in the date editor.
    void leave() { QTest::keyClick(m_edit, Qt::Key_Tab); }

private slots:
    // The fixed clock makes today 5 March 2024 in every test.
    void initTestCase() { SetCurrentDateTimeForTests(QDateTime(QDate(2024, 3, 5), QTime(10, 0))); }

    void init()
    {
        m_window = new QWidget;
        auto* layout = new QVBoxLayout(m_window);
        m_edit = new TwudloDateEdit(m_window);
        m_edit->setObjectName("edDt");
        m_next = new QLineEdit(m_window);
        layout->addWidget(m_edit);
        layout->addWidget(m_next);
        m_asked = 0;
        m_changed = 0;
        m_edit->OnAcceptUserDate = [this](TCustomWudloDateEdit&, QDate& date, bool& accept) {
            ++m_asked;
            // So 04.03.2024 is refused and 05.03.2024 and later are accepted.
            accept = date.isNull() || date >= CurrentDate();
        };
        m_edit->OnUserChangedDate = [this](TCustomWudloDateEdit&) { ++m_changed; };
        QVERIFY(ShowAndWait(m_window, true));
    }
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    // Three refusals. Yesterday is a real date and reaches the handler. 31.02.2024 and a
    // half-typed date are refused before the handler is asked.
    void refusedDateBlinksAndComesBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("handlerAsked");
        QTest::newRow("yesterday") << "04032024" << true;
        QTest::newRow("a date that does not exist") << "31022024" << false;
        QTest::newRow("half typed") << "0403" << false;
    }
    void refusedDateBlinksAndComesBack()
    {
        QFETCH(QString, typed);
        QFETCH(bool, handlerAsked);
        // The old date, 6 March, is what the refused text blinks back to.
        m_edit->SetDate(QDate(2024, 3, 6));
        LookRecorder recorder(m_edit);
        typeDate(typed);
        leave();

        QCOMPARE(m_asked, handlerAsked ? 1 : 0);
        QCOMPARE(m_changed, 0);
        // During the blink the editor is disabled and struck out, still showing the refused text,
        // while Date already gives the old date.
        QVERIFY(m_edit->Blinking());
        QVERIFY(!m_edit->isEnabled());
        QVERIFY(m_edit->font().strikeOut());
        QVERIFY(m_edit->text() != "06.03.2024");  // the refused text is still shown
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 6));  // but Date is the old one meanwhile

        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->Blinking(), 3000);
        QCOMPARE(m_edit->text(), QString("06.03.2024"));
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 6));
        QVERIFY(m_edit->isEnabled());
        QVERIFY(!m_edit->font().strikeOut());

        // struck out and disabled, then plain and still disabled, then the old date, enabled
        QCOMPARE(recorder.looks.size(), 3);
        const auto& last = recorder.looks.last();
        // Look 0 is the refusal; look 1 drops the strike-out but stays disabled on the refused
        // text; look 2 restores the old date, enabled.
        QVERIFY(!recorder.looks[0].enabled && recorder.looks[0].struck);
        QVERIFY(!recorder.looks[1].enabled && !recorder.looks[1].struck);
        QCOMPARE(recorder.looks[1].text, recorder.looks[0].text);
        QVERIFY(last.enabled && !last.struck);
        QCOMPARE(last.text, QString("06.03.2024"));
        // Each blink step lasts at least 450 ms.
        QVERIFY(recorder.looks[1].ms - recorder.looks[0].ms >= 450);
        QVERIFY(last.ms - recorder.looks[1].ms >= 450);
    }

    // 07.03.2024 is after today, so the handler is asked once, one user change is counted, and the
    // date stays without blinking.
    void acceptedDateStays()
    {
        m_edit->SetDate(QDate(2024, 3, 6));
        typeDate("07032024");
        leave();
        QCOMPARE(m_asked, 1);
        QCOMPARE(m_changed, 1);
        QVERIFY(!m_edit->Blinking());
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 7));
    }

    // Return ends editing as Tab does, so yesterday's date is asked about and refused.
    void enterAlsoEndsEditing()
    {
        typeDate("04032024");
        QTest::keyClick(m_edit, Qt::Key_Return);
        QCOMPARE(m_asked, 1);
        QVERIFY(m_edit->Blinking());
    }

    // Deleting the whole text and leaving gives a Null date, which the handler accepts as one user
    // change. SetDefaultToday then makes the Null date read as today, 5 March.
    void clearedTextIsTheNullDate()
    {
        m_edit->SetDate(QDate(2024, 3, 6));
        m_edit->setFocus();
        m_edit->selectAll();
        QTest::keyClick(m_edit, Qt::Key_Delete);
        leave();
        QCOMPARE(m_changed, 1);
        QVERIFY(m_edit->Date().isNull());
        m_edit->SetDefaultToday(true);
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 5));
    }

    void handlerMayChangeTheDate()
    {
        // The handler leaves accept as passed and moves the date a week on, so 07.03.2024 becomes
        // 14.03.2024 in both Date and the text.
        m_edit->OnAcceptUserDate = [](TCustomWudloDateEdit&, QDate& date, bool&) { date = date.addDays(7); };
        typeDate("07032024");
        leave();
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 14));
        QCOMPARE(m_edit->text(), QString("14.03.2024"));
    }

    // Keypad plus and minus step one day across 29 February 2024; plus on a Null date gives
    // tomorrow, 6 March.
    void keypadSteps_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plus into a leap day") << QDate(2024, 2, 28) << int(Qt::Key_Plus) << QDate(2024, 2, 29);
        QTest::newRow("minus back to a leap day") << QDate(2024, 3, 1) << int(Qt::Key_Minus) << QDate(2024, 2, 29);
        QTest::newRow("plus on empty is tomorrow") << QDate() << int(Qt::Key_Plus) << QDate(2024, 3, 6);
    }
    void keypadSteps()
    {
        QFETCH(QDate, start);
        QFETCH(int, key);
        QFETCH(QDate, expected);
        // With no handler every stepped date is accepted at leaving.
        m_edit->OnAcceptUserDate = nullptr;
        m_edit->SetDate(start);
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key(key), Qt::KeypadModifier);
        QCOMPARE(m_edit->Date(), expected);
        // After a step the whole text is selected.
        QCOMPARE(m_edit->selectedText(), m_edit->text());
        leave();
        QCOMPARE(m_changed, 1);  // a user change, accepted at editing done
    }

    // Plus without the keypad modifier leaves the date alone.
    void plusOutsideTheKeypadIsNotAStep()
    {
        m_edit->SetDate(QDate(2024, 2, 28));
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_Plus);
        QCOMPARE(m_edit->Date(), QDate(2024, 2, 28));
    }

    // With direct input, T or t jumps to today, 5 March. Without direct input, or with any other
    // letter, the date stays 9 March.
    void letterTIsToday_data()
    {
        QTest::addColumn<bool>("directInput");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("T") << true << "T" << QDate(2024, 3, 5);
        QTest::newRow("t") << true << "t" << QDate(2024, 3, 5);
        QTest::newRow("T without direct input") << false << "T" << QDate(2024, 3, 9);
        QTest::newRow("other letters") << true << "x" << QDate(2024, 3, 9);
    }
    void letterTIsToday()
    {
        QFETCH(bool, directInput);
        QFETCH(QString, letter);
        QFETCH(QDate, expected);
        m_edit->SetDate(QDate(2024, 3, 9));
        m_edit->SetDirectInput(directInput);
        m_edit->setFocus();
        m_edit->setCursorPosition(0);
        QTest::keyClicks(m_edit, letter);
        QCOMPARE(m_edit->Date(), expected);
    }

    // A SetDate during a blink ends it at once with the editor enabled and plain. The 1200 ms
    // wait, longer than the two 450 ms steps, shows that the blink's later steps never bring back
    // the old date.
    void settingDateStopsTheBlink()
    {
        m_edit->SetDate(QDate(2024, 3, 6));
        typeDate("04032024");
        leave();
        QVERIFY(m_edit->Blinking());
        m_edit->SetDate(QDate(2024, 4, 1));
        QVERIFY(!m_edit->Blinking());
        QVERIFY(m_edit->isEnabled());
        QVERIFY(!m_edit->font().strikeOut());
        QCOMPARE(m_edit->text(), QString("01.04.2024"));
        QTest::qWait(1200);
        QCOMPARE(m_edit->text(), QString("01.04.2024"));
    }

    // A date set by the program is not offered to the handler, even one before today and even
    // after leaving.
    void programDateIsNotOffered()
    {
        m_edit->setFocus();
        m_edit->SetDate(QDate(2024, 1, 1));  // before today, but set by the program
        leave();
        QCOMPARE(m_asked, 0);
        QCOMPARE(m_edit->Date(), QDate(2024, 1, 1));
    }

    // Text that is not a real date, such as 31.02.2024 or a word, gives a Null date.
    void setTextKeepsOnlyDates()
    {
        m_edit->SetText("12.05.2024");
        QCOMPARE(m_edit->Date(), QDate(2024, 5, 12));
        m_edit->SetText("31.02.2024");
        QVERIFY(m_edit->Date().isNull());
        m_edit->SetText("tomorrow");
        QVERIFY(m_edit->Date().isNull());
    }

    // Changing the year digits reformats the shown date at once.
    void twoDigitYears()
    {
        m_edit->SetYearDigits(dyTwo);
        m_edit->SetDate(QDate(2024, 5, 12));
        QCOMPARE(m_edit->text(), QString("12.05.24"));
        m_edit->SetYearDigits(dyFour);
        QCOMPARE(m_edit->text(), QString("12.05.2024"));
    }

    // Read-only ignores keypad steps and typed letters and disables the button; clearing it
    // enables the button again.
    void readOnlyRefusesKeysAndButton()
    {
        m_edit->SetDate(QDate(2024, 3, 9));
        m_edit->SetReadOnly(true);
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_Plus, Qt::KeypadModifier);
        QTest::keyClicks(m_edit, "T1");
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 9));
        QVERIFY(!m_edit->Button()->isEnabled());
        m_edit->SetReadOnly(false);
        QVERIFY(m_edit->Button()->isEnabled());
    }

    // The dialog's pick goes through the handler. 20 March is after today and is shown. 1 March is
    // before today, so it is refused and 10 March comes back after the blink.
    void dialogDateIsOfferedAtOnce_data()
    {
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("accepted") << QDate(2024, 3, 20) << "20.03.2024";
        QTest::newRow("refused") << QDate(2024, 3, 1) << "10.03.2024";
    }
    void dialogDateIsOfferedAtOnce()
    {
        QFETCH(QDate, picked);
        QFETCH(QString, shown);
        m_edit->SetDate(QDate(2024, 3, 10));
        // The button opens a modal dialog; this zero timer runs inside it, picks the date in the
        // calendar named "calendar" and accepts.
        QTimer::singleShot(0, [picked] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QCalendarWidget*>("calendar")->setSelectedDate(picked);
            dialog->accept();
        });
        QTest::mouseClick(m_edit->Button(), Qt::LeftButton);
        QCOMPARE(m_asked, 1);  // before the user leaves the control
        // Waiting for the blink to end lets both rows compare the final text.
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->Blinking(), 3000);
        QCOMPARE(m_edit->text(), shown);
    }

    // The calendar dialog is titled in the session's language, unless the program named it.
    void dialogTitleFollowsTheSessionLanguage_data()
    {
        QTest::addColumn<QString>("english");  // the catalogue's text, none for a Russian session
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("title");
        // With no translation and no own title, the built-in Russian title is shown.
        QTest::newRow("Russian") << QString() << QString() << "Выберите дату";
        QTest::newRow("English") << "Select a Date" << QString() << "Select a Date";
        QTest::newRow("the program's own") << "Select a Date"
                                           << "Дата выдачи"
                                           << "Дата выдачи";
    }
    void dialogTitleFollowsTheSessionLanguage()
    {
        QFETCH(QString, english);
        QFETCH(QString, own);
        QFETCH(QString, title);
        // Only the English rows install a translation, under the title's resource name.
        if (!english.isEmpty())
            ResourceStrings::setTranslations({{QStringLiteral("wudlodateedit.sdatedlgtitle"), english}});
        // The guard clears the translations when the test ends, even after a failed check, so
        // later tests see the Russian texts.
        auto restore = qScopeGuard([] { ResourceStrings::setTranslations({}); });
        m_edit->SetDialogTitle(own);
        QString shown;
        QTimer::singleShot(0, [&shown] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown = dialog->windowTitle();
            dialog->reject();
        });
        QTest::mouseClick(m_edit->Button(), Qt::LeftButton);
        QCOMPARE(shown, title);
    }

    // While the drop-down calendar is open, the editor passes its navigation keys to it.
    void dropDownCalendarTakesTheNavigationKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QDate>("selected");
        // From 10 March, arrows move a day or a week, page keys a month, and keypad plus and minus
        // a day. Backspace and Delete leave the selection on 10 March.
        const int none = Qt::NoModifier, keypad = Qt::KeypadModifier;
        QTest::newRow("right") << int(Qt::Key_Right) << none << QDate(2024, 3, 11);
        QTest::newRow("left") << int(Qt::Key_Left) << none << QDate(2024, 3, 9);
        QTest::newRow("down") << int(Qt::Key_Down) << none << QDate(2024, 3, 17);
        QTest::newRow("up") << int(Qt::Key_Up) << none << QDate(2024, 3, 3);
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << QDate(2024, 4, 10);
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << QDate(2024, 2, 10);
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << keypad << QDate(2024, 3, 11);
        QTest::newRow("keypad minus") << int(Qt::Key_Minus) << keypad << QDate(2024, 3, 9);
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << QDate(2024, 3, 10);
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << QDate(2024, 3, 10);
    }
    void dropDownCalendarTakesTheNavigationKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QDate, selected);
        // In the popup style ButtonClick opens the drop-down calendar, and the zero timer below
        // runs while it is open.
        m_edit->SetCalendarStyle(csPopup);
        m_edit->SetDate(QDate(2024, 3, 10));
        m_edit->setFocus();
        // The cursor after all 10 characters of "10.03.2024" means Left or Backspace would change
        // the text if they reached the editor.
        m_edit->setCursorPosition(10);
        bool wasOpen = false;
        QDate inCalendar;
        QString textMeanwhile;
        QTimer::singleShot(0, [&] {
            wasOpen = m_edit->PopupVisible();
            QTest::keyClick(m_edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            inCalendar = m_edit->PopupCalendar()->selectedDate();
            textMeanwhile = m_edit->text();
            if (m_edit->PopupVisible())
                static_cast<QDialog*>(m_edit->PopupCalendar()->window())->accept();
        });
        m_edit->ButtonClick();
        QVERIFY(wasOpen);
        QCOMPARE(inCalendar, selected);
        QCOMPARE(textMeanwhile, QString("10.03.2024"));  // the keys did not reach the text
        QVERIFY(!m_edit->PopupVisible());
        // Only 3 March and 10 February fall before today, 5 March; those picks are refused and
        // Date stays 10 March, while every other pick becomes the date.
        QCOMPARE(m_edit->Date(), selected < CurrentDate() ? QDate(2024, 3, 10) : selected);
    }

    // Escape closes the drop-down without taking the day Right moved to, and nothing is offered to
    // the handler.
    void escapeClosesTheDropDownCalendar()
    {
        m_edit->SetCalendarStyle(csPopup);
        m_edit->SetDate(QDate(2024, 3, 10));
        bool closedByEscape = false;
        QTimer::singleShot(0, [&] {
            QTest::keyClick(m_edit, Qt::Key_Right);
            QTest::keyClick(m_edit, Qt::Key_Escape);
            closedByEscape = !m_edit->PopupVisible();
            if (!closedByEscape)
                static_cast<QDialog*>(m_edit->PopupCalendar()->window())->reject();
        });
        m_edit->ButtonClick();
        QVERIFY(closedByEscape);
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 10));
        QCOMPARE(m_asked, 0);
    }

    // With the calendar closed the keys are the editor's own again.
    void keysAreTheEditorsWhenTheCalendarIsClosed()
    {
        m_edit->SetCalendarStyle(csPopup);
        m_edit->SetDate(QDate(2024, 3, 10));
        // The calendar is rejected as soon as it opens, so only the keypress after it is tested.
        QTimer::singleShot(0, [&] { static_cast<QDialog*>(m_edit->PopupCalendar()->window())->reject(); });
        m_edit->ButtonClick();
        m_edit->setFocus();
        QTest::keyClick(m_edit, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(m_edit->Date(), QDate(2024, 3, 11));
        // The keypad step moved the editor's date but not the closed calendar's selection.
        QCOMPARE(m_edit->PopupCalendar()->selectedDate(), QDate(2024, 3, 10));
    }
};

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
