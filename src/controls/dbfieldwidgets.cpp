#include "controls/dbfieldwidgets.h"

#include "platform/dataset/datasource.h"

#include <QMouseEvent>

namespace {
QString fieldText(TField* f) { return f && !f->IsNull() ? f->AsString() : QString(); }
}  // namespace

// ---------------------------------------------------------------- editors

TDBEdit::TDBEdit(QWidget* parent) : TFieldBound(parent)
{
    OnDataChange = [this] {
        TField* f = m_link->Field();
        // A text field's size limits what can be typed.
        setMaxLength(f && f->DataType() == ftString && f->Size > 0 ? f->Size : 32767);
        // A box that can't be edited shows the value as it is read elsewhere (an amount as
        // money); one that can shows it as it is typed.
        const QString text = isReadOnly() && f && !f->IsNull() ? f->DisplayText() : fieldText(f);
        if (text != this->text())
            setText(text);
    };
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_link->Write(text.isEmpty() ? QVariant() : QVariant(text)); });
    showField();
}

void TDBEdit::changeEvent(QEvent* event)
{
    TFieldBound::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange)
        showField();
}

TDBMemo::TDBMemo(QWidget* parent) : TFieldBound(parent)
{
    setTabChangesFocus(true);
    OnDataChange = [this] {
        const QString text = fieldText(m_link->Field());
        if (text != toPlainText()) {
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
    showField();
}

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent) : TFieldBound(text, parent)
{
    OnDataChange = [this] {
        TField* f = m_link->Field();
        setChecked(f && !f->IsNull() && f->AsBoolean());
    };
    showField();
}

void TDBCheckBox::nextCheckState()
{
    if (m_readOnly)
        return;
    if (m_link->Write(!isChecked()))
        setChecked(!isChecked());
}

TRxDBSpinEdit::TRxDBSpinEdit(QWidget* parent) : TFieldBound(parent)
{
    setRange(0, 100000);
    OnDataChange = [this] {
        TField* f = m_link->Field();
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
    showField();
}

TDBText::TDBText(QWidget* parent) : TFieldBound(parent)
{
    OnDataChange = [this] {
        setText(m_link->Field() ? m_link->Field()->DisplayText() : QString());
        // A name given to the field replaces its text for screen readers: the value then goes
        // with the name as its description.
        if (!accessibleName().isEmpty())
            setAccessibleDescription(text());
    };
    showField();
}

void TDBText::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}
