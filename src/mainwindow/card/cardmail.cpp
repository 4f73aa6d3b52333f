// The card's button btSendEml: a mail to the client about the repair, opened in the user's own
// mail program.
#include "mainwindow/card/cardmail.h"

#include "controls/wudlodblookupedit.h"
#include "core/dm/statuses.h"
#include "core/shellopen.h"
#include "core/valuehelpers.h"
#include "mainwindow/card/cardmail_rs.h"
#include "mainwindow/card/repaircard.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/prompter.h"
#include "platform/formatsettings.h"

#include <QLocale>

// Builds a mailto link. The subject is rs025 with the brand and model. The body is a greeting
// line, a line naming the device, then one line per status in the form "date - status", with each
// line ended by CRLF.
QUrl ClientMailLink(const TClientMailInfo& info)
{
    const QString subject =
        frm_main::rs025 + QStringLiteral(" ") + info.brand + QLatin1Char(' ') + info.model + QStringLiteral(". ");
    QString body = frm_main::rs026 + QLatin1Char(' ') + info.clientName + QStringLiteral("\r\n") + frm_main::rs027 +
                   QLatin1Char(' ') + info.deviceType + QLatin1Char(' ') + info.brand + QLatin1Char(' ') + info.model +
                   QStringLiteral(":\r\n");
    for (const auto& [date, status] : info.statuses)
        body += date.toString(ShortDateFormat()) + QStringLiteral(" - ") + status + QStringLiteral("\r\n");
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(info.email.trimmed(), "@") +
                            "?subject=" + QUrl::toPercentEncoding(subject) + "&Body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(link);
}

void TRepairCard::btSendEmlClick()
{
    const QString email = leClntEml->GetText().trimmed();
    // With no address, an information message is shown and the history is never read.
    if (email.isEmpty()) {
        MessageDlg(frm_main::rs024, mtInformation, mbOK);
        return;
    }
    TDataSet& history = DMStatuses->qrDvcStsHst;
    // A pending edit of the history is posted first, so it is included in the list.
    PostIfEditing(history);
    TClientMailInfo info;
    info.email = email;
    info.clientName = leClntNm->GetText();
    info.deviceType = lcbDvcTp->GetText();
    info.brand = lcbBrnd->GetText();
    info.model = ModelText();
    if (history.Active()) {
        // All rows are fetched so that RowsLoaded covers the whole history, not only the rows
        // fetched so far.
        history.FetchAll();
        const TField& date = history.FieldByName(QStringLiteral("Dt"));
        const TField& status = history.FieldByName(QStringLiteral("luStsNm"));
        for (int row = 0; row < history.RowsLoaded(); ++row)
            info.statuses.append({history.RowValue(row, date).toDateTime().date(), NvlStr(history.RowValue(row, status))});
    }
    const QUrl link = ClientMailLink(info);
    // If the mail program cannot be opened, the message shows the link so it can be used by hand.
    if (!ShellOpen(link))
        MessageDlg(frm_main::rs028 + QStringLiteral("\n") + link.toDisplayString(), mtWarning, mbOK);
}
