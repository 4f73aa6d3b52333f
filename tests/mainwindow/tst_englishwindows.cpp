// The login and the main window with its card in an English session: no caption, hint, title,
// tab, menu item or column title may still be Russian. Only data read from the database (user,
// client and branch names and the like) may be.
#include "mainwindowfixture.h"
#include "russiantexts.h"

#include "mainwindow/dialogs/devicecodewindows.h"
#include "mainwindow/dialogs/frm_did.h"
#include "mainwindow/dialogs/frm_dids.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/translation.h"
#include "coreui/potranslator.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/frm_reccollision.h"
#include "platform/i18n/resourcestring.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBox>

class TestEnglishWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }

private slots:
    void initTestCase() { InstallWindowTranslator(); }
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        // As at start: the language after the connection, the renamed statuses read again, then
        // the windows.
        const AppliedLanguage applied = ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English);
        QVERIFY(applied.catalogueInstalled);
        DM->tbDvcSts.Refresh();
        DM->tbWrntUnt.Refresh();
        delete f->window.data();
        f->window = new TfrmMain;
    }
    void cleanup()
    {
        f.reset();
        TPoTranslator::uninstall();
        ResourceStrings::setTranslations({});
    }

    void loginWindowIsEnglish()
    {
        RussianTexts texts;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QVERIFY(frmAuth && frmAuth->isVisible());
            seen = true;
            texts.addWidgetTree(frmAuth);
        });
        QCOMPARE(f->loginAs(QStringLiteral("Admin"), fixture::AdminPwd), QStringLiteral("Admin"));
        QVERIFY(seen);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
    }

    void conflictDialogIsEnglish()
    {
        TfrmRecCollision dialog(&w());
        QVERIFY(ShowAndWait(&dialog));
        RussianTexts texts;
        texts.addWidgetTree(&dialog);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Data collision"));
        QCOMPARE(dialog.lb->text(), QStringLiteral("Data has been modified by another user"));
    }

    void mainWindowAndCardAreEnglish()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        RussianTexts texts;
        texts.addWidgetTree(&w());

        // Texts set after the window is shown: the quick find switched on and off, its field chosen.
        list().miQFnd_Click(list().QuickFindItems().at(1));
        texts.addWidget(list().lbFind);
        QLineEdit* edit = list().edLstFltr->Edit();
        edit->setFocus();
        fixture::typeText(edit, QStringLiteral("Ivanov"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(list().btLstFltr->isChecked());
        texts.addWidget(list().btLstFltr);
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!list().btLstFltr->isChecked());
        texts.addWidget(list().btLstFltr);

        // The card of a new repair.
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        texts.addWidgetTree(&w());
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));

        // Spot checks of texts the catalogue takes from the window descriptions.
        QCOMPARE(w().pcMain->tabText(0), QStringLiteral("List"));
        QCOMPARE(w().pcMain->tabText(1), QStringLiteral("Details"));
        QCOMPARE(list().dbgDvc->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    }

    void deviceCodeDialogsAreEnglish()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        frmDID = new TfrmDID(f->window);
        frmDIDs = new TfrmDIDs(f->window);
        ProvideDeviceCodeBinding(*frmDID);
        ProvideDeviceCodeSearch(*frmDIDs);
        const int key = f->repairKey(QStringLiteral("R1"));
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET DID = %1 WHERE N IN ('R1', 'R2')").arg(key));
        list().RefreshRepairList();
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        QVERIFY(w().SelectPage(1));
        RussianTexts texts;
        QString description;
        QTimer::singleShot(0, frmDID, [&] {
            texts.addWidgetTree(frmDID);
            QTimer::singleShot(0, frmDIDs, [&] {
                texts.addWidgetTree(frmDIDs);
                description = frmDIDs->dbtDvcStr->text();
                frmDIDs->reject();
            });
            f->answer = mrYes;
            QTest::mouseClick(frmDID->rbLnkDID, Qt::LeftButton);  // the unlink warning, then the search
            frmDID->reject();
        });
        QTest::mouseClick(f->card().dbtDID, Qt::LeftButton);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
        QVERIFY2(description.startsWith(QStringLiteral("Barcode: ")), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("\nDevice: ")) && description.contains(QStringLiteral("\nSer. No: ")),
                 qPrintable(description));
        QVERIFY(!f->prompts.isEmpty());
        QVERIFY2(f->prompts.first().text.startsWith(QStringLiteral("It will be performed unlink barcode <")),
                 qPrintable(f->prompts.first().text));
        delete frmDID.data();
        delete frmDIDs.data();
    }
};

QTEST_MAIN(TestEnglishWindows)
#include "tst_englishwindows.moc"
