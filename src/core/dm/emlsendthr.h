#pragma once
// The e-mail worker of one notification row: it reads the row and the SMTP settings, sends the
// mail and writes the outcome back as the row's send state (1 while sending, 2 sent, 10 + the
// mail result on a failure). Every step that touches the database, the settings or a window
// runs on the GUI thread in a blocking call; only the SMTP dialogue runs on the worker, on
// copies, so later changes in the settings don't touch a send under way.
//
// A worker frees itself when done. When the data module goes, the live workers are told to
// stop: their dialogue ends at its current wait and their later steps find no module and do
// nothing. Nobody waits for a worker, so a slow server holds neither the user nor the exit.
#include <QThread>

#include <stop_token>

class QObject;

class TEmlSendThr : public QThread {
    Q_OBJECT
public:
    // Creates and starts the worker of the row with that key (call on the GUI thread).
    static void Start(int ntfID);
    // Every live worker stops and leaves the data module alone (its module goes).
    static void StopAll();
    // The workers alive now.
    static int LiveCount();
    // The longest wait for one step of the SMTP dialogue, in milliseconds.
    static int SendTimeoutMs;

protected:
    void run() override;

private:
    explicit TEmlSendThr(int ntfID);
    ~TEmlSendThr() override;
    // Runs the step on the GUI thread and waits for it; false when the module it was started
    // for is gone or the step failed.
    bool Synchronize(const std::function<void()>& step);
    void WriteState();

    int m_ntfID;
    int m_state = 0;
    bool m_plainLogin = false;
    quint64 m_generation;
    std::stop_source m_stop;
    QString m_sender, m_recipient, m_smtpUser, m_smtpPassword, m_server, m_port, m_senderName, m_subject, m_message;
};
