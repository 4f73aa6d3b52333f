#pragma once
// The settings window over the main window's fixture: installed as at start (its command tbCfg,
// the window made for the connection), opened with the main window's button, and the steps a
// user takes while it is shown; a modal window it opens in turn (a book, the colour dialog) is
// acted on by the next steps given for it.
#include "mainwindow/mainwindowfixture.h"

#include "controls/wudlodblookupedit.h"
#include "core/cfgsettings.h"
#include "core/dm/connection.h"
#include "core/gunit.h"
#include "coreui/commands.h"
#include "platform/ini/inifile.h"
#include "refbooks/cfg/frm_cfg.h"
#include "refbooks/cfg/radiogroup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

class CfgFixture : public MainWindowFixture {
public:
    CfgFixture()
    {
        Cfg() = TCfgSettings();
        InstallSettingsWindow();
        // As the connection does when the database opens.
        TDMConnection::CreateCfgWindowIfMissing();
    }
    ~CfgFixture()
    {
        delete frmCfg.data();
        TDMConnection::CreateCfgWindowIfMissing = nullptr;
        Commands().Unregister(QStringLiteral("tbCfg"));
        Cfg() = TCfgSettings();
    }

    TfrmCfg& cfg() const { return *frmCfg; }

    // Runs the steps once the modal window of the class is up (closing it after, when the steps
    // did not: the settings window with its OK, any other by rejecting it).
    template <typename Window>
    static void whenModal(std::function<void(Window& window)> steps)
    {
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [poll, steps] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            if (!window || !window->isVisible() || !QTest::qWaitForWindowExposed(window))
                return;
            poll->stop();
            poll->deleteLater();
            QPointer<Window> guard(window);
            steps(*window);
            if (!guard || !guard->isVisible())
                return;
            if (auto* settings = qobject_cast<TfrmCfg*>(guard.data()))
                QTest::mouseClick(settings->btOk, Qt::LeftButton);
            if (guard && guard->isVisible())
                guard->hide();  // a window that would not close ends its loop all the same
        });
        poll->start();
    }

    // The settings opened with the main window's button; the steps run while they are shown.
    bool openSettings(std::function<void(TfrmCfg& window)> steps)
    {
        bool ran = false;
        whenModal<TfrmCfg>([&](TfrmCfg& window) {
            ran = true;
            steps(window);
        });
        QTest::mouseClick(window->tbCfg, Qt::LeftButton);
        return ran;
    }

    // The program settings stored in the database now.
    static IniFile storedSettings()
    {
        IniFile settings;
        settings.setText(db::scalar(DM->DB, QStringLiteral("SELECT Data FROM Cfg")).toString());
        return settings;
    }

    // Text typed over what an edit holds.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, text);
    }

    // A check box or radio button clicked on its box (a wide one takes clicks on its box and
    // text only).
    static void clickBox(QAbstractButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // A radio button of a group clicked.
    static void tick(TRadioGroup* group, int index) { clickBox(group->Button(index)); }
};
