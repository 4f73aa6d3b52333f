#include "hzdataset.h"

#include "platform/dataset/dbbusy.h"
#include "platform/dataset/editguards.h"
#include "platform/dataset/prompter.h"
#include "platform/db/connection.h"

namespace {
std::function<void()>& hideHook()
{
    static std::function<void()> hook;
    return hook;
}

// Runs a write; a failure other than the silent abort is reported and undone as undo says,
// worded as every failed write is.
template <typename Write, typename Undo>
bool guardedWrite(TDataSet& ds, Write write, Undo undo)
{
    QString message;
    TDbErrorKind kind = TDbErrorKind::Program;
    try {
        write();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        message = ErrorText(e, ds.Name);
        kind = FailureKind(e);
    }
    undo(message, kind);
    return false;
}
}  // namespace

namespace {
QList<const TDataSet*>& keptRows()
{
    static QList<const TDataSet*> kept;
    return kept;
}
}  // namespace

TKeepRowOnFailedPost::TKeepRowOnFailedPost(TDataSet& dataSet) : m_dataSet(dataSet) { keptRows().append(&dataSet); }

TKeepRowOnFailedPost::~TKeepRowOnFailedPost() { keptRows().removeOne(&m_dataSet); }

bool TKeepRowOnFailedPost::Keeps(const TDataSet& dataSet) { return keptRows().contains(&dataSet); }

void DataSetHooks::SetHideBusyWindow(std::function<void()> hide) { hideHook() = std::move(hide); }

void DataSetHooks::HideBusyWindow()
{
    if (hideHook())
        hideHook()();
}

void ReportWriteFailure(TDataSet& /*dataSet*/, const QString& reason)
{
    DataSetHooks::HideBusyWindow();
    MessageDlg(frm_dm::rs046.text() + QLatin1Char('\r') + reason, mtWarning, mbOK);
}

QString ReportWriteFailure(TDataSet& dataSet, const std::exception& error)
{
    const QString reason = ErrorText(error, dataSet.Name);
    ReportWriteFailure(dataSet, reason);
    return reason;
}

namespace {
// Whether a post that failed keeps its row as typed: when its failure passes and the row was
// written on its own (a larger write that failed undoes all of its rows), or when the caller
// asked for it.
bool keepsRow(const TDataSet& ds, TDbErrorKind kind)
{
    if (TKeepRowOnFailedPost::Keeps(ds))
        return true;
    const auto* sql = dynamic_cast<const TSqlDataSet*>(&ds);
    const db::Connection* connection = sql ? sql->Connection() : nullptr;
    return FailurePasses(kind) && !(connection && connection->inTransaction());
}

// The row of a failed post: kept, or cancelled with the dataset read again.
void undoFailedPost(TDataSet& ds, TDbErrorKind kind)
{
    if (keepsRow(ds, kind))
        return;  // the user (or the caller) tries again with the row as it stands
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        ds.Cancel();
    ds.Refresh();
}

template <typename DS>
void reportPostFailure(DS& ds, const QString& message, TDbErrorKind kind)
{
    if (!ds.Active())
        return;  // the dataset went away meanwhile: nothing to show or undo
    ReportWriteFailure(ds, message);
    undoFailedPost(ds, kind);
}

template <typename DS>
void reportDeleteFailure(DS& ds, const QString& message)
{
    ReportWriteFailure(ds, message);
    ds.DisableControls();
    try {
        ds.Close();
        ds.Open();
    } catch (...) {
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
}
}  // namespace

void THZQuery::InternalPost()
{
    guardedWrite(
        *this, [this] { TQuery::InternalPost(); },
        [this](const QString& m, TDbErrorKind kind) {
            setPostFailed(m, kind);
            reportPostFailure(*this, m, kind);
        });
}

void THZQuery::InternalDelete()
{
    guardedWrite(
        *this, [this] { TQuery::InternalDelete(); },
        [this](const QString& m, TDbErrorKind kind) {
            setDeleteFailed(m, kind);
            reportDeleteFailure(*this, m);
        });
}

void THZTable::InternalPost()
{
    guardedWrite(
        *this, [this] { TTable::InternalPost(); },
        [this](const QString& m, TDbErrorKind kind) {
            setPostFailed(m, kind);
            reportPostFailure(*this, m, kind);
        });
}

void THZTable::InternalDelete()
{
    guardedWrite(
        *this, [this] { TTable::InternalDelete(); },
        [this](const QString& m, TDbErrorKind kind) {
            setDeleteFailed(m, kind);
            reportDeleteFailure(*this, m);
        });
}

void AbortFailedWrite(TDataSet& row, const std::exception& error)
{
    const QString reason = ReportWriteFailure(row, error);
    const TDbErrorKind kind = FailureKind(error);
    if (row.Active())
        undoFailedPost(row, kind);
    throw EWriteFailed(kind, reason);
}
