// The login, the main window with its card and every other window of the program in an English
// session: no caption, hint, title, tab, menu item or column title may still be Russian. Only
// data read from the database (user, client and branch names and the like) may be.
#include "mainwindowfixture.h"
#include "russiantexts.h"

#include "mainwindow/dialogs/devicecodewindows.h"
#include "mainwindow/dialogs/frm_accprty.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/dialogs/frm_did.h"
#include "mainwindow/dialogs/frm_dids.h"
#include "mainwindow/dialogs/frm_lnkwrkmat.h"
#include "mainwindow/dialogs/frm_ntf.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "mainwindow/list/frm_extfltrcfg.h"
#include "refbooks/analogues/frm_cmptbpart.h"

#include "coreui/bookrequest.h"
#include "coreui/frm_splh.h"
#include "coreui/frm_wait.h"
#include "coreui/kit/clientbook.h"
#include "coreui/kit/goodsbook.h"
#include "documents/frm_cshrec.h"
#include "documents/frm_fprn.h"
#include "mainwindow/card/cardpages_rs.h"
#include "platform/report/reportpreview.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/frm_usrs.h"
#include "refbooks/menu/hbmenu.h"
#include "refbooks/selinhbfrm.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/warehousedocs.h"
#include "core/localisednames.h"
#include "core/translation.h"
#include "coreui/potranslator.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/frm_reccollision.h"
#include "mainwindow/warehouse/warehousepage.h"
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
#include <QStyle>
#include <QTabBar>
#include <QToolBox>

namespace {
// Runs the steps once the dialog shows (its modal loop runs), then closes it.
void whileShown(QDialog* dialog, std::function<void()> steps)
{
    // The timer is a child of the dialog, so Qt deletes it with the dialog if it never fires
    // usefully. It must be set up before the call that shows the dialog and blocks, because the
    // steps can only run from inside that dialog's own modal loop.
    auto* wait = new QTimer(dialog);
    wait->setInterval(5);
    QObject::connect(wait, &QTimer::timeout, dialog, [dialog, wait, steps] {
        // Ticks that come before the dialog is visible do nothing, so the polling outlasts any
        // setup the showing call does first.
        if (!dialog->isVisible())
            return;
        // Stopping on the first visible tick makes the steps run once; deleteLater is used because
        // the timer is the sender of the slot that is running.
        wait->stop();
        wait->deleteLater();
        // If the window is never exposed the steps are skipped but the dialog is still rejected,
        // so the blocking call returns; callers detect the skip through flags such as seen.
        if (QTest::qWaitForWindowExposed(dialog))
            steps();
        // The steps may have closed the dialog already; rejecting only a visible dialog ends the
        // modal loop once.
        if (dialog->isVisible())
            dialog->reject();
    });
    wait->start();
}
}  // namespace

// Every test function gets its own fixture from init and loses it in cleanup, so windows built in
// one test do not reach the next.
class TestEnglishWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;

    // Short-hands into the fixture, usable only between init and cleanup, when f is set.
    TfrmMain& w() { return *f->window; }
    TRepairListPage& list() { return f->list(); }

private slots:
    // Runs once before the first test, unlike init, which runs before each.
    void initTestCase() { InstallWindowTranslator(); }
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        // As at start: the language after the connection, the renamed statuses read again, then
        // the windows.
        const AppliedLanguage applied = ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English);
        // Fails at once without an English catalogue, since every later check would then only
        // collect Russian texts.
        QVERIFY(applied.catalogueInstalled);
        ReadLocalisedNames();
        // The fixture's window was built before the language changed, so its texts were set in
        // Russian; it is replaced so every caption is made again under the English translation.
        delete f->window.data();
        f->window = new TfrmMain;
    }
    void cleanup()
    {
        // The fixture goes first, then the PO translator and the resource-string translations are
        // cleared, so the next init applies its language from nothing.
        f.reset();
        TPoTranslator::uninstall();
        ResourceStrings::setTranslations({});
    }

    void loginWindowIsEnglish()
    {
        // Collects Russian texts from the widgets handed to it; an empty found() is a pass and
        // report() lists what was caught.
        RussianTexts texts;
        bool seen = false;
        // loginAs blocks while the login window is up, so the check is queued to run inside that
        // wait; seen proves it ran, because a failing QVERIFY inside the lambda only leaves the
        // lambda.
        QTimer::singleShot(0, [&] {
            QVERIFY(frmAuth && frmAuth->isVisible());
            seen = true;
            texts.addWidgetTree(frmAuth);
        });
        // loginAs returns the name it logged in with, which must be Admin.
        QCOMPARE(f->loginAs(QStringLiteral("Admin"), fixture::AdminPwd), QStringLiteral("Admin"));
        QVERIFY(seen);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
    }

    void conflictDialogIsEnglish()
    {
        TfrmRecCollision dialog(&w());
        // The tree is walked only after the dialog is shown, so texts set on showing are included.
        QVERIFY(ShowAndWait(&dialog));
        RussianTexts texts;
        texts.addWidgetTree(&dialog);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
        // Besides the absence of Russian, the exact English title and message are pinned.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Data collision"));
        QCOMPARE(dialog.lb->text(), QStringLiteral("Data has been modified by another user"));
    }

    void mainWindowAndCardAreEnglish()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        RussianTexts texts;
        // The whole tree is taken once here; the addWidget calls below add only widgets whose
        // texts change later.
        texts.addWidgetTree(&w());

        // Texts set after the window is shown: the quick find switched on and off, its field chosen.
        list().miQFnd_Click(list().QuickFindItems().at(1));
        texts.addWidget(list().lbFind);
        QLineEdit* edit = list().edLstFltr->Edit();
        edit->setFocus();
        fixture::typeText(edit, QStringLiteral("Ivanov"));
        // Return applies the filter and checks btLstFltr; its texts are recorded once checked and,
        // after Escape, once unchecked, so both states are looked at.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(list().btLstFltr->isChecked());
        texts.addWidget(list().btLstFltr);
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!list().btLstFltr->isChecked());
        texts.addWidget(list().btLstFltr);

        // The card of a new repair.
        QTest::mouseClick(list().tbAdd, Qt::LeftButton);
        // The add button must land on the tsDvc page; the tree is walked again so the new card's
        // texts join the list before the single verdict.
        QCOMPARE(w().pcMain->currentWidget(), w().Page(QStringLiteral("tsDvc")));
        texts.addWidgetTree(&w());
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));

        // Spot checks of texts the catalogue takes from the window descriptions.
        QCOMPARE(w().pcMain->tabText(0), QStringLiteral("List"));
        QCOMPARE(w().pcMain->tabText(1), QStringLiteral("Details"));
        QCOMPARE(list().dbgDvc->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    }

    // The pages as they show their data: the warehouse page with a receipt and a write-off open
    // (its columns titled after the kind), the cash and the notification journal.
    void pagesAsShownAreEnglish()
    {
        // One document of each kind on the smallest warehouse key: IN fills SthI, OUT fills SthO.
        const int sth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        DM->DB.exec(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, CurRate) VALUES ('2024-06-01 00:00:00', 'IN', %1, 1)").arg(sth));
        DM->DB.exec(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, CurRate) VALUES ('2024-06-02 00:00:00', 'OUT', %1, 1)").arg(sth));
        // The rows go in before the session starts, so the pages read them when they open.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        RussianTexts texts;
        // Each page is selected in turn and processEvents lets it fill before its tree is walked.
        for (const char* name : {"tsTMC", "tsCsh", "tsNtf"}) {
            QVERIFY(w().SelectPage(QLatin1String(name)));
            QApplication::processEvents();
            texts.addWidgetTree(w().ActivePage());
        }
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        // Moves the document list to the receipt; if the page still shows its wait page, the
        // scroll timer's slot is called directly so the receipt's own columns are present when the
        // tree is walked.
        QVERIFY(DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("N"), QStringLiteral("IN")));
        if (w().PageOf<TWarehousePage>()->DocWaitPageShown())
            w().PageOf<TWarehousePage>()->tmrDSDocScrollTimer();  // the list has come to rest
        texts.addWidgetTree(w().ActivePage());
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
    }

    // Every column title shows whole in English too ("Discount (%)", the purchase price over its
    // currency, the goods search's warehouse and prices).
    void columnTitlesAreWhole()
    {
        const int sth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        DM->DB.exec(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, CurRate) VALUES ('2024-06-01 00:00:00', 'IN', %1, 1)").arg(sth));
        DM->DB.exec(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, CurRate) VALUES ('2024-06-02 00:00:00', 'OUT', %1, 1)").arg(sth));
        // A currency name is set before the session, so the purchase price titles that show it are
        // measured too.
        Cfg().edACurNm = QStringLiteral("€");
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QStringList cut;
        // Records every cut title in any grid under root as "grid: line (width of hint)".
        const auto check = [&cut](QWidget* root) {
            for (TCustomWudloDBGrid* grid : root->findChildren<TCustomWudloDBGrid*>()) {
                const QHeaderView* header = grid->horizontalHeader();
                // The header margin from the style, added on both sides of the text below.
                const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                for (int i = 0; i < grid->Columns().Count(); ++i) {
                    const TwudloColumn& column = grid->Columns()[i];
                    // The column's index in the view, which need not match its index in Columns();
                    // negative or past the model when it is not shown.
                    const int view = grid->viewColumnOf(column);
                    // (A grid whose list is not open shows no columns.)
                    if (!column.Visible() || !grid->model() || view < 0 || view >= grid->model()->columnCount())
                        continue;
                    // What the header itself needs to show the title without cutting it.
                    const int width = grid->columnWidth(view);
                    // A negative size hint counts as zero.
                    const int needed = qMax(header->sectionSizeHint(view), 0);
                    // Titles split on '|' are measured line by line; a line is cut when the width
                    // is below both the header's hint and its text width plus two margins, e.g.
                    // text 60 px, margin 3: needs 66, so a width of 64 is cut.
                    for (const QString& line : column.DisplayTitle().split(QLatin1Char('|')))
                        if (width < qMax(needed, header->fontMetrics().horizontalAdvance(line.trimmed()) + 2 * margin))
                            cut << QStringLiteral("%1: %2 (%3 of %4)").arg(grid->objectName(), line).arg(width).arg(needed);
                }
            }
        };
        // The main window as opened first, then each warehouse document, then the goods search.
        check(&w());
        // The warehouse page with a write-off (its discount) and a receipt (its purchase prices).
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        TWarehousePage& warehouse = *w().PageOf<TWarehousePage>();
        // OUT first for its discount column, then IN for its purchase prices; each document
        // changes the grid's columns.
        for (const char* number : {"OUT", "IN"}) {
            QVERIFY(DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("N"), QLatin1String(number)));
            if (warehouse.DocWaitPageShown())
                warehouse.tmrDSDocScrollTimer();  // the list has come to rest
            QApplication::processEvents();
            check(&w());
        }
        // The goods search is a window of its own, so its grids are checked apart from the main
        // window's.
        TfrmTMCSel search(&w());
        QVERIFY(ShowAndWait(&search));
        check(&search);
        search.close();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Each of the program's other windows as it opens, before any data fills it.
    void everyOtherWindowIsEnglish_data()
    {
        // Each row names a window; the test maps the name to its class, and any name not listed
        // there opens the report preview.
        QTest::addColumn<QString>("window");
        for (const char* name :
             {"frmSplh", "frmWait", "frmAccPrty", "frmBCode", "frmLnkWrkMat", "frmNtf", "frmTMCSel", "frmExtFltrCfg", "frmHdBk",
              "frmTreeHB", "frmHBChkBxs", "frmUsrs", "frmCshRec", "frmFPrn", "frmCmptbPart", "preview"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyOtherWindowIsEnglish()
    {
        QFETCH(QString, window);
        // The session comes first, so every window opens for a logged-in user.
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        std::unique_ptr<QWidget> shown;
        if (window == QLatin1String("frmSplh"))
            shown = std::make_unique<TfrmSplh>();
        else if (window == QLatin1String("frmWait"))
            shown = std::make_unique<TfrmWait>();
        else if (window == QLatin1String("frmAccPrty"))
            shown = std::make_unique<TfrmAccPrty>(&w());
        else if (window == QLatin1String("frmBCode"))
            shown = std::make_unique<TfrmBCode>(&w());
        else if (window == QLatin1String("frmLnkWrkMat"))
            shown = std::make_unique<TfrmLnkWrkMat>(&w());
        else if (window == QLatin1String("frmNtf"))
            shown = std::make_unique<TfrmNtf>(&w());
        else if (window == QLatin1String("frmTMCSel"))
            shown = std::make_unique<TfrmTMCSel>(&w());
        else if (window == QLatin1String("frmExtFltrCfg"))
            shown = std::make_unique<TfrmExtFltrCfg>(&w());
        else if (window == QLatin1String("frmHdBk"))
            shown = std::make_unique<TfrmHdBk>(&w());
        else if (window == QLatin1String("frmTreeHB"))
            shown = std::make_unique<TfrmTreeHB>(&w());
        else if (window == QLatin1String("frmHBChkBxs"))
            shown = std::make_unique<TfrmHBChkBxs>(&w());
        else if (window == QLatin1String("frmUsrs"))
            shown = std::make_unique<TfrmUsrs>(&w());
        else if (window == QLatin1String("frmCshRec"))
            shown = std::make_unique<TfrmCshRec>(&w());
        else if (window == QLatin1String("frmFPrn"))
            shown = std::make_unique<TfrmFPrn>(&w());
        else if (window == QLatin1String("frmCmptbPart"))
            shown = std::make_unique<TfrmCmptbPart>(&w());
        else
            shown = std::make_unique<report::PreviewWindow>(report::PreparedReport(), QStringLiteral("Report"), 1, &w());
        // Each window is walked as it opens, before any data fills it, and closed before the
        // verdict.
        QVERIFY(ShowAndWait(shown.get()));
        RussianTexts texts;
        texts.addWidgetTree(shown.get());
        shown->close();
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
    }

    // Why a scanned code found no goods, as the barcode window tells it.
    void barcodeMessagesAreEnglish_data()
    {
        // Each row pairs the typed code with the exact English message expected in the field's
        // tooltip.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("misread") << "1000000012319"
                                 << "Wrong check digit: the code was misread.";
        QTest::newRow("a device code") << "0000000000185"
                                       << "This is a device or repair code, not a goods code.";
        // A goods code made by MakeBCode for a number with no goods row behind it.
        QTest::newRow("no such goods") << MakeBCode(999999, BCodeFormatEAN13, BCodePrefixGoods) << "No goods with this code.";
    }
    void barcodeMessagesAreEnglish()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The barcode format is set to EAN-13 to match the codes of the rows.
        Cfg().rgBarCode = BCodeFormatEAN13;
        TfrmBCode dialog(&w());
        RussianTexts texts;
        QString shown;
        // Runs inside the search window's modal loop: the code is typed, F11 is pressed, and the
        // tooltip is read before the tree is walked.
        whileShown(&dialog, [&] {
            QTest::keyClicks(dialog.edFndC, code);
            QTest::keyClick(dialog.edFndC, Qt::Key_F11);
            shown = dialog.edFndC->toolTip();
            texts.addWidgetTree(&dialog);
        });
        // Expected to return 0, as no goods is picked before whileShown rejects the dialog.
        QCOMPARE(dialog.ShowBCodeSearch(DM->tbTMC, QStringLiteral("TMCID"), {QStringLiteral("TMCNm")}, {QStringLiteral("Name")},
                                        1, {}),
                 0);
        QCOMPARE(shown, message);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
    }

    // The books as the pages and the menu open them: their texts set on opening are English and
    // a yes/no column shows a check box, not a word.
    void booksAsOpenedAreEnglish_data()
    {
        // Rows starting with "mi" are menu commands run by name; the rest are book requests built
        // as the pages build them.
        QTest::addColumn<QString>("book");
        QTest::newRow("goods from a document row") << "goods row";
        QTest::newRow("goods from the menu") << "miTMC";
        QTest::newRow("clients from the card") << "clients";
        QTest::newRow("complect picker") << "complect";
        QTest::newRow("users from the menu") << "miUsrs";
    }
    void booksAsOpenedAreEnglish()
    {
        QFETCH(QString, book);
        // One goods and one complect row, refreshed into their tables, give each book at least one
        // row whose cells can be checked.
        DM->DB.exec(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Screw', 1)"));
        DM->DB.exec(QStringLiteral("INSERT INTO Cmpl (CmplNm) VALUES ('Charger')"));
        DM->tbTMC.Refresh();
        DM->tbCmpl.Refresh();
        // The book windows and the reference-book menu are set up on the main window before the
        // session, so the menu commands and requests find them.
        frmHdBk = new TfrmHdBk(f->window);
        frmTreeHB = new TfrmTreeHB(f->window);
        frmHBChkBxs = new TfrmHBChkBxs(f->window);
        frmUsrs = new TfrmUsrs(f->window);
        InstallReferenceBookMenu(*f->window);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // Goods books of both kinds use the tree book, clients the plain book, users the users
        // window, and the complect picker the check-box book.
        QDialog* dialog = book.startsWith(QLatin1String("goods")) || book == QLatin1String("miTMC")
                              ? static_cast<QDialog*>(frmTreeHB.data())
                          : book == QLatin1String("clients") ? static_cast<QDialog*>(frmHdBk.data())
                          : book == QLatin1String("miUsrs")  ? static_cast<QDialog*>(frmUsrs.data())
                                                             : frmHBChkBxs.data();
        RussianTexts texts;
        QStringList words;  // cells that show a yes/no value as a word
        bool seen = false;
        // Set up before the book opens, since opening blocks until the book is closed.
        whileShown(dialog, [&] {
            seen = true;
            texts.addWidgetTree(dialog);
            // Every cell of every item view is read; a cell reading True or False is a yes/no
            // value shown as a word, not a check box.
            for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
                QAbstractItemModel* model = view->model();
                for (int row = 0; model && row < model->rowCount(); ++row)
                    for (int column = 0; column < model->columnCount(); ++column) {
                        const QString text = model->index(row, column).data().toString();
                        if (text == QLatin1String("True") || text == QLatin1String("False"))
                            words << text;
                    }
            }
        });
        if (book.startsWith(QLatin1String("mi"))) {
            Commands().Run(book);
        } else {
            TCardBookRequest request;
            if (book == QLatin1String("goods row")) {
                request = GoodsBookRequest(0);
                // The goods request gets a pick callback that does nothing.
                request.pick = [](const QVariant&) {};
            } else if (book == QLatin1String("clients")) {
                request = ClientBookRequest();
            } else {
                // The complect picker is built by hand as a check list over tbCmpl, keyed by
                // CmplID, showing CmplNm, captioned with rs029.
                request.dataSet = &DM->tbCmpl;
                request.keyField = QStringLiteral("CmplID");
                request.textField = QStringLiteral("CmplNm");
                request.kind = TCardBookKind::CheckList;
                request.caption = frm_main::rs029;
            }
            PickFromBook(request);
        }
        // seen proves the book was shown, so an empty result means something was checked.
        QVERIFY(seen);
        QVERIFY2(texts.found().isEmpty(), qPrintable(texts.report()));
        QVERIFY2(words.isEmpty(), qPrintable(words.join(QLatin1Char(' '))));
    }

    void deviceCodeDialogsAreEnglish()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The device-code windows are created on the main window and bound before the card's
        // device-code field is clicked.
        frmDID = new TfrmDID(f->window);
        frmDIDs = new TfrmDIDs(f->window);
        ProvideDeviceCodeBinding(*frmDID);
        ProvideDeviceCodeSearch(*frmDIDs);
        const int key = f->repairKey(QStringLiteral("R1"));
        // Both repairs get the same device code, the key of R1.
        DM->DB.exec(QStringLiteral("UPDATE Dvc SET DID = %1 WHERE N IN ('R1', 'R2')").arg(key));
        list().RefreshRepairList();
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        // Page 1 holds the card of the located repair R1.
        QVERIFY(w().SelectPage(1));
        RussianTexts texts;
        QString description;
        // The outer shot runs inside frmDID's modal loop opened by the click below; it queues the
        // inner shot, then clicks rbLnkDID, whose prompt is answered Yes through f->answer before
        // the search window opens and its loop runs the inner shot.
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
        // The search window's description must use the English field names, one per line.
        QVERIFY2(description.startsWith(QStringLiteral("Barcode: ")), qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("\nDevice: ")) && description.contains(QStringLiteral("\nSer. No: ")),
                 qPrintable(description));
        // The fixture records each prompt; the first must be the English unlink warning.
        QVERIFY(!f->prompts.isEmpty());
        QVERIFY2(f->prompts.first().text.startsWith(QStringLiteral("It will be performed unlink barcode <")),
                 qPrintable(f->prompts.first().text));
        // Deleted here since this test created them.
        delete frmDID.data();
        delete frmDIDs.data();
    }
};

// Creates the application and runs the slots in order: initTestCase once, then init and cleanup
// around each test and each data row.
QTEST_MAIN(TestEnglishWindows)
#include "tst_englishwindows.moc"
