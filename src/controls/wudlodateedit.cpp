/*
 * Keeps a date in a masked line edit whose form and mask come from the session's short date
 * format, and reads the text back only in that exact form. Typing, T, the keypad steps and the
 * calendars leave a date pending; EditingDone, from Enter, leaving the control or a closed
 * calendar, then offers it to OnAcceptUserDate. A refused or unreadable text starts the blink,
 * whose last timer tick puts m_lastAcceptedDate back through SetDate. SetDate and focusInEvent set
 * that fallback date and clear the pending mark, which the textChanged connection sets on every
 * text change.
 */
#include "controls/wudlodateedit.h"

#include "platform/clock.h"
#include "platform/formatsettings.h"
#include "platform/i18n/resourcestring.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One struck-out phase and one plain phase follow startBlink, so a refusal shows for about a
// second before the old date returns.
constexpr int kBlinkInterval = 500;  // ms per blink phase

// The separator of a date format ("dd.MM.yyyy": '.').
QChar separatorOf(const QString& format)
{
    for (const QChar c : format)
        if (!c.isLetter())
            return c;
    // A format made only of letters falls back to a dot.
    return QLatin1Char('.');
}

// Reads a date in the control's format, the session's order of day, month and year with
// two-digit day and month ("dd.MM.yyyy", "MM/dd/yyyy"; two-digit years: 50 years back, 49
// ahead of today).
QDate readDate(const QString& text, const QString& format)
{
    // Text and format are split at the same single separator, and both must give exactly three
    // parts, so "12.05" is refused.
    const QChar separator = separatorOf(format);
    const QStringList fields = format.split(separator);
    const QStringList parts = text.split(separator);
    if (parts.size() != 3 || fields.size() != 3)
        return {};
    int day = 0, month = 0, year = 0, yearLength = 0;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        bool ok = false;
        const int value = part.toInt(&ok);
        // Each part, trimmed, must be digits exactly as long as its field: with "dd" the part "5 "
        // trims to "5" and fails, so a half-typed date with space blanks is refused rather than
        // read as the 5th.
        if (!ok || part.size() != fields[i].size())
            return {};
        // Only the field's first letter picks its role; any field not starting with d or M is the
        // year, and its length decides the two-digit rule below.
        switch (fields[i].at(0).unicode()) {
        case 'd':
            day = value;
            break;
        case 'M':
            month = value;
            break;
        default:
            year = value;
            yearLength = int(part.size());
            break;
        }
    }
    // A two-digit year is put in this century, then moved by 100 into the window from 50 years
    // back to 49 ahead: in a year 2030, "80" gives 2080, which passes 2079 and becomes 1980, while
    // "79" stays 2079.
    if (yearLength == 2) {
        const int thisYear = CurrentDate().year();
        year += (thisYear / 100) * 100;
        if (year > thisYear + 49)
            year -= 100;
        else if (year < thisYear - 50)
            year += 100;
    }
    return QDate(year, month, day);  // invalid for 31.02 and the like
}
}  // namespace

TCustomWudloDateEdit::TCustomWudloDateEdit(QWidget* parent) : QLineEdit(parent)
{
    // Ten characters fit the longest form, a four-digit year with two separators.
    setMaxLength(10);
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(kBlinkInterval);
    connect(m_blinkTimer, &QTimer::timeout, this, &TCustomWudloDateEdit::blinkTick);

    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btnCalendar"));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setText(QStringLiteral("…"));
    m_button->setAccessibleName(tr("Calendar"));
    connect(m_button, &QToolButton::clicked, this, &TCustomWudloDateEdit::ButtonClick);
    // The right text margin keeps typed text clear of the button, which resizeEvent places over
    // that strip.
    setTextMargins(0, 0, m_buttonWidth, 0);

    // Every text change, the program's included, marks a user date as pending; SetDate clears the
    // mark after its own setText.
    connect(this, &QLineEdit::textChanged, this, [this] { m_userDatePending = true; });
    rebuildFormat();
    // The mask and text set while building the format are not a user change.
    m_userDatePending = false;
}

TCustomWudloDateEdit::~TCustomWudloDateEdit() = default;

VLBRK_RESOURCESTRING(wudlodateedit, sdatedlgtitle, "Выберите дату")

QString TCustomWudloDateEdit::DialogTitle() const
{
    return m_dialogTitle.isEmpty() ? wudlodateedit::sdatedlgtitle.text() : m_dialogTitle;
}

// ---- format and mask

void TCustomWudloDateEdit::rebuildFormat()
{
    // The session's date form (the lists show the same), the year in four digits by default.
    const bool four = m_yearDigits != dyTwo;
    const QString format = ShortDateFormat(QLocale(), four ? 4 : 2);
    QString mask = format;
    // Each letter of the format becomes a required digit in the mask, separators stay literal, and
    // the character after ';' is shown in unfilled positions.
    for (QChar& c : mask)
        if (c.isLetter())
            c = QLatin1Char('9');
    mask += QLatin1Char(';') + QString(m_blanksChar);
    // Nothing happens when format and mask are as before, so repeated setters keep the text and
    // the modified flag.
    if (format == m_dateFormat && mask == m_mask)
        return;
    // The shown date is read with the old format before switching, and SetDate writes it again in
    // the new one; an unreadable text becomes empty.
    const QDate shown = m_dateFormat.isEmpty() ? QDate() : readDate(text(), m_dateFormat);
    m_dateFormat = format;
    m_mask = mask;
    setInputMask(QString());
    setInputMask(m_mask);
    SetDate(shown);
}

void TCustomWudloDateEdit::SetYearDigits(TYearDigits digits)
{
    m_yearDigits = digits;
    rebuildFormat();
}

void TCustomWudloDateEdit::SetBlanksChar(QChar blank)
{
    // Control characters below 32 are replaced by a space as the mask's blank.
    m_blanksChar = blank.unicode() < 32 ? QLatin1Char(' ') : blank;
    rebuildFormat();
}

// ---- the date

QDate TCustomWudloDateEdit::parsedDate(bool* unreadable) const
{
    const QString typed = text();
    QString digits = typed;
    digits.remove(separatorOf(m_dateFormat));
    if (unreadable)
        *unreadable = false;
    // A text of nothing but separators and whitespace is the null date, not an unreadable one;
    // anything else must read as a real date or *unreadable is set.
    if (digits.trimmed().isEmpty())
        return {};
    const QDate date = readDate(typed, m_dateFormat);
    if (!date.isValid()) {
        if (unreadable)
            *unreadable = true;
        return {};
    }
    return date;
}

QDate TCustomWudloDateEdit::Date() const
{
    // During a blink the widget still shows the refused text, so the fallback date is reported
    // instead.
    if (Blinking())
        return m_lastAcceptedDate;
    const QDate date = parsedDate();
    // With DefaultToday an empty or unreadable text stands for today.
    if (date.isNull() && m_defaultToday)
        return CurrentDate();
    return date;
}

void TCustomWudloDateEdit::setDateValue(const QDate& date)
{
    // A running blink is stopped before the new text goes in, which restores the font and enabled
    // state saved by startBlink.
    if (Blinking()) {
        m_lastAcceptedDate = parsedDate();
        stopBlink();
    }
    setText(date.isValid() ? date.toString(m_dateFormat) : QString());
}

void TCustomWudloDateEdit::SetDate(const QDate& date)
{
    const QDate before = parsedDate();
    setDateValue(date);
    // Cleared after setDateValue, because its setText has just marked the date pending through the
    // textChanged connection.
    m_userDatePending = false;
    // A date from the program is what a refusal goes back to, also while the control has focus.
    m_lastAcceptedDate = date;
    // The modified flag rises only when the parsed date really changes, not on a mere rewrite of
    // the same date.
    if (date != before)
        setModified(true);
}

void TCustomWudloDateEdit::setUserDate(const QDate& date)
{
    setDateValue(date);
    m_userDatePending = true;
}

void TCustomWudloDateEdit::SetText(const QString& text)
{
    // Only a text that reads as a date in the control's format survives, rewritten in that format;
    // the textChanged connection leaves it pending.
    const QDate date = readDate(text, m_dateFormat);
    setText(date.isValid() ? date.toString(m_dateFormat) : QString());
}

// ---- acceptance and the refusal blink

void TCustomWudloDateEdit::EditingDone()
{
    // Without a pending user date nothing is offered, so further Enter presses or focus changes
    // after an acceptance call no handlers.
    if (m_userDatePending)
        acceptUserDate();
}

void TCustomWudloDateEdit::acceptUserDate()
{
    // Cleared first, so an EditingDone reached again from a handler offers nothing.
    m_userDatePending = false;
    bool unreadable = false;
    // Only the unreadable flag is used; an unreadable text is refused without asking the handler.
    parsedDate(&unreadable);
    bool accept = !unreadable;  // a date that does not exist is never taken for the null date
    // Date() gives today for an empty text when DefaultToday is on, and that is the date the
    // handler sees.
    QDate date = Date();
    const QDate offered = date;
    if (accept && OnAcceptUserDate)
        OnAcceptUserDate(*this, date, accept);
    if (!accept) {
        startBlink();
        return;
    }
    if (date != offered) {
        // The handler put another date in place of the typed one: show it.
        setDateValue(date);
        // setDateValue's setText has marked the date pending again.
        m_userDatePending = false;
    }
    m_lastAcceptedDate = date;
    // The hook runs before OnUserChangedDate, so a subclass has done its work when that handler
    // runs.
    acceptHook();
    if (OnUserChangedDate)
        OnUserChangedDate(*this);
    // Selecting all lets the next keystroke replace the accepted date.
    selectAll();
}

bool TCustomWudloDateEdit::Blinking() const { return m_blinkTimer->isActive(); }

void TCustomWudloDateEdit::startBlink()
{
    // A second refusal during a blink neither restarts it nor overwrites the saved font and
    // enabled state.
    if (Blinking())
        return;
    // Countdown 1 is struck out now; the first tick gives 0, plain; the second gives -1 and ends
    // the blink.
    m_blinkCountdown = 1;
    m_savedEnabled = isEnabled();
    m_savedStrikeOut = font().strikeOut();
    // Disabled while blinking so the refused text cannot be typed over; setEffectiveEnabled keeps
    // any change for the end.
    setEnabled(false);
    QFont struck = font();
    struck.setStrikeOut(true);  // odd countdown: struck out
    setFont(struck);
    m_blinkTimer->start();
}

void TCustomWudloDateEdit::blinkTick()
{
    --m_blinkCountdown;
    if (m_blinkCountdown < 0) {
        // The timer is stopped before SetDate, so Blinking() is false and setDateValue does not
        // treat the restore as an interrupted blink.
        m_blinkTimer->stop();
        m_blinkCountdown = 2;
        const QDate back = m_lastAcceptedDate;
        SetDate(back);
        QFont restored = font();
        restored.setStrikeOut(m_savedStrikeOut);
        setFont(restored);
        setEnabled(m_savedEnabled);
        return;
    }
    QFont phase = font();
    phase.setStrikeOut(m_blinkCountdown % 2 != 0);
    setFont(phase);
}

void TCustomWudloDateEdit::stopBlink()
{
    // Same restore as the blink's end, without bringing back the last accepted date, since the
    // caller shows its own text next.
    m_blinkTimer->stop();
    m_blinkCountdown = 2;
    QFont restored = font();
    restored.setStrikeOut(m_savedStrikeOut);
    setFont(restored);
    setEnabled(m_savedEnabled);
}

// ---- read-only, direct input, the button

void TCustomWudloDateEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateTextReadOnly();
    updateButtonState();
}

void TCustomWudloDateEdit::SetDirectInput(bool directInput)
{
    m_directInput = directInput;
    updateTextReadOnly();
}

// The text is read-only when the control is, or when DirectInput is off and only the calendar may
// set the date.
void TCustomWudloDateEdit::updateTextReadOnly() { setReadOnly(m_readOnly || !m_directInput); }

void TCustomWudloDateEdit::setEffectiveEnabled(bool enabled)
{
    // A blink has disabled the widget itself, so the wanted state waits in m_savedEnabled until
    // the blink ends.
    if (Blinking())
        m_savedEnabled = enabled;
    else
        setEnabled(enabled);
}

QSize TCustomWudloDateEdit::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // Letters count at the widest digit and separators at their own width: "dd.MM.yyyy" gives
    // eight digit widths and two dot widths, to which the margins with the button's strip are
    // added.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = qMax(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    int text = 0;
    for (const QChar c : m_dateFormat)
        text += c.isLetter() ? digit : metrics.horizontalAdvance(c);
    const QMargins margins = textMargins();
    // The line edit's own margin of 2 at each side and the cursor's width.
    const int width = text + margins.left() + margins.right() + 2 * 2 + 1;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize base = QLineEdit::minimumSizeHint();
    // The style adds its frame to that content width; the base hint's height is kept and its width
    // is a floor.
    const QSize content = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, base.height()), this);
    return QSize(qMax(content.width(), base.width()), base.height());
}

QSize TCustomWudloDateEdit::sizeHint() const
{
    const QSize base = QLineEdit::sizeHint();
    return QSize(qMax(base.width(), minimumSizeHint().width()), base.height());
}

// The calendar stays usable with DirectInput off; only ReadOnly or a disabled widget stops the
// button.
void TCustomWudloDateEdit::updateButtonState() { m_button->setEnabled(isEnabled() && !m_readOnly); }

void TCustomWudloDateEdit::SetButtonWidth(int width)
{
    m_buttonWidth = width;
    setTextMargins(0, 0, m_buttonWidth, 0);
    // Called with no event only to re-place the button; resizeEvent then skips the base handler.
    resizeEvent(nullptr);
}

void TCustomWudloDateEdit::resizeEvent(QResizeEvent* event)
{
    if (event)
        QLineEdit::resizeEvent(event);
    // The button sits inside the frame at the right edge, m_buttonWidth wide and as high as the
    // inner area.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    m_button->setGeometry(width() - m_buttonWidth - frame, frame, m_buttonWidth, height() - 2 * frame);
}

void TCustomWudloDateEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The button follows the widget's enabled state, which also changes during a blink.
    if (event->type() == QEvent::EnabledChange)
        updateButtonState();
}

// ---- keys and focus

void TCustomWudloDateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is taken out so keypad plus and minus count as unmodified keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);

    // An open drop-down calendar gets its navigation keys before the editor handles them.
    if (forwardToPopup(event))
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The base handler sees Enter first, then the pending date is offered.
        QLineEdit::keyPressEvent(event);
        EditingDone();
        return;
    }
    if (keypad && mods == Qt::NoModifier && (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        event->accept();
        // The key is consumed even when the text is read-only, so a sign is never typed.
        if (m_directInput && !m_readOnly) {
            const QDate shown = Date();
            // Stepping starts from today when Date() is null.
            const QDate base = shown.isNull() ? CurrentDate() : shown;
            setUserDate(base.addDays(key == Qt::Key_Plus ? 1 : -1));
            selectAll();
        }
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const QChar c = typed.at(0);
        // T or t sets today as a user date, pending like typed digits.
        if (c == QLatin1Char('T') || c == QLatin1Char('t')) {
            event->accept();
            if (m_directInput && !m_readOnly) {
                setUserDate(CurrentDate());
                selectAll();
            }
            return;
        }
        // Any other printable character is swallowed, digits of other scripts too, for which
        // isDigit holds but the code is above '9'.
        if (!c.isDigit() || c.unicode() > '9') {
            event->accept();  // the mask supplies the dots; nothing else is typed
            return;
        }
    }
    // ASCII digits, keys with Ctrl, Alt or Meta, and editing and movement keys reach the line
    // edit.
    QLineEdit::keyPressEvent(event);
}

void TCustomWudloDateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The date on entry is what a refused edit returns to; text changes made before it are not a
    // pending user date.
    m_lastAcceptedDate = Date();
    m_userDatePending = false;
}

void TCustomWudloDateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the control ends editing; a calendar popup or another window does not.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        EditingDone();
}

// ---- calendars

bool TCustomWudloDateEdit::PopupVisible() const { return m_popup && m_popup->window()->isVisible(); }

QCalendarWidget* TCustomWudloDateEdit::PopupCalendar() const { return m_popup; }

bool TCustomWudloDateEdit::forwardToPopup(QKeyEvent* event)
{
    if (!PopupVisible())
        return false;
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        // Only keypad plus and minus are forwarded; the main keyboard's signs are left to the
        // editor.
        if (!keypad)
            return false;
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        break;
    default:
        return false;
    }
    // The calendar's day grid takes the keys; what it leaves goes up to the popup (Esc closes it).
    QWidget* target = m_popup->focusProxy() ? m_popup->focusProxy() : m_popup;
    // A fresh copy is sent so the original can be accepted here and go no further in the editor.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(target, &copy);
    event->accept();
    return true;
}

bool TCustomWudloDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Keypad plus and minus step the calendar's date by a day, as they step the editor's.
    if (m_popup && watched == (m_popup->focusProxy() ? m_popup->focusProxy() : m_popup) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->modifiers().testFlag(Qt::KeypadModifier) && mods == Qt::NoModifier &&
            (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus)) {
            // The event is consumed after stepping, so the calendar's own handling of these keys
            // does not run.
            m_popup->setSelectedDate(m_popup->selectedDate().addDays(key->key() == Qt::Key_Plus ? 1 : -1));
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TCustomWudloDateEdit::ButtonClick()
{
    beforeCalendar();
    if (m_calendarStyle == csPopup)
        dropDown();
    else
        runDialog();
}

static void applyCalendarSettings(QCalendarWidget* calendar, Qt::DayOfWeek startOfWeek, const QList<Qt::DayOfWeek>& weekends,
                                  const QColor& weekendColor, const QStringList& hints)
{
    calendar->setFirstDayOfWeek(startOfWeek);
    // Every weekday gets a fresh format, so a day dropped from the weekends loses its colour.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        QTextCharFormat format;
        if (weekends.contains(Qt::DayOfWeek(day)))
            format.setForeground(weekendColor);
        calendar->setWeekdayTextFormat(Qt::DayOfWeek(day), format);
    }
    // The hints become one tooltip, one per line; SetCalendarHints keeps at most four.
    calendar->setToolTip(hints.join(QLatin1Char('\n')));
}

void TCustomWudloDateEdit::runDialog()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgCalendar"));
    dialog.setWindowTitle(DialogTitle());
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    applyCalendarSettings(calendar, m_startOfWeek, m_weekends, m_weekendColor, m_calendarHints);
    const QDate shown = Date();
    // An empty or unreadable text opens the calendar on today.
    calendar->setSelectedDate(shown.isNull() ? CurrentDate() : shown);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-click or Enter on a day accepts as OK does.
    connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(calendar);
    layout->addWidget(buttons);
    // Cancel leaves the text and the pending state as they were.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Focus returns to the editor when it can take it, then the picked date is set as a user date.
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::OtherFocusReason);
    setUserDate(calendar->selectedDate());
    EditingDone();  // asked at once, before the user leaves the control
}

void TCustomWudloDateEdit::dropDown()
{
    // A read-only editor opens no drop-down, whatever the button's state.
    if (m_readOnly)
        return;
    // The popup frame and its calendar are made once and reused; the frame is the calendar's
    // parent, which is how it is found again below.
    if (!m_popup) {
        auto* frame = new QDialog(this, Qt::Popup);
        frame->setObjectName(QStringLiteral("popupCalendar"));
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        m_popup = new QCalendarWidget(frame);
        m_popup->setObjectName(QStringLiteral("calendar"));
        layout->addWidget(m_popup);
        // The filter on the day grid lets keypad plus and minus step the date.
        if (QWidget* days = m_popup->focusProxy())
            days->installEventFilter(this);
        // A single click on a day accepts, where the dialog needs a double click or Enter.
        connect(m_popup, &QCalendarWidget::clicked, frame, &QDialog::accept);
        connect(m_popup, &QCalendarWidget::activated, frame, &QDialog::accept);
    }
    auto* frame = static_cast<QDialog*>(m_popup->parentWidget());
    // Settings are applied on every opening so that changed properties show.
    applyCalendarSettings(m_popup, m_startOfWeek, m_weekends, m_weekendColor, m_calendarHints);
    // The calendar starts on the parsed text, or on today with DefaultToday; otherwise it keeps
    // its previous selection.
    QDate start = parsedDate();
    if (start.isNull() && m_defaultToday)
        start = CurrentDate();
    if (start.isValid())
        m_popup->setSelectedDate(start);
    frame->adjustSize();

    // Under the control, or above it when it would pass the bottom of the screen.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const QSize size = frame->size();
    int top = topLeft.y() + height();
    if (top + size.height() > screen.bottom())
        top = topLeft.y() - size.height();
    int left = topLeft.x();
    // Right alignment lines up the right edges, switching to the left edges if that passes the
    // screen's left; left alignment does the reverse at the right edge: at x 900, 100 wide, a
    // popup 250 wide on a 1024-wide screen moves to 750.
    if (m_popupAlign == epaRight) {
        left = topLeft.x() + width() - size.width();
        if (left < screen.left())
            left += size.width() - width();
    } else if (left + size.width() > screen.right()) {
        left -= size.width() - width();
    }
    // A last clamp keeps the popup on screen, pinned to the left edge when it is wider than the
    // screen.
    left = qBound(screen.left(), left, qMax(screen.left(), screen.right() - size.width()));
    frame->move(left, top);

    // exec blocks until a day is picked or the popup closes; only a pick sets the date.
    if (frame->exec() != QDialog::Accepted)
        return;
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::OtherFocusReason);
    setUserDate(m_popup->selectedDate());
    EditingDone();
}
