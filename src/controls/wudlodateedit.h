#pragma once
// Date entry: a masked line edit with a calendar button at its right edge.
//
// The user types digits (the mask supplies the dots), T for today, keypad + and - to step a day,
// or picks a date in the calendar. A date the user entered is offered to OnAcceptUserDate when
// editing is done; a refused date blinks struck out for a second and the last accepted date
// comes back. A text that is not a date (31.02.2024, a half-typed date) is refused the same way;
// an empty text is the null date.
#include <QDate>
#include <QLineEdit>
#include <QStringList>
#include <functional>

class QTimer;
class QToolButton;
class QCalendarWidget;

enum TCalendarStyle { csPopup, csDialog };
enum TPopupAlign { epaRight, epaLeft };
enum TYearDigits { dyDefault, dyFour, dyTwo };

class TCustomWudloDateEdit : public QLineEdit {
    Q_OBJECT
    // The editor's own read-only switch (text and calendar), in place of the line edit's.
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    using TAcceptDateEvent = std::function<void(TCustomWudloDateEdit& sender, QDate& date, bool& accept)>;
    using TNotifyEvent = std::function<void(TCustomWudloDateEdit& sender)>;

    explicit TCustomWudloDateEdit(QWidget* parent = nullptr);
    ~TCustomWudloDateEdit() override;

    // The shown date; the null QDate is the null date. While a refusal blinks: the last accepted date.
    QDate Date() const;
    // Sets the program's value (stops a blink, clears the pending user date).
    void SetDate(const QDate& date);
    // The text as shown, blanks of the mask included.
    QString GetText() const { return displayText(); }
    // A text that is not a date in the control's format is set as empty text.
    void SetText(const QString& text);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool directInput);
    bool DefaultToday() const { return m_defaultToday; }
    void SetDefaultToday(bool on) { m_defaultToday = on; }
    TYearDigits YearDigits() const { return m_yearDigits; }
    void SetYearDigits(TYearDigits digits);
    QChar BlanksChar() const { return m_blanksChar; }
    void SetBlanksChar(QChar blank);
    TCalendarStyle CalendarStyle() const { return m_calendarStyle; }
    void SetCalendarStyle(TCalendarStyle style) { m_calendarStyle = style; }
    TPopupAlign PopupAlign() const { return m_popupAlign; }
    void SetPopupAlign(TPopupAlign align) { m_popupAlign = align; }
    // The calendar dialog's title: the program's own, or else the default in the session's language.
    QString DialogTitle() const;
    void SetDialogTitle(const QString& title) { m_dialogTitle = title; }
    Qt::DayOfWeek StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(Qt::DayOfWeek day) { m_startOfWeek = day; }
    QList<Qt::DayOfWeek> Weekends() const { return m_weekends; }
    void SetWeekends(const QList<Qt::DayOfWeek>& days) { m_weekends = days; }
    QColor WeekendColor() const { return m_weekendColor; }
    void SetWeekendColor(const QColor& color) { m_weekendColor = color; }
    QStringList CalendarHints() const { return m_calendarHints; }
    void SetCalendarHints(const QStringList& hints) { m_calendarHints = hints.mid(0, 4); }
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    QString DateFormat() const { return m_dateFormat; }
    QToolButton* Button() const { return m_button; }
    bool Blinking() const;
    // As wide as a date of the editor's form with the widest digits and the button, so that a
    // squeezed layout never cuts a date.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The drop-down calendar (created on first use) and whether it is open.
    QCalendarWidget* PopupCalendar() const;
    bool PopupVisible() const;

    // OnAcceptUserDate may change the date or refuse it; OnUserChangedDate follows an accepted one.
    TAcceptDateEvent OnAcceptUserDate;
    TAcceptDateEvent OnAcceptDate;  // kept for the forms; never called
    TNotifyEvent OnUserChangedDate;

    // Editing is done (focus left, Enter): offers a pending user date for acceptance.
    void EditingDone();
    // The button: the calendar dialog or the drop-down calendar.
    void ButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs after a user date was accepted (the data-aware editor writes its field here).
    virtual void acceptHook() {}
    // Called before the calendar opens (the data-aware editor marks its link modified).
    virtual void beforeCalendar() {}
    virtual void updateButtonState();
    void setUserDate(const QDate& date);  // a user change: stays pending
    void setDateValue(const QDate& date);  // shows a date; stops a blink
    bool userDatePending() const { return m_userDatePending; }
    // Text part read-only through ReadOnly or DirectInput.
    void updateTextReadOnly();
    // Enables or disables the widget; during a blink the state to restore afterwards.
    void setEffectiveEnabled(bool enabled);

private:
    void rebuildFormat();
    void acceptUserDate();
    void startBlink();
    void blinkTick();
    void stopBlink();
    QDate parsedDate(bool* unreadable = nullptr) const;
    void dropDown();
    void runDialog();
    // While the drop-down calendar is open, its navigation keys are passed on to it.
    bool forwardToPopup(QKeyEvent* event);

    QString m_dateFormat;
    QString m_mask;
    TYearDigits m_yearDigits = dyDefault;
    QChar m_blanksChar = QLatin1Char(' ');
    TCalendarStyle m_calendarStyle = csDialog;
    TPopupAlign m_popupAlign = epaLeft;
    QString m_dialogTitle;
    Qt::DayOfWeek m_startOfWeek = Qt::Monday;
    QList<Qt::DayOfWeek> m_weekends{Qt::Sunday};
    QColor m_weekendColor = Qt::red;
    QStringList m_calendarHints;
    bool m_defaultToday = false;
    bool m_directInput = true;
    bool m_readOnly = false;
    int m_buttonWidth = 23;

    bool m_userDatePending = false;
    QDate m_lastAcceptedDate;
    QTimer* m_blinkTimer = nullptr;
    int m_blinkCountdown = 2;
    bool m_savedEnabled = true;
    bool m_savedStrikeOut = false;
    QToolButton* m_button = nullptr;
    QCalendarWidget* m_popup = nullptr;
};

// The published date editor (the print dialog's period fields).
class TwudloDateEdit : public TCustomWudloDateEdit {
    Q_OBJECT
public:
    explicit TwudloDateEdit(QWidget* parent = nullptr) : TCustomWudloDateEdit(parent) {}
};
