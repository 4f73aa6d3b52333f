#pragma once
// The clean-up step of a document procedure: whatever way the procedure ends, the report's
// prepared pages are cleared, every dataset it opened is closed (the last first) and the
// additional-data table is emptied.
#include "documents/frm_rdm.h"

#include <QList>

class TRDM::TRptRun {
public:
    explicit TRptRun(TRDM& rdm) : m_rdm(rdm) {}
    ~TRptRun();
    TRptRun(const TRptRun&) = delete;
    TRptRun& operator=(const TRptRun&) = delete;

    // Opens a dataset (closed first, so its parameters take effect) and closes it at the end.
    void Open(TDataSet& dataSet);
    // A dataset opened otherwise (an in-memory table created empty) is closed at the end too.
    void Opened(TDataSet& dataSet);

private:
    TRDM& m_rdm;
    QList<TDataSet*> m_opened;
};
