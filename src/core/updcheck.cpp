/*
 * Checks the update server for a newer release and keeps the program-wide UpdInfo() in step with
 * the database. StartUpdChk gathers this installation's values and sends one GET. A readable 200
 * reply has its raw bytes handed to StoreUpdReply before the stored reply is reloaded. Each path
 * first emits Checking and ends, at once or when the reply finishes, with Finished or Failed.
 * TObjUpdChkTimer drives the checks with a single-shot timer whose interval is drawn anew on each
 * tick; each tick reloads the stored reply and asks the server only when UpdCheckDue allows.
 */
#include "core/updcheck.h"

#include "core/updatereply.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/db/database.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

// The network manager is a child of the checker and is freed with it. The database is held by
// reference and must outlive the checker.
TUpdChecker::TUpdChecker(db::Database& db, const QString& updAddress, const QString& exePath, QObject* parent)
    : QObject(parent), m_db(db), m_updAddress(updAddress), m_exePath(exePath), m_network(new QNetworkAccessManager(this))
{}

void TUpdChecker::LoadStored()
{
    try {
        LoadUpdInfo(m_db, UpdInfo());
    } catch (const std::exception&) {
        // A database that can't be read now keeps the known reply; the next check reads again.
    }
}

void TUpdChecker::finish(TUpdCheckState state)
{
    m_state = state;
    emit stateChanged(state);
}

void TUpdChecker::StartUpdChk(bool network)
{
    // Checking is announced first, so the indicators change even on the offline path, which
    // finishes at once.
    finish(TUpdCheckState::Checking);
    if (!network || m_updAddress.isEmpty()) {
        LoadStored();
        finish(TUpdCheckState::Finished);
        return;
    }
    TUpdRequestValues values;
    values.programVersion = ProgramVersionText();
    values.exeFileName = QFileInfo(m_exePath).fileName();
    values.exeMd5 = FileMd5Hex(m_exePath);
    try {
        // If the database can't be read, the check ends as Finished with no request and no reload,
        // so UpdInfo() keeps what it had.
        values.dbId = db::scalar(m_db, QStringLiteral("SELECT DBID FROM DBInfo")).toString();
        values.repairCount = db::scalar(m_db, QStringLiteral("SELECT Count(DvcID) FROM Dvc")).toLongLong();
    } catch (const std::exception&) {
        finish(TUpdCheckState::Finished);
        return;
    }
    QNetworkRequest request(UpdRequestUrl(m_updAddress, values));
    request.setTransferTimeout(RequestTimeoutMs);
    // The server's answer is used as it comes: a redirect could lead anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    // A reply longer than any readable one is cut off at once.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing reads the reply before it finishes, so the bytes available are everything
        // received so far. Aborting makes finished arrive with an error.
        if (reply->bytesAvailable() > UpdReplyMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // deleteLater waits for the event loop, so the reply stays readable for the rest of this
        // handler.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means no HTTP answer arrived. An error that comes with a status, such as an
        // abort after the headers, falls through and ends as Failed.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            // No answer: nothing is stored, the next tick asks again; the stored reply is shown.
            LoadStored();
            finish(TUpdCheckState::Finished);
            return;
        }
        // One byte more than the limit is read, so an oversized body stays oversized and
        // ParseUpdReply rejects it instead of reading a cut-off prefix.
        const QByteArray bytes = reply->isOpen() ? reply->read(UpdReplyMaxBytes + 1) : QByteArray();
        const std::optional<TUpdReply> parsed =
            status == 200 && reply->error() == QNetworkReply::NoError ? ParseUpdReply(bytes) : std::nullopt;
        if (parsed) {
            try {
                // The raw bytes are stored, not the parsed fields. UpdInfo(), passed as the known
                // reply, decides whether the bytes are replaced or only the check time moves.
                StoreUpdReply(m_db, bytes, *parsed, UpdInfo(), CurrentDateTime().toUTC());
            } catch (const std::exception&) {
                // Not stored: the next timed check asks again.
            }
        }
        LoadStored();
        // Failed means an answer came but was not a readable 200; a reply that could not be stored
        // still counts as Finished.
        finish(parsed ? TUpdCheckState::Finished : TUpdCheckState::Failed);
    });
}

TObjUpdChkTimer::TObjUpdChkTimer(TUpdChecker& checker, QObject* parent) : QObject(parent), m_checker(checker)
{
    m_timer.setSingleShot(true);
    drawInterval();
    connect(&m_timer, &QTimer::timeout, this, &TObjUpdChkTimer::Tick);
}

// Minutes become milliseconds: a draw of 25 gives 1,500,000 ms.
void TObjUpdChkTimer::drawInterval() { m_timer.setInterval(DrawUpdIntervalMinutes(*QRandomGenerator::global()) * 60 * 1000); }

void TObjUpdChkTimer::Tick()
{
    m_timer.stop();
    drawInterval();
    m_checker.LoadStored();
    // Reloading first lets a check stored by another workplace move lastCheckUtc, so this
    // workplace does not ask again.
    if (UpdCheckDue(CurrentDateTime().toUTC(), UpdInfo().lastCheckUtc))
        m_checker.StartUpdChk(true);
    // The request runs asynchronously, so the next wait is counted from this tick, not from the
    // reply.
    m_timer.start();
}
