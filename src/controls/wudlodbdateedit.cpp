#include "controls/wudlodbdateedit.h"

#include "controls/fielddatalink.h"
#include "platform/dataset/datasource.h"

#include <QKeyEvent>

TwudloDBDateEdit::TwudloDBDateEdit(QWidget* parent) : TwudloDateEdit(parent), m_link(new TFieldDataLink(this))
{
    m_link->OnActiveChanged = [this] {
        updateEnabled();
        dataChange();
    };
    m_link->OnLayoutChanged = m_link->OnActiveChanged;
    m_link->OnRecordChanged = [this](TField* field) {
        if (!field || field == Field())
            dataChange();
        updateEnabled();
    };
    m_link->OnStateChanged = [this] { updateEnabled(); };
    m_link->OnUpdateData = [this] { updateData(); };
    updateEnabled();
}

TDataSource* TwudloDBDateEdit::DataSource() const { return m_link->DataSource(); }

void TwudloDBDateEdit::SetDataSource(TDataSource* source)
{
    m_link->SetDataSource(source);
    updateEnabled();
    dataChange();
}

QString TwudloDBDateEdit::DataField() const { return m_link->DataField(); }

void TwudloDBDateEdit::SetDataField(const QString& name)
{
    m_link->SetDataField(name);
    updateEnabled();
    dataChange();
}

TField* TwudloDBDateEdit::Field() const { return m_link->Field(); }

void TwudloDBDateEdit::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    updateEnabled();
}

void TwudloDBDateEdit::updateEnabled()
{
    TField* f = Field();
    setEffectiveEnabled(m_enabled && f && !f->ReadOnly);
}

bool TwudloDBDateEdit::canEdit() const { return !ReadOnly() && m_link->CanWrite(); }

void TwudloDBDateEdit::dataChange()
{
    TField* f = Field();
    QDate date;
    if (f && f->DataType() == ftDateTime && !f->IsNull())
        date = f->AsDateTime().date();
    // A refusal blinking back to this very date (refused at a post) is left to end by itself.
    if (Blinking() && Date() == date)
        return;
    SetDate(date);
}

void TwudloDBDateEdit::updateData()
{
    // A typed date not yet offered is offered now: accepted, it goes into the field; refused,
    // it blinks and the field keeps its date.
    if (userDatePending() && Field())
        EditingDone();
}

void TwudloDBDateEdit::acceptHook()
{
    // The accepted date goes into the field at once.
    TField* f = Field();
    if (!f || !canEdit()) {
        dataChange();
        return;
    }
    const QDate date = Date();
    QVariant value;
    if (date.isValid()) {
        const QDateTime old = f->IsNull() ? QDateTime() : f->AsDateTime();
        value = QDateTime(date, old.isValid() ? old.time() : QTime(0, 0));
    }
    if (!m_link->Write(value))
        return;
    if (OnDataUpdate)
        OnDataUpdate(*this);
}

void TwudloDBDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (PopupVisible()) {
        TwudloDateEdit::keyPressEvent(event);  // the open calendar has the keys first
        return;
    }
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && !canEdit()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && userDatePending()) {
        event->accept();
        dataChange();  // the field's value again
        return;
    }
    TwudloDateEdit::keyPressEvent(event);
}
