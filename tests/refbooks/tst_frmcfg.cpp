// The settings window as a user drives it from the main window: what a fresh database shows, what
// a close stores (and what it leaves to other workplaces), the additional currency in the
// warehouse page, the lookup editors' modes on the card, the users' default payment purposes,
// the list's colour rules, the SMTP password, and the window in English.
#include "cfgfixture.h"
#include "insertrow.h"
#include "russiantexts.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlorxdbgrid.h"
#include "core/dfltdestpay.h"
#include "core/dm/listcolours.h"
#include "core/dm/money.h"
#include "core/dm/warehousedocs.h"
#include "core/localisednames.h"
#include "core/shellopen.h"
#include "core/translation.h"
#include "core/valuehelpers.h"
#include "coreui/potranslator.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/i18n/resourcestring.h"
#include "platform/wincolor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <sqlcipher/sqlite3.h>

// Each slot runs against a fresh CfgFixture that init builds and cleanup drops, so no test sees
// another test's settings window, session or database edits.
class TestFrmCfg : public QObject {
    Q_OBJECT
    std::unique_ptr<CfgFixture> f;

    // Shortcut to the fixture's main window. It is valid only between init and cleanup, while f
    // holds a fixture.
    TfrmMain& w() { return *f->window; }

    // Inserts through fixture::InsertRow on the program's database. The tests use its result as
    // the new row's key, such as the unit's UntID compared after the close.
    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }

    // The six lookup editors of the card that follow the settings' modes.
    QList<TwudloDBLookupEdit*> cardEditors()
    {
        // The order of this list matters: lookupModesOfTheCard treats indexes 3 and 4 (lcAddFDmg
        // and lcbMdl) as the editors whose filter start never changes.
        TRepairCard& card = f->card();
        return {card.lcbDvcTp,           card.lcbBrnd, card.tsOther->lcAddDmg,
                card.tsOther->lcAddFDmg, card.lcbMdl,  card.tsOther->lcAddNts};
    }

private slots:
    // init runs before each test function and before each data row, so every row starts with a new
    // fixture logged in as Admin.
    void init()
    {
        // The fixture is made before startSession because the session belongs to this fixture's
        // window.
        f = std::make_unique<CfgFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
    }
    // Resetting the pointer destroys the fixture, and with it the window and the session, after
    // each test.
    void cleanup() { f.reset(); }

    void freshDatabaseShowsTheDefaults()
    {
        // openSettings runs the lambda while the settings window is up, and the test fails unless
        // it returns true. Checks after it see what the close left in force and stored.
        QVERIFY(f->openSettings([](TfrmCfg& c) {
            // The list on the left has one entry per page. Item 0 and item 9 pin the captions of
            // the first and the tenth page.
            QCOMPARE(c.lb->count(), int(TfrmCfg::PageCount));
            QCOMPARE(c.lb->item(0)->text(), QStringLiteral("Нумерация"));
            QCOMPARE(c.lb->item(9)->text(), QStringLiteral("Обслуживание БД"));
            QCOMPARE(c.nb->currentIndex(), int(TfrmCfg::pgNumbering));
            QCOMPARE(c.edNumFmt->text(), QStringLiteral("[YY]-[N]"));
            QCOMPARE(c.edNumCharCnt->value(), 4);
            QCOMPARE(c.edSMTPPrt->text(), QStringLiteral("25"));
            QCOMPARE(c.edACurNm->text(), QStringLiteral("USD"));
            QCOMPARE(c.edChkDt->value(), 14);
            QCOMPARE(c.edDfltWrnt->value(), 14);
            QCOMPARE(c.lcbDfltWrntUnt->KeyValue().toInt(), 1);
            QVERIFY(!c.lcbDfltWrntUnt->GetText().isEmpty());  // the unit's name from its table
            // Going by lookupModesOfTheCard's rows, search mode 1 searches anywhere in a name, and
            // filter mode 2 leaves the editors' own filter settings alone.
            QCOMPARE(c.rgCBoxSrch->ItemIndex(), 1);
            QCOMPARE(c.rgCBoxFltr->ItemIndex(), 2);
            QCOMPARE(c.seLstFltr_Prd->value(), 3);
            QCOMPARE(c.edDfltTrdWrnt->value(), 14);
            QCOMPARE(c.lcbDfltTrdWrntUnt->KeyValue().toInt(), 1);
            QVERIFY(c.cbAutoNum->isChecked());
            QVERIFY(c.cbNtfQr->isChecked());
            QVERIFY(c.cbEnableModelHint->isChecked());
            // A fresh database has no language button checked, and the close then stores
            // Lang/Value as "0".
            QVERIFY(!c.rbLngEN->isChecked() && !c.rbLngRU->isChecked() && !c.rbLngFromFile->isChecked());
            QCOMPARE(c.edNextNum->text(), QStringLiteral("1"));
            // The numbering page follows its box; the notification page, whose box is clear, too.
            QVERIFY(c.edNumFmt->isEnabled());
            // cbNtfQr is checked but disabled, because the notification box that governs it is
            // clear.
            QVERIFY(!c.rgNtfMode->isEnabled() && !c.cbNtfQr->isEnabled());
            // The default warehouse lookup stays disabled until its box is ticked, as
            // dependentControlsFollowTheirBoxes shows.
            QVERIFY(!c.lcbDfltTrdSth->isEnabled());
        }));
        // The close stored them under their keys.
        const IniFile stored = CfgFixture::storedSettings();
        // The stored keys match the controls: ComboBox/Filter "2" is rgCBoxFltr's index 2, and
        // DfltTrdWrnt/Unt "1" is the unit key checked above.
        QCOMPARE(stored.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt")), QStringLiteral("[YY]-[N]"));
        QCOMPARE(stored.readString(QStringLiteral("Ntf"), QStringLiteral("SMTPPrt")), QStringLiteral("25"));
        QCOMPARE(stored.readString(QStringLiteral("ComboBox"), QStringLiteral("Filter")), QStringLiteral("2"));
        QCOMPARE(stored.readString(QStringLiteral("DfltTrdWrnt"), QStringLiteral("Unt")), QStringLiteral("1"));
        QCOMPARE(stored.readString(QStringLiteral("AddCurrency"), QStringLiteral("Name")), QStringLiteral("USD"));
        QCOMPARE(stored.readString(QStringLiteral("Lang"), QStringLiteral("Value")), QStringLiteral("0"));
    }

    void dependentControlsFollowTheirBoxes()
    {
        QVERIFY(f->openSettings([](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgNotification);
            // The box starts clear on a fresh database, so this click turns it on. That enables
            // the mode group, the server field and the status lookup.
            CfgFixture::clickBox(c.cbNtfEnable);
            QVERIFY(c.rgNtfMode->isEnabled() && c.edSMTPSrv->isEnabled() && c.lcbSts->isEnabled());
            // The mode shows the mail settings or the messenger's description.
            QCOMPARE(c.nbNtfMode->currentIndex(), 0);
            // nbNtfMode follows rgNtfMode's index: page 0 holds the mail settings and page 1 the
            // messenger's description.
            CfgFixture::tick(c.rgNtfMode, 1);
            QCOMPARE(c.nbNtfMode->currentIndex(), 1);
            c.SelectPage(TfrmCfg::pgNumbering);
            // cbAutoNum starts ticked, so this click clears it, and the format, length and next
            // number go disabled together.
            CfgFixture::clickBox(c.cbAutoNum);
            QVERIFY(!c.edNumFmt->isEnabled() && !c.edNumCharCnt->isEnabled() && !c.edNextNum->isEnabled());
            // A default warehouse box ticked without a warehouse takes the list's current one.
            c.SelectPage(TfrmCfg::pgShop);
            // The lookup is null before the box is ticked. Ticking it fills the lookup with the
            // current row of DM->tbSth, compared by SthID.
            QVERIFY(IsNullValue(c.lcbDfltTrdSth->KeyValue()));
            CfgFixture::clickBox(c.cbDfltTrdSth);
            QVERIFY(c.lcbDfltTrdSth->isEnabled());
            QCOMPARE(c.lcbDfltTrdSth->KeyValue().toInt(), DM->tbSth.FieldByName(QStringLiteral("SthID")).AsInteger());
        }));
        // Cfg() gives the settings in force after the close, and each of the four changes made
        // above must be there.
        QVERIFY(Cfg().cbNtfEnable);
        QCOMPARE(Cfg().rgNtfMode, 1);
        QVERIFY(!Cfg().cbAutoNum);
        QVERIFY(Cfg().cbDfltTrdSth);
        QVERIFY(!IsNullValue(Cfg().lcbDfltTrdSth));
    }

    void tablesEditedOnThePagesArePosted()
    {
        // A unit of known key is added so the fiscal page has a row to edit. The Refresh lets
        // tbUnt show the unit before the window opens.
        const int unit = insert(QStringLiteral("INSERT INTO Unt (Nm) VALUES ('кг')"));
        DM->tbUnt.Refresh();
        QUrl opened;
        // The shell opener is swapped so the messenger link's URL is recorded instead of opened.
        // The scope guard puts the default back even when a check fails.
        SetShellOpener([&opened](const QUrl& url) {
            opened = url;
            return true;
        });
        auto restore = qScopeGuard([] { SetShellOpener({}); });
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            // A status chosen by typing its name; its template follows.
            c.SelectPage(TfrmCfg::pgNotification);
            CfgFixture::clickBox(c.cbNtfEnable);
            // Typing the status name and pressing Return must move tbDvcSts to StsID 5. QTRY
            // waits, because the move can come through later events.
            c.lcbSts->Edit()->setFocus();
            c.lcbSts->Edit()->selectAll();
            fixture::typeText(c.lcbSts->Edit(), QStringLiteral("Готово"));
            QTest::keyClick(c.lcbSts->Edit(), Qt::Key_Return);
            QTRY_COMPARE(DM->tbDvcSts.FieldByName(QStringLiteral("StsID")).AsInteger(), 5);
            // The notify box and the subject template apply to the current status row. After the
            // close, NtfEnbl and NtfSbjTmpl of StsID 5 are read back.
            CfgFixture::clickBox(c.cbEnStsNtf);
            CfgFixture::retype(c.edSbjTmpl, QStringLiteral("Ремонт [docn] готов"));
            // The messenger's page and its description's link.
            CfgFixture::tick(c.rgNtfMode, 1);
            // Clicking the description label must open a link whose host contains "whatsapp".
            QTest::mouseClick(c.lbNtfWADsc, Qt::LeftButton);
            // The next repair number.
            c.SelectPage(TfrmCfg::pgNumbering);
            // The next repair number is stored in the Cfg table's DocCntr, read back as 120.
            CfgFixture::retype(c.edNextNum, QStringLiteral("120"));
            // The unit's name on fiscal receipts, picked in its cell.
            c.SelectPage(TfrmCfg::pgFiscal);
            CfgFixture::clickBox(c.cbUseFR);
            // Locate puts tbUnt on the new unit, so CurrentRow gives the grid row to edit. Grid
            // column 1 holds the register's unit.
            QVERIFY(DM->tbUnt.Locate(QStringLiteral("UntID"), unit));
            TwudloDBGrid* grid = c.dbgFRUnt;
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(DM->tbUnt.CurrentRow(), grid->viewColumnOf(grid->Columns()[1])));
            // F2 opens the cell editor, which must be a combo. Choosing "килограмм" and pressing
            // Return posts it, and the unit's FRUntID then reads 11.
            QTest::keyClick(grid, Qt::Key_F2);
            auto* combo = qobject_cast<QComboBox*>(grid->Editor());
            QVERIFY(combo);
            combo->setCurrentIndex(combo->findText(QStringLiteral("килограмм")));
            QTest::keyClick(combo, Qt::Key_Return);
        }));
        QVERIFY(opened.isValid() && opened.host().contains(QStringLiteral("whatsapp")));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT NtfSbjTmpl FROM DvcSts WHERE StsID = 5")).toString(),
                 QStringLiteral("Ремонт [docn] готов"));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT NtfEnbl FROM DvcSts WHERE StsID = 5")).toInt(), 1);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DocCntr FROM Cfg")).toInt(), 120);
        QCOMPARE(
            db::scalar(DM->DB, QStringLiteral("SELECT FRUntID FROM Unt WHERE UntID = :pKey"), {{QStringLiteral("pKey"), unit}})
                .toInt(),
            11);
    }

    // The rows show the cleaning rule: bars and slashes are dropped and blanks at the ends are
    // trimmed. An empty result is stored as "-", so "|/" becomes "" and then "-".
    void currencyName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("bars and slashes go") << QStringLiteral("E|U/R") << QStringLiteral("EUR");
        QTest::newRow("empty becomes a dash") << QString() << QStringLiteral("-");
        QTest::newRow("only separators") << QStringLiteral("|/") << QStringLiteral("-");
        QTest::newRow("blanks at the ends") << QStringLiteral("  руб. ") << QStringLiteral("руб.");
    }
    void currencyName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // A receipt document shown on the warehouse page: its purchase price in the currency.
        const int sth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        const int doc =
            insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, CurRate) VALUES ('2024-06-01 00:00:00', 'R', :pI, 1)"),
                   {{QStringLiteral("pI"), sth}});
        TWarehousePage& page = *w().PageOf<TWarehousePage>();
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QVERIFY(DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), doc));
        // While the page shows its waiting state, the scroll timer's slot is called directly, so
        // the document's table fills without waiting for the timer.
        if (page.DocWaitPageShown())
            page.tmrDSDocScrollTimer();
        // The purchase price column's title ends with "|USD", the fresh default currency name.
        const TwudloColumn* column = page.dbgTMCDocTbl->Columns().ColumnByFieldName(QStringLiteral("CurPrcIn"));
        QVERIFY(column->Title().endsWith(QStringLiteral("|USD")));
        const QString before = column->Title();

        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgOther);
            CfgFixture::retype(c.edACurNm, typed);
        }));
        QCOMPARE(Cfg().edACurNm, stored);
        QCOMPARE(CfgFixture::storedSettings().readString(QStringLiteral("AddCurrency"), QStringLiteral("Name")), stored);
        // Only the text after the first bar changes. left(indexOf('|') + 1) keeps everything up to
        // and including the bar, so for the row "E|U/R" a title ending "|USD" ends "|EUR".
        QCOMPARE(column->Title(), before.left(before.indexOf(QLatin1Char('|')) + 1) + stored);
        // frmCfg outlives the close, and its field shows the cleaned name, not the typed one.
        QCOMPARE(frmCfg->edACurNm->text(), stored);
    }

    void otherWorkplacesKeysSurviveAndManagedKeysAreOverwritten()
    {
        QVERIFY(f->openSettings([](TfrmCfg& c) {
            // Another workplace stores the settings while this window is open.
            db::Database other;
            OpenProgramDatabase(other, AppDir);
            db::Statement store(other, QStringLiteral("UPDATE Cfg SET Data = :pData"));
            store.bind(QStringLiteral("pData"),
                       QStringLiteral("[PrnCopies]\r\nItem1=3\r\n[ChkDt]\r\nVal=99\r\n[AutoNum]\r\nFmt=X-[N]\r\n"));
            store.execute();
            c.SelectPage(TfrmCfg::pgOther);
            c.edChkDt->setFocus();
            c.edChkDt->selectAll();
            // selectAll before typing replaces the spin box's value instead of adding digits to
            // it.
            QTest::keyClicks(c.edChkDt, QStringLiteral("21"));
        }));
        const IniFile stored = CfgFixture::storedSettings();
        QCOMPARE(stored.readString(QStringLiteral("PrnCopies"), QStringLiteral("Item1")), QStringLiteral("3"));
        QCOMPARE(stored.readString(QStringLiteral("ChkDt"), QStringLiteral("Val")), QStringLiteral("21"));
        QCOMPARE(stored.readString(QStringLiteral("AutoNum"), QStringLiteral("Fmt")), QStringLiteral("[YY]-[N]"));
        // The in-memory shared settings also hold the other workplace's key after the close.
        QCOMPARE(SharedSettings().readString(QStringLiteral("PrnCopies"), QStringLiteral("Item1")), QStringLiteral("3"));
        QCOMPARE(Cfg().edChkDt, 21);
    }

    // A close that finds the database held by another copy says so in the user's words and
    // stores nothing: the settings in force are those stored, the workplace's file's too, and the
    // window stays open with what was typed. Once the file is free, OK stores it.
    void busyDatabaseAtCloseKeepsTheWindowAndTheTypedSettings()
    {
        // These are captured before the window opens, to compare with what is in force while the
        // database is held.
        const int storedChkDt = Cfg().edChkDt;
        const QString localBefore = LocalSettings().text();
        db::Database other;
        OpenProgramDatabase(other, AppDir);
        // A 100 ms busy timeout on the program's connection makes the first OK fail quickly.
        sqlite3_busy_timeout(DM->DB.handle(), 100);  // the program's wait would be long here
        bool keptOpen = false, typedKept = false;
        QStringList told;
        int storedWhileBusy = -1;
        QString localWhileBusy;
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgOther);
            c.edChkDt->setFocus();
            c.edChkDt->selectAll();
            QTest::keyClicks(c.edChkDt, QStringLiteral("21"));
            c.edACurNm->setFocus();
            c.edACurNm->selectAll();
            fixture::typeText(c.edACurNm, QStringLiteral("EUR"));
            // BEGIN IMMEDIATE takes the write lock on the other connection, so the close cannot
            // write until the ROLLBACK below.
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Prompts are cleared so that told holds only what the first OK said.
            f->prompts.clear();
            QTest::mouseClick(c.btOk, Qt::LeftButton);
            // These are read inside the lambda, while the window is still up: after the refused OK
            // it must be visible and still show 21 and "EUR".
            keptOpen = c.isVisible();
            typedKept = c.edChkDt->value() == 21 && c.edACurNm->text() == QStringLiteral("EUR");
            told = f->promptTexts();
            storedWhileBusy = Cfg().edChkDt;
            localWhileBusy = LocalSettings().text();
            // Once the lock is released, the second OK must store with no prompt and close the
            // window.
            other.exec(QStringLiteral("ROLLBACK"));
            f->prompts.clear();
            QTest::mouseClick(c.btOk, Qt::LeftButton);
        }));
        QVERIFY(keptOpen);
        QVERIFY(typedKept);
        // The single prompt is two resource strings joined by a carriage return.
        QCOMPARE(told, QStringList{frm_dm::rs046.text() + QLatin1Char('\r') + frm_dm::rs901.text()});
        QCOMPARE(storedWhileBusy, storedChkDt);
        QCOMPARE(localWhileBusy, localBefore);
        QCOMPARE(f->promptTexts(), QStringList());
        QCOMPARE(Cfg().edChkDt, 21);
        QCOMPARE(Cfg().edACurNm, QStringLiteral("EUR"));
        QCOMPARE(CfgFixture::storedSettings().readString(QStringLiteral("ChkDt"), QStringLiteral("Val")), QStringLiteral("21"));
    }

    void lookupModesOfTheCard_data()
    {
        QTest::addColumn<int>("search");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("fromBegin");
        QTest::addColumn<bool>("filtering");
        QTest::addColumn<bool>("filterFromBegin");
        // Search 0 searches from the start and 1 anywhere. Filter 0 filters from the start and 1
        // anywhere. Filter 2 turns filtering off and leaves FilterOnlyFromBegin as it was.
        QTest::newRow("start, filter from the start") << 0 << 0 << true << true << true;
        QTest::newRow("anywhere, filter anywhere") << 1 << 1 << false << true << false;
        QTest::newRow("start, no filter keeps the editors' own") << 0 << 2 << true << false << true;
    }
    void lookupModesOfTheCard()
    {
        QFETCH(int, search);
        QFETCH(int, filter);
        QFETCH(bool, fromBegin);
        QFETCH(bool, filtering);
        QFETCH(bool, filterFromBegin);
        // The editors filter from the start before: mode 2 must leave that alone.
        for (TwudloDBLookupEdit* edit : cardEditors())
            edit->SetFilterOnlyFromBegin(true);
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgComboBoxes);
            CfgFixture::tick(c.rgCBoxSrch, search);

            CfgFixture::tick(c.rgCBoxFltr, filter);
        }));
        QCOMPARE(Cfg().rgCBoxSrch, search);
        QCOMPARE(Cfg().rgCBoxFltr, filter);
        // The editors are fetched again after the close, through a fresh card() call.
        const QList<TwudloDBLookupEdit*> editors = cardEditors();
        for (int i = 0; i < editors.size(); ++i) {
            TwudloDBLookupEdit* edit = editors.at(i);
            QCOMPARE(edit->SearchOnlyFromBegin(), fromBegin);
            QCOMPARE(edit->UseFilterFeature(), filtering);
            // The found damage and the model keep their filter start in every mode.
            QCOMPARE(edit->FilterOnlyFromBegin(), i == 3 || i == 4 ? true : filterFromBegin);
        }
    }

    void usersDefaultPaymentPurposes()
    {
        // Two purposes with known keys are added. tbDestPay is refreshed so the grid's combos list
        // them by name.
        const int cash = insert(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES ('Касса')"));
        const int bank = insert(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES ('Банк')"));
        DM->tbDestPay.Refresh();
        // A disabled user with a record of his own: no row, and the record stays.
        TDfltDestPayRec disabledRec;
        // Only ddpOther is set in this record. After the close the user's column must hold exactly
        // these bytes.
        disabledRec[ddpOther] = cash;
        const QByteArray disabledBytes = DfltDestPayStore::Encode(disabledRec);
        // With Enabled 0 this user gets no grid row. The grid lists the program-wide row, Admin
        // and Петров only.
        insert(QStringLiteral("INSERT INTO Usr (UsrNm, Enabled, SubDiv, FltrOn, DfltDestPay) VALUES ('Уволен', 0, 1, 0, :pRec)"),
               {{QStringLiteral("pRec"), disabledBytes}});
        DM->tbUsr.Refresh();

        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgOther);
            TMemDataSet& rows = c.mdsDfltDestPay;
            QStringList users;
            for (int row = 0; row < rows.RecordCount(); ++row)
                users << rows.RowValue(row, rows.FieldByName(QStringLiteral("UsrNm"))).toString();
            QCOMPARE(users, QStringList({QStringLiteral("По умолчанию"), QStringLiteral("Admin"), QStringLiteral("Петров")}));
            // The program-wide row gets "Банк" for repair works, Петров "Касса" for write-offs.
            TwudloRxDBGrid* grid = c.dbgDfltDestPay;
            // Picks a name in a cell: go to the row and the grid column, open the combo with F2,
            // choose by text, then post with Return. On failure, QVERIFY returns only from the
            // lambda.
            const auto choose = [grid](int row, int column, const QString& name) {
                grid->setFocus();
                grid->setCurrentIndex(grid->model()->index(row, grid->viewColumnOf(grid->Columns()[column])));
                QTest::keyClick(grid, Qt::Key_F2);
                auto* combo = qobject_cast<QComboBox*>(grid->Editor());
                QVERIFY(combo);
                combo->setCurrentIndex(combo->findText(name));
                QTest::keyClick(combo, Qt::Key_Return);
            };
            // Row 0, column 2 is the program-wide repair works purpose, stored as Cfg
            // DfltDestPayDvcWrk and DfltDestPay/DvcWrk. Row 2, column 4 is Петров's write-off
            // purpose, stored in his Usr record as ddpSthWOff.
            choose(0, 2, QStringLiteral("Банк"));
            choose(2, 4, QStringLiteral("Касса"));
        }));
        QCOMPARE(Cfg().DfltDestPayDvcWrk.toInt(), bank);
        QCOMPARE(CfgFixture::storedSettings().readString(QStringLiteral("DfltDestPay"), QStringLiteral("DvcWrk")),
                 QString::number(bank));
        TDfltDestPayRec petrov;
        QVERIFY(DfltDestPayStore::Decode(
            db::scalar(DM->DB, QStringLiteral("SELECT DfltDestPay FROM Usr WHERE UsrNm = 'Петров'")).toByteArray(), petrov));
        QCOMPARE(petrov[ddpSthWOff].toInt(), cash);
        // Петров's repair works entry was never set, so it stays null. The program-wide choice
        // does not flow into the users' records.
        QVERIFY(IsNullValue(petrov[ddpDvcWrk]));
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT DfltDestPay FROM Usr WHERE UsrNm = 'Уволен'")).toByteArray(),
                 disabledBytes);
    }

    void colourRuleColoursTheListOnceClosed()
    {
        const QColor red(200, 0, 0);
        int statusOneRow = -1;
        TDataSet& list = DM->qrDvc;
        // Finds the first row of DM->qrDvc whose LSts is 1: a row the rule "ActualStatus = 1"
        // should colour. The loop stops at the first match.
        for (int row = 0; row < list.RecordCount() && statusOneRow < 0; ++row)
            if (list.RowValue(row, list.FieldByName(QStringLiteral("LSts"))).toInt() == 1)
                statusOneRow = row;
        QVERIFY(statusOneRow >= 0);
        bool noColourWhileOpen = false;
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgColours);
            CfgFixture::clickBox(c.cbEnLstClr);
            QVERIFY(c.dbgLstClr->isEnabled());
            // Adding a rule must open an editor in the rule grid. The condition is typed into it
            // and posted with Return.
            QTest::mouseClick(c.tbLstClrAdd, Qt::LeftButton);
            QWidget* editor = c.dbgLstClr->Editor();
            QVERIFY(editor);

            QTest::keyClicks(editor, QStringLiteral("ActualStatus = 1"));
            QTest::keyClick(editor, Qt::Key_Return);
            TDataSet& rules = DMListColours->tbLstClrCfg;
            QTRY_COMPARE(rules.FieldByName(QStringLiteral("Cnd")).AsString(), QStringLiteral("ActualStatus = 1"));
            // The colour cell's button: the standard colour dialog, a colour chosen.
            CfgFixture::whenModal<QColorDialog>([&](QColorDialog& dialog) {
                dialog.setCurrentColor(red);
                dialog.accept();
            });
            // Column 2 of the rule grid is the colour. A click at the centre of the cell's button
            // opens the dialog.
            c.dbgLstClr->setCurrentIndex(c.dbgLstClr->model()->index(0, c.dbgLstClr->viewColumnOf(c.dbgLstClr->Columns()[2])));
            const QRect button = c.dbgLstClr->CellButtonRect(c.dbgLstClr->currentIndex());
            QVERIFY(!button.isEmpty());
            QTest::mouseClick(c.dbgLstClr->viewport(), Qt::LeftButton, {}, button.center());
            // Clr holds red as a Windows colour value, so both sides go through QColorToWinColor.
            QCOMPARE(NvlInt(rules.FieldByName(QStringLiteral("Clr")).Value()), QColorToWinColor(red));
            // While the window is open, the module flags the rules as being edited and the row has
            // no colour. After the close the flag clears and the row gets red.
            noColourWhileOpen = DMListColours->ListColorRulesEditing && !DMListColours->LstClrOfRow(statusOneRow).isValid();
        }));
        QVERIFY(noColourWhileOpen);
        QVERIFY(!DMListColours->ListColorRulesEditing);
        QCOMPARE(DMListColours->LstClrOfRow(statusOneRow).toInt(), QColorToWinColor(red));
        // Stored: the next load of the settings finds the rule.
        DMListColours->tbLstClrCfg.Close();
        DM->LoadCfgFromDB(true);
        QCOMPARE(DMListColours->tbLstClrCfg.RecordCount(), 1);
        QCOMPARE(DMListColours->LstClrOfRow(statusOneRow).toInt(), QColorToWinColor(red));
    }

    void smtpPasswordStaysMaskedAndAsTyped()
    {
        QString refusal;
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            c.SelectPage(TfrmCfg::pgNotification);
            CfgFixture::clickBox(c.cbNtfEnable);
            QCOMPARE(c.edSMTPPwd->echoMode(), QLineEdit::Password);
            // Blanks around the server name are trimmed when stored. The password is kept exactly
            // as typed.
            CfgFixture::retype(c.edSMTPSrv, QStringLiteral("  smtp.example.org "));
            CfgFixture::retype(c.edSMTPPwd, QStringLiteral("s3cr3t "));
            // A password with a blank at an end can't be kept: the window says so and stays.
            QTest::mouseClick(c.btOk, Qt::LeftButton);
            QVERIFY(c.isVisible());
            // If no prompt was recorded, value(-1) gives an empty string, so the comparison fails
            // instead of reading out of range.
            refusal = f->promptTexts().value(f->promptTexts().size() - 1);
            QCOMPARE(c.focusWidget(), c.edSMTPPwd);
            // The accepted password has an inner blank, ";" and "=", and must come back from the
            // ini text unchanged.
            CfgFixture::retype(c.edSMTPPwd, QStringLiteral("s3 cr3t;=x"));
        }));
        QCOMPARE(refusal, QStringLiteral("Пароль SMTP не может начинаться или заканчиваться пробелом."));
        const IniFile stored = CfgFixture::storedSettings();
        QCOMPARE(stored.readString(QStringLiteral("Ntf"), QStringLiteral("SMTPPwd")), QStringLiteral("s3 cr3t;=x"));
        QCOMPARE(stored.readString(QStringLiteral("Ntf"), QStringLiteral("SMTPSrv")), QStringLiteral("smtp.example.org"));
        QCOMPARE(Cfg().edSMTPPwd, QStringLiteral("s3 cr3t;=x"));
        // The plain authentication box was never ticked, so it stays off.
        QVERIFY(!Cfg().cbSMTPPlainAuth);
    }

    void windowIsEnglishInAnEnglishSession()
    {
        InstallWindowTranslator();
        // The guard removes the translator and clears the resource translations, so later tests
        // run in Russian again even after a failure.
        auto restore = qScopeGuard([] {
            TPoTranslator::uninstall();
            ResourceStrings::setTranslations({});
        });
        // Two units are added with register units 0 and 11. In English the grid shows them as
        // "piece" and "kilogram".
        DM->DB.exec(QStringLiteral("INSERT INTO Unt (Nm, FRUntID) VALUES ('pcs', 0), ('kg', 11)"));
        DM->tbUnt.Refresh();
        // The English catalogue must install, and ReadLocalisedNames then reloads the names in
        // that language.
        QVERIFY(ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English).catalogueInstalled);
        ReadLocalisedNames();
        // The settings window is deleted and built again, so it is made with the English texts in
        // force.
        delete frmCfg.data();
        TDMConnection::CreateCfgWindowIfMissing();
        RussianTexts texts;
        QStringList units;  // the register's unit of each unit, as the fiscal page's grid shows it
        QVERIFY(f->openSettings([&](TfrmCfg& c) {
            TwudloDBGrid* grid = c.dbgFRUnt;
            const int name = grid->viewColumnOf(grid->Columns()[0]);
            const int frName = grid->viewColumnOf(grid->Columns()[1]);
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                units << grid->model()->index(row, name).data().toString() + QLatin1Char('=') +
                             grid->model()->index(row, frName).data().toString();
            // Each page is selected before its widgets are collected, so the texts of every page
            // reach RussianTexts. found() must then be empty.
            for (int page = 0; page < TfrmCfg::PageCount; ++page) {
                c.SelectPage(page);
                texts.addWidgetTree(&c);
            }
            // Any page caption with a Cyrillic character, U+0400 to U+04FF, fails the test and
            // names the caption.
            for (int i = 0; i < c.lb->count(); ++i)
                if (c.lb->item(i)->text().contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
                    QFAIL(qPrintable(c.lb->item(i)->text()));
            QCOMPARE(c.lb->item(6)->text(), QStringLiteral("Merge records of handbook"));
            QCOMPARE(c.windowTitle(), QStringLiteral("Settings"));
            // Nothing is cut: the window fits a 1366x768 screen.
            QVERIFY(c.width() <= 1366 && c.height() <= 740);
            QCOMPARE(c.lcbTaxTp->itemText(3), QStringLiteral("No VAT"));
        }));
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
        QCOMPARE(units, (QStringList{"pcs=piece", "kg=kilogram"}));
    }
};

// QTEST_MAIN supplies main for this class. The moc include provides the Q_OBJECT meta code for a
// class defined in a .cpp file.
QTEST_MAIN(TestFrmCfg)
#include "tst_frmcfg.moc"
