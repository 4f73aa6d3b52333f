// The documents handed to a client over one repair: the acceptance act, the act of completed
// work, the warranty card, the request and work act (blank and filled), the warranty acceptance
// act and the diagnostics act. Each prints the data module's current repair.
#include "core/dm/connection.h"
#include "core/dm/queryhelpers.h"
#include "core/statuscodes.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "documents/frm_rdm.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rdm_sql.h"
#include "documents/rptvalues.h"
#include "platform/db/database.h"

namespace {
using RdmSql::counted;
using RdmSql::lineAmount;

// Gives each named column of a query the currency type, for the sums and prices the SQL computes,
// such as Mny, Amnt and TMCAmnt.
void declareMoney(TDataSet& dataSet, std::initializer_list<const char*> fields)
{
    for (const char* field : fields)
        dataSet.AddField(QLatin1String(field), ftCurrency);
}
}  // namespace

// Sets the SQL and field types of the repair documents' queries once. The Print methods later only
// bind parameters and open them. qrRpt2 gets no SQL: it is an in-memory table that
// GetRprDetailsList fills.
void TRDM::WireRepairQueries()
{
    // Returns one row per repair. The LEFT JOINs keep the repair when its brand, type, client,
    // master or warranty unit is missing. Mny is the sum of the repair's money rows, and IFNULL
    // turns the Null sum of a repair without payments into 0.
    qrRpt1.SetSQL(
        QStringLiteral("SELECT Dvc.*, Brnd.BrndNm, DvcTp.DvcTpNm, Clnt.Nm AS ClntNm, Clnt.Tel AS ClntTel, Clnt.Adr AS ClntAdr, "
                       "Usr.UsrNm AS MstrNm, WrntUnt.WrntUntNm, "
                       "IFNULL((SELECT Sum(Csh.Amt) FROM Csh WHERE Csh.Dvc = Dvc.DvcID), 0) AS Mny "
                       "FROM ((((Dvc LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd) LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) "
                       "LEFT JOIN Clnt ON Clnt.ClntID = Dvc.Clnt) LEFT JOIN Usr ON Usr.UsrID = Dvc.Mstr) "
                       "LEFT JOIN WrntUnt ON WrntUnt.WrntUntID = Dvc.WrntUnt "
                       "WHERE Dvc.DvcID = :pDvcID;"));
    declareMoney(qrRpt1, {"Mny"});
    // The branch is matched with LIKE, so the bound value is used as a pattern rather than as an
    // exact key.
    qrRpt1_1.SetSQL(QStringLiteral("SELECT * FROM SubDiv WHERE SubDivID LIKE :pSubDivID;"));
    // Additional-data rows are sorted by name, then by row key, so rows with equal names keep
    // their order of entry.
    qrRpt1_2.SetSQL(QStringLiteral("SELECT ADt.ADtNm, DvcADt.Vle FROM DvcADt LEFT JOIN ADt ON ADt.ADtID = DvcADt.ADt "
                                   "WHERE DvcADt.Dvc = :DvcID ORDER BY ADt.ADtNm, DvcADt.DvcADtID;"));

    // Works first and materials second within their group texts; a row of a work or goods item
    // that is no longer in its book still counts, as in the repair's totals.
    qrRpt2_1.SetSQL(
        QStringLiteral(
            "SELECT ID, Tp, Nm, Prc, Qn, Dsc, Amnt, Nts, HBNts, Flgs FROM ("
            "SELECT CAST(w.DvcWrkID AS TEXT) AS ID, :p_strWrk AS Tp, Wrk.WrkNm AS Nm, w.Prc AS Prc, w.Qnt AS Qn, "
            "w.Dsc AS Dsc, %1 AS Amnt, '' AS Nts, Wrk.WrkNts AS HBNts, w.Flgs AS Flgs, w.DvcWrkID AS SrtN "
            "FROM DvcWrk AS w LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk "
            "WHERE (w.Dvc = :pDvcID) AND %2 "
            "UNION ALL "
            "SELECT 't ' || m.TMCMvID, :p_strTMC, TMC.TMCNm, m.PrcOut, m.Qnt, m.Dsc, %3, Trim(IFNULL(m.Nts, '')), TMC.Dsc, "
            "m.Flgs, "
            "m.TMCMvID "
            "FROM (TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc) LEFT JOIN TMC ON TMC.TMCID = m.TMC "
            "WHERE (((d.Dvc = :pDvcID) AND (d.SthI IS NULL) AND (d.SthO IS NOT NULL)) OR (d.TMCDocID = :pTMCDocID)) AND %4"
            ") ORDER BY Tp, SrtN;")
            .arg(lineAmount("w", "Prc"), counted("w"), lineAmount("m", "PrcOut"), counted("m")));
    // Qn and Dsc are typed as floats so that fractional quantities and discounts are not rounded
    // when they are printed.
    declareMoney(qrRpt2_1, {"Prc", "Amnt"});
    qrRpt2_1.AddField(QStringLiteral("Qn"), ftFloat);
    qrRpt2_1.AddField(QStringLiteral("Dsc"), ftFloat);

    // Lists the works only. TMCAmnt sums the materials tied to each work through m.DvcWrk. For a
    // work with no such material, Sum over no rows gives Null.
    qrRpt2_2.SetSQL(
        QStringLiteral(
            "SELECT CAST(w.DvcWrkID AS TEXT) AS ID, :p_strWrk AS Tp, Wrk.WrkNm AS Nm, w.Prc AS Prc, w.Qnt AS Qn, "
            "w.Dsc AS Dsc, %1 AS Amnt, '' AS Nts, Wrk.WrkNts AS HBNts, w.Flgs AS Flgs, "
            "(SELECT Sum(%2) FROM TMCMv AS m WHERE (m.DvcWrk = w.DvcWrkID) AND (m.Flgs IS NULL OR (m.Flgs & 1) <> 0)) AS TMCAmnt "
            "FROM DvcWrk AS w LEFT JOIN Wrk ON Wrk.WrkID = w.Wrk "
            "WHERE (w.Dvc = :pDvcID) AND %3 ORDER BY w.DvcWrkID;")
            .arg(lineAmount("w", "Prc"), lineAmount("m", "PrcOut"), counted("w")));
    declareMoney(qrRpt2_2, {"Prc", "Amnt", "TMCAmnt"});
    qrRpt2_2.AddField(QStringLiteral("Qn"), ftFloat);
    qrRpt2_2.AddField(QStringLiteral("Dsc"), ftFloat);

    // Returns the total paid for the repair. IIf counts a Null amount as 0, but the Sum itself is
    // Null when the repair has no money rows at all.
    qrRpt2_3.SetSQL(QStringLiteral("SELECT Sum((IIf([Amt] Is Null,0,[Amt]))) AS CshSum FROM Csh WHERE (((Csh.Dvc)=:pDvcID));"));
    declareMoney(qrRpt2_3, {"CshSum"});

    // These columns carry the same names as those of qrRpt2_1 and qrRpt2_2, because
    // GetRprDetailsList copies values by field name. TMCAmnt has no column here, so it is never
    // copied.
    qrRpt2.AddField(QStringLiteral("ID"), ftString, 255);
    qrRpt2.AddField(QStringLiteral("Tp"), ftString, 255);
    qrRpt2.AddField(QStringLiteral("Nm"), ftString, 255);
    qrRpt2.AddField(QStringLiteral("Prc"), ftCurrency);
    qrRpt2.AddField(QStringLiteral("Qn"), ftFloat);
    qrRpt2.AddField(QStringLiteral("Dsc"), ftFloat);
    qrRpt2.AddField(QStringLiteral("Amnt"), ftCurrency);
    qrRpt2.AddField(QStringLiteral("Nts"), ftString, 255);
    qrRpt2.AddField(QStringLiteral("HBNts"), ftString, 255);
    qrRpt2.AddField(QStringLiteral("Flgs"), ftInteger);
}

// Opens the repair row, its additional-data rows and the branch named by the repair's SubDiv. Each
// is opened through run, so it is closed when the document procedure ends. qrRpt1_2 must be open
// before its rows are handed on to the additional-data table.
void TRDM::OpenRepairHead(TRptRun& run)
{
    const QVariant key = RepairKey();
    qrRpt1.Close();
    qrRpt1.ParamByName(QStringLiteral("pDvcID")).Value = key;
    run.Open(qrRpt1);
    qrRpt1_2.Close();
    qrRpt1_2.ParamByName(QStringLiteral("DvcID")).Value = key;
    run.Open(qrRpt1_2);
    qrRpt1_2_to_AddDataTable(qrRpt1_2, 3);
    OpenBranch(run, RepairField(QStringLiteral("SubDiv")));
}

// Binds the two group texts as the Tp values of work rows and goods rows. ignoreFlags goes to
// :pIgnFlgs, which the counted() conditions read: with true, every row is listed whatever its
// Flgs.
void TRDM::OpenWorksAndMaterials(TRptRun& run, bool ignoreFlags)
{
    qrRpt2_1.Close();
    qrRpt2_1.ParamByName(QStringLiteral("p_strWrk")).Value = frm_rdm::rs001.text();
    qrRpt2_1.ParamByName(QStringLiteral("p_strTMC")).Value = frm_rdm::rs002.text();
    qrRpt2_1.ParamByName(QStringLiteral("pIgnFlgs")).Value = ignoreFlags;
    qrRpt2_1.ParamByName(QStringLiteral("pDvcID")).Value = RepairKey();
    qrRpt2_1.ParamByName(QStringLiteral("pTMCDocID")).Value = 0;
    run.Open(qrRpt2_1);
}

// ---------------------------------------------------------------- acceptance act

void TRDM::PrintRpt1()
{
    // run is declared first so that its destructor clears the pages and closes the datasets after
    // every return below, including the refusals.
    TRptRun run(*this);
    SetTitle();
    const bool warrantyRepair = NvlBool(RepairField(QStringLiteral("WrntRpr")));
    // The acceptance act is refused when the right is set, the repair is not a warranty repair and
    // its payments sum to zero or less. For example, a payment of 500 and a refund of -500 sum to
    // 0, so the act is refused.
    if (CurrentUserRights->GetPrm(Rights::NoIntakeActWithoutPayment) && !warrantyRepair) {
        const QVariant money =
            db::scalar(DMConnection->DB, QStringLiteral("SELECT Sum(Csh.Amt) AS [Sm] FROM Csh WHERE (((Csh.Dvc)=:pDvcID));"),
                       {{QStringLiteral("pDvcID"), RepairKey()}});
        if (NvlCurr(money) <= Currency()) {
            Refuse(frm_rdm::rs015);
            return;
        }
    }
    // This check is separate from the payment check: with its right set, the act is refused once
    // the status history holds Issued.
    if (CurrentUserRights->GetPrm(Rights::NoIntakeActWhenIssued) && HistoryHolds({StatusIssued})) {
        Refuse(frm_rdm::rs019);
        return;
    }
    OpenRepairHead(run);
    PrintWith(qrRpt1, QStringLiteral("mrp1.lrf"));
}

// ---------------------------------------------------------------- act of completed work

void TRDM::PrintRpt2()
{
    // qrRpt2 is emptied and recreated on every print. It is handed to run before any refusal, so
    // it is closed on every path.
    TRptRun run(*this);
    qrRpt2.Close();
    qrRpt2.CreateDataSet();
    run.Opened(qrRpt2);
    SetTitle();
    // Both conditions are required: the history must hold Ready or WithoutRepair, and it must also
    // hold Issued.
    if (CurrentUserRights->GetPrm(Rights::NoActWithoutReadyAndIssued) &&
        !(HistoryHolds({StatusReady, StatusWithoutRepair}) && HistoryHolds({StatusIssued}))) {
        Refuse(frm_rdm::rs007);
        return;
    }
    qrRpt2_3.Close();
    qrRpt2_3.ParamByName(QStringLiteral("pDvcID")).Value = RepairKey();
    run.Open(qrRpt2_3);
    // The payment total comes from qrRpt2_3, which is already open through run. Zero or less
    // refuses the act, just as in the acceptance act.
    if (CurrentUserRights->GetPrm(Rights::NoActWithoutPayment) &&
        NvlCurr(qrRpt2_3.FieldByName(QStringLiteral("CshSum")).Value()) <= Currency()) {
        qrRpt2_3.Close();
        Refuse(frm_rdm::rs018);
        return;
    }
    OpenRepairHead(run);

    QString error;
    const QVariant key = RepairKey();
    // WorksWithMaterials folds each work's materials into the work's line. The other mode lists
    // works and materials as separate rows.
    if (PrnChoices().rgRpt02_ItemMode == ItemMode::WorksWithMaterials) {
        qrRpt2_2.Close();
        qrRpt2_2.ParamByName(QStringLiteral("p_strWrk")).Value = frm_rdm::rs001.text();
        qrRpt2_2.ParamByName(QStringLiteral("pIgnFlgs")).Value = DMQueryHelpers->IgnFlgs;
        qrRpt2_2.ParamByName(QStringLiteral("pDvcID")).Value = key;
        run.Open(qrRpt2_2);
        GetRprDetailsList(ItemMode::WorksWithMaterials, key, error, QStringLiteral("TMCAmnt"), QStringLiteral("Amnt"),
                          QStringLiteral("Dsc"), QStringLiteral("Qn"), QStringLiteral("Prc"), qrRpt2, qrRpt2_2);
    } else {
        OpenWorksAndMaterials(run, DMQueryHelpers->IgnFlgs);
        GetRprDetailsList(ItemMode::WorksAndMaterials, key, error, QStringLiteral("TMCAmnt"), QStringLiteral("Amnt"),
                          QStringLiteral("Dsc"), QStringLiteral("Qn"), QStringLiteral("Prc"), qrRpt2, qrRpt2_1);
    }
    // error stays non-empty when GetRprDetailsList refused the list or stopped before the copy
    // ended. In that case nothing is printed.
    if (!error.isEmpty()) {
        Refuse(error);
        return;
    }
    PrintWith(qrRpt2, QStringLiteral("mrp2.lrf"));
}

// Copies each source row into destination, matching values by field name. error is preset and
// cleared only after the last row is posted. An early return, an unknown mode or an exception
// therefore leaves a message for the caller.
void TRDM::GetRprDetailsList(int mode, const QVariant& repairKey, QString& error, const QString& tmcAmntField,
                             const QString& amntField, const QString& dscField, const QString& qnField, const QString& prcField,
                             TDataSet& destination, TDataSet& source)
{
    // Whatever way the method ends, both datasets are rewound to their first row so the report
    // reads them from the top. Exceptions are swallowed because this runs in a destructor.
    struct BackToFirst {
        TDataSet& a;
        TDataSet& b;
        ~BackToFirst()
        {
            try {
                if (a.Active())
                    a.First();
                if (b.Active())
                    b.First();
            } catch (...) {}
        }
    } backToFirst{destination, source};

    error = QStringLiteral("GetRprDetailsList error");
    // The list is refused if any material of the repair has no DvcWrk. The sum counts one for each
    // such row.
    if (mode == ItemMode::WorksWithMaterials) {
        // Every material of the repair must belong to a work, whatever its flags.
        const QVariant unlinked = db::scalar(
            DMConnection->DB,
            QStringLiteral(
                "SELECT Sum(IIf([DvcWrk] Is Null,1,0)) AS Rst FROM TMCDoc INNER JOIN TMCMv ON TMCDoc.TMCDocID = TMCMv.TMCDoc "
                "WHERE (((TMCDoc.Dvc)=:pDvcID));"),
            {{QStringLiteral("pDvcID"), repairKey}});
        // When the repair has no materials at all, the sum is Null and passes this check.
        if (NvlInt(unlinked) != 0) {
            error = frm_rdm::rs037;
            return;
        }
    } else if (mode != ItemMode::WorksAndMaterials) {
        return;
    }
    // Destination fields that have no same-named field in the source are left empty on the
    // appended row.
    for (source.First(); !source.Eof(); source.Next()) {
        destination.Append();
        for (TField* field : destination.Fields()) {
            if (TField* from = source.FindField(field->FieldName()))
                field->SetValue(from->Value());
        }
        if (mode == ItemMode::WorksWithMaterials) {
            const Currency linked = NvlCurr(source.FieldByName(tmcAmntField).Value());
            // Only works with linked materials of a positive total are changed. For example, a
            // work with Amnt 1000, Qn 2 and linked materials of 300 gets Amnt 1300, and its Prc is
            // derived from 1300 and 2 by UnitPriceOfAmount.
            if (linked > Currency()) {
                const Currency amount = NvlCurr(source.FieldByName(amntField).Value()) + linked;
                destination.FieldByName(amntField).SetValue(QVariant::fromValue(amount));
                destination.FieldByName(prcField).SetValue(
                    QVariant::fromValue(UnitPriceOfAmount(amount, NvlFloat(source.FieldByName(qnField).Value()))));
                // Dsc is zeroed because the new amount already contains the work's discount.
                // Applying it again to the combined line would lower the amount a second time.
                destination.FieldByName(dscField).SetValue(0);
            }
        }
        destination.Post();
    }
    error.clear();
}

// ---------------------------------------------------------------- the other repair documents

void TRDM::PrintRpt3()
{
    // Prints from qrRpt2_1. The repair head is opened first so that the report can read qrRpt1
    // together with the works and materials.
    TRptRun run(*this);
    SetTitle();
    OpenRepairHead(run);
    OpenWorksAndMaterials(run, DMQueryHelpers->IgnFlgs);
    PrintWith(qrRpt2_1, QStringLiteral("mrp3.lrf"));
}

void TRDM::PrintRpt9()
{
    TRptRun run(*this);
    SetTitle();
    OpenRepairHead(run);
    OpenWorksAndMaterials(run, DMQueryHelpers->IgnFlgs);
    // The same data prints on one of two forms: mrp14 when the print choice is RequestAct,
    // otherwise mrp9.
    PrintWith(qrRpt2_1, PrnChoices().rgRpt == PrnItem::RequestAct ? QStringLiteral("mrp14.lrf") : QStringLiteral("mrp9.lrf"));
}

void TRDM::PrintRpt10()
{
    TRptRun run(*this);
    SetTitle();
    // With this right set, the document is refused unless the repair is marked WrntRpr. A Null
    // flag counts as not marked.
    if (CurrentUserRights->GetPrm(Rights::NoWarrantyActWithoutFlag) && !NvlBool(RepairField(QStringLiteral("WrntRpr")))) {
        Refuse(frm_rdm::rs008);
        return;
    }
    OpenRepairHead(run);
    PrintWith(qrRpt1, QStringLiteral("mrp10.lrf"));
}

void TRDM::PrintRpt24()
{
    TRptRun run(*this);
    SetTitle();
    OpenRepairHead(run);
    OpenWorksAndMaterials(run, true);  // the diagnostics act lists every row, whatever its flags
    PrintWith(qrRpt2_1, QStringLiteral("mrp28.lrf"));
}
