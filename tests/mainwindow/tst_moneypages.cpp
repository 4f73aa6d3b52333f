// The money pages driven as a user drives them: the card's money page with its add menu and
// the cash posting, the warehouse document's money page on its own, and the cash page with the
// journal and the client of a row.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "controls/wudlodbdateedit.h"
#include "controls/wudlodbgrid.h"
#include "core/databasefile.h"
#include "core/dfltdestpay.h"
#include "core/dm/money.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/moneyservices.h"
#include "mainwindow/card/moneypage.h"
#include "mainwindow/card/otherpage.h"
#include "mainwindow/cash/cashpage.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <sqlcipher/sqlite3.h>

namespace {

const QDateTime Later(QDate(2024, 7, 1), QTime(15, 45, 30));

// Opens a tool button's drop-down menu by its arrow, as a user does, and runs inMenu while the
// menu is shown; the menu is closed afterwards unless inMenu chose an item.
bool withMenu(QToolButton* button, QMenu* menu, const std::function<void()>& inMenu)
{
    bool shown = false;
    QTimer::singleShot(0, menu, [&] {
        shown = menu->isVisible();
        inMenu();
        if (menu->isVisible())
            menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
    QApplication::processEvents();
    return shown;
}

// Chooses a menu item by the keyboard.
void choose(QMenu* menu, QAction* item)
{
    menu->setActiveAction(item);
    QTest::keyClick(menu, Qt::Key_Return);
}

}  // namespace

class TestMoneyPages : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // The windows of other parts (the cash posting dialog, the books) as they provide their
    // services.
    std::unique_ptr<QObject> module;
    QList<int> purposes;

    TfrmMain& w() { return *f->window; }
    TRepairCard& card() { return f->card(); }
    TCardMoneyPage& money() { return *card().tsDvcCsh; }
    TCashPage& cash() { return *w().PageOf<TCashPage>(); }

    QVariant scalar(const QString& sql, const QVariantMap& params = {}) { return db::scalar(DM->DB, sql, params); }
    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }
    // Parts and works of a repair and the money received for it.
    void repairWorth(const QString& number, double parts, double works, double received)
    {
        const int repair = f->repairKey(number);
        const int sth = scalar(QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        const int goods = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Экран', 0)"));
        const int doc =
            insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthO, Dvc) VALUES ('2024-06-01 00:00:00', 'M1', :pS, :pD)"),
                   {{QStringLiteral("pS"), sth}, {QStringLiteral("pD"), repair}});
        insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcOut, Flgs) VALUES (:pDoc, :pTMC, 1, :pP, 1)"),
               {{QStringLiteral("pDoc"), doc}, {QStringLiteral("pTMC"), goods}, {QStringLiteral("pP"), parts}});
        const int work = insert(QStringLiteral("INSERT INTO Wrk (UpID, IsFld, WrkNm) VALUES (0, 0, 'Пайка')"));
        insert(QStringLiteral("INSERT INTO DvcWrk (Dvc, Wrk, Qnt, Prc, Dsc, Flgs) VALUES (:pDvc, :pW, 1, :pP, 0, 1)"),
               {{QStringLiteral("pDvc"), repair}, {QStringLiteral("pW"), work}, {QStringLiteral("pP"), works}});
        if (received != 0)
            insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2024-06-02 10:00:00', :pA, :pDvc)"),
                   {{QStringLiteral("pA"), received}, {QStringLiteral("pDvc"), repair}});
        DM->tbTMC.Refresh();
        DM->tbWrk.Refresh();
    }
    // The repair's card shown on its money page.
    void openMoneyPage(const QString& number)
    {
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), number));
        QTest::keyClick(f->list().dbgDvc, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&card()));
        const int tab = card().pcDvc->indexOf(&money());
        QTest::mouseClick(card().pcDvc->tabBar(), Qt::LeftButton, {}, card().pcDvc->tabBar()->tabRect(tab).center());
        QCOMPARE(card().pcDvc->currentWidget(), &money());
    }
    // The admin's own defaults: parts, works, warehouse receipt, write-off, and other when asked.
    void adminDefaults(bool withOther = false)
    {
        TDfltDestPayRec rec;
        for (int i = 0; i < (withOther ? 5 : 4); ++i)
            rec[i] = purposes.at(i);
        db::Statement st(DM->DB, QStringLiteral("UPDATE Usr SET DfltDestPay = :pB WHERE UsrNm = 'Admin'"));
        st.bind(QStringLiteral("pB"), DfltDestPayStore::Encode(rec));
        st.execute();
        DM->tbUsr.Refresh();
    }
    // Where the operation cell of the grid's current row shows its image: "left", "right" or
    // "none" (the stock images are blue squares on the cell's white).
    static QString operationImageAt(TwudloDBGrid& grid)
    {
        grid.viewport()->update();
        const QImage shot = grid.viewport()->grab().toImage();
        const int column = grid.viewColumnOf(*grid.Columns().ColumnByFieldName(QStringLiteral("clcOpr")));
        const QRect cell = grid.visualRect(grid.model()->index(grid.DataSet()->CurrentRow(), column));
        const auto blueIn = [&](int left) {
            for (int x = left; x < left + 16; ++x)
                for (int y = cell.top() + 1; y < cell.top() + 17 && y <= cell.bottom(); ++y) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.blue() > c.red() + 80)
                        return true;
                }
            return false;
        };
        if (blueIn(cell.right() + 1 - 18))
            return QStringLiteral("right");
        if (blueIn(cell.left() + 2))
            return QStringLiteral("left");
        return QStringLiteral("none");
    }
    // The repair's one money row: the 2000 taken, its note ending with the receipt; nothing
    // left half-written.
    bool onlyPaymentOf2000(const QString& number, const QString& receipt)
    {
        const QStringList stored = rows(number);
        const bool ok = stored.size() == 1 && stored.first().startsWith(QStringLiteral("2000|")) &&
                        stored.first().endsWith(receipt) && !DM->DB.inTransaction();
        if (!ok)
            qWarning() << "money rows:" << stored << "in a transaction:" << DM->DB.inTransaction();
        return ok;
    }
    QStringList rows(const QString& number)
    {
        QStringList texts;
        db::Statement st(DM->DB, QStringLiteral("SELECT Amt, IFNULL(DestPay, 0), Nts FROM Csh WHERE Dvc = :pD ORDER BY CshID"));
        st.bind(QStringLiteral("pD"), f->repairKey(number));
        while (st.step())
            texts << QStringLiteral("%1|%2|%3").arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString());
        return texts;
    }

private slots:
    void init()
    {
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        CurrencySymbol = QStringLiteral("₽");
        purposes.clear();
        for (const char* name : {"Запчасти", "Работы", "Приход товара", "Списание", "Прочее"})
            purposes << insert(QStringLiteral("INSERT INTO DestPay (DestPayNm) VALUES (:pNm)"),
                               {{QStringLiteral("pNm"), QString::fromUtf8(name)}});
        DM->tbDestPay.Refresh();
    }
    void cleanup()
    {
        module.reset();
        f.reset();
        QLocale::setDefault(QLocale::c());
    }

    void menuShowsWhatIsLeftToPay()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R1"), 1500, 500, 2000);
        openMoneyPage(QStringLiteral("R1"));
        QCOMPARE(card().pcDvc->tabText(card().pcDvc->indexOf(&money())), QStringLiteral("Деньги"));
        QCOMPARE(money().dbgDvcCsh->DataSet()->RecordCount(), 1);

        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] {
            QCOMPARE(money().miAddDvcCshT->text(), QStringLiteral("Материалы: 1500 ₽"));
            QCOMPARE(money().miAddDvcCshW->text(), QStringLiteral("Работы: 500 ₽"));
            QCOMPARE(money().miAddDvcCshTW->text(), QStringLiteral("Материалы: 1500 ₽ + Работы: 500 ₽"));
            QCOMPARE(money().miAddDvcCshTW1->text(), QStringLiteral("Материалы + Работы: 2000 ₽"));
            QCOMPARE(money().miAddDvcCshRmd->text(), QStringLiteral("Остаток: 0 ₽"));
            QVERIFY(!money().miAddDvcCshRmd->isEnabled());
            QCOMPARE(ItemImage(money().miAddDvcCshRmd), -1);
            QVERIFY(money().miAddDvcCshRmd->icon().isNull());
        }));

        // A work added meanwhile is in the captions the next time the menu opens.
        TDataSet& works = DM->qrDvcWrk;
        works.Append();
        works.FieldByName(QStringLiteral("Wrk")).SetValue(scalar(QStringLiteral("SELECT Min(WrkID) FROM Wrk")));
        works.FieldByName(QStringLiteral("Prc")).SetValue(300.25);
        works.Post();
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] {
            QCOMPARE(money().miAddDvcCshW->text(), QStringLiteral("Работы: %1 ₽").arg(QLocale().toString(800.25)));
            QCOMPARE(money().miAddDvcCshRmd->text(), QStringLiteral("Остаток: %1 ₽").arg(QLocale().toString(300.25)));
            QVERIFY(money().miAddDvcCshRmd->isEnabled());
            QCOMPARE(ItemImage(money().miAddDvcCshRmd), 43);
            QVERIFY(!money().miAddDvcCshRmd->icon().isNull());
            choose(money().pmAddDvcCsh, money().miAddDvcCshRmd);
        }));
        QCOMPARE(rows(QStringLiteral("R1")).last(), QStringLiteral("300.25|0|№ R1 (%1)").arg(card().deDt->displayText()));
        // The operation column shows the income image beside its text, at the cell's right.
        QVERIFY(DM->qrDvcCsh.Locate(QStringLiteral("Amt"), 300.25));
        QCOMPARE(operationImageAt(*money().dbgDvcCsh), QStringLiteral("right"));
        money().dbgDvcCsh->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(operationImageAt(*money().dbgDvcCsh), QStringLiteral("left"));
        money().dbgDvcCsh->setLayoutDirection(Qt::LeftToRight);
        // Overpaid: a remainder to give back.
        DM->qrDvcCsh.Append();
        DM->qrDvcCsh.FieldByName(QStringLiteral("Amt")).SetValue(100);
        DM->qrDvcCsh.Post();
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] {
            QCOMPARE(money().miAddDvcCshRmd->text(), QStringLiteral("Остаток: -100 ₽"));
            QCOMPARE(ItemImage(money().miAddDvcCshRmd), 44);
        }));
    }

    void partsAndWorksRows()
    {
        adminDefaults();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R2"), 1500, 500, 0);
        openMoneyPage(QStringLiteral("R2"));
        const QString head = QStringLiteral("№ R2 (") + card().deDt->displayText() + QLatin1Char(')');
        QCOMPARE(head, QStringLiteral("№ R2 (10.02.2024)"));
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] { choose(money().pmAddDvcCsh, money().miAddDvcCshTW); }));
        QCOMPARE(rows(QStringLiteral("R2")), (QStringList{QStringLiteral("1500|%1|%2 - Материалы").arg(purposes.at(0)).arg(head),
                                                          QStringLiteral("500|%1|%2 - Работы").arg(purposes.at(1)).arg(head)}));
        // The grid shows them, the amount's cell current.
        QCOMPARE(money().dbgDvcCsh->DataSet()->RecordCount(), 2);
        QCOMPARE(money().dbgDvcCsh->columnAt(money().dbgDvcCsh->currentIndex().column())->FieldName(), QStringLiteral("Amt"));
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh,
                         [this] { QCOMPARE(money().miAddDvcCshRmd->text(), QStringLiteral("Остаток: 0 ₽")); }));

        // The one-row payment for a printed receipt takes the repair row's own texts and the receipt's.
        const QString rowDate = DM->qrDvc.FieldByName(QStringLiteral("Dt")).DisplayText();
        QVERIFY(!rowDate.isEmpty());
        money().miAddDvcCshTW1Click(TMoneyOrigin::FiscalReceipt, QStringLiteral("Наличными, чек № 12"));
        QCOMPARE(rows(QStringLiteral("R2")).last(), QStringLiteral("2000|0|№ R2 (%1); Наличными, чек № 12").arg(rowDate));
    }

    void cashPostingGoesThroughTheDialog()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R3"), 1500, 500, 0);
        openMoneyPage(QStringLiteral("R3"));
        QPushButton* post = money().btAddRprToCsh;
        QCOMPARE(post->window(), card().window());
        QVERIFY(!post->isEnabled());  // no dialog installed yet

        int answer = 2;
        QList<TCshRecRequest> requests;
        QString workAtDialog;
        Commands().Provide(
            Services::ShowCshRec,
            [&](const TCshRecRequest& request) {
                requests << request;
                workAtDialog =
                    scalar(QStringLiteral("SELECT Prc FROM DvcWrk WHERE Dvc = :pD"), {{QStringLiteral("pD"), request.key}})
                        .toString();
                TDataSet& row = *request.dataSet;
                [&] {
                    QCOMPARE(row.State(), dsInsert);
                    QCOMPARE(row.FieldByName(request.amountField).AsCurrency(), Currency::fromInt(2100));
                }();
                return answer;
            },
            module.get());
        QVERIFY(post->isEnabled());

        // A works edit still pending is counted first.
        TDataSet& works = DM->qrDvcWrk;
        works.Edit();
        works.FieldByName(QStringLiteral("Prc")).SetValue(600);
        SetCurrentDateTimeForTests(Later);
        QTest::mouseClick(post, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(workAtDialog, QStringLiteral("600"));
        QCOMPARE(requests.first().mode, 1);
        QCOMPARE(requests.first().amountField, QStringLiteral("Amt"));
        QCOMPARE(requests.first().noteField, QStringLiteral("Nts"));
        QCOMPARE(requests.first().destPayField, QStringLiteral("DestPay"));
        QCOMPARE(requests.first().key.toInt(), f->repairKey(QStringLiteral("R3")));
        // Cancelled: no row.
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt(), 0);
        QCOMPARE(DM->qrDvcCsh.State(), dsBrowse);

        answer = 1;
        QTest::mouseClick(post, Qt::LeftButton);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(rows(QStringLiteral("R3")).size(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT Amt FROM Csh")).toDouble(), 2100.0);
        QCOMPARE(scalar(QStringLiteral("SELECT Dt FROM Csh")).toString(), QStringLiteral("2024-07-01 15:45:30"));
    }

    // A receipt the fiscal window printed while the list shows the repair: one row for parts and
    // works, with the totals and money rows read for it and let go again.
    void printedReceiptOnTheShownRepair()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R2"), 1500, 500, 0);
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R2")));
        QCOMPARE(Commands().Find(Services::ShownMainPage)(), QStringLiteral("tsDvcLst"));
        QVERIFY(!DM->qrDvc_Ttl.Active());
        QVERIFY(!DM->qrDvcCsh.Active());
        const QString rowDate = DM->qrDvc.FieldByName(QStringLiteral("Dt")).DisplayText();
        Commands().Find(Services::AddRepairPayment)(QStringLiteral("Наличными; Чек ФР № 7"));
        QCOMPARE(rows(QStringLiteral("R2")), QStringList{QStringLiteral("2000|0|№ R2 (%1); Наличными; Чек ФР № 7").arg(rowDate)});
        QVERIFY(!DM->qrDvc_Ttl.Active());
        QVERIFY(!DM->qrDvcCsh.Active());
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QCOMPARE(Commands().Find(Services::ShownMainPage)(), QStringLiteral("tsTMC"));
    }

    void documentMoneyPageOnItsOwn()
    {
        adminDefaults();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        const int sth = scalar(QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        const int goods = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, 'Кабель', 0)"));
        const int doc = insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI) VALUES ('2025-05-20 00:00:00', 'П-7', :pS)"),
                               {{QStringLiteral("pS"), sth}});
        insert(
            QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, 3, 1000, 1500, 1)"),
            {{QStringLiteral("pDoc"), doc}, {QStringLiteral("pTMC"), goods}});
        DM->tbTMC.Refresh();
        DM->qrTMCDocLst.Open();
        QVERIFY(DM->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), doc));
        DM->qrTMCDoc_Ttl.Open();
        DM->qrTMCDoc_Csh.Open();

        TTMCDocMoneyPage page;
        page.resize(700, 300);
        page.AttachControls();
        QVERIFY(ShowAndWait(&page, true));
        QVERIFY(withMenu(page.btAddTMCCsh, page.pmAddTMCCsh, [&] {
            QCOMPARE(page.miAddTMCCsh->text(), QStringLiteral("Добавить : -3000 ₽"));
            QCOMPARE(ItemImage(page.miAddTMCCsh), 44);
            QCOMPARE(page.miAddTMCCshRmd->text(), QStringLiteral("Остаток: -3000 ₽"));
            QVERIFY(page.miAddTMCCshRmd->isEnabled());
            choose(page.pmAddTMCCsh, page.miAddTMCCsh);
        }));
        QCOMPARE(
            scalar(QStringLiteral("SELECT Amt || '|' || DestPay || '|' || Nts FROM Csh WHERE TMCDoc = :pD"),
                   {{QStringLiteral("pD"), doc}})
                .toString(),
            QStringLiteral("-3000|%1|№ П-7 (%2)").arg(purposes.at(2)).arg(ShortDateText(QDateTime(QDate(2025, 5, 20), QTime()))));
        // The grid shows the row with the amount's editor open; the document is settled.
        QCOMPARE(page.dbgTMCCsh->DataSet()->RecordCount(), 1);
        QVERIFY(page.dbgTMCCsh->Editor());
        QVERIFY(withMenu(page.btAddTMCCsh, page.pmAddTMCCsh, [&] {
            QCOMPARE(page.miAddTMCCshRmd->text(), QStringLiteral("Остаток: 0 ₽"));
            QVERIFY(!page.miAddTMCCshRmd->isEnabled());
        }));
        page.DetachControls();
    }

    void leavingTheCardForTheCashPage()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        openMoneyPage(QStringLiteral("R4"));
        // A payment typed on the card and not posted yet.
        QTest::mouseClick(money().btAddCsh, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
        QWidget* editor = money().dbgDvcCsh->Editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("700"));
        const int tab = w().pcMain->indexOf(&cash());
        QTest::mouseClick(w().pcMain->tabBar(), Qt::LeftButton, {}, w().pcMain->tabBar()->tabRect(tab).center());
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&cash()));
        TDataSet& journal = DMMoney->qrCshAll;
        QVERIFY(journal.Active());
        QCOMPARE(journal.RecordCount(), 1);
        QCOMPARE(journal.FieldByName(QStringLiteral("Amt")).AsCurrency(), Currency::fromInt(700));
        QCOMPARE(journal.FieldByName(QStringLiteral("clcDocN")).AsString(), QStringLiteral("R4"));
        QCOMPARE(journal.FieldByName(QStringLiteral("clcClnt")).AsString(), fixture::ClientNames.at(3));
        // Leaving the page lets the journal go.
        QVERIFY(w().SelectPage(0));
        QVERIFY(!journal.Active());
    }

    void clientOfAJournalRow_data()
    {
        QTest::addColumn<bool>("right43");
        QTest::newRow("with the clients book right") << true;
        QTest::newRow("without") << false;
    }
    void clientOfAJournalRow()
    {
        QFETCH(bool, right43);
        TUsrPrm prm(UserRightsByteCount);
        prm.SetPrm(Rights::ViewMoney, true);
        prm.SetPrm(Rights::ClientsBook, right43);
        f->addUser(QStringLiteral("Кассир"), prm.AsHex(), QStringLiteral("Pw-12345"));
        DM->tbUsr.Refresh();
        const int repair = f->repairKey(QStringLiteral("R1"));
        const int repairRow = insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, Dvc) VALUES ('2024-06-02 10:00:00', 500, :pD)"),
                                     {{QStringLiteral("pD"), repair}});
        const int ownRow = insert(QStringLiteral("INSERT INTO Csh (Dt, Amt) VALUES ('2024-06-03 10:00:00', -200)"));
        QVERIFY(f->startSession(QStringLiteral("Кассир"), QStringLiteral("Pw-12345")));
        QVERIFY(!cash().btCshAllClnt->isEnabled());
        QList<TCardBookRequest> asked;
        const int chosen = f->repairKey(QStringLiteral("R5"));
        const int chosenClient =
            scalar(QStringLiteral("SELECT Clnt FROM Dvc WHERE DvcID = :pD"), {{QStringLiteral("pD"), chosen}}).toInt();
        Commands().Provide(
            Services::PickFromBook,
            [&](const TCardBookRequest& request) {
                asked << request;
                return QVariant(chosenClient);
            },
            module.get());
        QVERIFY(w().SelectPage(QStringLiteral("tsCsh")));
        TwudloDBGrid* grid = cash().dbgCshAll;
        TDataSet& journal = *grid->DataSet();
        QCOMPARE(journal.RecordCount(), 2);

        // The client column of the newest row (no client of its own yet).
        QVERIFY(journal.Locate(QStringLiteral("CshID"), ownRow));
        const int column = grid->viewColumnOf(*grid->Columns().ColumnByFieldName(QStringLiteral("clcClnt")));
        const QRect cell = grid->visualRect(grid->model()->index(journal.CurrentRow(), column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(cash().btCshAllClnt->isVisible());
        f->prompts.clear();
        QTest::mouseClick(cash().btCshAllClnt, Qt::LeftButton);
        if (!right43) {
            QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Нет разрешения.")});
            QVERIFY(asked.isEmpty());
            QCOMPARE(journal.State(), dsBrowse);
            return;
        }
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().section, QStringLiteral("CustHB"));
        QCOMPARE(asked.first().fields.size(), 15);
        QCOMPARE(journal.State(), dsEdit);
        QCOMPARE(journal.FieldByName(QStringLiteral("clcClnt")).AsString(), fixture::ClientNames.at(4));
        QCOMPARE(grid->columnAt(grid->currentIndex().column())->FieldName(), QStringLiteral("Amt"));
        journal.Post();
        QCOMPARE(scalar(QStringLiteral("SELECT Clnt FROM Csh WHERE Amt = -200")).toInt(), chosenClient);

        // The repair's row takes its client from the repair: grey, and not chosen here.
        QVERIFY(journal.Locate(QStringLiteral("CshID"), repairRow));
        QFont font;
        QColor background, foreground(Qt::black), own(Qt::black);
        grid->OnGetCellProps(*grid, journal.FindField(QStringLiteral("clcClnt")), font, background, foreground);
        QCOMPARE(foreground, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        QVERIFY(journal.Locate(QStringLiteral("CshID"), ownRow));
        grid->OnGetCellProps(*grid, journal.FindField(QStringLiteral("clcClnt")), font, background, own);
        QCOMPARE(own, QColor(Qt::black));
        QVERIFY(journal.Locate(QStringLiteral("CshID"), repairRow));
        cash().dbgCshAllEditButtonClick();
        QCOMPARE(asked.size(), 1);
    }

    // A row the menu or the cash posting adds without a purpose of its own keeps the one every
    // new row gets, the user's "other".
    void rowsWithoutTheirOwnPurposeKeepTheUsersOther()
    {
        adminDefaults(true);
        const QString other = QString::number(purposes.at(4));
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R2"), 1500, 500, 0);
        openMoneyPage(QStringLiteral("R2"));
        const QString head = QStringLiteral("№ R2 (") + card().deDt->displayText() + QLatin1Char(')');
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] { choose(money().pmAddDvcCsh, money().miAddDvcCshTW1); }));
        QCOMPARE(rows(QStringLiteral("R2")), QStringList{QStringLiteral("2000|%1|%2").arg(other, head)});
        DM->qrDvcCsh.Append();
        DM->qrDvcCsh.FieldByName(QStringLiteral("Amt")).SetValue(-300);
        DM->qrDvcCsh.Post();
        QVERIFY(withMenu(money().btAddCsh, money().pmAddDvcCsh, [this] { choose(money().pmAddDvcCsh, money().miAddDvcCshRmd); }));
        QCOMPARE(rows(QStringLiteral("R2")).last(), QStringLiteral("300|%1|%2").arg(other, head));

        // The cash posting's row comes to the dialog with it.
        QVariant atDialog;
        Commands().Provide(
            Services::ShowCshRec,
            [&](const TCshRecRequest& request) {
                atDialog = request.dataSet->FieldByName(request.destPayField).Value();
                return 2;
            },
            module.get());
        DM->qrDvcCsh.Append();
        DM->qrDvcCsh.FieldByName(QStringLiteral("Amt")).SetValue(-100);
        DM->qrDvcCsh.Post();
        QTest::mouseClick(money().btAddRprToCsh, Qt::LeftButton);
        QCOMPARE(atDialog.toInt(), purposes.at(4));
    }

    // The money of a confirmed cash posting, or of a receipt the fiscal window printed, is not
    // lost when the file is busy right after the print: the failed write keeps the row with its
    // receipt, the user is asked to try again, and the row is stored once the file is free.
    void paymentKeptThroughABusyFile_data()
    {
        QTest::addColumn<bool>("cashPosting");
        QTest::newRow("cash posting on the card") << true;
        QTest::newRow("receipt window on the list") << false;
    }
    void paymentKeptThroughABusyFile()
    {
        QFETCH(bool, cashPosting);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R3"), 1500, 500, 0);
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        // The other copy takes the file right after the receipt was printed.
        const auto printedThenBusy = [&] {
            sqlite3_busy_timeout(DM->DB.handle(), 100);
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        };
        QStringList asked;
        int retries = 0;
        ScopedPromptAnswerer answers([&](const TPrompt& prompt) {
            asked << prompt.text;
            if (!prompt.text.contains(QStringLiteral("Повторить сохранение?")))
                return mrOk;
            // First: not now (the row stays, being added); then again, with the file free.
            if (++retries == 2)
                other.exec(QStringLiteral("COMMIT"));
            return retries == 1 && cashPosting ? mrNo : mrYes;
        });
        const QString receipt = QStringLiteral("Наличными; Чек ФР № 7");
        if (cashPosting) {
            openMoneyPage(QStringLiteral("R3"));
            Commands().Provide(
                Services::ShowCshRec,
                [&](const TCshRecRequest& request) {
                    TField& note = request.dataSet->FieldByName(request.noteField);
                    note.SetValue(note.AsString() + QStringLiteral("; ") + receipt);
                    printedThenBusy();
                    return 1;
                },
                module.get());
            QTest::mouseClick(money().btAddRprToCsh, Qt::LeftButton);
            // Declined once: the row waits on the page with its receipt, nothing stored yet.
            QCOMPARE(retries, 1);
            QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
            QVERIFY(DM->qrDvcCsh.FieldByName(QStringLiteral("Nts")).AsString().endsWith(receipt));
            QVERIFY(rows(QStringLiteral("R3")).isEmpty());
            // Leaving the page stores it through the same question.
            QTabBar* tabs = card().pcDvc->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(card().pcDvc->indexOf(card().tsOther)).center());
        } else {
            QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R3")));
            printedThenBusy();
            Commands().Find(Services::AddRepairPayment)(receipt);
        }
        QCOMPARE(retries, 2);
        QVERIFY(asked.first().startsWith(frm_dm::rs046.text()));
        QVERIFY(asked.filter(QStringLiteral("Повторить сохранение?")).first().contains(QStringLiteral("Чек ФР № 7")));
        QVERIFY(onlyPaymentOf2000(QStringLiteral("R3"), receipt));
    }

    // The money of a printed receipt that the busy file could not take, the retry declined, is
    // never dropped with the card: OK, the list's tab and Cancel all try to store it first and,
    // while the file stays busy, keep the card open with the row and say so. Once the file is
    // free the same button stores it and the card closes.
    void heldPaymentKeepsTheCardOpen_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("OK") << "ok";
        QTest::newRow("list tab") << "list";
        QTest::newRow("Cancel") << "cancel";
    }
    void heldPaymentKeepsTheCardOpen()
    {
        QFETCH(QString, leave);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        repairWorth(QStringLiteral("R3"), 1500, 500, 0);
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        sqlite3_busy_timeout(DM->DB.handle(), 100);
        bool retry = false;
        QStringList texts;
        ScopedPromptAnswerer answers([&](const TPrompt& prompt) {
            texts << prompt.text;
            if (prompt.text.contains(QStringLiteral("Повторить сохранение?")))
                return retry ? mrYes : mrNo;
            return mrOk;
        });
        const QString receipt = QStringLiteral("Наличными; Чек ФР № 8");
        openMoneyPage(QStringLiteral("R3"));
        Commands().Provide(
            Services::ShowCshRec,
            [&](const TCshRecRequest& request) {
                TField& note = request.dataSet->FieldByName(request.noteField);
                note.SetValue(note.AsString() + QStringLiteral("; ") + receipt);
                other.exec(QStringLiteral("BEGIN IMMEDIATE"));  // taken right after the print
                return 1;
            },
            module.get());
        QTest::mouseClick(money().btAddRprToCsh, Qt::LeftButton);
        QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
        const auto leaveCard = [&] {
            texts.clear();
            if (leave == QLatin1String("ok")) {
                QTest::mouseClick(card().btOk, Qt::LeftButton);
            } else if (leave == QLatin1String("cancel")) {
                QTest::mouseClick(card().btCancel, Qt::LeftButton);
            } else {
                QTabBar* tabs = w().pcMain->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w().pcMain->indexOf(&f->list())).center());
            }
            QApplication::processEvents();
        };
        leaveCard();
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&card()));
        QVERIFY(!card().CardClosed);
        QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
        QVERIFY(DM->qrDvcCsh.FieldByName(QStringLiteral("Nts")).AsString().endsWith(receipt));
        QVERIFY2(texts.contains(frm_main::rs975.text()), qPrintable(texts.join(QLatin1String(" / "))));
        QVERIFY(rows(QStringLiteral("R3")).isEmpty());
        // The file is free again: the same way out stores the row and closes the card.
        other.exec(QStringLiteral("COMMIT"));
        retry = true;
        leaveCard();
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&f->list()));
        QVERIFY(card().CardClosed);
        QVERIFY(onlyPaymentOf2000(QStringLiteral("R3"), receipt));
    }

    // A money row typed on the card that the busy file can't take keeps the card open with it
    // when OK is pressed: the failure is told, the row stays as typed, and OK stores it once the
    // file is free.
    void typedMoneyRowKeepsTheCardOpen()
    {
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        openMoneyPage(QStringLiteral("R4"));
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        sqlite3_busy_timeout(DM->DB.handle(), 100);
        QTest::mouseClick(money().btAddCsh, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
        QWidget* editor = money().dbgDvcCsh->Editor();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("700"));
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        f->prompts.clear();
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&card()));
        const QStringList told = f->promptTexts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(frm_dm::rs046.text()) && told.first().contains(frm_dm::rs901.text()),
                 qPrintable(told.first()));
        QCOMPARE(DM->qrDvcCsh.State(), dsInsert);
        QCOMPARE(DM->qrDvcCsh.FieldByName(QStringLiteral("Amt")).AsCurrency(), Currency::fromInt(700));
        QVERIFY(rows(QStringLiteral("R4")).isEmpty());
        other.exec(QStringLiteral("COMMIT"));
        f->prompts.clear();
        QTest::mouseClick(card().btOk, Qt::LeftButton);
        QApplication::processEvents();
        QCOMPARE(w().ActivePage(), static_cast<TMainPage*>(&f->list()));
        QVERIFY(f->promptTexts().isEmpty());
        const QStringList stored = rows(QStringLiteral("R4"));
        QCOMPARE(stored.size(), 1);
        QVERIFY(stored.first().startsWith(QStringLiteral("700|")));
    }

    // A money row is an amount: an amount typed that can't be read is refused with a message
    // naming the column and the row stays in edit with the text; a row without an amount is
    // not stored.
    void amountThatCannotBeReadIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("letters") << QStringLiteral("abc") << QStringLiteral("Поле <Сумма>: \"abc\" не является числом.");
        QTest::newRow("a thousand or a decimal") << QStringLiteral("1,2345")
                                                 << QStringLiteral("Поле <Сумма>: \"1,2345\" можно прочитать по-разному. "
                                                                   "Введите число так: 1,250.50 (или без разделителей групп).");
    }
    void amountThatCannotBeReadIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        QVERIFY(w().SelectPage(QStringLiteral("tsCsh")));
        TwudloDBGrid& grid = *cash().dbgCshAll;
        const int before = scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt();
        QTest::mouseClick(cash().btAddCshAll, Qt::LeftButton);
        QCOMPARE(DM->qrCshAll.State(), dsInsert);
        QWidget* editor = grid.Editor();
        QVERIFY(editor);
        QVERIFY(editor->hasFocus());
        fixture::typeText(editor, typed);
        f->prompts.clear();
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(f->promptTexts(), QStringList{refusal});
        QCOMPARE(grid.Editor(), editor);
        QCOMPARE(qobject_cast<QLineEdit*>(editor)->text(), typed);
        QCOMPARE(DM->qrCshAll.State(), dsInsert);
        // A post asked for meanwhile (the page is left, say) stops at the same refusal.
        f->prompts.clear();
        QVERIFY_THROWS_EXCEPTION(EAbort, DM->qrCshAll.Post());
        QCOMPARE(f->promptTexts(), QStringList{refusal});
        QCOMPARE(grid.Editor(), editor);
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt(), before);
        // Esc drops the text; the row without an amount is refused when it is stored.
        QTest::keyClick(grid.Editor() ? grid.Editor() : static_cast<QWidget*>(&grid), Qt::Key_Escape);
        f->prompts.clear();
        DM->qrCshAll.FieldByName(QStringLiteral("Nts")).SetValue(QStringLiteral("без суммы"));
        QVERIFY_THROWS_EXCEPTION(EAbort, DM->qrCshAll.Post());
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("Заполните поле <Сумма>.")});
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh")).toInt(), before);
    }

    // After "Add" the keyboard is in the new row's amount: what is typed goes there, read in the
    // session's form (the other decimal mark where it can only be one), and Enter in the editor
    // stores the row, as in the other grids.
    void typingAfterAddGoesIntoTheAmount_data()
    {
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("cash page, English 1250,50") << false << "en_US"
                                                    << "1250,50" << 1250.5;
        QTest::newRow("cash page, Russian 1 250,50") << false << "ru_RU"
                                                     << "1 250,50" << 1250.5;
        QTest::newRow("repair's money, English 1,250.50") << true << "en_US"
                                                          << "1,250.50" << 1250.5;
        QTest::newRow("repair's money, Russian 1250.50") << true << "ru_RU"
                                                         << "1250.50" << 1250.5;
    }
    void typingAfterAddGoesIntoTheAmount()
    {
        QFETCH(bool, onCard);
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        f.reset();
        QLocale::setDefault(QLocale(locale));
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        TwudloDBGrid* grid = nullptr;
        QToolButton* add = nullptr;
        TDataSet* ds = nullptr;
        if (onCard) {
            repairWorth(QStringLiteral("R1"), 100, 200, 0);
            openMoneyPage(QStringLiteral("R1"));
            grid = money().dbgDvcCsh;
            add = money().btAddCsh;
            ds = &DM->qrDvcCsh;
        } else {
            QVERIFY(w().SelectPage(QStringLiteral("tsCsh")));
            grid = cash().dbgCshAll;
            add = cash().btAddCshAll;
            ds = &DM->qrCshAll;
        }
        // The button itself, not its menu's arrow.
        QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(4, add->height() / 2));
        QCOMPARE(ds->State(), dsInsert);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused, grid->Editor());
        QCOMPARE(grid->SelectedField()->FieldName(), QStringLiteral("Amt"));
        QTest::keyClicks(focused, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(ds->State(), dsBrowse);
        QVERIFY2(f->promptTexts().isEmpty(), qPrintable(f->promptTexts().join(QLatin1Char('\n'))));
        QCOMPARE(scalar(QStringLiteral("SELECT Count(*) FROM Csh WHERE Amt = :pA"), {{QStringLiteral("pA"), stored}}).toInt(), 1);
    }

    void withoutTheMoneyRightNoMoneyPages()
    {
        TUsrPrm prm(UserRightsByteCount);
        prm.SetPrm(Rights::ClientsBook, true);
        f->addUser(QStringLiteral("Мастер"), prm.AsHex(), QStringLiteral("Pw-12345"));
        DM->tbUsr.Refresh();
        QVERIFY(f->startSession(QStringLiteral("Мастер"), QStringLiteral("Pw-12345")));
        QVERIFY(!w().PageAvailable(QStringLiteral("tsCsh")));
        QVERIFY(!card().pcDvc->isTabVisible(card().pcDvc->indexOf(&money())));
        Commands().Provide(
            Services::ShowCshRec, [](const TCshRecRequest&) { return 1; }, module.get());
        QVERIFY(!money().btAddRprToCsh->isEnabled());
    }
};

QTEST_MAIN(TestMoneyPages)
#include "tst_moneypages.moc"
