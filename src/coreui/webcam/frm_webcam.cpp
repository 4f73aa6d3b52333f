/*
 * Shows a camera's live preview in a dialog, takes JPEG photos from the sink's latest frame and
 * records AVI video. One capture session joins the camera, an optional audio input, the video sink
 * and the recorder. connectCamera builds the camera and audio input, and disconnectCamera tears
 * down recorder, camera and audio in that order. Each path that changes them ends in
 * updateButtons, which sets the Play/Stop checks and enabled states from m_camera. ShowModal
 * prepares fields from the options and call-backs, the show event defers formActivate (device
 * list, optional auto-connect), and InstallWebCamModule fills two start-up creation slots.
 */
#include "coreui/webcam/frm_webcam.h"

#include "core/gunit.h"
#include "coreui/pictures/fram_dbflslst.h"
#include "coreui/startup.h"
#include "coreui/webcam/frm_webcam_rs.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QAudioInput>
#include <QCamera>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaRecorder>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

// The preview area: the latest frame of the sink, centred and scaled, or the status text.
class TPreviewPanel : public QWidget {
public:
    // The background is black and the text white, so the status stays readable on an empty
    // preview.
    explicit TPreviewPanel(QWidget* parent) : QWidget(parent)
    {
        setMinimumSize(320, 240);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, Qt::white);
        setPalette(p);
    }
    // The status text, shown whenever no frame is held. The frame is the latest converted preview
    // image; it is cleared on disconnect and before each ShowModal, so the text shows again.
    QString text;
    QImage frame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A frame wins over the text. It is scaled to fit with its aspect kept and then centred: a
        // 640×480 frame in a 560×300 panel becomes 400×300 at x = 80, y = 0.
        if (!frame.isNull()) {
            QSize size = frame.size();
            size.scale(this->size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), frame);
            return;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // Without a frame, the status text is wrapped inside an 8-pixel margin.
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
};

namespace {
// The hint serves as both the tool tip and the accessible name, and the bar owns the returned
// button.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, const QIcon& icon, bool checkable)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(icon);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// The result is AppDir, then the current time to the second, then the extension. Two names made
// within the same second are equal.
QString stampedName(const QString& extension)
{
    return AppDir + CurrentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) + extension;
}
}  // namespace

TfrmWebCam::TfrmWebCam(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWebCam"));
    setWindowTitle(QStringLiteral("Web камера"));
    auto* layout = new QVBoxLayout(this);

    // Play and Stop act as a pair of opposite toggles. Stop starts checked because no camera is
    // connected yet.
    tblBtns = new QToolBar(this);
    tblBtns->setObjectName(QStringLiteral("tblBtns"));
    QStyle* style = QApplication::style();
    btPlay =
        toolButton(tblBtns, "btPlay", QStringLiteral("Подключится к камере"), style->standardIcon(QStyle::SP_MediaPlay), true);
    btStop =
        toolButton(tblBtns, "btStop", QStringLiteral("Отключится от камеры"), style->standardIcon(QStyle::SP_MediaStop), true);
    btStop->setChecked(true);
    tblBtns->addSeparator();
    btFoto =
        toolButton(tblBtns, "btFoto", QStringLiteral("Сделать фото "), style->standardIcon(QStyle::SP_DialogSaveButton), false);
    btRec = toolButton(tblBtns, "btRec", QStringLiteral("Старт/стоп записи видео"),
                       style->standardIcon(QStyle::SP_DialogYesButton), true);
    // Kept so the blink timer and the teardown can restore the icon after it was blanked.
    m_recIcon = btRec->icon();
    btCfg = toolButton(tblBtns, "btCfg", QStringLiteral("Настройки..."), style->standardIcon(QStyle::SP_FileDialogDetailedView),
                       false);
    layout->addWidget(tblBtns);

    pnlPreview = new TPreviewPanel(this);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setAccessibleName(QStringLiteral("Просмотр"));
    layout->addWidget(pnlPreview, 1);

    pnlCfg = new QWidget(this);
    pnlCfg->setObjectName(QStringLiteral("pnlCfg"));
    auto* form = new QFormLayout(pnlCfg);
    form->setContentsMargins(0, 0, 0, 0);
    cbVideo = new QComboBox(pnlCfg);
    cbVideo->setObjectName(QStringLiteral("cbVideo"));
    cbAudio = new QComboBox(pnlCfg);
    cbAudio->setObjectName(QStringLiteral("cbAudio"));
    fneVideo = new QLineEdit(pnlCfg);
    fneVideo->setObjectName(QStringLiteral("fneVideo"));
    fneFoto = new QLineEdit(pnlCfg);
    fneFoto->setObjectName(QStringLiteral("fneFoto"));
    form->addRow(QStringLiteral("Источник видео:"), cbVideo);
    form->addRow(QStringLiteral("Источник звука:"), cbAudio);
    form->addRow(QStringLiteral("Файл для записи видео:"), fneVideo);
    form->addRow(QStringLiteral("Файл для записи фото:"), fneFoto);
    layout->addWidget(pnlCfg);

    pmCfg = new QMenu(this);
    pmCfg->setObjectName(QStringLiteral("pmCfg"));
    miCfgCam = pmCfg->addAction(QStringLiteral("Камера"));
    miCfgCam->setObjectName(QStringLiteral("miCfgCam"));
    miCfgVideo = pmCfg->addAction(QStringLiteral("Видеокодек"));
    miCfgVideo->setObjectName(QStringLiteral("miCfgVideo"));
    miCfgAudio = pmCfg->addAction(QStringLiteral("Аудиокодек"));
    miCfgAudio->setObjectName(QStringLiteral("miCfgAudio"));

    // While recording, the timer fires every 700 ms and tmrRecBtnTimer swaps the record icon.
    tmrRecBtn = new QTimer(this);
    tmrRecBtn->setObjectName(QStringLiteral("tmrRecBtn"));
    tmrRecBtn->setInterval(700);

    // The session and the sink live as long as the dialog. Only the camera, audio input and
    // recorder are created and deleted per connection.
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setVideoSink(m_sink);
    // Each frame is converted and repainted on arrival. With no camera the frame is ignored, so a
    // late frame after a disconnect does not reappear.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!m_camera)
            return;  // a frame handed in without a camera is kept, not shown
        pnlPreview->frame = frame.toImage();
        pnlPreview->update();
    });

    // Wraps a member handler so that any exception it raises is shown by RunShowingErrors instead
    // of leaving the slot.
    const auto run = [this](void (TfrmWebCam::*handler)()) {
        return [this, handler] { RunShowingErrors([&] { (this->*handler)(); }); };
    };
    // Play and Stop both call btPlayClick. The click first sets the pair, so btPlayClick can tell
    // from btPlay's check whether to connect or disconnect.
    connect(btPlay, &QToolButton::clicked, this, [this] {
        btPlay->setChecked(true);
        btStop->setChecked(false);
        RunShowingErrors([this] { btPlayClick(); });
    });
    connect(btStop, &QToolButton::clicked, this, [this] {
        btStop->setChecked(true);
        btPlay->setChecked(false);
        RunShowingErrors([this] { btPlayClick(); });
    });
    connect(btFoto, &QToolButton::clicked, this, run(&TfrmWebCam::btFotoClick));
    connect(btRec, &QToolButton::clicked, this, run(&TfrmWebCam::btRecClick));
    connect(btCfg, &QToolButton::clicked, this, run(&TfrmWebCam::btCfgClick));
    connect(cbVideo, &QComboBox::activated, this, run(&TfrmWebCam::cbVideoChange));
    // A change of audio source also reconnects, because the audio input is only attached in
    // connectCamera.
    connect(cbAudio, &QComboBox::activated, this, run(&TfrmWebCam::cbVideoChange));
    connect(miCfgCam, &QAction::triggered, this, run(&TfrmWebCam::miCfgCamClick));
    connect(miCfgVideo, &QAction::triggered, this, run(&TfrmWebCam::miCfgVideoClick));
    connect(miCfgAudio, &QAction::triggered, this, run(&TfrmWebCam::miCfgAudioClick));
    connect(tmrRecBtn, &QTimer::timeout, this, run(&TfrmWebCam::tmrRecBtnTimer));
    resize(560, 520);
}

TfrmWebCam::~TfrmWebCam()
{
    // Tears down without touching the status, and clears the window registration only while it
    // still points at this dialog.
    disconnectCamera(false);
    if (WebCamWindow() == this)
        SetWebCamWindow(nullptr);
}

QString TfrmWebCam::StatusText() const { return pnlPreview->text; }

void TfrmWebCam::setStatus(const QString& text)
{
    pnlPreview->text = text;
    pnlPreview->update();
}

// Gives eight upper-case hexadecimal digits with leading zeros: 255 becomes 000000FF.
QString TfrmWebCam::codeText(quint32 code) { return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper(); }

void TfrmWebCam::showError(quint32 code, const QString& detail)
{
    // The message is rs004, the code followed by "h.", and the detail on a new line.
    MessageDlg(QString(frm_webcam::rs004) + QLatin1Char(' ') + codeText(code) + QStringLiteral("h. \n") + detail, mtWarning,
               mbOK);
}

// True only while a recorder exists and is in the recording state. Paused or stopped counts as not
// recording.
bool TfrmWebCam::Recording() const { return m_recorder && m_recorder->recorderState() == QMediaRecorder::RecordingState; }

int TfrmWebCam::ShowModal()
{
    updateButtons();
    // Fresh time-stamped names are made on each show, so a reopened window gets new default names
    // unless a call-back or the user changes them.
    fneVideo->setText(stampedName(QStringLiteral(".avi")));
    fneFoto->setText(stampedName(QStringLiteral(".jpg")));
    // Rows and buttons the options and call-backs leave out are hidden.
    const auto row = [this](QWidget* field, bool visible) {
        auto* form = static_cast<QFormLayout*>(pnlCfg->layout());
        form->setRowVisible(field, visible);
    };
    // A file name row is hidden when a call-back supplies that name. The audio row shows only with
    // OptAudio.
    row(fneVideo, !m_videoFileName);
    row(fneFoto, !m_photoFileName);
    row(cbAudio, m_options & OptAudio);
    // A tool bar shows and hides its widgets through their actions.
    for (QAction* action : tblBtns->actions()) {
        if (tblBtns->widgetForAction(action) == btRec)
            action->setVisible(m_options & OptRecord);
        if (tblBtns->widgetForAction(action) == btCfg)
            action->setVisible(m_options & OptSettings);
    }
    // The previous session's last frame is dropped, so the status text shows until a new frame
    // arrives.
    pnlPreview->frame = QImage();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The dialog is centred on the primary screen's work area, then the modal loop runs and its
    // result is returned.
    return exec();
}

void TfrmWebCam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Deferred to the event loop, so the dialog is on screen with its status before device listing
    // and a possible connection run.
    QTimer::singleShot(0, this, [this] { RunShowingErrors([this] { formActivate(); }); });
}

void TfrmWebCam::formActivate()
{
    setStatus(frm_webcam::rs007);
    enumerateDevices();
    // Without OptAudio, the extra first entry (index 0) is chosen, so connectCamera adds no audio
    // input.
    if (!(m_options & OptAudio))
        cbAudio->setCurrentIndex(0);
    // Auto-connect needs at least one camera. Otherwise the status says so and the window stays on
    // Stop.
    if (m_options & OptAutoConnect) {
        if (m_videoDevices.isEmpty()) {
            setStatus(frm_webcam::rs008);
        } else {
            if (cbVideo->currentIndex() < 0)
                cbVideo->setCurrentIndex(0);
            btPlay->setChecked(true);
            btStop->setChecked(false);
            // Called directly, not through RunShowingErrors, because formActivate itself already
            // runs inside it.
            btPlayClick();
        }
    }
    updateButtons();
}

void TfrmWebCam::enumerateDevices()
{
    // Video combo items match m_videoDevices index for index. The audio combo has an extra first
    // entry (rs005), so combo index i means audio device i − 1.
    cbVideo->clear();
    cbAudio->clear();
    m_videoDevices = QMediaDevices::videoInputs();
    m_audioDevices = QMediaDevices::audioInputs();
    for (const QCameraDevice& device : m_videoDevices)
        cbVideo->addItem(device.description());
    cbAudio->addItem(frm_webcam::rs005);
    for (const QAudioDevice& device : m_audioDevices)
        cbAudio->addItem(device.description());
    // The first device is preselected. Video gets index 0, or −1 when there is none; audio gets
    // index 1 (the first device), or 0 when there is none.
    cbVideo->setCurrentIndex(m_videoDevices.isEmpty() ? -1 : 0);
    cbAudio->setCurrentIndex(m_audioDevices.isEmpty() ? 0 : 1);
}

void TfrmWebCam::btPlayClick()
{
    if (btPlay->isChecked()) {
        // The dialog is disabled while the camera is created, so a second click cannot start
        // another connection.
        setEnabled(false);
        connectCamera(true);
        setEnabled(true);
    } else {
        disconnectCamera(true);
    }
    updateButtons();
}

bool TfrmWebCam::connectCamera(bool withStatus)
{
    // Any earlier recorder, camera and audio input are removed first, so at most one camera
    // exists.
    disconnectCamera(false);
    const int index = cbVideo->currentIndex();
    // With no valid device, the toggles fall back to Stop and false is returned with no status
    // change.
    if (index < 0 || index >= m_videoDevices.size()) {
        btStop->setChecked(true);
        btPlay->setChecked(false);
        return false;
    }
    if (withStatus)
        setStatus(frm_webcam::rs001);
    // Reset so the new camera's first error is reported.
    m_failed = false;
    m_camera = new QCamera(m_videoDevices.at(index), this);
    // The format chosen in miCfgCamClick is applied again only when the new device offers it;
    // otherwise the device's default stays.
    if (!m_cameraFormat.isNull() && m_camera->cameraDevice().videoFormats().contains(m_cameraFormat))
        m_camera->setCameraFormat(m_cameraFormat);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& detail) {
        // Only the first error of a connection is handled. Later ones, arriving while the teardown
        // is pending, are dropped.
        if (error == QCamera::NoError || m_failed)
            return;
        m_failed = true;
        // The shown code is CameraErrorBase plus the Qt error value: value 1 gives CameraErrorBase
        // + 1.
        const quint32 code = CameraErrorBase + quint32(error);
        // Torn down later: the camera is still inside its own call here.
        QTimer::singleShot(0, this, [this, code, detail] {
            disconnectCamera(false);
            btStop->setChecked(true);
            btPlay->setChecked(false);
            setStatus(QString(frm_webcam::rs003) + QLatin1Char(' ') + QString(frm_webcam::rs004) + QLatin1Char(' ') +
                      codeText(code) + QStringLiteral("h. ") + detail);
            updateButtons();
        });
    });
    // Becoming active shows rs002. The buttons follow, because photo and record need an active
    // camera.
    connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
        if (active)
            setStatus(frm_webcam::rs002);
        updateButtons();
    });
    m_session->setCamera(m_camera);
    // The combo index minus one, because of the extra first entry: index 0 gives −1, which means
    // no audio.
    const int audio = cbAudio->currentIndex() - 1;
    if ((m_options & OptAudio) && audio >= 0 && audio < m_audioDevices.size()) {
        m_audio = new QAudioInput(m_audioDevices.at(audio), this);
        m_session->setAudioInput(m_audio);
    }
    // Starting is asynchronous. Success arrives through activeChanged and failure through
    // errorOccurred.
    m_camera->start();
    return true;
}

void TfrmWebCam::disconnectCamera(bool withStatus)
{
    if (withStatus)
        setStatus(frm_webcam::rs006);
    // The recorder is stopped and removed before the camera, and each session link is cleared
    // before its object is deleted.
    tmrRecBtn->stop();
    if (m_recorder) {
        m_recorder->stop();
        m_session->setRecorder(nullptr);
        delete m_recorder;
        m_recorder = nullptr;
    }
    if (m_camera) {
        m_camera->stop();
        m_session->setCamera(nullptr);
        delete m_camera;
        m_camera = nullptr;
    }
    if (m_audio) {
        m_session->setAudioInput(nullptr);
        delete m_audio;
        m_audio = nullptr;
    }
    // The record button and the preview are reset even when nothing was connected, so the
    // destructor, close and done can all call this.
    btRec->setChecked(false);
    btRec->setIcon(m_recIcon);
    pnlPreview->frame = QImage();
    // With withStatus, rs006 shows during the teardown and rs002 after it.
    if (withStatus)
        setStatus(frm_webcam::rs002);
}

void TfrmWebCam::cbVideoChange()
{
    // Reconnects only a live connection. With no camera, the new choice takes effect at the next
    // Play.
    if (!m_camera)
        return;
    setEnabled(false);
    setStatus(frm_webcam::rs001);
    disconnectCamera(false);
    connectCamera(false);
    updateButtons();
    setEnabled(true);
}

void TfrmWebCam::updateButtons()
{
    // running means the camera is streaming; connected means a camera object exists, even while it
    // is still starting. Play is enabled only when nothing is connected and a device is chosen.
    const bool running = m_camera && m_camera->isActive();
    const bool connected = m_camera != nullptr;
    const bool device = cbVideo->currentIndex() >= 0 && !m_videoDevices.isEmpty();
    btPlay->setChecked(connected);
    btStop->setChecked(!connected);
    btPlay->setEnabled(!btPlay->isChecked() && device);
    btStop->setEnabled(!btStop->isChecked());
    btRec->setEnabled(running);
    btFoto->setEnabled(running);
    fneVideo->setEnabled(!Recording());
    // Settings need a connected camera and are locked while recording, as is the video file name.
    btCfg->setEnabled(connected && !Recording());
}

void TfrmWebCam::btFotoClick()
{
    // The call-back may replace the shown name before the photo is taken, and the field keeps its
    // result.
    if (m_photoFileName)
        fneFoto->setText(m_photoFileName(fneFoto->text()));
    const QString name = fneFoto->text();
    // The photo is the sink's current frame, so it matches the preview. With no frame yet,
    // NoFrameError is shown instead.
    const QImage image = m_sink->videoFrame().toImage();
    if (image.isNull()) {
        showError(NoFrameError, QString());
        return;
    }
    QImageWriter writer(name, "jpeg");
    // JPEG quality 30 on the writer's 0–100 scale.
    writer.setQuality(30);
    if (!writer.write(image)) {
        showError(PhotoWriteError, writer.errorString());
        return;
    }
    // Called only after a successful write, with the written file's name.
    if (m_photoTaken)
        m_photoTaken(name);
}

void TfrmWebCam::btRecClick()
{
    setEnabled(false);
    // The icon is restored at once so a blank blink phase cannot stick. The guard re-enables the
    // dialog and refreshes the buttons on every return path.
    btRec->setIcon(m_recIcon);
    const auto enable = qScopeGuard([this] {
        setEnabled(true);
        updateButtons();
    });
    // The click has already toggled the check, so unchecked means stop recording.
    if (!btRec->isChecked()) {
        tmrRecBtn->stop();
        if (m_recorder)
            m_recorder->stop();
        return;
    }
    if (m_videoFileName)
        fneVideo->setText(m_videoFileName(fneVideo->text()));
    // The video file must be writable before the camera is touched.
    {
        const QString name = fneVideo->text();
        // A test open. An existing file is opened read-write; a missing one is created with
        // NewOnly and then removed, so the check leaves no new file behind.
        const bool existed = QFileInfo::exists(name);
        QFile file(name);
        if (!file.open(existed ? QIODevice::ReadWrite : QIODevice::ReadWrite | QIODevice::NewOnly)) {
            btRec->setChecked(false);
            showError(VideoFileError, file.errorString());
            return;
        }
        file.close();
        if (!existed)
            file.remove();
    }
    // Without a camera there is nothing to record, so the button just drops back.
    if (!m_camera) {
        btRec->setChecked(false);
        return;
    }
    // The recorder is created once per connection, since disconnectCamera deletes it. Its errors
    // stop the blinking, reset the button and show RecorderErrorBase plus the Qt error value.
    if (!m_recorder) {
        m_recorder = new QMediaRecorder(this);
        connect(m_recorder, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error error, const QString& detail) {
            if (error == QMediaRecorder::NoError)
                return;
            tmrRecBtn->stop();
            btRec->setChecked(false);
            btRec->setIcon(m_recIcon);
            updateButtons();
            showError(RecorderErrorBase + quint32(error), detail);
        });
        m_session->setRecorder(m_recorder);
    }
    // Both codecs come from the settings menu. The audio codec is set only when an audio input
    // exists.
    QMediaFormat format(QMediaFormat::AVI);
    format.setVideoCodec(m_videoCodec);
    if (m_audio)
        format.setAudioCodec(m_audioCodec);
    m_recorder->setMediaFormat(format);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(fneVideo->text()));
    m_recorder->record();
    tmrRecBtn->start();
}

void TfrmWebCam::tmrRecBtnTimer()
{
    // The timer stops itself once the button is off.
    if (!btRec->isChecked()) {
        tmrRecBtn->stop();
        btRec->setIcon(m_recIcon);
        return;
    }
    // Each tick alternates between the kept icon and no icon.
    btRec->setIcon(btRec->icon().isNull() ? m_recIcon : QIcon());
}

void TfrmWebCam::btCfgClick() { pmCfg->popup(QCursor::pos()); }

void TfrmWebCam::miCfgCamClick()
{
    if (!m_camera)
        return;
    // Each format is listed as "width × height, fps, pixel format", with the current one
    // preselected. The picked text maps back to a format by its position in the list.
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    QStringList items;
    int current = 0;
    for (const QCameraFormat& f : formats) {
        if (f == m_camera->cameraFormat())
            current = items.size();
        items << QStringLiteral("%1 × %2, %3 fps, %4")
                     .arg(f.resolution().width())
                     .arg(f.resolution().height())
                     .arg(f.maxFrameRate())
                     .arg(QVideoFrameFormat::pixelFormatToString(f.pixelFormat()));
    }
    if (items.isEmpty())
        return;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, cbVideo->currentText(), QString(), items, current, false, &ok);
    if (!ok)
        return;
    m_cameraFormat = formats.at(items.indexOf(chosen));
    // Kept so that the next connection can apply it again.
    m_camera->setCameraFormat(m_cameraFormat);
}

void TfrmWebCam::miCfgVideoClick()
{
    // Item 0 stands for Unspecified, and the rest follow the encoders supported for AVI, so item i
    // > 0 maps to codecs[i − 1].
    const QList<QMediaFormat::VideoCodec> codecs = QMediaFormat(QMediaFormat::AVI).supportedVideoCodecs(QMediaFormat::Encode);
    QStringList items{QMediaFormat::videoCodecDescription(QMediaFormat::VideoCodec::Unspecified)};
    for (QMediaFormat::VideoCodec codec : codecs)
        items << QMediaFormat::videoCodecDescription(codec);
    bool ok = false;
    // The choice opens at the first item each time, not at the current codec.
    const QString chosen = QInputDialog::getItem(this, miCfgVideo->text(), QString(), items, 0, false, &ok);
    if (ok)
        m_videoCodec = items.indexOf(chosen) <= 0 ? QMediaFormat::VideoCodec::Unspecified : codecs.at(items.indexOf(chosen) - 1);
}

void TfrmWebCam::miCfgAudioClick()
{
    // The same mapping as for the video codec: item 0 is Unspecified.
    const QList<QMediaFormat::AudioCodec> codecs = QMediaFormat(QMediaFormat::AVI).supportedAudioCodecs(QMediaFormat::Encode);
    QStringList items{QMediaFormat::audioCodecDescription(QMediaFormat::AudioCodec::Unspecified)};
    for (QMediaFormat::AudioCodec codec : codecs)
        items << QMediaFormat::audioCodecDescription(codec);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, miCfgAudio->text(), QString(), items, 0, false, &ok);
    if (ok)
        m_audioCodec = items.indexOf(chosen) <= 0 ? QMediaFormat::AudioCodec::Unspecified : codecs.at(items.indexOf(chosen) - 1);
}

void TfrmWebCam::closeEvent(QCloseEvent* event)
{
    // Close and done both disconnect with status, so any way out of the dialog ends the camera and
    // any recording.
    disconnectCamera(true);
    QDialog::closeEvent(event);
}

void TfrmWebCam::done(int result)
{
    disconnectCamera(true);
    QDialog::done(result);
}

void InstallWebCamModule()
{
    // The window is created once in the start order and registered as the webcam window.
    Startup::SetCreationSlot(QStringLiteral("frmWebCam"), []() -> QWidget* {
        auto* window = new TfrmWebCam;
        SetWebCamWindow(window);
        return window;
    });
    // This step slot runs the file list's temporary-prefix setup and creates no window.
    Startup::SetCreationSlot(QStringLiteral("PictureListTempPrefix"), []() -> QWidget* {
        InitFilesListTempPrefix();
        return nullptr;
    });
}
