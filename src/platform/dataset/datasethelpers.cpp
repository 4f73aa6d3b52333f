/*
 * Wraps the posting, refreshing and master checks that rules run around a dataset's pending row.
 * Each helper first asks whether the dataset is open and editing or inserting, and leaves a closed
 * or browsing dataset alone. They differ in how a failed post reaches the caller: a false return
 * with the row kept, the silent abort, a filled TPostResult, or a refusal from the master check.
 */
#include "datasethelpers.h"

#include "platform/dataset/editguards.h"
#include "platform/dataset/prompter.h"

bool IsEditing(const TDataSet& dataSet) { return dataSet.Active() && (dataSet.State() == dsEdit || dataSet.State() == dsInsert); }

void PostIfEditing(TDataSet& dataSet)
{
    if (IsEditing(dataSet))
        dataSet.Post();
}

bool PostKeepingRow(TDataSet& dataSet)
{
    if (!IsEditing(dataSet))
        return true;
    // The guard is held until the function returns, so it covers both the Post and the PostFailed
    // check that follows it.
    const TKeepRowOnFailedPost keep(dataSet);
    dataSet.Post();
    // Success needs both conditions: the dataset reported no failed write, and it has left the
    // edit or insert state.
    return !dataSet.PostFailed() && !IsEditing(dataSet);
}

void PostPendingOrAbort(TDataSet& dataSet)
{
    PostIfEditing(dataSet);
    // Still editing after PostIfEditing means the write failed without throwing. Abort turns that
    // case into the silent abort that ends the command.
    if (IsEditing(dataSet))
        Abort();
}

bool PostIfEditingEx(TDataSet& dataSet, TPostResult* result)
{
    // The result is reset first, so a true return always comes with an empty class and message.
    if (result)
        *result = TPostResult();
    const auto fail = [&](const char* cls, const QString& message) {
        if (result)
            *result = TPostResult{QLatin1String(cls), message};
        return false;
    };
    if (!dataSet.Active() || (dataSet.State() != dsEdit && dataSet.State() != dsInsert))
        return true;
    try {
        dataSet.Post();
    } catch (const EAbort& e) {
        return fail("EAbort", e.message());
    } catch (const EDatabaseError& e) {
        return fail("EDatabaseError", e.message());
    } catch (const EAppError& e) {
        return fail("EAppError", e.message());
    } catch (const std::exception& e) {
        return fail("Exception", QString::fromUtf8(e.what()));
    }
    // A failure the dataset reports without throwing is labelled EDatabaseError, with the
    // dataset's last write error as its message.
    if (dataSet.PostFailed())
        return fail("EDatabaseError", dataSet.LastWriteError());
    return true;
}

void RefreshIfActive(TDataSet& dataSet)
{
    if (dataSet.Active())
        dataSet.Refresh();
}

bool CheckMasterSaved(TDataSet& master, const QString& confirmText, bool abortFlag, const QString& infoText)
{
    // When abortFlag is set, the silent abort replaces the false return.
    const auto refuse = [&]() -> bool {
        if (abortFlag)
            Abort();
        return false;
    };
    if (!master.Active() || master.IsEmpty()) {
        MessageDlg(infoText, mtInformation, mbOK);
        return refuse();
    }
    // Every state except insert returns true without posting, including a master row that is being
    // edited.
    if (master.State() != dsInsert)
        return true;
    if (!confirmText.isEmpty() && MessageDlg(confirmText, mtConfirmation, mbYesNo) != mrYes)
        return refuse();
    try {
        PostIfEditing(master);
    } catch (...) {
        return refuse();
    }
    // A failure the dataset reported itself leaves nothing saved.
    if (master.PostFailed())
        return refuse();
    return true;
}
