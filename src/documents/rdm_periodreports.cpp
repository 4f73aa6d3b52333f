// The management reports over the repairs of the print dialog's period: repairs taken in, by
// masters and statuses, the performers' works by status (short and detailed), performers and
// their repairs with the goods they used, the repairs of one client, and repairs filtered by
// device type, goods and warranty. The statuses and users chosen in the check-box picker are
// bound one placeholder each.
#include "core/dm/queryhelpers.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/frm_prn_rs.h"
#include "core/gunit.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rdm_sql.h"
#include "documents/reportrights.h"

namespace {
using RdmSql::counted;
using RdmSql::keyList;
using RdmSql::latestStatusRow;
using RdmSql::lineAmount;
using RdmSql::repairMaterials;
using RdmSql::repairMoney;
using RdmSql::repairWorks;

// The prefixes of the chosen keys' placeholders. keyList writes them into the SQL for a count and
// RdmSql::bindKeys fills them, so both must get the same prefix and the same list.
const QString StatusKeys = QStringLiteral("pSts");
const QString UserKeys = QStringLiteral("pUsr");

// Gives each named column the currency type. Every call follows the query's SetSQL in
// WirePeriodReports.
void declareMoney(TDataSet& dataSet, std::initializer_list<const char*> fields)
{
    for (const char* field : fields)
        dataSet.AddField(QLatin1String(field), ftCurrency);
}

// The names of a repair, its maker and its type beside the repair's own columns.
const QString RepairNames =
    QStringLiteral("LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd) "
                   "LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt)");

// Repairs taken in the half-open period [pFDt, pLDt) whose master is chosen and whose latest
// status row, picked by latestStatusRow, has a chosen status. RepairNames carries three closing
// parentheses, so every query that inserts it opens three extra before Dvc: here five open, two
// close in this SQL and three in RepairNames.
QString rpt8Sql(int masters, int statuses)
{
    return QStringLiteral(
               "SELECT Dvc.*, DvcTp.DvcTpNm, Brnd.BrndNm, Usr.UsrNm, %1 AS TMC, %2 AS Wrk, DvcSts.StsNm, h.Sts AS StsID "
               "FROM (((((Dvc INNER JOIN DvcStsHst AS h ON h.Dvc = Dvc.DvcID) %3 LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr) "
               "LEFT JOIN DvcSts ON DvcSts.StsID = h.Sts "
               "WHERE (Dvc.Dt >= :pFDt) AND (Dvc.Dt < :pLDt) AND (Dvc.Mstr IN (%4)) AND (h.DvcStsID = %5) "
               "AND (h.Sts IN (%6)) "
               "ORDER BY Usr.UsrNm, DvcSts.StsNm, Dvc.Dt, Dvc.DvcID;")
        .arg(repairMaterials(QStringLiteral("Dvc.DvcID")), repairWorks(QStringLiteral("Dvc.DvcID")), RepairNames,
             keyList(UserKeys, masters), latestStatusRow(QStringLiteral("Dvc.DvcID")), keyList(StatusKeys, statuses));
}

// The works of every performer, whatever their flags, in the repairs whose latest status row in
// the period has one of the chosen statuses.
QString rpt10Sql(int statuses)
{
    // Sm is quantity times price, and SmDsc is the lineAmount of the same works. Works with no
    // performer drop out through the inner join, and performers of the same name share one row.
    return QStringLiteral("SELECT Usr.UsrNm, Sum(w.Qnt * w.Prc) AS Sm, Sum(%1) AS SmDsc "
                          "FROM DvcWrk AS w INNER JOIN Usr ON Usr.UsrID = w.Prfm "
                          "WHERE (SELECT lr.Sts FROM DvcStsHst AS lr WHERE lr.DvcStsID = %2) IN (%3) "
                          "GROUP BY Usr.UsrNm ORDER BY Usr.UsrNm;")
        .arg(lineAmount("w", "Prc"), latestStatusRow(QStringLiteral("w.Dvc")), keyList(StatusKeys, statuses));
}

// Repairs of the period whose last status (Dvc.LSts) is chosen and whose client name and phone
// match the two LIKE patterns. A missing client counts as '' and so still matches "%".
QString rpt11Sql(int statuses)
{
    return QStringLiteral("SELECT Dvc.*, DvcTp.DvcTpNm, Brnd.BrndNm, %1 AS Wrk, %2 AS TMC, DvcSts.StsNm, Clnt.Nm AS ClntNm, "
                          "Clnt.Tel AS ClntTel, %3 AS Many "
                          "FROM (((Dvc %4 LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts "
                          "WHERE (Dvc.Dt >= :pFDt) AND (Dvc.Dt < :pLDt) AND (IFNULL(Clnt.Nm, '') LIKE :pClnt) "
                          "AND (IFNULL(Clnt.Tel, '') LIKE :pClntTel) AND (Dvc.LSts IN (%5)) "
                          "ORDER BY Dvc.Dt, Dvc.DvcID;")
        .arg(repairWorks(QStringLiteral("Dvc.DvcID")), repairMaterials(QStringLiteral("Dvc.DvcID")),
             repairMoney(QStringLiteral("Dvc.DvcID")), RepairNames, keyList(StatusKeys, statuses));
}

// One row per counted work of a repair whose latest status row has a chosen status. TMCAm repeats
// the repair's materials on each of its work rows. A work with no performer stays, with a null
// UsrNm.
QString rpt17Sql(int statuses)
{
    return QStringLiteral(
               "SELECT Usr.UsrNm, Dvc.DvcID, Dvc.Dt, Dvc.N, Brnd.BrndNm, DvcTp.DvcTpNm, Dvc.DvcNm, Wrk.WrkNm, h.Dt AS StsDt, "
               "DvcSts.StsNm, %1 AS WrkAm, %2 AS TMCAm "
               "FROM ((((((DvcWrk AS w INNER JOIN Dvc ON Dvc.DvcID = w.Dvc) INNER JOIN DvcStsHst AS h ON h.Dvc = Dvc.DvcID) "
               "LEFT JOIN Usr ON Usr.UsrID = w.Prfm) LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk) "
               "LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd) LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) "
               "LEFT JOIN DvcSts ON DvcSts.StsID = h.Sts "
               "WHERE %3 AND (h.DvcStsID = %4) AND (h.Sts IN (%5)) "
               "ORDER BY Usr.UsrNm, h.Dt, Dvc.DvcID, w.DvcWrkID;")
        .arg(lineAmount("w", "Prc"), repairMaterials(QStringLiteral("Dvc.DvcID")), counted("w"),
             latestStatusRow(QStringLiteral("Dvc.DvcID")), keyList(StatusKeys, statuses));
}

// Performers and their repairs: one row per performer, repair and status row. The status row
// is the repair's latest in the period (lastStatus), or its latest among the chosen statuses.
QString rpt18Sql(bool lastStatus, int statuses, int users)
{
    // The chosen statuses filter h in both modes; in the chosen-status mode they also narrow which
    // row latestStatusRow picks.
    const QString chosen = keyList(StatusKeys, statuses);
    // Goods written off to the repair: %1 is the amount, %2 an extra join, %3 the counted
    // condition and %4 the test on the movements.
    const QString goods =
        QStringLiteral("(SELECT Sum(%1) FROM (TMCMv AS gm INNER JOIN TMCDoc AS gd ON gd.TMCDocID = gm.TMCDoc) %2 "
                       "WHERE (gd.Dvc = Dvc.DvcID) AND (gd.SthI IS NULL) AND (gd.SthO IS NOT NULL) AND %3 AND %4)");
    // Goods of movements linked to a work done by this row's performer.
    const QString userGoods =
        goods.arg(lineAmount("gm", "PrcOut"), QStringLiteral("INNER JOIN DvcWrk AS gw ON gw.DvcWrkID = gm.DvcWrk"), counted("gm"),
                  QStringLiteral("(gw.Prfm = w.Prfm)"));
    // Goods of movements linked to no work at all, giving the same sum on every performer's row of
    // the repair.
    const QString unlinkedGoods =
        goods.arg(lineAmount("gm", "PrcOut"), QString(), counted("gm"), QStringLiteral("(gm.DvcWrk IS NULL)"));
    // Grouping by repair, status row and performer gives each performer one row per repair. Works
    // of 100 and 50 by one user and 30 by another give rows with UsrWrkAm 150 and 30, while WrkAm
    // and TMCAm hold the same repair-wide value on both. The inner join on Usr drops works without
    // a performer.
    return QStringLiteral(
               "SELECT Usr.UsrNm, Dvc.DvcID, Dvc.Dt, Dvc.N, Brnd.BrndNm, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.SN, Dvc.WrntRpr, "
               "h.Dt AS StsDt, DvcSts.StsNm, Sum(%1) AS UsrWrkAm, %2 AS TMCAm, w.Prfm AS Prfm, IFNULL(%3, 0) AS UsrTMCAm, "
               "%4 AS WrkAm, IFNULL(%5, 0) AS NoPrfmTMCAm "
               "FROM (((((DvcWrk AS w INNER JOIN Dvc ON Dvc.DvcID = w.Dvc) INNER JOIN DvcStsHst AS h ON h.Dvc = Dvc.DvcID) "
               "INNER JOIN Usr ON Usr.UsrID = w.Prfm) LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd) "
               "LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) LEFT JOIN DvcSts ON DvcSts.StsID = h.Sts "
               "WHERE %6 AND (h.DvcStsID = %7) AND (h.Sts IN (%8)) AND (w.Prfm IN (%9)) "
               "AND (IFNULL(Dvc.WrntRpr, 0) LIKE :pWrntRpr) "
               "GROUP BY Usr.UsrNm, Dvc.DvcID, h.DvcStsID, w.Prfm "
               "ORDER BY Usr.UsrNm, h.Dt, Dvc.DvcID;")
        .arg(lineAmount("w", "Prc"), repairMaterials(QStringLiteral("Dvc.DvcID")), userGoods,
             repairWorks(QStringLiteral("Dvc.DvcID")), unlinkedGoods, counted("w"),
             latestStatusRow(QStringLiteral("Dvc.DvcID"), lastStatus ? QString() : chosen), chosen, keyList(UserKeys, users));
}

// The goods of a repair's movements whose work's performer (0 for a movement of no work)
// matches :pPrfm, or does not.
QString rpt18GoodsSql(bool ofPerformer)
{
    // pPrfm is matched with LIKE. "%" takes every movement, and a bare key such as "5" takes only
    // 5 ("15" does not match). A movement of no work counts as performer 0. Name and note are
    // grouped, so repeated goods are listed once.
    return QStringLiteral("SELECT TMC.TMCNm, m.Nts FROM ((TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) "
                          "LEFT JOIN TMC ON TMC.TMCID = m.TMC) LEFT JOIN DvcWrk AS w ON w.DvcWrkID = m.DvcWrk "
                          "WHERE (d.Dvc = :pDvcID) AND %1 AND (%2(IFNULL(w.Prfm, 0) LIKE :pPrfm)) "
                          "GROUP BY TMC.TMCNm, m.Nts ORDER BY TMC.TMCNm, m.Nts;")
        .arg(counted("m"), ofPerformer ? QString() : QStringLiteral("NOT "));
}

// The names of a repair's works whose performer (Null as 0) is :pPrfm, or is not.
QString rpt18WorksSql(bool ofPerformer)
{
    // These queries compare the performer directly instead of using LIKE, so Rpt18_GetValue binds
    // the performer here as a number.
    return QStringLiteral(
               "SELECT Wrk.WrkNm FROM DvcWrk AS w LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk "
               "WHERE (w.Dvc = :pDvcID) AND %1 AND (IFNULL(w.Prfm, 0) %2 :pPrfm) GROUP BY Wrk.WrkNm ORDER BY Wrk.WrkNm;")
        .arg(counted("w"), ofPerformer ? QStringLiteral("=") : QStringLiteral("<>"));
}

// Null when the dataset is missing, closed or empty, or lacks the field. A provider may therefore
// ask whichever band's dataset is current.
QVariant rowValue(TDataSet* dataSet, const char* field)
{
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return {};
    TField* found = dataSet->FindField(QLatin1String(field));
    return found ? found->Value() : QVariant();
}
}  // namespace

// The keyed queries start with zero placeholders. Each print method rebuilds its SQL for the
// number of keys picked before binding them.
void TRDM::WirePeriodReports()
{
    // Ordered by last status, then by date and key, so repairs of one status stay together.
    qrRpt7.SetSQL(
        QStringLiteral("SELECT Dvc.*, DvcTp.DvcTpNm, Brnd.BrndNm, Usr.UsrNm, DvcSts.StsNm, %1 AS TMC, %2 AS Wrk, "
                       "%3 AS Many, Clnt.Nm AS ClntNm, Clnt.Adr AS ClntAdr, Clnt.Tel AS ClntTel, Clnt.Eml AS ClntEml "
                       "FROM ((((Dvc %4 LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr) LEFT JOIN DvcSts ON DvcSts.StsID = Dvc.LSts "
                       "WHERE (Dvc.Dt >= :pFDt) AND (Dvc.Dt < :pLDt) ORDER BY Dvc.LSts, Dvc.Dt, Dvc.DvcID;")
            .arg(repairMaterials(QStringLiteral("Dvc.DvcID")), repairWorks(QStringLiteral("Dvc.DvcID")),
                 repairMoney(QStringLiteral("Dvc.DvcID")), RepairNames));
    declareMoney(qrRpt7, {"TMC", "Wrk", "Many"});
    qrRpt8.SetSQL(rpt8Sql(0, 0));
    declareMoney(qrRpt8, {"TMC", "Wrk"});
    qrRpt10.SetSQL(rpt10Sql(0));
    declareMoney(qrRpt10, {"Sm", "SmDsc"});
    qrRpt11.SetSQL(rpt11Sql(0));
    declareMoney(qrRpt11, {"Wrk", "TMC", "Many"});
    qrRpt14_1.SetSQL(
        QStringLiteral("SELECT Wrk.WrkNm FROM Wrk INNER JOIN DvcWrk ON Wrk.WrkID = DvcWrk.Wrk WHERE (((DvcWrk.Dvc) = :pDvcID)) "
                       "GROUP BY Wrk.WrkNm;"));
    qrRpt17.SetSQL(rpt17Sql(0));
    declareMoney(qrRpt17, {"WrkAm", "TMCAm"});
    qrRpt18.SetSQL(rpt18Sql(true, 0, 0));
    declareMoney(qrRpt18, {"UsrWrkAm", "TMCAm", "UsrTMCAm", "WrkAm", "NoPrfmTMCAm"});
    // _1 and _3 are the goods of the row's performer and of everyone else; _2 and _4 are the
    // works, split the same way.
    qrRpt18_1.SetSQL(rpt18GoodsSql(true));
    qrRpt18_3.SetSQL(rpt18GoodsSql(false));
    qrRpt18_2.SetSQL(rpt18WorksSql(true));
    qrRpt18_4.SetSQL(rpt18WorksSql(false));
    // Type, goods and warranty are LIKE patterns over the keys as text ("%" when off). A repair
    // with no counted goods movement never appears, even with the goods box unchecked, since the
    // EXISTS must find one.
    qrRpt19.SetSQL(
        QStringLiteral("SELECT Dvc.DvcID, Dvc.Dt, Dvc.N, Dvc.WrntRpr, Brnd.BrndNm, DvcTp.DvcTpNm, Dvc.DvcNm, Clnt.Nm AS ClntNm, "
                       "Dvc.SN "
                       "FROM (((Dvc %1 "
                       "WHERE (Dvc.Dt >= :pFDt) AND (Dvc.Dt < :pLDt) AND (IFNULL(Dvc.WrntRpr, 0) LIKE :pWrnt) "
                       "AND (IFNULL(Dvc.DvcTp, '') LIKE :pDvcTp) "
                       "AND EXISTS (SELECT 1 FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc "
                       "WHERE (d.Dvc = Dvc.DvcID) AND %2 AND (IFNULL(m.TMC, '') LIKE :pTMC)) "
                       "ORDER BY Dvc.Dt, Dvc.N;")
            .arg(RepairNames, counted("m")));
}

// ---------------------------------------------------------------- the documents

void TRDM::PrintRpt7()
{
    // The right is checked before anything else is set.
    TRptRun run(*this);
    if (!Allowed(ReportRights::TakenIn))
        return;
    SetTitle();
    qrRpt7.Close();
    BindPeriod(qrRpt7);
    BindIgnFlgs(qrRpt7);
    run.Open(qrRpt7);
    PrintWith(qrRpt7, QStringLiteral("mrp7.lrf"));
}

// Masters are picked first, then statuses; cancelling either picker ends the report. Their texts
// land in RptSelText and RptSelText2, which Rpt8_GetValue prints as the master and status lists.
void TRDM::PrintRpt8()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::MastersAndStatuses))
        return;
    SetTitle();
    QList<int> masters, statuses;
    if (!PickChecked(DMUsers->tbUsr, QStringLiteral("UsrID"), QStringLiteral("UsrNm"), frm_rdm::rs005, true, masters, RptSelText))
        return;
    if (!PickChecked(DMStatuses->tbDvcSts, QStringLiteral("StsID"), QStringLiteral("StsNm"), frm_rdm::rs006, true, statuses,
                     RptSelText2))
        return;
    qrRpt8.Close();
    // The SQL is rebuilt for the picked counts before the keys are bound, so the placeholders
    // bindKeys fills are the ones keyList just wrote.
    qrRpt8.SetSQL(rpt8Sql(int(masters.size()), int(statuses.size())));
    RdmSql::bindKeys(qrRpt8, UserKeys, masters);
    RdmSql::bindKeys(qrRpt8, StatusKeys, statuses);
    BindPeriod(qrRpt8);
    BindIgnFlgs(qrRpt8);
    run.Open(qrRpt8);
    PrintWith(qrRpt8, QStringLiteral("mrp8.lrf"), &TRDM::Rpt8_GetValue);
}

void TRDM::PrintRpt13()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::PerformersAndStatus))
        return;
    SetTitle();
    QList<int> statuses;
    // The status text goes to RptSelText here, the field Rpt10_GetValue prints.
    if (!PickChecked(DMStatuses->tbDvcSts, QStringLiteral("StsID"), QStringLiteral("StsNm"), frm_rdm::rs006, false, statuses,
                     RptSelText))
        return;
    qrRpt10.Close();
    qrRpt10.SetSQL(rpt10Sql(int(statuses.size())));
    RdmSql::bindKeys(qrRpt10, StatusKeys, statuses);
    BindPeriod(qrRpt10);
    // rpt10Sql embeds no counted condition, and this query is opened without BindIgnFlgs.
    run.Open(qrRpt10);
    PrintWith(qrRpt10, QStringLiteral("mrp13.lrf"), &TRDM::Rpt10_GetValue);
}

void TRDM::PrintRpt15()
{
    TRptRun run(*this);
    SetTitle();
    QList<int> statuses;
    if (!PickChecked(DMStatuses->tbDvcSts, QStringLiteral("StsID"), QStringLiteral("StsNm"), frm_rdm::rs006, true, statuses,
                     RptSelText))
        return;
    qrRpt11.Close();
    qrRpt11.SetSQL(rpt11Sql(int(statuses.size())));
    RdmSql::bindKeys(qrRpt11, StatusKeys, statuses);
    BindPeriod(qrRpt11);
    BindIgnFlgs(qrRpt11);
    // The typed text is a pattern as it stands: "%" matches any part, a name picked from the
    // book matches itself.
    const QString pattern = PrnChoices().edClnt.isEmpty() ? QStringLiteral("%") : PrnChoices().edClnt;
    // An empty field matches everyone. The pattern goes to the phone or to the name, and the other
    // gets "%": "555%" by phone keeps clients whose phone starts with 555.
    const bool byPhone = PrnChoices().rbClntTel;
    qrRpt11.ParamByName(QStringLiteral("pClnt")).Value = byPhone ? QStringLiteral("%") : pattern;
    qrRpt11.ParamByName(QStringLiteral("pClntTel")).Value = byPhone ? pattern : QStringLiteral("%");
    run.Open(qrRpt11);
    PrintWith(qrRpt11, QStringLiteral("mrp15.lrf"), &TRDM::Rpt14_GetValue);
}

void TRDM::PrintRpt18()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::PerformersDetailed))
        return;
    SetTitle();
    QList<int> statuses;
    // The status text goes to RptSelText2, which Rpt17_GetValue prints.
    if (!PickChecked(DMStatuses->tbDvcSts, QStringLiteral("StsID"), QStringLiteral("StsNm"), frm_rdm::rs006, true, statuses,
                     RptSelText2))
        return;
    qrRpt17.Close();
    qrRpt17.SetSQL(rpt17Sql(int(statuses.size())));
    RdmSql::bindKeys(qrRpt17, StatusKeys, statuses);
    BindPeriod(qrRpt17);
    BindIgnFlgs(qrRpt17);
    run.Open(qrRpt17);
    PrintWith(qrRpt17, QStringLiteral("mrp19.lrf"), &TRDM::Rpt17_GetValue);
}

void TRDM::PrintRpt19()
{
    TRptRun run(*this);
    if (!Allowed(ReportRights::PerformersAndRepairs))
        return;
    SetTitle();
    const bool anyStatus = PrnChoices().rbRpt18_AnySts;
    QList<int> users;
    // With this right the performer list is the current user alone, and no picker opens.
    if (CurrentUserRights->GetPrm(Rights::OwnDataInStaffReport)) {
        // The user sees his own work only.
        RptSelText = CurrentUserName;
        users = {DMUsers->GetUsrID(CurrentUserName)};
    } else if (!PickChecked(DMUsers->tbUsr, QStringLiteral("UsrID"), QStringLiteral("UsrNm"), frm_rdm::rs005, true, users,
                            RptSelText)) {
        return;
    }
    QList<int> statuses;
    // rpt18Sql takes !anyStatus as its lastStatus flag. "по последнему статусу" picks each
    // repair's latest row; "по присутствию статуса" picks the latest among the chosen statuses.
    if (!PickChecked(DMStatuses->tbDvcSts, QStringLiteral("StsID"), QStringLiteral("StsNm"), frm_rdm::rs006, !anyStatus, statuses,
                     RptSelText2))
        return;
    qrRpt18.Close();
    qrRpt18.SetSQL(rpt18Sql(!anyStatus, int(statuses.size()), int(users.size())));
    RdmSql::bindKeys(qrRpt18, StatusKeys, statuses);
    RdmSql::bindKeys(qrRpt18, UserKeys, users);
    BindPeriod(qrRpt18);
    BindIgnFlgs(qrRpt18);
    // A warranty repair is flagged 1: "0" keeps the others.
    qrRpt18.ParamByName(QStringLiteral("pWrntRpr")).Value =
        PrnChoices().cbRpt18_OnlyNotWrnt ? QStringLiteral("0") : QStringLiteral("%");
    run.Open(qrRpt18);
    PrintWith(qrRpt18, QStringLiteral("mrp20.lrf"), &TRDM::Rpt18_GetValue);
}

void TRDM::PrintRpt20()
{
    TRptRun run(*this);
    SetTitle();
    const TPrnChoices& choices = PrnChoices();
    qrRpt19.Close();
    // An unchecked box gives "%". A checked one gives the key or flag as text, which LIKE matches
    // exactly: device type 7 gives "7", and warranty "Да" gives "1".
    const auto pattern = [](bool on, const QString& value) { return on ? value : QStringLiteral("%"); };
    qrRpt19.ParamByName(QStringLiteral("pDvcTp")).Value =
        pattern(choices.cbRpt19_DvcTp, QString::number(choices.edRpt19_DvcTp.key));
    qrRpt19.ParamByName(QStringLiteral("pTMC")).Value = pattern(choices.cbRpt19_TMC, QString::number(choices.edRpt19_TMC.key));
    qrRpt19.ParamByName(QStringLiteral("pWrnt")).Value =
        pattern(choices.cbRpt19_WrntRpr, QString::number(choices.lcbRpt19_WrntRpr));
    BindIgnFlgs(qrRpt19);
    BindPeriod(qrRpt19);
    run.Open(qrRpt19);
    PrintWith(qrRpt19, QStringLiteral("mrp21.lrf"), &TRDM::Rpt19_GetValue);
}

// ---------------------------------------------------------------- the providers

bool TRDM::Rpt8_GetValue(const QString& name, QVariant& value)
{
    // Names this provider does not know go to PeriodValue, which decides whether they are
    // answered.
    if (name == QLatin1String("vStsLst"))
        value = RptSelText2;
    else if (name == QLatin1String("vMstrLst"))
        value = RptSelText;
    else
        return PeriodValue(name, value);
    return true;
}

bool TRDM::Rpt10_GetValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vStsLst"))
        value = RptSelText;
    else
        return PeriodValue(name, value);
    return true;
}

bool TRDM::Rpt14_GetValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vStsLst")) {
        value = RptSelText;
    } else if (name == QLatin1String("vSelClnt")) {
        // vSelClnt prints the field as typed, empty when nothing was typed, not the "%" the query
        // used.
        value = PrnChoices().edClnt;
    } else if (name == QLatin1String("vWrkLst")) {
        // For each row the report asks about, the current repair's work names are fetched, each
        // ending with a line break: "A\nB\n". With no current repair the key is null.
        qrRpt14_1.Close();
        qrRpt14_1.ParamByName(QStringLiteral("pDvcID")).Value = rowValue(frDBDS.DataSet, "DvcID");
        qrRpt14_1.Open();
        QString works;
        for (qrRpt14_1.First(); !qrRpt14_1.Eof(); qrRpt14_1.Next())
            works += NvlStr(qrRpt14_1.FieldByName(QStringLiteral("WrkNm")).Value()) + QLatin1Char('\n');
        qrRpt14_1.Close();
        value = works;
    } else {
        return PeriodValue(name, value);
    }
    return true;
}

bool TRDM::Rpt17_GetValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vStsLst"))
        value = RptSelText2;
    else
        return PeriodValue(name, value);
    return true;
}

// Opens the query with the parameters its caller bound, skips empty names, adds a non-empty note
// in brackets when asked, and joins the names: "Screen; Battery(used)". The query is closed again
// before returning.
QString TRDM::JoinedNames(TQuery& query, const QString& field, const QString& separator, bool withNotes)
{
    query.Open();
    QStringList names;
    for (query.First(); !query.Eof(); query.Next()) {
        QString name = NvlStr(query.FieldByName(field).Value());
        if (name.isEmpty())
            continue;
        if (withNotes) {
            const QString note = NvlStr(query.FieldByName(QStringLiteral("Nts")).Value());
            if (!note.isEmpty())
                name += QLatin1Char('(') + note + QLatin1Char(')');
        }
        names << name;
    }
    query.Close();
    return names.join(separator);
}

bool TRDM::Rpt18_GetValue(const QString& name, QVariant& value)
{
    // The repair and performer come from the current row of the band's dataset; a missing
    // performer becomes 0.
    const QVariant repair = rowValue(frDBDS.DataSet, "DvcID");
    // The performer as a pattern of the goods queries, as a key of the works queries.
    const int performerKey = NvlInt(rowValue(frDBDS.DataSet, "Prfm"));
    const QString performer = QString::number(performerKey);
    // One of the lists of the current row: the query's names joined with "; ".
    const auto list = [this, &repair](TQuery& query, const QVariant& performerPattern, const char* field, bool withNotes) {
        // Each list rebinds the repair, the performer pattern and the flags before opening, since
        // the same query serves several names.
        query.Close();
        query.ParamByName(QStringLiteral("pDvcID")).Value = repair;
        query.ParamByName(QStringLiteral("pPrfm")).Value = performerPattern;
        BindIgnFlgs(query);
        return JoinedNames(query, QLatin1String(field), QStringLiteral("; "), withNotes);
    };
    // vTMCLst passes "%" to list all goods of the repair. The performer's goods lists take the key
    // as text, and the works lists take it as a number. vWrntFltr prints rs034 when the filter is
    // off.
    if (name == QLatin1String("vStsLst"))
        value = RptSelText2;
    else if (name == QLatin1String("vUsrLst"))
        value = RptSelText;
    else if (name == QLatin1String("vTMCLst"))
        value = list(qrRpt18_1, QStringLiteral("%"), "TMCNm", false);
    else if (name == QLatin1String("vUsrWrkLst"))
        value = list(qrRpt18_2, performerKey, "WrkNm", false);
    else if (name == QLatin1String("vUsrTMCLst"))
        value = list(qrRpt18_1, performer, "TMCNm", false);
    else if (name == QLatin1String("vUsrTMCLstNts"))
        value = list(qrRpt18_1, performer, "TMCNm", true);
    else if (name == QLatin1String("vNotUsrTMCLst"))
        value = list(qrRpt18_3, performer, "TMCNm", false);
    else if (name == QLatin1String("vNotUsrTMCLstNts"))
        value = list(qrRpt18_3, performer, "TMCNm", true);
    else if (name == QLatin1String("vNotUsrWrkLst"))
        value = list(qrRpt18_4, performerKey, "WrkNm", false);
    else if (name == QLatin1String("vStsSelTp"))
        value = Rpt18StatusModeCaption(PrnChoices().rbRpt18_AnySts);
    else if (name == QLatin1String("vWrntFltr"))
        value = PrnChoices().cbRpt18_OnlyNotWrnt ? Rpt18OnlyNotWarrantyCaption() : frm_rdm::rs034.text();
    else
        return PeriodValue(name, value);
    return true;
}

bool TRDM::Rpt19_GetValue(const QString& name, QVariant& value)
{
    const TPrnChoices& choices = PrnChoices();
    // Unchecked conditions print "-". The warranty prints rs022 for 1 and rs021 for 0. Only the
    // two period names go to PeriodValue; anything else returns false.
    const auto shown = [](bool on, const QString& text) { return on ? text : QStringLiteral("-"); };
    if (name == QLatin1String("vDvcTp"))
        value = shown(choices.cbRpt19_DvcTp, choices.edRpt19_DvcTp.text);
    else if (name == QLatin1String("vTMC"))
        value = shown(choices.cbRpt19_TMC, choices.edRpt19_TMC.text);
    else if (name == QLatin1String("vWrnt"))
        value = shown(choices.cbRpt19_WrntRpr, choices.lcbRpt19_WrntRpr == 1 ? frm_prn::rs022.text() : frm_prn::rs021.text());
    else if (name == QLatin1String("vFDt") || name == QLatin1String("vLDt"))
        return PeriodValue(name, value);
    else
        return false;
    return true;
}
