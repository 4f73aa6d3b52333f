// The goods photo page as the staff use it: goods chosen by name show the pictures of their
// folder, nothing chosen leaves the pictures locked, leaving the page lets them go, and goods
// created in the goods tree book opened from the page are chosen and shown at once.
#include "insertrow.h"
#include "mainwindowfixture.h"

#include "controls/wudlorxdbgrid.h"
#include "core/dm/warehouse.h"
#include "core/gunit.h"
#include "core/valuehelpers.h"
#include "coreui/bookrequest.h"
#include "coreui/pictures/fram_dbimglst.h"
#include "mainwindow/foto/goodsphotospage.h"
#include "refbooks/frm_treehb.h"
#include "refbooks/menu/cardbookpicker.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

class TestGoodsPhotosPage : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<QObject> books;
    int cable = 0, screen = 0, folder = 0;

    TfrmMain& w() { return *f->window; }
    TGoodsPhotosPage& page() { return *w().PageOf<TGoodsPhotosPage>(); }
    TframDBImgLst& frame() { return *page().framTMCImgLst; }

    int addGoods(const QString& name, int isFolder)
    {
        return fixture::InsertRow(DM->DB, QStringLiteral("INSERT INTO TMC (UpID, IsFld, TMCNm, Shop) VALUES (0, :pFld, :pNm, 0)"),
                                  {{QStringLiteral("pNm"), name}, {QStringLiteral("pFld"), isFolder}});
    }
    static QString folderOf(int goods) { return PrtDir + QString::number(goods) + QLatin1Char('/'); }
    static void addPicture(int goods, const QString& name)
    {
        QVERIFY(QDir().mkpath(folderOf(goods)));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(folderOf(goods) + name, "JPG"));
    }
    // The goods chosen as a user does: the start of its name typed, Enter.
    void choose(const QString& name)
    {
        QLineEdit* edit = page().lcbTMCFotoTMC->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        fixture::typeText(edit, name);
        QTRY_VERIFY(!page().lcbTMCFotoTMC->SearchPending());
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QStringList captions()
    {
        QStringList texts;
        for (int i = 0; i < frame().lv->count(); ++i)
            texts << frame().lv->item(i)->text();
        texts.sort();
        return texts;
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        books = std::make_unique<QObject>();
        cable = addGoods(QStringLiteral("Кабель"), 0);
        screen = addGoods(QStringLiteral("Экран"), 0);
        folder = addGoods(QStringLiteral("Кабели и шнуры"), 1);
        addPicture(cable, QStringLiteral("перед.jpg"));
        addPicture(cable, QStringLiteral("зад.jpg"));
        DM->tbTMC.Refresh();
        QVERIFY(f->startSession(QStringLiteral("Admin"), fixture::AdminPwd));
    }
    void cleanup()
    {
        delete frmTreeHB.data();
        books.reset();
        f.reset();
    }

    // A goods item chosen by name shows the pictures of its own folder; one without a folder an
    // empty list it can add to. Folders of goods are not offered.
    void chosenGoodsShowItsPictures_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("with pictures") << QStringLiteral("Кабель") << QStringLiteral("cable")
                                       << QStringList{QStringLiteral("зад"), QStringLiteral("перед")};
        QTest::newRow("without a folder") << QStringLiteral("Экран") << QStringLiteral("screen") << QStringList{};
    }
    void chosenGoodsShowItsPictures()
    {
        QFETCH(QString, typed);
        QFETCH(QString, goods);
        QFETCH(QStringList, pictures);
        const int key = goods == QLatin1String("cable") ? cable : screen;
        QVERIFY(w().SelectPage(QStringLiteral("tsTMCFoto")));
        QVERIFY(DMWarehouse->qrTMCFotoLst.Active());
        QVERIFY(!DMWarehouse->qrTMCFotoLst.Locate(QStringLiteral("TMCID"), folder));
        choose(typed);
        QCOMPARE(NvlInt(page().lcbTMCFotoTMC->KeyValue()), key);
        QCOMPARE(frame().Folder(), folderOf(key));
        QTRY_VERIFY(!frame().ThumbsRunning());
        QCOMPARE(captions(), pictures);
        QVERIFY(frame().btAdd->isEnabled());
        QCOMPARE(QFileInfo::exists(folderOf(key)), !pictures.isEmpty());
    }

    // Nothing chosen locks the pictures; leaving the page stops the thumbnails, empties and locks
    // them, and coming back shows the chosen goods again.
    void noGoodsAndLeavingLockThePictures()
    {
        QVERIFY(w().SelectPage(QStringLiteral("tsTMCFoto")));
        QVERIFY(IsNullValue(page().lcbTMCFotoTMC->KeyValue()));
        QVERIFY(!frame().btAdd->isEnabled());
        QCOMPARE(frame().lv->count(), 0);

        choose(QStringLiteral("Кабель"));
        QVERIFY(frame().btAdd->isEnabled());
        QCOMPARE(frame().lv->count(), 2);
        QVERIFY(w().SelectPage(QStringLiteral("tsDvcLst")));
        QVERIFY(!frame().ThumbsRunning());
        QCOMPARE(frame().lv->count(), 0);
        QVERIFY(!frame().btAdd->isEnabled());
        QVERIFY(!DMWarehouse->qrTMCFotoLst.Active());

        QVERIFY(w().SelectPage(QStringLiteral("tsTMCFoto")));
        QCOMPARE(NvlInt(page().lcbTMCFotoTMC->KeyValue()), cable);
        QCOMPARE(frame().lv->count(), 2);
        QVERIFY(frame().btAdd->isEnabled());
    }

    // The tree book opens on the chosen goods; goods created there and chosen with OK are read
    // into the list, chosen and shown; a book closed without a choice changes nothing.
    void goodsCreatedInTheTreeBook_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("created and chosen") << true;
        QTest::newRow("closed without a choice") << false;
    }
    void goodsCreatedInTheTreeBook()
    {
        QFETCH(bool, create);
        Commands().Provide(
            Services::PickFromBook, [](const TCardBookRequest& request) { return PickFromReferenceBook(nullptr, request); },
            books.get());
        frmTreeHB = new TfrmTreeHB(&w());
        QVERIFY(w().SelectPage(QStringLiteral("tsTMCFoto")));
        QVERIFY(page().btTMCFotoHB->isEnabled());
        choose(QStringLiteral("Кабель"));
        bool shown = false;
        whenShown(frmTreeHB, [&] {
            shown = true;
            TfrmTreeHB& book = *frmTreeHB;
            QCOMPARE(NvlInt(DMWarehouse->tbTMC.FieldByName(QStringLiteral("TMCID")).Value()), cable);
            QVERIFY(book.btAdd->isEnabled());
            if (!create)
                return;
            QTest::mouseClick(book.btAdd, Qt::LeftButton);
            QVERIFY(book.dbg->Editor());
            fixture::typeText(book.dbg->Editor(), QStringLiteral("F-1"));
            QTest::keyClick(book.dbg->Editor(), Qt::Key_Tab);
            QVERIFY(book.dbg->Editor());
            fixture::typeText(book.dbg->Editor(), QStringLiteral("Шлейф"));
            QTest::keyClick(book.dbg->Editor(), Qt::Key_Return);
            QTRY_VERIFY(!book.dbg->EditorMode());
            QCOMPARE(DMWarehouse->tbTMC.State(), dsBrowse);
            QTest::mouseClick(book.btOk, Qt::LeftButton);
        });
        QTest::mouseClick(page().btTMCFotoHB, Qt::LeftButton);
        QVERIFY(shown);
        const int created = db::scalar(DM->DB, QStringLiteral("SELECT TMCID FROM TMC WHERE TMCNm = 'Шлейф'")).toInt();
        QCOMPARE(created != 0, create);
        const int expected = create ? created : cable;
        QCOMPARE(NvlInt(page().lcbTMCFotoTMC->KeyValue()), expected);
        QVERIFY(page().lcbTMCFotoTMC->GetText().startsWith(create ? QStringLiteral("Шлейф") : QStringLiteral("Кабель")));
        QCOMPARE(frame().Folder(), folderOf(expected));
        QVERIFY(frame().btAdd->isEnabled());
        QCOMPARE(frame().lv->count(), create ? 0 : 2);
    }
};

QTEST_MAIN(TestGoodsPhotosPage)
#include "tst_goodsphotospage.moc"
