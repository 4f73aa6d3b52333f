#include "hzdataset.h"

#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"

namespace {
std::function<void()>& hideHook()
{
    static std::function<void()> hook;
    return hook;
}

// Runs a write; a failure other than the silent abort is reported and undone, worded as every
// failed write is (a busy database says so).
template <typename Write, typename Undo>
bool guardedWrite(TDataSet& ds, Write write, Undo undo)
{
    QString message;
    try {
        write();
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        message = WriteFailureText(e);
    }
    undo(message);
    return false;
}
}  // namespace

void DataSetHooks::SetHideBusyWindow(std::function<void()> hide) { hideHook() = std::move(hide); }

void DataSetHooks::HideBusyWindow()
{
    if (hideHook())
        hideHook()();
}

void ReportWriteFailure(TDataSet& dataSet, const QString& driverMessage)
{
    DataSetHooks::HideBusyWindow();
    MessageDlg(frm_dm::rs046.text() + QLatin1Char('\r') + dataSet.Name + QStringLiteral(": ") + driverMessage, mtWarning, mbOK);
}

void ReportWriteFailure(TDataSet& dataSet, const std::exception& error) { ReportWriteFailure(dataSet, WriteFailureText(error)); }

namespace {
template <typename DS>
void reportPostFailure(DS& ds, const QString& message)
{
    if (!ds.Active())
        return;  // the dataset went away meanwhile: nothing to show or undo
    ReportWriteFailure(ds, message);
    ds.Cancel();
    ds.Refresh();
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
        [this](const QString& m) {
            setPostFailed(m);
            reportPostFailure(*this, m);
        });
}

void THZQuery::InternalDelete()
{
    guardedWrite(
        *this, [this] { TQuery::InternalDelete(); },
        [this](const QString& m) {
            setDeleteFailed(m);
            reportDeleteFailure(*this, m);
        });
}

void THZTable::InternalPost()
{
    guardedWrite(
        *this, [this] { TTable::InternalPost(); },
        [this](const QString& m) {
            setPostFailed(m);
            reportPostFailure(*this, m);
        });
}

void THZTable::InternalDelete()
{
    guardedWrite(
        *this, [this] { TTable::InternalDelete(); },
        [this](const QString& m) {
            setDeleteFailed(m);
            reportDeleteFailure(*this, m);
        });
}
