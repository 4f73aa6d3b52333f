// The camera window without a camera (as on CI): the status, the buttons that stay off, closing
// and opening again; and a photo taken from a frame handed to its video sink, named and listed by
// the file list frame that opened the window.
#include "picturesamples.h"
#include "widgetwait.h"

#include "core/gunit.h"
#include "coreui/pictures/fram_dbflslst.h"
#include "coreui/webcam/frm_webcam.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

namespace {
// Passes everything on to the real window and counts the photo-taken call-backs.
class CountingCamera : public IWebCamWindow {
public:
    // Forwards every call to the real window. Only the photo-taken call-back is wrapped, so the
    // test can count how often the window reports a photo.
    explicit CountingCamera(IWebCamWindow& real) : m_real(real) {}
    int taken = 0;
    void SetOptions(int options) override { m_real.SetOptions(options); }
    void SetVideoFileNameCallBack(FileNameCallBack callBack) override { m_real.SetVideoFileNameCallBack(std::move(callBack)); }
    void SetPhotoFileNameCallBack(FileNameCallBack callBack) override { m_real.SetPhotoFileNameCallBack(std::move(callBack)); }
    void SetPhotoTakenCallBack(PhotoTakenCallBack callBack) override
    {
        // An empty call-back is passed on as empty, so the real window gets no wrapper around
        // nothing.
        if (!callBack) {
            m_real.SetPhotoTakenCallBack({});
            return;
        }
        // The wrapper captures this, so it is valid only while this object lives.
        m_real.SetPhotoTakenCallBack([this, callBack](const QString& name) {
            ++taken;
            callBack(name);
        });
    }
    int ShowModal() override { return m_real.ShowModal(); }

private:
    IWebCamWindow& m_real;
};

// Builds a 32-bit BGRX frame, four bytes per pixel. Green is fixed at 160, which the photo test
// later checks after JPEG compression, and red follows x modulo 256. If the frame cannot be
// mapped, an empty frame is returned.
QVideoFrame syntheticFrame(int width, int height)
{
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by bytesPerLine, which may exceed 4 × width when lines are padded.
        uchar* line = frame.bits(0) + y * frame.bytesPerLine(0);
        for (int x = 0; x < width; ++x) {
            line[4 * x] = 40;  // blue
            line[4 * x + 1] = 160;  // green
            line[4 * x + 2] = uchar(x % 256);  // red
            line[4 * x + 3] = 255;
        }
    }
    frame.unmap();
    return frame;
}
}  // namespace

class TestWebCam : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The temporary folder lives for the whole run; InitGunit gets it and a "config" path inside
    // it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        InitGunit(m_dir.path(), m_dir.filePath(QStringLiteral("config")));
    }
    void cleanup()
    {
        // Clears the fixed time set by the photo test and the window registered through
        // SetWebCamWindow.
        SetCurrentDateTimeForTests(QDateTime());
        SetWebCamWindow(nullptr);
    }

    void withoutACameraNothingConnects()
    {
        // The expected status text only appears when there is no camera.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        TfrmWebCam window;
        window.SetOptions(IWebCamWindow::OptAutoConnect);
        // Two rounds show that the window can be opened again after it was rejected and hidden.
        for (int round = 0; round < 2; ++round) {
            bool checked = false;
            // The checks run once the window is shown. QTRY_COMPARE keeps polling until the status
            // text appears, and checked proves afterwards that the block ran.
            whenShown(&window, [&] {
                QTRY_COMPARE(window.StatusText(), QStringLiteral("Камера не найдена."));
                QVERIFY(!window.btFoto->isEnabled());
                QVERIFY(!window.btRec->isEnabled());
                QVERIFY(!window.btPlay->isEnabled());
                QVERIFY(!window.Connected());
                QVERIFY(window.btRec->isHidden());  // option 2 not given
                QVERIFY(window.btCfg->isHidden());  // option 4 not given
                checked = true;
                window.reject();
            });
            // ShowModal returns Rejected because the block closed the window with reject().
            QCOMPARE(window.ShowModal(), int(QDialog::Rejected));
            QVERIFY(checked);
            QVERIFY(!window.isVisible());
        }
    }

    void aPhotoFromTheSinkGoesIntoTheFrameFolder()
    {
        // The fixed time's milliseconds, 42, appear as "(0042)" in the expected file name.
        SetCurrentDateTimeForTests(QDateTime(QDate(2025, 3, 2), QTime(10, 15, 30, 42)));
        const QString folder = m_dir.filePath(QStringLiteral("Files/Rpr/8/"));
        TfrmWebCam window;
        // The counting wrapper is registered, so the file frame's button opens the real window
        // through it, and camera.taken shows that the photo call-back fired.
        CountingCamera camera(window);
        SetWebCamWindow(&camera);
        TframDBFlsLst frame;
        QVERIFY(ShowAndWait(&frame));
        frame.SetFolder(folder);
        // The folder does not exist yet; the photo created later is the only file the list is
        // expected to show.
        frame.FillList();
        // Collects any prompts; the photo path must raise none.
        ScopedPromptAnswerer answers;
        bool taken = false;
        whenShown(&window, [&] {
            // The file frame named the photo: its row is hidden.
            QVERIFY(window.fneFoto->isHidden());
            // The sink receives a frame before the photo button is pressed, so there is an image
            // to save.
            window.VideoSink()->setVideoFrame(syntheticFrame(320, 240));
            window.btFotoClick();
            // The file frame already lists the photo inside the call-back, before the window
            // closes.
            QCOMPARE(frame.lv->count(), 1);  // listed while the window is still open
            taken = true;
            window.accept();
        });
        QTest::mouseClick(frame.btWebCam, Qt::LeftButton);
        QVERIFY(taken);
        QCOMPARE(answers.prompts().size(), 0);
        QCOMPARE(camera.taken, 1);
        const QString name = QStringLiteral("WebCam - 2025-03-02 10-15-30 (0042).jpg");
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{name});
        const QByteArray bytes = ReadBytes(folder + name);
        QVERIFY(IsPlainJpeg(bytes));
        const QImage photo = QImage::fromData(bytes);
        QCOMPARE(photo.size(), QSize(320, 240));
        // Green was written as 160; the tolerance of 30 allows for JPEG loss.
        QVERIFY(qAbs(qGreen(photo.pixel(100, 100)) - 160) < 30);
        // The item text is read only after thumbnail loading has finished; it is the file name
        // without ".jpg".
        QTRY_VERIFY(!frame.ThumbsRunning());
        QCOMPARE(frame.lv->item(0)->text(), QStringLiteral("WebCam - 2025-03-02 10-15-30 (0042)"));
    }

    // The sink has no frame, so pressing the photo button produces one error prompt. The call-back
    // is not called and no file is created at the typed path.
    void aPhotoWithoutAFrameIsAnError()
    {
        TfrmWebCam window;
        window.fneFoto->setText(m_dir.filePath(QStringLiteral("none.jpg")));
        int taken = 0;
        window.SetPhotoTakenCallBack([&](const QString&) { ++taken; });
        ScopedPromptAnswerer answers;
        window.btFotoClick();
        QCOMPARE(answers.prompts().size(), 1);
        QCOMPARE(answers.prompts().constFirst().text, QStringLiteral("Ошибка A0CC0001h. \n"));
        QCOMPARE(taken, 0);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("none.jpg"))));
    }

    void recordingNeedsAWritableFile()
    {
        TfrmWebCam window;
        // The folder in this path does not exist, so the video file cannot be created.
        window.fneVideo->setText(m_dir.filePath(QStringLiteral("missing/folder/video.avi")));
        ScopedPromptAnswerer answers;
        // The button is checked as a user toggle would leave it; after the failure it must be
        // unchecked and recording off.
        window.btRec->setChecked(true);
        window.btRecClick();
        QCOMPARE(answers.prompts().size(), 1);
        QVERIFY(answers.prompts().constFirst().text.startsWith(QStringLiteral("Ошибка A0CD0001h. \n")));
        QVERIFY(!window.btRec->isChecked());
        QVERIFY(!window.Recording());
    }
};

QTEST_MAIN(TestWebCam)
#include "tst_webcam.moc"
