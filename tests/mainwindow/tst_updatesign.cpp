// The update check as the staff meet it in the main window: the sign at the tool bar's end
// after a newer reply, the link it opens, and the About window from its button.
#include "mainwindowfixture.h"
#include "tinyhttpserver.h"

#include "core/gunit.h"
#include "core/shellopen.h"
#include "core/updatereply.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "coreui/frm_about.h"
#include "mainwindow/updatemodule.h"
#include "platform/ini/inifile.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

class TestUpdateSign : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<TinyHttpServer> server;
    QList<QUrl> opened;

    void writeProgramCfg(const QString& checkUrl)
    {
        IniFile cfg(QDir(AppDir).filePath(QStringLiteral("vlbrk.cfg")));
        cfg.writeString(QStringLiteral("Update"), QStringLiteral("CheckUrl"), checkUrl);
        cfg.writeString(QStringLiteral("Update"), QStringLiteral("SiteUrl"), QStringLiteral("https://example.org/"));
        QVERIFY(cfg.updateFile());
    }
    bool signShown() const { return f->window->imgUpdAvl->isVisible(); }

    // Opens the About window with the main window's button; inside runs while it is up.
    void aboutFromButton(const std::function<void(TfrmAbout&)>& inside)
    {
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            QVERIFY(about);
            seen = true;
            inside(*about);
            QTest::mouseClick(about->btOk, Qt::LeftButton);
        });
        QTest::mouseClick(f->window->btAbout, Qt::LeftButton);
        QVERIFY(seen);
    }

private slots:
    void init()
    {
        UpdInfo() = TUpdInfo();
        f = std::make_unique<MainWindowFixture>();
        server = std::make_unique<TinyHttpServer>();
        server->body = "9999.1.1.1\nhttps://example.org/get\n";
        opened.clear();
        SetShellOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        InstallUpdateModule();
    }
    void cleanup()
    {
        SetShellOpener({});
        f.reset();
        server.reset();
        UpdInfo() = TUpdInfo();
    }

    // A check asked from the About window finds a newer release: the window says so and the
    // main window's sign appears; the sign opens the release's link.
    void checkFromAboutShowsTheSign()
    {
        writeProgramCfg(server->address());
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        StartSessionUpdateChecks();
        QVERIFY(!signShown());
        aboutFromButton([this](TfrmAbout& about) {
            QVERIFY(about.pnlUpd->isVisible());
            QVERIFY(about.lbChkUpd->isVisible());
            QTest::mouseClick(about.lbChkUpd, Qt::LeftButton);
            QTRY_COMPARE(about.lbUpd->text(), QStringLiteral("Доступно обновление"));
        });
        QCOMPARE(server->requests.size(), 1);
        QVERIFY(signShown());
        QTest::mouseClick(f->window->imgUpdAvl, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/get"))});
    }

    // Another workplace stored the newer reply: the next login shows the sign without asking
    // the server; the same reply for this very version shows none.
    void storedReplyAtLogin_data()
    {
        QTest::addColumn<bool>("newer");
        QTest::newRow("newer release") << true;
        QTest::newRow("this release") << false;
    }
    void storedReplyAtLogin()
    {
        QFETCH(bool, newer);
        writeProgramCfg(server->address());
        const QByteArray bytes =
            (newer ? QByteArray("9999.1.1.1") : ProgramVersionText().toLatin1()) + "\nhttps://example.org/get\n";
        StoreUpdReply(DM->DB, bytes, *ParseUpdReply(bytes), TUpdInfo(), QDateTime::currentDateTimeUtc());
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        StartSessionUpdateChecks();
        QCoreApplication::processEvents();
        QTRY_COMPARE(signShown(), newer);
        QVERIFY(server->requests.isEmpty());
    }

    // Without an update address nothing is asked and the About window has no update panel.
    void noAddressNoPanel()
    {
        writeProgramCfg(QString());
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        StartSessionUpdateChecks();
        aboutFromButton([](TfrmAbout& about) {
            QVERIFY(!about.pnlUpd->isVisible());
            QVERIFY(about.pnlURL->isVisible());
        });
        QVERIFY(!signShown());
        QVERIFY(server->requests.isEmpty());
    }
};

QTEST_MAIN(TestUpdateSign)
#include "tst_updatesign.moc"
