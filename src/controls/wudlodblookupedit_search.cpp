// The lookup editor while the user types: the delayed search, Enter and Esc, the entry snapshot,
// the leave check and the strike-out of text that names no record.
#include "controls/wudlodblookupedit.h"

#include "platform/nullvalue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Two values count as the same when both are null by IsNullValue, whatever they hold, or when
// neither is null and they compare equal; a null against 0 gives an=true, bn=false, so false.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    return an == bn && (an || a == b);
}
}  // namespace

// ---------------------------------------------------------------- the text part's events

void TEditForDBLookup::keyPressEvent(QKeyEvent* event)
{
    // With no owner the text part behaves as a plain QLineEdit.
    if (!m_owner) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The owner takes the paging and arrow keys, and any key OnKeyDown set to 0; true means the
    // key is spent.
    if (m_owner->handleKeyDown(event))
        return;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // handleEnterEsc runs before OnUTF8KeyPress, so the list is accepted or reverted first;
        // the handler then gets the key's control character and may empty it to swallow the key.
        const bool consumed = m_owner->handleEnterEsc(key, false);
        QString typed = key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
        if (m_owner->OnUTF8KeyPress)
            m_owner->OnUTF8KeyPress(*m_owner, typed);
        if (consumed || typed.isEmpty()) {
            event->accept();
            return;
        }
        // Not the popup's key: the form (default button, grid editor) has its turn.
        QLineEdit::keyPressEvent(event);
        // Ignored after the base handling, so the key travels on to the parent widgets.
        event->ignore();
        return;
    }
    // Only printable text reaches the handler. An emptied string drops the key; a changed one is
    // inserted in place of the key (not when read-only), so "a" turned into "A" inserts "A"; an
    // unchanged one falls through to normal typing.
    if (m_owner->OnUTF8KeyPress && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        QString typed = event->text();
        m_owner->OnUTF8KeyPress(*m_owner, typed);
        if (typed.isEmpty()) {
            event->accept();
            return;
        }
        if (typed != event->text()) {
            if (!isReadOnly())
                insert(typed);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEditForDBLookup::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_owner)
        m_owner->editEntered();
}

void TEditForDBLookup::focusOutEvent(QFocusEvent* event)
{
    if (!m_owner) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    {
        // The flag is true only during the base focus-out handling and is restored even if that
        // throws.
        const QScopedValueRollback<bool> focusOut(m_owner->m_inFocusOut, true);
        QLineEdit::focusOutEvent(event);
    }
    // Called after the flag is restored, with the reason the focus left.
    m_owner->editLeft(event->reason());
}

void TEditForDBLookup::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A click in the text opens the list unless the control is in direct input or read-only, or
    // the list is already open.
    if (m_owner && !m_owner->m_directInput && !m_owner->m_readOnly && !m_owner->IsPopupVisible())
        m_owner->DropDown();
}

void TwudloCustomDBLookupEdit::editEntered()
{
    // Coming back with the window's activation is not entering the control again.
    if (m_leaving || m_entered)
        return;
    // m_entered lets OnEnter fire once per entry until editLeft clears it; m_leaving blocks an
    // entry while leaveCheck is running.
    m_entered = true;
    // This snapshot is what Esc later reverts to.
    takeSnapshot();
    fire(OnEnter, 6);
}

void TwudloCustomDBLookupEdit::editLeft(Qt::FocusReason reason)
{
    // Another window or program became active: the popup closes with the application's
    // deactivation or with the press outside; the text stays as typed.
    if (reason == Qt::ActiveWindowFocusReason || !m_entered)
        return;
    // Cleared so the next focus-in counts as a new entry.
    m_entered = false;
    fire(OnExit, 7);
    // The check runs once the focus has settled (the popup's own showing may move it for a moment).
    QPointer<TwudloCustomDBLookupEdit> self(this);
    // Queued, so it runs after the current event; the QPointer skips it if the control was deleted
    // meanwhile, and it is skipped too when the focus is back in the text part.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && !self->m_edit->hasFocus())
                self->leaveCheck(true);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- popup

void TwudloCustomDBLookupEdit::showPopup()
{
    // Copied at every showing, so a change made since the last showing applies.
    m_popup->UseFilterFeature = UseFilterFeature();
    m_popup->OnLookupAcceptRecord = OnLookupAcceptRecord;
    m_popup->ShowPopup();
}

void TwudloCustomDBLookupEdit::hidePopup()
{
    if (m_popup)
        m_popup->HidePopup();
}

// ---------------------------------------------------------------- typing and searching

void TwudloCustomDBLookupEdit::editTextChanged()
{
    // Each change restarts the delay: a pending search is dropped, so a search runs only after a
    // pause in typing.
    if (m_searchTimer->isActive()) {
        m_searchTimer->stop();
        m_popup->ShowHourGlass(false);
    }
    // Changes made while m_ownText is set, or with the button disabled, start no search;
    // DoChangedText runs either way.
    if (!m_ownText && buttonEnabled()) {
        // With the focus the hour glass shows, the list opens and the delay starts; without the
        // focus (text set from code) the search runs at once, flagged immediate so runSearch does
        // not skip it for a closed list.
        if (m_edit->hasFocus()) {
            m_popup->ShowHourGlass(true);
            if (!IsPopupVisible())
                showPopup();
            m_searchTimer->start();
        } else {
            m_immediateSearch = true;
            runSearch();
        }
    }
    DoChangedText();
}

void TwudloCustomDBLookupEdit::runSearch()
{
    // Stopped first, so an Enter or a leave that calls this directly does not see the same search
    // run again.
    m_searchTimer->stop();
    // The list was closed before the delay ran out and no immediate search was asked for: nothing
    // is searched.
    if (!IsPopupVisible() && !m_immediateSearch) {
        m_popup->ShowHourGlass(false);
        return;
    }
    const bool wasReadOnly = m_edit->isReadOnly();
    // The destructor restores read-only, the link's detach flag and the immediate flag, hides the
    // hour glass and refreshes the strike-out on every way out, including an exception from
    // Search.
    struct Restore {
        TwudloCustomDBLookupEdit& e;
        bool readOnly;
        ~Restore()
        {
            e.m_edit->setReadOnly(readOnly);
            e.m_lookupLink->DataChangeDetached = false;
            e.m_immediateSearch = false;
            e.m_popup->ShowHourGlass(false);
            e.refreshStrikeOut();
        }
    } restore{*this, wasReadOnly};
    // Read-only for the search, so the text cannot change while the list is searched.
    m_edit->setReadOnly(true);
    m_lookupLink->DataChangeDetached = true;

    bool exact = false;
    const bool found = m_popup->Search(GetText(), true, &exact);
    // Without the focus the list closes; with the filter feature it closes only when nothing was
    // found and the filtered list is empty; otherwise it closes when nothing was found.
    if (!m_edit->hasFocus()) {
        hidePopup();
    } else if (UseFilterFeature()) {
        TDataSet* ds = m_lookupLink->DataSet();
        if (!found && (!ds || ds->IsEmpty()))
            hidePopup();
    } else if (!found) {
        hidePopup();
    }
    const QString oldKey = m_keyText;
    // An exact match takes the current record's key, and the data field is written only when that
    // key differs. Anything else empties the key: "Smi" matching "Smith" partly gives found=true,
    // exact=false, an empty key and m_partialMatch=true.
    if (exact) {
        const QString key = currentKeyText();
        if (key != m_keyText) {
            setKeyText(key);
            writeDataField();
        }
    } else {
        setKeyText(m_emptyValue);
    }
    m_exactMatch = exact;
    m_partialMatch = found;
    // (Leaving tells of what changed once, afterwards.)
    if (m_keyText != oldKey && !IsPopupVisible() && !m_onlyFromListValues && !m_settingText && !m_leaving)
        fire(OnSelect, 3);
}

// ---------------------------------------------------------------- keys

bool TwudloCustomDBLookupEdit::handleKeyDown(QKeyEvent* event)
{
    // OnKeyDown may change the key; setting it to 0 swallows the key.
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(*this, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return true;
        }
    }
    TDataSet* ds = m_lookupLink->DataSet();
    const bool listReady = ds && ds->Active() && m_lookupFieldsValid;
    // A page is DropDownCount rows, or 8 when that is not positive, and the paging keys move one
    // row less: with 8, PageDown moves 7 rows on.
    const int count = DropDownCount() > 0 ? DropDownCount() : 8;
    switch (key) {
    case Qt::Key_PageUp:
        if (IsPopupVisible() && listReady)
            ds->MoveBy(1 - count);
        break;
    case Qt::Key_PageDown:
        if (IsPopupVisible() && listReady)
            ds->MoveBy(count - 1);
        break;
    case Qt::Key_Up:
        if (IsPopupVisible() && listReady) {
            ds->Prior();
            // Moving up past the first record closes the list.
            if (ds->Bof())
                hidePopup();
        }
        break;
    case Qt::Key_Down:
        // Down moves to the next record when the list is open or the button disabled (only with
        // the list ready); otherwise it opens the list unless the control is read-only.
        if (IsPopupVisible() || !m_button->isEnabled()) {
            if (listReady)
                ds->Next();
        } else if (!m_readOnly) {
            showPopup();
        }
        break;
    default:
        // Other keys go on to the line edit.
        return false;
    }
    event->accept();
    return true;
}

void TwudloCustomDBLookupEdit::acceptCurrentRow()
{
    // Without a current record the key and text stay as they are; with one, the key comes from the
    // record and the text from the search field, or from displayValue when there is none.
    QString key = m_keyText;
    QString text = GetText();
    TDataSet* ds = m_lookupLink->DataSet();
    if (ds && ds->Active() && !ds->IsEmpty() && m_keyField) {
        key = currentKeyText();
        if (TField* field = m_popup->Grid()->SearchField())
            text = field->AsString();
        else
            text = displayValue();
    }
    setKeyText(key);
    setOwnText(text);
    writeDataField();
    // Both flags set, so the refresh below clears any strike-out.
    m_exactMatch = m_partialMatch = true;
    hidePopup();
    refreshStrikeOut();
    // A new snapshot, so a later Esc returns to the record just chosen, not the value at entry.
    takeSnapshot();
}

// Returns whether the key was the popup's (the form does not see it then).
bool TwudloCustomDBLookupEdit::handleEnterEsc(int key, bool fromPopup)
{
    // The state before the key, for changed() to compare with.
    const bool visible = IsPopupVisible();
    const bool pending = m_searchTimer->isActive();
    const QString keyBefore = m_keyText;
    const QString textBefore = GetText();
    auto changed = [&] { return m_keyText != keyBefore || GetText() != textBefore; };

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter with the list closed is not the popup's: the form gets it.
        if (!visible)
            return false;
        // No search pending: the highlighted row is taken and OnSelect fires without comparing.
        if (!pending) {
            acceptCurrentRow();
            fire(OnSelect, 3);
        } else if (!m_onlyFromListValues) {
            m_immediateSearch = true;  // the popup may close on the way; the search still runs
            runSearch();
            if (m_exactMatch) {
                TDataSet* ds = m_lookupLink->DataSet();
                if (ds && ds->Active() && !ds->IsEmpty()) {
                    setKeyText(currentKeyText());
                    if (TField* field = m_popup->Grid()->SearchField())
                        setOwnText(field->AsString());
                    writeDataField();
                }
            }
            hidePopup();
            takeSnapshot();
            if (changed())
                fire(OnSelect, 3);
        } else {
            m_immediateSearch = true;
            runSearch();
            // Only list values: an exact match is accepted; otherwise the list is reopened, and
            // Enter is still consumed.
            if (m_exactMatch) {
                acceptCurrentRow();
                if (changed())
                    fire(OnSelect, 3);
            } else if (!IsPopupVisible()) {
                showPopup();  // nothing named: the list stays open
            }
        }
        (void)fromPopup;
        return true;
    }

    // Esc
    if (!visible) {
        // Esc with the list closed reverts to the snapshot and returns false, so the form sees Esc
        // too.
        if (revertToSnapshot())
            fire(OnSelect, 3);
        return false;
    }
    // Free text: the pending search is finished before the list closes, and the snapshot is
    // restored only when that search found an exact match.
    if (!m_onlyFromListValues) {
        m_immediateSearch = true;
        runSearch();
        m_searchTimer->stop();
        hidePopup();
        m_popup->ShowHourGlass(false);
        if (m_exactMatch && revertToSnapshot())
            fire(OnSelect, 3);
    } else {
        // Only list values: the pending search is dropped, the list closes and the snapshot comes
        // back without OnSelect.
        m_searchTimer->stop();
        hidePopup();
        m_popup->ShowHourGlass(false);
        revertToSnapshot();
    }
    return true;
}

// ---------------------------------------------------------------- snapshot, leaving, strike-out

void TwudloCustomDBLookupEdit::takeSnapshot()
{
    // Reset first, so a part left unset here stays empty; the value is kept only when a data field
    // is bound.
    m_snapshot = Snapshot();
    if (m_dataField)
        m_snapshot.value = m_dataField->Value();
    m_snapshot.text = GetText();
    m_snapshot.strikeOut = m_edit->font().strikeOut();
    m_snapshot.keyText = m_keyText;
}

bool TwudloCustomDBLookupEdit::revertToSnapshot()
{
    // No snapshot taken yet: nothing to revert.
    if (m_snapshot.empty())
        return false;
    // Bound to a field: in edit state a value that differs from OldValue (two nulls count as the
    // same) is written back, and key and text are read again from the field; any change among the
    // three returns true.
    if (m_dataField && m_snapshot.value) {
        const QString keyBefore = m_keyText;
        const QString textBefore = GetText();
        TDataSet& ds = m_dataField->DataSet();
        bool changed = false;
        if (ds.State() == dsEdit && !sameValue(m_dataField->Value(), m_dataField->OldValue())) {
            m_dataField->SetValue(m_dataField->OldValue());  // read back through the data link
            changed = true;
        }
        readKeyFromField(false);
        refreshStrikeOut();
        return changed || m_keyText != keyBefore || GetText() != textBefore;
    }
    bool changed = false;
    // Unbound: the text comes back with the strike-out it had, then the key, each only when it
    // differs.
    if (m_snapshot.text && *m_snapshot.text != GetText()) {
        QFont f = m_edit->font();
        f.setStrikeOut(m_snapshot.strikeOut.value_or(false));
        m_edit->setFont(f);
        setOwnText(*m_snapshot.text);
        changed = true;
    }
    if (m_snapshot.keyText && *m_snapshot.keyText != m_keyText) {
        setKeyText(*m_snapshot.keyText);
        changed = true;
    }
    if (changed) {
        // The match flags follow whether the restored key yields a valid KeyValue.
        m_exactMatch = m_partialMatch = KeyValue().isValid();
        refreshStrikeOut();
    }
    return changed;
}

void TwudloCustomDBLookupEdit::leaveCheck(bool fromExit)
{
    // Skipped while the popup is being shown, while an event runs, or when a leave is already
    // under way.
    if (m_popup->Showing() || eventRunning() || m_leaving)
        return;
    // Not from an exit, with the mouse over the open list: a click into the list, not a leave.
    if (!fromExit && IsPopupVisible() && m_popup->frameGeometry().contains(QCursor::pos()))
        return;
    // m_leaving stays true until return, so runSearch fires no OnSelect and editEntered takes no
    // entry meanwhile.
    const QScopedValueRollback<bool> leaving(m_leaving, true);
    const QString keyBefore = m_keyText;
    const QString textBefore = GetText();
    // Left before the pause that starts the search: what was typed is searched now, and a
    // record it names is taken as if the search had run.
    if (m_searchTimer->isActive()) {
        m_immediateSearch = true;
        runSearch();
    }
    m_searchTimer->stop();
    hidePopup();
    // Bound: the field's value decides key and text, and OnSelect fires once if either changed.
    if (m_dataField) {
        readKeyFromField(false);
        if (m_keyText != keyBefore || GetText() != textBefore)
            fire(OnSelect, 3);
    } else if (m_onlyFromListValues && m_keyText == m_emptyValue) {
        setOwnText(QString());
        if (!textBefore.isEmpty())
            fire(OnSelect, 3);
    } else if (m_keyText != keyBefore) {
        fire(OnSelect, 3);  // the search just run named another record
    }
    refreshStrikeOut();
}

void TwudloCustomDBLookupEdit::refreshStrikeOut()
{
    // When the control's own font is struck out, the text part's font is left as it is.
    if (font().strikeOut())
        return;
    bool strike = false;
    // Strike-out only in only-from-list mode: with the list open when there is neither an exact
    // nor a partial match; with it closed when there is no exact match and text is present, so
    // "Smi" matching partly shows struck once the list closes.
    if (m_onlyFromListValues) {
        if (IsPopupVisible())
            strike = !m_exactMatch && !m_partialMatch;
        else
            strike = !m_exactMatch && !GetText().isEmpty();
    }
    // The font is set only when the strike-out actually changes.
    if (m_edit->font().strikeOut() != strike) {
        QFont f = m_edit->font();
        f.setStrikeOut(strike);
        m_edit->setFont(f);
    }
}
