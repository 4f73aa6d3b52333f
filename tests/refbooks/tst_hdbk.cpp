// The flat book over a real database, driven as a user would: its columns, the value it
// returns, its actions, the quick search, deleting, the 16x16 icons (also after the icon column
// moved), its layout and a second book open over the first.
#include "bookfixture.h"

#include "controls/wudlodbgrid.h"
#include "controls/wudlodblookupedit.h"
#include "core/databasefile.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "platform/dataset/dbbusy.h"
#include "platform/dataset/hzdataset.h"
#include "refbooks/frm_hdbk.h"
#include "refbooks/hbquicksearch.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <sqlcipher/sqlite3.h>

namespace {
// An icon file of one colour.
QByteArray iconFile(const QString& path, int side, const QColor& colour)
{
    // Builds a square ARGB32 image of one colour, writes it to disk as an ICO file and returns the
    // file's bytes as written. Callers compare these bytes with what the book stored. An empty
    // result means the write or the read-back failed, so every caller checks isEmpty before using
    // the icon.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QImageWriter writer(path, "ico");
    if (!writer.write(image))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

// Each test function gets a fresh fixture and book from init and loses them in cleanup. All
// driving of the book goes through run, which pairs the steps a test performs with a call to
// ShowHdBkInfo.
class TestHdBk : public QObject {
    Q_OBJECT

    std::unique_ptr<BookFixture> f;
    // The book under test. It is rebuilt for every test function and every data row, so no layout
    // or dataset state carries over except what is kept in LocalSettings.
    std::unique_ptr<TfrmHdBk> book;

    // Registers the steps with BookFixture::WhileShown before ShowHdBkInfo is called, so they run
    // while the book is on screen. ShowHdBkInfo fills the value the test gets back. Passing on
    // drives another book instead, as the nested-book test does with a stack-allocated second
    // book.
    QVariant run(const THdBkShowInfo& info, std::function<void()> steps, TfrmHdBk* on = nullptr)
    {
        TfrmHdBk* b = on ? on : book.get();
        BookFixture::WhileShown(b, std::move(steps));
        QVariant value;
        b->ShowHdBkInfo(info, value);
        return value;
    }
    // Shows three columns but passes five captions; the captions pair with the columns by
    // position, and the test checks that the third column gets the title "EMail". The result field
    // selects what ShowHdBkInfo hands back. An empty result field gives the mode in which the
    // button panel is hidden and nothing is returned. Section "CustHB" is where the layout is
    // kept.
    THdBkShowInfo clients(const QString& result)
    {
        THdBkShowInfo info = DefaultHdBkShowInfo;
        info.DataSet = &f->dm->tbClnt;
        info.Cols = QStringList{"Nm", "Tel", "Eml"};
        info.Captions = QStringList{"Наим./ФИО", "Тел.", "EMail", "Адрес", "ИНН"};
        info.Caption = QStringLiteral("Справочник: <Клиенты>");
        info.KeyField = QStringLiteral("ClntID");
        info.ResultField = result;
        info.Ini = &LocalSettings();
        info.Section = QStringLiteral("CustHB");
        return info;
    }
    // IconField adds an icon column after Nm, so the grid has two columns and IconColumnIndex is 1
    // until the user moves that column.
    THdBkShowInfo labels()
    {
        THdBkShowInfo info = DefaultHdBkShowInfo;
        info.DataSet = &f->dm->tbLbl;
        info.Cols = QStringList{"Nm"};
        info.Captions = QStringList{"Наименование"};
        info.KeyField = QStringLiteral("LblID");
        info.ResultField = QStringLiteral("LblID");
        info.IconField = QStringLiteral("Img");
        info.Ini = &LocalSettings();
        info.Section = QStringLiteral("LblHB");
        return info;
    }
    // Inserts a client with its black-list mark 0 and returns its key; phone and mail may be
    // passed as null QVariants.
    qint64 client(const QString& name, const QVariant& phone, const QVariant& mail)
    {
        return f->insert(QStringLiteral("INSERT INTO Clnt (Nm, Tel, Eml, BLst) VALUES (:pNm, :pTel, :pEml, 0)"),
                         {{QStringLiteral("pNm"), name}, {QStringLiteral("pTel"), phone}, {QStringLiteral("pEml"), mail}});
    }
    // The row of a key clicked in the first column.
    void clickRow(TDataSet& ds, const QString& keyField, qint64 key)
    {
        // Scans every row for the key; if the key appeared twice the last match would win. A
        // QVERIFY failure returns only from this helper, so the calling lambda goes on running.
        int row = -1;
        for (int r = 0; r < ds.RecordCount(); ++r)
            if (ds.RowValue(r, ds.FieldByName(keyField)).toLongLong() == key)
                row = r;
        QVERIFY(row >= 0);
        // Clicking column 0 of that row must move the dataset's current record; the QCOMPARE below
        // checks that the dataset followed the click.
        QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {},
                          book->dbg->visualRect(book->dbg->model()->index(row, 0)).center());
        QCOMPARE(ds.FieldByName(keyField).AsLargeInt(), key);
    }
    // Chooses a file in the icon dialog once it opens.
    static void chooseIconFile(const QString& path)
    {
        // The icon dialog is modal, so code placed after the click would not run until the dialog
        // closed. A parentless timer therefore polls every 5 ms for an active modal QFileDialog
        // named odIcon, then stops, schedules its own deletion, selects the path and accepts. It
        // must be armed before clickIconButton.
        auto* wait = new QTimer;
        wait->setInterval(5);
        QObject::connect(wait, &QTimer::timeout, [wait, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QLatin1String("odIcon"))
                return;
            wait->stop();
            wait->deleteLater();
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");  // the dialog's Open button
        });
        wait->start();
    }
    void clickIconButton()
    {
        // Uses the row the dataset is on and the book's own IconColumnIndex, so the click lands on
        // the icon button even after the icon column has been dragged elsewhere.
        const QModelIndex cell = book->dbg->model()->index(f->dm->tbLbl.CurrentRow(), book->IconColumnIndex());
        QTest::mouseClick(book->dbg->viewport(), Qt::LeftButton, {}, book->dbg->CellButtonRect(cell).center());
    }
    QByteArray storedIcon(qint64 key)
    {
        // Reads the icon straight from the table, not through the dataset, so the check covers
        // what was really written; BlobFieldToStream turns the stored blob back into file bytes,
        // empty when the row has no icon.
        return BlobFieldToStream(
            db::scalar(f->dm->DB, QStringLiteral("SELECT Img FROM Lbl WHERE LblID = :pK"), {{QStringLiteral("pK"), key}})
                .toByteArray());
    }

private slots:
    // Runs before each test function and each data row, so every case starts with a new database
    // fixture and a book that was never shown.
    void init()
    {
        f = std::make_unique<BookFixture>();
        book = std::make_unique<TfrmHdBk>();
    }
    void cleanup()
    {
        // The book is destroyed first because it was shown over datasets owned by the fixture's
        // data module.
        book.reset();
        f.reset();
    }

    // Two editable columns, Nm and Code, with no result field set; it also serves as the column
    // layout for the Prt table in the required-value test.
    THdBkShowInfo units()
    {
        THdBkShowInfo info = DefaultHdBkShowInfo;
        info.DataSet = &f->dm->tbUnt;
        info.Cols = QStringList{"Nm", "Code"};
        info.Captions = QStringList{"Наименование", "Код"};
        info.KeyField = QStringLiteral("UntID");
        info.Ini = &LocalSettings();
        info.Section = QStringLiteral("UntHB");
        return info;
    }
    // "+" pressed: the new row's first cell in its editor.
    QWidget* addRow()
    {
        // btAdd puts the dataset into insert mode on a new row; F2 opens the cell editor there.
        // The editor may be null, so callers verify it before typing.
        QTest::mouseClick(book->btAdd, Qt::LeftButton);
        QTest::keyClick(book->dbg, Qt::Key_F2);
        return book->dbg->Editor();
    }

    void columnsFollowTheCallersList()
    {
        client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        f->dm->tbClnt.Refresh();
        run(clients(QStringLiteral("ClntID")), [&] {
            // With three columns given, the quick-search menu also has three actions; without
            // ShowUpDown the up and down buttons stay hidden, and so does export.
            QCOMPARE(book->dbg->Columns().Count(), 3);
            QCOMPARE(book->dbg->Columns()[2].FieldName(), QStringLiteral("Eml"));
            QCOMPARE(book->dbg->Columns()[2].Title(), QStringLiteral("EMail"));
            QCOMPARE(book->Search->pmFind->actions().size(), 3);
            QVERIFY(book->Search->lcbFind->isVisible());
            QVERIFY(book->pnlBtn->isVisible());
            QCOMPARE(book->windowTitle(), QStringLiteral("Справочник: <Клиенты>"));
            QVERIFY(!book->btUp->isVisible() && !book->btDown->isVisible() && !book->btExport->isVisible());
        });
    }

    // Columns open to their titles and to what their rows show: a long name and an address
    // whole, a short column as wide as its title.
    void columnsOpenToTheirContent()
    {
        // Both the name and the mail are far wider than their titles, so the width must come from
        // the row content; the phone "1" is narrower than "Тел.", so that column's width must come
        // from its title.
        const QString name = QStringLiteral("ООО «Сервисный центр Северо-Запад»");
        const QString mail = QStringLiteral("service.north-west@example.test");
        client(name, QStringLiteral("1"), mail);
        f->dm->tbClnt.Refresh();
        run(clients(QStringLiteral("ClntID")), [&] {
            const QFontMetrics metrics = book->dbg->fontMetrics();
            QVERIFY(book->dbg->Columns()[0].Width() >= metrics.horizontalAdvance(name));
            QVERIFY(book->dbg->Columns()[1].Width() >= metrics.horizontalAdvance(QStringLiteral("Тел.")));
            QVERIFY(book->dbg->Columns()[2].Width() >= metrics.horizontalAdvance(mail));
        });
    }

    void returnedValue_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("value");
        // Иванов has no e-mail, so OK on his row returns 0 rather than a null QVariant; Cancel
        // returns 0 as well.
        QTest::newRow("OK on a Null result") << "Иванов"
                                             << "ok" << QVariant(0);
        QTest::newRow("OK on a value") << "Петров"
                                       << "ok" << QVariant(QStringLiteral("p@example.org"));
        QTest::newRow("double-click") << "Петров"
                                      << "double-click" << QVariant(QStringLiteral("p@example.org"));
        QTest::newRow("Cancel") << "Петров"
                                << "cancel" << QVariant(0);
    }
    void returnedValue()
    {
        QFETCH(QString, client);
        QFETCH(QString, how);
        // this-> is needed because the QFETCHed QString named client hides the member function.
        const qint64 ivanov = this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        const qint64 petrov = this->client(QStringLiteral("Петров"), QStringLiteral("222"), QStringLiteral("p@example.org"));
        f->dm->tbClnt.Refresh();
        // The result field is Eml, so OK or a double-click on Петров's row returns his address.
        const QVariant value = run(clients(QStringLiteral("Eml")), [&] {
            clickRow(f->dm->tbClnt, QStringLiteral("ClntID"), client == QStringLiteral("Иванов") ? ivanov : petrov);
            if (how == QLatin1String("ok"))
                QTest::mouseClick(book->btOk, Qt::LeftButton);
            else if (how == QLatin1String("cancel"))
                QTest::mouseClick(book->btCancel, Qt::LeftButton);
            else
                QTest::mouseDClick(book->dbg->viewport(), Qt::LeftButton, {},
                                   book->dbg->visualRect(book->dbg->model()->index(f->dm->tbClnt.CurrentRow(), 0)).center());
        });
        QTEST(value, "value");
    }

    void keepingModeClosesNothing()
    {
        this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        f->dm->tbClnt.Refresh();
        // An empty result field hides the OK/Cancel panel; a double-click then leaves the book
        // open, and the value stays 0.
        const QVariant value = run(clients(QString()), [&] {
            QVERIFY(!book->pnlBtn->isVisible());
            QTest::mouseDClick(book->dbg->viewport(), Qt::LeftButton, {},
                               book->dbg->visualRect(book->dbg->model()->index(0, 0)).center());
            QVERIFY(book->isVisible());
        });
        QCOMPARE(value, QVariant(0));
    }

    // The caller's call-back: shown, up, down, a row added, closed; the buttons show with it.
    void actionsInTheirOrder()
    {
        this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        f->dm->tbClnt.Refresh();
        QList<int> actions;
        THdBkShowInfo info = clients(QStringLiteral("ClntID"));
        info.ShowUpDown = true;
        // The call-back receives an action code for each event; the expected list below maps shown
        // to 0, up to 2, down to 3, add to 4 and closed to 1.
        info.OnAction = [&](TfrmHdBk&, int action) { actions << action; };
        run(info, [&] {
            QVERIFY(book->btUp->isVisible() && book->btDown->isVisible());
            QVERIFY(!book->btExport->isVisible());
            QTest::mouseClick(book->btUp, Qt::LeftButton);
            QTest::mouseClick(book->btDown, Qt::LeftButton);
            QTest::mouseClick(book->btAdd, Qt::LeftButton);
            QCOMPARE(f->dm->tbClnt.State(), dsInsert);
            // Cancels the row that btAdd started, so closing the book has no half-typed row to
            // deal with.
            f->dm->tbClnt.Cancel();
        });
        QCOMPARE(actions, (QList<int>{0, 2, 3, 4, 1}));
    }

    void quickSearchOnAChosenColumn()
    {
        this->client(QStringLiteral("Иванов"), QStringLiteral("111-222"), QVariant());
        const qint64 sidorov = this->client(QStringLiteral("Сидоров"), QStringLiteral("555-777"), QVariant());
        f->dm->tbClnt.Refresh();
        run(clients(QStringLiteral("ClntID")), [&] {
            QLabel* label = book->Search->lbFind;
            // Two spaces come before the caption, and the caption of the first column is used by
            // default.
            QCOMPARE(label->accessibleName(), QStringLiteral("Быстрый поиск по  <Наим./ФИО>"));
            // A click near the label's left edge opens the column menu; it is closed and action 1
            // is triggered, which switches the search to the Тел. column and moves focus to the
            // search edit.
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, label->height() / 2));
            QTRY_VERIFY(book->Search->pmFind->isVisible());
            book->Search->pmFind->close();
            book->Search->pmFind->actions().at(1)->trigger();
            QCOMPARE(label->accessibleName(), QStringLiteral("Быстрый поиск по  <Тел.>"));
            QLineEdit* edit = book->Search->lcbFind->Edit();
            QVERIFY(edit->hasFocus());
            // "77" occurs only in Сидоров's 555-777, not in 111-222, so the dataset must land on
            // his row; QTRY allows the search to react after a delay.
            QTest::keyClicks(edit, QStringLiteral("77"));
            QTRY_COMPARE(f->dm->tbClnt.FieldByName(QStringLiteral("ClntID")).AsLargeInt(), sidorov);
        });
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << int(mrYes) << 0;
        QTest::newRow("no") << int(mrNo) << 1;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        f->dm->tbClnt.Refresh();
        // The fixture answers the delete question with this result. Yes leaves no client, No
        // leaves the single one, and the question text is checked either way.
        f->answer = TModalResult(answer);
        run(clients(QStringLiteral("ClntID")), [&] { QTest::mouseClick(book->btDel, Qt::LeftButton); });
        QCOMPARE(f->promptTexts().value(0), QStringLiteral("Удалить запись ?"));
        QTEST(db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Clnt")).toInt(), "left");
    }

    // A 16x16 icon file is stored as it is; another size is refused and the row keeps its icon.
    void iconsOfSixteenPixelsOnly()
    {
        // The label starts without an icon, so a refused 32x32 file must leave the Img column
        // empty.
        const qint64 key = f->insert(QStringLiteral("INSERT INTO Lbl (Nm) VALUES ('Срочно')"));
        f->dm->tbLbl.Refresh();
        const QString big = f->dir.filePath(QStringLiteral("big.ico"));
        const QString small = f->dir.filePath(QStringLiteral("small.ico"));
        QVERIFY(!iconFile(big, 32, Qt::blue).isEmpty());
        const QByteArray smallBytes = iconFile(small, 16, Qt::red);
        QVERIFY(!smallBytes.isEmpty());
        run(labels(), [&] {
            QCOMPARE(book->IconColumnIndex(), 1);
            clickRow(f->dm->tbLbl, QStringLiteral("LblID"), key);
            chooseIconFile(big);
            clickIconButton();
            // Only the size warning may have been shown, and nothing may have been written; the
            // 16x16 file is then accepted, and its exact bytes are checked once the book is
            // closed.
            QCOMPARE(f->promptTexts(), QStringList{"Поддерживаются только иконки размером 16x16 пикселей."});
            QVERIFY(storedIcon(key).isEmpty());
            chooseIconFile(small);
            clickIconButton();
        });
        QCOMPARE(storedIcon(key), smallBytes);
    }

    // Dragged to the front, the icon column still draws its icons and loads new ones.
    void iconColumnMovedToTheFront()
    {
        const QString red = f->dir.filePath(QStringLiteral("red.ico"));
        const QString green = f->dir.filePath(QStringLiteral("green.ico"));
        const QByteArray redBytes = iconFile(red, 16, Qt::red);
        const QByteArray greenBytes = iconFile(green, 16, Qt::green);
        const qint64 key = f->insert(QStringLiteral("INSERT INTO Lbl (Nm, Img) VALUES ('Срочно', :pImg)"),
                                     {{QStringLiteral("pImg"), StreamToBlobField(redBytes)}});
        f->dm->tbLbl.Refresh();
        run(labels(), [&] {
            // Moving the header section changes only the visual order. The book must report the
            // icon column at 0 and list Nm second, so Columns follows what the user sees.
            book->dbg->horizontalHeader()->moveSection(1, 0);  // as the user drags its title
            QCOMPARE(book->IconColumnIndex(), 0);
            QCOMPARE(book->dbg->Columns()[1].FieldName(), QStringLiteral("Nm"));
            const QRect cell = book->dbg->visualRect(book->dbg->model()->index(0, 0));
            const QImage shown = book->dbg->viewport()->grab().toImage();
            // A point 5 px inside the cell falls within the 16x16 icon, so its pixel must be the
            // stored icon's red.
            QCOMPARE(shown.pixelColor(cell.left() + 5, cell.top() + 5), QColor(Qt::red));
            clickRow(f->dm->tbLbl, QStringLiteral("LblID"), key);
            chooseIconFile(green);
            clickIconButton();
        });
        QCOMPARE(storedIcon(key), greenBytes);
    }

    // The window and its columns come back as they were left; no size is kept for the grid.
    void layoutKeptInItsSection()
    {
        this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        f->dm->tbClnt.Refresh();
        run(clients(QStringLiteral("ClntID")), [&] {
            // Section 1 is the Тел. column. Both this width and the window size are written to the
            // CustHB section when the book closes.
            book->dbg->horizontalHeader()->resizeSection(1, 140);
            book->resize(700, 450);
        });
        for (const char* key : {"frm-PsX", "frm-SzX", "frm-ScrX", "dbg-ScrX", "dbg-dbgcol-Tel-wdth", "dbg-dbgcol-Nm-idx"})
            QVERIFY2(LocalSettings().valueExists(QStringLiteral("CustHB"), QLatin1String(key)), key);
        // The grid's own size must not be written among the kept keys.
        QVERIFY(!LocalSettings().valueExists(QStringLiteral("CustHB"), QStringLiteral("dbg-SzX")));
        // A second showing of the same section must bring back the saved column width and window
        // size.
        run(clients(QStringLiteral("ClntID")), [&] {
            QCOMPARE(book->dbg->Columns()[1].Width(), 140);
            QCOMPARE(book->size(), QSize(700, 450));
        });
    }

    // A second book opened over the first (an item's value list over the items): each keeps its
    // own dataset, columns and result.
    void aSecondBookOverTheFirst()
    {
        const qint64 ivanov = this->client(QStringLiteral("Иванов"), QStringLiteral("111"), QVariant());
        const qint64 label = f->insert(QStringLiteral("INSERT INTO Lbl (Nm) VALUES ('Срочно')"));
        f->dm->tbClnt.Refresh();
        f->dm->tbLbl.Refresh();
        QVariant inner;
        const QVariant outer = run(clients(QStringLiteral("ClntID")), [&] {
            clickRow(f->dm->tbClnt, QStringLiteral("ClntID"), ivanov);
            // The second book lives on this lambda's stack and is shown while the first is still
            // open. run with &second drives it, and its OK returns the only label's LblID.
            TfrmHdBk second;
            inner = run(
                labels(),
                [&] {
                    QCOMPARE(second.dbg->Columns().Count(), 2);
                    QTest::mouseClick(second.btOk, Qt::LeftButton);
                },
                &second);
            // After the inner book closes, the outer one must still have its three client columns
            // on tbClnt, and its OK must return Иванов's key.
            QCOMPARE(book->dbg->Columns().Count(), 3);
            QCOMPARE(book->dbg->DataSet(), static_cast<TDataSet*>(&f->dm->tbClnt));
            QTest::mouseClick(book->btOk, Qt::LeftButton);
        });
        QCOMPARE(inner.toLongLong(), label);
        QCOMPARE(outer.toLongLong(), ivanov);
    }

    // A client typed into the clients book is stored, its black-list mark No.
    void aClientAddedInTheBookIsStored()
    {
        run(clients(QStringLiteral("ClntID")), [&] {
            QWidget* editor = addRow();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Новиков"));
            // Return posts the typed row; Cancel then closes the book. No prompt may appear, and
            // the row must be in the table with BLst 0, which only the book could have set.
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!book->dbg->EditorMode());
            QTest::mouseClick(book->btCancel, Qt::LeftButton);
        });
        QCOMPARE(f->promptTexts(), QStringList());
        QCOMPARE(db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Clnt WHERE Nm = 'Новиков' AND BLst = 0")).toInt(), 1);
    }

    // A client typed in while another copy holds the file is not lost, whether the book is closed
    // or the row stored with Enter: the failure is told in the user's words (no table's name, no
    // engine's words), and the book stays open with the row as typed in its grid; once the file
    // is free the close stores it.
    void aRowTheBusyFileCannotTakeStaysAsTyped_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("the book closed") << false;
        QTest::newRow("the row stored with Enter") << true;
    }
    void aRowTheBusyFileCannotTakeStaysAsTyped()
    {
        QFETCH(bool, byEnter);
        // A second connection to the same database file. BEGIN IMMEDIATE on it takes the write
        // lock, so the book's insert fails. The 100 ms busy timeout on the book's own connection
        // makes that failure come quickly.
        db::Database other;
        other.open(DatabasePath, DatabaseKey(AppDir));
        sqlite3_busy_timeout(f->dm->DB.handle(), 100);
        // Set only at the end of the steps; a QVERIFY failing inside the lambda returns from the
        // lambda alone, so this flag shows every step ran.
        bool checked = false;
        run(clients(QStringLiteral("ClntID")), [&] {
            TDataSet& clients = f->dm->tbClnt;
            // If a check fails midway, this releases the other connection's lock and cancels the
            // unposted row, so the book can close and run can return.
            auto leave = qScopeGuard([&] {
                if (other.inTransaction())
                    other.exec(QStringLiteral("ROLLBACK"));
                if (clients.State() != dsBrowse)
                    clients.Cancel();
            });
            QWidget* editor = addRow();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Новиков"));
            other.exec(QStringLiteral("BEGIN IMMEDIATE"));
            // Prompts are cleared after typing, so only the message caused by the locked file is
            // compared.
            f->prompts.clear();
            if (byEnter) {
                QTest::keyClick(editor, Qt::Key_Return);
                QApplication::processEvents();
            } else {
                book->close();
            }
            QVERIFY(book->isVisible());
            // The message is two resource strings joined by a carriage return; the book stays
            // open, in insert mode, with the typed name in both the dataset and the grid cell.
            QCOMPARE(f->promptTexts(), QStringList{frm_dm::rs046.text() + QLatin1Char('\r') + frm_dm::rs901.text()});
            QCOMPARE(clients.State(), dsInsert);
            QCOMPARE(clients.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("Новиков"));
            const QModelIndex row = book->dbg->model()->index(clients.CurrentRow(), 0);
            QCOMPARE(book->dbg->model()->data(row).toString(), QStringLiteral("Новиков"));
            // Once the lock is committed, closing must store the row without any prompt and really
            // close the book.
            other.exec(QStringLiteral("COMMIT"));
            f->prompts.clear();
            book->close();
            QVERIFY(!book->isVisible());
            QCOMPARE(f->promptTexts(), QStringList());
            checked = true;
        });
        QVERIFY(checked);
        QCOMPARE(db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Clnt WHERE Nm = 'Новиков'")).toInt(), 1);
    }

    // Tab posts the cell to the row and moves to the next column (Shift+Tab back): "шт", Tab,
    // "796" fills the name and the code.
    void tabMovesToTheNextColumn()
    {
        run(units(), [&] {
            QWidget* editor = addRow();
            QVERIFY(editor);
            // The new row's editor starts on Nm. Tab posts "шт" to the row and moves to Code;
            // Shift+Tab posts "796" and moves back, so both fields hold their values before Return
            // stores the row.
            QCOMPARE(book->dbg->SelectedField()->FieldName(), QStringLiteral("Nm"));
            BookFixture::TypeText(editor, QStringLiteral("шт"));
            QTest::keyClick(editor, Qt::Key_Tab);
            QCOMPARE(book->dbg->SelectedField()->FieldName(), QStringLiteral("Code"));
            editor = book->dbg->Editor();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("796"));
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(book->dbg->SelectedField()->FieldName(), QStringLiteral("Nm"));
            QCOMPARE(f->dm->tbUnt.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("шт"));
            QCOMPARE(f->dm->tbUnt.FieldByName(QStringLiteral("Code")).AsString(), QStringLiteral("796"));
            QTest::keyClick(book->dbg->Editor(), Qt::Key_Return);
            // QTRY allows the post after Return to finish before the state is checked.
            QTRY_COMPARE(f->dm->tbUnt.State(), dsBrowse);
        });
        QCOMPARE(db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Unt WHERE Nm = 'шт' AND Code = '796'")).toInt(), 1);
    }

    // A one-column book, used where Tab at the last column has to store the row and start a new
    // one.
    THdBkShowInfo deviceTypes()
    {
        THdBkShowInfo info = DefaultHdBkShowInfo;
        info.DataSet = &f->dm->tbDvcTp;
        info.Cols = QStringList{"DvcTpNm"};
        info.Captions = QStringList{"Тип"};
        info.KeyField = QStringLiteral("DvcTpID");
        info.Ini = &LocalSettings();
        info.Section = QStringLiteral("DvcTpHB");
        return info;
    }

    // Tab in the last column of the last row stores the row and starts the next one: in the
    // one-column book of device types "Телефон", Tab, "Ноутбук" gives two types.
    void tabPastTheLastColumnStartsTheNextRow_data()
    {
        // For Unt, four cells give two rows, because a Tab past Code stores the row and a Tab
        // between Nm and Code does not.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("cells");  // typed in their order, Tab between them
        QTest::addColumn<QStringList>("stored");  // the rows stored, their cells joined by "|"
        QTest::newRow("one column") << QStringLiteral("DvcTp") << QStringList{"Телефон", "Ноутбук"}
                                    << QStringList{"Телефон", "Ноутбук"};
        QTest::newRow("one column, three rows") << QStringLiteral("DvcTp") << QStringList{"Телефон", "Ноутбук", "Планшет"}
                                                << QStringList{"Телефон", "Ноутбук", "Планшет"};
        QTest::newRow("two columns") << QStringLiteral("Unt") << QStringList{"шт", "796", "кг", "166"}
                                     << QStringList{"шт|796", "кг|166"};
    }
    void tabPastTheLastColumnStartsTheNextRow()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, stored);
        const bool types = table == QLatin1String("DvcTp");
        // Each row is read as one string in key order; for Unt, name and code are joined with "|"
        // to match the data column.
        const QString rowsSql = types ? QStringLiteral("SELECT DvcTpNm FROM DvcTp ORDER BY DvcTpID")
                                      : QStringLiteral("SELECT Nm || '|' || Code FROM Unt ORDER BY UntID");
        auto storedRows = [&] {
            QStringList rows;
            db::Statement query(f->dm->DB, rowsSql);
            while (query.step())
                rows << query.value(0).toString();
            return rows;
        };
        // Rows that existed before are captured, so the check needs only the new rows appended
        // after them.
        const QStringList before = storedRows();
        TDataSet& ds = types ? f->dm->tbDvcTp : f->dm->tbUnt;
        run(types ? deviceTypes() : units(), [&] {
            QWidget* editor = addRow();
            QVERIFY(editor);
            for (int i = 0; i < cells.size(); ++i) {
                // The editor is looked up again on each pass, since a Tab may close the old one
                // and open another on the next cell or row; the last cell ends with Return instead
                // of Tab.
                editor = book->dbg->Editor();
                QVERIFY2(editor, qPrintable(QStringLiteral("no editor for \"%1\"").arg(cells[i])));
                BookFixture::TypeText(editor, cells[i]);
                QTest::keyClick(editor, i + 1 < cells.size() ? Qt::Key_Tab : Qt::Key_Return);
            }
            QTRY_COMPARE(ds.State(), dsBrowse);
        });
        QCOMPARE(f->promptTexts(), QStringList());
        QCOMPARE(storedRows(), before + stored);
    }

    // Tab on the grid itself (no cell editor open) at the last cell: a stored row is followed by
    // a new one; on an untouched new row the focus goes on to the next control.
    void tabOnTheGridAtTheLastCell()
    {
        run(deviceTypes(), [&] {
            TDataSet& ds = *book->dbg->DataSet();
            QWidget* editor = addRow();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Телефон"));
            // Return stores "Телефон". With the focus on the grid itself, Tab at the last cell
            // must start a new row and keep the grid focused on that row.
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(ds.State(), dsBrowse);
            book->dbg->setFocus();
            QTRY_VERIFY(book->dbg->hasFocus());
            QTest::keyClick(book->dbg, Qt::Key_Tab);
            QCOMPARE(ds.State(), dsInsert);
            QVERIFY(book->dbg->hasFocus());
            QCOMPARE(book->dbg->currentIndex().row(), ds.CurrentRow());
            // On the new row nobody typed into there is nothing more to add: the focus goes on,
            // and the empty row with it.
            QTest::keyClick(book->dbg, Qt::Key_Tab);
            QTRY_VERIFY(!book->dbg->hasFocus());
            QTRY_COMPARE(ds.State(), dsBrowse);
        });
        QCOMPARE(f->promptTexts(), QStringList());
    }

    // A row that lacks a value its table requires is not stored: the book says which column to
    // fill in and stays open with the row as typed, also when the user closes it.
    void aRowWithoutARequiredValueStaysAsTyped()
    {
        // A table whose Code is NOT NULL, opened as its own THZTable and shown with the units
        // layout, so the missing column is named by its caption "Код".
        f->exec("CREATE TABLE Prt (PrtID INTEGER PRIMARY KEY AUTOINCREMENT, Nm TEXT(255) COLLATE UNOCASE, "
                "Code TEXT(255) COLLATE UNOCASE NOT NULL)");
        THZTable parts(&f->dm->DB, QStringLiteral("Prt"), QStringLiteral("tbPrt"));
        parts.Open();
        THdBkShowInfo info = units();
        info.DataSet = &parts;
        info.KeyField = QStringLiteral("PrtID");
        run(info, [&] {
            // A step that fails leaves no refused row behind to keep the book open.
            auto leave = qScopeGuard([&] { parts.Cancel(); });
            QWidget* editor = addRow();
            QVERIFY(editor);
            BookFixture::TypeText(editor, QStringLiteral("Винт"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!book->dbg->EditorMode());
            QCOMPARE(f->promptTexts(), QStringList{"Заполните поле <Код>."});
            f->prompts.clear();
            // Closing the book through reject repeats the required-field message, keeps it open,
            // and leaves the row in insert mode with "Винт" typed.
            book->reject();
            QVERIFY(book->isVisible());
            QCOMPARE(f->promptTexts(), QStringList{"Заполните поле <Код>."});
            QCOMPARE(parts.State(), dsInsert);
            QCOMPARE(parts.FieldByName(QStringLiteral("Nm")).AsString(), QStringLiteral("Винт"));
            // Tab moves from Nm to Code and F2 opens the editor; typing M3 and pressing Return
            // then stores the row.
            QTest::keyClick(book->dbg, Qt::Key_Tab);
            QTest::keyClick(book->dbg, Qt::Key_F2);
            BookFixture::TypeText(book->dbg->Editor(), QStringLiteral("M3"));
            QTest::keyClick(book->dbg->Editor(), Qt::Key_Return);
            QTRY_COMPARE(parts.State(), dsBrowse);
        });
        QCOMPARE(db::scalar(f->dm->DB, QStringLiteral("SELECT Count(*) FROM Prt WHERE Nm = 'Винт' AND Code = 'M3'")).toInt(), 1);
    }

    // The quick search takes Ё as Е and ignores case: "петр" finds "Пётр".
    void quickSearchTakesYoAsYe()
    {
        // Neither client has a phone or a mail. Only the second name contains "Пётр", so "петр"
        // must bring the dataset to that row.
        this->client(QStringLiteral("Иванов Иван"), QVariant(), QVariant());
        const qint64 peter = this->client(QStringLiteral("Сидоров Пётр"), QVariant(), QVariant());
        f->dm->tbClnt.Refresh();
        run(clients(QStringLiteral("ClntID")), [&] {
            QLineEdit* edit = book->Search->lcbFind->Edit();
            edit->setFocus();
            BookFixture::TypeText(edit, QStringLiteral("петр"));
            QTRY_COMPARE(f->dm->tbClnt.FieldByName(QStringLiteral("ClntID")).AsLargeInt(), peter);
        });
    }
};

// QTEST_MAIN creates the application object and runs the test slots. The moc include is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestHdBk)
#include "tst_hdbk.moc"
