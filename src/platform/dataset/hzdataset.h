#pragma once
// The data module's editable queries and tables report a failed write themselves instead of
// raising it: the busy window is hidden, "Не удалось сохранить изменения." with the dataset's
// name and the driver's message is shown, and the change is undone (a post is cancelled and the
// dataset refreshed; after a delete the dataset is reopened). PostFailed()/DeleteFailed() tell
// the caller; no After event runs for the failed write.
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

// Shows the failure report of a write of the dataset: the driver's message as WriteFailureText
// (dbbusy.h) words it, or the error itself worded so.
void ReportWriteFailure(TDataSet& dataSet, const QString& driverMessage);
void ReportWriteFailure(TDataSet& dataSet, const std::exception& error);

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
