#pragma once
// Small helpers every rule uses around posting and refreshing.
#include "platform/dataset/dataset.h"

// Open and editing or inserting: a row not stored yet.
bool IsEditing(const TDataSet& dataSet);

// Posts when the dataset is open and editing or inserting; an exception passes to the caller.
void PostIfEditing(TDataSet& dataSet);

// Posts a pending row; a write that fails (reported by the dataset) keeps the row as it stands
// instead of cancelling it. True when nothing is left pending; an exception passes to the caller.
bool PostKeepingRow(TDataSet& dataSet);

// Posts a pending row for a command that needs it stored first (printing, log-out, exit): a row
// that stays pending because its write failed (the user was told why) ends the command with the
// silent abort; an exception passes to the caller.
void PostPendingOrAbort(TDataSet& dataSet);

// The outcome of PostIfEditingEx: the exception's class name and message, empty when none.
struct TPostResult {
    QString exceptionClass;
    QString message;
};
// Posts like PostIfEditing but catches: false with the exception in the result when the post
// raised or its failure was reported by the dataset (PostFailed); true otherwise.
bool PostIfEditingEx(TDataSet& dataSet, TPostResult* result = nullptr);

// Refreshes when open.
void RefreshIfActive(TDataSet& dataSet);

// Before detail rows are added: the master must hold a row, and a new master row is saved
// first (after the confirmation, when one is given). False, or the silent abort with abortFlag,
// when the master is empty, the user declines, or the save fails (also a reported failure).
bool CheckMasterSaved(TDataSet& master, const QString& confirmText, bool abortFlag, const QString& infoText);
