#pragma once
// TfrmWebCam ("Web камера"): a camera's live preview, a photo taken from the last preview frame
// and saved as JPEG, and recording into an AVI file, on Qt Multimedia. The file list frame opens
// it to take photos into a repair's folder: it sets the options and the call-backs (the photo's
// file name, each photo taken) through IWebCamWindow. One window, created at start and kept.
#include "coreui/pictures/webcamhook.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QDialog>
#include <QMediaFormat>
#include <QPointer>

class QAction;
class QAudioInput;
class QCamera;
class QComboBox;
class QLabel;
class QLineEdit;
class QMediaCaptureSession;
class QMediaRecorder;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QVideoSink;
class TPreviewPanel;

class TfrmWebCam : public QDialog, public IWebCamWindow {
    Q_OBJECT
public:
    // Our own error codes, one per Qt error value (shown as eight hexadecimal digits).
    static constexpr quint32 CameraErrorBase = 0xA0CA0000;
    static constexpr quint32 RecorderErrorBase = 0xA0CB0000;
    static constexpr quint32 NoFrameError = 0xA0CC0001;
    static constexpr quint32 PhotoWriteError = 0xA0CC0002;
    static constexpr quint32 VideoFileError = 0xA0CD0001;

    explicit TfrmWebCam(QWidget* parent = nullptr);
    ~TfrmWebCam() override;

    TPreviewPanel* pnlPreview = nullptr;
    QWidget* pnlCfg = nullptr;
    QComboBox *cbVideo = nullptr, *cbAudio = nullptr;
    QLineEdit *fneVideo = nullptr, *fneFoto = nullptr;
    QToolBar* tblBtns = nullptr;
    QToolButton *btPlay = nullptr, *btStop = nullptr, *btFoto = nullptr, *btRec = nullptr, *btCfg = nullptr;
    QMenu* pmCfg = nullptr;
    QAction *miCfgCam = nullptr, *miCfgVideo = nullptr, *miCfgAudio = nullptr;
    QTimer* tmrRecBtn = nullptr;

    // ---- IWebCamWindow
    void SetOptions(int options) override { m_options = options; }
    void SetVideoFileNameCallBack(FileNameCallBack callBack) override { m_videoFileName = std::move(callBack); }
    void SetPhotoFileNameCallBack(FileNameCallBack callBack) override { m_photoFileName = std::move(callBack); }
    void SetPhotoTakenCallBack(PhotoTakenCallBack callBack) override { m_photoTaken = std::move(callBack); }
    int ShowModal() override;

    // The text the preview panel shows (the status).
    QString StatusText() const;
    // The session's video sink: every preview frame passes through it; a photo is its last one.
    QVideoSink* VideoSink() const { return m_sink; }
    bool Connected() const { return m_camera != nullptr; }
    bool Recording() const;

    void btPlayClick();
    void btFotoClick();
    void btRecClick();
    void btCfgClick();
    void cbVideoChange();
    void miCfgCamClick();
    void miCfgVideoClick();
    void miCfgAudioClick();
    void tmrRecBtnTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void formActivate();
    void enumerateDevices();
    bool connectCamera(bool withStatus);
    void disconnectCamera(bool withStatus);
    void updateButtons();
    void setStatus(const QString& text);
    void showError(quint32 code, const QString& detail);
    static QString codeText(quint32 code);

    int m_options = 0;
    FileNameCallBack m_videoFileName, m_photoFileName;
    PhotoTakenCallBack m_photoTaken;
    QList<QCameraDevice> m_videoDevices;
    QList<QAudioDevice> m_audioDevices;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    QCamera* m_camera = nullptr;
    QAudioInput* m_audio = nullptr;
    QMediaRecorder* m_recorder = nullptr;
    QCameraFormat m_cameraFormat;
    QMediaFormat::VideoCodec m_videoCodec = QMediaFormat::VideoCodec::Unspecified;
    QMediaFormat::AudioCodec m_audioCodec = QMediaFormat::AudioCodec::Unspecified;
    QIcon m_recIcon;
    bool m_failed = false;  // the connection failed: torn down without further status texts
};

// Creates the camera window at start (the slot "frmWebCam") and fills the slot
// "PictureListTempPrefix" with the file list frame's temporary-file prefix.
void InstallWebCamModule();
