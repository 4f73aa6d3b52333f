/*
 * TFieldDataLink ties a widget to one named field of a data source's data set. It calls
 * OnDataChange whenever the source's data, state or data set changes. Each editor sets
 * OnDataChange to load the field into the widget and calls Write when the user edits. Write
 * switches the set into editing and stores the value; on refusal or failure it reloads the widget
 * from the field. m_writing stops the editor's own write from echoing back, and the editors'
 * m_reading stops a load from being written back.
 */
#include "mainwindow/dbfieldwidgets.h"

#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"

#include <QMouseEvent>

// ---------------------------------------------------------------- binding

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    // The old source's connections are cut, so relinking does not leave duplicate refreshes.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &TDataSource::dataChanged, this, [this](TField* field) {
            // A null field means the whole record changed.
            if (!field || field == Field())
                changed();
        });
        m_connections << connect(source, &TDataSource::stateChanged, this, [this] { changed(); });
        m_connections << connect(source, &TDataSource::dataSetChanged, this, [this] { changed(); });
        m_connections << connect(source, &QObject::destroyed, this, [this] { changed(); });
    }
    // The refresh also runs for a null source, which clears the widget.
    changed();
}

void TFieldDataLink::SetDataField(const QString& name)
{
    m_field = name;
    changed();
}

TField* TFieldDataLink::Field() const
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    // Returns null when there is no source, the set is closed, the name is empty, or FindField
    // finds nothing.
    return ds && ds->Active() && !m_field.isEmpty() ? ds->FindField(m_field) : nullptr;
}

bool TFieldDataLink::CanWrite() const
{
    TField* f = Field();
    // An empty data set counts as not writable.
    return f && !f->ReadOnly && f->DataSet().CanModify() && m_source->Enabled() && !f->DataSet().IsEmpty();
}

bool TFieldDataLink::Write(const QVariant& value)
{
    if (!CanWrite()) {
        // A refused write reloads the widget, so the typed value reverts to what the field holds.
        changed();
        return false;
    }
    TField* f = Field();
    TDataSet& ds = f->DataSet();
    m_writing = true;
    try {
        // Edit is called only outside edit and insert, so an inserted row keeps its state.
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            ds.Edit();
        f->SetValue(value);
    } catch (const EAbort&) {
        m_writing = false;
        changed();
        return false;
    } catch (const EAppError& e) {
        m_writing = false;
        MessageDlg(e.message(), mtError, mbOK);
        changed();
        return false;
    }
    m_writing = false;
    return true;
}

void TFieldDataLink::changed()
{
    // The editor's own write is already on the screen.
    if (!m_writing && OnDataChange)
        OnDataChange();
}

namespace {
// A missing field and a null value both give an empty text.
QString fieldText(TField* f) { return f && !f->IsNull() ? f->AsString() : QString(); }
}  // namespace

// ---------------------------------------------------------------- editors

TDBEdit::TDBEdit(QWidget* parent) : TFieldBound(parent)
{
    m_link->OnDataChange = [this] {
        TField* f = m_link->Field();
        // A text field's size limits what can be typed.
        setMaxLength(f && f->DataType() == ftString && f->Size > 0 ? f->Size : 32767);
        const QString text = fieldText(f);
        // The text is compared first, so an unchanged text keeps its cursor and selection.
        if (text != this->text())
            setText(text);
    };
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An emptied box writes null rather than an empty string.
        m_link->Write(text.isEmpty() ? QVariant() : QVariant(text));
    });
    m_link->OnDataChange();
}

TDBMemo::TDBMemo(QWidget* parent) : TFieldBound(parent)
{
    setTabChangesFocus(true);
    m_link->OnDataChange = [this] {
        const QString text = fieldText(m_link->Field());
        if (text != toPlainText()) {
            // setPlainText emits textChanged; m_reading makes the handler below ignore it.
            m_reading = true;
            setPlainText(text);
            m_reading = false;
        }
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_reading)
            return;
        const QString text = toPlainText();
        m_link->Write(text.isEmpty() ? QVariant() : QVariant(text));
    });
    m_link->OnDataChange();
}

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent) : TFieldBound(text, parent)
{
    m_link->OnDataChange = [this] {
        TField* f = m_link->Field();
        // A null value shows as unchecked.
        setChecked(f && !f->IsNull() && f->AsBoolean());
    };
    m_link->OnDataChange();
}

void TDBCheckBox::nextCheckState()
{
    if (m_readOnly)
        return;
    // The box flips only when the field accepted the new value.
    if (m_link->Write(!isChecked()))
        setChecked(!isChecked());
}

TRxDBSpinEdit::TRxDBSpinEdit(QWidget* parent) : TFieldBound(parent)
{
    setRange(0, 100000);
    m_link->OnDataChange = [this] {
        TField* f = m_link->Field();
        // A null value shows as 0. QSpinBox clamps values outside 0..100000 into that range.
        const int value = f && !f->IsNull() ? f->AsInteger() : 0;
        if (value != this->value()) {
            m_reading = true;
            setValue(value);
            m_reading = false;
        }
    };
    connect(this, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_reading)
            m_link->Write(value);
    });
    m_link->OnDataChange();
}

TDBText::TDBText(QWidget* parent) : TFieldBound(parent)
{
    m_link->OnDataChange = [this] { setText(m_link->Field() ? m_link->Field()->DisplayText() : QString()); };
    m_link->OnDataChange();
}

void TDBText::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The click counts only when the left button is released inside the enabled label.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}
