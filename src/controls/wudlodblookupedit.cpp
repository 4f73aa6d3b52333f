/*
 * Builds the lookup editor from a text part, a drop-down button, a popup, two data links and a
 * single-shot search timer, and keeps the chosen key (m_keyText), the shown text and the bound
 * data field in step. bindLookup resolves the list's key and display fields, then bindDataField
 * and readKeyFromField read the key from the data field, locate it in the list and show its
 * display value. writeDataField writes the key back under m_writingField, so that the write is not
 * read back. Every event is raised through fire, which blocks re-entry per event id. TwudloDBEdit
 * instead binds the text itself to a field through a third link and writes it when editing is done
 * or the dataset asks for the update.
 */
#include "controls/wudlodblookupedit.h"

#include "controls/buddylabel.h"
#include "platform/i18n/resourcestring.h"
#include "platform/nullvalue.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

VLBRK_RESOURCESTRING(wudlodblookupedit, scirculardatalink, "Circular data link")
VLBRK_RESOURCESTRING(wudlodblookupedit, sfieldnotfound, "Field not found")

namespace {
constexpr int kDefaultSearchDelay = 500;  // ms after the last keystroke
// Height in pixels; the constructor and sizeHint use the larger of this and the text part's own
// hint.
constexpr int kMinimumHeight = 21;

// "a;b;;c;" -> a, b, "", c: an empty name between two ";", none after a final one.
QStringList splitDisplayNames(const QString& names)
{
    // An empty setting gives no names at all, where split alone would give one empty name.
    if (names.isEmpty())
        return {};
    QStringList list = names.split(QLatin1Char(';'));
    if (list.last().isEmpty())
        list.removeLast();
    return list;
}
}  // namespace

// ---------------------------------------------------------------- TLookupDataLink

// ---------------------------------------------------------------- parts

TEditForDBLookup::TEditForDBLookup(TwudloCustomDBLookupEdit* owner) : QLineEdit(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("EditForDBLookup"));
    setFrame(true);
}

// The text part is what takes the focus, so screen readers announce it: it carries the name of
// the whole control, or else the text of the label whose buddy it or the control is (a label names only the
// widgets beside it by itself, and the text part sits inside the control). Read once, at the
// first show, when the window's texts are in the interface language.
void TEditForDBLookup::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    // std::exchange sets the flag and returns its old value, so the lookup runs at most once per
    // text part; a name already set elsewhere, or a detached owner, ends it.
    if (std::exchange(m_nameLooked, true) || !accessibleName().isEmpty() || !m_owner)
        return;
    QString name = m_owner->accessibleName();
    if (name.isEmpty())
        name = BuddyLabelText(*m_owner, this);
    if (!name.isEmpty())
        setAccessibleName(name);
}

TSpeedButtonForDBLookUp::TSpeedButtonForDBLookUp(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("SpeedButtonForDBLookUp"));
    // Without focus the button leaves the keyboard focus in the text part, which DropDown focuses
    // again in any case.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setCursor(Qt::ArrowCursor);
}

void TSpeedButtonForDBLookUp::paintEvent(QPaintEvent* event)
{
    // With a glyph the stock tool button paints it; only a button without a glyph draws the
    // triangle below.
    if (!icon().isNull()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the frame and background first, and the arrow goes on top of them.
    p.drawComplexControl(QStyle::CC_ToolButton, option);
    // The arrow: button text colour when usable, shadow colour otherwise.
    const bool usable = isEnabled() && parentWidget() && parentWidget()->isEnabled();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(usable ? QPalette::Active : QPalette::Disabled, usable ? QPalette::ButtonText : QPalette::Dark));
    const QPointF c = QRectF(rect()).center();
    // Half-width of the arrow: a fifth of the button's width, at least 3 px. For example, a 21 px
    // button gives 4.2, so the triangle is 8.4 wide and 4.2 high and centred; a 10 px button gives
    // 3.
    const qreal w = qMax<qreal>(3.0, width() / 5.0);
    const QPointF arrow[3] = {{c.x() - w, c.y() - w / 2}, {c.x() + w, c.y() - w / 2}, {c.x(), c.y() + w / 2}};
    p.drawPolygon(arrow, 3);
}

// ---------------------------------------------------------------- construction

TwudloCustomDBLookupEdit::TwudloCustomDBLookupEdit(QWidget* parent) : QWidget(parent)
{
    EmptyItemColor = palette().color(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new TEditForDBLookup(this);
    m_button = new TSpeedButtonForDBLookUp(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    // Focusing the control from outside puts the focus in the text part.
    setFocusProxy(m_edit);
    // One text line high wherever a layout puts it, like a line edit.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_popup = new TPopUpForm(this);
    m_lookupLink = new TLookupSourceLink(this);
    m_dataLink = new TDataSourceLink(this);
    m_searchTimer = new QTimer(this);
    // Single-shot, so each timeout runs runSearch once.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kDefaultSearchDelay);

    // Clicks go through DropDown, so its read-only and enabled checks cover the button too.
    connect(m_button, &QToolButton::clicked, this, [this] { DropDown(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { editTextChanged(); });
    // editingFinished fires OnEditingDone through the virtual DoEditingDone (TwudloDBEdit writes
    // its text there), but not while m_inFocusOut is set.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (!m_inFocusOut)
            DoEditingDone();
    });
    connect(m_searchTimer, &QTimer::timeout, this, [this] { runSearch(); });
    // The popup's accept and cancel are handled as Enter and Esc, with fromPopup true.
    connect(m_popup, &TPopUpForm::accepted, this, [this] { handleEnterEsc(Qt::Key_Return, true); });
    connect(m_popup, &TPopUpForm::cancelled, this, [this] { handleEnterEsc(Qt::Key_Escape, true); });
    connect(m_popup, &TPopUpForm::shown, this, [this] { refreshStrikeOut(); });
    connect(m_popup, &TPopUpForm::closed, this, [this] {
        refreshStrikeOut();
        fire(OnClosePopup, 5);
    });
    // Queued, so leaveCheck runs after the popup has finished handling the outside press, not
    // inside it.
    connect(m_popup, &TPopUpForm::outsidePressed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { leaveCheck(false); }, Qt::QueuedConnection);
    });

    // A layout change of the list rebinds without a missing-field error. A record change of the
    // list only refreshes the shown text, while a record change of the data source reads the key
    // again.
    m_lookupLink->OnActiveChanged = [this] { LookupActiveChanged(); };
    m_lookupLink->OnLayoutChanged = [this] { bindLookup(false); };
    m_lookupLink->OnRecordChanged = [this](TField*) { onLookupRecordChanged(); };
    m_dataLink->OnActiveChanged = [this] { bindDataField(); };
    m_dataLink->OnRecordChanged = [this](TField* field) { onDataRecordChanged(field); };

    setMinimumHeight(kMinimumHeight);
    // Starting size: 100 wide and one text line high, at least kMinimumHeight.
    resize(100, qMax(kMinimumHeight, m_edit->sizeHint().height()));
    updateTextPartState();
    updateButtonState();
}

TwudloCustomDBLookupEdit::~TwudloCustomDBLookupEdit()
{
    // The text part and the button outlive this body (the widget base deletes them), and the
    // focus leaves the text part only then: nothing of theirs may reach this half-destroyed
    // editor any more.
    m_edit->DetachOwner();
    disconnect(m_edit, nullptr, this, nullptr);
    disconnect(m_button, nullptr, this, nullptr);
    disconnect(m_popup, nullptr, this, nullptr);
    m_searchTimer->stop();
    // Unhooking both links stops their callbacks from reaching this object while the datasets live
    // on.
    m_lookupLink->SetDataSource(nullptr);
    m_dataLink->SetDataSource(nullptr);
    delete m_popup;  // restores the lookup list's own filter
    // Nulled so that IsPopupVisible, if anything reaches it during the rest of the destruction,
    // sees no popup.
    m_popup = nullptr;
}

QSize TwudloCustomDBLookupEdit::sizeHint() const { return QSize(100, qMax(kMinimumHeight, m_edit->sizeHint().height())); }

// Each id owns one bit of m_eventMask, so an event raised again from inside its own handler is
// skipped and returns false, while different events may still nest. Running clears the bit and the
// count even when the handler throws. An empty handler counts as fired.
bool TwudloCustomDBLookupEdit::fire(const TNotifyEvent& event, int id)
{
    if (!event)
        return true;
    // For example, id 5 gives bit 0x20; ids must stay below 32 for the shift.
    const quint32 bit = 1u << id;
    if (m_eventMask & bit)
        return false;
    struct Running {
        TwudloCustomDBLookupEdit& e;
        quint32 bit;
        Running(TwudloCustomDBLookupEdit& e, quint32 bit) : e(e), bit(bit) { e.m_eventMask |= bit, ++e.m_runningEvents; }
        ~Running() { e.m_eventMask &= ~bit, --e.m_runningEvents; }
    } running(*this, bit);
    event(*this);
    return true;
}

// ---------------------------------------------------------------- binding the lookup list

void TwudloCustomDBLookupEdit::SetLookupSource(TDataSource* source)
{
    TDataSource* old = m_lookupLink->DataSource();
    // The source is set before the check because checkCircular reads it from the link. If the
    // check throws, the old source comes back and the error passes on, so a rejected source leaves
    // the binding as it was.
    m_lookupLink->SetDataSource(source);
    try {
        checkCircular();
    } catch (...) {
        m_lookupLink->SetDataSource(old);
        throw;
    }
    bindLookup(false);
}

void TwudloCustomDBLookupEdit::SetLookupField(const QString& name)
{
    m_lookupField = name;
    // bindLookup(true) raises an error when the list's dataset is open and a named field is
    // missing.
    checkCircular();
    bindLookup(true);
}

void TwudloCustomDBLookupEdit::SetLookupDisplay(const QString& names)
{
    m_lookupDisplay = names;
    checkCircular();
    bindLookup(true);
}

void TwudloCustomDBLookupEdit::SetLookupDisplayIndex(int index)
{
    // Only the index changes, so no error is raised: an index outside the display list just leaves
    // no key or display field.
    m_lookupDisplayIndex = index;
    bindLookup(false);
}

// Raises a database error only while the data link is active and both sources are set, when the
// two links share a source or the sources share one dataset.
void TwudloCustomDBLookupEdit::checkCircular()
{
    TDataSource* data = m_dataLink->DataSource();
    TDataSource* lookup = m_lookupLink->DataSource();
    if (!m_dataLink->Active() || !data || !lookup)
        return;
    if (data == lookup || data->DataSet() == lookup->DataSet())
        DatabaseError(QStringLiteral("%1: \"%2\"").arg(objectName(), wudlodblookupedit::scirculardatalink.text()));
}

// Checks, in an active list, the key field and every display name, stopping at the first missing
// one; for example, "Id" with "Nm;Adr" checks Id, Nm and Adr. The popup always gets the current
// source, columns and search index. The missing-field error comes last, after all state has been
// updated.
void TwudloCustomDBLookupEdit::bindLookup(bool raiseMissing)
{
    m_displayList = splitDisplayNames(m_lookupDisplay);
    m_missingName.clear();
    bool valid = false;
    TDataSet* ds = m_lookupLink->DataSet();
    if (m_lookupLink->Active()) {
        valid = true;
        for (const QString& name : QStringList{m_lookupField} + m_displayList) {
            if (!ds->FindField(name)) {
                // The missing field is named as DatasetName.Field for the error text.
                m_missingName = ds->Name + QLatin1Char('.') + name;
                valid = false;
                break;
            }
        }
    }
    m_lookupFieldsValid = valid;
    // For example, "Nm;Adr;Tel" with index 1 shows and searches Adr; index 3 or -1 leaves both
    // fields null.
    if (valid && m_lookupDisplayIndex >= 0 && m_lookupDisplayIndex < m_displayList.size()) {
        m_keyField = ds->FindField(m_lookupField);
        m_displayField = ds->FindField(m_displayList.at(m_lookupDisplayIndex));
    } else {
        m_keyField = m_displayField = nullptr;
    }
    m_popup->SetLookupSource(m_lookupLink->DataSource());
    m_popup->SetDisplayColumns(m_displayList);
    m_popup->SetSearchColumnIndex(m_lookupDisplayIndex);
    updateTextPartState();
    updateButtonState();
    // With both fields found, the chosen key is looked up again in the re-bound list, so the text
    // follows it.
    if (m_keyField && m_displayField)
        readKeyFromField(true);
    // Only an open dataset and a non-empty key name raise the error; a closed or unset binding
    // stays silent.
    if (raiseMissing && ds && ds->Active() && !valid && !m_lookupField.isEmpty())
        DatabaseError(
            QStringLiteral("%1: \"%2: %3\"").arg(objectName(), wudlodblookupedit::sfieldnotfound.text(), m_missingName));
}

void TwudloCustomDBLookupEdit::LookupActiveChanged() { bindLookup(false); }

void TwudloCustomDBLookupEdit::onLookupRecordChanged()
{
    // locateKey raises this flag around its Locate, so the record change that its own move causes
    // is ignored.
    if (m_lookupLink->DataChangeDetached)
        return;
    LookupDataChanged();
}

void TwudloCustomDBLookupEdit::LookupDataChanged()
{
    // While the user is at the control (popup shown or text part focused), the shown text is left
    // alone.
    if (IsPopupVisible() || m_edit->hasFocus() || !m_keyField || !m_displayField)
        return;
    // The display value is shown only while the list's current record still holds the chosen key.
    if (!KeyValue().isValid() || currentKeyText() != m_keyText)
        return;
    const QString text = displayValue();
    if (text != GetText()) {
        setOwnText(text);
        update();
    }
}

// ---------------------------------------------------------------- binding the data field

void TwudloCustomDBLookupEdit::SetDataSource(TDataSource* source)
{
    TDataSource* old = m_dataLink->DataSource();
    // Same order and rollback as SetLookupSource: set, check, restore on failure.
    m_dataLink->SetDataSource(source);
    try {
        checkCircular();
    } catch (...) {
        m_dataLink->SetDataSource(old);
        throw;
    }
    bindDataField();
}

void TwudloCustomDBLookupEdit::SetDataField(const QString& name)
{
    // The name is checked against an open dataset before it is stored, so a wrong name leaves the
    // old binding.
    if (m_dataLink->Active() && !name.isEmpty() && !m_dataLink->DataSet()->FindField(name))
        DatabaseError(QStringLiteral("%1: \"%2: %3\"").arg(objectName(), wudlodblookupedit::sfieldnotfound.text(), name));
    checkCircular();
    m_dataFieldName = name;
    bindDataField();
}

void TwudloCustomDBLookupEdit::bindDataField()
{
    // The field is looked up anew on each call, since a reopened dataset may hold other field
    // objects.
    TField* before = m_dataField;
    m_dataField = nullptr;
    if (m_dataLink->Active() && !m_dataFieldName.isEmpty())
        m_dataField = m_dataLink->DataSet()->FindField(m_dataFieldName);
    updateTextPartState();
    if (m_dataField) {
        readKeyFromField(false);
    } else if (before && m_lookupFieldsValid) {
        // The dataset closed: nothing is chosen any more.
        setKeyText(m_emptyValue);
        setOwnText(QString());
        refreshStrikeOut();
    }
}

void TwudloCustomDBLookupEdit::onDataRecordChanged(TField* field)
{
    // A null field means the whole record changed; a change of any other field is ignored.
    if (!m_dataField || (field && field != m_dataField))
        return;
    readKeyFromField(false);
}

QString TwudloCustomDBLookupEdit::displayValue() const { return m_displayField ? m_displayField->AsString() : QString(); }

QString TwudloCustomDBLookupEdit::currentKeyText() const
{
    // No key field, or a null key, reads as EmptyValue, the same value m_keyText uses for "nothing
    // chosen".
    return !m_keyField || m_keyField->IsNull() ? m_emptyValue : m_keyField->AsString();
}

bool TwudloCustomDBLookupEdit::locateKey(const QString& keyText)
{
    TDataSet* ds = m_lookupLink->DataSet();
    // EmptyValue is never searched, because it stands for no key.
    if (!ds || !ds->Active() || !m_keyField || keyText == m_emptyValue)
        return false;
    // The rollback restores the flag on return and on exception, so the list's change notices are
    // muted only during this call.
    const QScopedValueRollback<bool> detached(m_lookupLink->DataChangeDetached, true);
    try {
        return ds->Locate(m_lookupField, keyText);
    } catch (const EAbort&) {
        return false;  // a rule of the list kept its cursor
    }
}

void TwudloCustomDBLookupEdit::readKeyFromField(bool afterRebind)
{
    // Skipped while this control writes the field itself, and while the list fields are invalid.
    if (m_writingField || !m_lookupFieldsValid)
        return;
    QString key;
    if (m_dataField) {
        // A null field maps to EmptyValue.
        key = m_dataField->IsNull() ? m_emptyValue : m_dataField->AsString();
    } else {
        // Unbound: the chosen key stays and is looked up again in the (re-bound) list.
        if (!afterRebind || m_keyText == m_emptyValue)
            return;
        key = m_keyText;
    }
    const bool found = locateKey(key);
    const QString text = found ? displayValue() : QString();
    // After a rebind, a key the list no longer holds is dropped. On a plain read the field's key
    // stays with empty text; for example, key "17" missing from the list gives KeyText "17" and no
    // text.
    if (!found && afterRebind)
        key = m_emptyValue;
    setKeyText(key);
    setOwnText(text);
    // A key read from the field counts as both an exact and a partial match when found.
    m_exactMatch = m_partialMatch = found;
    refreshStrikeOut();
}

// Puts a browsing, modifiable dataset into edit first; a dataset that stays outside edit or insert
// gets nothing.
void TwudloCustomDBLookupEdit::writeDataField()
{
    if (!m_dataField)
        return;
    // Set first, so the record change caused by this write does not read the key back
    // (readKeyFromField checks it).
    const QScopedValueRollback<bool> writing(m_writingField, true);
    TDataSet& ds = m_dataField->DataSet();
    if (ds.State() == dsBrowse && ds.CanModify() && !m_dataField->ReadOnly) {
        try {
            ds.Edit();
        } catch (const EAbort&) {
            return;  // the dataset refused the edit: nothing is written
        }
    }
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        return;
    // An empty key clears a non-string field, for example an integer one, instead of writing an
    // empty string into it; a string field gets the empty text.
    if (m_keyText.isEmpty() && m_dataField->DataType() != ftString)
        m_dataField->Clear();
    else
        m_dataField->AsString() = m_keyText;
    fire(OnChangedDataField, 2);
}

// ---------------------------------------------------------------- the key

QVariant TwudloCustomDBLookupEdit::KeyValue() const { return m_keyText == m_emptyValue ? QVariant() : QVariant(m_keyText); }

void TwudloCustomDBLookupEdit::SetKeyValue(const QVariant& value)
{
    const bool isNull = IsNullValue(value);
    const QString key = isNull ? m_emptyValue : value.toString();
    // m_keyText is swapped only for the write, so writeDataField sends the new key while
    // setKeyText below still sees the old one and fires OnChangedKeyValue only on a real change.
    if (m_dataField) {
        const QString kept = m_keyText;
        m_keyText = key;
        writeDataField();
        m_keyText = kept;
    }
    // The value is kept as the key only if the list holds it; otherwise the key becomes EmptyValue
    // and the text is cleared.
    const bool found = !isNull && locateKey(key);
    setKeyText(found ? key : m_emptyValue);
    setOwnText(found ? displayValue() : QString());
    m_exactMatch = m_partialMatch = found;
    refreshStrikeOut();
}

void TwudloCustomDBLookupEdit::SetEmptyValue(const QString& value)
{
    // A key that meant "nothing chosen" under the old sentinel keeps that meaning under the new
    // one; for example, changing "" to "0" turns KeyText "" into "0", with no event.
    if (m_keyText == m_emptyValue)
        m_keyText = value;
    m_emptyValue = value;
}

void TwudloCustomDBLookupEdit::setKeyText(const QString& keyText)
{
    // OnChangedKeyValue (id 1) fires only on a real change.
    if (keyText == m_keyText)
        return;
    m_keyText = keyText;
    fire(OnChangedKeyValue, 1);
}

void TwudloCustomDBLookupEdit::setOwnText(const QString& text)
{
    // Equal text is skipped, so no textChanged is raised; both flags are restored on return.
    if (text == m_edit->text())
        return;
    const QScopedValueRollback<bool> own(m_ownText, true);
    const QScopedValueRollback<bool> setting(m_settingText, true);
    m_edit->setText(text);
}

// ---------------------------------------------------------------- text and parts

QString TwudloCustomDBLookupEdit::GetText() const { return m_edit->text(); }

void TwudloCustomDBLookupEdit::SetText(const QString& text)
{
    // Only m_settingText is raised, so unlike setOwnText the new text is still searched.
    const QScopedValueRollback<bool> setting(m_settingText, true);
    m_edit->setText(text);
}

void TwudloCustomDBLookupEdit::SelectAll() { m_edit->selectAll(); }

bool TwudloCustomDBLookupEdit::SendToEdit(QEvent* event)
{
    // sendEvent delivers the event at once, so acceptance can be read right after.
    QCoreApplication::sendEvent(m_edit, event);
    return event->isAccepted();
}

QString TwudloCustomDBLookupEdit::GetDisplayFieldName() const { return m_displayField ? m_displayField->FieldName() : QString(); }

bool TwudloCustomDBLookupEdit::IsPopupVisible() const { return m_popup && m_popup->isVisible(); }

bool TwudloCustomDBLookupEdit::SearchPending() const { return m_searchTimer->isActive(); }

bool TwudloCustomDBLookupEdit::Focused() const { return IsPopupVisible() || m_edit->hasFocus(); }

void TwudloCustomDBLookupEdit::SetOnlyFromListValues(bool on)
{
    m_onlyFromListValues = on;
    // Every part of the snapshot is reset to unset.
    m_snapshot = Snapshot();
    refreshStrikeOut();
}

void TwudloCustomDBLookupEdit::SetDirectInput(bool on)
{
    m_directInput = on;
    updateTextPartState();
}

void TwudloCustomDBLookupEdit::SetReadOnly(bool on)
{
    m_readOnly = on;
    updateTextPartState();
    updateButtonState();
}

void TwudloCustomDBLookupEdit::SetDropDownCount(int count)
{
    TPopUpFormOptions options = m_popup->Options();
    options.DropDownCount = count;
    m_popup->SetOptions(options);
}

void TwudloCustomDBLookupEdit::SetDropDownWidth(int width)
{
    TPopUpFormOptions options = m_popup->Options();
    options.DropDownWidth = width;
    m_popup->SetOptions(options);
}

void TwudloCustomDBLookupEdit::SetPopUpFormOptions(const TPopUpFormOptions& options)
{
    TPopUpFormOptions applied = options;
    // Options without their own cell-props handler fall back to the editor's OnGetGridCellProps.
    if (!applied.OnGetCellProps)
        applied.OnGetCellProps = OnGetGridCellProps;
    m_popup->SetOptions(applied);
    // The display columns are set again after the options are applied.
    m_popup->SetDisplayColumns(m_displayList);
}

int TwudloCustomDBLookupEdit::ButtonWidth() const { return m_button->width(); }

void TwudloCustomDBLookupEdit::SetButtonWidth(int width)
{
    // Stored so that resizeEvent keeps this width for a button without a glyph; with a glyph
    // resizeEvent decides the width.
    m_buttonWidth = width;
    m_button->setFixedWidth(width);
}

QIcon TwudloCustomDBLookupEdit::Glyph() const { return m_button->icon(); }

void TwudloCustomDBLookupEdit::SetGlyph(const QIcon& glyph)
{
    m_button->setIcon(glyph);
    // A resize with the unchanged size re-runs the button-width rule for the new glyph.
    QResizeEvent event(size(), size());
    resizeEvent(&event);
}

int TwudloCustomDBLookupEdit::SearchDelay() const { return m_searchTimer->interval(); }

// Negative delays become 0.
void TwudloCustomDBLookupEdit::SetSearchDelay(int ms) { m_searchTimer->setInterval(qMax(0, ms)); }

QColor TwudloCustomDBLookupEdit::Color() const { return m_edit->palette().color(QPalette::Base); }

void TwudloCustomDBLookupEdit::SetColor(const QColor& color)
{
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Base, color);
    m_edit->setPalette(p);
}

bool TwudloCustomDBLookupEdit::buttonEnabled() const { return isEnabled() && !m_readOnly && m_lookupFieldsValid; }

void TwudloCustomDBLookupEdit::updateButtonState() { m_button->setEnabled(buttonEnabled()); }

void TwudloCustomDBLookupEdit::updateTextPartState()
{
    // Read-only without direct input, when locked, or when a bound data source's list fields are
    // invalid; for example, a bound editor whose LookupField is missing accepts no typing.
    const bool readOnly =
        !m_directInput || m_readOnly || (m_dataLink->DataSource() && m_dataLink->DataSet() && !m_lookupFieldsValid);
    m_edit->setReadOnly(readOnly);
    // The arrow cursor shows only on an enabled, read-only text part.
    if (readOnly && isEnabled())
        m_edit->setCursor(Qt::ArrowCursor);
    else
        m_edit->unsetCursor();
}

void TwudloCustomDBLookupEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A square button as high as the text line, however tall the control was stretched.
    const int h = qMin(height(), m_edit->sizeHint().height());
    if (m_button->icon().isNull()) {
        m_button->setFixedWidth(m_buttonWidth > 0 ? m_buttonWidth : h);
    } else {
        // With a glyph: the icon width plus 6, capped at a quarter of the control and at least 1.
        // For example, a 16 px icon on a 60 px control gives min(22, 15) = 15.
        const int glyph = m_button->iconSize().width() + 6;
        m_button->setFixedWidth(qMin(glyph, qMax(1, width() / 4)));
    }
}

void TwudloCustomDBLookupEdit::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    hidePopup();
}

void TwudloCustomDBLookupEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Both part states read isEnabled, so they follow every enabled change.
        updateButtonState();
        updateTextPartState();
        m_button->update();
    } else if (event->type() == QEvent::FontChange) {
        // The popup grid takes the control's font.
        m_popup->Grid()->setFont(font());
        refreshStrikeOut();
    }
}

void TwudloCustomDBLookupEdit::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // Only the left button fires OnClick (id 9) and toggles the popup.
    if (event->button() != Qt::LeftButton)
        return;
    fire(OnClick, 9);
    DropDown();
}

void TwudloCustomDBLookupEdit::DropDown()
{
    // A locked editor or a disabled button does nothing and fires no OnButtonClick.
    if (m_readOnly || !m_button->isEnabled())
        return;
    fire(OnButtonClick, 4);
    // The focus moves to the text part before the popup is toggled.
    m_edit->setFocus(Qt::OtherFocusReason);
    if (IsPopupVisible())
        hidePopup();
    else
        showPopup();
}

// Virtual so that TwudloDBEdit can add its field handling; ids 0 and 8.
void TwudloCustomDBLookupEdit::DoChangedText() { fire(OnChangedText, 0); }

void TwudloCustomDBLookupEdit::DoEditingDone() { fire(OnEditingDone, 8); }

// ---------------------------------------------------------------- TwudloDBEdit

TwudloDBEdit::TwudloDBEdit(QWidget* parent) : TwudloDBLookupEdit(parent)
{
    // This link replaces the key binding: the overridden SetDataSource and SetDataField bind it,
    // not the base's data link.
    m_textLink = new TDataSourceLink(this);
    m_textLink->OnActiveChanged = [this] { readTextField(); };
    // A whole-record change (null field) or a change of the bound field reads the text again.
    m_textLink->OnRecordChanged = [this](TField* field) {
        if (!field || field == Field())
            readTextField();
    };
    // The dataset's update request writes any typed text.
    m_textLink->OnUpdateData = [this] { updateData(); };
}

TField* TwudloDBEdit::Field() const { return m_textLink->Field(); }

void TwudloDBEdit::SetDataSource(TDataSource* source)
{
    m_textLink->SetDataSource(source);
    readTextField();
}

void TwudloDBEdit::SetDataField(const QString& name)
{
    if (m_textLink->Active() && !name.isEmpty() && !m_textLink->DataSet()->FindField(name))
        DatabaseError(QStringLiteral("%1: \"%2: %3\"").arg(objectName(), wudlodblookupedit::sfieldnotfound.text(), name));
    m_textLink->SetDataField(name);
    readTextField();
}

void TwudloDBEdit::readTextField()
{
    // setOwnText raises textChanged, which reaches DoChangedText; the flag stops that path from
    // treating field text as typing or reading the field again.
    if (m_readingField)
        return;
    const QScopedValueRollback<bool> reading(m_readingField, true);
    TField* field = Field();
    setOwnText(field ? field->Text() : QString());
    // Text just read from the field counts as not typed.
    m_textModified = false;
}

void TwudloDBEdit::DoChangedText()
{
    TwudloDBLookupEdit::DoChangedText();
    if (m_readingField)
        return;
    TField* field = Field();
    if (!field)
        return;
    // Typing puts the record into edit state; the text goes into the field when the record is
    // written (editing done, or the dataset's update request before a post or a move).
    const QScopedValueRollback<bool> reading(m_readingField, true);
    TDataSet& ds = field->DataSet();
    if (ds.State() == dsBrowse && ds.CanModify() && !field->ReadOnly) {
        try {
            ds.Edit();
        } catch (const EAbort&) {
            return;
        }
    }
    // Typing counts as a pending write only once the record is in edit or insert.
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        m_textModified = true;
}

// Writes only text typed since the last read, and only into a record in edit or insert; the flag
// keeps the field's change notice from reading the text back.
void TwudloDBEdit::updateData()
{
    TField* field = Field();
    if (!m_textModified || !field)
        return;
    TDataSet& ds = field->DataSet();
    if (ds.State() != dsEdit && ds.State() != dsInsert)
        return;
    const QScopedValueRollback<bool> reading(m_readingField, true);
    field->SetText(GetText());
    m_textModified = false;
}

void TwudloDBEdit::DoEditingDone()
{
    // Editing done writes the typed text at once, after OnEditingDone has fired.
    TwudloDBLookupEdit::DoEditingDone();
    updateData();
}
