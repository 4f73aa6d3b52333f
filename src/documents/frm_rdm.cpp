// The report data module: its datasets and links, the steps every document shares, the
// general variable provider, the functions templates may call, the barcode objects, and the
// report bridge through which the data module prints the act of completed work.
#include "documents/frm_rdm.h"

#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/bridges.h"
#include "core/dm/connection.h"
#include "core/dm/queryhelpers.h"
#include "core/dm/repairs.h"
#include "core/dm/statuses.h"
#include "core/dm/users.h"
#include "core/gunit.h"
#include "core/savedqueries.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/writescope.h"
#include "coreui/checklistrequest.h"
#include "coreui/startup.h"
#include "documents/curr2str.h"
#include "documents/frm_rdm_rs.h"
#include "documents/prnchoices.h"
#include "documents/rdm_run.h"
#include "documents/rptvalues.h"
#include "platform/dataset/prompter.h"

#include <QApplication>
#include <QScopeGuard>
#include <cmath>

// Set by the start's slot "RDM" and reset by the destructor only while it still points to that
// module; the report bridge checks it before printing, so an act asked for without a module is
// skipped.
TRDM* RDM = nullptr;

namespace {
// Every database-backed query of the module is built on the data module's connection, so the
// connection must exist before TRDM is created; the assertion stops a debug build otherwise.
db::Database* moduleDatabase()
{
    Q_ASSERT(DMConnection);
    return &DMConnection->DB;
}

// The report bridge of the data module: the act of completed work on issue or full payment,
// in the copies configured for the act. A failing act is reported and does not stop the rule
// that asked for it (the status is stored, the client is still notified).
class TRDMReportBridge : public IReportBridge {
public:
    // The argument is not read. The copies are taken from the print choices' setting for the act
    // just before printing, so a changed setting applies to the next act. EAbort is dropped
    // without a message; any other std::exception goes to the connection's handler when there is
    // one, and is dropped otherwise.
    void PrintRpt2(const QVariant&) override
    {
        if (!RDM)
            return;
        RDM->lrp.DefaultCopies = PrnChoices().CopiesOf(PrnItem::CompletionAct);
        try {
            RDM->PrintRpt2();
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
            if (DMConnection)
                DMConnection->OnAppException(e);
        }
    }
};
// One instance for the program; the constructor installs it and the destructor removes it only if
// it is still the installed bridge.
TRDMReportBridge g_reportBridge;

QString variableName(const char* name) { return QLatin1String(name); }
}  // namespace

// ---------------------------------------------------------------- the module

TRDM::TRDM(QObject* parent)
    : QObject(parent), qrRpt1(moduleDatabase(), QStringLiteral("qrRpt1")), qrRpt1_1(moduleDatabase(), QStringLiteral("qrRpt1_1")),
      qrRpt1_2(moduleDatabase(), QStringLiteral("qrRpt1_2")), qrRpt2(QStringLiteral("qrRpt2")),
      qrRpt2_1(moduleDatabase(), QStringLiteral("qrRpt2_1")), qrRpt2_2(moduleDatabase(), QStringLiteral("qrRpt2_2")),
      qrRpt2_3(moduleDatabase(), QStringLiteral("qrRpt2_3")), qrRpt16(moduleDatabase(), QStringLiteral("qrRpt16")),
      qrRpt20_0(QStringLiteral("qrRpt20_0")), qrRpt20(moduleDatabase(), QStringLiteral("qrRpt20")),
      qrRpt20_1(moduleDatabase(), QStringLiteral("qrRpt20_1")), qrRpt20_2(moduleDatabase(), QStringLiteral("qrRpt20_2")),
      qrRpt20_3(moduleDatabase(), QStringLiteral("qrRpt20_3")), qrRpt21(moduleDatabase(), QStringLiteral("qrRpt21")),
      qrRpt7(moduleDatabase(), QStringLiteral("qrRpt7")), qrRpt8(moduleDatabase(), QStringLiteral("qrRpt8")),
      qrRpt10(moduleDatabase(), QStringLiteral("qrRpt10")), qrRpt11(moduleDatabase(), QStringLiteral("qrRpt11")),
      qrRpt14_1(moduleDatabase(), QStringLiteral("qrRpt14_1")), qrRpt17(moduleDatabase(), QStringLiteral("qrRpt17")),
      qrRpt18(moduleDatabase(), QStringLiteral("qrRpt18")), qrRpt18_1(moduleDatabase(), QStringLiteral("qrRpt18_1")),
      qrRpt18_2(moduleDatabase(), QStringLiteral("qrRpt18_2")), qrRpt18_3(moduleDatabase(), QStringLiteral("qrRpt18_3")),
      qrRpt18_4(moduleDatabase(), QStringLiteral("qrRpt18_4")), qrRpt19(moduleDatabase(), QStringLiteral("qrRpt19")),
      qrRpt4(moduleDatabase(), QStringLiteral("qrRpt4")), qrRpt5_Src(moduleDatabase(), QStringLiteral("qrRpt5_Src")),
      qrRpt5(std::make_unique<TMemDataSet>(QStringLiteral("qrRpt5"))), qrRpt6(moduleDatabase(), QStringLiteral("qrRpt6")),
      qrRpt9(moduleDatabase(), QStringLiteral("qrRpt9")), qrRpt9_1(moduleDatabase(), QStringLiteral("qrRpt9_1")),
      qrRpt9_2(moduleDatabase(), QStringLiteral("qrRpt9_2")), qrRpt15_1(moduleDatabase(), QStringLiteral("qrRpt15_1")),
      qrRpt15_2(QStringLiteral("qrRpt15_2")), qrRpt15_3(moduleDatabase(), QStringLiteral("qrRpt15_3")),
      qrRpt15_Rpr(moduleDatabase(), QStringLiteral("qrRpt15_Rpr")), qrRpt15_Sth(moduleDatabase(), QStringLiteral("qrRpt15_Sth")),
      qrRpt15_Ord(moduleDatabase(), QStringLiteral("qrRpt15_Ord")), qrRpt23(QStringLiteral("qrRpt23")),
      qrRpt22(moduleDatabase(), QStringLiteral("qrRpt22")), qrReValue_MvID(moduleDatabase(), QStringLiteral("qrReValue_MvID")),
      qrReValue_Upd(moduleDatabase(), QStringLiteral("qrReValue_Upd"))
{
    // Two dataset links and two user datasets whose first, next and end-of-data steps are the
    // module's own methods; udsRpt1_3 walks ADtTable through UdsRowIndex.
    lrp.AddDataLink(frDBDS);
    lrp.AddDataLink(frDBDS1);
    udsRpt1_3.OnFirst = [this] { udsRpt1_3First(); };
    udsRpt1_3.OnNext = [this] { udsRpt1_3Next(); };
    udsRpt1_3.OnCheckEOF = [this](bool& eof) { udsRpt1_3CheckEOF(eof); };
    lrp.AddUserDataset(udsRpt1_3);
    udsRpt5.OnFirst = [this] { udsRpt5First(); };
    udsRpt5.OnNext = [this] { udsRpt5Next(); };
    udsRpt5.OnCheckEOF = [this](bool& eof) { udsRpt5CheckEOF(eof); };
    lrp.AddUserDataset(udsRpt5);
    // Templates read these by name beside the links (qrRpt1."N" in the act of completed work).
    for (TDataSet* dataSet : std::initializer_list<TDataSet*>{
             &qrRpt1,  &qrRpt1_1, &qrRpt1_2, &qrRpt2,   &qrRpt2_1,  &qrRpt2_2,  &qrRpt2_3,  &qrRpt16, &qrRpt20_0, &qrRpt20,
             &qrRpt21, &qrRpt7,   &qrRpt8,   &qrRpt10,  &qrRpt11,   &qrRpt17,   &qrRpt18,   &qrRpt19, &qrRpt4,    qrRpt5.get(),
             &qrRpt6,  &qrRpt9,   &qrRpt9_1, &qrRpt9_2, &qrRpt15_1, &qrRpt15_2, &qrRpt15_3, &qrRpt23, &qrRpt22})
        lrp.RegisterDataSet(dataSet->Name, dataSet);
    // The general provider answers until PrepareAndShow installs a document's own one.
    SetProvider(&TRDM::Rpt1_GetValue);
    lrp.OnUserFunction = [this](const QString& name, const report::ExprArguments& arguments, QVariant& result) {
        return lrpUserFunction(name, arguments, result);
    };
    lrp.OnEnterRect = [this](report::ReportObject& object) { lrpEnterRect(object); };
    // The status code of GetStsDate and the item name of GetAData are read as written.
    lrp.SetRawArguments(QStringLiteral("GetStsDate"), {1});
    lrp.SetRawArguments(QStringLiteral("GetAData"), {1});

    // Each step sets the SQL and events of one group of documents' datasets.
    WireRepairQueries();
    WireOrderSheetLink();
    WireReceiptQueries();
    WirePeriodReports();
    WireStockAndCash();
    WireBills();
    WireLabels();

    // The price revaluation reads the saved query of the last receipts, whose period is open
    // and whose flags follow the data module's ignore-flags value.
    qrReValue_MvID.SetSQL(ExpandRevaluationSql());
    // Both period parameters are null, so the saved query reads every receipt with no date limit.
    TDMQueryHelpers::FindOrAddParam(qrReValue_MvID.Params(), QStringLiteral("[pFDt]")).Clear();
    TDMQueryHelpers::FindOrAddParam(qrReValue_MvID.Params(), QStringLiteral("[pLDt]")).Clear();
    // The ignore-flags value is followed only when the helpers exist; the flag tells the
    // destructor to stop following.
    if (DMQueryHelpers) {
        DMQueryHelpers->FollowIgnFlgs(qrReValue_MvID.Params(), QStringLiteral("[pIgnFlgs]"));
        m_followsIgnFlgs = true;
    }
    // Each price is multiplied and rounded to two places: PrcOut 150 with pPrecent 10 gives
    // Round(150*1.1, 2) = 165.00; a negative percent lowers it.
    qrReValue_Upd.SetSQL(
        QStringLiteral("UPDATE TMCMv SET PrcOut = Round([PrcOut]*(1+(:pPrecent/100.0)),2) WHERE (((TMCMv.TMCMvID)=:pMvID));"));

    // The act started by the data module prints in its configured copies before the print
    // dialog was ever shown.
    PrnChoices().LoadCopiesByItem(SharedSettings());
    PrnChoices().SetDefaultPeriod();
    SetReportBridge(&g_reportBridge);
}

TRDM::~TRDM()
{
    // The bridge is removed only if another module has not installed its own since.
    if (ReportBridge() == &g_reportBridge)
        SetReportBridge(nullptr);
    if (m_followsIgnFlgs && DMQueryHelpers)
        DMQueryHelpers->UnfollowIgnFlgs(qrReValue_MvID.Params());
    // Closing runs qrRpt16's AfterClose, which also closes qrRpt2_1.
    qrRpt16.Close();
    if (RDM == this)
        RDM = nullptr;
}

// For each availability row the SQL picks the highest movement of its goods among the documents of
// its stock dated on its last receipt date; ExpandSavedQueries resolves the saved query it names.
QString TRDM::ExpandRevaluationSql()
{
    return ExpandSavedQueries(
        QStringLiteral("SELECT l.AvlID AS AvlID, Max(m.TMCMvID) AS MvID "
                       "FROM (vwAvl_LastInDt AS l INNER JOIN TMCDoc AS d ON (d.SthI = l.SthI) AND (d.Dt IS l.LastInDt)) "
                       "INNER JOIN TMCMv AS m ON (m.TMCDoc = d.TMCDocID) AND (m.TMC = l.TMC) "
                       "GROUP BY l.AvlID ORDER BY Max(m.TMCMvID);"));
}

// The guard closes the key query on every way out. All updates run in one write scope that is
// committed only after the last row, so an update that throws leaves the commit unreached.
// Progress is a percent with two decimals: done 1 of count 3 gives round(3333.33)/100 = 33.33.
// With no rows the loop never runs and count is never divided by.
void TRDM::ReValue(double percent, const std::function<void(double done)>& progress)
{
    qrReValue_MvID.Close();
    auto close = qScopeGuard([this] { qrReValue_MvID.Close(); });
    qrReValue_MvID.Open();
    const int count = qrReValue_MvID.RecordCount();
    TWriteScope write(*moduleDatabase());
    qrReValue_Upd.ParamByName(QStringLiteral("pPrecent")).Value = percent;
    int done = 0;
    for (qrReValue_MvID.First(); !qrReValue_MvID.Eof(); qrReValue_MvID.Next()) {
        qrReValue_Upd.ParamByName(QStringLiteral("pMvID")).Value = qrReValue_MvID.FieldByName(QStringLiteral("MvID")).Value();
        qrReValue_Upd.ExecSQL();
        ++done;
        if (progress)
            progress(std::round(done * 10000.0 / count) / 100.0);
    }
    write.commit();
}

// ---------------------------------------------------------------- the order sheet's link

void TRDM::WireOrderSheetLink()
{
    // One row per device of the order given by pOrdID, with its type and brand names, oldest
    // first.
    qrRpt16.SetSQL(
        QStringLiteral("SELECT Ord.*, Dvc.DvcID, Dvc.Dt AS DvcDt, Dvc.N AS DvcN, Dvc.SN AS DvcSN, DvcTp.DvcTpNm, Brnd.BrndNm, "
                       "Dvc.DvcNm, Dvc.DmgNm AS DvcDmg, Dvc.Nts AS DvcNts "
                       "FROM (((Ord INNER JOIN DvcOrd ON DvcOrd.Ord = Ord.OrdID) INNER JOIN Dvc ON Dvc.DvcID = DvcOrd.Dvc) "
                       "INNER JOIN DvcTp ON DvcTp.DvcTpID = Dvc.DvcTp) INNER JOIN Brnd ON Brnd.BrndID = Dvc.Brnd "
                       "WHERE Ord.OrdID = :pOrdID ORDER BY Dvc.Dt, Dvc.DvcID;"));
    // The works and materials follow the order's repair: read again on every row.
    qrRpt16.AfterOpen = [this](TDataSet&) { ReopenOrderRepair(); };
    qrRpt16.AfterScroll = [this](TDataSet&) { ReopenOrderRepair(); };
    // Closing the sheet closes its detail with it.
    qrRpt16.AfterClose = [this](TDataSet&) { qrRpt2_1.Close(); };
}

// An empty sheet gives a null device key, so the detail opens for no repair instead of keeping the
// previous one.
void TRDM::ReopenOrderRepair()
{
    qrRpt2_1.Close();
    qrRpt2_1.ParamByName(QStringLiteral("pDvcID")).Value =
        qrRpt16.IsEmpty() ? QVariant() : qrRpt16.FieldByName(QStringLiteral("DvcID")).Value();
    qrRpt2_1.Open();
}

// ---------------------------------------------------------------- shared steps

TRDM::TRptRun::~TRptRun()
{
    // Prepared pages are dropped and every dataset the run opened is closed in the reverse of its
    // first opening. A Close that throws is ignored so the others still close, and the
    // additional-data table is emptied for the next document.
    m_rdm.lrp.ClearPreparedPages();
    for (auto it = m_opened.crbegin(); it != m_opened.crend(); ++it) {
        try {
            (*it)->Close();
        } catch (...) {
            // The clean-up goes on with the others; the procedure's own error is the one shown.
        }
    }
    m_rdm.ADtTable.clear();
}

// The dataset is recorded before Open, so one whose Open throws is still closed by the run's
// destructor.
void TRDM::TRptRun::Open(TDataSet& dataSet)
{
    dataSet.Close();
    Opened(dataSet);
    dataSet.Open();
}

// A dataset is recorded once, however often it is reopened, so it is closed once.
void TRDM::TRptRun::Opened(TDataSet& dataSet)
{
    if (!m_opened.contains(&dataSet))
        m_opened << &dataSet;
}

// The report's title is the text of the item chosen in the print choices.
void TRDM::SetTitle() { lrp.Title = PrnChoices().rgRptItemText(); }

QVariant TRDM::RepairKey() { return RepairField(QStringLiteral("DvcID")); }

// A null value when the repair dataset is closed or empty, so templates get null rather than an
// error.
QVariant TRDM::RepairField(const QString& name)
{
    TDataSet& repair = DMRepairs->qrDvc;
    if (!repair.Active() || repair.IsEmpty())
        return {};
    return repair.FieldByName(name).Value();
}

// The branch of the user signed in, found through the user's ID.
QVariant TRDM::UserBranch() { return DMUsers->GetUsrSubDiv(DMUsers->GetUsrID(CurrentUserName)); }

// Reopened through the run, so the branch dataset closes when the document ends.
void TRDM::OpenBranch(TRptRun& run, const QVariant& branch)
{
    qrRpt1_1.Close();
    qrRpt1_1.ParamByName(QStringLiteral("pSubDivID")).Value = branch;
    run.Open(qrRpt1_1);
}

// The main link is bound to the given dataset before the template is prepared; the previous
// binding stays until the next call.
void TRDM::PrintWith(TDataSet& main, const QString& templateFile, TGetValue provider)
{
    frDBDS.DataSet = &main;
    PrepareAndShow(templateFile, provider);
}

// A null provider removes the handler, so templates get no variables from the module.
void TRDM::SetProvider(TGetValue provider)
{
    if (provider)
        lrp.OnGetValue = [this, provider](const QString& name, QVariant& value) { return (this->*provider)(name, value); };
    else
        lrp.OnGetValue = nullptr;
}

// The template path is relative to the program's folder; the preview is parented to whichever
// window is active.
void TRDM::PrepareAndShow(const QString& templateFile, TGetValue provider)
{
    SetProvider(provider);
    lrp.LoadFromFile(AppDir + templateFile);
    lrp.PrepareReport();
    lrp.ShowPreparedReport(QApplication::activeWindow());
}

// The history is opened only if it was closed and is closed again afterwards, leaving its state as
// found. Once one status is found the rest are not looked up; an empty list gives false.
bool TRDM::HistoryHolds(std::initializer_list<int> statuses)
{
    TDataSet& history = DMStatuses->qrDvcStsHst;
    const bool wasOpen = history.Active();
    if (!wasOpen)
        history.Open();
    bool found = false;
    for (int status : statuses)
        found = found || history.Lookup(QStringLiteral("Sts"), status, QStringLiteral("Sts")).isValid();
    if (!wasOpen)
        history.Close();
    return found;
}

void TRDM::Refuse(const QString& message) { MessageDlg(message, mtInformation, mbOK); }

// Without the right the user sees the refusal message and the caller gets false.
bool TRDM::Allowed(int right)
{
    if (CurrentUserRights->GetPrm(right))
        return true;
    Refuse(frm_rdm::rs004);
    return false;
}

// Parameters the query lacks are skipped. The end is bound as the day after the last date, so a
// last date of 31 March binds 1 April; an invalid last date binds null.
void TRDM::BindPeriod(TQuery& query)
{
    const QDate last = PrnChoices().deLDt;
    if (TParam* first = query.Params().FindParam(QStringLiteral("pFDt")))
        first->Value = PrnChoices().deFDt;
    if (TParam* end = query.Params().FindParam(QStringLiteral("pLDt")))
        end->Value = last.isValid() ? QVariant(last.addDays(1)) : QVariant();
}

// False for any other name lets the caller try further providers.
bool TRDM::PeriodValue(const QString& name, QVariant& value)
{
    if (name == QLatin1String("vCurrName"))
        value = CurrencySymbol;
    else if (name == QLatin1String("vFDt"))
        value = PrnChoices().deFDt.isValid() ? QVariant(PrnChoices().deFDt) : QVariant();
    else if (name == QLatin1String("vLDt"))
        value = PrnChoices().deLDt.isValid() ? QVariant(PrnChoices().deLDt) : QVariant();
    else if (name == QLatin1String("vUserName"))
        value = CurrentUserName;
    else
        return false;
    return true;
}

// Without the query helpers the flag is bound as false.
void TRDM::BindIgnFlgs(TQuery& query)
{
    query.ParamByName(QStringLiteral("pIgnFlgs")).Value = DMQueryHelpers ? DMQueryHelpers->IgnFlgs : false;
}

// Without a registered picking service a default-constructed answer is used. A choice with no keys
// shows the caption as a message and counts as cancelled; keys and names are changed only when the
// result is true.
bool TRDM::PickChecked(TDataSet& table, const QString& keyField, const QString& displayField, const QString& caption,
                       bool selectAllBox, QList<int>& keys, QString& names)
{
    TCheckListRequest request;
    request.dataSet = &table;
    request.keyField = keyField;
    request.textField = displayField;
    request.caption = caption;
    request.selectAllBox = selectAllBox;
    const auto pick = Commands().Find(Services::PickChecked);
    const TCheckListAnswer answer = pick ? pick(request) : TCheckListAnswer();
    if (!answer.ok)
        return false;
    if (answer.keys.isEmpty()) {
        Refuse(caption);
        return false;
    }
    keys = answer.keys;
    names = answer.text;
    return true;
}

// ---------------------------------------------------------------- additional data

void TRDM::qrRpt1_2_to_AddDataTable(TDataSet& table, int columns)
{
    // The table is cleared first and stays empty for a column count outside 1 to 3. The rows are
    // the item count divided by columns, rounded up, and every row has three cells: 7 items in 3
    // columns give 3 rows, the last holding one item and two "----" cells; with 2 columns the
    // third cell is always "----". The dataset's cursor is moved to its end.
    ADtTable.clear();
    if (columns < 1 || columns > 3)
        return;
    const int n = table.RecordCount();
    const int rows = n / columns + (n % columns != 0 ? 1 : 0);
    const QString filler = QStringLiteral("----");
    ADtTable.resize(rows);
    table.First();
    for (int row = 0; row < rows; ++row) {
        for (int cell = 0; cell < 3; ++cell) {
            TKeyValRec2D& item = ADtTable[row][size_t(cell)];
            if (cell < columns && !table.Eof()) {
                item.Key = table.FieldByName(QStringLiteral("ADtNm")).Value();
                item.Value = table.FieldByName(QStringLiteral("Vle")).Value();
                table.Next();
            } else {
                item.Key = filler;
                item.Value = filler;
            }
        }
    }
}

// The end is reached at once for an empty table, and otherwise when the row index passes the last
// row.
void TRDM::udsRpt1_3CheckEOF(bool& eof) const { eof = ADtTable.isEmpty() || UdsRowIndex >= ADtTable.size(); }

// ---------------------------------------------------------------- the general provider

bool TRDM::Rpt1_GetValue(const QString& name, QVariant& value)
{
    // Null while qrRpt1 is closed or empty.
    const auto repairField = [this](const char* field) -> QVariant {
        if (!qrRpt1.Active() || qrRpt1.IsEmpty())
            return {};
        return qrRpt1.FieldByName(QLatin1String(field)).Value();
    };
    // Null for a row index outside the table.
    const auto adtCell = [this](int cell, bool key) -> QVariant {
        if (UdsRowIndex < 0 || UdsRowIndex >= ADtTable.size())
            return {};
        const TKeyValRec2D& item = ADtTable.at(UdsRowIndex)[size_t(cell)];
        return key ? item.Key : item.Value;
    };

    if (name == variableName("vCmpl")) {
        value = ComplectText(repairField("Cmpl"));
    } else if (name == variableName("vDmgNm")) {
        value = DamageText(repairField("DmgNm"));
    } else if (name == variableName("vFDmgNm")) {
        value = DamageText(repairField("FDmgNm"));
    } else if (name == variableName("vCurrName")) {
        value = CurrencySymbol;
    } else if (name == variableName("vFDt")) {
        value = PrnChoices().deFDt.isValid() ? QVariant(PrnChoices().deFDt) : QVariant();
    } else if (name == variableName("vLDt")) {
        value = PrnChoices().deLDt.isValid() ? QVariant(PrnChoices().deLDt) : QVariant();
    } else if (name == variableName("vADt")) {
        // Every additional item as "name:value", joined by commas; empty while qrRpt1_2 is closed.
        QStringList items;
        if (qrRpt1_2.Active()) {
            TField& itemName = qrRpt1_2.FieldByName(QStringLiteral("ADtNm"));
            TField& itemValue = qrRpt1_2.FieldByName(QStringLiteral("Vle"));
            for (int row = 0; row < qrRpt1_2.RecordCount(); ++row)
                items << NvlStr(qrRpt1_2.RowValue(row, itemName)) + QLatin1Char(':') + NvlStr(qrRpt1_2.RowValue(row, itemValue));
        }
        value = items.join(QStringLiteral(", "));
    } else if (name.startsWith(QLatin1String("vADtK")) || name.startsWith(QLatin1String("vADtV"))) {
        // The suffix picks the cell and the fifth letter picks key or value: vADtK2 gives the key
        // of cell 1 of the current row; a suffix other than 1, 2 or 3 is not this provider's.
        const QString cell = name.mid(5);
        if (cell != QLatin1String("1") && cell != QLatin1String("2") && cell != QLatin1String("3"))
            return false;
        value = adtCell(cell.toInt() - 1, name.at(4) == QLatin1Char('K'));
    } else if (name == variableName("vADtEOF")) {
        bool eof = true;
        udsRpt1_3CheckEOF(eof);
        value = eof;
    } else if (name == variableName("vBCode") || name == variableName("vDvcBC")) {
        value = MakeBCode(NvlInt(repairField("DID")), Cfg().rgBarCode, BCodePrefixDevice);
    } else if (name == variableName("vRprBC")) {
        value = MakeBCode(NvlInt(repairField("DvcID")), Cfg().rgBarCode, BCodePrefixRepair);
    } else if (name == variableName("vUserName")) {
        value = CurrentUserName;
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- functions of the templates

bool TRDM::lrpUserFunction(const QString& upperName, const report::ExprArguments& arguments, QVariant& result)
{
    // A missing argument reads as null or empty text, not an error.
    const auto value = [&arguments](int index) { return index < arguments.size() ? arguments.at(index).value() : QVariant(); };
    const auto text = [&arguments](int index) { return index < arguments.size() ? arguments.at(index).text() : QString(); };

    // Names arrive upper-cased. The status code is the raw text of argument 1, so a non-number
    // stops the report with a conversion error.
    if (upperName == QLatin1String("GETSTSDATE")) {
        bool isNumber = false;
        const int status = text(1).toInt(&isNumber);
        if (!isNumber)
            throw EConvertError(QStringLiteral("GetStsDate: '%1' is not a status code").arg(text(1)));
        DMQueryHelpers->GetStsDate(value(0), status, result, true);
    } else if (upperName == QLatin1String("GETADATA")) {
        // One pair of enclosing parentheses is removed, so "(Color)" asks for the item Color.
        QString itemName = text(1);
        if (itemName.size() >= 2 && itemName.startsWith(QLatin1Char('(')) && itemName.endsWith(QLatin1Char(')')))
            itemName = itemName.mid(1, itemName.size() - 2);
        result = DMQueryHelpers->GetAData(value(0), itemName);
    } else if (upperName == QLatin1String("MONEYTOSTR")) {
        // A null amount gives a null result; a value that cannot be read as money stops the
        // report.
        const QVariant amount = value(0);
        Currency money;
        if (amount.isValid() && !ValueToMoney(amount, money))
            throw EConvertError(QStringLiteral("MoneyToStr: '%1' is not an amount").arg(text(0)));
        // The words name the currency the documents print beside the amount.
        result = amount.isValid() ? QVariant(MoneyInWords(money, CurrencySymbol)) : QVariant();
    } else if (upperName == QLatin1String("TAXFREE")) {
        // The remaining functions pass their arguments to the shared helpers unchanged.
        result = RptTaxFree(value(0), value(1));
    } else if (upperName == QLatin1String("ROUNDTO")) {
        result = RptRoundTo(value(0), value(1));
    } else if (upperName == QLatin1String("PARTSTR")) {
        result = TDMQueryHelpers::PartStr(NvlStr(value(0)), NvlInt(value(1)));
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- barcode objects

void TRDM::lrpEnterRect(report::ReportObject& object)
{
    // Only barcode objects are handled; others print as designed.
    if (object.kind != report::ObjectKind::Barcode)
        return;
    // The tags are known in any letter case; the printed copy spells them as the provider
    // knows them, so that "[vbcode]" prints the code its type is chosen for.
    bool tagged = false;
    for (const char* tag : {"[vBCode]", "[vRprBC]", "[vDvcBC]"}) {
        const QString canonical = QLatin1String(tag);
        if (object.text.contains(canonical, Qt::CaseInsensitive)) {
            // Each tag found in any letter case is rewritten in its canonical spelling, so
            // "[vbcode]" becomes "[vBCode]" and the provider's exact comparison recognizes it.
            object.text.replace(canonical, canonical, Qt::CaseInsensitive);
            tagged = true;
        }
    }
    // A barcode without any of the tags keeps its own type and checksum.
    if (!tagged)
        return;
    // Tagged barcodes print without a checksum, as EAN-13 when the settings choose that format and
    // as Code 39 otherwise.
    object.checksum = false;
    object.barcodeType = Cfg().rgBarCode == BCodeFormatEAN13 ? report::BarcodeType::Ean13 : report::BarcodeType::Code39;
}

// ---------------------------------------------------------------- the start's slot

void InstallReportDataModule()
{
    // The slot creates no window and so returns null. The module is owned by the main form when
    // there is one, and by the application otherwise.
    Startup::SetCreationSlot(QStringLiteral("RDM"), []() -> QWidget* {
        // Freed with the main form, before the data module goes.
        QObject* owner = Startup::MainForm();
        RDM = new TRDM(owner ? owner : static_cast<QObject*>(qApp));
        return nullptr;
    });
}
