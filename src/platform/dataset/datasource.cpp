/*
 * Passes one dataset's events on to observers and Qt signals, and ties a detail dataset to its
 * master. TDataSource watches its dataset and forwards each event to its own observers, then to
 * the callbacks and signals for that event. A MasterLink, held by the detail in m_masterLink,
 * watches the master's source and reopens the detail through MasterChanged only when the values it
 * depends on change. initNewRecord copies master values into a new detail row.
 */
#include "datasource.h"

namespace {
// Null and invalid values count as equal to each other, and other values are compared with !=. For
// example, {true, null} equals {true, invalid}. Lists of different sizes never match.
bool sameValues(const QVariantList& a, const QVariantList& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const bool an = !a[i].isValid() || a[i].isNull(), bn = !b[i].isValid() || b[i].isNull();
        if (an != bn || (!an && a[i] != b[i]))
            return false;
    }
    return true;
}
}  // namespace

// ---------------------------------------------------------------- TDataSource

TDataSource::TDataSource(TDataSet* dataSet, QObject* parent) : QObject(parent) { SetDataSet(dataSet); }

TDataSource::~TDataSource()
{
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    // Setting the same dataset again re-subscribes nothing and raises no event.
    if (m_dataSet == dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    emit dataSetChanged();
    // Observers receive a DataSetChange as if the dataset had raised it, so they rebuild from the
    // new dataset.
    if (m_dataSet)
        dataSetEvent(*m_dataSet, TDataEvent::DataSetChange, 0);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    // Events are dropped while the source is disabled, so re-enabling it sends a DataSetChange to
    // bring everything up to date.
    if (m_enabled && m_dataSet)
        dataSetEvent(*m_dataSet, TDataEvent::DataSetChange, 0);
}

void TDataSource::addObserver(TDataSetObserver* observer)
{
    // A repeated add is ignored, so each observer gets every event only once.
    if (!m_observers.contains(observer))
        m_observers.append(observer);
}

void TDataSource::removeObserver(TDataSetObserver* observer) { m_observers.removeAll(observer); }

void TDataSource::dataSetEvent(TDataSet& dataSet, TDataEvent event, int info)
{
    if (!m_enabled)
        return;
    // The loop runs over a copy and checks membership first. An observer removed during the
    // dispatch gets no call, and one added during it is first called on the next event.
    const auto observers = m_observers;
    for (TDataSetObserver* o : observers)
        if (m_observers.contains(o))
            o->dataSetEvent(dataSet, event, info);
    emit dataSetEventRaised(event, info);
    switch (event) {
    case TDataEvent::UpdateState:
        if (OnStateChange)
            OnStateChange(*this);
        emit stateChanged();
        break;
    case TDataEvent::FieldChange: {
        // For FieldChange, info is a field index. An index out of range gives a null field, which
        // means the whole row changed.
        TField* field = info >= 0 && info < dataSet.FieldCount() ? dataSet.Fields().at(info) : nullptr;
        if (OnDataChange)
            OnDataChange(*this, field);
        emit dataChanged(field);
        break;
    }
    case TDataEvent::UpdateRecord:
        emit updateRecordRequested();  // a request, not a change: nothing to show again
        break;
    case TDataEvent::RowsAppended:
        break;  // further rows of the list: the current row is the same
    // DataSetChange is both a state change and a data change, so after the state callbacks it
    // falls through to the whole-row data change.
    case TDataEvent::DataSetChange:
        if (OnStateChange)
            OnStateChange(*this);
        emit stateChanged();
        [[fallthrough]];
    default:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        emit dataChanged(nullptr);
        break;
    }
}

void TDataSource::dataSetDestroyed(TDataSet& dataSet)
{
    // Only the source's own dataset counts. Observers hear of it before m_dataSet is cleared.
    if (m_dataSet == &dataSet) {
        const auto observers = m_observers;
        for (TDataSetObserver* o : observers)
            o->dataSetDestroyed(dataSet);
        m_dataSet = nullptr;
        emit dataSetChanged();
    }
}

// ---------------------------------------------------------------- master/detail

namespace {

// Follows the master's current row and reopens the detail when the master's values change.
class MasterLink : public TDataSetObserver {
public:
    MasterLink(TDataSet& detail, TDataSource& source) : m_detail(detail), m_source(source)
    {
        m_source.addObserver(this);
        sync();
    }
    ~MasterLink() override { m_source.removeObserver(this); }

    void dataSetEvent(TDataSet&, TDataEvent event, int) override
    {
        // These events leave the master's row where it is, so the detail waits for a post or a
        // move.
        switch (event) {
        case TDataEvent::FieldChange:
        case TDataEvent::UpdateState:
        case TDataEvent::LayoutChange:
        case TDataEvent::UpdateRecord:
        case TDataEvent::RowsAppended:
            return;  // wait for the row to be posted or moved
        default:
            break;
        }
        TDataSet* master = m_source.DataSet();
        // Changes made while the master row is in edit state are not followed until the row leaves
        // that state.
        if (master && (master->State() == dsEdit))
            return;
        const QVariantList now = linkValues();
        if (sameValues(now, m_lastLink))
            return;
        m_lastLink = now;
        m_detail.MasterChanged();
    }

    // The values the detail depends on: the master fields named by MasterFields and those whose
    // names are parameters of the detail; all fields when the detail names none.
    QVariantList linkValues() const
    {
        QVariantList list;
        TDataSet* master = m_source.DataSet();
        if (!master)
            return list;
        // The Active flag leads the list, so opening or closing the master changes the values even
        // when no field names are given.
        list << QVariant(master->Active());
        const bool hasRow = master->Active() && !master->IsEmpty();
        const QStringList names = m_detail.MasterLinkNames();
        for (const QString& n : names) {
            // Without a master row, every name gives a null value.
            TField* f = hasRow ? master->FindField(n) : nullptr;
            list << (f ? f->Value() : QVariant());
        }
        return list;
    }

    // Records the current values without reopening the detail, so later events are compared
    // against them.
    void sync() { m_lastLink = linkValues(); }

private:
    TDataSet& m_detail;
    TDataSource& m_source;
    QVariantList m_lastLink;
};

}  // namespace

void TDataSet::SetMasterSource(TDataSource* source)
{
    if (m_masterSource == source)
        return;
    // The old link is destroyed first, which removes it from the old source.
    m_masterLink.reset();
    m_masterSource = source;
    if (!source)
        return;
    m_masterLink = std::make_unique<MasterLink>(*this, *source);
}

void TDataSet::syncMasterLink()
{
    if (m_masterLink)
        static_cast<MasterLink*>(m_masterLink.get())->sync();
}

QStringList TDataSet::MasterLinkNames() const { return splitFieldNames(MasterFields); }

void TDataSet::MasterChanged()
{
    if (!Active())
        return;
    // Controls are disabled around Close and Open and re-enabled whether or not these throw. The
    // exception is passed on.
    CheckBrowseMode();
    DisableControls();
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TDataSet::initNewRecord()
{
    if (!m_masterSource || !m_masterSource->DataSet())
        return;
    TDataSet& master = *m_masterSource->DataSet();
    if (!master.Active() || master.IsEmpty())
        return;
    const QStringList from = splitFieldNames(MasterFields);
    // LinkedFields names the detail fields in the same order as MasterFields, and an empty
    // LinkedFields means the same names. With MasterFields "ID" and LinkedFields "DocID", the new
    // row's DocID gets the master's ID. Names beyond the shorter list are ignored.
    const QStringList to = splitFieldNames(LinkedFields.isEmpty() ? MasterFields : LinkedFields);
    for (int i = 0; i < from.size() && i < to.size(); ++i) {
        TField& target = FieldByName(to.at(i));
        setCurrentValue(target.slot(), target.toStored(master.FieldByName(from.at(i)).Value()));
    }
}
