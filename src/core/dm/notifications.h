#pragma once
// The data module's notifications: what a new status of a repair sets off (the act of
// completed work on issue, the client's notification about the status), the notification rows
// of a repair and of the journal, their templates and their sending: by e-mail on a worker of
// its own (emlsendthr.h), or as a messenger link opened in the browser.
#include "core/dm/dmpart.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/query.h"
#include "platform/report/expressionparser.h"

#include <QString>
#include <memory>

// A notification to the client about a status change of a repair.
struct TStatusChangeNotifyInfo {
    int repairKey = 0;
    bool pending = false;
    QString senderName;
    QString senderAddress;
    QString recipientTemplate;
    QString subjectTemplate;
    QString messageTemplate;
};

// Send states of a notification row (Ntf.Sts); 10 + the mail result on an e-mail failure, 30 +
// the shell's result when a link could not be opened.
enum TNtfState { NtfWaiting = 0, NtfProcessing = 1, NtfSent = 2, NtfMailFailed = 10, NtfLinkFailed = 30 };

class TDMNotifications : private TDataModulePart {
public:
    explicit TDMNotifications(TDM& dm);
    ~TDMNotifications();

    // The current repair's notifications (newest first) and the journal of all of them.
    THZQuery qrNtf{&m_db, QStringLiteral("qrNtf")};
    TDataSource dsNtf{&qrNtf};
    TReadOnlyQuery qrNtfAll{&m_db, QStringLiteral("qrNtfAll")};
    TDataSource dsNtfAll{&qrNtfAll};
    // The expression parser of the templates: the repair's variables and GETADATA.
    std::unique_ptr<report::ExpressionParser> NtfTmplParser;

    // The request held while the card shows its page of other data.
    TStatusChangeNotifyInfo PendingStsNtf;
    // False while an e-mail worker could not refresh the lists because the preview was open.
    bool NtfListsFresh = true;

    // After a status of the current repair was written (its transaction is over).
    void IssueStatusNotification(int status);
    // Creates and sends one notification for the current repair; another repair's key does nothing.
    void SendStsNtf(int repairKey, const QString& senderName, const QString& senderAddress, const QString& recipientTemplate,
                    const QString& subjectTemplate, const QString& messageTemplate);
    void SendStsNtf(const TStatusChangeNotifyInfo& request);
    // Sends the held request when it is still about the current repair, else drops it.
    void FlushStsNtf();
    // The template with its bracketed expressions replaced by the current repair's values.
    QString ExpandNtfTmpl(const QString& tmpl);
    void qrNtfCalcFields(TDataSet& ds);
    // The lists after a worker wrote its row: refreshed now, or once the preview closes.
    void RefreshNtfLists();
    // Sends a failed notification again the way it went first: an e-mail by a new worker, a
    // messenger link opened again. False when the row is gone or no longer failed (another
    // click or another copy sent it meanwhile).
    bool ResendNtf(int ntfID);

    // Once, when the whole module is built: statements, fields and events.
    void WireNotificationRules();

    // The live workers are told to stop (the module goes); none is waited for.
    void StopEmlSenders();

private:
    bool NtfTmplVariable(const QString& name, QVariant& value);
    QVariant NtfTmplGetAData(const QString& kindName);
    void SendByMessenger();
};

// The text of a send state as the lists show it.
QString NtfStateText(const QVariant& state);
// A row in that state failed and may be sent again (not waiting, sending or sent).
bool NtfStateFailed(const QVariant& state);
// The message as the lists show it: on one line, at most 100 characters.
QString NtfListMessage(const QVariant& message);

TDMNotifications* NotificationsPartOfDM();
inline constexpr TPartHandle<TDMNotifications> DMNotifications{&NotificationsPartOfDM};
