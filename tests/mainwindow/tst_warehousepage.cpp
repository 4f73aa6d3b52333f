// The warehouse documents page as the user meets it: the document opening once the list comes
// to rest, the page remembering its document and tab, the page shaped by the movement kind and
// the user's rights, and the rows driven by the pickers, the discount by sum and the last prices.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "mainwindow/kit/flagcells.h"

#include "controls/dbfieldwidgets.h"
#include "controls/wudlodbdateedit.h"
#include "controls/wudlodbgrid.h"
#include "controls/wudlopagecontrol.h"
#include "controls/wudlorxdbgrid.h"
#include "core/barcodenumbers.h"
#include "core/cfgsettings.h"
#include "core/dm/money.h"
#include "core/dm/warehouse.h"
#include "core/dm/warehousedocs.h"
#include "core/dm/warehousekinds.h"
#include "core/ops/addgoods.h"
#include "core/translation.h"
#include "core/valuehelpers.h"
#include "coreui/goodsservices.h"
#include "mainwindow/card/materialspage.h"
#include "mainwindow/card/repaircard.h"
#include "mainwindow/dialogs/barcodescans.h"
#include "mainwindow/dialogs/frm_bcode.h"
#include "mainwindow/dialogs/frm_tmcsel.h"
#include "mainwindow/dialogs/loadrowsdialog.h"
#include "mainwindow/kit/grids.h"
#include "mainwindow/warehouse/docmoneypage.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "platform/dataset/datasethelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "platform/dataset/inputquery.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Counts the openings of a dataset while it lives, keeping the dataset's own handler.
class OpenCounter {
public:
    // Keeps the dataset's current AfterOpen handler and installs one that counts each opening and
    // then calls the kept handler, so the page behaves exactly as before. The counter holds a
    // reference to the dataset, so it must not outlive it.
    explicit OpenCounter(TDataSet& ds) : m_ds(ds), m_saved(ds.AfterOpen)
    {
        ds.AfterOpen = [this](TDataSet& d) {
            ++count;
            if (m_saved)
                m_saved(d);
        };
    }
    // Puts the kept handler back, so later tests on the same data module see the original handler
    // and not a lambda pointing at a destroyed counter.
    ~OpenCounter() { m_ds.AfterOpen = m_saved; }
    int count = 0;

private:
    TDataSet& m_ds;
    TDataSetNotifyEvent m_saved;
};

}  // namespace

// Every test starts from a new fixture logged in as Admin and a new module object. cleanup undoes
// what tests change globally: the barcode window, the barcode format, the interface language, the
// default locale and the currency symbol.
class TestWarehousePage : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    // The lowest SthID, read in init. Tests use it as "the document's warehouse" (W in the kind
    // rows).
    int mainSth = 0;
    // The barcode format from when the test object was made. connectBarcodeSearch changes the
    // format, and cleanup puts this value back.
    int savedBarCodeFormat = Cfg().rgBarCode;

    TfrmMain& w() { return *f->window; }
    // The warehouse documents page of the fixture's main window.
    TWarehousePage& page() { return *w().PageOf<TWarehousePage>(); }
    // The document list. Its current record is the open document, and its fields SthI, SthO and
    // Dvc define the movement kind.
    TDataSet& list() { return DMWarehouseDocs->qrTMCDocLst; }
    // The rows (goods movements) of the open document.
    TDataSet& rows() { return DMWarehouseDocs->qrTMCDoc_Tbl; }

    // Inserts with bound parameters and returns the new row's key.
    int insert(const QString& sql, const QVariantMap& params = {}) { return fixture::InsertRow(DM->DB, sql, params); }
    // Both warehouse tables are refreshed, so drop-downs built on either of them, including the
    // one filtered by user rights, offer the new warehouse.
    int addWarehouse(const QString& name)
    {
        const int key = insert(QStringLiteral("INSERT INTO Sth (SthNm) VALUES (:pNm)"), {{QStringLiteral("pNm"), name}});
        DM->tbSth.Refresh();
        DM->tbSthWithUsrPrm.Refresh();
        return key;
    }
    // Adds goods at the top of the goods tree (UpID 0), as an item rather than a folder (IsFld 0).
    // The goods table is refreshed so pickers and lookups find it.
    int addGoods(const QString& name)
    {
        const int key = insert(QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, 0, :pNm, 0)"),
                               {{QStringLiteral("pNm"), name}});
        DM->tbTMC.Refresh();
        return key;
    }
    // The kind follows from which of the three fields are set. The tests use SthI alone for a
    // receipt (0), SthO alone for a write-off (1), SthO with a repair for kind 2, both warehouses
    // for a transfer (3), and SthI with a repair for kind 4. The date is set at midnight and the
    // rate is always 1.
    int addDocument(const QVariant& sthI, const QVariant& sthO, const QVariant& repair, const QString& number, const QDate& date)
    {
        return insert(
            QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, SthO, Dvc, CurRate) VALUES (:pDt, :pN, :pI, :pO, :pDvc, 1)"),
            {{QStringLiteral("pDt"), QDateTime(date, QTime(0, 0))},
             {QStringLiteral("pN"), number},
             {QStringLiteral("pI"), sthI},
             {QStringLiteral("pO"), sthO},
             {QStringLiteral("pDvc"), repair}});
    }
    // Adds a row with Flgs 1. priceOut comes before priceIn in the arguments, so addRow(doc,
    // goods, 1, 120, 100) sells at 120 and buys at 100.
    int addRow(int document, int goods, double quantity, double priceOut, double priceIn = 0)
    {
        return insert(QStringLiteral(
                          "INSERT INTO TMCMv (TMCDoc, TMC, Qnt, PrcIn, PrcOut, Flgs) VALUES (:pDoc, :pTMC, :pQ, :pIn, :pOut, 1)"),
                      {{QStringLiteral("pDoc"), document},
                       {QStringLiteral("pTMC"), goods},
                       {QStringLiteral("pQ"), quantity},
                       {QStringLiteral("pIn"), priceIn},
                       {QStringLiteral("pOut"), priceOut}});
    }

    // The user from now on holds every right that grants access, with the extra rights (bit
    // numbers) and without the missing ones; applied to the window.
    void setRights(const QList<int>& extra, const QList<int>& missing = {})
    {
        // Every right not in the restricting list is granted. A restricting right is granted only
        // when extra names it, and any right named in missing is withheld either way:
        // setRights({}, {Rights::ViewMoney}) grants every non-restricting right except ViewMoney.
        static const QList<int> restricting{22, 24, 25, 27, 28, 29, 39, 40, 41, 42, 44, 45, 46};
        TUsrPrm prm(UserRightsByteCount);
        for (int r = 0; r < UserRightCount; ++r)
            prm.SetPrm(r, (!restricting.contains(r) || extra.contains(r)) && !missing.contains(r));
        // The rights are loaded through their hex text. Applying them to the window is what
        // reshapes the page's controls and tabs.
        CurrentUserRights->FromHex(prm.AsHex());
        w().ApplyUserRights(false);
    }

    // The page shown, standing on the document, opened.
    bool openDocument(int document)
    {
        // Selects the warehouse page only when it is not already shown, because selecting it again
        // may reopen the list.
        if (w().ActivePage() != &page() && !w().SelectPage(QStringLiteral("tsTMC")))
            return false;
        // Locates the document only when it is not already current, so a document that is current
        // is not opened again.
        if (NvlInt(list().FieldByName(QStringLiteral("TMCDocID")).Value()) != document &&
            !list().Locate(QStringLiteral("TMCDocID"), document))
            return false;
        // Instead of waiting the timer's 500 ms, the timer's handler is called directly, which
        // opens the document at once.
        if (page().DocWaitPageShown())
            page().tmrDSDocScrollTimer();
        // True only once the waiting page has gone, meaning the document's rows, money and totals
        // are open.
        return !page().DocWaitPageShown();
    }

    // The user picks a kind in the operation drop-down with the keyboard.
    bool pickKind(int kind)
    {
        // The drop-down is opened with Down from its edit field. events are processed after the
        // focus change, so the key reaches an editor that already has the focus.
        TwudloDBLookupEdit* kinds = page().lcbSthMvTp;
        kinds->Edit()->setFocus();
        QApplication::processEvents();
        QTest::keyClick(kinds->Edit(), Qt::Key_Down);
        if (!kinds->IsPopupVisible())
            return false;
        TDataSet& table = DMWarehouseKinds->tbSthMvTp;
        // While the popup is open, the kinds table's current ID follows the highlighted item. From
        // 0 to 3, for example, this takes three presses of Down. The limit of 8 steps ends the
        // loop if the wanted kind is never reached.
        for (int step = 0; step < 8 && NvlInt(table.FieldByName(QStringLiteral("ID")).Value()) != kind; ++step)
            QTest::keyClick(kinds->Edit(),
                            NvlInt(table.FieldByName(QStringLiteral("ID")).Value()) < kind ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(kinds->Edit(), Qt::Key_Return);
        // The lookup's key value is text, so the kind is compared as a string.
        return kinds->KeyValue() == QVariant(QString::number(kind));
    }

    // The kinds the operation drop-down offers.
    QList<int> offeredKinds()
    {
        // Opens the drop-down and reads every row of the kinds table while the popup is shown. At
        // that point the table holds only the kinds the page offers, which is what the bit-40 test
        // compares.
        TwudloDBLookupEdit* kinds = page().lcbSthMvTp;
        kinds->Edit()->setFocus();
        QTest::keyClick(kinds->Edit(), Qt::Key_Down);
        QList<int> offered;
        TDataSet& table = DMWarehouseKinds->tbSthMvTp;
        for (int row = 0; row < table.RecordCount(); ++row)
            offered << NvlInt(table.RowValue(row, table.FieldByName(QStringLiteral("ID"))));
        // Escape closes the popup without choosing, so the document's kind is left as it was.
        QTest::keyClick(kinds->Edit(), Qt::Key_Escape);
        return offered;
    }

    // The title of the rows grid's column for a field. A title with "|" is drawn as two header
    // lines.
    QString title(const char* field) { return page().dbgTMCDocTbl->Columns().ColumnByFieldName(QLatin1String(field))->Title(); }
    bool shown(const char* field) { return page().dbgTMCDocTbl->Columns().ColumnByFieldName(QLatin1String(field))->Visible(); }
    // Whether the money tab is among the visible tabs, not whether it is the current one.
    bool moneyTabShown() { return page().pcTMCDoc->isTabVisible(page().pcTMCDoc->indexOf(page().tsTMCDocMny)); }

    // The barcode search installed as at start, EAN-13 codes.
    void connectBarcodeSearch()
    {
        // EAN-13 is set before the window is made. The format is put back in cleanup, and the
        // window is deleted there too.
        Cfg().rgBarCode = BCodeFormatEAN13;
        // The search window's parent is the main window. It is reached through the global
        // frmBCode, which scanCode also uses.
        frmBCode = new TfrmBCode(&w());
        ProvideBarcodeScans(*frmBCode);
    }
    // The books and the goods selection as their windows provide them, for the test.
    std::unique_ptr<QObject> module;
    // The book picker offered to the page through the command service. module is passed with the
    // provision, and it is made anew in init and restartIn and destroyed in cleanup.
    void providePicker(std::function<QVariant(const TCardBookRequest&)> pick)
    {
        Commands().Provide(Services::PickFromBook, std::move(pick), module.get());
    }
    // The goods selection offered in the same way. Its return value is what the page takes as
    // accepted or cancelled: the cancel test returns 0 and the pick tests return 1.
    void provideSelection(std::function<int(TGoodsSelection&)> select)
    {
        Commands().Provide(Services::SelectGoods, std::move(select), module.get());
    }
    // The code scanned into the search window, searched, then the key (Enter, F10 or Esc).
    static void scanCode(const QString& code, Qt::Key then)
    {
        // The code is typed into the search field, F11 runs the search, and the final key decides
        // what happens to the window.
        fixture::typeText(frmBCode->edFndC, code);
        QTest::keyClick(frmBCode->edFndC, Qt::Key_F11);
        QTest::keyClick(frmBCode->edFndC, then);
    }
    // The goods key turned into an EAN-13 code with the goods prefix. goods + 1000 gives a code
    // for a key that no goods has.
    static QString goodsCode(int goods) { return MakeBCode(goods, BCodeFormatEAN13, BCodePrefixGoods); }
    // The program started again in a session of the locale (windows take their forms when made).
    void restartIn(const QLocale& locale)
    {
        // The old module and window are destroyed before the locale changes, so the new windows
        // take their formats from the new default locale.
        module.reset();
        f.reset();
        QLocale::setDefault(locale);
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        if (locale.language() == QLocale::English) {
            // For English the catalogue must be installed, and the main window made again after
            // that, because windows take their texts when they are made.
            QVERIFY(ApplyLanguage(int(LangSetting::English), AppDir, DM->DB, QLocale::English).catalogueInstalled);
            delete f->window.data();
            f->window = new TfrmMain;
        }
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // Refreshed after the login, so the warehouses filtered by the user's rights are those of
        // the new session.
        DM->tbSthWithUsrPrm.Refresh();
    }
    // Clicks a cell of the rows grid, opens its editor and types over it; the key ends it.
    void typeIntoCell(const char* field, const QString& text, Qt::Key then = Qt::Key_Return)
    {
        // The cell of the current row is clicked in the given column, and F2 opens its editor.
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        const TwudloColumn* column = grid.Columns().ColumnByFieldName(QLatin1String(field));
        // The column must be visible, or the click would land on another column.
        QVERIFY(column && column->Visible());
        const QModelIndex cell = grid.model()->index(rows().CurrentRow(), grid.viewColumnOf(*column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.Editor();
        QVERIFY(editor);
        // The text is selected first, so the typed text replaces the old value instead of being
        // added to it.
        QMetaObject::invokeMethod(editor, "selectAll");
        fixture::typeText(editor, text);
        QTest::keyClick(editor, then);
    }
    // The stored rows of a document: "goods quantity×in/out", in their order.
    QStringList storedRows(int document)
    {
        // One line per row in the order the rows were written, for example "12 2x1234.5/0" for
        // goods 12, quantity 2, purchase price 1234.5 and sale price 0. QString::arg prints 100.0
        // as "100".
        db::Statement st(DM->DB, QStringLiteral("SELECT TMC, Qnt, PrcIn, PrcOut FROM TMCMv WHERE TMCDoc = :pD ORDER BY TMCMvID"));
        st.bind(QStringLiteral("pD"), document);
        QStringList stored;
        while (st.step())
            stored << QStringLiteral("%1 %2x%3/%4")
                          .arg(st.value(0).toInt())
                          .arg(st.value(1).toDouble())
                          .arg(st.value(2).toDouble())
                          .arg(st.value(3).toDouble());
        return stored;
    }

    // The document's rows as "goods name qty x purchase price", in the order written.
    QStringList namedRows(int document)
    {
        // One line per row with the goods name and purchase price, for example "Кабель 2x10". The
        // goods name is the only way to check goods that the file load made itself.
        db::Statement st(DM->DB, QStringLiteral("SELECT TMC.TMCNm, m.Qnt, m.PrcIn FROM TMCMv AS m INNER JOIN TMC ON "
                                                "TMC.TMCID = m.TMC WHERE m.TMCDoc = :pD ORDER BY m.TMCMvID"));
        st.bind(QStringLiteral("pD"), document);
        QStringList stored;
        while (st.step())
            stored
                << QStringLiteral("%1 %2x%3").arg(st.value(0).toString()).arg(st.value(1).toDouble()).arg(st.value(2).toDouble());
        return stored;
    }
    // "Загрузить" clicked on the open document and the file chosen in its open dialog, the filter
    // left on the first entry (UTF-16) unless utf8 is asked for.
    bool loadThroughTheDialog(const QByteArray& bytes, bool utf8)
    {
        // The file is written into the program's folder. The inner scope closes it before the
        // dialog reads it.
        const QString path = QDir(AppDir).filePath(QStringLiteral("rows.txt"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            file.write(bytes);
        }
        bool chosen = false;
        // The click below blocks inside the dialog's exec, so this timer polls every 5 ms until a
        // modal file dialog is on top.
        auto* poll = new QTimer(module.get());
        poll->setInterval(5);
        // chosen and the timer are captured for the life of the click. The timer is deleted before
        // the function returns.
        connect(poll, &QTimer::timeout, [&chosen, poll, path, utf8] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Polling stops at the first sight of the dialog, so the file is chosen and accepted
            // only once.
            poll->stop();
            // The second filter is UTF-8. Leaving the first one selected means UTF-16.
            if (utf8)
                dialog->selectNameFilter(dialog->nameFilters().at(1));
            dialog->selectFile(path);
            chosen = true;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll->start();
        QTest::mouseClick(page().btLoadTMC, Qt::LeftButton);
        // The click returns only after the dialog and the load behind it have finished, so the
        // poll can be deleted here.
        delete poll;
        return chosen;
    }

private slots:
    void init()
    {
        // The module must exist before the fixture, because tests pass it as the owner of their
        // provisions.
        module = std::make_unique<QObject>();
        f = std::make_unique<MainWindowFixture>();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
        // The lowest warehouse key stands for the fixture's main warehouse in every test.
        mainSth = db::scalar(DM->DB, QStringLiteral("SELECT Min(SthID) FROM Sth")).toInt();
        DM->tbSthWithUsrPrm.Refresh();
    }
    void cleanup()
    {
        // frmBCode is only made by the barcode tests; deleting a null pointer does nothing when no
        // test made the window.
        delete frmBCode.data();
        module.reset();
        // The barcode format is restored before the fixture goes, matching what
        // connectBarcodeSearch changed.
        Cfg().rgBarCode = savedBarCodeFormat;
        f.reset();
        // The language, the default locale and the currency symbol are reset, because some tests
        // change them and the next test must start from the C locale without a symbol.
        ResetInterfaceLanguage();
        QLocale::setDefault(QLocale::c());
        CurrencySymbol.clear();
    }

    // The file types of the rows' open dialog, in the session's language: the first UTF-16,
    // the second UTF-8.
    void loadDialogFileTypes_data()
    {
        // The session language, and the filter texts the rows' open dialog should show in that
        // order.
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("Russian") << int(LangSetting::Russian)
                                 << QStringList{"Текстовые файлы UTF-16 с разделителем Tab (*.txt *.csv)",
                                                "Текстовые файлы UTF-8 с разделителем Tab (*.txt *.csv)"};
        QTest::newRow("English") << int(LangSetting::English)
                                 << QStringList{"UTF-16 text files with Tab separator (*.txt *.csv)",
                                                "UTF-8 text files with Tab separator (*.txt *.csv)"};
    }
    void loadDialogFileTypes()
    {
        QFETCH(int, language);
        QFETCH(QStringList, filters);
        // The resource language is switched for this row. The guard resets it even when a QCOMPARE
        // below returns early.
        ApplyResourceLanguage(language, AppDir, QLocale::Russian);
        const auto back = qScopeGuard([] { ResetInterfaceLanguage(); });
        // The dialog is made without a parent and owned here, so it is deleted when the test ends.
        const std::unique_ptr<QFileDialog> dialog(MakeLoadRowsDialog(nullptr));
        QCOMPARE(dialog->nameFilters(), filters);
    }

    // ---- the deferred opening

    void holdingDownOpensTheDocumentOnce()
    {
        // Twenty-four documents with falling dates, D0 the newest. The list stands on D0 when the
        // page opens.
        for (int i = 0; i < 24; ++i)
            addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("D%1").arg(i), QDate(2024, 6, 1).addDays(-i));
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QVERIFY(!page().DocWaitPageShown());  // showing the page opens the document at once
        // The opening waits 500 ms after the list comes to rest.
        QCOMPARE(page().tmrDSDocScroll->interval(), 500);
        // The counters are installed after the first document has opened, so only openings caused
        // by the key presses below are counted.
        OpenCounter rowsOpened(rows()), moneyOpened(DMMoney->qrTMCDoc_Csh), totalsOpened(DMWarehouseDocs->qrTMCDoc_Ttl);
        page().dbgTMCDocLst->setFocus();
        // Twenty presses of Down, each one starting the wait again. During the whole run the rows,
        // the money and the totals stay closed and the document tabs stay disabled.
        for (int key = 0; key < 20; ++key) {
            QTest::keyClick(page().dbgTMCDocLst, Qt::Key_Down);
            // Each key brings the waiting page back and starts the 500 ms again.
            QVERIFY(page().DocWaitPageShown());
            QVERIFY(page().tmrDSDocScroll->isActive());
            QVERIFY(!page().pcTMCDoc->isEnabled());
            QVERIFY(!rows().Active());
            QVERIFY(!DMMoney->qrTMCDoc_Csh.Active());
            QVERIFY(!DMWarehouseDocs->qrTMCDoc_Ttl.Active());
        }
        // Twenty steps down from D0 end on D20, and nothing has been opened for the documents
        // passed on the way.
        QCOMPARE(list().FieldByName(QStringLiteral("N")).AsString(), QStringLiteral("D20"));
        QCOMPARE(rowsOpened.count, 0);
        // Up to 3 s for the timer to fire once. After that each of the three datasets has been
        // opened exactly once, and only for D20.
        QTRY_VERIFY_WITH_TIMEOUT(!page().DocWaitPageShown(), 3000);
        QCOMPARE(rowsOpened.count, 1);
        QCOMPARE(moneyOpened.count, 1);
        QCOMPARE(totalsOpened.count, 1);
        QVERIFY(page().pcTMCDoc->isEnabled());
        QCOMPARE(page().dbeDocN->text(), QStringLiteral("D20"));
    }

    void reenteringShowsTheSameDocumentAndTab()
    {
        // wanted is the 31st document, D30, far enough down that the list must scroll to show it.
        int wanted = 0;
        for (int i = 0; i < 60; ++i) {
            const int key =
                addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("D%1").arg(i), QDate(2024, 6, 1).addDays(-i));
            if (i == 30)
                wanted = key;
        }
        QVERIFY(openDocument(wanted));
        // The user chooses the money tab.
        QTest::mouseClick(page().pcTMCDoc->tabBar(), Qt::LeftButton, {},
                          page().pcTMCDoc->tabBar()->tabRect(page().pcTMCDoc->indexOf(page().tsTMCDocMny)).center());
        QCOMPARE(page().pcTMCDoc->currentWidget(), static_cast<QWidget*>(page().tsTMCDocMny));
        // Leaving the page closes the list but keeps the open document's key in LastTMCDocID.
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        QVERIFY(!list().Active());
        QCOMPARE(page().LastTMCDocID.toInt(), wanted);
        // Coming back puts the list on the same document, opened at once without the wait, with
        // the money tab still chosen.
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QCOMPARE(NvlInt(list().FieldByName(QStringLiteral("TMCDocID")).Value()), wanted);
        QVERIFY(!page().DocWaitPageShown());
        QCOMPARE(page().pcTMCDoc->currentWidget(), static_cast<QWidget*>(page().tsTMCDocMny));
        // A third from the top of the grid.
        TwudloDBGrid& grid = *page().dbgTMCDocLst;
        // The number of whole rows that fit in the grid. The check that follows keeps the sums
        // below meaningful.
        const int visible = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize();
        QVERIFY(visible > 3 && visible < 60);
        // The document sits a third of the way down the grid. With 18 visible rows and RecNo 31,
        // for example, the scroll bar stands at 30 - 6 = 24.
        QCOMPARE(grid.verticalScrollBar()->value(), list().RecNo() - 1 - visible / 3);
        // Without the money right the document tab shows.
        setRights({}, {Rights::ViewMoney});
        QVERIFY(!moneyTabShown());
        QCOMPARE(page().pcTMCDoc->currentWidget(), page().tsTMCDoc);
    }

    // The document list shows its four columns whole in a window of the program's first size.
    void listShowsItsColumns()
    {
        addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("W-1"), QDate(2024, 6, 1));
        // The program's first window size, used for this column test.
        w().resize(1100, 700);
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QApplication::processEvents();
        TwudloDBGrid& grid = *page().dbgTMCDocLst;
        // A maximum of 0 means the list needs no horizontal scrolling.
        QCOMPARE(grid.horizontalScrollBar()->maximum(), 0);
        // The warehouse's name whole.
        const QString store =
            db::scalar(DM->DB, QStringLiteral("SELECT SthNm FROM Sth WHERE SthID = :p"), {{"p", mainSth}}).toString();
        // The warehouse column is at least as wide as the warehouse's name in the grid's font.
        QVERIFY2(grid.Columns().ColumnByFieldName(QStringLiteral("clcSth"))->Width() >=
                     grid.fontMetrics().horizontalAdvance(store),
                 qPrintable(store));
        // The header's total width fits inside the viewport.
        QVERIFY(grid.horizontalHeader()->length() <= grid.viewport()->width());
        // A wider window widens the document, not the list.
        const int listWidth = grid.width();
        // The extra 300 pixels go to the document side, so the list keeps its width.
        w().resize(1400, 700);
        QApplication::processEvents();
        QCOMPARE(grid.width(), listWidth);
    }

    void purchaseColumnsShowTheirTitlesWhole()
    {
        addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("W-1"), QDate(2024, 6, 1));
        w().resize(1100, 700);
        QVERIFY(w().SelectPage(QStringLiteral("tsTMC")));
        QApplication::processEvents();
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        // Header titles are measured in the header's font, which may differ from the cells' font.
        const QFontMetrics header = grid.horizontalHeader()->fontMetrics();
        for (const char* field : {"CurPrcIn", "PrcIn"}) {
            const TwudloColumn* column = grid.Columns().ColumnByFieldName(QLatin1String(field));
            QVERIFY(column && column->Visible());
            // A title is split at "|" into header lines, and each line must fit the column's
            // width. For example "Цена (закупка)|₽" is checked as two lines.
            for (const QString& line : column->DisplayTitle().split(QLatin1Char('|')))
                QVERIFY2(grid.columnWidth(grid.viewColumnOf(*column)) >= header.horizontalAdvance(line),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(field), line)));
        }
    }

    // ---- the kind

    void changingTheKind_data()
    {
        // Whether the document starts as a receipt (SthI set) or as a write-off (SthO set).
        QTest::addColumn<bool>("receiptFirst");
        // The kind picked in the drop-down.
        QTest::addColumn<int>("kind");
        // Whether a second warehouse exists for a transfer to fill in.
        QTest::addColumn<bool>("secondWarehouse");
        QTest::addColumn<QString>("expected");  // SthI|SthO|Dvc, W the document's warehouse, S the second
        QTest::newRow("receipt to write-off") << true << 1 << true << "-|W|-";
        QTest::newRow("receipt to transfer") << true << 3 << true << "S|W|-";
        // With no other warehouse, the transfer's receiving warehouse is set to 0, which the text
        // lambda below prints as "0".
        QTest::newRow("transfer with no other warehouse") << true << 3 << false << "0|W|-";
        // The repair filled in is the one current on the repair list, R1, located in the test body
        // before the document opens.
        QTest::newRow("receipt to write-off to a repair") << true << 2 << true << "-|W|R";
        QTest::newRow("write-off to receipt") << false << 0 << true << "W|-|-";
    }
    void changingTheKind()
    {
        QFETCH(bool, receiptFirst);
        QFETCH(int, kind);
        QFETCH(bool, secondWarehouse);
        QFETCH(QString, expected);
        // 0 when no second warehouse is added. The text lambda checks second before comparing, so
        // a 0 field never prints as "S".
        const int second = secondWarehouse ? addWarehouse(QStringLiteral("Второй")) : 0;
        // The warehouse operation rights are applied again, so the new warehouse can be used.
        DM->ApplyWarehouseOpRights();
        // The repair list is shown and R1 located, so R1 is the repair that kind 2 takes.
        QVERIFY(f->list().isVisible() || w().SelectPage(QStringLiteral("tsDvcLst")));
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("N"), QStringLiteral("R1")));
        const int repair = f->repairKey(QStringLiteral("R1"));
        const int doc = receiptFirst ? addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("K"), QDate(2024, 6, 1))
                                     : addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("K"), QDate(2024, 6, 1));
        QVERIFY(openDocument(doc));
        // The kind read from the fields: 0 for the receipt and 1 for the write-off.
        QCOMPARE(page().lcbSthMvTp->KeyValue(), QVariant(QString::number(receiptFirst ? 0 : 1)));
        QVERIFY(pickKind(kind));
        // Choosing a kind puts the document into edit; nothing has been stored yet.
        QCOMPARE(list().State(), dsEdit);
        const auto text = [&](const char* field) {
            const QVariant v = list().FieldByName(QLatin1String(field)).Value();
            if (IsNullValue(v))
                return QStringLiteral("-");
            // Dvc is left out of this check because a repair key may equal the warehouse key.
            if (v.toInt() == mainSth && QLatin1String(field) != QLatin1String("Dvc"))
                return QStringLiteral("W");
            if (second && v.toInt() == second)
                return QStringLiteral("S");
            if (QLatin1String(field) == QLatin1String("Dvc") && v.toInt() == repair)
                return QStringLiteral("R");
            return v.toString();
        };
        QCOMPARE(text("SthI") + QLatin1Char('|') + text("SthO") + QLatin1Char('|') + text("Dvc"), expected);
        // The warehouse editor follows the kind's warehouse field.
        QCOMPARE(page().lcbSth->DataField(), QString(kind == 0 || kind == 4 ? "SthI" : "SthO"));
        // A transfer moves stock at its own price, so the price and sum columns show the transfer
        // title and the currency purchase price column is hidden.
        if (kind == 3) {
            QCOMPARE(title("PrcIn"), QStringLiteral("Цена (перемещ.)"));
            QCOMPARE(title("clcAmntIn"), QStringLiteral("Сумма (перемещ.)"));
            QVERIFY(!shown("CurPrcIn"));
        } else {
            QCOMPARE(title("PrcIn"), QStringLiteral("Цена (закупка)|") + CurrencySymbol);
            QCOMPARE(title("clcAmntIn"), QStringLiteral("Сумма (закупка)"));
        }
        // The link to a repair or warehouse is shown for kinds 2, 3 and 4. The discount column is
        // shown for the write-offs, kinds 1 and 2.
        QCOMPARE(page().lcbLnk->isVisibleTo(&page()), kind == 2 || kind == 3 || kind == 4);
        QCOMPARE(shown("Dsc"), kind == 1 || kind == 2);
        // The field rules did not run while the page wrote the fields: the data module's
        // change handlers are back in place afterwards.
        QVERIFY(bool(list().FieldByName(QStringLiteral("SthI")).OnChange));
        QVERIFY(bool(list().FieldByName(QStringLiteral("SthO")).OnChange));
        QVERIFY(bool(list().FieldByName(QStringLiteral("Dvc")).OnChange));
    }

    void purchaseColumns_data()
    {
        // kind indexes the field table in the test body. The expected columns depend on the kind
        // and on whether purchase prices are hidden.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hidePrices");
        QTest::addColumn<bool>("curShown");
        QTest::addColumn<bool>("inShown");
        // Only a receipt without hidden prices shows the currency purchase price. A receipt and a
        // transfer show the purchase price and its sum.
        QTest::newRow("receipt") << 0 << false << true << true;
        QTest::newRow("write-off") << 1 << false << false << false;
        QTest::newRow("transfer") << 3 << false << false << true;
        // With the hide-purchase-prices right, none of the three purchase columns shows, whatever
        // the kind.
        QTest::newRow("receipt, bit 24") << 0 << true << false << false;
        QTest::newRow("write-off, bit 24") << 1 << true << false << false;
        QTest::newRow("transfer, bit 24") << 3 << true << false << false;
        QTest::newRow("repair receipt, bit 24") << 4 << true << false << false;
    }
    void purchaseColumns()
    {
        QFETCH(int, kind);
        QFETCH(bool, hidePrices);
        QFETCH(bool, curShown);
        QFETCH(bool, inShown);
        const int second = addWarehouse(QStringLiteral("Второй"));
        const int repair = f->repairKey(QStringLiteral("R1"));
        const QVariant none;
        // For each kind, the values of SthI, SthO and Dvc, in the order addDocument takes them.
        const QList<QVariantList> fields{{mainSth, none, none},
                                         {none, mainSth, none},
                                         {none, mainSth, repair},
                                         {second, mainSth, none},
                                         {mainSth, none, repair}};
        const QVariantList& set = fields.at(kind);
        const int doc = addDocument(set.at(0), set.at(1), set.at(2), QStringLiteral("P"), QDate(2024, 6, 1));
        // The rights are applied before opening, so the page opens already shaped by them.
        if (hidePrices)
            setRights({Rights::HidePurchasePrices});
        QVERIFY(openDocument(doc));
        // The kind read back from the fields equals the index used to build the document.
        QCOMPARE(page().lcbSthMvTp->KeyValue(), QVariant(QString::number(kind)));
        QCOMPARE(shown("CurPrcIn"), curShown);
        QCOMPARE(shown("PrcIn"), inShown);
        QCOMPARE(shown("clcAmntIn"), inShown);
    }

    void bit40RefusesRepairKinds_data()
    {
        // Whether the user holds the right not to edit an issued repair's documents.
        QTest::addColumn<bool>("bit40");
        QTest::addColumn<QList<int>>("offered");
        // Without it, all five kinds are offered. With it, the repair kinds 2 and 4 are not.
        QTest::newRow("without") << false << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("with bit 40") << true << QList<int>{0, 1, 3};
    }
    void bit40RefusesRepairKinds()
    {
        QFETCH(bool, bit40);
        QFETCH(QList<int>, offered);
        // The document is a write-off to R1, kind 2, so its link to the repair is shown.
        const int repair = f->repairKey(QStringLiteral("R1"));
        const int doc = addDocument(QVariant(), mainSth, repair, QStringLiteral("B"), QDate(2024, 6, 1));
        // setRights({}) is called here too, so both rows run with the same set of other rights.
        if (bit40)
            setRights({Rights::NoEditOfIssuedRepair});
        else
            setRights({});
        QVERIFY(openDocument(doc));
        // Kind 5, the shop's own write-off, is never offered.
        QCOMPARE(offeredKinds(), offered);
        QVERIFY(page().lcbLnk->isVisibleTo(&page()));
        // The link is shown in both rows but can be changed only without bit 40.
        QCOMPARE(page().lcbLnk->isEnabled(), !bit40);
    }

    // A receipt's rows from a text file: the file chosen in the open dialog with its filter
    // (UTF-16 first), the count and sum confirmed, the rows written into the open document.
    void rowsFromAFile_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("UTF-16, the first filter") << false;
        QTest::newRow("UTF-8, the second filter") << true;
    }
    void rowsFromAFile()
    {
        QFETCH(bool, utf8);
        // In the Russian locale "1 234,50" reads as 1234.5 with a space between groups. Two of
        // them come to 2469, printed "2 469,00".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Commands().Provide(Services::LoadRowsFromFile, LoadRowsFromFileDialog, module.get());
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("IN"), QDate(2024, 6, 2));
        QVERIFY(openDocument(receipt));
        QVERIFY(page().btLoadTMC->isEnabled());
        // The file's fields are folder, article, name, quantity and price, separated by tabs and
        // starting with a byte order mark.
        const QString line = QStringLiteral("\ufeffПапка\tA1\tТовар\t2\t1 234,50\r\n");
        const QString path = QDir(AppDir).filePath(QStringLiteral("rows.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // UTF-16 is written as the string's raw code units, in the machine's byte order, after
            // the mark at the start.
            file.write(utf8 ? line.toUtf8() : QByteArray(reinterpret_cast<const char*>(line.utf16()), line.size() * 2));
        }
        bool chosen = false;
        // The same polling as loadThroughTheDialog, which also checks the dialog's name and its
        // two filters. A failed QCOMPARE here returns only from the lambda, and then the dialog is
        // never accepted.
        auto* poll = new QTimer(module.get());
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, [&chosen, poll, path, utf8] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            QCOMPARE(dialog->objectName(), QStringLiteral("odLoadTMC"));
            QCOMPARE(dialog->nameFilters().size(), 2);
            if (utf8)
                dialog->selectNameFilter(dialog->nameFilters().at(1));
            dialog->selectFile(path);
            chosen = true;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll->start();
        f->prompts.clear();
        QTest::mouseClick(page().btLoadTMC, Qt::LeftButton);
        QVERIFY(chosen);
        // A single prompt: the confirmation with the count and the sum, which the fixture answers.
        QCOMPARE(f->promptTexts().size(), 1);
        QVERIFY(f->promptTexts().constFirst().startsWith(QStringLiteral("Загружено позиций 1 на сумму: 2 469,00")));
        // The load made the goods by name, since no goods named "Товар" existed before.
        const int goods = db::scalar(DM->DB, QStringLiteral("SELECT TMCID FROM TMC WHERE TMCNm = 'Товар'")).toInt();
        // The file's price is stored as the purchase price, and the sale price stays 0.
        QCOMPARE(storedRows(receipt), QStringList{QStringLiteral("%1 2x1234.5/0").arg(goods)});
        QCOMPARE(rows().RecordCount(), 1);
    }

    // A file's lines as a stock keeper's files come: lines the rows could not take are refused
    // before anything is written and counted with their numbers in the question; numbers read
    // in the workplace's locale without group separators; the encoding found whatever filter is
    // left chosen; a file with nothing to load says so and asks nothing.
    void rowsFileLinesCheckedFirst_data()
    {
        // The default locale the numbers are read in.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("bytes");
        // Whether the UTF-8 filter is chosen in the dialog.
        QTest::addColumn<bool>("utf8Filter");
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("rows");
        const auto utf8 = [](const QString& text) { return text.toUtf8(); };
        const auto utf16 = [](const QString& text) {
            return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        };
        // Shown when no line can be loaded. The refused lines are then named and no question is
        // asked.
        const QString nothing = QStringLiteral("Ошибка загрузки файла.\nВ файле нет строк, которые можно загрузить.");
        // The refused lines are counted and numbered, then each is named with why.
        const QString refusedThree =
            QStringLiteral("Отклонено строк: 3 (строки 2, 3, 4).\n"
                           "строка 2: Поле <Кол-во>: \"-5\" - количество должно быть больше нуля.\n"
                           "строка 3: Поле <Кол-во>: \"0\" - количество должно быть больше нуля.\n"
                           "строка 4: Поле <Цена>: \"-3\" - цена не может быть меньше нуля.\nПродолжить?");
        QTest::newRow("zero and negative quantities, a negative price")
            << "ru_RU"
            << utf8(QStringLiteral("П\tA\tКабель\t2\t10\nП\tB\tШнур\t-5\t10\nП\tC\tЭкран\t0\t10\n"
                                   "П\tD\tШтекер\t1\t-3\nП\tE\tКлей\t1\t5\n"))
            << true
            << QStringList{QStringLiteral("Загружено позиций 2 на сумму: 25,00₽\n") + refusedThree}
            << QStringList{QStringLiteral("Кабель 2x10"), QStringLiteral("Клей 1x5")};
        // A name of 256 characters is one longer than 255 and is refused. The remaining line is
        // 1×5.
        QTest::newRow("a name longer than its column")
            << "ru_RU" << utf8(QStringLiteral("П\tA\t%1\t1\t10\nП\tB\tШнур\t1\t5\n").arg(QString(256, QLatin1Char('x')))) << true
            << QStringList{QStringLiteral(
                   "Загружено позиций 1 на сумму: 5,00₽\nОтклонено строк: 1 (строки "
                   "1).\nстрока 1: поле <Наименование> длиннее 255 знаков.\nПродолжить?")}
            << QStringList{QStringLiteral("Шнур 1x5")};
        // In en_US "0,250" has a group separator, which a quantity may not have, so it is refused.
        // 0.25×8 = 2.00.
        QTest::newRow("a group separator in an English quantity")
            << "en_US" << utf8(QStringLiteral("P\tA\tCable\t0,250\t10\nP\tB\tCord\t0.25\t8\n")) << true
            << QStringList{QStringLiteral(
                   "Загружено позиций 1 на сумму: 2.00₽\nОтклонено строк: 1 (строки "
                   "1).\nстрока 1: Поле <Кол-во>: \"0,250\" не является числом.\nПродолжить?")}
            << QStringList{QStringLiteral("Cord 0.25x8")};
        // In de_DE "1.500" is refused in the same way. 1,5×2 = 3,00, written in the German form.
        QTest::newRow("a group separator in a German quantity")
            << "de_DE" << utf8(QStringLiteral("P\tA\tKabel\t1.500\t10\nP\tB\tSchnur\t1,5\t2\n")) << true
            << QStringList{QStringLiteral(
                   "Загружено позиций 1 на сумму: 3,00₽\nОтклонено строк: 1 (строки "
                   "1).\nстрока 1: Поле <Кол-во>: \"1.500\" не является числом.\nПродолжить?")}
            << QStringList{QStringLiteral("Schnur 1.5x2")};
        // UTF-8 without a byte order mark is still read correctly with the UTF-16 filter chosen.
        QTest::newRow("UTF-8 without a mark, the UTF-16 filter left chosen")
            << "ru_RU" << utf8(QStringLiteral("П\tA\tКабель\t2\t10\n")) << false
            << QStringList{QStringLiteral("Загружено позиций 1 на сумму: 20,00₽\nПродолжить?")}
            << QStringList{QStringLiteral("Кабель 2x10")};
        // UTF-16 with its mark is read correctly with the UTF-8 filter chosen.
        QTest::newRow("UTF-16 with its mark, the UTF-8 filter chosen")
            << "ru_RU" << utf16(QStringLiteral("\ufeffП\tA\tКабель\t2\t10\n")) << true
            << QStringList{QStringLiteral("Загружено позиций 1 на сумму: 20,00₽\nПродолжить?")}
            << QStringList{QStringLiteral("Кабель 2x10")};
        // Both lines are refused: one for its quantity, the other for having too few fields. There
        // is no question and no row.
        QTest::newRow("nothing that can be loaded")
            << "ru_RU" << utf8(QStringLiteral("П\tA\tКабель\t-1\t10\nкакой-то текст\n")) << true
            << QStringList{nothing + QStringLiteral("\nОтклонено строк: 2 (строки 1, 2).\n"
                                                    "строка 1: Поле <Кол-во>: \"-1\" - количество должно быть больше нуля.\n"
                                                    "строка 2: не хватает полей: нужны папка, артикул, наименование, "
                                                    "количество и цена, разделённые табуляцией.")}
            << QStringList();
    }
    void rowsFileLinesCheckedFirst()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8Filter);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, rows);
        // The locale decides how numbers are read and how the sum is written. The messages stay in
        // the session's language.
        QLocale::setDefault(QLocale(locale));
        // The symbol that follows the sum in the question.
        CurrencySymbol = QStringLiteral("₽");
        // The dialog-based load is offered as the service for this test.
        Commands().Provide(Services::LoadRowsFromFile, LoadRowsFromFileDialog, module.get());
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("IN"), QDate(2024, 6, 2));
        QVERIFY(openDocument(receipt));
        // The goods count before the load, so only goods made by the load are counted.
        const int goodsBefore = db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMC")).toInt();
        f->prompts.clear();
        QVERIFY(loadThroughTheDialog(bytes, utf8Filter));
        QCOMPARE(f->promptTexts(), prompts);
        QCOMPARE(namedRows(receipt), rows);
        // Goods are made for the lines loaded only, each in its folder.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMC")).toInt(),
                 goodsBefore + (rows.isEmpty() ? 0 : rows.size() + 1));
        // this-> reaches the rows dataset, because the local variable rows shadows it here.
        QCOMPARE(this->rows().State(), dsBrowse);
    }

    // A line the database refuses while the rows are written writes nothing of the file: no
    // row, no goods; the rows show what is stored and the program goes on.
    void rowsFileWrittenWholeOrNotAtAll()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Commands().Provide(Services::LoadRowsFromFile, LoadRowsFromFileDialog, module.get());
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("IN"), QDate(2024, 6, 2));
        QVERIFY(openDocument(receipt));
        // The trigger refuses only the row for "Экран". The first and third lines alone would
        // load.
        DM->DB.exec(QStringLiteral("CREATE TRIGGER refuseScreen BEFORE INSERT ON TMCMv WHEN (SELECT TMCNm FROM TMC WHERE TMCID = "
                                   "NEW.TMC) = 'Экран' BEGIN SELECT RAISE(ABORT, 'no screens today'); END"));
        const int goodsBefore = db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMC")).toInt();
        f->prompts.clear();
        QVERIFY(
            loadThroughTheDialog(QStringLiteral("П\tA\tКабель\t2\t10\nП\tB\tЭкран\t1\t5\nП\tC\tШнур\t1\t5\n").toUtf8(), true));
        // Two prompts: the load's question, then the error.
        QCOMPARE(f->prompts.size(), 2);
        // The error text joins the data module's message and the database error's message with a
        // carriage return.
        QCOMPARE(f->promptTexts().at(1), frm_dm::rs046.text() + QLatin1Char('\r') + dberror::rs006.text());
        QVERIFY(namedRows(receipt).isEmpty());
        // The goods made for the lines are gone too, so the whole load was undone.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMC")).toInt(), goodsBefore);
        // The rows stay in browse and empty, showing what is stored, and the program goes on.
        QCOMPARE(rows().State(), dsBrowse);
        QCOMPARE(rows().RecordCount(), 0);
        // Without the refusal the same file loads whole.
        DM->DB.exec(QStringLiteral("DROP TRIGGER refuseScreen"));
        f->prompts.clear();
        QVERIFY(loadThroughTheDialog(QStringLiteral("П\tA\tКабель\t2\t10\nП\tB\tЭкран\t1\t5\n").toUtf8(), true));
        QCOMPARE(f->prompts.size(), 1);
        QCOMPARE(namedRows(receipt), (QStringList{QStringLiteral("Кабель 2x10"), QStringLiteral("Экран 1x5")}));
        QCOMPARE(rows().RecordCount(), 2);
    }

    void documentWithoutKind()
    {
        // A document with neither warehouse nor repair has no kind.
        const int doc = addDocument(QVariant(), QVariant(), QVariant(), QStringLiteral("N0"), QDate(2024, 6, 1));
        QVERIFY(openDocument(doc));
        QVERIFY(IsNullValue(page().lcbSthMvTp->KeyValue()));
        // Without a kind the money tab, the kind drop-down and the load button are all off.
        QVERIFY(!moneyTabShown());
        QVERIFY(!page().lcbSthMvTp->isEnabled());
        QVERIFY(!page().btLoadTMC->isEnabled());
        // Delete only needs a row in the list, so it stays enabled.
        QVERIFY(page().btDelTMCDoc->isEnabled());  // the list has rows
        // The totals line shows "?" for a document without a kind.
        QCOMPARE(page().dbtTMCDocTtl->text(), QStringLiteral("?"));
        // A receipt next to it shows its kind and the money tab.
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("N1"), QDate(2024, 6, 2));
        // The list is read again, so the new receipt is in it.
        list().Refresh();
        QVERIFY(openDocument(receipt));
        QCOMPARE(page().lcbSthMvTp->KeyValue(), QVariant(QStringLiteral("0")));
        QVERIFY(moneyTabShown());
        QVERIFY(page().lcbSthMvTp->isEnabled());
    }

    // ---- rights on the page (steps 5 and 6 of the user's rights)

    void issuedRepairDocumentFollowsTheRights()
    {
        // R4 is issued: with bit 40 its write-off cannot be changed; the rights applied again
        // give it back.
        const int doc =
            addDocument(QVariant(), mainSth, f->repairKey(QStringLiteral("R4")), QStringLiteral("I"), QDate(2024, 6, 1));
        // A write-off to a repair shows its money tab once it has money.
        insert(QStringLiteral("INSERT INTO Csh (Dt, Amt, TMCDoc) VALUES ('2024-06-01 10:00:00', 50, :pD)"),
               {{QStringLiteral("pD"), doc}});
        // R4 is issued, and a write-off to it can still be edited while bit 40 is not set.
        QVERIFY(openDocument(doc));
        QVERIFY(page().btAddTMCMv->isEnabled());
        // With bit 40, the add button, the rows grid, the number, the delete button and the kind
        // drop-down are all disabled.
        setRights({Rights::NoEditOfIssuedRepair});
        for (QWidget* control : {static_cast<QWidget*>(page().btAddTMCMv), static_cast<QWidget*>(page().dbgTMCDocTbl),
                                 static_cast<QWidget*>(page().dbeDocN), static_cast<QWidget*>(page().btDelTMCDoc),
                                 static_cast<QWidget*>(page().lcbSthMvTp)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        // Applying the rights again without bit 40 gives the controls back.
        setRights({});
        QVERIFY(page().btAddTMCMv->isEnabled());
        QVERIFY(page().dbgTMCDocTbl->isEnabled());
        // The money tab shows because the document has a cash entry.
        QVERIFY(moneyTabShown());
        // Without the money right the tab is hidden again.
        setRights({}, {Rights::ViewMoney});
        QVERIFY(!moneyTabShown());
    }

    // ---- rows

    void cancelledPickLeavesNoRow_data()
    {
        // A receipt asks the goods book, and a write-off asks the goods selection.
        QTest::addColumn<bool>("receipt");
        QTest::newRow("receipt, goods book") << true;
        QTest::newRow("write-off, goods selection") << false;
    }
    void cancelledPickLeavesNoRow()
    {
        QFETCH(bool, receipt);
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = receipt ? addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("C"), QDate(2024, 6, 1))
                                : addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("C"), QDate(2024, 6, 1));
        // The row already present must survive the cancelled pick.
        addRow(doc, goods, 1, 10);
        int asked = 0;
        // The picker returns an empty key as its cancel.
        providePicker([&](const TCardBookRequest&) {
            ++asked;
            return QVariant();
        });
        // The selection returns 0 as its cancel.
        provideSelection([&](TGoodsSelection&) {
            ++asked;
            return 0;
        });
        QVERIFY(openDocument(doc));
        QCOMPARE(rows().RecordCount(), 1);
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        // Exactly one of the two was asked.
        QCOMPARE(asked, 1);
        // The rows are back in browse with the one old row, and nothing new is in the database.
        QCOMPARE(rows().State(), dsBrowse);
        QCOMPARE(rows().RecordCount(), 1);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMCMv")).toInt(), 1);
    }

    // The rows' flags cell: the marks painted, a click edits them in the flag popup (a double
    // here) and the purchase price column is selected after.
    void flagsCellOfTheRows()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("F"), QDate(2024, 6, 1));
        const int row = addRow(doc, goods, 1, 10);
        // Every row gets Flgs 2 instead of the 1 that addRow writes.
        db::Statement(DM->DB, QStringLiteral("UPDATE TMCMv SET Flgs = 2")).execute();
        QVERIFY(openDocument(doc));
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        const TwudloColumn* flags = grid.Columns().ColumnByFieldName(QStringLiteral("clcFlgs"));
        const QModelIndex cell = grid.model()->index(0, grid.viewColumnOf(*flags));
        // The cell is scrolled into view before it is measured, grabbed and clicked.
        grid.scrollTo(cell);
        const QRect rect = grid.visualRect(cell);
        // A repaint before the grab ensures the marks are drawn.
        grid.viewport()->repaint();
        const QImage image = grid.viewport()->grab().toImage();
        // The mark positions are worked out the same way the painter lays them out, so the pixels
        // can be sampled at their corners.
        const QList<TFlagMark> marks = FlagMarks(3, rect, QFontMetrics(grid.font()));
        // With Flgs 2, mark 1 is drawn yellow. Mark 0 shows the cell's background, sampled near
        // the cell's right edge.
        QCOMPARE(QColor(image.pixel(marks.at(1).rect.topLeft() + QPoint(1, 2))), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(QColor(image.pixel(marks.at(0).rect.topLeft() + QPoint(1, 2))),
                 QColor(image.pixel(rect.right() - 2, rect.top() + 2)));

        QStringList names;
        int offered = -1;
        // Stands in for the flag popup. It records the names and the value offered, answers with
        // value 1 and returns 1.
        SetFlagsEditor([&](const QStringList& texts, int& value) {
            names = texts;
            offered = value;
            value = 1;
            return 1;
        });
        // The click lands 4 pixels inside the cell's left edge, where the marks are drawn.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 4, rect.center().y()));
        SetFlagsEditor({});
        QCOMPARE(names, QStringList({"Проведен", "Гарантия"}));
        // The popup was offered the stored 2, and the value it returned, 1, is stored in the
        // database.
        QCOMPARE(offered, 2);
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Flgs FROM TMCMv WHERE TMCMvID = :pID"), {{QStringLiteral("pID"), row}})
                     .toInt(),
                 1);
        // After the edit the purchase price column, index 3, is selected.
        QCOMPARE(SelectedIndex(grid), 3);
    }

    void pickedGoodsFillTheRow_data()
    {
        QTest::addColumn<int>("kind");
        // Whether the selection is given a target to add the rows to while it stays open.
        QTest::addColumn<bool>("addCallback");
        // The purchase price the row should keep.
        QTest::addColumn<double>("prcIn");
        // A write-off gets that target and keeps purchase price 0.
        QTest::newRow("write-off") << 1 << true << 0.0;
        // A transfer gets no target and takes the purchase price the selection hands back.
        QTest::newRow("transfer takes the purchase price") << 3 << false << 100.0;
    }
    void pickedGoodsFillTheRow()
    {
        QFETCH(int, kind);
        QFETCH(bool, addCallback);
        QFETCH(double, prcIn);
        const int second = addWarehouse(QStringLiteral("Второй"));
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = kind == 3 ? addDocument(second, mainSth, QVariant(), QStringLiteral("T"), QDate(2024, 6, 1))
                                  : addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("T"), QDate(2024, 6, 1));
        int warehouseAsked = -1;
        bool callbackGiven = false;
        // The selection records the warehouse it was asked for and whether a document-rows target
        // was given. It picks 2 of the goods at 120.
        provideSelection([&](TGoodsSelection& s) {
            warehouseAsked = s.warehouse;
            callbackGiven = s.addTo.kind == TGoodsTarget::TKind::DocumentRows;
            s.goods = goods;
            s.quantity = 2;
            s.price = Currency::fromDouble(120);
            // The purchase price is written only when the page asked for it. A write-off keeps 0
            // either way.
            if (s.purchasePrice)
                *s.purchasePrice = Currency::fromDouble(100);
            return 1;
        });
        QVERIFY(openDocument(doc));
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        // The selection is asked for the warehouse the goods leave, the document's SthO.
        QCOMPARE(warehouseAsked, mainSth);
        QCOMPARE(callbackGiven, addCallback);
        // The picked row waits in insert with the picked goods, quantity and prices.
        QCOMPARE(rows().State(), dsInsert);
        QCOMPARE(NvlInt(rows().FieldByName(QStringLiteral("TMC")).Value()), goods);
        QCOMPARE(NvlCurr(rows().FieldByName(QStringLiteral("PrcOut")).Value()), Currency::fromDouble(120));
        QCOMPARE(NvlCurr(rows().FieldByName(QStringLiteral("PrcIn")).Value()), Currency::fromDouble(prcIn));
        QCOMPARE(NvlFloat(rows().FieldByName(QStringLiteral("Qnt")).Value()), 2.0);
        // The selection stands on the first price to fill.
        const TField* selected = page().dbgTMCDocTbl->SelectedField();
        QVERIFY(selected);
        QCOMPARE(selected->FieldName(), QStringLiteral("PrcOut"));
        rows().Post();
        // Post succeeds, and the stored purchase price is the one the row holds.
        QVERIFY(!rows().PostFailed());
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT PrcIn FROM TMCMv")).toDouble(), prcIn);
    }

    void receiptPickGoesToThePriceColumns()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("R"), QDate(2024, 6, 1));
        // A receipt asks the goods tree book ("TMCHB"). The goods key is returned only when the
        // book is given a pick call-back.
        providePicker([&](const TCardBookRequest& request) {
            // The goods tree book, with the pick call-back that adds while it stays open.
            return request.section == QLatin1String("TMCHB") && request.pick ? QVariant(goods) : QVariant();
        });
        QVERIFY(openDocument(doc));
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        QCOMPARE(NvlInt(rows().FieldByName(QStringLiteral("TMC")).Value()), goods);
        // A receipt's first price to fill is the currency purchase price.
        QCOMPARE(page().dbgTMCDocTbl->SelectedField()->FieldName(), QStringLiteral("CurPrcIn"));
        rows().Post();
        QCOMPARE(
            db::scalar(DM->DB, QStringLiteral("SELECT Count(*) FROM TMCMv WHERE TMCDoc = :pD"), {{QStringLiteral("pD"), doc}})
                .toInt(),
            1);
    }

    // Goods added from the book while it stays open are not added again when it closes with them.
    void goodsPickedInTheBookAreAddedOnce()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("R"), QDate(2024, 6, 1));
        providePicker([&](const TCardBookRequest& request) {
            // The goods are added through the call-back while the book is open, then the book
            // returns the same goods as it closes.
            request.pick(goods);  // the book's add button, then closed
            return QVariant(goods);
        });
        QVERIFY(openDocument(doc));
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        // The row is stored only when it is still being edited.
        PostIfEditing(rows());
        // A single row with quantity 1 and both prices 0: the closing return added nothing.
        QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 1x0/0").arg(goods)});
    }

    void lastPrices_data()
    {
        QTest::addColumn<bool>("earlierReceipt");
        // in and out are the purchase and sale prices expected on the row after the copy.
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // Without an earlier receipt the row keeps its own 7 and 9.
        QTest::newRow("never received") << false << 7.0 << 9.0;
        QTest::newRow("received at 100/120") << true << 100.0 << 120.0;
    }
    void lastPrices()
    {
        QFETCH(bool, earlierReceipt);
        QFETCH(double, in);
        QFETCH(double, out);
        const int goods = addGoods(QStringLiteral("Винт"));
        if (earlierReceipt) {
            // A receipt on 1 May at purchase 100 and sale 120.
            const int before = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("E"), QDate(2024, 5, 1));
            addRow(before, goods, 1, 120, 100);
        }
        // A write-off of the same goods earlier does not count for a receipt.
        const int writeOff = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("W"), QDate(2024, 5, 2));
        // The write-off's 444 and 555 are not used for a receipt.
        addRow(writeOff, goods, 1, 555, 444);
        const int doc = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("L"), QDate(2024, 6, 1));
        // The open receipt's row starts at purchase 7 and sale 9.
        addRow(doc, goods, 1, 9, 7);
        QVERIFY(openDocument(doc));
        // The copy fills the row from the last receipt of the same goods.
        QTest::mouseClick(page().btCopySumTMCMv, Qt::LeftButton);
        QCOMPARE(NvlCurr(rows().FieldByName(QStringLiteral("PrcIn")).Value()), Currency::fromDouble(in));
        QCOMPARE(NvlCurr(rows().FieldByName(QStringLiteral("PrcOut")).Value()), Currency::fromDouble(out));
        // Only a row that got new prices is left in edit. A row with nothing to copy stays in
        // browse.
        QCOMPARE(rows().State(), earlierReceipt ? dsEdit : dsBrowse);
    }

    // Tab in a row's cell editor stores the cell and moves to the next column, where the next
    // value goes: a price, Tab, a quantity.
    void tabMovesAlongTheRow()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1));
        addRow(doc, goods, 1, 100);
        QVERIFY(openDocument(doc));
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        // The sale price column, where the Tab run starts.
        const TwudloColumn* price = grid.Columns().ColumnByFieldName(QStringLiteral("PrcOut"));
        QVERIFY(price && price->Visible());
        const QModelIndex cell = grid.model()->index(rows().CurrentRow(), grid.viewColumnOf(*price));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
        QTest::keyClick(&grid, Qt::Key_F2);
        QWidget* editor = grid.Editor();
        QVERIFY(editor);
        fixture::typeText(editor, QStringLiteral("150"));
        // Tab stores 150 in the sale price and opens the editor in the next column, the quantity.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(grid.SelectedField()->FieldName(), QStringLiteral("Qnt"));
        // The editor has changed with the column, so it is fetched again.
        editor = grid.Editor();
        QVERIFY(editor);
        fixture::typeText(editor, QStringLiteral("3"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Return stores the quantity. QTRY waits for the row to be posted.
        QTRY_COMPARE(rows().State(), dsBrowse);
        // The stored row shows quantity 3, purchase 0 as written and sale 150.
        QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 3x0/150").arg(goods)});
    }

    // A price typed with the other decimal mark is read where it can only be a decimal, the
    // locale's own form with its group separator too; what can't be read, or could be read two
    // ways, is refused with a message naming the column, the editor keeping the text. Never a
    // hundred times too much.
    void typedPriceInEitherSession_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        // stored is 0 when the typed text is refused. The row then keeps its price of 100.
        QTest::addColumn<double>("stored");  // 0: refused, the price as it was (100)
        QTest::addColumn<QString>("refusal");
        const QString english = QStringLiteral("en_US"), russian = QStringLiteral("ru_RU");
        // In English, a comma followed by two digits can only be a decimal mark, so "1250,50"
        // reads as 1250.5.
        QTest::newRow("en 1250,50") << english << "1250,50" << 1250.5 << "";
        // The space between groups is dropped as well.
        QTest::newRow("en 1 250,50") << english << "1 250,50" << 1250.5 << "";
        QTest::newRow("en 1,250.50") << english << "1,250.50" << 1250.5 << "";
        QTest::newRow("en 1250.5") << english << "1250.5" << 1250.5 << "";
        // "0,33" reads as 0.33 and not as 33.
        QTest::newRow("en 0,33 can only be a decimal") << english << "0,33" << 0.33 << "";
        // Four digits after a comma are refused rather than guessed at, with a hint on how to type
        // the number.
        QTest::newRow("en 1,2345 may be a slip") << english << "1,2345" << 0.0
                                                 << "Field <Price>: \"1,2345\" can be read in more than one "
                                                    "way. Type the number as 1,250.50 (or without group separators).";
        QTest::newRow("en abc") << english << "abc" << 0.0 << "Field <Price>: \"abc\" is not a number.";
        QTest::newRow("ru 1250,50") << russian << "1250,50" << 1250.5 << "";
        QTest::newRow("ru 1250.50") << russian << "1250.50" << 1250.5 << "";
        QTest::newRow("ru 1 250,50") << russian << "1 250,50" << 1250.5 << "";
        // In Russian, "1.250" could be a thousand with a group mark or 1.25, so it is refused.
        QTest::newRow("ru 1.250 is a thousand or one and a quarter")
            << russian << "1.250" << 0.0
            << "Поле <Цена>: \"1.250\" можно прочитать по-разному. Введите число так: 1 250,50 (или без разделителей групп).";
    }
    void typedPriceInEitherSession()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, refusal);
        // The session is started again in the row's locale, so the grid and its editors read
        // numbers in it.
        restartIn(QLocale(locale));
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1));
        addRow(doc, goods, 1, 100);
        QVERIFY(openDocument(doc));
        f->prompts.clear();
        // The price is typed over 100 and ended with Return.
        typeIntoCell("PrcOut", typed);
        // A stored price asks nothing, and the row is stored with the read value.
        if (stored != 0) {
            QVERIFY(f->promptTexts().isEmpty());
            QTRY_COMPARE(rows().State(), dsBrowse);
            QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 1x0/%2").arg(goods).arg(stored)});
        } else {
            // A refused price shows a single message naming the column, and the editor keeps the
            // typed text.
            QCOMPARE(f->promptTexts(), QStringList{refusal});
            auto* editor = qobject_cast<QLineEdit*>(page().dbgTMCDocTbl->Editor());
            QVERIFY(editor);
            QCOMPARE(editor->text(), typed);
            // The stored price stays at 100, never 100 times the typed value.
            QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 1x0/100").arg(goods)});
        }
    }

    // Quantity 0 and negative quantities are refused with a message; goods going out beyond the
    // stock are asked about once, typed or picked.
    void quantitiesRefusedOrAsked_data()
    {
        QTest::addColumn<bool>("writeOff");
        QTest::addColumn<QString>("typed");
        // The answer the fixture gives to a question.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("prompt");
        // stored is 0 when nothing is stored and the row is still being edited.
        QTest::addColumn<double>("stored");  // 0: not stored, the row still being edited
        // A receipt of 0 or of a negative quantity is refused with a message, not asked about.
        QTest::newRow("receipt of 0") << false << "0" << int(mrOk) << "Количество должно быть больше нуля." << 0.0;
        QTest::newRow("receipt of -1") << false << "-1" << int(mrOk)
                                       << "Отрицательное количество не сохраняется: возврат оформляется отдельным документом."
                                       << 0.0;
        // A receipt asks nothing.
        QTest::newRow("receipt of 100") << false << "100" << int(mrOk) << "" << 100.0;
        // With 6 in stock, a write-off of 100 is asked about. Yes stores it, No leaves the row in
        // edit.
        QTest::newRow("write-off of 100, 6 in stock, kept")
            << true << "100" << int(mrYes) << "В наличии 6. Списать всё равно?" << 100.0;
        QTest::newRow("write-off of 100, 6 in stock, declined")
            << true << "100" << int(mrNo) << "В наличии 6. Списать всё равно?" << 0.0;
        // Writing off exactly the stock asks nothing.
        QTest::newRow("write-off of 6") << true << "6" << int(mrOk) << "" << 6.0;
    }
    void quantitiesRefusedOrAsked()
    {
        QFETCH(bool, writeOff);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, prompt);
        QFETCH(double, stored);
        const int goods = addGoods(QStringLiteral("Винт"));
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("R1"), QDate(2024, 5, 1));
        // A receipt of 6 makes the stock the write-off is checked against.
        addRow(receipt, goods, 6, 0, 10);
        const int doc = writeOff ? addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1))
                                 : addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("R2"), QDate(2024, 6, 1));
        // The row starts at quantity 1, purchase 100 and sale 120.
        addRow(doc, goods, 1, 120, 100);
        QVERIFY(openDocument(doc));
        f->prompts.clear();
        f->answer = TModalResult(answer);
        typeIntoCell("Qnt", typed);
        QCOMPARE(f->promptTexts(), prompt.isEmpty() ? QStringList() : QStringList{prompt});
        // When nothing is stored, the database still holds the row's quantity of 1.
        const double kept = stored != 0 ? stored : 1;
        QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 %2x100/120").arg(goods).arg(kept)});
        QCOMPARE(rows().State(), stored != 0 ? dsBrowse : dsEdit);
        // Once answered, the same row is not asked again for another change.
        if (stored != 0 && writeOff) {
            f->prompts.clear();
            typeIntoCell("PrcOut", QStringLiteral("130"));
            QVERIFY(f->promptTexts().isEmpty());
        }
    }

    // Goods picked for a write-off beyond the stock: asked when the row is stored; declined,
    // nothing is written and the row waits to be corrected.
    void pickedAboveTheStockIsAskedOnce()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int receipt = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("R1"), QDate(2024, 5, 1));
        // A receipt of 6, so a pick of 100 is beyond the stock.
        addRow(receipt, goods, 6, 0, 10);
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1));
        provideSelection([&](TGoodsSelection& s) {
            s.goods = goods;
            s.quantity = 100;
            s.price = Currency::fromDouble(120);
            return 1;
        });
        QVERIFY(openDocument(doc));
        f->prompts.clear();
        // No declines writing off beyond the stock.
        f->answer = mrNo;
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        // Post is aborted with EAbort when the question is declined.
        QVERIFY_THROWS_EXCEPTION(EAbort, rows().Post());
        // The question is asked once, when the row is stored, not when the goods are picked.
        QCOMPARE(f->promptTexts(), QStringList{QStringLiteral("В наличии 6. Списать всё равно?")});
        QVERIFY(storedRows(doc).isEmpty());
        // Nothing is written, and the row waits in insert to be corrected.
        QCOMPARE(rows().State(), dsInsert);
    }

    // After "Add" the keyboard is where the next value goes: the new row's first cell to fill
    // has the focus with its editor open, and typed digits go into it.
    void typingAfterAddGoesIntoTheNewRow()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1));
        provideSelection([&](TGoodsSelection& s) {
            s.goods = goods;
            s.quantity = 1;
            s.price = Currency::fromDouble(120);
            return 1;
        });
        // No stock exists for these goods, so storing the row asks; Yes keeps it.
        f->answer = mrYes;
        QVERIFY(openDocument(doc));
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        QCOMPARE(rows().State(), dsInsert);
        // After Add the focus is in the grid's editor for the sale price.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused, page().dbgTMCDocTbl->Editor());
        QCOMPARE(page().dbgTMCDocTbl->SelectedField()->FieldName(), QStringLiteral("PrcOut"));
        // The digits are typed into whatever has the focus, just as from the keyboard.
        QTest::keyClicks(focused, QStringLiteral("150"));
        // Return goes to the widget that has the focus at that moment.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The row is stored with 150, and the purchase price stays 0.
        QTRY_COMPARE(rows().State(), dsBrowse);
        QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 1x0/150").arg(goods)});
    }

    // One date form and one number form per session: the list, the date editor, the rows'
    // money and quantities and the totals line all write them the same way.
    void oneDateAndNumberFormPerSession_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("quantity");
        // 1250 × 13.204 comes to exactly 16505. The quantity 1250 shows with a group separator.
        QTest::newRow("English") << "en_US"
                                 << "12/13/2026"
                                 << "16,505.00"
                                 << "1,250";
        QTest::newRow("Russian") << "ru_RU"
                                 << "13.12.2026"
                                 << "16 505,00"
                                 << "1 250";
    }
    void oneDateAndNumberFormPerSession()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QString, money);
        QFETCH(QString, quantity);
        // The session is started again in the locale, so the list, the date editor and the grids
        // take its forms.
        restartIn(QLocale(locale));
        // The currency symbol follows the sum in the totals line.
        CurrencySymbol = QStringLiteral("$");
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2026, 12, 13));
        // A row of 1250 at a sale price of 13.204, which makes the money column 16505.
        addRow(doc, goods, 1250, 13.204);
        QVERIFY(openDocument(doc));
        TwudloDBGrid& list = *page().dbgTMCDocLst;
        const TwudloColumn* dateColumn = list.Columns().ColumnByFieldName(QStringLiteral("Dt"));
        QVERIFY(dateColumn);
        // The date cell of the open document in the list grid.
        const QModelIndex listed = list.model()->index(DMWarehouseDocs->qrTMCDocLst.CurrentRow(), list.viewColumnOf(*dateColumn));
        QCOMPARE(listed.data().toString(), date);
        // The date editor shows the same form as the list.
        QCOMPARE(page().deDocDt->text(), date);
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        const auto cell = [&](const char* field) {
            const TwudloColumn* column = grid.Columns().ColumnByFieldName(QLatin1String(field));
            return grid.model()->index(rows().CurrentRow(), grid.viewColumnOf(*column)).data().toString();
        };
        QCOMPARE(cell("clcAmntOut"), money);
        QCOMPARE(cell("Qnt"), quantity);
        // The totals line writes the same money form, followed by the symbol.
        QVERIFY2(page().dbtTMCDocTtl->text().contains(money + QStringLiteral("$")), qPrintable(page().dbtTMCDocTtl->text()));
    }

    void discountBySum_data()
    {
        // An empty answer stands for Cancel.
        QTest::addColumn<QString>("answer");  // empty: Cancel
        // The discount expected on the row.
        QTest::addColumn<double>("discount");
        // 3 × 100 = 300. Answering 255 leaves 45 off, which is 15% of 300.
        QTest::newRow("255") << "255" << 15.0;
        // Cancel and a non-number leave the discount at 0.
        QTest::newRow("cancel") << QString() << 0.0;
        QTest::newRow("abc") << "abc" << 0.0;
    }
    void discountBySum()
    {
        QFETCH(QString, answer);
        QFETCH(double, discount);
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S"), QDate(2024, 6, 1));
        addRow(doc, goods, 3, 100);
        QVERIFY(openDocument(doc));
        // The row's sum column has an ellipsis button, which asks for the sum.
        TwudloColumn* sum = page().dbgTMCDocTbl->Columns().ColumnByFieldName(QStringLiteral("clcAmntOut"));
        QCOMPARE(sum->ButtonStyle(), cbsEllipsis);
        // Selecting the sum column makes Ctrl+Return reach its button.
        SetSelectedIndex(*page().dbgTMCDocTbl, sum->Index());
        std::unique_ptr<ScopedInputAnswerer> answerer =
            answer.isEmpty() ? std::make_unique<ScopedInputAnswerer>() : std::make_unique<ScopedInputAnswerer>(answer);
        page().dbgTMCDocTbl->setFocus();
        QTest::keyClick(page().dbgTMCDocTbl, Qt::Key_Return, Qt::ControlModifier);  // the cell's button
        // The sum is asked once in every row.
        QCOMPARE(answerer->asked().size(), 1);
        QCOMPARE(NvlFloat(rows().FieldByName(QStringLiteral("Dsc")).Value()), discount);
    }

    // ---- rows by barcode

    void scannedGoodsFollowTheKind_data()
    {
        QTest::addColumn<int>("kind");
        // The goods' row before the scan is quantity 2 at the held price for both purchase and
        // sale.
        QTest::addColumn<double>("heldPrice");  // the goods' row before the scan: 2 × held/held
        // Whether the scanned code belongs to known goods.
        QTest::addColumn<bool>("knownCode");
        // The stored rows after the scan. %1 is replaced by the goods key.
        QTest::addColumn<QStringList>("after");  // %1 the goods
        // On a receipt, a scan adds 1 to a zero-price row of the same goods.
        QTest::newRow("receipt, zero-price row") << 0 << 0.0 << true << QStringList{"%1 3x0/0"};
        // A priced row is left as it is, and the scan adds a new row at price 0.
        QTest::newRow("receipt, priced row") << 0 << 100.0 << true << QStringList{"%1 2x100/100", "%1 1x0/0"};
        // A transfer's rows stay as they were.
        QTest::newRow("transfer") << 3 << 0.0 << true << QStringList{"%1 2x0/0"};
        // An unknown code adds nothing.
        QTest::newRow("unknown code") << 0 << 0.0 << false << QStringList{"%1 2x0/0"};
    }
    void scannedGoodsFollowTheKind()
    {
        QFETCH(int, kind);
        QFETCH(double, heldPrice);
        QFETCH(bool, knownCode);
        QFETCH(QStringList, after);
        const int second = addWarehouse(QStringLiteral("Второй"));
        // The operation rights are applied again so that the new warehouse can be used.
        DM->ApplyWarehouseOpRights();
        const int goods = addGoods(QStringLiteral("Кабель USB"));
        const int doc = kind == 3 ? addDocument(second, mainSth, QVariant(), QStringLiteral("B"), QDate(2024, 6, 1))
                                  : addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("B"), QDate(2024, 6, 1));
        addRow(doc, goods, 2, heldPrice, heldPrice);
        // The barcode button is disabled until the search is connected.
        QVERIFY(!page().btTMCBC->isEnabled());  // no barcode search yet
        connectBarcodeSearch();
        QVERIFY(openDocument(doc));
        QVERIFY(page().btTMCBC->isEnabled());
        bool found = false;
        QPoint searchAt;
        // The scan runs while the search window is shown. Its position is taken before the scan
        // may close it.
        whenShown(frmBCode, [&] {
            searchAt = frmBCode->pos();
            scanCode(goodsCode(knownCode ? goods : goods + 1000), Qt::Key_Return);
            found = !frmBCode->isVisible();  // Enter closes only with goods found
        });
        QTest::mouseClick(page().btTMCBC, Qt::LeftButton);
        // Enter closed the window exactly when the code was known.
        QCOMPARE(found, knownCode);
        // The window stood beside the document list.
        QCOMPARE(searchAt.x(), page().dbgTMCDocLst->mapToGlobal(QPoint(0, 0)).x());
        // The goods key goes into each expected line.
        for (QString& row : after)
            row = row.arg(goods);
        QCOMPARE(storedRows(doc), after);
        // The grid shows as many rows as are stored.
        QCOMPARE(rows().RecordCount(), after.size());
        // The availability list is closed and filtered on stock again.
        QVERIFY(!DMWarehouse->qrAvlTMC.Active());
        QVERIFY(DMWarehouse->qrAvlTMC.Filtered());
    }

    // F10 on the page opens the search on the document tab; F10 in the search hands each scan over
    // while it stays open; Esc closes without adding more.
    void f10ScansWhileTheSearchStaysOpen()
    {
        const int goods = addGoods(QStringLiteral("Кабель USB"));
        const int other = addGoods(QStringLiteral("Винт"));
        // The search finds goods the warehouse has held.
        const int earlier = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("E"), QDate(2024, 5, 1));
        // An earlier receipt gives stock of both goods.
        addRow(earlier, goods, 1, 250, 120);
        addRow(earlier, other, 1, 5, 2);
        const int doc = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("F"), QDate(2024, 6, 1));
        connectBarcodeSearch();
        QVERIFY(openDocument(doc));
        // The money tab is chosen first, so that F10 is seen to switch back to the document tab.
        QTest::mouseClick(page().pcTMCDoc->tabBar(), Qt::LeftButton, {},
                          page().pcTMCDoc->tabBar()->tabRect(page().pcTMCDoc->indexOf(page().tsTMCDocMny)).center());
        QCOMPARE(page().pcTMCDoc->currentWidget(), static_cast<QWidget*>(page().tsTMCDocMny));
        QStringList whileOpen;
        whenShown(frmBCode, [&] {
            // F10 hands each scan over and leaves the search open. Two scans of the same goods end
            // up as one row of 2.
            scanCode(goodsCode(goods), Qt::Key_F10);
            scanCode(goodsCode(goods), Qt::Key_F10);
            scanCode(goodsCode(other), Qt::Key_F10);
            QVERIFY(frmBCode->isVisible());
            // The rows are already stored while the search is still open.
            whileOpen = storedRows(doc);
            // Escape after a scan closes the search without adding that goods.
            scanCode(goodsCode(goods), Qt::Key_Escape);
        });
        // F10 is pressed on the list grid.
        QTest::keyClick(page().dbgTMCDocLst, Qt::Key_F10);
        QCOMPARE(page().pcTMCDoc->currentWidget(), page().tsTMCDoc);
        const QStringList expected{QStringLiteral("%1 2x0/0").arg(goods), QStringLiteral("%1 1x0/0").arg(other)};
        QCOMPARE(whileOpen, expected);
        // The stored rows after closing are the same as while the search was open.
        QCOMPARE(storedRows(doc), expected);
    }

    // Goods chosen in the goods selection go into the rows of the page that opened it, whichever
    // page the main window shows when the choice is made: the page on top meanwhile is the card
    // for a document's rows and the warehouse page for a repair's materials. "+" adds while the
    // window stays open (the first one takes the place of the blank row, so that the page may be
    // left); OK adds the goods shown when the window closes.
    void pickedGoodsLandInTheCallersRows_data()
    {
        // Whether the repair card's materials page opens the selection, instead of the write-off's
        // rows.
        QTest::addColumn<bool>("fromCard");
        // Whether the goods are added with OK, instead of "+".
        QTest::addColumn<bool>("byOk");
        QTest::newRow("document rows, the card on top") << false << false;
        // The card opens the selection, and the warehouse page is on top when the choice is made.
        QTest::newRow("repair materials, the warehouse page on top") << true << false;
        // Only one choice is made, by OK, after the page switch.
        QTest::newRow("repair materials by OK, the warehouse page on top") << true << true;
    }
    void pickedGoodsLandInTheCallersRows()
    {
        QFETCH(bool, fromCard);
        QFETCH(bool, byOk);
        const int goods = addGoods(QStringLiteral("Винт"));
        // A receipt of 9 gives stock, so a pick of 2 or 4 asks nothing.
        addRow(addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("P"), QDate(2024, 5, 1)), goods, 9, 120, 100);
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("W"), QDate(2024, 6, 1));
        // The repair the card shows, R1.
        const int repair = f->repairKey(QStringLiteral("R1"));
        // The stored rows of the repair's documents or of the write-off: "goods quantity x out".
        const auto stored = [](const QString& where, int key) {
            db::Statement st(DM->DB, QStringLiteral("SELECT m.TMC, m.Qnt, m.PrcOut FROM TMCMv m INNER JOIN TMCDoc d ON "
                                                    "d.TMCDocID = m.TMCDoc WHERE ") +
                                         where + QStringLiteral(" ORDER BY m.TMCMvID"));
            st.bind(QStringLiteral("pKey"), key);
            QStringList found;
            while (st.step())
                found << QStringLiteral("%1 %2x%3")
                             .arg(st.value(0).toInt())
                             .arg(st.value(1).toDouble())
                             .arg(st.value(2).toDouble());
            return found;
        };
        // The real selection window is made and offered as the selection service. It is deleted at
        // the end of the test.
        frmTMCSel = new TfrmTMCSel(&w());
        ProvideGoodsSelection(*frmTMCSel);
        // The card's materials page.
        TCardMaterialsPage& materials = *f->card().tsDvcTMC;
        // R1 is made current, so the card shows it.
        QVERIFY(DM->qrDvc.Locate(QStringLiteral("DvcID"), repair));
        if (fromCard) {
            QVERIFY(w().SelectPage(QStringLiteral("tsDvc")));
            f->card().pcDvc->SetActivePage(&materials);
        } else {
            QVERIFY(openDocument(doc));
        }
        // The page the main window turns to while the selection is open.
        const QString otherPage = fromCard ? QStringLiteral("tsTMC") : QStringLiteral("tsDvc");
        QString shownAtTheChoice;
        whenShown(frmTMCSel, [&] {
            TfrmTMCSel& selection = *frmTMCSel;
            QVERIFY(selection.btAddToCurrDoc->isVisible());
            // Picks the goods at a price of 150 and a quantity of 2.
            const auto choose = [&] {
                QVERIFY(selection.qrAvlTMC.Locate(QStringLiteral("TMCID"), goods));
                selection.edPrc->setValue(150);
                selection.edQnt->setValue(2);
            };
            // Without OK, the goods are added once with "+" before the page switch.
            if (!byOk) {
                choose();
                QTest::mouseClick(selection.btAddToCurrDoc, Qt::LeftButton);
            }
            // The main window turns to the other page while the window is open.
            QVERIFY(w().SelectPage(otherPage));
            shownAtTheChoice = w().ActivePage()->Name();
            choose();
            // Without OK, "+" adds a second time, so the two additions come to quantity 4. With OK
            // the goods are added once, at quantity 2.
            QTest::mouseClick(byOk ? selection.btOk : selection.btAddToCurrDoc, Qt::LeftButton);
        });
        if (fromCard)
            QTest::mouseClick(materials.btAddTMC, Qt::LeftButton);
        else
            QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        QCOMPARE(shownAtTheChoice, otherPage);
        // The main window still shows the other page after the selection has closed.
        QCOMPARE(w().ActivePage()->Name(), otherPage);
        // The additions are merged into one row: 4 by "+" and 2 by OK.
        const QStringList added{QStringLiteral("%1 %2x150").arg(goods).arg(byOk ? 2 : 4)};
        // The rows land only with the page that opened the selection: the repair's documents or
        // the write-off.
        QCOMPARE(stored(QStringLiteral("d.Dvc = :pKey"), repair), fromCard ? added : QStringList());
        QCOMPARE(stored(QStringLiteral("d.TMCDocID = :pKey"), doc), fromCard ? QStringList() : added);
        delete frmTMCSel.data();
    }

    // A row picked into a write-off with "Find parts", its price being typed in its editor, is
    // stored when the program is closed, as leaving the page would store it.
    void closingStoresThePickedRow()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(QVariant(), mainSth, QVariant(), QStringLiteral("S-10"), QDate(2024, 6, 1));
        provideSelection([&](TGoodsSelection& s) {
            s.goods = goods;
            s.quantity = 1;
            s.price = Currency::fromDouble(120);
            return 1;
        });
        QVERIFY(openDocument(doc));
        // Add picks 1 of the goods at 120, and the row waits in insert.
        QTest::mouseClick(page().btAddTMCMv, Qt::LeftButton);
        QCOMPARE(rows().State(), dsInsert);
        TwudloRxDBGrid& grid = *page().dbgTMCDocTbl;
        // QTRY waits for the editor to open on the sale price.
        QTRY_VERIFY(grid.Editor() != nullptr);
        QCOMPARE(grid.SelectedField()->FieldName(), QStringLiteral("PrcOut"));
        // The price is typed over the old value. The editor still holds it, and nothing is stored
        // yet.
        QMetaObject::invokeMethod(grid.Editor(), "selectAll");
        fixture::typeText(grid.Editor(), QStringLiteral("135"));
        QVERIFY(storedRows(doc).isEmpty());
        // One Yes answers both questions: closing the program and taking goods beyond the stock.
        f->answer = mrYes;  // leaving, and taking the goods above the stock
        // Closing stores the row with the typed 135, as leaving the page would.
        QVERIFY(w().close());
        QCOMPARE(storedRows(doc), QStringList{QStringLiteral("%1 1x0/135").arg(goods)});
    }

    void pendingEditsIncludeTheRows()
    {
        const int goods = addGoods(QStringLiteral("Винт"));
        const int doc = addDocument(mainSth, QVariant(), QVariant(), QStringLiteral("P"), QDate(2024, 6, 1));
        addRow(doc, goods, 1, 10);
        // The open document's parts are the list, its rows and its money, in that order.
        QCOMPARE(page().DocumentParts(), (QList<TDataSet*>{&list(), &rows(), &DMMoney->qrTMCDoc_Csh}));
        QVERIFY(openDocument(doc));
        // The row is edited without being posted.
        rows().Edit();
        rows().FieldByName(QStringLiteral("Qnt")).SetValue(5);
        // Leaving the page stores the row.
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        // Leaving the page stored the quantity of 5.
        QCOMPARE(db::scalar(DM->DB, QStringLiteral("SELECT Qnt FROM TMCMv")).toDouble(), 5.0);
    }
};

QTEST_MAIN(TestWarehousePage)
#include "tst_warehousepage.moc"
