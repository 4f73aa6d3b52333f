// The picture frame bound to a dataset, in blob mode and in file mode, driven through its
// buttons and the dataset's scrolling as the reference books drive it.
#include "filedialogs.h"
#include "filesizelimit.h"
#include "picturesamples.h"
#include "widgetwait.h"

#include "controls/dbfieldwidgets.h"
#include "core/valuehelpers.h"
#include "coreui/pictures/fram_dbimg.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/memdataset.h"
#include "platform/dataset/prompter.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Each test builds a window holding the frame, an in-memory dataset with fields ID, Nm and Foto (a
// blob), and a source over that dataset. The frame is bound per test, either to the blob field or
// to a folder keyed by ID.
class TestFramDBImg : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owns the frame through Qt parenting. frame is a plain pointer that becomes invalid when
    // window is reset.
    std::unique_ptr<QWidget> window;
    TframDBImg* frame = nullptr;
    std::unique_ptr<TMemDataSet> ds;
    std::unique_ptr<TDataSource> dsrc;
    // Counts calls to the dataset's own AfterScroll. The tests use it to check that binding chains
    // to this handler rather than replacing it.
    int ownAfterScroll = 0;

    QString folder() const { return m_dir.filePath(QStringLiteral("pics/goods")); }
    QString source(const QString& name) const { return m_dir.filePath(name); }
    // Encodes into memory as JPEG at the default quality, giving stored bytes that are known to
    // decode.
    static QByteArray jpegOf(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }
    // A null array is stored as a null variant, so the blob field is empty rather than holding
    // zero bytes.
    void append(int id, const QString& name, const QByteArray& stored)
    {
        ds->AppendRecord({id, name, stored.isNull() ? QVariant() : QVariant(stored)});
    }
    // Picture loads are pending while tmrFoto runs. Polling until it stops means the shown sign
    // and picture are final.
    void settle() { QTRY_VERIFY(!frame->tmrFoto->isActive()); }
    void loadFrom(const QString& file)
    {
        AnswerFileDialog(QStringLiteral("opd"), {file});
        QTest::mouseClick(frame->btLoadFoto, Qt::LeftButton);
        settle();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        WritePicture(source(QStringLiteral("a.png")), SamplePicture(40, 30), "PNG");
    }
    // The window is shown first. AfterScroll is set before the source is made, so it is in place
    // before any test binds the frame.
    void init()
    {
        QDir(m_dir.filePath(QStringLiteral("pics"))).removeRecursively();
        window = std::make_unique<QWidget>();
        window->resize(300, 400);
        frame = new TframDBImg(window.get());
        (new QVBoxLayout(window.get()))->addWidget(frame);
        QVERIFY(ShowAndWait(window.get()));
        ds = std::make_unique<TMemDataSet>(QStringLiteral("ds"));
        ds->AddField(QStringLiteral("ID"), ftInteger);
        ds->AddField(QStringLiteral("Nm"), ftString, 50);
        ds->AddField(QStringLiteral("Foto"), ftBlob);
        ds->CreateDataSet();
        ownAfterScroll = 0;
        ds->AfterScroll = [this](TDataSet&) { ++ownAfterScroll; };
        dsrc = std::make_unique<TDataSource>(ds.get());
    }
    // The window, and with it the frame, goes first, while the dataset it may still reference is
    // alive. The source follows, then the dataset.
    void cleanup()
    {
        window.reset();
        dsrc.reset();
        ds.reset();
    }

    // Binding a field name with no key and false selects Mode 1. The loaded PNG is stored padded
    // to an even, longer length. Unpadding gives a plain JPEG, and padding that again reproduces
    // the stored bytes.
    void blobModeStoresPaddedJpeg()
    {
        append(1, QStringLiteral("Кабель"), QByteArray());
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        QCOMPARE(frame->Mode(), 1);
        QCOMPARE(frame->dbtNm->text(), QStringLiteral("Кабель"));
        loadFrom(source(QStringLiteral("a.png")));
        const QByteArray stored = ds->FieldByName(QStringLiteral("Foto")).AsBytes();
        QCOMPARE(stored.size() % 2, 0);
        const QByteArray stream = BlobFieldToStream(stored);
        QVERIFY(IsPlainJpeg(stream));
        QVERIFY(stored.size() > stream.size());
        QCOMPARE(StreamToBlobField(stream), stored);
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignPicture));
        QCOMPARE(frame->Picture().size(), QSize(40, 30));
    }

    // With no record to store into, the load button only prompts once.
    void blobModeOnAnEmptyDatasetAsksForARecord()
    {
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        ScopedPromptAnswerer answers;
        QTest::mouseClick(frame->btLoadFoto, Qt::LeftButton);
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Сначала необходимо добавить запись."));
    }

    void signsOfTheStoredPicture_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("sign");
        QTest::newRow("none") << QByteArray() << int(TframDBImg::SignNoPicture);
        QTest::newRow("damaged") << StreamToBlobField(QByteArray("\x01\x02 damaged picture", 18))
                                 << int(TframDBImg::SignUnreadable);
        QTest::newRow("picture") << StreamToBlobField(jpegOf(SamplePicture(8, 6))) << int(TframDBImg::SignPicture);
    }
    // RestartFotoTimer shows the loading sign at once and the stored picture's sign after the
    // timer. With pictures disabled, the same restart ends in the disabled sign.
    void signsOfTheStoredPicture()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, sign);
        append(1, QStringLiteral("a"), stored);
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        frame->RestartFotoTimer();
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignLoading));
        settle();
        QCOMPARE(frame->ShownSign(), sign);
        frame->SetFotoDisabled(true);
        frame->RestartFotoTimer();
        settle();
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignDisabled));
    }

    // Fifty Next calls from the first of 60 records land on record 51, whose picture is 8+51=59
    // pixels wide. The scrolls produce one load in all, and no further load occurs within
    // ReloadDelayMs plus 100 ms.
    void scrollingReadsOnlyWhereTheRecordStays()
    {
        for (int i = 1; i <= 60; ++i)
            append(i, QString::number(i), StreamToBlobField(jpegOf(SamplePicture(8 + i, 6))));
        ds->First();
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        const int before = frame->LoadCount();
        ownAfterScroll = 0;
        for (int i = 0; i < 50; ++i)
            ds->Next();
        QVERIFY(ownAfterScroll >= 50);  // the dataset's own handler still runs on every scroll
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignLoading));
        settle();
        QCOMPARE(frame->LoadCount(), before + 1);
        QCOMPARE(frame->Picture().width(), 8 + 51);
        QTest::qWait(TframDBImg::ReloadDelayMs + 100);
        QCOMPARE(frame->LoadCount(), before + 1);
    }

    // File-mode binding with two records. Unbinding puts the test's own BeforeDelete back and
    // leaves AfterDelete and BeforeScroll empty. Scrolling then runs only the dataset's own
    // AfterScroll, starts no timer, and leaves the name label empty.
    void unbindingPutsTheHandlersBack()
    {
        append(1, QStringLiteral("a"), QByteArray());
        append(2, QStringLiteral("b"), QByteArray());
        TDataSetNotifyEvent ownBeforeDelete = [](TDataSet&) {};
        ds->BeforeDelete = ownBeforeDelete;
        frame->BindImage(dsrc.get(), folder(), QStringLiteral("ID"), true, QStringLiteral("Nm"));
        ds->First();
        ds->Next();
        QVERIFY(frame->tmrFoto->isActive());
        frame->UnbindImage();
        QCOMPARE(frame->Mode(), 0);
        QVERIFY(!frame->tmrFoto->isActive());
        QVERIFY(ds->BeforeDelete);
        QVERIFY(!ds->AfterDelete);
        QVERIFY(!ds->BeforeScroll);
        const int calls = ownAfterScroll;
        ds->First();
        QCOMPARE(ownAfterScroll, calls + 1);
        QVERIFY(!frame->tmrFoto->isActive());
        QCOMPARE(frame->dbtNm->text(), QString());
    }

    // File mode (true) gives Mode 2 and creates the folder at binding. A null key means the
    // current record's ID, giving folder/12.jpg. A key of "x" gives an empty name.
    void fileModeNamesTheFileByTheKey()
    {
        append(12, QStringLiteral("a"), QByteArray());
        QVERIFY(!QFileInfo::exists(folder()));
        frame->BindImage(dsrc.get(), folder(), QStringLiteral("ID"), true, QStringLiteral("Nm"));
        QCOMPARE(frame->Mode(), 2);
        QVERIFY(QFileInfo(folder()).isDir());  // made at binding
        QCOMPARE(frame->GetFotoFileName(), folder() + QStringLiteral("/12.jpg"));
        QCOMPARE(frame->GetFotoFileName(QVariant()), folder() + QStringLiteral("/12.jpg"));
        QCOMPARE(frame->GetFotoFileName(QVariant(QStringLiteral("x"))), QString());
        loadFrom(source(QStringLiteral("a.png")));
        QVERIFY(IsPlainJpeg(ReadBytes(folder() + QStringLiteral("/12.jpg"))));
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignPicture));

        // Confirming the clear with Yes deletes 12.jpg and shows the no-picture sign.
        ScopedPromptAnswerer answers(mrYes);
        QTest::mouseClick(frame->btClearFoto, Qt::LeftButton);
        settle();
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Очистить изображение?"));
        QVERIFY(!QFileInfo::exists(folder() + QStringLiteral("/12.jpg")));
        QCOMPARE(frame->ShownSign(), int(TframDBImg::SignNoPicture));
    }

    // An empty key field leaves the frame unbound, with no scroll handler installed.
    void bindingWithoutAKeyFieldLeavesTheFrameUnbound()
    {
        frame->BindImage(dsrc.get(), folder(), QString(), true, QStringLiteral("Nm"));
        QCOMPARE(frame->Mode(), 0);
        QVERIFY(!ds->BeforeScroll);
    }

    void deletingARecordDeletesItsPicture_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("fileStays");
        QTest::newRow("its own key") << QList<int>({5, 6}) << false;
        QTest::newRow("key still there") << QList<int>({5, 5}) << true;
    }
    // Deleting the first record, with key 5, removes 5.jpg only when no remaining record has key
    // 5. 6.jpg stays in both rows.
    void deletingARecordDeletesItsPicture()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, fileStays);
        for (int key : keys)
            append(key, QString::number(key), QByteArray());
        frame->BindImage(dsrc.get(), folder(), QStringLiteral("ID"), true, QStringLiteral("Nm"));
        // Written after BindImage, which is what creates the folder.
        WriteBytes(folder() + QStringLiteral("/5.jpg"), jpegOf(SamplePicture(4, 4)));
        WriteBytes(folder() + QStringLiteral("/6.jpg"), jpegOf(SamplePicture(4, 4)));
        ds->First();
        ds->Delete();
        QCOMPARE(QFileInfo::exists(folder() + QStringLiteral("/5.jpg")), fileStays);
        QVERIFY(QFileInfo::exists(folder() + QStringLiteral("/6.jpg")));
    }

    // SetEditEnabled(false) disables loading and clearing but keeps saving. UnbindImage enables
    // loading again.
    void theOwnerCanSwitchEditingOff()
    {
        append(1, QStringLiteral("a"), QByteArray());
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        frame->SetEditEnabled(false);
        QVERIFY(!frame->btLoadFoto->isEnabled());
        QVERIFY(!frame->btClearFoto->isEnabled());
        QVERIFY(frame->btSave->isEnabled());
        frame->UnbindImage();
        QVERIFY(frame->btLoadFoto->isEnabled());
    }

    // The saved file holds the stream without the blob padding, equal to the JPEG that was stored.
    void savingThePictureWritesTheUnpaddedStream()
    {
        const QByteArray jpeg = jpegOf(SamplePicture(8, 6));
        append(1, QStringLiteral("a"), StreamToBlobField(jpeg));
        frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        const QString target = m_dir.filePath(QStringLiteral("saved.jpg"));
        AnswerFileDialog(QStringLiteral("svd"), {target});
        QTest::mouseClick(frame->btSave, Qt::LeftButton);
        QCOMPARE(ReadBytes(target), jpeg);
    }

    // A picture whose copy is cut short (a full disk) leaves the file that was there as it was and
    // says that the file could not be made, from the database and from a folder alike.
    void aSaveCutShortKeepsTheOldFileAndSaysSo_data()
    {
        QTest::addColumn<bool>("fromFolder");
        QTest::newRow("picture in the database") << false;
        QTest::newRow("picture in a folder") << true;
    }
    // The write is limited to half the JPEG's size. The existing older.jpg must keep its bytes,
    // and one prompt naming the target must report it.
    void aSaveCutShortKeepsTheOldFileAndSaysSo()
    {
        QFETCH(bool, fromFolder);
        const QByteArray jpeg = jpegOf(SamplePicture(64, 48));
        if (fromFolder) {
            append(5, QStringLiteral("a"), QByteArray());
            frame->BindImage(dsrc.get(), folder(), QStringLiteral("ID"), true, QStringLiteral("Nm"));
            WriteBytes(folder() + QStringLiteral("/5.jpg"), jpeg);
            ds->First();
            // Settled first so the folder picture is loaded before the save is tried.
            settle();
        } else {
            append(1, QStringLiteral("a"), StreamToBlobField(jpeg));
            frame->BindImage(dsrc.get(), QStringLiteral("Foto"), QString(), false, QStringLiteral("Nm"));
        }
        const QString target = m_dir.filePath(QStringLiteral("older.jpg"));
        const QByteArray older("older file");
        WriteBytes(target, older);
        ScopedPromptAnswerer answers(mrOk);
        AnswerFileDialog(QStringLiteral("svd"), {target});
        AnswerReplaceQuestion();
        {
            ScopedFileSizeLimit limit(jpeg.size() / 2);
            QTest::mouseClick(frame->btSave, Qt::LeftButton);
        }
        QCOMPARE(ReadBytes(target), older);
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Не удалось создать файл <%1>.").arg(target));
    }

    // In file mode the picture saved onto its own file, reached through a link to its folder's
    // parent, stays as it was.
    void savingThePictureOntoItsOwnFileKeepsIt()
    {
        // pics/linked links to pics, so the chosen target reaches the same 5.jpg. After the
        // replace question is answered, its bytes must be unchanged.
        append(5, QStringLiteral("a"), QByteArray());
        frame->BindImage(dsrc.get(), folder(), QStringLiteral("ID"), true, QStringLiteral("Nm"));
        const QByteArray jpeg = jpegOf(SamplePicture(4, 4));
        WriteBytes(folder() + QStringLiteral("/5.jpg"), jpeg);
        const QString link = m_dir.filePath(QStringLiteral("pics/linked"));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("pics")), link));
        ds->First();
        settle();
        AnswerFileDialog(QStringLiteral("svd"), {link + QStringLiteral("/goods/5.jpg")});
        AnswerReplaceQuestion();
        QTest::mouseClick(frame->btSave, Qt::LeftButton);
        QCOMPARE(ReadBytes(folder() + QStringLiteral("/5.jpg")), jpeg);
    }
};

QTEST_MAIN(TestFramDBImg)
#include "tst_framdbimg.moc"
