/*
 * Creates, sends and lists the client notifications of a repair's status changes.
 * IssueStatusNotification reads the new status's templates from tbDvcSts and either sends at once
 * through SendStsNtf or keeps the request in PendingStsNtf, for FlushStsNtf to send later, while
 * the repair card shows another data page. SendStsNtf appends an Ntf row to qrNtf with its
 * templates expanded by NtfTmplParser against the current repair's datasets. It then starts a mail
 * thread for that row or opens a messenger link at once. ResendNtf moves a failed row back to
 * waiting with a conditional update before sending it again. The calc fields and RefreshNtfLists
 * keep qrNtf and qrNtfAll showing state texts and shortened messages.
 */
#include "core/dm/notifications.h"

#include "core/cfgsettings.h"
#include "core/dm/bridges.h"
#include "core/dm/emlsendthr.h"
#include "core/frm_dm.h"
#include "core/frm_dm_ntf_rs.h"
#include "core/gunit.h"
#include "core/programcfg.h"
#include "core/shellopen.h"
#include "core/usrprm.h"
#include "core/valuehelpers.h"
#include "core/waitscope.h"
#include "platform/clock.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/report/bracketscanner.h"
#include "platform/report/exprvalue.h"

#include <QUrl>

TDMNotifications* NotificationsPartOfDM() { return DM; }

TDMNotifications::TDMNotifications(TDM& dm) : TDataModulePart(dm) {}

// Every mail sender thread is stopped when this part is destroyed.
TDMNotifications::~TDMNotifications() { StopEmlSenders(); }

void TDMNotifications::WireNotificationRules()
{
    // qrNtf is a detail of dsDvc, the current repair's notifications newest first.
    qrNtf.SetSQL(QStringLiteral("SELECT Ntf.* FROM Ntf WHERE (Ntf.Dvc) = :DvcID ORDER BY Dt DESC;"));
    qrNtf.SetMasterSource(&m_dm.dsDvc);
    qrNtf.MasterFields = QStringLiteral("DvcID");
    qrNtf.LinkedFields = QStringLiteral("Dvc");
    qrNtf.KeyFields = QStringLiteral("NtfID");
    qrNtf.SetIndexFieldNames(QStringLiteral("Dt DESC"));
    // The journal: a notification whose repair is gone still shows, without a number.
    qrNtfAll.SetSQL(
        QStringLiteral("SELECT Ntf.*, Dvc.N AS DvcN FROM Ntf LEFT JOIN Dvc ON Dvc.DvcID = Ntf.Dvc ORDER BY Ntf.Dt DESC;"));
    // Both lists share the state and message texts, filled by qrNtfCalcFields.
    for (TDataSet* ds : {static_cast<TDataSet*>(&qrNtf), static_cast<TDataSet*>(&qrNtfAll)}) {
        ds->AddCalcField(QStringLiteral("clcStsStr"), ftString, 255);
        ds->AddCalcField(QStringLiteral("clcMsg"), ftString, 255);
        ds->OnCalcFields = [this](TDataSet& d) { qrNtfCalcFields(d); };
    }

    // Variables are resolved by lower-case name, which is the form NtfTmplVariable compares
    // against.
    NtfTmplParser = std::make_unique<report::ExpressionParser>(report::VariableNames::LowerCase);
    NtfTmplParser->setVariableResolver([this](const QString& name, QVariant& value) { return NtfTmplVariable(name, value); });
    NtfTmplParser->setFunctionHandler([this](const QString& name, const report::ExprArguments& args, QVariant& result) {
        // Only GETADATA is handled; for any other name it returns false. With no argument the
        // result is an empty text, otherwise the first argument names the kind.
        if (name != QLatin1String("GETADATA"))
            return false;
        result = args.isEmpty() ? QVariant(QString()) : NtfTmplGetAData(NvlStr(args.first().value()));
        return true;
    });
}

// ---------------------------------------------------------------- the request of a new status

void TDMNotifications::IssueStatusNotification(int status)
{
    // The card bridge may be null; each use below checks it.
    IRepairCardBridge* card = RepairCardBridge();
    TDataSet& repair = m_dm.qrDvc;
    const QVariant repairKey = repair.FieldByName(QStringLiteral("DvcID")).Value();

    // The act of completed work on issue.
    m_dm.OpenActWhenGranted(Rights::ActOnIssue);

    // The client's notification about the new status.
    if (!Cfg().cbNtfEnable)
        return;
    // The status's row must give all four values with NtfEnbl true; otherwise no notification is
    // made, though the act above has already been opened.
    const QVariantList templates =
        m_dm.tbDvcSts.Lookup(QStringLiteral("StsID"), status, QStringLiteral("NtfEnbl;NtfToEmlTmpl;NtfSbjTmpl;NtfTmpl")).toList();
    if (templates.size() != 4 || !NvlBool(templates.at(0)))
        return;
    if (card)
        card->StoreCardEdits();
    TStatusChangeNotifyInfo request;
    request.repairKey = NvlInt(repairKey);
    TDataSet& self = m_dm.tbSelf;
    // The sender name comes from tbSelf only when it has a row; otherwise it stays empty.
    if (self.Active() && !self.IsEmpty())
        request.senderName = NvlStr(self.FieldByName(QStringLiteral("Nm")).Value());
    request.senderAddress = Cfg().edFromEml;
    request.recipientTemplate = NvlStr(templates.at(1));
    request.subjectTemplate = NvlStr(templates.at(2));
    request.messageTemplate = NvlStr(templates.at(3));
    TWaitScope::Hide();
    // An older pending request is sent or dropped before the new one is made, so at most one
    // request waits.
    FlushStsNtf();
    // While the card shows another data page the request is kept, marked pending, for FlushStsNtf.
    if (card && card->CardShowsOtherDataPage()) {
        request.pending = true;
        PendingStsNtf = request;
    } else {
        SendStsNtf(request);
    }
}

void TDMNotifications::FlushStsNtf()
{
    if (!PendingStsNtf.pending)
        return;
    // The flag is cleared before sending, so a request is tried at most once.
    PendingStsNtf.pending = false;
    // A request for a repair the user has left meanwhile is dropped.
    if (PendingStsNtf.repairKey ==
        NvlInt(m_dm.qrDvc.Active() ? m_dm.qrDvc.FieldByName(QStringLiteral("DvcID")).Value() : QVariant()))
        SendStsNtf(PendingStsNtf);
}

void TDMNotifications::SendStsNtf(const TStatusChangeNotifyInfo& r)
{
    SendStsNtf(r.repairKey, r.senderName, r.senderAddress, r.recipientTemplate, r.subjectTemplate, r.messageTemplate);
}

// ---------------------------------------------------------------- creating and sending a row

void TDMNotifications::SendStsNtf(int repairKey, const QString& senderName, const QString& senderAddress,
                                  const QString& recipientTemplate, const QString& subjectTemplate,
                                  const QString& messageTemplate)
{
    TDataSet& repair = m_dm.qrDvc;
    // The repair may have changed or closed since the request; then nothing is sent.
    if (!repair.Active() || repairKey != NvlInt(repair.FieldByName(QStringLiteral("DvcID")).Value()))
        return;
    if (!qrNtf.Active())
        qrNtf.Open();
    // Mode 0 sends by mail and mode 1 by messenger link; any other mode sends nothing.
    const int mode = Cfg().rgNtfMode;
    if (mode != 0 && mode != 1)
        return;
    const bool byMail = mode == 0;
    qrNtf.Append();
    auto field = [this](const char* name) -> TField& { return qrNtf.FieldByName(QLatin1String(name)); };
    field("Dt").SetValue(CurrentDateTime());
    field("Sts").SetValue(int(NtfWaiting));
    // A messenger link has no sender and no subject.
    field("SndrNm").SetValue(byMail ? senderName : QStringLiteral("-"));
    field("Sndr").SetValue(byMail ? senderAddress : QStringLiteral("-"));
    // Only mail gets an expanded subject; the recipient and message are expanded for both modes.
    field("Sbj").SetValue(byMail ? ExpandNtfTmpl(subjectTemplate) : QStringLiteral("-"));
    field("Recv").SetValue(ExpandNtfTmpl(recipientTemplate));
    field("Msg").SetValue(ExpandNtfTmpl(messageTemplate));
    if (Cfg().cbNtfQr) {
        // Without a preview there is no one to confirm: nothing goes out.
        INotificationPreview* preview = NotificationPreview();
        // Only an answer of 1 goes on; mail previews with 0 and messenger with 2. Any other answer
        // cancels the unposted row.
        const int confirmed =
            preview ? TWaitScope::AroundDialog([&] { return preview->ShowNotification(qrNtf, byMail ? 0 : 2); }) : 0;
        if (confirmed != 1) {
            if (qrNtf.State() == dsInsert || qrNtf.State() == dsEdit)
                qrNtf.Cancel();
            return;
        }
    }
    // SendByMessenger posts the row itself and records the outcome at once.
    if (!byMail) {
        SendByMessenger();
        return;
    }
    // The row must be stored before the thread starts, because the thread gets only its NtfID; a
    // failed post sends nothing.
    PostIfEditing(qrNtf);
    if (qrNtf.PostFailed())
        return;
    TEmlSendThr::Start(NvlInt(field("NtfID").Value()));
}

namespace {
QUrl MessengerLink(const QString& base, const QString& recipient, const QString& message)
{
    // The recipient and the message are data: each is percent-encoded, so neither can add a
    // path, a query key or a fragment of its own.
    const QByteArray link = base.toUtf8() + QUrl::toPercentEncoding(recipient) + "?text=" + QUrl::toPercentEncoding(message);
    // Example: recipient "+1 555" is appended as "%2B1%20555". A byte sequence StrictMode refuses
    // gives an invalid QUrl, which the callers record as a link failure.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}
}  // namespace

bool TDMNotifications::ResendNtf(int ntfID)
{
    const QVariant state = db::scalar(m_db, QStringLiteral("SELECT Sts FROM Ntf WHERE NtfID = :pID"), {{"pID", ntfID}});
    // A missing row or a state that is not a failure is not resent.
    if (!NtfStateFailed(state))
        return false;
    const int failed = NvlInt(state);
    // The row is taken back to waiting only while it still is in the state read, so that a
    // second click, or another copy, does not send it twice.
    db::Statement claim(m_db, QStringLiteral("UPDATE Ntf SET Sts = :pSts, StsDt = :pDt WHERE NtfID = :pID AND Sts = :pOld"));
    claim.bind(QStringLiteral("pSts"), int(NtfWaiting));
    claim.bind(QStringLiteral("pDt"), CurrentDateTime());
    claim.bind(QStringLiteral("pID"), ntfID);
    claim.bind(QStringLiteral("pOld"), failed);
    claim.execute();
    // Any count but one means another caller changed the state first; nothing is sent.
    if (m_db.changes() != 1)
        return false;
    // States below NtfLinkFailed go back to the mail thread; the others reopen the messenger link.
    if (failed < NtfLinkFailed) {
        RefreshNtfLists();
        TEmlSendThr::Start(ntfID);
        return true;
    }
    db::Statement row(m_db, QStringLiteral("SELECT Recv, Msg FROM Ntf WHERE NtfID = :pID"));
    row.bind(QStringLiteral("pID"), ntfID);
    const bool found = row.step();
    // A row that has vanished gives an invalid link, so the row is marked NtfLinkFailed.
    const QUrl link = found ? MessengerLink(MessengerLinkBase(AppDir), NvlStr(row.value(0)), NvlStr(row.value(1))) : QUrl();
    row.reset();
    const bool opened = link.isValid() && ShellOpen(link);
    db::Statement outcome(m_db, QStringLiteral("UPDATE Ntf SET Sts = :pSts, StsDt = :pDt WHERE NtfID = :pID"));
    outcome.bind(QStringLiteral("pSts"), opened ? int(NtfSent) : int(NtfLinkFailed));
    outcome.bind(QStringLiteral("pDt"), CurrentDateTime());
    outcome.bind(QStringLiteral("pID"), ntfID);
    outcome.execute();
    // The lists are read again so they show the new state, or are marked stale while a preview is
    // shown.
    RefreshNtfLists();
    return true;
}

void TDMNotifications::SendByMessenger()
{
    // The row is posted first so it is stored, then edited again to take the outcome.
    PostIfEditing(qrNtf);
    if (qrNtf.PostFailed())
        return;
    qrNtf.Edit();
    const QUrl link = MessengerLink(MessengerLinkBase(AppDir), NvlStr(qrNtf.FieldByName(QStringLiteral("Recv")).Value()),
                                    NvlStr(qrNtf.FieldByName(QStringLiteral("Msg")).Value()));
    // The desktop tells only whether it took the link: a refusal is state 30.
    const bool opened = link.isValid() && ShellOpen(link);
    qrNtf.FieldByName(QStringLiteral("Sts")).SetValue(opened ? int(NtfSent) : int(NtfLinkFailed));
    qrNtf.FieldByName(QStringLiteral("StsDt")).SetValue(CurrentDateTime());
    qrNtf.Post();
}

// ---------------------------------------------------------------- templates

QString TDMNotifications::ExpandNtfTmpl(const QString& tmpl)
{
    // If any of the four datasets the variables read is closed, the error text replaces the whole
    // expansion and is stored as the field's value.
    for (const TDataSet* ds :
         std::initializer_list<const TDataSet*>{&m_dm.qrDvc, &m_dm.qrDvcStsHst, &m_dm.qrDvc_Ttl, &m_dm.qrDvcWrk})
        if (!ds->Active())
            return QStringLiteral("ERROR: DataSet not active!");
    // Money in the session's money form, with its cents; other values as the language writes them.
    return report::expandBrackets(tmpl, *NtfTmplParser, [](const QVariant& value) {
        // Currency is recognised by its type id; every other value goes to report::valueToText.
        return value.typeId() == qMetaTypeId<Currency>() ? MoneyText(value.value<Currency>()) : report::valueToText(value);
    });
}

bool TDMNotifications::NtfTmplVariable(const QString& name, QVariant& value)
{
    TDataSet& repair = m_dm.qrDvc;
    auto text = [&repair](const char* field) { return QVariant(NvlStr(repair.FieldByName(QLatin1String(field)).Value())); };
    auto money = [this](const char* field) { return NvlCurr(m_dm.qrDvc_Ttl.FieldByName(QLatin1String(field)).Value()); };
    // The names are in lower case, matching the parser; an unknown name returns false.
    if (name == QLatin1String("clnteml"))
        value = text("luClntEml");
    else if (name == QLatin1String("clntnm"))
        value = text("luClntNm");
    else if (name == QLatin1String("clnttel"))
        value = text("luClntTel");
    else if (name == QLatin1String("docn"))
        value = text("N");
    else if (name == QLatin1String("brnd"))
        value = text("luBrndNm");
    else if (name == QLatin1String("mdl"))
        value = text("DvcNm");
    else if (name == QLatin1String("dvctp"))
        value = text("luDvcTpNm");
    else if (name == QLatin1String("stsnm"))
        value = NvlStr(m_dm.qrDvcStsHst.FieldByName(QStringLiteral("luStsNm")).Value());
    else if (name == QLatin1String("stsdt"))
        value = NvlStr(m_dm.qrDvcStsHst.FieldByName(QStringLiteral("Dt")).Value());
    else if (name == QLatin1String("wrksum"))
        value = QVariant::fromValue(money("Wrk"));
    else if (name == QLatin1String("prtsum"))
        value = QVariant::fromValue(money("TMC"));
    else if (name == QLatin1String("ttlsum"))
        value = QVariant::fromValue(money("Wrk") + money("TMC"));
    else if (name == QLatin1String("mstr"))
        value = text("luMstr");
    else if (name == QLatin1String("usr"))
        value = CurrentUserName;
    else if (name == QLatin1String("dvcsn"))
        value = text("SN");
    else if (name == QLatin1String("dmglst")) {
        QString damage = NvlStr(repair.FieldByName(QStringLiteral("DmgNm")).Value());
        // Example: "scratch\r\ncrack" becomes "scratch\r; crack", then "scratch; crack" once '\r'
        // is removed.
        damage.replace(QLatin1Char('\n'), QStringLiteral("; ")).remove(QLatin1Char('\r'));
        value = damage.isEmpty() ? QStringLiteral("-") : damage;
    } else if (name == QLatin1String("wrklst")) {
        QStringList works;
        TDataSet& rows = m_dm.qrDvcWrk;
        // Every work is fetched first, so RowsLoaded counts all of them and not only those read so
        // far.
        rows.FetchAll();
        const TField& work = rows.FieldByName(QStringLiteral("luWrkNm"));
        for (int row = 0; row < rows.RowsLoaded(); ++row)
            works << NvlStr(rows.RowValue(row, work));
        value = works.isEmpty() ? QStringLiteral("-") : works.join(QStringLiteral("; "));
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the lists

QString NtfStateText(const QVariant& state)
{
    // Waiting, processing and sent have their own texts; every other value is written as a
    // failure.
    switch (NvlInt(state)) {
    case NtfWaiting:
        return frm_dm::rs035;
    case NtfProcessing:
        return frm_dm::rs036;
    case NtfSent:
        return frm_dm::rs037;
    default:
        break;
    }
    // A failure: its number and, where it has one, what it means.
    const int value = NvlInt(state);
    static const std::pair<int, const ResourceString*> meanings[] = {
        {11, &frm_dm::rs911}, {12, &frm_dm::rs912}, {13, &frm_dm::rs913}, {14, &frm_dm::rs914}, {15, &frm_dm::rs915},
        {16, &frm_dm::rs916}, {17, &frm_dm::rs917}, {18, &frm_dm::rs918}, {19, &frm_dm::rs919}, {20, &frm_dm::rs935},
        {21, &frm_dm::rs936}, {22, &frm_dm::rs937}, {30, &frm_dm::rs930}};
    // Example: state 12 gives rs038, ": 12" and rs912's text in parentheses; a number not in the
    // table, such as 25, gives only rs038 and ": 25".
    QString text = QString(frm_dm::rs038) + QStringLiteral(": ") + QString::number(value);
    for (const auto& [number, meaning] : meanings)
        if (number == value)
            text += QStringLiteral(" (") + meaning->text() + QLatin1Char(')');
    return text;
}

bool NtfStateFailed(const QVariant& state)
{
    // Null is not a failure, so ResendNtf refuses a row it cannot read.
    if (IsNullValue(state))
        return false;
    const int value = NvlInt(state);
    return value != NtfWaiting && value != NtfProcessing && value != NtfSent;
}

QString NtfListMessage(const QVariant& message)
{
    QString text = NvlStr(message);
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Example: a 150-character message keeps its first 97 characters plus "...", 100 in all.
    if (text.size() > 100)
        text = text.left(97) + QStringLiteral("...");
    return text;
}

void TDMNotifications::qrNtfCalcFields(TDataSet& ds)
{
    ds.FieldByName(QStringLiteral("clcStsStr")).SetValue(NtfStateText(ds.FieldByName(QStringLiteral("Sts")).Value()));
    ds.FieldByName(QStringLiteral("clcMsg")).SetValue(NtfListMessage(ds.FieldByName(QStringLiteral("Msg")).Value()));
}

void TDMNotifications::RefreshNtfLists()
{
    INotificationPreview* preview = NotificationPreview();
    // While a preview is shown the lists are not read again; NtfListsFresh set to false records
    // that they are stale.
    if (preview && preview->PreviewShown()) {
        NtfListsFresh = false;
        return;
    }
    for (TDataSet* list : {static_cast<TDataSet*>(&qrNtf), static_cast<TDataSet*>(&qrNtfAll)})
        if (list->Active() && list->State() == dsBrowse)
            list->Refresh();
    NtfListsFresh = true;
}

QVariant TDMNotifications::NtfTmplGetAData(const QString& kindName)
{
    // The repair's item whose kind has that name, whatever the letter case.
    TDataSet& items = m_dm.qrDvcADt;
    // An empty name or a closed dataset gives an empty text.
    if (kindName.isEmpty() || !items.Active() || !m_dm.tbADt.Active())
        return QString();
    items.FetchAll();
    const TField& kind = items.FieldByName(QStringLiteral("luADtNm"));
    const TField& value = items.FieldByName(QStringLiteral("Vle"));
    // The first item whose kind matches is used; with no match the result is an empty text.
    for (int row = 0; row < items.RowsLoaded(); ++row)
        if (NvlStr(items.RowValue(row, kind)).compare(kindName, Qt::CaseInsensitive) == 0)
            return NvlStr(items.RowValue(row, value));
    return QString();
}

void TDMNotifications::StopEmlSenders() { TEmlSendThr::StopAll(); }
