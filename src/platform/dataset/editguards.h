#pragma once
// Two ways a caller keeps what the user typed when a write can't take it.
#include <QtGlobal>

class TDataSet;

// While it lives, a failed post that the dataset reports itself (THZQuery, THZTable) keeps the
// row as it stood, still being added or edited, instead of cancelling it: for a caller that
// must not lose the row (money taken, a receipt printed) and tries again.
class TKeepRowOnFailedPost {
public:
    explicit TKeepRowOnFailedPost(TDataSet& dataSet);
    ~TKeepRowOnFailedPost();
    TKeepRowOnFailedPost(const TKeepRowOnFailedPost&) = delete;
    TKeepRowOnFailedPost& operator=(const TKeepRowOnFailedPost&) = delete;

    static bool Keeps(const TDataSet& dataSet);

private:
    TDataSet& m_dataSet;
};

// Called by a bound control while the dataset asks its controls for their pending edits
// (UpdateRecord) when it can't write what the user typed and has told the user why: the
// UpdateRecord, and the post that asked, end with a silent abort.
void RefuseRecordUpdate(TDataSet& dataSet);
