#pragma once
// The data module's editable queries and tables report a failed write themselves instead of
// raising it: the busy window is hidden, "Не удалось сохранить изменения." with why, in the
// user's words (dbbusy.h), is shown, and the change is undone: a post is cancelled and the
// dataset refreshed, after a delete the dataset is reopened. A post whose failure passes (the
// file busy, full, read-only, out of reach) keeps the row as typed instead, still being edited
// or added, for the user to store again or throw away, unless it was written inside a larger
// write, which undoes it as a whole. PostFailed()/DeleteFailed() tell the caller; no After
// event runs for the failed write.
#include "platform/dataset/query.h"
#include "platform/dataset/table.h"
#include "platform/i18n/resourcestring.h"

#include <functional>

VLBRK_RESOURCESTRING(frm_dm, rs046, "Не удалось сохранить изменения.")

namespace DataSetHooks {
// Installed by the busy window: hides it completely (all nesting levels).
void SetHideBusyWindow(std::function<void()> hide);
void HideBusyWindow();
}  // namespace DataSetHooks

// Shows the failure report of a write of the dataset: rs046 and the error in the user's words
// (ErrorText, dbbusy.h; the engine's own text and the dataset's name go to the log), or the
// reason already worded for the user. The first returns the reason shown.
QString ReportWriteFailure(TDataSet& dataSet, const std::exception& error);
void ReportWriteFailure(TDataSet& dataSet, const QString& reason);
// A write for the row being posted failed outside the dataset's own write (a rule's write that
// could not begin, a number that could not be drawn): reported, the row undone as a failed post
// of its own would be (kept as typed when the failure passes), and the operation ended with
// EWriteFailed.
[[noreturn]] void AbortFailedWrite(TDataSet& row, const std::exception& error);

class THZQuery : public TQuery {
public:
    using TQuery::TQuery;

protected:
    void InternalPost() override;
    void InternalDelete() override;
};

class THZTable : public TTable {
public:
    using TTable::TTable;

protected:
    void InternalPost() override;
    void InternalDelete() override;
};
