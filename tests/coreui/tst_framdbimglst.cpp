// The picture list frame driven as a user drives it: files added through its open dialog, items
// renamed, deleted, saved and opened, thumbnails built by its worker while folders change.
#include "filedialogs.h"
#include "picturesamples.h"
#include "widgetwait.h"

#include "core/shellopen.h"
#include "coreui/pictures/fram_dbimglst.h"
#include "coreui/pictures/picturefiles.h"
#include "platform/clock.h"
#include "platform/dataset/inputquery.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Drives the frame through its own buttons and mouse clicks against a temporary folder tree. Each
// test gets a fresh frame opened on a picture folder that does not exist yet, and a fixed clock,
// so added files get names the tests can spell out in full.
class TestFramDBImgLst : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Sample inputs live under "source/" in the temporary directory. They are written once in
    // initTestCase and never removed, so every test can reuse them.
    QString source(const QString& name) const { return m_dir.filePath(QStringLiteral("source/") + name); }
    // The trailing slash lets callers append a file name by plain concatenation. init removes the
    // whole "Files" tree, so this folder only appears once something is stored in it.
    QString pictures() const { return m_dir.filePath(QStringLiteral("Files/Prt/7/")); }

    // Created in init and destroyed in cleanup, so no selection, folder or running worker carries
    // over from one test to the next.
    std::unique_ptr<TframDBImgLst> frame;

    // Reopens the frame on folder in the order the tests rely on. The frame is disabled for the
    // whole swap, and the thumbnail worker is stopped before the list and source are cleared. The
    // worker is only restarted after the list has been refilled from the new folder.
    void open(const QString& folder)
    {
        frame->SetEnabledState(false);
        frame->StopThumbs();
        frame->ClearList();
        frame->ClearSource();
        frame->SetFolder(folder);
        frame->FillList();
        frame->StartThumbs();
        frame->SetEnabledState(true);
    }
    // QTRY_VERIFY keeps the event loop running until the worker reports idle, failing after the
    // macro's timeout. Tests call this after any action that may start thumbnails, so their checks
    // see the finished list.
    void waitThumbs() { QTRY_VERIFY(!frame->ThumbsRunning()); }
    // The dialog answer has to be registered before the click, because the click is what brings up
    // the dialog identified as "opd".
    void addFiles(const QStringList& files)
    {
        AnswerFileDialog(QStringLiteral("opd"), files);
        QTest::mouseClick(frame->btAdd, Qt::LeftButton);
        waitThumbs();
    }
    void select(const QString& caption)
    {
        // Exactly one item must carry the caption. No match or a duplicate fails, with the caption
        // as the message.
        const QList<QListWidgetItem*> found = frame->lv->findItems(caption, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(caption));
        const QRect rect = frame->lv->visualItemRect(found.constFirst());
        // Clicks the centre of the item's rectangle in viewport coordinates, as a user would, so
        // the frame's own selection handling runs. The next line checks that the click really
        // selected it.
        QTest::mouseClick(frame->lv->viewport(), Qt::LeftButton, {}, rect.center());
        QVERIFY(found.constFirst()->isSelected());
    }
    QStringList captions() const
    {
        QStringList texts;
        for (int i = 0; i < frame->lv->count(); ++i)
            texts << frame->lv->item(i)->text();
        return texts;
    }
    // Hidden files are included and the result is sorted by name. Comparisons against expected
    // lists are therefore order-stable and also catch hidden leftovers.
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // source(QString()) yields the source folder's own path, so this creates it.
        QDir().mkpath(source(QString()));
        WritePicture(source(QStringLiteral("a.png")), SamplePicture(40, 30), "PNG");
        WritePicture(source(QStringLiteral("b.jpg")), SamplePicture(30, 40, Qt::blue), "JPG");
        WritePicture(source(QStringLiteral("c.bmp")), SamplePicture(20, 20, Qt::green), "BMP");
        // Bytes that are no image at all, under a .png name. The first test adds this file in its
        // second batch and expects it to produce no stored file.
        WriteBytes(source(QStringLiteral("broken.png")), QByteArray("not a picture at all"));
    }
    void init()
    {
        // Removing the whole tree means each test starts with no picture folder and no stray
        // siblings under "Files/Prt".
        QDir(m_dir.filePath(QStringLiteral("Files"))).removeRecursively();
        // With the clock fixed, every file added during a test is named from the same instant plus
        // a four-digit counter in brackets.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 2), QTime(10, 15, 30)));
        frame = std::make_unique<TframDBImgLst>();
        frame->resize(500, 300);
        // The frame is shown before it is opened so that item rectangles and mouse clicks work on
        // real geometry.
        QVERIFY(ShowAndWait(frame.get()));
        open(pictures());
    }
    void cleanup()
    {
        frame.reset();
        // A null date-time and an empty opener undo what init and the individual tests installed.
        SetCurrentDateTimeForTests(QDateTime());
        SetShellOpener({});
    }

    void addingNamesTheBatchAndStoresJpegOnly()
    {
        QVERIFY(!QFileInfo::exists(pictures()));
        // The sources are png, jpg and bmp, and all three are stored as .jpg files numbered (0001)
        // to (0003) in the order given.
        addFiles({source(QStringLiteral("a.png")), source(QStringLiteral("b.jpg")), source(QStringLiteral("c.bmp"))});
        const QStringList first = {QStringLiteral("2025-03-02 10-15-30 (0001).jpg"),
                                   QStringLiteral("2025-03-02 10-15-30 (0002).jpg"),
                                   QStringLiteral("2025-03-02 10-15-30 (0003).jpg")};
        QCOMPARE(filesIn(pictures()), first);
        const QByteArray fromPng = ReadBytes(pictures() + first.at(0));
        // The png's copy must be a plain JPEG that keeps the source's 40×30 size.
        QVERIFY(IsPlainJpeg(fromPng));
        QCOMPARE(QImage::fromData(fromPng).size(), QSize(40, 30));
        QCOMPARE(captions(),
                 QStringList({QStringLiteral("2025-03-02 10-15-30 (0001)"), QStringLiteral("2025-03-02 10-15-30 (0002)"),
                              QStringLiteral("2025-03-02 10-15-30 (0003)")}));

        // A second batch in the same second takes the next free positions and replaces nothing.
        addFiles({source(QStringLiteral("c.bmp")), source(QStringLiteral("broken.png")), source(QStringLiteral("b.jpg"))});
        // Five files, not six: broken.png left no file behind. c.bmp took (0004) and b.jpg took
        // (0005), in the order given, as their 20×20 and 30×40 sizes below confirm.
        QCOMPARE(filesIn(pictures()), first + QStringList({QStringLiteral("2025-03-02 10-15-30 (0004).jpg"),
                                                           QStringLiteral("2025-03-02 10-15-30 (0005).jpg")}));
        // The first file's bytes are unchanged, so the second batch overwrote nothing.
        QCOMPARE(ReadBytes(pictures() + first.at(0)), fromPng);
        QCOMPARE(QImage::fromData(ReadBytes(pictures() + QStringLiteral("2025-03-02 10-15-30 (0004).jpg"))).size(),
                 QSize(20, 20));
        QCOMPARE(QImage::fromData(ReadBytes(pictures() + QStringLiteral("2025-03-02 10-15-30 (0005).jpg"))).size(),
                 QSize(30, 40));
    }

    // count pictures are added, and folderStays says whether the picture folder must survive
    // deleting the first of them.
    void deletingTheOnlyPictureRemovesTheFolder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("folderStays");
        QTest::newRow("only one") << 1 << false;
        QTest::newRow("one of two") << 2 << true;
    }
    void deletingTheOnlyPictureRemovesTheFolder()
    {
        QFETCH(int, count);
        QFETCH(bool, folderStays);
        QStringList files = {source(QStringLiteral("a.png")), source(QStringLiteral("b.jpg"))};
        // mid(0, count) takes the first one or both sources.
        addFiles(files.mid(0, count));
        select(QStringLiteral("2025-03-02 10-15-30 (0001)"));
        // Every confirmation is answered with mrNo and recorded, so the test can check both how
        // many prompts there were and their exact text.
        ScopedPromptAnswerer answers(mrNo);
        QTest::mouseClick(frame->btDel, Qt::LeftButton);
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Удалить изображение <2025-03-02 10-15-30 (0001)>?"));
        QCOMPARE(filesIn(pictures()).size(), count);  // No keeps it

        // The same answerer now says mrYes, and the item is selected again before the second
        // delete.
        answers.setAnswer(mrYes);
        select(QStringLiteral("2025-03-02 10-15-30 (0001)"));
        QTest::mouseClick(frame->btDel, Qt::LeftButton);
        waitThumbs();
        // Worked case: with count 1 the only picture goes, the folder goes with it and the list
        // holds 0 items. With count 2 the folder stays with one picture and the list holds 1 item.
        QCOMPARE(QFileInfo::exists(pictures()), folderStays);
        QCOMPARE(frame->lv->count(), count - 1);
        QVERIFY(!QFileInfo::exists(pictures() + QStringLiteral("2025-03-02 10-15-30 (0001).jpg")));
    }

    void renaming_data()
    {
        // answer is the typed name and message is the expected error prompt, empty when the rename
        // should succeed. files is the expected listing of the picture folder afterwards.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        const QString one = QStringLiteral("2025-03-02 10-15-30 (0001).jpg");
        const QString two = QStringLiteral("2025-03-02 10-15-30 (0002).jpg");
        // Only a successful rename changes the listing: (0001).jpg becomes кот.jpg, and the
        // extension is added back by the frame.
        QTest::newRow("new name") << QStringLiteral("кот") << QString() << QStringList({two, QStringLiteral("кот.jpg")});
        // A name that already belongs to another picture is refused with a prompt, and both files
        // stay as they were.
        QTest::newRow("taken name") << QStringLiteral("2025-03-02 10-15-30 (0002)")
                                    << QStringLiteral("Файл <2025-03-02 10-15-30 (0002)> уже существует.")
                                    << QStringList({one, two});
        // Names with a parent-folder step, a sub-folder or a tab expect the same "cannot create"
        // prompt, with nothing moved.
        QTest::newRow("parent folder") << QStringLiteral("../x") << QStringLiteral("Не удалось создать файл <../x>.")
                                       << QStringList({one, two});
        QTest::newRow("sub-folder") << QStringLiteral("a/b") << QStringLiteral("Не удалось создать файл <a/b>.")
                                    << QStringList({one, two});
        QTest::newRow("control character") << QStringLiteral("a\tb") << QStringLiteral("Не удалось создать файл <a\tb>.")
                                           << QStringList({one, two});
    }
    void renaming()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        addFiles({source(QStringLiteral("a.png")), source(QStringLiteral("b.jpg"))});
        const QByteArray first = ReadBytes(pictures() + QStringLiteral("2025-03-02 10-15-30 (0001).jpg"));
        select(QStringLiteral("2025-03-02 10-15-30 (0001)"));
        // mrOk closes any error prompt, and the input answerer supplies the typed name in place of
        // the user.
        ScopedPromptAnswerer answers(mrOk);
        ScopedInputAnswerer typed(answer);
        QTest::mouseClick(frame->btRen, Qt::LeftButton);
        waitThumbs();
        QCOMPARE(typed.asked().size(), 1);
        // The proposed name is the current caption, without the extension.
        QCOMPARE(typed.asked().constFirst().proposed, QStringLiteral("2025-03-02 10-15-30 (0001)"));
        QCOMPARE(typed.asked().constFirst().prompt.caption, QStringLiteral("Переименовать..."));
        QCOMPARE(answers.prompts().size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(answers.prompts().constFirst().text, message);
        QCOMPARE(filesIn(pictures()), files);
        // "Files/Prt" must stay free of files, which shows that a name like "../x" did not put the
        // picture one level up.
        QCOMPARE(filesIn(m_dir.filePath(QStringLiteral("Files/Prt"))), QStringList());
        if (message.isEmpty())
            QCOMPARE(ReadBytes(pictures() + QStringLiteral("кот.jpg")), first);
    }

    void thumbnailIsCentredOnWhite()
    {
        QDir().mkpath(pictures());
        // A 2:1 source is fitted into a 64×64 square as 64×32. That leaves (64 − 32) / 2 = 16 rows
        // of white on each side.
        WritePicture(pictures() + QStringLiteral("wide.jpg"), SamplePicture(200, 100, Qt::black), "JPG");
        open(pictures());
        waitThumbs();
        QCOMPARE(frame->lv->count(), 1);
        // The item's image index points into ImgLst(). It must be above 0, since index 0 is what
        // an undecodable file keeps in the next test.
        const int index = frame->lv->item(0)->data(TframDBImgLst::ImageIndexRole).toInt();
        QVERIFY(index > 0);
        const QImage thumb = frame->ImgLst().at(index);
        QCOMPARE(thumb.size(), QSize(64, 64));
        // 64 × 32 from row 16 to row 47; white above and below it.
        QCOMPARE(QColor(thumb.pixel(32, 15)), QColor(Qt::white));
        // The black checks use a threshold rather than an exact colour, since the source went
        // through JPEG. The white margins are compared exactly.
        QVERIFY(qGray(thumb.pixel(32, 16)) < 40);
        QVERIFY(qGray(thumb.pixel(0, 32)) < 40);
        QVERIFY(qGray(thumb.pixel(63, 47)) < 40);
        QCOMPARE(QColor(thumb.pixel(32, 48)), QColor(Qt::white));
    }

    void aDamagedFileKeepsOnlyItsOwnPlaceholder()
    {
        QDir().mkpath(pictures());
        WritePicture(pictures() + QStringLiteral("1.jpg"), SamplePicture(30, 20), "JPG");
        // A file with a .jpg name whose content does not decode as a picture.
        WriteBytes(pictures() + QStringLiteral("2.jpg"), QByteArray("\xFF\xD8 damaged", 10));
        WritePicture(pictures() + QStringLiteral("3.jpg"), SamplePicture(20, 30), "JPG");
        open(pictures());
        waitThumbs();
        // Captions drop the extension and follow the files' name order.
        QCOMPARE(captions(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QVERIFY(frame->lv->item(0)->data(TframDBImgLst::ImageIndexRole).toInt() > 0);
        // The damaged item keeps index 0, while the pictures on both sides of it still get real
        // thumbnails.
        QCOMPARE(frame->lv->item(1)->data(TframDBImgLst::ImageIndexRole).toInt(), 0);
        QVERIFY(frame->lv->item(2)->data(TframDBImgLst::ImageIndexRole).toInt() > 0);
    }

    void aFolderWithoutPicturesGivesAnEmptyList()
    {
        QDir().mkpath(pictures());
        // The folder exists but holds only a non-picture file, so the list must stay empty.
        WriteBytes(pictures() + QStringLiteral("notes.txt"), "text");
        open(pictures());
        waitThumbs();
        QCOMPARE(frame->lv->count(), 0);
        // A folder that does not exist also opens to an empty list.
        open(m_dir.filePath(QStringLiteral("Files/Prt/missing/")));
        QCOMPARE(frame->lv->count(), 0);
    }

    void switchingFoldersWhileThumbnailsAreBuilt()
    {
        const QString many = m_dir.filePath(QStringLiteral("Files/Prt/many/"));
        const QString few = m_dir.filePath(QStringLiteral("Files/Prt/few/"));
        QDir().mkpath(many);
        QDir().mkpath(few);
        // Two hundred 320×240 pictures give the worker a long queue, so a switch can land while it
        // is still busy. Red i stays within 0..199.
        for (int i = 0; i < 200; ++i)
            WritePicture(many + QString::number(i) + QStringLiteral(".jpg"), SamplePicture(320, 240, QColor(i, 0, 0)), "JPG");
        WritePicture(few + QStringLiteral("one.jpg"), SamplePicture(10, 10), "JPG");
        // Even rounds open "many" and odd rounds open "few", so round 99 leaves "few" showing.
        for (int round = 0; round < 100; ++round) {
            const QString folder = round % 2 ? few : many;
            frame->StopThumbs();
            // StopThumbs must have the worker idle by the time it returns, and this is checked in
            // every round.
            QVERIFY(!frame->ThumbsRunning());
            frame->ClearList();
            frame->SetFolder(folder);
            frame->FillList();
            frame->StartThumbs();
            // One pass of events between rounds gives any late delivery from the worker a chance
            // to arrive while the list shows the other folder.
            QCoreApplication::processEvents();
        }
        waitThumbs();
        // The last folder shown (the one picture) has its thumbnail, and no late thumbnail of
        // the 200 pictures reached its list.
        QCOMPARE(frame->lv->count(), 1);
        // Two entries: index 0 plus the one thumbnail at index 1. A late thumbnail from the 200
        // pictures would have made the list longer.
        QCOMPARE(frame->ImgLst().size(), 2);
        QCOMPARE(frame->lv->item(0)->data(TframDBImgLst::ImageIndexRole).toInt(), 1);
    }

    void openingAndSavingAPicture()
    {
        addFiles({source(QStringLiteral("a.png"))});
        QList<QUrl> opened;
        // The opener records each URL and reports success, so no real program is launched.
        SetShellOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        const QListWidgetItem* item = frame->lv->item(0);
        const QPoint at = frame->lv->visualItemRect(item).center();
        // A single click before the double click. Exactly one URL must be opened: the stored
        // picture as a local file.
        QTest::mouseClick(frame->lv->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(frame->lv->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(pictures() + QStringLiteral("2025-03-02 10-15-30 (0001).jpg"))}));

        select(QStringLiteral("2025-03-02 10-15-30 (0001)"));
        const QString copy = m_dir.filePath(QStringLiteral("copy.jpg"));
        // The save dialog "svd" is answered with the copy's path, and the saved copy must match
        // the stored picture byte for byte.
        AnswerFileDialog(QStringLiteral("svd"), {copy});
        QTest::mouseClick(frame->btSaveImg, Qt::LeftButton);
        waitThumbs();
        QCOMPARE(ReadBytes(copy), ReadBytes(pictures() + QStringLiteral("2025-03-02 10-15-30 (0001).jpg")));
    }

    void buttonsFollowTheSelection()
    {
        addFiles({source(QStringLiteral("a.png"))});
        // Clearing the selection directly must still disable delete and rename.
        frame->lv->clearSelection();
        QVERIFY(!frame->btDel->isEnabled());
        QVERIFY(!frame->btRen->isEnabled());
        select(QStringLiteral("2025-03-02 10-15-30 (0001)"));
        QVERIFY(frame->btDel->isEnabled());
        QVERIFY(frame->btSaveImg->isEnabled());
        // Disabling the frame overrides the selection: delete goes off although an item is
        // selected, and so does add.
        frame->SetEnabledState(false);
        QVERIFY(!frame->btDel->isEnabled());
        QVERIFY(!frame->btAdd->isEnabled());
    }

    void dirIsEmpty_data()
    {
        // Content ending in '/' is created as a sub-folder, any other content as a file, and an
        // empty string leaves the directory empty.
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("a file") << QStringLiteral("a.jpg") << false;
        // A hidden file alone still counts as content.
        QTest::newRow("a hidden file") << QStringLiteral(".hidden") << false;
        QTest::newRow("a sub-folder") << QStringLiteral("sub/") << false;
    }
    void dirIsEmpty()
    {
        QFETCH(QString, content);
        QFETCH(bool, empty);
        QTemporaryDir dir;
        if (content.endsWith(QLatin1Char('/')))
            QDir(dir.path()).mkdir(content);
        else if (!content.isEmpty())
            WriteBytes(dir.filePath(content), "x");
        QCOMPARE(DirIsEmpty(dir.path()), empty);
        // A path that does not exist is reported as not empty.
        QVERIFY(!DirIsEmpty(dir.filePath(QStringLiteral("missing"))));
    }
};

QTEST_MAIN(TestFramDBImgLst)
#include "tst_framdbimglst.moc"
