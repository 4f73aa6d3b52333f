#pragma once
// The About window: the program's title and version, its site, and the update panel that
// shows the last known reply of the update server and checks at once on request.
#include "core/updcheck.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QWidget;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // checker null or without an update address: no update panel; siteAddress empty: no site panel.
    TfrmAbout(TUpdChecker* checker, QTimer* periodicTimer, const QString& siteAddress, QWidget* parent = nullptr);

    QWidget *pnlURL = nullptr, *pnlUpd = nullptr;
    QLabel *lbTitle = nullptr, *lbDesc = nullptr, *lbVer = nullptr, *lbURL = nullptr, *lbUpd = nullptr, *lbChkUpd = nullptr,
           *lbChkDt = nullptr;
    QPushButton* btOk = nullptr;

    void ShowUpdState(TUpdCheckState state);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lbChkUpdClick();
    void lbUpdClick();
    void lbURLClick();
    void restartTimer();

    QPointer<TUpdChecker> m_checker;
    QPointer<QTimer> m_timer;
    bool m_updateKnown = false;
    bool m_timerStopped = false;
};

// Opens a link with the desktop; a refusal is reported in a warning box. Only http and https
// links are opened (the update link comes over plain HTTP).
void OpenLinkReporting(const QString& link);
// Opens the known update's link; nothing while there is none.
void OpenUpdLink();
// Shows the About window modally.
void ShowAbout(TUpdChecker* checker, QTimer* periodicTimer, const QString& siteAddress, QWidget* parent);
