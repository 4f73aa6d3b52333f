/*
 * Saves a dataset's twelve insert, edit, post, delete, scroll and cancel handlers, with its
 * filter, filtered flag and sort fields, when the guard is constructed, and writes them back in
 * the destructor. In between, a window may replace them for one opening. Saved and CallSaved let
 * the window's own handlers find the caller's originals and chain to them while the guard lives.
 */
#include "refbooks/datasetguard.h"

namespace {
// The events a book (or the users window) replaces.
constexpr TDataSetNotifyEvent TDataSet::*GuardedEvents[] = {
    &TDataSet::BeforeInsert, &TDataSet::AfterInsert, &TDataSet::BeforeEdit,   &TDataSet::AfterEdit,
    &TDataSet::BeforePost,   &TDataSet::AfterPost,   &TDataSet::BeforeDelete, &TDataSet::AfterDelete,
    &TDataSet::BeforeScroll, &TDataSet::AfterScroll, &TDataSet::BeforeCancel, &TDataSet::AfterCancel,
};
}  // namespace

TDataSetGuard::TDataSetGuard(TDataSet& dataSet)
    : m_dataSet(dataSet), m_filter(dataSet.Filter()), m_filtered(dataSet.Filtered()), m_indexFieldNames(dataSet.IndexFieldNames())
{
    for (TDataSetNotifyEvent TDataSet::*event : GuardedEvents)
        m_handlers.push_back({event, dataSet.*event});
}

TDataSetGuard::~TDataSetGuard()
{
    // Bound controls stay disabled while the handlers, sort and filter are put back, so they are
    // not updated between the steps.
    m_dataSet.DisableControls();
    // Handlers are restored first and outside the try, so they come back even if setting the sort
    // or the filter throws.
    for (const Handler& h : m_handlers)
        m_dataSet.*(h.event) = h.saved;
    try {
        // Each setter runs only on a difference; an unchanged filter, for example, is not set
        // again.
        if (m_dataSet.IndexFieldNames() != m_indexFieldNames)
            m_dataSet.SetIndexFieldNames(m_indexFieldNames);
        if (m_dataSet.Filter() != m_filter)
            m_dataSet.SetFilter(m_filter);
        if (m_dataSet.Filtered() != m_filtered)
            m_dataSet.SetFiltered(m_filtered);
    } catch (...) {
        // the handlers are back; a dataset that cannot take its filter again keeps the book's
    }
    m_dataSet.EnableControls();
}

const TDataSetNotifyEvent& TDataSetGuard::Saved(TDataSetNotifyEvent TDataSet::*event) const
{
    for (const Handler& h : m_handlers)
        if (h.event == event)
            return h.saved;
    // An event that is not in the list gets one shared empty handler, which tests false, so
    // CallSaved calls nothing.
    static const TDataSetNotifyEvent none;
    return none;
}

void TDataSetGuard::CallSaved(TDataSetNotifyEvent TDataSet::*event) const
{
    if (const TDataSetNotifyEvent& handler = Saved(event))
        handler(m_dataSet);
}
