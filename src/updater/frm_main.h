#pragma once
// The updater's window: a wizard of three pages without tabs (the release, the installation
// folder, the log of the update) and the button that moves on.
#include "updater/updaterun.h"
#include "updater/updrelease.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace updater {

class TfrmMain : public QWidget, private TUpdLog {
    Q_OBJECT
public:
    explicit TfrmMain(TUpdRelease release = ThisRelease(), QWidget* parent = nullptr);

    void Log_Msg(const QString& text) override;
    void Log_OK() override;

signals:
    // The updater is done: after a successful update or when the release does not apply.
    void finished(int exitCode);

private:
    void FormCreate();
    void btNextClick();
    void ProcessUpdate();
    void chooseFolder();
    // Back to the folder page after an update that stopped.
    void back();

    TUpdRelease m_release;
    QStackedWidget* pcMain = nullptr;
    QWidget* ts1 = nullptr;
    QWidget* ts2 = nullptr;
    QWidget* ts3 = nullptr;
    QLabel* lbHdr = nullptr;
    QPlainTextEdit* mNews = nullptr;
    QLineEdit* deDir = nullptr;
    QPlainTextEdit* mUpdLog = nullptr;
    QPushButton* btNext = nullptr;
};

}  // namespace updater
