#include "core/dm/emlsendthr.h"

#include "core/cfgsettings.h"
#include "core/frm_dm.h"
#include "core/valuehelpers.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/mail/sendmail.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QSet>

int TEmlSendThr::SendTimeoutMs = 60000;

namespace {

QMutex g_liveLock;
QSet<TEmlSendThr*> g_live;  // guarded by g_liveLock
// The data module's generation: a worker started for an earlier module touches nothing. Read
// and written on the GUI thread only.
quint64 g_generation = 1;

// The object whose thread runs the workers' steps: made on the GUI thread and kept for the
// whole process, so that a worker never posts to a freed object.
QObject* guiContext()
{
    static QObject* context = [] {
        auto* object = new QObject;
        if (QCoreApplication::instance())
            object->moveToThread(QCoreApplication::instance()->thread());
        return object;
    }();
    return context;
}

}  // namespace

TEmlSendThr::TEmlSendThr(int ntfID) : m_ntfID(ntfID), m_generation(g_generation) {}

TEmlSendThr::~TEmlSendThr() = default;

void TEmlSendThr::Start(int ntfID)
{
    guiContext();
    auto* worker = new TEmlSendThr(ntfID);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    {
        QMutexLocker lock(&g_liveLock);
        g_live.insert(worker);
    }
    worker->start();
}

void TEmlSendThr::StopAll()
{
    ++g_generation;
    QMutexLocker lock(&g_liveLock);
    for (TEmlSendThr* worker : std::as_const(g_live))
        worker->m_stop.request_stop();
}

int TEmlSendThr::LiveCount()
{
    QMutexLocker lock(&g_liveLock);
    return int(g_live.size());
}

bool TEmlSendThr::Synchronize(const std::function<void()>& step)
{
    bool done = false;
    QMetaObject::invokeMethod(
        guiContext(),
        [&] {
            if (!DM || m_generation != g_generation)
                return;
            try {
                step();
                done = true;
            } catch (...) {
                // The worker ends; the row keeps the last state written.
            }
        },
        Qt::BlockingQueuedConnection);
    return done;
}

void TEmlSendThr::WriteState()
{
    db::Statement update(DM->DB, QStringLiteral("UPDATE Ntf SET StsDt = :pDt, Sts = :pSts WHERE NtfID = :pID"));
    update.bind(QStringLiteral("pDt"), CurrentDateTime());
    update.bind(QStringLiteral("pSts"), m_state);
    update.bind(QStringLiteral("pID"), m_ntfID);
    update.execute();
}

void TEmlSendThr::run()
{
    struct Leave {
        TEmlSendThr* self;
        ~Leave()
        {
            QMutexLocker lock(&g_liveLock);
            g_live.remove(self);
        }
    } leave{this};

    // The row, read by its key.
    bool found = false;
    if (!Synchronize([&] {
            db::Statement row(DM->DB, QStringLiteral("SELECT Sndr, Recv, SndrNm, Sbj, Msg FROM Ntf WHERE NtfID = :pID"));
            row.bind(QStringLiteral("pID"), m_ntfID);
            if (!row.step())
                return;
            found = true;
            m_sender = NvlStr(row.value(0));
            m_recipient = NvlStr(row.value(1));
            m_senderName = NvlStr(row.value(2));
            m_subject = NvlStr(row.value(3));
            m_message = NvlStr(row.value(4));
        }))
        return;
    if (!found || m_stop.stop_requested())
        return;

    m_state = 1;
    if (!Synchronize([this] {
            WriteState();
            DM->RefreshNtfLists();
            const TCfgSettings& cfg = Cfg();
            m_smtpUser = cfg.edSMTPUsr;
            m_smtpPassword = cfg.edSMTPPwd;
            m_server = cfg.edSMTPSrv;
            m_port = cfg.edSMTPPrt;
            m_plainLogin = cfg.cbSMTPPlainAuth;
        }))
        return;

    mail::SendMailOptions options;
    options.timeoutMs = SendTimeoutMs;
    options.stop = m_stop.get_token();
    options.plainLogin = m_plainLogin;
    QString failure;
    const int result = mail::SendMail(m_sender, m_recipient, m_smtpUser, m_smtpPassword, m_server, m_port, m_senderName,
                                      m_subject, m_message, options, &failure);
    m_smtpPassword.clear();
    // The row keeps what it means in the user's words; the log keeps the server's or the
    // connection's own (never the password).
    if (result != mail::smSent)
        qWarning().noquote() << QStringLiteral("Notification %1: mail not sent (%2): %3").arg(m_ntfID).arg(result).arg(failure);
    m_state = result == mail::smSent ? 2 : 10 + result;

    Synchronize([this] {
        WriteState();
        DM->RefreshNtfLists();
    });
}
