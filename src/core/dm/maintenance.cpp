// Database maintenance: the file opened for this session alone, the optimisation, the
// compaction, the clean-up of a period and the merging of reference records.
#include "core/dm/maintenance.h"

#include "core/dm/laststatus.h"
#include "core/frm_dm.h"
#include "core/ops/deleterepair.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "core/writescope.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/prompter.h"
#include "platform/dataset/sqldataset.h"
#include "platform/ini/inifile.h"

#include <algorithm>

TDMMaintenance* MaintenancePartOfDM() { return DM; }

// The merge list's two fields: MergeRecords reads the keys from id, and nm holds each record's
// list text as MergeRecText builds it.
TDMMaintenance::TDMMaintenance(TDM& dm) : TDataModulePart(dm)
{
    tbMergeRec.AddField(QStringLiteral("id"), ftInteger);
    tbMergeRec.AddField(QStringLiteral("nm"), ftString, 255);
}

// ---------------------------------------------------------------- the file alone

bool TDMMaintenance::DatabaseAlone()
{
    // A copy missing from the session list can't be counted: the file is never taken as alone then.
    return m_dm.ConnectedSessionCount() <= 1 && !m_db.sessionsMayBeUnlisted();
}

// The steps are: drop the shared connection, connect alone, run the work, compact if asked, then
// connect shared again. Each path that got the lone connection ends back on a shared one, whether
// the work returned or threw.
TDMMaintenance::TExclusiveRun TDMMaintenance::RunExclusive(const std::function<void()>& work, bool compact,
                                                           const TStageProc& stage)
{
    TDMConnection& connection = m_dm;
    connection.DisconnectDB();
    try {
        // The last argument true asks for the file alone; connectShared below passes false for the
        // ordinary shared connection.
        connection.ConnectDB(nullptr, true, true);
    } catch (const EDatabaseError&) {
        // Another session came in after the count: the work waits for it to go.
        connection.ConnectDB(nullptr, true, false);
        // When the session count still shows this session alone, the failure had another cause. It
        // is rethrown, with the shared connection already restored.
        if (!DatabaseAlone())
            return TExclusiveRun::NotAlone;
        throw;
    }
    const auto connectShared = [&connection] {
        connection.DisconnectDB();
        connection.ConnectDB(nullptr, true, false);
    };
    // Starts true, so a run without compaction reports Done.
    bool compacted = true;
    try {
        work();
        if (compact) {
            if (stage)
                stage(TStage::Compacting);
            compacted = CompactDatabase();
        }
    } catch (...) {
        // Reconnect shared before passing the error on, so a failed work or compaction never
        // leaves the program holding the file alone.
        connectShared();
        throw;
    }
    if (stage)
        stage(TStage::Connecting);
    connectShared();
    return compacted ? TExclusiveRun::Done : TExclusiveRun::NotCompacted;
}

// ---------------------------------------------------------------- optimisation

void TDMMaintenance::OptimiseTables(bool delEmptySthDoc, bool delNotUsedClnt)
{
    // The commit comes only after every statement below, so the whole optimisation is written as
    // one transaction.
    TWriteScope write(m_db);
    // Each repair's last status is the status of its newest history row.
    const QString last = LastStatus::StatusSql(QStringLiteral("Dvc.DvcID"));
    // Only repairs with history are touched, so a repair without history keeps its LSts instead of
    // getting Null. IS NOT compares Nulls as values, so a Null LSts is updated too, while rows
    // already right are skipped.
    m_db.exec(QStringLiteral("UPDATE Dvc SET LSts = %1 WHERE EXISTS (SELECT 1 FROM DvcStsHst AS h WHERE h.Dvc = Dvc.DvcID) "
                             "AND LSts IS NOT %1;")
                  .arg(last));
    if (delEmptySthDoc)
        m_db.exec(QStringLiteral("DELETE FROM TMCDoc WHERE NOT EXISTS (SELECT 1 FROM TMCMv WHERE TMCMv.TMCDoc = TMCDoc.TMCDocID) "
                                 "AND NOT EXISTS (SELECT 1 FROM Csh WHERE Csh.TMCDoc = TMCDoc.TMCDocID);"));
    // IfNull maps a Null client to 0. A Null in a NOT IN list would make the test never true, and
    // then no client would be deleted.
    if (delNotUsedClnt)
        m_db.exec(QStringLiteral("DELETE FROM Clnt WHERE ClntID NOT IN (SELECT IfNull(Clnt, 0) FROM Dvc) AND ClntID NOT IN "
                                 "(SELECT IfNull(Clnt, 0) FROM Csh) AND ClntID NOT IN (SELECT IfNull(Clnt, 0) FROM TMCDoc);"));
    m_db.exec(
        QStringLiteral("DELETE FROM ShopDoc WHERE NOT EXISTS (SELECT 1 FROM TMCDoc WHERE TMCDoc.ShopDoc = ShopDoc.ShopDocID) "
                       "AND NOT EXISTS (SELECT 1 FROM Csh WHERE Csh.ShopDoc = ShopDoc.ShopDocID);"));
    // Goods coming into a warehouse carry no discount.
    m_db.exec(QStringLiteral("UPDATE TMCMv SET Dsc = 0 WHERE Dsc <> 0 AND TMCDoc IN (SELECT TMCDocID FROM TMCDoc WHERE SthI IS "
                             "NOT NULL);"));

    // The statuses numbered 1, 2, 3 ... in their present order.
    QList<std::pair<qint64, int>> statuses;
    {
        // A Null OrdN is read as 0 and sorts first; statuses with equal OrdN keep their StsID
        // order.
        db::Statement list(m_db, QStringLiteral("SELECT StsID, OrdN FROM DvcSts ORDER BY OrdN, StsID;"));
        while (list.step())
            statuses.append({list.int64(0), list.isNull(1) ? 0 : int(list.int64(1))});
    }
    db::Statement renumber(m_db, QStringLiteral("UPDATE DvcSts SET OrdN = :pOrdN WHERE StsID = :pStsID;"));
    // Example: StsIDs 10, 11, 12 with OrdN 1, 5, 5 become 1, 2, 3. Row 10 is skipped, 11 is set to
    // 2 and 12 to 3.
    for (int i = 0; i < statuses.size(); ++i) {
        if (statuses.at(i).second == i + 1)
            continue;
        // The prepared statement is reused, so it is reset before each new pair of values is
        // bound.
        renumber.reset();
        renumber.bind(QStringLiteral("pOrdN"), i + 1);
        renumber.bind(QStringLiteral("pStsID"), statuses.at(i).first);
        renumber.execute();
    }
    write.commit();
}

// Returns false after showing the error. RunExclusive then reports NotCompacted and still
// reconnects shared.
bool TDMMaintenance::CompactDatabase()
{
    try {
        // No list may be reading while the file is rewritten.
        CloseDataSetsOf(m_db);
        m_db.vacuum(CompactionInterrupted);
        return true;
    } catch (const EAppError& e) {
        TWaitScope::AroundDialog(
            [&] { MessageDlg(QStringLiteral("Error: ") + ErrorText(e, QStringLiteral("Compaction")), mtWarning, mbOK); });
        return false;
    }
}

// ---------------------------------------------------------------- clean-up

bool TDMMaintenance::CleanUpPeriod(QDate& first, QDate& last)
{
    // Null minimum and maximum mean the Dvc table is empty; false leaves first and last untouched.
    db::Statement range(m_db, QStringLiteral("SELECT Min(Dvc.Dt) AS [Min-Dt], Max(Dvc.Dt) AS [Max-Dt] FROM Dvc;"));
    if (!range.step() || range.isNull(0) || range.isNull(1))
        return false;
    const QDate min = db::dateTimeFromText(range.text(0)).date();
    const QDate max = db::dateTimeFromText(range.text(1)).date();
    if (!min.isValid() || !max.isValid())
        return false;
    first = min;
    // Example: repairs from 2015-03-10 to 2020-02-29 give last = 2018-02-28. A last repair on
    // 2016-01-01 would give 2014-01-01, before the first, so last becomes 2015-03-10.
    last = std::max(min, max.addYears(-2));  // 29 February becomes 28 February
    return true;
}

QList<TDMMaintenance::TKeptRepair> TDMMaintenance::DeleteRepairsOfPeriod(const QDate& first, const QDate& last,
                                                                         const std::function<void(int percent)>& progress)
{
    QList<std::pair<int, QString>> repairs;
    {
        // The range is half-open on the day after last. With last 2018-02-28 the bound is
        // 2018-03-01 00:00, so every time on the last day is included.
        db::Statement list(m_db, QStringLiteral("SELECT DvcID, N FROM Dvc WHERE (Dt>=:pFDt) AND (Dt<:pLDt)"));
        list.bind(QStringLiteral("pFDt"), QDateTime(first, QTime(0, 0)));
        list.bind(QStringLiteral("pLDt"), QDateTime(last.addDays(1), QTime(0, 0)));
        while (list.step())
            repairs.append({int(list.int64(0)), list.text(1)});
    }
    QList<TKeptRepair> kept;
    const int count = repairs.size();
    for (int i = 0; i < count; ++i) {
        const auto& [key, number] = repairs.at(i);
        // A repair with files that can't be removed is left whole, rows and files, and reported
        // with those paths.
        const QStringList unremovable = m_dm.UnremovableDvcFiles(key);
        if (!unremovable.isEmpty()) {
            kept.append({number, unremovable});
        } else {
            // The rows go first and the folder after. A file that refuses to go then is listed
            // from the "\r\n"-separated failure text.
            DeleteRepairRows(m_db, key);
            // The rows are gone: a file that still refuses to go is named all the same.
            QString failures;
            m_dm.DeleteDvcFiles(key, failures);
            if (!failures.isEmpty())
                kept.append({number, failures.split(QStringLiteral("\r\n"))});
        }
        // count is at least 1 inside the loop. Example: three repairs report 33, 66 and 100.
        if (progress)
            progress((i + 1) * 100 / count);
    }
    return kept;
}

// ---------------------------------------------------------------- merging

namespace {
// The statements run in the listed order: every reference is moved to the kept key before the
// DELETE removes the merged record.
struct TMergeStatements {
    const char* text;  // the record's list text from its key (:pKey)
    std::initializer_list<const char*> statements;  // :pK the kept key, :pX the merged one
};

// mbMakers leaves the switch and falls through to the makers set returned after it.
const TMergeStatements& mergeStatements(TDMMaintenance::TMergeBook book)
{
    static const TMergeStatements clients{
        "SELECT IfNull(Nm, '') || ', ' || IfNull(Tel, '') || ', ' || IfNull(Adr, '') FROM Clnt WHERE ClntID = :pKey",
        {"UPDATE Dvc SET Clnt = :pK WHERE Clnt = :pX;", "UPDATE TMCDoc SET Clnt = :pK WHERE Clnt = :pX;",
         "UPDATE Csh SET Clnt = :pK WHERE Clnt = :pX;", "DELETE FROM Clnt WHERE ClntID = :pX;"}};
    static const TMergeStatements works{"SELECT IfNull(WrkNm, '') FROM Wrk WHERE WrkID = :pKey",
                                        {"UPDATE DvcWrk SET Wrk = :pK WHERE Wrk = :pX;", "DELETE FROM Wrk WHERE WrkID = :pX;"}};
    static const TMergeStatements deviceTypes{
        "SELECT IfNull(DvcTpNm, '') FROM DvcTp WHERE DvcTpID = :pKey",
        {"UPDATE Dvc SET DvcTp = :pK WHERE DvcTp = :pX;", "DELETE FROM DvcTp WHERE DvcTpID = :pX;"}};
    // The model documentation follows its maker too, or it would name a maker that is gone.
    static const TMergeStatements makers{"SELECT IfNull(BrndNm, '') FROM Brnd WHERE BrndID = :pKey",
                                         {"UPDATE Dvc SET Brnd = :pK WHERE Brnd = :pX;",
                                          "UPDATE MdlDoc SET Brnd = :pK WHERE Brnd = :pX;",
                                          "DELETE FROM Brnd WHERE BrndID = :pX;"}};
    switch (book) {
    case TDMMaintenance::mbClients:
        return clients;
    case TDMMaintenance::mbWorks:
        return works;
    case TDMMaintenance::mbDeviceTypes:
        return deviceTypes;
    case TDMMaintenance::mbMakers:
        break;
    }
    return makers;
}
}  // namespace

// Closing drops every row. CreateDataSet reopens the list empty with the two fields made in the
// constructor.
void TDMMaintenance::ResetMergeList(bool open)
{
    tbMergeRec.Close();
    if (open)
        tbMergeRec.CreateDataSet();
}

// A missing record or a Null text gives an empty name. Example: work key 7 named "Screen" is
// listed as "Screen [id:7]".
QString TDMMaintenance::MergeRecText(TMergeBook book, const QVariant& key)
{
    const QVariant text = db::scalar(m_db, QString::fromLatin1(mergeStatements(book).text), {{QStringLiteral("pKey"), key}});
    return NvlStr(text) + QStringLiteral(" [id:") + QString::number(key.toLongLong()) + QLatin1Char(']');
}

void TDMMaintenance::MergeRecords(TMergeBook book, int kept)
{
    QList<int> merged;
    if (tbMergeRec.Active()) {
        PostIfEditing(tbMergeRec);
        TField& id = tbMergeRec.FieldByName(QStringLiteral("id"));
        for (int row = 0; row < tbMergeRec.RecordCount(); ++row) {
            const int key = NvlInt(tbMergeRec.RowValue(row, id));
            // The kept key, empty or Null ids (0 through NvlInt) and repeated ids are skipped, so
            // each other record is merged once.
            if (key != kept && key != 0 && !merged.contains(key))
                merged << key;
        }
    }
    const TMergeStatements& statements = mergeStatements(book);
    TWriteScope write(m_db);
    for (const int key : merged) {
        for (const char* sql : statements.statements) {
            db::Statement statement(m_db, QString::fromLatin1(sql));
            // The DELETE statements carry only :pX, so :pK is bound only in a statement that has
            // it.
            if (statement.parameterIndex(QStringLiteral("pK")) > 0)
                statement.bind(QStringLiteral("pK"), kept);
            statement.bind(QStringLiteral("pX"), key);
            statement.execute();
        }
    }
    // The default maker of new repairs was one of those merged: it is the kept one now.
    bool settingsChanged = false;
    // The default maker lives in the Cfg row's Data text in ini form, under DfltBrnd/Val. It is
    // rewritten only when it named a merged maker.
    if (book == mbMakers) {
        IniFile settings;
        settings.setText(NvlStr(db::scalar(m_db, QStringLiteral("SELECT Data FROM Cfg"))));
        if (merged.contains(settings.readInteger(QStringLiteral("DfltBrnd"), QStringLiteral("Val"), 0))) {
            settings.writeInteger(QStringLiteral("DfltBrnd"), QStringLiteral("Val"), kept);
            db::Statement store(m_db, QStringLiteral("UPDATE Cfg SET Data = :pData"));
            store.bind(QStringLiteral("pData"), settings.text());
            store.execute();
            settingsChanged = true;
        }
    }
    // The commit comes before the settings reload and the table refreshes, so they read the merged
    // data.
    write.commit();

    // The settings are reloaded only when tbCfg is open.
    if (settingsChanged && m_dm.tbCfg.Active())
        m_dm.LoadCfgFromDB(true);
    // The book's table in the data module shows what is left.
    TDataSet& table = book == mbClients       ? static_cast<TDataSet&>(m_dm.tbClnt)
                      : book == mbWorks       ? static_cast<TDataSet&>(m_dm.tbWrk)
                      : book == mbDeviceTypes ? static_cast<TDataSet&>(m_dm.tbDvcTp)
                                              : static_cast<TDataSet&>(m_dm.tbBrnd);
    // For makers, the model documentation is refreshed too, since the merge changed its Brnd
    // column.
    RefreshIfActive(table);
    if (book == mbMakers)
        RefreshIfActive(m_dm.qrMdlDoc);
    // After a merge the list starts empty again while it stays open.
    if (tbMergeRec.Active())
        tbMergeRec.EmptyDataSet();
}
