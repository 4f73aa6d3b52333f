// The About window as the user sees and clicks it: the update panel from the stored reply,
// opening links, checking at once and the periodic timer held while it is open.
#include "core/shellopen.h"
#include "core/translation.h"
#include "core/updinfo.h"
#include "core/valuehelpers.h"
#include "coreui/frm_about.h"
#include "platform/db/database.h"
#include "programfolder.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

// Each test gets a fresh program folder and database, a cleared update state, and a shell opener.
// The opener records every URL and answers with shellAccepts, so no link leaves the process.
class TestFrmAbout : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> folder;
    std::unique_ptr<db::Database> database;
    QList<QUrl> opened;
    bool shellAccepts = true;

    // Writes the raw reply and a fixed check time into DBInfo. The UPDATE has no WHERE, so every
    // row gets them.
    void storeReply(const QByteArray& reply)
    {
        db::Statement store(*database, QStringLiteral("UPDATE DBInfo SET UChk = :p, UChkDt = :d"));
        store.bind(QStringLiteral("p"), StreamToBlobField(reply));
        store.bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        store.step();
    }

private slots:
    void init()
    {
        folder = std::make_unique<TestProgramFolder>();
        database = std::make_unique<db::Database>();
        OpenProgramDatabase(*database, AppDir);
        // Resets the global update info, so a reply read in one test does not show in the next.
        UpdInfo() = TUpdInfo();
        opened.clear();
        // Links succeed by default, and only refusedLinks turns this off.
        shellAccepts = true;
        SetShellOpener([this](const QUrl& url) {
            opened << url;
            return shellAccepts;
        });
    }
    void cleanup()
    {
        SetShellOpener({});
        // Released in the reverse order of init: the database first, then the folder it was opened
        // on.
        database.reset();
        folder.reset();
    }

    // The line under the program's name, in the session's language.
    void descriptionInTheSessionLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("description");
        QTest::newRow("Russian") << int(LangSetting::Russian) << "Программа для сервисного центра и ремонтной мастерской.";
        QTest::newRow("English") << int(LangSetting::English) << "Software for repair service or workshop.";
    }
    void descriptionInTheSessionLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, description);
        // The guard restores the interface language even when QCOMPARE returns early.
        ApplyResourceLanguage(language, AppDir, QLocale::Russian);
        const auto back = qScopeGuard([] { ResetInterfaceLanguage(); });
        TfrmAbout about(nullptr, nullptr, QString());
        QCOMPARE(about.lbDesc->text(), description);
    }

    void panelsFollowTheAddresses()
    {
        // With no checker and no address, both the address panel and the update panel are hidden.
        // isVisibleTo is used because the dialog itself is never shown.
        TfrmAbout bare(nullptr, nullptr, QString());
        QVERIFY(!bare.pnlURL->isVisibleTo(&bare));
        QVERIFY(!bare.pnlUpd->isVisibleTo(&bare));
        // Nothing answers on port 9, so no real check can succeed.
        TUpdChecker checker(*database, QStringLiteral("http://127.0.0.1:9"), QString());
        TfrmAbout full(&checker, nullptr, QStringLiteral("https://example.org/"));
        QVERIFY(full.pnlURL->isVisibleTo(&full));
        QVERIFY(full.pnlUpd->isVisibleTo(&full));
        QCOMPARE(full.lbURL->text(), QStringLiteral("https://example.org/"));
        QVERIFY(full.lbVer->text().endsWith(ProgramVersionText()));
    }

    void storedReplyOnShow_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("underlined");
        // A version far above any real one counts as newer and shows an underlined label. An older
        // reply or no stored reply shows the same no-update text without underline.
        QTest::newRow("newer") << QByteArray("9999.0.0.0\nhttps://example.org/get\n") << "Доступно обновление" << true;
        QTest::newRow("older") << QByteArray("1.0.0.0\nhttps://example.org/get\n") << "Обновлений нет" << false;
        QTest::newRow("nothing stored") << QByteArray() << "Обновлений нет" << false;
    }
    void storedReplyOnShow()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        QFETCH(bool, underlined);
        if (!reply.isEmpty())
            storeReply(reply);
        TUpdChecker checker(*database, QStringLiteral("http://127.0.0.1:9"), QString());
        // A 600000 ms timer running before the window opens must be stopped while the window is
        // shown and running again after OK.
        QTimer periodic;
        periodic.setInterval(600000);
        periodic.start();
        TfrmAbout about(&checker, &periodic, QString());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QVERIFY(!periodic.isActive());
        QCOMPARE(about.lbUpd->text(), text);
        QCOMPARE(about.lbUpd->font().underline(), underlined);
        QVERIFY(about.lbChkUpd->isVisible());
        // The "checked" date appears only when a reply was stored.
        QCOMPARE(about.lbChkDt->text().startsWith(QStringLiteral("проверено ")), !reply.isEmpty());

        QTest::mouseClick(about.lbUpd, Qt::LeftButton);
        // Clicking the label opens the reply's second-line address, but only in the underlined
        // row.
        QCOMPARE(opened, underlined ? QList<QUrl>{QUrl(QStringLiteral("https://example.org/get"))} : QList<QUrl>{});

        QTest::mouseClick(about.btOk, Qt::LeftButton);
        QVERIFY(!about.isVisible());
        QVERIFY(periodic.isActive());
    }

    void checkNowShowsChecking()
    {
        storeReply("1.0.0.0\nhttps://example.org/get\n");
        TUpdChecker checker(*database, QStringLiteral("http://127.0.0.1:9"), QString());
        TfrmAbout about(&checker, nullptr, QString());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QSignalSpy spy(&checker, &TUpdChecker::stateChanged);
        QTest::mouseClick(about.lbChkUpd, Qt::LeftButton);
        // The click emits exactly one state change right away. A second one is awaited when the
        // failed check ends.
        QCOMPARE(spy.size(), 1);
        QVERIFY(!about.lbChkUpd->isVisible());
        QCOMPARE(about.lbChkDt->text(), QStringLiteral("выполняется проверка..."));
        // Nothing listens on port 9: the check ends and the stored state shows again.
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 2, 60000);
        QVERIFY(about.lbChkUpd->isVisible());
        QCOMPARE(about.lbUpd->text(), QStringLiteral("Обновлений нет"));
    }

    void refusedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("shellCalls");
        // The file link expects the same prompt but no shell call. The refusing desktop gets one
        // call, which returns false, and the prompt follows.
        QTest::newRow("file link") << "file:///etc/passwd" << true << 0;
        QTest::newRow("desktop refuses") << "https://example.org/" << false << 1;
    }
    void refusedLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, accepted);
        QFETCH(int, shellCalls);
        shellAccepts = accepted;
        TfrmAbout about(nullptr, nullptr, link);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(about.lbURL, Qt::LeftButton);
        QCOMPARE(opened.size(), shellCalls);
        // Both rows expect exactly one prompt, with the same text.
        QCOMPARE(folder->promptTexts(), QStringList{QStringLiteral("Не удалось открыть ссылку.")});
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
