/*
 * Matches typed text against a lookup list's text field, moves the list to the matching record,
 * and swaps the list's record filter for the popup's own while keeping the list's settings for
 * restore. Every match test goes through MatchFolded on folded text. locateText tries the current
 * row first, then reads rows in list order, fetching further packets only while no row has decided
 * the search. A process-wide table keyed by dataset holds at most one guard per dataset: a new
 * guard restores the previous one before saving the list's state, and restore or the dataset's
 * destruction removes the entry.
 */
#include "controls/wudlolookupsearch.h"

#include "platform/nullvalue.h"
#include "platform/textfold.h"

#include "platform/dataset/filterexpression.h"

#include <QHash>

namespace lookupsearch {

bool isSearchableField(const TField* field) { return field && field->DataType() == ftString; }

Match matchText(const QString& foldedText, const QString& value, bool onlyFromBegin)
{
    switch (MatchFolded(foldedText, value, onlyFromBegin)) {
    case TFoldedMatch::Exact:
        return Match::Exact;
    case TFoldedMatch::Partial:
        return Match::Partial;
    // Any other MatchFolded result counts as no match.
    default:
        return Match::None;
    }
}

bool containsText(const QString& foldedText, const QString& value, bool onlyFromBegin)
{
    return MatchFolded(foldedText, value, onlyFromBegin) != TFoldedMatch::None;
}

namespace {
Match rowMatch(TDataSet& dataSet, int row, TField& field, const QString& foldedText, bool onlyFromBegin)
{
    const QVariant value = dataSet.RowValue(row, field);
    // A null value matches only an empty text, and then only partially, so an empty search stays
    // on a null current row unless an exact match is asked.
    if (IsNullValue(value))
        return foldedText.isEmpty() ? Match::Partial : Match::None;
    return matchText(foldedText, value.toString(), onlyFromBegin);
}
}  // namespace

Result locateText(TDataSet& dataSet, TField& field, const QString& text, bool onlyFromBegin, bool exactAsked,
                  std::optional<bool> exactInList)
{
    Result result;
    if (!dataSet.Active() || !isSearchableField(&field) || dataSet.IsEmpty())
        return result;
    const QString foldedText = FoldSearchText(text);
    const int current = dataSet.CurrentRow();
    if (current >= 0) {
        const Match m = rowMatch(dataSet, current, field, foldedText, onlyFromBegin);
        // A current row that matches well enough wins without reading the list; with exactAsked,
        // text "ab" on a current "abc" is only partial and falls through to the scan.
        if (m == Match::Exact || (m == Match::Partial && !exactAsked))
            return {true, m == Match::Exact};
    }
    // The rows in list order, read on only as far as the search goes.
    const bool exactToFind = exactAsked && exactInList.value_or(true);
    int firstMatch = -1;
    int exactRow = -1;
    for (int row = 0;; ++row) {
        // A packet that brings no row (all filtered out, or the rows cannot be read now): the
        // rest at once, as a count reads it.
        if (row >= dataSet.RowsLoaded() && !dataSet.AllRowsLoaded() && dataSet.FetchMore() == 0)
            dataSet.RecordCount();
        if (row >= dataSet.RowsLoaded())
            break;
        const Match m = rowMatch(dataSet, row, field, foldedText, onlyFromBegin);
        if (m == Match::None)
            continue;
        if (firstMatch < 0)
            firstMatch = row;
        // Without an exact hunt the first match is the target; with one, the first partial match
        // is kept as the fallback while the scan goes on.
        if (!exactToFind)
            break;
        if (m == Match::Exact) {
            exactRow = row;
            break;
        }
    }
    const int target = exactRow >= 0 ? exactRow : firstMatch;
    if (target < 0)
        return result;
    // SetRecNo is 1-based; the catch re-enables controls before rethrowing, so a failing move does
    // not leave attached views disabled.
    dataSet.DisableControls();
    try {
        dataSet.SetRecNo(target + 1);
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
    // A rule may have kept the cursor where it was.
    if (dataSet.CurrentRow() != target)
        return result;
    result.found = true;
    result.exact = exactRow >= 0;
    return result;
}

}  // namespace lookupsearch

// ---------------------------------------------------------------- TLookupFilterGuard

namespace {
QHash<TDataSet*, TLookupFilterGuard*>& guards()
{
    static QHash<TDataSet*, TLookupFilterGuard*> byDataSet;
    return byDataSet;
}
}  // namespace

TLookupFilterGuard::TLookupFilterGuard(TDataSet& dataSet, TFilterRecordEvent filter, bool filterAtOnce) : m_dataSet(&dataSet)
{
    // Restoring an earlier guard first makes the state saved below the list's own, not that
    // guard's filter.
    if (TLookupFilterGuard* previous = guards().value(&dataSet))
        previous->restore();
    if (dataSet.Active())
        dataSet.CheckBrowseMode();
    m_savedEvent = dataSet.OnFilterRecord;
    m_savedFiltered = dataSet.Filtered();
    m_savedFilter = dataSet.Filter();
    // The Filter text is parsed only when it was in force and not blank; acceptedBySavedFilter
    // evaluates it per record.
    if (m_savedFiltered && !m_savedFilter.trimmed().isEmpty())
        m_savedExpression = std::make_shared<FilterExpression>(m_savedFilter);
    // Registered before the filter changes, so that restore in the catch below finds and
    // unregisters this guard.
    guards().insert(&dataSet, this);
    dataSet.addObserver(this);
    try {
        dataSet.OnFilterRecord = std::move(filter);
        dataSet.SetFilter(QString());
        dataSet.SetFiltered(filterAtOnce);
    } catch (...) {
        // A failure while undoing must not hide the original exception, which is rethrown.
        try {
            restore();
        } catch (...) {}
        throw;
    }
}

TLookupFilterGuard::~TLookupFilterGuard()
{
    try {
        restore();
    } catch (...) {
        // The list's own filter events are back; a failing re-filter must not escape a destructor.
    }
}

void TLookupFilterGuard::restore()
{
    TDataSet* ds = m_dataSet;
    if (!ds)
        return;
    // Cleared first, so a second call or the destructor returns at once even when a re-filter
    // below throws.
    m_dataSet = nullptr;
    ds->removeObserver(this);
    if (guards().value(ds) == this)
        guards().remove(ds);
    ds->OnFilterRecord = m_savedEvent;
    ds->SetFilter(m_savedFilter);  // filters the rows again when the list stays filtered
    // SetFiltered is called only on a change; the Filter text set just before already re-filters a
    // list that stays filtered.
    if (ds->Filtered() != m_savedFiltered)
        ds->SetFiltered(m_savedFiltered);
}

bool TLookupFilterGuard::acceptedBySavedFilter(TDataSet& dataSet) const
{
    bool accept = true;
    // Both tests must accept: the expression's verdict is passed into the saved event, which may
    // still reject, and the event is skipped once the expression has rejected.
    if (m_savedExpression)
        accept = m_savedExpression->evaluate([&dataSet](const QString& name) { return dataSet.FieldByName(name).Value(); });
    if (accept && m_savedEvent)
        m_savedEvent(dataSet, accept);
    return accept;
}

void TLookupFilterGuard::dataSetDestroyed(TDataSet& dataSet)
{
    if (m_dataSet != &dataSet)
        return;
    // The dataset is going away: its table entry is dropped and the guard goes inactive without
    // touching the dataset, so a later restore or the destructor does nothing.
    guards().remove(&dataSet);
    m_dataSet = nullptr;
}
