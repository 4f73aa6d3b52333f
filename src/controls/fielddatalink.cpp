/*
 * Binds a control to a data source and to one field by name. As an observer, it receives dataset
 * events and turns them into the On… callbacks. It keeps the last dataset and active state it
 * reported, so that OnActiveChanged fires only on a real change. Write edits the row and marks the
 * control's own write, so that the echo of that write does not redraw the control.
 */
#include "controls/fielddatalink.h"

#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"

TFieldDataLink::TFieldDataLink(QObject* owner) : QObject(owner) {}

TFieldDataLink::~TFieldDataLink()
{
    if (m_source)
        m_source->removeObserver(this);
}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    if (m_source == source)
        return;
    if (m_source) {
        m_source->removeObserver(this);
        // Stops the old source's destroyed and dataSetChanged signals from reaching this link.
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (source) {
        source->addObserver(this);
        connect(source, &QObject::destroyed, this, [this] { checkActive(); });
        connect(source, &TDataSource::dataSetChanged, this, [this] { checkActive(); });
    }
    // Takes the starting point against which checkActive compares, so attaching a source does not
    // itself raise OnActiveChanged.
    m_lastDataSet = DataSet();
    m_lastActive = Active();
}

void TFieldDataLink::SetDataField(const QString& name) { m_fieldName = name; }

TField* TFieldDataLink::Field() const
{
    TDataSet* ds = DataSet();
    return ds && ds->Active() && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName) : nullptr;
}

bool TFieldDataLink::CanWrite() const
{
    TField* f = Field();
    return f && !f->ReadOnly && f->DataSet().CanModify() && m_source->Enabled() && !f->DataSet().IsEmpty();
}

bool TFieldDataLink::Write(const QVariant& value)
{
    if (!CanWrite()) {
        recordChanged(nullptr);
        return false;
    }
    TField* f = Field();
    TDataSet& ds = f->DataSet();
    bool written = false;
    // The FieldChange and UpdateState events raised by this write are suppressed, because the
    // control already shows the value.
    m_writing = true;
    try {
        if (ds.State() != dsEdit && ds.State() != dsInsert)
            ds.Edit();
        f->SetValue(value);
        written = true;
    } catch (const EAbort&) {
    } catch (const EAppError& e) {
        // Cleared before the dialog, so events that arrive while the message is open reach the
        // control.
        m_writing = false;
        MessageDlg(ErrorText(e), mtError, mbOK);
    }
    m_writing = false;
    // After a refusal or an error, the whole row is shown again so the control drops the rejected
    // text.
    if (!written)
        recordChanged(nullptr);
    return written;
}

void TFieldDataLink::checkActive()
{
    TDataSet* ds = DataSet();
    const bool active = Active();
    if (ds == m_lastDataSet && active == m_lastActive)
        return;
    m_lastDataSet = ds;
    m_lastActive = active;
    if (OnActiveChanged)
        OnActiveChanged();
}

void TFieldDataLink::recordChanged(TField* field)
{
    if (!m_writing && OnRecordChanged)
        OnRecordChanged(field);
}

void TFieldDataLink::dataSetEvent(TDataSet& dataSet, TDataEvent event, int info)
{
    if (&dataSet != DataSet())
        return;
    // Read before checkActive updates it, to tell below whether the dataset has only just opened.
    const bool wasActive = m_lastActive;
    checkActive();
    switch (event) {
    case TDataEvent::LayoutChange:
        if (OnLayoutChanged)
            OnLayoutChanged();
        return;
    case TDataEvent::UpdateState:
        if (!m_writing && OnStateChanged)
            OnStateChanged();
        return;
    case TDataEvent::UpdateRecord:
        if (OnUpdateData)
            OnUpdateData();
        return;
    case TDataEvent::FieldChange:
        // An index outside the field list is treated as a whole-row change.
        recordChanged(info >= 0 && info < dataSet.FieldCount() ? dataSet.Fields().at(info) : nullptr);
        return;
    case TDataEvent::DataSetChange:
        if (OnStateChanged)
            OnStateChanged();
        [[fallthrough]];
    default:
        // A dataset that has just opened was announced by OnActiveChanged.
        if (wasActive || !m_lastActive)
            recordChanged(nullptr);
        return;
    }
}

void TFieldDataLink::dataSetDestroyed(TDataSet& dataSet)
{
    if (m_lastDataSet != &dataSet)
        return;
    // The source forgets the dataset right after this call; nothing may read it any more.
    m_lastDataSet = nullptr;
    m_lastActive = false;
    if (m_source)
        m_source->removeObserver(this);
    // While OnActiveChanged runs, the link reports no source and no dataset; the source and its
    // observer registration are then restored, so the link follows the source's next dataset.
    QPointer<TDataSource> source = m_source;
    m_source = nullptr;
    if (OnActiveChanged)
        OnActiveChanged();
    m_source = source;
    if (m_source)
        m_source->addObserver(this);
}
