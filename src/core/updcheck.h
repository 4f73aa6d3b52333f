#pragma once
// Asking the update server whether a newer release exists, and the timer that spaces the
// checks. The request runs in Qt's network layer; its reply, the database and the signals are
// handled on the GUI thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
namespace db {
class Database;
}

// What the indicators show of a check: 0 checking, 1 finished, 2 the reply was unreadable.
enum class TUpdCheckState { Checking = 0, Finished = 1, Failed = 2 };

class TUpdChecker : public QObject {
    Q_OBJECT
public:
    // updAddress empty: nothing is ever requested.
    TUpdChecker(db::Database& db, const QString& updAddress, const QString& exePath, QObject* parent = nullptr);

    const QString& updAddress() const { return m_updAddress; }
    // With network false only the stored reply is reloaded and the indicators refreshed.
    void StartUpdChk(bool network);
    // Re-reads the stored reply into UpdInfo(); a database that can't be read keeps what is known.
    void LoadStored();
    TUpdCheckState state() const { return m_state; }

    static constexpr int RequestTimeoutMs = 30000;

signals:
    void stateChanged(TUpdCheckState state);

private:
    void finish(TUpdCheckState state);

    db::Database& m_db;
    QString m_updAddress;
    QString m_exePath;
    QNetworkAccessManager* m_network = nullptr;
    TUpdCheckState m_state = TUpdCheckState::Finished;
};

// Starts a timed check now and then: every 10 to 50 minutes it re-reads the stored reply
// (another workplace may have stored a newer one) and asks the server when the last stored
// check is 720 minutes old.
class TObjUpdChkTimer : public QObject {
    Q_OBJECT
public:
    explicit TObjUpdChkTimer(TUpdChecker& checker, QObject* parent = nullptr);
    QTimer& timer() { return m_timer; }
    // What one tick does; the timer calls it.
    void Tick();

private:
    void drawInterval();
    TUpdChecker& m_checker;
    QTimer m_timer;
};
