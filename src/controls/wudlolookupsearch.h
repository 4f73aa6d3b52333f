#pragma once
// What the lookup editor does with its lookup list while the user types: matching a typed text
// against the shown values, moving the list to the record that matches, and a record filter that
// stands in for the list's own filter for as long as the popup shows.
#include "platform/dataset/dataset.h"

#include <QString>
#include <optional>

namespace lookupsearch {

// Only text fields take part in the search; a numeric or date column never matches.
bool isSearchableField(const TField* field);

enum class Match { None, Partial, Exact };
// Compares folded forms (FoldSearchText: case ignored, Ё as Е): the text at the start of the value
// (onlyFromBegin) or anywhere in it. Exact: the value equals the text once both are folded.
Match matchText(const QString& foldedText, const QString& value, bool onlyFromBegin);
// The same test as a yes/no, for the list filter.
bool containsText(const QString& foldedText, const QString& value, bool onlyFromBegin);

struct Result {
    bool found = false;  // some record matched
    bool exact = false;  // the record the list stands on matches exactly
};

// Moves the dataset to the record whose `field` matches `text`: the current record when it matches
// (exactly, when an exact match is asked); otherwise the first exact match (when asked) or the first
// match in list order; nothing matching leaves the dataset where it was. The rows are read without
// moving the cursor, which moves once at the end. `exactInList`, when known beforehand (asked of
// the database), tells whether an exact match is there to look for: without one the list is read
// no further than its first match.
Result locateText(TDataSet& dataSet, TField& field, const QString& text, bool onlyFromBegin, bool exactAsked,
                  std::optional<bool> exactInList = std::nullopt);

}  // namespace lookupsearch

// Puts a record filter on a lookup list and keeps the list's own OnFilterRecord, Filtered and
// Filter aside; they are put back by restore() or, at the latest, by the destructor (an editor
// destroyed or an exception passing while the popup shows leaves the list as it was).
// One guard per dataset at a time: a second guard on the same dataset first restores the first.
class TLookupFilterGuard : public TDataSetObserver {
public:
    // Installs `filter`; the list is reduced at once when filterAtOnce, else from the first search.
    TLookupFilterGuard(TDataSet& dataSet, TFilterRecordEvent filter, bool filterAtOnce);
    ~TLookupFilterGuard() override;
    TLookupFilterGuard(const TLookupFilterGuard&) = delete;
    TLookupFilterGuard& operator=(const TLookupFilterGuard&) = delete;

    // Puts the saved event, Filter text and Filtered flag back, in that order. Idempotent.
    void restore();
    bool active() const { return m_dataSet != nullptr; }
    TDataSet* dataSet() const { return m_dataSet; }

    // The list's own test of a record, as it stood before the guard: its record-filter event, and
    // its Filter text when it was filtered (rows the program hid stay hidden in the popup).
    bool acceptedBySavedFilter(TDataSet& dataSet) const;

    const TFilterRecordEvent& savedOnFilterRecord() const { return m_savedEvent; }
    bool savedFiltered() const { return m_savedFiltered; }
    const QString& savedFilter() const { return m_savedFilter; }

    void dataSetEvent(TDataSet&, TDataEvent, int) override {}
    void dataSetDestroyed(TDataSet& dataSet) override;

private:
    TDataSet* m_dataSet;
    TFilterRecordEvent m_savedEvent;
    bool m_savedFiltered = false;
    QString m_savedFilter;
    std::shared_ptr<class FilterExpression> m_savedExpression;
};
