#pragma once
// A caller's dataset lent to a window for one opening (a reference book, the users window): the
// window installs handlers of its own and may filter and sort the rows; the guard keeps what the
// dataset had (its event handlers, filter, filtered state and sort order) and puts it back when
// it goes out of scope, also when an exception leaves the opening. The dataset's controls are
// disabled meanwhile.
#include "platform/dataset/dataset.h"

class TDataSetGuard {
public:
    explicit TDataSetGuard(TDataSet& dataSet);
    ~TDataSetGuard();
    TDataSetGuard(const TDataSetGuard&) = delete;
    TDataSetGuard& operator=(const TDataSetGuard&) = delete;

    TDataSet& DataSet() const { return m_dataSet; }
    // What the dataset had before the book changed it.
    const TDataSetNotifyEvent& Saved(TDataSetNotifyEvent TDataSet::*event) const;
    // Calls the saved handler of an event, when there was one.
    void CallSaved(TDataSetNotifyEvent TDataSet::*event) const;

private:
    struct Handler {
        TDataSetNotifyEvent TDataSet::*event;
        TDataSetNotifyEvent saved;
    };
    TDataSet& m_dataSet;
    std::vector<Handler> m_handlers;
    QString m_filter;
    bool m_filtered = false;
    QString m_indexFieldNames;
};
