// The availability page as the staff use it: the goods in stock per warehouse, the tool bar's
// goods search run from the page (the page shows the stock anew afterwards), and the analogue
// column opening the analogues window, after which the list is read again where it stood.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "controls/wudlodbgrid.h"
#include "core/dm/analogues.h"
#include "core/dm/warehouse.h"
#include "core/valuehelpers.h"
#include "mainwindow/avl/availabilitypage.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "refbooks/analogues/frm_cmptbpart.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

class TestAvailabilityPage : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    int mainSth = 0, secondSth = 0;
    int cable = 0, screen = 0, gone = 0, never = 0;

    TfrmMain& w() { return *f->window; }
    TAvailabilityPage& page() { return *w().PageOf<TAvailabilityPage>(); }
    TDataSet& list() { return DMWarehouse->qrAvlTMC; }

    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }
    int addGoods(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, :pNm, 0)"),
                      {{QStringLiteral("pNm"), name}});
    }
    int addDocument(const QVariant& sthI, const QVariant& sthO)
    {
        return insert(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO) VALUES ('2024-06-01 00:00:00', 'D', :pI, :pO)"),
                      {{QStringLiteral("pI"), sthI}, {QStringLiteral("pO"), sthO}});
    }
    void addRow(int document, int goods, double quantity)
    {
        insert(QStringLiteral("INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, :pQ, 5, 9, 1)"),
               {{QStringLiteral("pDoc"), document}, {QStringLiteral("pTMC"), goods}, {QStringLiteral("pQ"), quantity}});
    }

    // "warehouse:goods" of the rows the grid shows, in its order.
    QStringList shown()
    {
        QStringList rows;
        TDataSet* ds = page().dbgAvlTMC->DataSet();
        if (!ds || !ds->Active())
            return rows;
        for (int row = 0; row < ds->RecordCount(); ++row)
            rows << ds->RowValue(row, ds->FieldByName(QStringLiteral("SthNm"))).toString() + QLatin1Char(':') +
                        ds->RowValue(row, ds->FieldByName(QStringLiteral("TMCNm"))).toString();
        return rows;
    }
    // The cell of the row and field, clicked as the user does.
    void clickCell(int row, const char* field)
    {
        TwudloDBGrid& grid = *page().dbgAvlTMC;
        const TwudloColumn* column = grid.Columns().ColumnByFieldName(QLatin1String(field));
        QVERIFY(column);
        const QModelIndex cell = grid.model()->index(row, grid.viewColumnOf(*column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        mainSth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        secondSth = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Второй')"));
        DM->tbSth.Refresh();
        cable = addGoods(QStringLiteral("Кабель"));
        screen = addGoods(QStringLiteral("Экран"));
        gone = addGoods(QStringLiteral("Продано"));
        never = addGoods(QStringLiteral("Никогда"));
        const int in = addDocument(mainSth, QVariant());
        addRow(in, cable, 3);
        addRow(in, screen, 2);
        addRow(in, gone, 1);
        addRow(addDocument(secondSth, QVariant()), cable, 4);
        addRow(addDocument(QVariant(), mainSth), gone, 1);
        // Sold out in ten parts: the balance left is rounding (about 1e-16), not stock.
        const int wire = addGoods(QStringLiteral("Провод"));
        addRow(in, wire, 1);
        const int sold = addDocument(QVariant(), mainSth);
        for (int part = 0; part < 10; ++part)
            addRow(sold, wire, 0.1);
        DM->tbTMC.Refresh();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
    }
    void cleanup()
    {
        delete frmCmptbPart.data();
        delete frmTMCSel.data();
        f.reset();
    }

    void showsWhatIsInStock()
    {
        QVERIFY(w().SelectPage(QStringLiteral("tsAvlTMC")));
        QCOMPARE(page().dbgAvlTMC->DataSource(), &DMWarehouse->dsAvlTMC);
        QStringList rows = shown();
        rows.sort();
        const QString main = DM->tbSth.Lookup(QStringLiteral("SthID"), mainSth, QStringLiteral("SthNm")).toString();
        QStringList expected{main + QStringLiteral(":Кабель"), main + QStringLiteral(":Экран"), QStringLiteral("Второй:Кабель")};
        expected.sort();
        QCOMPARE(rows, expected);
        // The quick search stands the list on a name typed into it.
        QCOMPARE(page().lcbAvlTMCFnd->LookupSource(), &DMWarehouse->dsAvlTMC);
        QVERIFY(list().Locate(QStringLiteral("TMCID"), cable));
        page().lcbAvlTMCFnd->Edit()->setFocus();
        fixture::typeText(page().lcbAvlTMCFnd->Edit(), QStringLiteral("Экр"));
        QTRY_COMPARE(list().FieldByName(QStringLiteral("TMCNm")).AsString(), QStringLiteral("Экран"));
        QCOMPARE(page().dbgAvlTMC->currentIndex().row(), list().CurrentRow());
        // Leaving the page lets the list go.
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        QVERIFY(!list().Active());
        QCOMPARE(page().dbgAvlTMC->DataSource(), nullptr);
    }

    // The search window runs over the page's list's back; what was received meanwhile shows.
    void searchFromThePageShowsTheStockAgain()
    {
        frmTMCSel = new TfrmTMCSel(&w());
        ProvideGoodsSelection(*frmTMCSel);
        Commands().Update();
        QVERIFY(w().SelectPage(QStringLiteral("tsAvlTMC")));
        QVERIFY(w().tbFndTMC->isEnabled());
        bool searched = false;
        whenShown(frmTMCSel, [&] {
            searched = true;
            QCOMPARE(page().dbgAvlTMC->DataSource(), nullptr);
            QCOMPARE(frmTMCSel->btCancel->text(), QStringLiteral("Закрыть"));
            addRow(addDocument(mainSth, QVariant()), never, 7);
            QTest::mouseClick(frmTMCSel->btCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w().tbFndTMC, Qt::LeftButton);
        QVERIFY(searched);
        QCOMPARE(page().dbgAvlTMC->DataSource(), &DMWarehouse->dsAvlTMC);
        QVERIFY(list().Active());
        QVERIFY(shown().filter(QStringLiteral("Никогда")).size() == 1);

        // From another page the search only opens.
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        searched = false;
        whenShown(frmTMCSel, [&] {
            searched = true;
            QTest::mouseClick(frmTMCSel->btCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w().tbFndTMC, Qt::LeftButton);
        QVERIFY(searched);
        QVERIFY(!list().Active());
    }

    // Column 6 opens the analogues window modally; an analogue added there shows in the list,
    // which stays on its row.
    void analogueColumnOpensTheWindow()
    {
        frmCmptbPart = new TfrmCmptbPart(&w());
        ProvideAnalogues(*frmCmptbPart);
        QVERIFY(w().SelectPage(QStringLiteral("tsAvlTMC")));
        QCOMPARE(page().dbgAvlTMC->Columns().Items(6).FieldName(), QStringLiteral("Cmptb"));
        QVERIFY(list().Locate(QStringLiteral("TMCID"), screen));
        const int row = list().CurrentRow();
        const QVariant rowKey = list().FieldByName(QStringLiteral("AvlID")).Value();
        bool opened = false;
        whenShown(frmCmptbPart, [&] {
            opened = true;
            QVERIFY(frmCmptbPart->isModal());
            QCOMPARE(frmCmptbPart->lbPrtNm->text(), QStringLiteral(" Аналоги для: \"Экран\""));
            QVERIFY(!frmCmptbPart->tbFltr->isVisible());
            frmCmptbPart->AddAnalogue(cable);  // as the goods book hands it over
            QCOMPARE(DMAnalogues->qrCmptb_Lst.RecordCount(), 1);
            frmCmptbPart->close();
        });
        clickCell(row, "Cmptb");
        QVERIFY(opened);
        QCOMPARE(list().FieldByName(QStringLiteral("AvlID")).Value(), rowKey);
        QVERIFY(!IsNullValue(list().FieldByName(QStringLiteral("Cmptb")).Value()));
        QVERIFY(list().Locate(QStringLiteral("TMCID"), cable));
        QVERIFY(!IsNullValue(list().FieldByName(QStringLiteral("Cmptb")).Value()));
    }
};

QTEST_MAIN(TestAvailabilityPage)
#include "tst_availabilitypage.moc"
