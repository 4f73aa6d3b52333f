// Warehouse documents, their rows and totals: the defaults of a new document, the check of
// its movement before it is saved, its number, the texts of the list, the rows' amounts with
// the conversion of purchase prices, and the totals line. The document page follows the list
// through its bridge; without one the rules run alone.
#include "core/dm/warehousedocs.h"

#include "core/dm/bridges.h"
#include "core/frm_dm.h"
#include "core/frm_dm_works_rs.h"
#include "core/frm_main_rs.h"
#include "core/gunit.h"
#include "core/lineamount.h"
#include "core/ops/deletetmcdoc.h"
#include "core/ops/shopsale.h"
#include "core/pascalformat.h"
#include "core/rowquantity.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/i18n/windowtext.h"
#include "platform/moneyentry.h"

VLBRK_RESOURCESTRING(frm_dm, rs701, "Строка <%1>: %2 Сумма строки не считается, исправьте её.")
VLBRK_RESOURCESTRING(frm_dm, rs704, "Продажа %1 не оплачена: остаток %2.")

namespace {

constexpr int Posting = 0;
constexpr int WriteOffToRepair = 2;
constexpr int Transfer = 3;
constexpr int PostingFromRepair = 4;
constexpr int ShopWriteOff = 5;

// The columns of a document the list writes.
const QStringList DocumentColumns{QStringLiteral("Dt"),      QStringLiteral("N"),       QStringLiteral("Nts"),
                                  QStringLiteral("CurRate"), QStringLiteral("SthI"),    QStringLiteral("SthO"),
                                  QStringLiteral("Dvc"),     QStringLiteral("ShopDoc"), QStringLiteral("Clnt"),
                                  QStringLiteral("_Dt"),     QStringLiteral("_Usr")};
// The columns of a document row its update object writes.
const QStringList RowColumns{
    QStringLiteral("TMC"), QStringLiteral("Qnt"),  QStringLiteral("PrcIn"),  QStringLiteral("PrcOut"),   QStringLiteral("TMCDoc"),
    QStringLiteral("Dsc"), QStringLiteral("_Dt"),  QStringLiteral("_Usr"),   QStringLiteral("CurPrcIn"), QStringLiteral("Wrnt"),
    QStringLiteral("Nts"), QStringLiteral("Flgs"), QStringLiteral("DvcWrk"), QStringLiteral("WrntUnt")};

// Builds the row-counting condition from CountedRowsSql for the given table alias; the totals and
// last-prices statements splice it in through %1, so each of them counts the same rows.
QString counted(const char* alias) { return TDMQueryHelpers::CountedRowsSql(QLatin1String(alias)); }

}  // namespace

// The global module viewed as its documents part.
TDMWarehouseDocs* WarehouseDocsPartOfDM() { return DM; }

TDMWarehouseDocs::TDMWarehouseDocs(TDM& dm) : TDataModulePart(dm) {}

// The movement kind of the document the list is on, read from that row's warehouses, shop sale and
// repair.
int TDMWarehouseDocs::CurrentDocSthMvTp() { return TDMWarehouseKinds::RowSthMvTp(qrTMCDocLst); }

// Run once, when the whole module is built: statements, detail links, update objects, fields and
// events of the document list, its rows, totals, repairs and last prices.
void TDMWarehouseDocs::WireWarehouseDocRules()
{
    // The documents of the branches and masters the user may see, and those of no repair. A
    // repair without a repairer is anyone's: it matches "%" (every repairer) only.
    qrTMCDocLst.SQL = QStringList{
        QStringLiteral("SELECT TMCDoc.* "),
        QStringLiteral("FROM TMCDoc LEFT JOIN Dvc ON Dvc.DvcID = TMCDoc.Dvc"),
        QStringLiteral("WHERE ((Dvc.SubDiv Like :pSubDiv) AND (Nz(Dvc.Mstr, '') Like :pMstr)) OR (Dvc.SubDiv Is Null) "),
        QStringLiteral("ORDER BY TMCDoc.Dt DESC , TMCDoc.TMCDocID DESC;"),
    };
    // The key lets the update object and refresh statement find a written document again by
    // TMCDocID.
    qrTMCDocLst.KeyFields = QStringLiteral("TMCDocID");
    // The statement's own order: documents of one day (their dates have no time) newest first, so
    // that a document just stored goes to the top of its day. The rows come in that order, so the
    // page shows its first documents without reading years of them first.
    qrTMCDocLst.SetSortedFields(QStringLiteral("Dt DESC;TMCDocID DESC"));
    // Writes of the list go through usTMCDocLst; the helper below fills its insert, update and
    // refresh statements for the listed columns only, so calculated and lookup fields are never
    // written.
    qrTMCDocLst.UpdateObject = &usTMCDocLst;
    TDMQueryHelpers::SetTableWriteStatements(usTMCDocLst, QStringLiteral("TMCDoc"), QStringLiteral("TMCDocID"), DocumentColumns,
                                             QStringLiteral("SELECT * FROM TMCDoc WHERE TMCDocID = :NEW_TMCDocID"));
    // The document and its rows go in one transaction; its money stays in the cash journal.
    usTMCDocLst.DeleteSQL.clear();
    // The hook gets the query still on the document being deleted and passes that document's key
    // to DeleteTMCDocRows.
    usTMCDocLst.BeforeDeleteSQL = [this](TQuery& query) {
        DeleteTMCDocRows(m_db, query.FieldByName(QStringLiteral("TMCDocID")).Value());
    };
    // Any of these three columns can change the movement kind, so each change asks the page to
    // apply the edit state again.
    for (const char* name : {"Dvc", "SthI", "SthO"})
        qrTMCDocLst.AddField(QString::fromLatin1(name)).OnChange = [this](TField& f) { qrTMCDocLst_SthMvTp_Change(f); };
    // The lookups show warehouse names; the calculated operation and warehouse texts read them.
    qrTMCDocLst.AddLookupField(QStringLiteral("luSthI"), ftString, m_dm.tbSth, QStringLiteral("SthI"), QStringLiteral("SthID"),
                               QStringLiteral("SthNm"));
    qrTMCDocLst.AddLookupField(QStringLiteral("luSthO"), ftString, m_dm.tbSth, QStringLiteral("SthO"), QStringLiteral("SthID"),
                               QStringLiteral("SthNm"));
    // Filled by qrTMCDocLstCalcFields: the operation text, the warehouse shown and whether the
    // user may make that movement.
    qrTMCDocLst.AddCalcField(QStringLiteral("clcOpr"), ftString, 255);
    qrTMCDocLst.AddCalcField(QStringLiteral("clcSth"), ftString, 255);
    qrTMCDocLst.AddCalcField(QStringLiteral("clcAllow"), ftBoolean);
    qrTMCDocLst.AfterInsert = [this](TDataSet& ds) { qrTMCDocLstAfterInsert(ds); };
    qrTMCDocLst.BeforePost = [this](TDataSet& ds) { qrTMCDocLstBeforePost(ds); };
    qrTMCDocLst.AfterPost = [this](TDataSet& ds) { qrTMCDocLstAfterPost(ds); };
    qrTMCDocLst.BeforeDelete = [this](TDataSet& ds) { qrTMCDocLstBeforeDelete(ds); };
    qrTMCDocLst.OnCalcFields = [this](TDataSet& ds) { qrTMCDocLstCalcFields(ds); };
    // Leaving a document closes its rows and totals; arriving asks the page to open them again
    // later, so scrolling through many documents opens only the one stopped on.
    qrTMCDocLst.BeforeScroll = [this](TDataSet& ds) { qrTMCDocLstBeforeScroll(ds); };
    qrTMCDocLst.AfterScroll = [this](TDataSet& ds) { qrTMCDocLstAfterScroll(ds); };
    qrTMCDocLst.AfterCancel = [this](TDataSet& ds) { qrTMCDocLstAfterCancel(ds); };

    // Shared by the rows statement and the refresh statement, so a written row comes back with the
    // same joined goods columns.
    const QString rowSelect = QStringLiteral("SELECT TMCMv.*, TMC.TMCArt, TMC.TMCNm, TMC.Dsc AS TMCDsc");
    const QString rowFrom = QStringLiteral("FROM TMCMv LEFT JOIN TMC ON TMC.TMCID = TMCMv.TMC");
    qrTMCDoc_Tbl.SQL = QStringList{rowSelect, rowFrom, QStringLiteral("WHERE (((TMCMv.TMCDoc)=:TMCDocID))"),
                                   QStringLiteral("ORDER BY TMC.TMCNm;")};
    // Detail link: rows whose TMCDoc equals the current document's TMCDocID; the rows reopen as
    // the list moves.
    qrTMCDoc_Tbl.SetMasterSource(&dsTMCDocLst);
    qrTMCDoc_Tbl.MasterFields = QStringLiteral("TMCDocID");
    qrTMCDoc_Tbl.LinkedFields = QStringLiteral("TMCDoc");
    qrTMCDoc_Tbl.KeyFields = QStringLiteral("TMCMvID");
    qrTMCDoc_Tbl.UpdateObject = &usTMCDoc_Tbl;
    TDMQueryHelpers::SetTableWriteStatements(usTMCDoc_Tbl, QStringLiteral("TMCMv"), QStringLiteral("TMCMvID"), RowColumns,
                                             rowSelect + QLatin1Char(' ') + rowFrom +
                                                 QStringLiteral(" WHERE TMCMv.TMCMvID = :NEW_TMCMvID"));
    // A change of the purchase price in currency recomputes PrcIn.
    qrTMCDoc_Tbl.AddField(QStringLiteral("CurPrcIn")).OnChange = [this](TField& f) { qrTMCDoc_TblCurPrcInChange(f); };
    // Both joined goods columns get the same display rule for the row being edited.
    for (const char* name : {"TMCArt", "TMCNm"})
        qrTMCDoc_Tbl.AddField(QString::fromLatin1(name)).OnGetText = [this](TField& f, QString& text, bool display) {
            qrTMCDocTbl_TMCNmArt_GetText(f, text, display);
        };
    qrTMCDoc_Tbl.AddCalcField(QStringLiteral("clcAmntIn"), ftCurrency);
    qrTMCDoc_Tbl.AddCalcField(QStringLiteral("clcAmntOut"), ftCurrency);
    qrTMCDoc_Tbl.AddCalcField(QStringLiteral("clcFlgs"), ftString, 10);
    // Each row event is wired here; the row handlers follow the document's state.
    qrTMCDoc_Tbl.BeforeInsert = [this](TDataSet& ds) { qrTMCDoc_TblBeforeInsert(ds); };
    qrTMCDoc_Tbl.AfterInsert = [this](TDataSet& ds) { qrTMCDoc_TblAfterInsert(ds); };
    qrTMCDoc_Tbl.BeforePost = [this](TDataSet& ds) { qrTMCDoc_TblBeforePost(ds); };
    qrTMCDoc_Tbl.AfterPost = [this](TDataSet& ds) { qrTMCDoc_TblAfterPost(ds); };
    qrTMCDoc_Tbl.BeforeDelete = [this](TDataSet& ds) { qrTMCDoc_TblBeforeDelete(ds); };
    qrTMCDoc_Tbl.AfterDelete = [this](TDataSet& ds) { qrTMCDoc_TblAfterDelete(ds); };
    qrTMCDoc_Tbl.OnCalcFields = [this](TDataSet& ds) { qrTMCDoc_TblCalcFields(ds); };

    // Each total sums the amounts its rows show (the rows' own rule, LineAmount); :pDscOn is 0
    // where the rows take no discount.
    qrTMCDoc_Ttl.SQL = QStringList{
        QStringLiteral(
            "SELECT (SELECT Sum(LineAmount(m.PrcIn, m.Qnt)) FROM TMCMv AS m WHERE (m.TMCDoc = :TMCDocID) AND %1) AS AmIn,")
            .arg(counted("m")),
        QStringLiteral("(SELECT Sum(LineAmount(m.PrcOut, m.Qnt, m.Dsc * :pDscOn)) FROM TMCMv AS m "
                       "WHERE (m.TMCDoc = :TMCDocID) AND %1) AS AmOut,")
            .arg(counted("m")),
        QStringLiteral("(SELECT Sum(c.Amt) FROM Csh AS c WHERE c.TMCDoc = :TMCDocID) AS CshAm;"),
    };
    // The totals follow the same current document, :TMCDocID coming from the list.
    qrTMCDoc_Ttl.SetMasterSource(&dsTMCDocLst);
    qrTMCDoc_Ttl.MasterFields = QStringLiteral("TMCDocID");
    qrTMCDoc_Ttl.AddCalcField(QStringLiteral("clcTxt"), ftString, 255);
    // Open and refresh both set :pDscOn and read the document notes, so a refresh after a row is
    // posted or deleted sees the current document.
    qrTMCDoc_Ttl.BeforeOpen = [this](TDataSet& ds) { qrTMCDoc_TtlBeforeOpen(ds); };
    qrTMCDoc_Ttl.BeforeRefresh = [this](TDataSet& ds) { qrTMCDoc_TtlBeforeOpen(ds); };
    qrTMCDoc_Ttl.OnCalcFields = [this](TDataSet& ds) { qrTMCDoc_TtlCalcFields(ds); };

    // Repairs the user may see; Nz turns a missing branch or master into an empty string, which a
    // "%" pattern still matches.
    qrTMCDoc_Dvc.SQL = QStringList{
        QStringLiteral("SELECT Dvc.Dt, Dvc.N, Brnd.BrndNm, DvcTp.DvcTpNm, Dvc.DvcNm, Dvc.DvcID, Dvc.Clnt, Dvc.LSts"),
        QStringLiteral("FROM Dvc LEFT JOIN Brnd ON Brnd.BrndID = Dvc.Brnd LEFT JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp"),
        QStringLiteral("WHERE (Nz(Dvc.SubDiv, '') LIKE :pSubDiv) AND (Nz(Dvc.Mstr, '') LIKE :pMstr);"),
    };
    qrTMCDoc_Dvc.AddCalcField(QStringLiteral("clcDvcStr"), ftString, 255);
    qrTMCDoc_Dvc.OnCalcFields = [this](TDataSet& ds) { qrTMCDoc_DvcCalcFields(ds); };

    // The newest other row of the same goods with the same warehouse pattern, dated no later than
    // :pDt. The CASE sum is its own code for which warehouses are set: only SthI gives 1, only
    // SthO gives 2, both give 3, neither gives 0; it is compared with :pMvTp.
    qrTMCMvLastPrices.SQL = QStringList{
        QStringLiteral("SELECT m.CurPrcIn, m.PrcIn, m.PrcOut FROM TMCMv AS m INNER JOIN TMCDoc AS d ON d.TMCDocID = m.TMCDoc"),
        QStringLiteral("WHERE (m.TMC = :pTMC) AND (m.TMCMvID <> :pSID) AND (d.Dt <= :pDt) AND %1").arg(counted("m")),
        QStringLiteral(
            "AND ((CASE WHEN d.SthO IS NULL THEN 0 ELSE 2 END) + (CASE WHEN d.SthI IS NULL THEN 0 ELSE 1 END) = :pMvTp)"),
        QStringLiteral("ORDER BY d.Dt DESC, d.TMCDocID DESC, m.TMCMvID DESC LIMIT 1;"),
    };
}

// ---------------------------------------------------------------- documents

void TDMWarehouseDocs::qrTMCDocLstAfterInsert(TDataSet& ds)
{
    // Today at midnight: document dates carry no time, which the list's day-then-key order relies
    // on.
    ds.FieldByName(QStringLiteral("Dt")).SetValue(QDateTime(CurrentDate(), QTime(0, 0)));
    TField& repair = ds.FieldByName(QStringLiteral("Dvc"));
    TField& issuing = ds.FieldByName(QStringLiteral("SthO"));
    TField& receiving = ds.FieldByName(QStringLiteral("SthI"));
    // All three are cleared so only the operation chosen below fills one of them.
    repair.Clear();
    issuing.Clear();
    receiving.Clear();
    // The first operation some warehouse allows: a posting, a write-off, a write-off to the
    // current repair.
    for (int operation = Posting; operation <= WriteOffToRepair; ++operation) {
        // FindSthWithOps returns 0 when no warehouse allows the operation; the loop then tries the
        // next. If none of the three is allowed, the new document keeps no warehouse and the page
        // is not told a kind.
        const int warehouse = m_dm.FindSthWithOps({operation}, 0);
        if (warehouse == 0)
            continue;
        // Example: no warehouse allows a posting but warehouse 7 allows a write-off, so SthO
        // becomes 7 and SthI stays empty.
        if (operation == Posting) {
            receiving.SetValue(warehouse);
        } else {
            issuing.SetValue(warehouse);
            if (operation == WriteOffToRepair) {
                // The repair is the current row of qrDvc; empty when that list is closed or has no
                // rows.
                TDataSet& repairs = m_dm.qrDvc;
                repair.SetValue(repairs.Active() && !repairs.IsEmpty() ? repairs.FieldByName(QStringLiteral("DvcID")).Value()
                                                                       : QVariant());
            }
        }
        if (IWarehouseDocPageBridge* page = WarehouseDocPageBridge())
            page->ShowMovementKind(TDMWarehouseKinds::GetSthMvTp(
                receiving.Value(), issuing.Value(), ds.FieldByName(QStringLiteral("ShopDoc")).Value(), repair.Value()));
        // Only the first operation found is applied.
        break;
    }
    // A new document starts with the rate the last posted document carried.
    ds.FieldByName(QStringLiteral("CurRate")).SetValue(m_dm.LastCurRate);
}

// Refuses to save an invalid movement: the document is cancelled and the post aborted after the
// user is told.
void TDMWarehouseDocs::qrTMCDocLstBeforePost(TDataSet& ds)
{
    // A document of an issued repair, or one being tied to one.
    if (ds.State() == dsEdit)
        m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).OldValue());
    // In edit mode both the old and the new repair are checked, so taking a document away from an
    // issued repair is refused as well as tying it to one.
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    const QVariant sthI = ds.FieldByName(QStringLiteral("SthI")).Value();
    const QVariant sthO = ds.FieldByName(QStringLiteral("SthO")).Value();
    const QVariant shopDoc = ds.FieldByName(QStringLiteral("ShopDoc")).Value();
    const QVariant repair = ds.FieldByName(QStringLiteral("Dvc")).Value();
    if (!m_dm.SthMvAllowed(sthI, sthO, shopDoc, repair)) {
        TWaitScope::Hide();
        MessageDlg(frm_dm::rs052, mtWarning, mbOK);
        // Cancel drops every pending change to the document before Abort stops the post silently.
        ds.Cancel();
        Abort();
    }
    // Only postings and plain write-offs keep a client.
    const int kind = TDMWarehouseKinds::GetSthMvTp(sthI, sthO, shopDoc, repair);
    // Kinds 2 to 5 (write-off to repair, transfer, posting from repair, shop write-off) lose the
    // client; kinds 0 and 1 keep it.
    if (kind >= WriteOffToRepair && kind <= ShopWriteOff)
        ds.FieldByName(QStringLiteral("Clnt")).Clear();
    m_dm.StampModified(ds);
}

// Gives a document with no number one made from its key, which exists only after the first post,
// and remembers the document's rate.
void TDMWarehouseDocs::qrTMCDocLstAfterPost(TDataSet& ds)
{
    TField& number = ds.FieldByName(QStringLiteral("N"));
    if (NvlStr(number.Value()).isEmpty()) {
        // Example: TMCDocID 154 gets "S-154". The second Post runs the post events again; the
        // number is then set, so this branch does not repeat.
        ds.Edit();
        number.SetValue(QStringLiteral("S-") + QString::number(ds.FieldByName(QStringLiteral("TMCDocID")).AsLargeInt()));
        ds.Post();
    }
    // The rate is kept only when set, so a document without one leaves the remembered rate as it
    // was.
    const TField& rate = ds.FieldByName(QStringLiteral("CurRate"));
    if (!rate.IsNull())
        m_dm.LastCurRate = rate.AsFloat();
}

void TDMWarehouseDocs::qrTMCDocLstBeforeDelete(TDataSet& ds)
{
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    // Names the document in the confirmation as "№ number (date)".
    const QString name = QStringLiteral("№ ") + NvlStr(ds.FieldByName(QStringLiteral("N")).Value()) + QStringLiteral(" (") +
                         ShortDateText(ds.FieldByName(QStringLiteral("Dt")).Value()) + QLatin1Char(')');
    if (MessageDlg(PascalFormat(frm_dm::rs023, {name}), mtWarning, mbYesNo) != mrYes)
        Abort();
}

// Computes the list's operation text, the warehouse shown and the allowed flag from the same four
// values the post check uses.
void TDMWarehouseDocs::qrTMCDocLstCalcFields(TDataSet& ds)
{
    const QVariant sthI = ds.FieldByName(QStringLiteral("SthI")).Value();
    const QVariant sthO = ds.FieldByName(QStringLiteral("SthO")).Value();
    const QVariant shopDoc = ds.FieldByName(QStringLiteral("ShopDoc")).Value();
    const QVariant repair = ds.FieldByName(QStringLiteral("Dvc")).Value();
    const int kind = TDMWarehouseKinds::GetSthMvTp(sthI, sthO, shopDoc, repair);
    QString operation = m_dm.SthMvTpName(kind);
    // A transfer also names its receiving warehouse in quotes.
    if (kind == Transfer)
        operation += QStringLiteral(" \"") + ds.FieldByName(QStringLiteral("luSthI")).DisplayText() + QLatin1Char('"');
    ds.FieldByName(QStringLiteral("clcOpr")).SetValue(operation);
    QString warehouse = QStringLiteral("?");
    // Postings show the receiving warehouse; kinds 1 to 5, transfers included, show the issuing
    // one; any other kind shows "?".
    if (kind == Posting || kind == PostingFromRepair)
        warehouse = ds.FieldByName(QStringLiteral("luSthI")).AsString();
    else if (kind >= 1 && kind <= ShopWriteOff)
        warehouse = ds.FieldByName(QStringLiteral("luSthO")).AsString();
    ds.FieldByName(QStringLiteral("clcSth")).SetValue(warehouse);
    ds.FieldByName(QStringLiteral("clcAllow")).SetValue(m_dm.SthMvAllowed(sthI, sthO, shopDoc, repair));
}

// Closes the open document's rows, money and totals behind the page's wait page. It does nothing
// without a page or when the wait page is already up, so BeforeScroll followed by AfterCancel
// closes only once.
void TDMWarehouseDocs::LeaveOpenDocument()
{
    IWarehouseDocPageBridge* page = WarehouseDocPageBridge();
    if (!page || page->DocWaitPageShown())
        return;
    page->ShowDocWaitPage();
    // The controls are detached before the three queries close.
    page->DetachTMCDocCtrls();
    qrTMCDoc_Tbl.Close();
    m_dm.qrTMCDoc_Csh.Close();
    qrTMCDoc_Ttl.Close();
}

void TDMWarehouseDocs::ReopenDocumentLater()
{
    if (IWarehouseDocPageBridge* page = WarehouseDocPageBridge())
        page->RestartDocOpening();
}

void TDMWarehouseDocs::qrTMCDocLstBeforeScroll(TDataSet&) { LeaveOpenDocument(); }

void TDMWarehouseDocs::qrTMCDocLstAfterScroll(TDataSet&) { ReopenDocumentLater(); }

// A cancel may leave the list on another row, so the open document is closed and its opening
// restarted.
void TDMWarehouseDocs::qrTMCDocLstAfterCancel(TDataSet&)
{
    LeaveOpenDocument();
    ReopenDocumentLater();
}

void TDMWarehouseDocs::qrTMCDocLst_SthMvTp_Change(TField&)
{
    if (IWarehouseDocPageBridge* page = WarehouseDocPageBridge())
        page->ApplyTMCDocEditState();
}

// ---------------------------------------------------------------- document rows

void TDMWarehouseDocs::qrTMCDoc_TblBeforeInsert(TDataSet&)
{
    // A pending edit of the document is posted before a row is added to it.
    if (qrTMCDocLst.Active() && qrTMCDocLst.State() == dsEdit)
        qrTMCDocLst.Post();
    bool saved = false;
    qrTMCDocLst.DisableControls();
    try {
        // CheckMasterSaved runs with the list's controls disabled; they are enabled again on both
        // the normal and the exception path.
        saved = CheckMasterSaved(qrTMCDocLst, QString(), false, frm_dm::rs026);
    } catch (...) {
        qrTMCDocLst.EnableControls();
        throw;
    }
    qrTMCDocLst.EnableControls();
    if (saved)
        return;
    // The document was not saved: rows editing ends, any edit or insert of the document is
    // cancelled, and Abort stops the row insert without an error.
    if (IWarehouseDocPageBridge* page = WarehouseDocPageBridge())
        page->EndRowsEditing();
    if (qrTMCDocLst.Active() && (qrTMCDocLst.State() == dsEdit || qrTMCDocLst.State() == dsInsert))
        qrTMCDocLst.Cancel();
    Abort();
}

void TDMWarehouseDocs::qrTMCDoc_TblAfterInsert(TDataSet& ds)
{
    // A new row starts with quantity 1, flags 1 and no repair work.
    ds.FieldByName(QStringLiteral("Qnt")).SetValue(1);
    ds.FieldByName(QStringLiteral("DvcWrk")).Clear();
    ds.FieldByName(QStringLiteral("Flgs")).SetValue(1);
}

void TDMWarehouseDocs::qrTMCDoc_TblBeforePost(TDataSet& ds)
{
    // Checks in order: an issued repair refuses the write, then goods must be chosen, then
    // quantity and stock are checked; each failure aborts the post.
    RefuseRowsOfIssuedRepair();
    if (ds.FieldByName(QStringLiteral("TMC")).IsNull()) {
        MessageDlg(frm_dm::rs027, mtWarning, mbOK);
        Abort();
    }
    CheckRowQuantity(ds);
    ConfirmRowStock(ds, m_db);
    m_dm.StampModified(ds);
}

void TDMWarehouseDocs::RefuseRowsOfIssuedRepair()
{
    if (qrTMCDocLst.Active() && !qrTMCDocLst.IsEmpty())
        m_dm.RefuseIssuedRepairWrite(qrTMCDocLst.FieldByName(QStringLiteral("Dvc")).Value());
}

// The totals reread after each posted or deleted row.
void TDMWarehouseDocs::qrTMCDoc_TblAfterPost(TDataSet&) { RefreshIfActive(qrTMCDoc_Ttl); }

void TDMWarehouseDocs::qrTMCDoc_TblBeforeDelete(TDataSet& ds)
{
    // Nothing to confirm on an empty rows list.
    if (ds.IsEmpty())
        return;
    RefuseRowsOfIssuedRepair();
    if (MessageDlg(PascalFormat(frm_dm::rs011, {NvlStr(ds.FieldByName(QStringLiteral("TMCNm")).Value())}), mtConfirmation,
                   mbYesNo) != mrYes)
        Abort();
}

void TDMWarehouseDocs::qrTMCDoc_TblAfterDelete(TDataSet&) { RefreshIfActive(qrTMCDoc_Ttl); }

// clcAmntIn is price times quantity with no discount; clcAmntOut applies the row's discount except
// in receiving documents; clcFlgs is always empty.
void TDMWarehouseDocs::qrTMCDoc_TblCalcFields(TDataSet& ds)
{
    const QVariant quantity = ds.FieldByName(QStringLiteral("Qnt")).Value();
    ds.FieldByName(QStringLiteral("clcAmntIn"))
        .SetValue(LineProductValue(ds.FieldByName(QStringLiteral("PrcIn")).Value(), quantity));
    // Goods that enter a warehouse (postings and transfers) are counted without a discount.
    const bool receiving =
        qrTMCDocLst.Active() && !qrTMCDocLst.IsEmpty() && !qrTMCDocLst.FieldByName(QStringLiteral("SthI")).IsNull();
    const QVariant discount = receiving ? QVariant(0) : ds.FieldByName(QStringLiteral("Dsc")).Value();
    ds.FieldByName(QStringLiteral("clcAmntOut"))
        .SetValue(LineAmountValue(ds.FieldByName(QStringLiteral("PrcOut")).Value(), quantity, discount));
    ds.FieldByName(QStringLiteral("clcFlgs")).SetValue(QString());
}

// PrcIn becomes the currency price times the document's rate, e.g. 12.50 at a rate of 90 gives
// 1125.00. With no rate or no currency price PrcIn is left as it was.
void TDMWarehouseDocs::qrTMCDoc_TblCurPrcInChange(TField& field)
{
    if (!qrTMCDocLst.Active() || field.IsNull())
        return;
    const TField& rate = qrTMCDocLst.FieldByName(QStringLiteral("CurRate"));
    if (rate.IsNull())
        return;
    field.DataSet().FieldByName(QStringLiteral("PrcIn")).SetValue(QVariant::fromValue(field.AsCurrency() * rate.AsFloat()));
}

void TDMWarehouseDocs::qrTMCDocTbl_TMCNmArt_GetText(TField& field, QString& text, bool)
{
    // The joined goods columns are read again only when the row is posted: the row being edited
    // shows the goods it now names.
    TDataSet& ds = field.DataSet();
    const bool editing = ds.State() == dsEdit || ds.State() == dsInsert;
    // Rows not being edited, and every row other than the current one while painting, show the
    // stored joined value.
    if (!editing || ds.PaintingRow() != ds.CurrentRow()) {
        text = NvlStr(field.Value());
        return;
    }
    const QVariant goods = ds.FieldByName(QStringLiteral("TMC")).Value();
    // The edited row looks its goods up in tbTMC by key and shows the column of the same name; no
    // goods shows an empty text.
    text = IsNullValue(goods) ? QString() : NvlStr(m_dm.tbTMC.Lookup(QStringLiteral("TMCID"), goods, field.FieldName()));
}

// ---------------------------------------------------------------- document totals

void TDMWarehouseDocs::qrTMCDoc_TtlBeforeOpen(TDataSet&)
{
    // The same rule as the rows': goods that enter a warehouse are counted without a discount.
    const bool receiving =
        qrTMCDocLst.Active() && !qrTMCDocLst.IsEmpty() && !qrTMCDocLst.FieldByName(QStringLiteral("SthI")).IsNull();
    // With :pDscOn 0, the Dsc * :pDscOn term removes the discount from AmOut, matching clcAmntOut
    // of the rows.
    qrTMCDoc_Ttl.FindOrAddParam(QStringLiteral("pDscOn")).Value = receiving ? 0 : 1;
    ReadDocumentNotes();
}

// Reads two notes for the totals line: what a shop sale still owes, and rows whose numbers exceed
// what an entry may hold.
void TDMWarehouseDocs::ReadDocumentNotes()
{
    // Cleared first, so a closed or empty list leaves no notes from an earlier document.
    m_rowProblems.clear();
    m_saleOwed.clear();
    if (!qrTMCDocLst.Active() || qrTMCDocLst.IsEmpty())
        return;
    // The money of a shop sale is the whole sale's, whichever of its documents took it.
    if (const QVariant sale = qrTMCDocLst.FieldByName(QStringLiteral("ShopDoc")).Value(); !IsNullValue(sale)) {
        // Only a positive remainder is reported, with the sale's number and the remainder
        // formatted as money.
        const TShopSaleBalance balance = ShopSaleBalance(sale);
        if (balance.Remainder() > Currency())
            m_saleOwed =
                frm_dm::rs704.text().arg(NvlStr(db::scalar(m_db, QStringLiteral("SELECT N FROM ShopDoc WHERE ShopDocID = :pKey"),
                                                           {{QStringLiteral("pKey"), sale}})),
                                         FmtMoney(balance.Remainder()));
    }
    // Only rows whose numbers are beyond what an entry may hold are read.
    db::Statement rows(m_db, QStringLiteral("SELECT t.TMCNm, m.PrcIn, m.PrcOut, m.Qnt FROM TMCMv AS m "
                                            "LEFT JOIN TMC AS t ON t.TMCID = m.TMC WHERE m.TMCDoc = :pDoc AND "
                                            "(abs(m.Qnt) > :pQnt OR abs(m.PrcIn) > :pPrc OR abs(m.PrcOut) > :pPrc OR "
                                            "abs(m.Qnt * m.PrcIn) > :pPrc OR abs(m.Qnt * m.PrcOut) > :pPrc) "
                                            "ORDER BY t.TMCNm, m.TMCMvID"));
    rows.bind(QStringLiteral("pDoc"), qrTMCDocLst.FieldByName(QStringLiteral("TMCDocID")).Value());
    rows.bind(QStringLiteral("pQnt"), MaxQuantity);
    // Half a cent is added, so a money value that rounds to MaxMoney at cents is not reported.
    rows.bind(QStringLiteral("pPrc"), MaxMoney + 0.005);
    QStringList problems;
    while (rows.step()) {
        const QString quantity = WindowText(QStringLiteral("Кол-во"));
        // The purchase price is checked first and the sale price only when it passes, so each row
        // reports at most one problem.
        QString problem = StoredLineProblem(rows.value(1), rows.value(3), frm_main::rs108, quantity);
        if (problem.isEmpty())
            problem = StoredLineProblem(rows.value(2), rows.value(3), frm_main::rs013, quantity);
        if (!problem.isEmpty())
            problems << frm_dm::rs701.text().arg(rows.value(0).toString(), problem);
    }
    // One line per row, in goods name order; empty when every row fits.
    m_rowProblems = problems.join(QLatin1Char('\n'));
}

void TDMWarehouseDocs::qrTMCDoc_TtlCalcFields(TDataSet& ds)
{
    // Builds the totals line: a caption for the kind, the purchase, sale and money amounts, then
    // the balance, the sale's debt and the row problems.
    const int kind = CurrentDocSthMvTp();
    const Currency in = NvlCurr(ds.FieldByName(QStringLiteral("AmIn")).Value());
    const Currency out = NvlCurr(ds.FieldByName(QStringLiteral("AmOut")).Value());
    const Currency cash = NvlCurr(ds.FieldByName(QStringLiteral("CshAm")).Value());

    const IWarehouseDocPageBridge* page = WarehouseDocPageBridge();
    const bool moneyTab = page && page->MoneyTabVisible();
    QString money;
    // Without the money tab the cash amount is hidden: right 26 shows "---", otherwise "***" with
    // the currency symbol.
    if (moneyTab)
        money = FmtMoney(cash);
    else
        money = CurrentUserRights->GetPrm(26) ? QStringLiteral("---") : QStringLiteral("***") + CurrencySymbol;
    // Right 24 hides purchase prices.
    const QString purchase = CurrentUserRights->GetPrm(24) ? QStringLiteral("***") : FmtMoney(in);

    QString caption;
    QString first;
    Currency balance;
    switch (kind) {
    // Postings: balance is cash plus purchase amount, e.g. in 1000 and cash -400 gives 600.
    case Posting:
    case PostingFromRepair:
        caption = TMCDocSumBuyCaption;
        first = purchase;
        balance = cash + in;
        break;
    // Kind 1, write-offs to a repair and shop write-offs hide the purchase amount; balance is sale
    // amount minus cash, e.g. out 500 and cash 300 gives 200.
    case 1:
    case WriteOffToRepair:
    case ShopWriteOff:
        caption = TMCDocSumBuyCaption;
        first = QStringLiteral("---");
        balance = out - cash;
        break;
    // Transfers show the purchase amount under the movement caption, balance as for postings.
    case Transfer:
        caption = TMCDocSumMoveCaption;
        first = purchase;
        balance = cash + in;
        break;
    // An unknown kind shows only "?".
    default:
        ds.FieldByName(QStringLiteral("clcTxt")).SetValue(QStringLiteral("?"));
        return;
    }
    QString text = caption + PascalFormat(frm_dm::rs045, {first, FmtMoney(out), money});
    if (moneyTab)
        text += QLatin1Char('\n') + frm_dm::rs057.text() + QStringLiteral(": ") + FmtMoney(balance);
    // The sale's debt is shown only on shop write-offs with the money tab visible; row problems
    // are shown in any case.
    if (moneyTab && kind == ShopWriteOff && !m_saleOwed.isEmpty())
        text += QLatin1Char('\n') + m_saleOwed;
    if (!m_rowProblems.isEmpty())
        text += QLatin1Char('\n') + m_rowProblems;
    ds.FieldByName(QStringLiteral("clcTxt")).SetValue(text);
}

// Builds the repair's text as "number (intake date) type brand name", with "-" for a missing date.
void TDMWarehouseDocs::qrTMCDoc_DvcCalcFields(TDataSet& ds)
{
    const QVariant intake = ds.FieldByName(QStringLiteral("Dt")).Value();
    ds.FieldByName(QStringLiteral("clcDvcStr"))
        .SetValue(NvlStr(ds.FieldByName(QStringLiteral("N")).Value()) + QStringLiteral(" (") +
                  (IsNullValue(intake) ? QStringLiteral("-") : ShortDateText(intake)) + QStringLiteral(") ") +
                  NvlStr(ds.FieldByName(QStringLiteral("DvcTpNm")).Value()) + QLatin1Char(' ') +
                  NvlStr(ds.FieldByName(QStringLiteral("BrndNm")).Value()) + QLatin1Char(' ') +
                  NvlStr(ds.FieldByName(QStringLiteral("DvcNm")).Value()));
}
