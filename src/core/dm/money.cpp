// The money rows: the repair's, the warehouse document's and the journal of all money; their
// defaults, stamps, the delete question, the totals read again, their texts, and the act of
// completed work opened by a payment that settles a repair.
#include "core/dm/money.h"

#include "core/frm_dm.h"
#include "core/frm_dm_money_rs.h"
#include "core/frm_dm_rs.h"
#include "core/frm_dm_works_rs.h"
#include "core/frmsrunits.h"
#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/rowconflict.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"

#include <QLocale>

namespace {

// The %s of the save questions: a line feed and a carriage return.
const QString LineBreak = QStringLiteral("\n\r");

// The journal: every money row with the numbers of its repair and document and the clients
// they name (the client of a document's repair too).
const QString JournalSelect =
    QStringLiteral("SELECT Csh.*, Dvc.N AS DvcN, TMCDoc.N AS TMCDocN, tbDvcClnt.Nm AS DvcClnt, tbTMCClnt.Nm AS TMCClnt, "
                   "TMCDoc_Dvc_Clnt.Nm AS TMCDvcClnt, TMCDoc.Dvc AS TMCDocDvcID");
// Every join is a LEFT JOIN, so a row with no repair, no document, or a document without a repair
// still appears, with the joined columns Null; qrCshAllCalcFields reads those Nulls to pick the
// client it shows.
const QString JournalFrom = QStringLiteral(
    "FROM Csh LEFT JOIN Dvc ON Dvc.DvcID = Csh.Dvc LEFT JOIN Clnt AS tbDvcClnt ON tbDvcClnt.ClntID = Dvc.Clnt "
    "LEFT JOIN TMCDoc ON TMCDoc.TMCDocID = Csh.TMCDoc LEFT JOIN Clnt AS tbTMCClnt ON tbTMCClnt.ClntID = TMCDoc.Clnt "
    "LEFT JOIN Dvc AS TMCDoc_Dvc ON TMCDoc_Dvc.DvcID = TMCDoc.Dvc "
    "LEFT JOIN Clnt AS TMCDoc_Dvc_Clnt ON TMCDoc_Dvc_Clnt.ClntID = TMCDoc_Dvc.Clnt");
// The columns of a money row the journal writes.
const QStringList JournalColumns{QStringLiteral("Dvc"),    QStringLiteral("Dt"),      QStringLiteral("Amt"),
                                 QStringLiteral("Nts"),    QStringLiteral("_Dt"),     QStringLiteral("_Usr"),
                                 QStringLiteral("TMCDoc"), QStringLiteral("DestPay"), QStringLiteral("Clnt")};

// Every money row is an amount taken or paid: one without it is not stored.
void requireAmount(TDataSet& ds)
{
    // Each BeforePost handler calls this first; after the warning, Abort stops the post without a
    // further error message.
    if (!ds.FieldByName(QStringLiteral("Amt")).IsNull())
        return;
    MessageDlg(frm_dm::rs920, mtWarning, mbOK);
    Abort();
}

// Where the client shown in the journal comes from (clcClntFrom).
enum ClientFrom : int {
    // Bit values: qrCshAllCalcFields ORs them together and stores the sum in clcClntFrom, and only
    // a single bit (or none) names one client, so a mixed sum such as 1|4 = 5 shows "?".
    FromRepair = 1,
    FromDocument = 2,
    FromOwnClient = 4,
    FromDocumentRepair = 8,
};

}  // namespace

// DM converts to a TDMMoney*, and the DMMoney handle reaches the money part through this function.
TDMMoney* MoneyPartOfDM() { return DM; }

// tbDestPay keeps its rows ordered by DestPayNm, so every list that reads the purposes gets them
// by name.
TDMMoney::TDMMoney(TDM& dm) : TDataModulePart(dm) { tbDestPay.SetIndexFieldNames(QStringLiteral("DestPayNm")); }

void TDMMoney::FillFRUnits()
{
    // Closing first lets the units be rebuilt on every call; the fields are added only when ID is
    // missing, so a second call refills the set without adding the fields twice.
    bdsFRUnt.Close();
    if (!bdsFRUnt.FindField(QStringLiteral("ID"))) {
        bdsFRUnt.AddField(QStringLiteral("ID"), ftInteger);
        bdsFRUnt.AddField(QStringLiteral("Nm"), ftString, 100);
    }
    // CreateDataSet starts the set with no rows; each register unit then becomes one row with its
    // code as ID.
    bdsFRUnt.CreateDataSet();
    for (const TFRMsrUnit& unit : FRMsrUnits())
        bdsFRUnt.AppendRecord({unit.code, FRMsrUnitName(unit)});
    // The cursor is left on the first unit, so a lookup shown at once has a current row.
    bdsFRUnt.First();
}

// These are the fields all three money views share: the audit and operation texts that
// MoneyRowTexts fills, and the purpose's name looked up from tbDestPay where DestPay equals
// DestPayID.
void TDMMoney::AddMoneyRowFields(TDataSet& ds)
{
    ds.AddCalcField(QStringLiteral("clcLog"), ftString, 255);
    ds.AddCalcField(QStringLiteral("clcOpr"), ftString, 255);
    ds.AddLookupField(QStringLiteral("luDestPayNm"), ftString, tbDestPay, QStringLiteral("DestPay"), QStringLiteral("DestPayID"),
                      QStringLiteral("DestPayNm"), 255);
}

void TDMMoney::WireMoneyRules()
{
    // A unit's name on fiscal receipts: one of the register's own units.
    m_dm.tbUnt.AddLookupField(QStringLiteral("luFRUntNm"), ftString, bdsFRUnt, QStringLiteral("FRUntID"), QStringLiteral("ID"),
                              QStringLiteral("Nm"), 100);
    // qrDvcCsh is a detail of dsDvc: :DvcID takes the current repair's DvcID, and MasterFields and
    // LinkedFields pair that key with the money row's Dvc.
    qrDvcCsh.SetSQL(QStringLiteral("select * from csh where Dvc = :DvcID ORDER BY Dt DESC;"));
    qrDvcCsh.SetMasterSource(&m_dm.dsDvc);
    qrDvcCsh.MasterFields = QStringLiteral("DvcID");
    qrDvcCsh.LinkedFields = QStringLiteral("Dvc");
    qrDvcCsh.KeyFields = QStringLiteral("CshID");
    // The index keeps the rows held in memory newest first, the same order the statement gives.
    qrDvcCsh.SetIndexFieldNames(QStringLiteral("Dt DESC"));
    AddMoneyRowFields(qrDvcCsh);
    qrDvcCsh.BeforeInsert = [this](TDataSet& ds) { qrDvcCshBeforeInsert(ds); };
    qrDvcCsh.AfterInsert = [this](TDataSet& ds) { qrDvcCshAfterInsert(ds); };
    qrDvcCsh.BeforePost = [this](TDataSet& ds) { qrDvcCshBeforePost(ds); };
    qrDvcCsh.AfterPost = [this](TDataSet& ds) { qrDvcCshAfterPost(ds); };
    qrDvcCsh.BeforeDelete = [this](TDataSet& ds) { qrDvcCshBeforeDelete(ds); };
    qrDvcCsh.AfterDelete = [this](TDataSet& ds) { qrDvcCshAfterDelete(ds); };
    qrDvcCsh.OnCalcFields = [this](TDataSet& ds) { qrDvcCshCalcFields(ds); };

    qrTMCDoc_Csh.SetSQL(QStringLiteral("select * from Csh where TMCDoc = :TMCDocID order by Dt desc;"));
    qrTMCDoc_Csh.SetMasterSource(&m_dm.dsTMCDocLst);
    qrTMCDoc_Csh.MasterFields = QStringLiteral("TMCDocID");
    qrTMCDoc_Csh.LinkedFields = QStringLiteral("TMCDoc");
    qrTMCDoc_Csh.KeyFields = QStringLiteral("CshID");
    qrTMCDoc_Csh.SetIndexFieldNames(QStringLiteral("Dt DESC"));
    AddMoneyRowFields(qrTMCDoc_Csh);
    qrTMCDoc_Csh.BeforeInsert = [this](TDataSet& ds) { qrTMCDoc_CshBeforeInsert(ds); };
    qrTMCDoc_Csh.AfterInsert = [this](TDataSet& ds) { qrTMCDoc_CshAfterInsert(ds); };
    qrTMCDoc_Csh.BeforePost = [this](TDataSet& ds) { qrTMCDoc_CshBeforePost(ds); };
    qrTMCDoc_Csh.AfterPost = [this](TDataSet& ds) { qrTMCDoc_CshAfterPost(ds); };
    qrTMCDoc_Csh.BeforeDelete = [this](TDataSet& ds) { qrTMCDoc_CshBeforeDelete(ds); };
    // After a delete the post handler runs, because both cases only need the document's totals
    // read again.
    qrTMCDoc_Csh.AfterDelete = [this](TDataSet& ds) { qrTMCDoc_CshAfterPost(ds); };
    qrTMCDoc_Csh.OnCalcFields = [this](TDataSet& ds) { qrTMCDoc_CshCalcFields(ds); };

    qrCshAll.SQL = QStringList{JournalSelect, JournalFrom, QStringLiteral("ORDER BY Csh.Dt DESC;")};
    qrCshAll.KeyFields = QStringLiteral("CshID");
    // The rows come newest first from the statement: the journal shows its first screen without
    // reading years of money first, and a row stored goes where that order puts it.
    qrCshAll.SetSortedFields(QStringLiteral("Dt DESC"));
    // The journal reads a join, so its writes go through usCshAll, which writes only
    // JournalColumns into Csh by CshID.
    qrCshAll.UpdateObject = &usCshAll;
    // A posted row is read again with the numbers and clients it names now.
    TDMQueryHelpers::SetTableWriteStatements(usCshAll, QStringLiteral("Csh"), QStringLiteral("CshID"), JournalColumns,
                                             JournalSelect + QLatin1Char(' ') + JournalFrom +
                                                 QStringLiteral(" WHERE Csh.CshID = :NEW_CshID"));
    // Besides the shared fields, the journal shows a row's own client (luClnt) and three fields
    // qrCshAllCalcFields fills: the document number, the client and where that client came from.
    AddMoneyRowFields(qrCshAll);
    qrCshAll.AddLookupField(QStringLiteral("luClnt"), ftString, m_dm.tbClnt, QStringLiteral("Clnt"), QStringLiteral("ClntID"),
                            QStringLiteral("Nm"), 255);
    qrCshAll.AddCalcField(QStringLiteral("clcDocN"), ftString, 255);
    qrCshAll.AddCalcField(QStringLiteral("clcClnt"), ftString, 255);
    qrCshAll.AddCalcField(QStringLiteral("clcClntFrom"), ftInteger);
    qrCshAll.AfterInsert = [this](TDataSet& ds) { qrCshAllAfterInsert(ds); };
    qrCshAll.BeforePost = [this](TDataSet& ds) { qrCshAllBeforePost(ds); };
    qrCshAll.BeforeDelete = [this](TDataSet& ds) { qrCshAllBeforeDelete(ds); };
    qrCshAll.OnCalcFields = [this](TDataSet& ds) { qrCshAllCalcFields(ds); };
}

// ---------------------------------------------------------------- shared rules of a money row

void TDMMoney::NewMoneyRow(TDataSet& ds, const QStringList& clearedReferences)
{
    // The view's own reference is left as the master link set it; for qrDvcCsh, for example,
    // TMCDoc and Clnt are cleared and Dvc stays.
    ds.FieldByName(QStringLiteral("Dt")).SetValue(CurrentDateTime());
    for (const QString& reference : clearedReferences)
        ds.FieldByName(reference).Clear();
    // The user is found by the current user name; GetUsrDfltDestPay gives the program-wide
    // purposes when that user is not in tbUsr, and the row takes the ddpOther slot of the five.
    ds.FieldByName(QStringLiteral("DestPay")).SetValue(m_dm.GetUsrDfltDestPay(m_dm.GetUsrID(CurrentUserName))[ddpOther]);
}

void TDMMoney::ConfirmMoneyDelete(TDataSet& ds)
{
    // An empty view has nothing to delete, so no question is asked.
    if (ds.IsEmpty())
        return;
    // Example: an amount of -150.5 becomes its general text followed by CurrencySymbol, and that
    // text fills rs011's placeholder.
    const QString amount = GeneralAmountText(NvlCurr(ds.FieldByName(QStringLiteral("Amt")).Value())) + CurrencySymbol;
    // Any answer but Yes aborts the delete, so the row stays.
    if (MessageDlg(PascalFormat(frm_dm::rs011, {amount}), mtConfirmation, mbYesNo) != mrYes)
        Abort();
}

QString TDMMoney::GeneralAmountText(Currency amount)
{
    // Currency's text is taken to use '.' as its decimal point; this replaces the '.' with the
    // locale's, for example 1234.5 becomes "1234,5" where the decimal point is a comma.
    QString text = amount.toString();
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QString TDMMoney::OperationText(const QVariant& amount)
{
    // Null is tested before NvlCurr, which would otherwise turn it into a number; negative amounts
    // give rs043, positive ones rs042, and zero gives an empty text.
    if (IsNullValue(amount))
        return {};
    const Currency value = NvlCurr(amount);
    if (value < Currency())
        return frm_dm::rs043;
    if (value > Currency())
        return frm_dm::rs042;
    return {};
}

void TDMMoney::MoneyRowTexts(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("clcLog")).SetValue(m_dm.AuditText(ds));
    ds.FieldByName(QStringLiteral("clcOpr")).SetValue(OperationText(ds.FieldByName(QStringLiteral("Amt")).Value()));
}

// ---------------------------------------------------------------- the repair's money

void TDMMoney::qrDvcCshBeforeInsert(TDataSet&)
{
    // The repair must be stored before a money row can be added to it; the save question gets
    // LineBreak for its %s, and the result is not checked here, unlike the document's version
    // below.
    CheckMasterSaved(m_dm.qrDvc, PascalFormat(frm_dm::rs017, {LineBreak}), true, frm_dm::rs016);
}

void TDMMoney::qrDvcCshAfterInsert(TDataSet& ds) { NewMoneyRow(ds, {QStringLiteral("TMCDoc"), QStringLiteral("Clnt")}); }

void TDMMoney::qrDvcCshBeforePost(TDataSet& ds)
{
    // Order: the amount, the refusal for an issued repair, then the check against the stored row;
    // only a row that passes all three is stamped as modified.
    requireAmount(ds);
    m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    CheckEditedRowAgainstStored(qrDvcCsh, QStringLiteral("Csh"));
    m_dm.StampModified(ds);
}

void TDMMoney::qrDvcCshAfterPost(TDataSet&)
{
    // The repair's totals are read again so they include the new amount; a closed totals query is
    // left closed.
    RefreshIfActive(m_dm.qrDvc_Ttl);
    // A payment that settles the repair opens its act for a user who asked for that.
    m_dm.OpenActWhenGranted(Rights::ActOnFullPayment);
}

void TDMMoney::qrDvcCshBeforeDelete(TDataSet& ds)
{
    // The repair is read only when a row exists; ConfirmMoneyDelete then handles the empty case
    // itself.
    if (!ds.IsEmpty())
        m_dm.RefuseIssuedRepairWrite(ds.FieldByName(QStringLiteral("Dvc")).Value());
    ConfirmMoneyDelete(ds);
}

// The repair's totals are read again without the deleted amount.
void TDMMoney::qrDvcCshAfterDelete(TDataSet&) { RefreshIfActive(m_dm.qrDvc_Ttl); }

void TDMMoney::qrDvcCshCalcFields(TDataSet& ds) { MoneyRowTexts(ds); }

// ---------------------------------------------------------------- the document's money

void TDMMoney::qrTMCDoc_CshBeforeInsert(TDataSet&)
{
    TDataSet& documents = m_dm.qrTMCDocLst;
    bool saved = false;
    // The document list's controls stay disabled while the save question runs; the catch
    // re-enables them before it rethrows, so an exception, Abort included, never leaves them
    // disabled.
    documents.DisableControls();
    try {
        saved = CheckMasterSaved(documents, PascalFormat(frm_dm::rs025, {LineBreak}), false, frm_dm::rs026);
    } catch (...) {
        documents.EnableControls();
        throw;
    }
    documents.EnableControls();
    // A saved document lets the money insert go on.
    if (saved)
        return;
    // A document that was not saved and is still being edited or inserted is cancelled; Abort then
    // stops the money insert.
    if (documents.Active() && (documents.State() == dsEdit || documents.State() == dsInsert))
        documents.Cancel();
    Abort();
}

// A document's money row keeps TMCDoc from the master link and clears the repair and client
// references.
void TDMMoney::qrTMCDoc_CshAfterInsert(TDataSet& ds) { NewMoneyRow(ds, {QStringLiteral("Dvc"), QStringLiteral("Clnt")}); }

void TDMMoney::qrTMCDoc_CshBeforePost(TDataSet& ds)
{
    // Unlike the repair's rows, these are checked only for an amount before they are stamped.
    requireAmount(ds);
    m_dm.StampModified(ds);
}

// The document's totals are read again, after a post and, through the delete wiring, after a
// delete.
void TDMMoney::qrTMCDoc_CshAfterPost(TDataSet&) { RefreshIfActive(m_dm.qrTMCDoc_Ttl); }

void TDMMoney::qrTMCDoc_CshBeforeDelete(TDataSet& ds) { ConfirmMoneyDelete(ds); }

void TDMMoney::qrTMCDoc_CshCalcFields(TDataSet& ds) { MoneyRowTexts(ds); }

// ---------------------------------------------------------------- the journal

void TDMMoney::qrCshAllAfterInsert(TDataSet& ds) { NewMoneyRow(ds, {QStringLiteral("TMCDoc"), QStringLiteral("Dvc")}); }

void TDMMoney::qrCshAllBeforePost(TDataSet& ds)
{
    requireAmount(ds);
    m_dm.StampModified(ds);
}

void TDMMoney::qrCshAllBeforeDelete(TDataSet& ds) { ConfirmMoneyDelete(ds); }

void TDMMoney::qrCshAllCalcFields(TDataSet& ds)
{
    MoneyRowTexts(ds);
    // A field counts as set when it is not Null.
    const auto set = [&ds](const char* name) { return !ds.FieldByName(QLatin1String(name)).IsNull(); };

    QString number;
    // The repair number wins over the document number; a row with neither gets an empty number.
    if (set("DvcN"))
        number = ds.FieldByName(QStringLiteral("DvcN")).AsString();
    else if (set("TMCDocN"))
        number = ds.FieldByName(QStringLiteral("TMCDocN")).AsString();
    ds.FieldByName(QStringLiteral("clcDocN")).SetValue(number);

    // Example: a row with only TMCDoc set, whose document names a repair, gives FromDocumentRepair
    // = 8; a row with both Dvc and Clnt set gives 1|4 = 5, which falls to the default "?".
    int from = 0;
    if (set("Dvc"))
        from |= FromRepair;
    if (set("TMCDoc"))
        from |= set("TMCDocDvcID") ? FromDocumentRepair : FromDocument;
    if (set("Clnt"))
        from |= FromOwnClient;
    ds.FieldByName(QStringLiteral("clcClntFrom")).SetValue(from);

    QString client;
    switch (from) {
    // No reference at all and an own client alone both show the client looked up through Clnt.
    case 0:
    case FromOwnClient:
        client = NvlStr(ds.FieldByName(QStringLiteral("luClnt")).Value());
        break;
    case FromRepair:
        client = NvlStr(ds.FieldByName(QStringLiteral("DvcClnt")).Value());
        break;
    case FromDocument:
        client = NvlStr(ds.FieldByName(QStringLiteral("TMCClnt")).Value());
        break;
    case FromDocumentRepair:
        client = NvlStr(ds.FieldByName(QStringLiteral("TMCDvcClnt")).Value());
        break;
    default:
        client = QStringLiteral("?");
        break;
    }
    ds.FieldByName(QStringLiteral("clcClnt")).SetValue(client);
}
