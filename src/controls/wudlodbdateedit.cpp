#include "controls/wudlodbdateedit.h"

#include "platform/dataset/datasource.h"
#include "platform/dataset/prompter.h"

#include <QKeyEvent>

TwudloDBDateEdit::TwudloDBDateEdit(QWidget* parent) : TwudloDateEdit(parent) { updateEnabled(); }

void TwudloDBDateEdit::SetDataSource(TDataSource* source)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSource = source;
    if (source) {
        m_connections << connect(source, &TDataSource::dataChanged, this, [this](TField* field) {
            if (!field || field == Field())
                dataChange();
            updateEnabled();
        });
        m_connections << connect(source, &TDataSource::stateChanged, this, [this] { updateEnabled(); });
        m_connections << connect(source, &TDataSource::updateRecordRequested, this, &TwudloDBDateEdit::updateData);
        m_connections << connect(source, &TDataSource::dataSetChanged, this, [this] {
            updateEnabled();
            dataChange();
        });
        // A data source that goes away leaves the editor unbound.
        m_connections << connect(source, &QObject::destroyed, this, [this] {
            m_dataSource = nullptr;
            updateEnabled();
        });
    }
    updateEnabled();
    dataChange();
}

void TwudloDBDateEdit::SetDataField(const QString& name)
{
    m_dataField = name;
    updateEnabled();
    dataChange();
}

TField* TwudloDBDateEdit::Field() const
{
    TDataSet* ds = m_dataSource ? m_dataSource->DataSet() : nullptr;
    return ds && ds->Active() && !m_dataField.isEmpty() ? ds->FindField(m_dataField) : nullptr;
}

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

bool TwudloDBDateEdit::canEdit() const
{
    TField* f = Field();
    return f && !f->ReadOnly && !ReadOnly() && f->DataSet().CanModify() && m_dataSource->Enabled();
}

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
    TDataSet& ds = f->DataSet();
    const QDate date = Date();
    try {
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            ds.Edit();
        if (date.isValid()) {
            const QDateTime old = f->IsNull() ? QDateTime() : f->AsDateTime();
            const QTime time = old.isValid() ? old.time() : QTime(0, 0);
            f->SetValue(QDateTime(date, time));
        } else {
            f->Clear();
        }
    } catch (const EAbort&) {
        dataChange();
        return;
    } catch (const EAppError& e) {
        MessageDlg(e.message(), mtError, mbOK);
        dataChange();
        return;
    }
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
