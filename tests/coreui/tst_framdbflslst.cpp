// The file list frame of a repair's attachments, driven as a user drives it: any files added
// (pictures stored as JPEG, the rest copied as they are), renamed keeping their extension,
// deleted, opened, the folder opened, and photos taken through the camera window's call-backs.
#include "filedialogs.h"
#include "filesizelimit.h"
#include "picturesamples.h"
#include "widgetwait.h"

#include "core/shellopen.h"
#include "coreui/pictures/fram_dbflslst.h"
#include "coreui/pictures/webcamhook.h"
#include "platform/clock.h"
#include "platform/dataset/inputquery.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// A camera window that takes one photo of a known picture as soon as it is shown.
class PhotoTakingCamera : public IWebCamWindow {
public:
    // Holds the last value the frame passed to SetOptions, so the camera test can check what the
    // frame asked of the window.
    int options = 0;
    // The name the window uses when no photo-name call-back is set. Otherwise it is the name
    // offered to that call-back, which may replace it.
    QString proposed = QStringLiteral("/proposed.jpg");
    // Kept rather than dropped so the camera test can check that the frame clears both call-backs
    // once the modal window returns.
    FileNameCallBack fileName;
    PhotoTakenCallBack taken;
    // Every path a photo was actually written to, in order. An empty list proves nothing was saved
    // anywhere.
    QStringList saved;
    void SetOptions(int value) override { options = value; }
    void SetVideoFileNameCallBack(FileNameCallBack) override {}
    void SetPhotoFileNameCallBack(FileNameCallBack callBack) override { fileName = std::move(callBack); }
    void SetPhotoTakenCallBack(PhotoTakenCallBack callBack) override { taken = std::move(callBack); }
    // Asks the frame for the photo's name, writes a 32×24 sample as a JPEG at quality 30, records
    // the path and reports it through the taken call-back. If the write fails it returns 2 and
    // skips both the record and the call-back. Otherwise it returns 1.
    int ShowModal() override
    {
        const QString name = fileName ? fileName(proposed) : proposed;
        if (!SamplePicture(32, 24).save(name, "JPG", 30))
            return 2;
        saved << name;
        if (taken)
            taken(name);
        return 1;
    }
};
}  // namespace

// Each test gets a new frame showing the repair folder files(). That folder, and the outside
// folder used by the link cases, are removed beforehand, so every case starts without the folder
// on disk.
class TestFramDBFlsLst : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Recreated in init and destroyed in cleanup, before the global hooks are reset, so no frame
    // outlives the hooks it was built against.
    std::unique_ptr<TframDBFlsLst> frame;
    // The timestamp the frame writes into each added name under the clock fixed in init. Seconds
    // are its finest unit, so the 42 ms set there does not show in it.
    const QString batch = QStringLiteral("2025-03-02 10-15-30");

    // All files the tests add come from this folder under the temporary directory. It is written
    // once in initTestCase and outlives init's cleanup.
    QString source(const QString& name) const { return m_dir.filePath(QStringLiteral("source/") + name); }
    QString rpr() const { return m_dir.filePath(QStringLiteral("Files/Rpr/")); }
    // Ends with a slash so file names can be appended by plain concatenation, as the tests do
    // throughout.
    QString files() const { return rpr() + QStringLiteral("31/"); }

    // Thumbnail work is stopped before the list is cleared and restarted only after the new folder
    // is listed. A thumbnail run therefore never sees a list that is being rebuilt.
    void open(const QString& folder)
    {
        frame->StopThumbs();
        frame->ClearList();
        frame->SetFolder(folder);
        frame->FillList();
        frame->StartThumbs();
    }
    // Every action that changes the folder restarts thumbnail work. Tests call this before
    // checking items or image indexes; QTRY_VERIFY polls and fails after its timeout.
    void waitThumbs() { QTRY_VERIFY(!frame->ThumbsRunning()); }
    // The answer for the dialog keyed opd is queued before the click, because the click opens that
    // dialog and the test cannot act while it is shown.
    void addFiles(const QStringList& chosen)
    {
        AnswerFileDialog(QStringLiteral("opd"), chosen);
        QTest::mouseClick(frame->btAdd, Qt::LeftButton);
        waitThumbs();
    }
    // Fails with the caption as its message unless exactly one item matches. It then clicks the
    // centre of that item's rectangle in the viewport.
    void select(const QString& caption)
    {
        const QList<QListWidgetItem*> found = frame->lv->findItems(caption, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(caption));
        QTest::mouseClick(frame->lv->viewport(), Qt::LeftButton, {}, frame->lv->visualItemRect(found.constFirst()).center());
    }
    // Returns -1 when the caption matches no item or several. A check for a value above zero
    // therefore also proves that the item is there exactly once.
    int imageIndexOf(const QString& caption) const
    {
        const QList<QListWidgetItem*> found = frame->lv->findItems(caption, Qt::MatchExactly);
        return found.size() == 1 ? found.constFirst()->data(TframDBFlsLst::ImageIndexRole).toInt() : -1;
    }
    // Hidden files are listed too and the list is sorted by name, so any leftover partial or
    // temporary file would make a comparison fail.
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private slots:
    // Three sources: a binary document, and two PNGs whose names differ only in case and whose
    // sizes differ (50×40 and 10×10).
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(source(QString()));
        // The explicit length keeps exactly the 30 bytes of the literal, control bytes included,
        // so the copy can be compared byte for byte.
        WriteBytes(source(QStringLiteral("doc.pdf")), QByteArray("%PDF-1.4\n\x01\x02 binary body\n%%EOF\n", 30));
        WritePicture(source(QStringLiteral("pic.png")), SamplePicture(50, 40), "PNG");
        WritePicture(source(QStringLiteral("PIC.PNG")), SamplePicture(10, 10), "PNG");
    }
    void init()
    {
        // The sources are kept, but the Files and outside trees are removed, so files() does not
        // exist when the frame opens it.
        QDir(m_dir.filePath(QStringLiteral("Files"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("outside"))).removeRecursively();
        // A fixed clock makes every added name predictable; see batch.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 2), QTime(10, 15, 30, 42)));
        frame = std::make_unique<TframDBFlsLst>();
        frame->resize(600, 300);
        // Shown before the folder is opened so that later clicks reach visible widgets.
        QVERIFY(ShowAndWait(frame.get()));
        open(files());
    }
    // The empty QDateTime and the empty opener hand the clock and shell opening back to their
    // normal behaviour. A null camera window unregisters any fake a test left.
    void cleanup()
    {
        frame.reset();
        SetCurrentDateTimeForTests(QDateTime());
        SetShellOpener({});
        SetWebCamWindow(nullptr);
    }

    // Both files arrive in one batch and are numbered in the order chosen, 0001 then 0002. The
    // lowercase png becomes a plain JPEG with its 50×40 size kept. The pdf is copied byte for
    // byte.
    void addingConvertsPicturesAndCopiesTheRest()
    {
        addFiles({source(QStringLiteral("doc.pdf")), source(QStringLiteral("pic.png"))});
        const QString pdf = QStringLiteral("doc - %1 (0001).pdf").arg(batch);
        const QString jpg = QStringLiteral("pic - %1 (0002).jpg").arg(batch);
        QCOMPARE(filesIn(files()), QStringList({pdf, jpg}));
        QCOMPARE(ReadBytes(files() + pdf), ReadBytes(source(QStringLiteral("doc.pdf"))));
        QVERIFY(IsPlainJpeg(ReadBytes(files() + jpg)));
        QCOMPARE(QImage::fromData(ReadBytes(files() + jpg)).size(), QSize(50, 40));
        // The picture shows its thumbnail, the document its type's icon.
        QVERIFY(imageIndexOf(QStringLiteral("pic - %1 (0002)").arg(batch)) > 0);
        QVERIFY(imageIndexOf(QStringLiteral("doc - %1 (0001)").arg(batch)) > 0);

        // An extension in capitals is not a picture to convert: the file is copied unchanged.
        addFiles({source(QStringLiteral("PIC.PNG"))});
        // A second add starts a new batch and its count restarts at 0001. The name keeps its
        // capitals and its extension.
        const QString copied = QStringLiteral("PIC - %1 (0001).PNG").arg(batch);
        QVERIFY(filesIn(files()).contains(copied));
        QCOMPARE(ReadBytes(files() + copied), ReadBytes(source(QStringLiteral("PIC.PNG"))));
    }

    // The typed name carries no extension, and the file comes back as that name plus .pdf with its
    // bytes unchanged.
    void renamingKeepsTheExtension()
    {
        addFiles({source(QStringLiteral("doc.pdf"))});
        select(QStringLiteral("doc - %1 (0001)").arg(batch));
        ScopedPromptAnswerer answers;
        ScopedInputAnswerer typed(QStringLiteral("акт"));
        QTest::mouseClick(frame->btRen, Qt::LeftButton);
        waitThumbs();
        // The rename goes through without any confirmation or error prompt.
        QCOMPARE(answers.prompts().size(), 0);
        QCOMPARE(filesIn(files()), QStringList({QStringLiteral("акт.pdf")}));
        QCOMPARE(ReadBytes(files() + QStringLiteral("акт.pdf")), ReadBytes(source(QStringLiteral("doc.pdf"))));
    }

    // Confirming with Yes deletes the only file. The empty folder 31 goes with it, but its parent
    // rpr() stays, and the list is left empty.
    void deletingTheLastFileRemovesTheFolder()
    {
        addFiles({source(QStringLiteral("doc.pdf"))});
        select(QStringLiteral("doc - %1 (0001)").arg(batch));
        ScopedPromptAnswerer answers(mrYes);
        QTest::mouseClick(frame->btDel, Qt::LeftButton);
        waitThumbs();
        // The confirmation names the item by its caption, without the extension.
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Удалить <doc - %1 (0001)>?").arg(batch));
        QVERIFY(!QFileInfo::exists(files()));
        QVERIFY(QFileInfo(rpr()).isDir());
        QCOMPARE(frame->lv->count(), 0);
    }

    // rpr()/31 is a symbolic link to outside. The frame still lists the file behind it, but
    // delete, rename and add all leave the outside folder exactly as it was.
    void aLinkedFolderIsNeverFollowed()
    {
        // The repair's folder is a link to a folder elsewhere: its files are not touched.
        const QString outside = m_dir.filePath(QStringLiteral("outside/"));
        QDir().mkpath(outside);
        WriteBytes(outside + QStringLiteral("keep.pdf"), "keep");
        QDir().mkpath(rpr());
        QVERIFY(QFile::link(outside, rpr() + QStringLiteral("31")));
        open(files());
        waitThumbs();
        // Listing does go through the link: the one file behind it shows as an item.
        QCOMPARE(frame->lv->count(), 1);
        select(QStringLiteral("keep"));
        ScopedPromptAnswerer answers(mrYes);
        QTest::mouseClick(frame->btDel, Qt::LeftButton);
        waitThumbs();
        // Even a confirmed delete leaves the file behind the link.
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("keep.pdf")));
        ScopedInputAnswerer typed(QStringLiteral("moved"));
        select(QStringLiteral("keep"));
        QTest::mouseClick(frame->btRen, Qt::LeftButton);
        waitThumbs();
        QCOMPARE(filesIn(outside), QStringList({QStringLiteral("keep.pdf")}));
        // The add must not put a copy into the linked folder either.
        addFiles({source(QStringLiteral("doc.pdf"))});
        QCOMPARE(filesIn(outside), QStringList({QStringLiteral("keep.pdf")}));
    }

    void openingAFileAndTheFolder()
    {
        QList<QUrl> opened;
        // Records each URL instead of opening it and reports success, so the tests can compare
        // what the frame asked to open.
        SetShellOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        // The repair has no folder yet: the user is asked to create it.
        ScopedPromptAnswerer answers(mrNo);
        // Polls until the folder button is shown before clicking it.
        QTRY_VERIFY(frame->btOpenFolder->isVisible());
        QTest::mouseClick(frame->btOpenFolder, Qt::LeftButton);
        // Answering No leaves the folder uncreated and opens nothing.
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Папка не существует, создать?"));
        QVERIFY(opened.isEmpty());
        QVERIFY(!QFileInfo::exists(files()));
        // The same answerer now says Yes: the folder is made and opened once, as a local-file URL.
        answers.setAnswer(mrYes);
        QTest::mouseClick(frame->btOpenFolder, Qt::LeftButton);
        QVERIFY(QFileInfo(files()).isDir());
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(files())}));

        addFiles({source(QStringLiteral("doc.pdf"))});
        opened.clear();
        // A click selects the first item and the double click opens its file, with the extension,
        // through the shell opener.
        const QPoint at = frame->lv->visualItemRect(frame->lv->item(0)).center();
        QTest::mouseClick(frame->lv->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(frame->lv->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(files() + QStringLiteral("doc - %1 (0001).pdf").arg(batch))}));
    }

    // The save dialog is answered with a name without extension, and the copy is written with .pdf
    // appended.
    void savingACopyProposesTheFilesOwnType()
    {
        addFiles({source(QStringLiteral("doc.pdf"))});
        select(QStringLiteral("doc - %1 (0001)").arg(batch));
        const QString copy = m_dir.filePath(QStringLiteral("copy"));
        AnswerFileDialog(QStringLiteral("svd"), {copy});
        QTest::mouseClick(frame->btSaveImg, Qt::LeftButton);
        waitThumbs();
        QCOMPARE(ReadBytes(copy + QStringLiteral(".pdf")), ReadBytes(source(QStringLiteral("doc.pdf"))));
    }

    // The copy is chosen onto the item's own file through a link to the repair's folder, or over
    // an older file while writing is cut short (a full disk): the item and the older file stay whole.
    void savingACopyKeepsTheFilesItStandsOn_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<qint64>("writeLimit");
        QTest::newRow("its own file through a folder link") << true << qint64(-1);
        QTest::newRow("an older file, writing cut short") << false << qint64(8);
    }
    void savingACopyKeepsTheFilesItStandsOn()
    {
        // In the link case the target is the item's own file, reached through outside/linked. In
        // the other case it is an existing older.pdf, which the save must replace.
        QFETCH(bool, throughLink);
        QFETCH(qint64, writeLimit);
        addFiles({source(QStringLiteral("doc.pdf"))});
        const QString name = QStringLiteral("doc - %1 (0001)").arg(batch);
        const QByteArray item = ReadBytes(files() + name + QStringLiteral(".pdf"));
        QString target;
        const QByteArray older("older file");
        if (throughLink) {
            const QString link = m_dir.filePath(QStringLiteral("outside/linked"));
            QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("outside"))));
            QVERIFY(QFile::link(files(), link));
            target = link + QStringLiteral("/") + name + QStringLiteral(".pdf");
        } else {
            target = m_dir.filePath(QStringLiteral("outside/older.pdf"));
            QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("outside"))));
            WriteBytes(target, older);
        }
        select(name);
        ScopedPromptAnswerer answers(mrOk);
        AnswerFileDialog(QStringLiteral("svd"), {target});
        // Queued so that the frame's question about replacing the existing target is answered.
        AnswerReplaceQuestion();
        {
            // The size limit is scoped to the click alone and is lifted before waitThumbs and the
            // checks.
            ScopedFileSizeLimit limit(writeLimit);
            QTest::mouseClick(frame->btSaveImg, Qt::LeftButton);
        }
        waitThumbs();
        QCOMPARE(ReadBytes(files() + name + QStringLiteral(".pdf")), item);
        if (throughLink) {
            // Saving onto its own file through the link raises no prompt and leaves the item
            // whole.
            QVERIFY(answers.prompts().isEmpty());
        } else {
            // The failed write keeps the older file's bytes and is reported in one prompt. No
            // partial or temporary file remains in outside.
            QCOMPARE(ReadBytes(target), older);
            QCOMPARE(answers.prompts().size(), 1);
            QCOMPARE(filesIn(m_dir.filePath(QStringLiteral("outside"))), QStringList({QStringLiteral("older.pdf")}));
        }
    }

    // The fake window is registered globally, so the frame's webcam button opens it. The photo
    // goes into files(), named through the frame's call-back rather than the proposed name, and
    // becomes the only item with a thumbnail.
    void theCameraTakesPhotosIntoTheFolder()
    {
        PhotoTakingCamera camera;
        SetWebCamWindow(&camera);
        QTest::mouseClick(frame->btWebCam, Qt::LeftButton);
        waitThumbs();
        // The option value the frame passes for photos is pinned as the test expects it.
        QCOMPARE(camera.options, 8);
        const QString photo = QStringLiteral("WebCam - %1 (0042)").arg(batch);
        // The saved path proves the frame's file-name call-back replaced the window's proposed
        // name.
        QCOMPARE(camera.saved, QStringList({files() + photo + QStringLiteral(".jpg")}));
        QCOMPARE(frame->lv->count(), 1);
        QCOMPARE(frame->lv->item(0)->text(), photo);
        QVERIFY(imageIndexOf(photo) > 0);
        // The window keeps no call-back into the frame once it is closed.
        QVERIFY(!camera.fileName);
        QVERIFY(!camera.taken);
    }

    // The repair's folder can't be used (a file stands in its place, or a link leading out of
    // the files' folder): the camera is not opened and says why, and no photo lands elsewhere.
    void theCameraRefusesAFolderThatCantBeUsed_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a file in its place") << false;
        QTest::newRow("a link leading out") << true;
    }
    // The folder 31 under rpr() is either a plain file or a link to outside. One prompt names
    // files() in native separators, and nothing is written anywhere.
    void theCameraRefusesAFolderThatCantBeUsed()
    {
        QFETCH(bool, link);
        QVERIFY(QDir().mkpath(rpr()));
        const QString outside = m_dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        const QString folder = rpr() + QStringLiteral("31");
        if (link)
            QVERIFY(QFile::link(outside, folder));
        else
            WriteBytes(folder, QByteArray("not a folder"));
        const QString elsewhere = m_dir.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(elsewhere));
        PhotoTakingCamera camera;
        // Pointed at a real folder so that, had the frame let the window use its own name, a photo
        // would land there and filesIn(elsewhere) would catch it.
        camera.proposed = elsewhere + QStringLiteral("/photo.jpg");
        SetWebCamWindow(&camera);
        ScopedPromptAnswerer answers(mrOk);
        QTest::mouseClick(frame->btWebCam, Qt::LeftButton);
        QCOMPARE(answers.prompts().size(), 1);
        QVERIFY2(answers.prompts().constFirst().text.contains(QDir::toNativeSeparators(files())),
                 qPrintable(answers.prompts().constFirst().text));
        QVERIFY(camera.saved.isEmpty());
        QVERIFY(filesIn(elsewhere).isEmpty());
        QVERIFY(filesIn(outside).isEmpty());
    }

    // A source whose name, with the added date, would pass the file system's 255 bytes is kept
    // with its name cut.
    void aLongNameIsCutToFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Cyrillic") << QString(120, QChar(0x0436));
        QTest::newRow("Latin") << QString(240, QLatin1Char('a'));
    }
    // With the 33-character tail, both rows exceed 255 bytes. 240 Latin bytes become 273, and 120
    // two-byte Cyrillic letters (240 bytes in UTF-8) become 273 too. The kept name must end in the
    // tail, start with part of the source name, and encode to 251–255 bytes.
    void aLongNameIsCutToFit()
    {
        QFETCH(QString, name);
        const QString file = source(name + QStringLiteral(".pdf"));
        WriteBytes(file, QByteArray("long named"));
        QVERIFY(QFileInfo::exists(file));
        addFiles({file});
        const QStringList added = filesIn(files());
        QCOMPARE(added.size(), 1);
        const QString tail = QStringLiteral(" - %1 (0001).pdf").arg(batch);
        QVERIFY2(added.constFirst().endsWith(tail), qPrintable(added.constFirst()));
        // The part before the tail is a prefix of the source name, so the name is cut at its end
        // only.
        QVERIFY(name.startsWith(added.constFirst().chopped(tail.size())));
        QVERIFY(QFile::encodeName(added.constFirst()).size() <= 255);
        QVERIFY(QFile::encodeName(added.constFirst()).size() > 250);
        QCOMPARE(ReadBytes(files() + added.constFirst()), QByteArray("long named"));
        // Removed so the next row's add starts from a single source of its own.
        QFile::remove(file);
    }

    void clearingTheSourceKeepsTheFolderButtonOnlyForMode2_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("2") << 2 << true;
    }
    // ClearSource always leaves Mode at 0. The folder button's visibility follows the argument:
    // shown for 2, hidden for 0.
    void clearingTheSourceKeepsTheFolderButtonOnlyForMode2()
    {
        QFETCH(int, mode);
        QFETCH(bool, visible);
        frame->ClearSource(mode);
        QCOMPARE(frame->Mode(), 0);
        QTRY_COMPARE(frame->btOpenFolder->isVisible(), visible);
    }
};

QTEST_MAIN(TestFramDBFlsLst)
#include "tst_framdbflslst.moc"
