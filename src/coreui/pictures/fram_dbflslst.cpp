/*
 * The attachments frame built on the shared folder list. The constructor makes the tool buttons
 * and menu items, then WireButtons connects the shared ones, while the open-folder and camera
 * buttons are connected here. JobFor tells the worker, file by file, whether to decode a JPEG or
 * to use an icon image already made. AddFile stores pictures as JPEG and other files as they are,
 * each under a free dated name, and RenamedPath and PrepareSaveDialog keep the file's extension.
 * The camera window is a process-wide pointer set from outside, and btWebCamClick gives it
 * callbacks only while its modal window is open.
 */
#include "coreui/pictures/fram_dbflslst.h"

#include "core/gunit.h"
#include "core/pascalformat.h"
#include "core/shellopen.h"
#include "coreui/pictures/picturefiles.h"
#include "coreui/pictures/pictures_rs.h"
#include "coreui/pictures/webcamhook.h"
#include "platform/clock.h"
#include "platform/dataset/prompter.h"
#include "platform/filedialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

// Stays empty until InitFilesListTempPrefix copies TempFilePrefix into it, so that call has to
// come before any use.
QString FilesListTempPrefix;

void InitFilesListTempPrefix() { FilesListTempPrefix = TempFilePrefix; }

namespace {
// The camera window shared by every frame; it is null until SetWebCamWindow sets it, and
// btWebCamClick does nothing while it is null.
IWebCamWindow* g_webCam = nullptr;

// Only the last suffix, with its case kept: "scan.JPG" gives ".JPG", "a.tar.gz" gives ".gz",
// "notes" gives an empty string.
QString extensionOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}
}  // namespace

IWebCamWindow* WebCamWindow() { return g_webCam; }
void SetWebCamWindow(IWebCamWindow* window) { g_webCam = window; }

// The texts follow the order of the Texts fields: settings section, rename caption and prompt,
// delete question, loading, exists, failed, then the open and save filters, both of which take any
// file.
TframDBFlsLst::TframDBFlsLst(QWidget* parent)
    : TFolderListFrame({"LoadFile", fram_dbflslst::rs001, fram_dbflslst::rs002, fram_dbflslst::rs003, fram_dbflslst::rs004,
                        fram_dbflslst::rs005, fram_dbflslst::rs006, QStringLiteral("Any file (*)"),
                        QStringLiteral("Any file (*)")},
                       parent)
{
    setObjectName(QStringLiteral("framDBFlsList"));
    QStyle* style = QApplication::style();
    // The base class's button fields have to be set before WireButtons runs, because it connects
    // whatever they hold.
    btAdd = AddToolButton("btAdd", QStringLiteral("Добавить файл..."), style->standardIcon(QStyle::SP_FileDialogNewFolder));
    btRen = AddToolButton("btRen", QStringLiteral("Переименовывать..."), style->standardIcon(QStyle::SP_FileDialogDetailedView));
    btDel = AddToolButton("btDel", QStringLiteral("Удалить..."), style->standardIcon(QStyle::SP_TrashIcon));
    ToolBar1->addSeparator();
    btSaveImg =
        AddToolButton("btSaveImg", QStringLiteral("Сохранить в файл..."), style->standardIcon(QStyle::SP_DialogSaveButton));
    ToolBar1->addSeparator();
    btRefresh = AddToolButton("btRefresh", QStringLiteral("Обновить"), style->standardIcon(QStyle::SP_BrowserReload));
    btWebCam =
        AddToolButton("btWebCam", QStringLiteral("Получить изображение с Web-камеры"), style->standardIcon(QStyle::SP_MediaPlay));
    ToolBar1->addSeparator();
    // This button has no tooltip, so it gets its accessible name on the next line.
    btOpenFolder = AddToolButton("btOpenFolder", QString(), style->standardIcon(QStyle::SP_DirOpenIcon));
    btOpenFolder->setAccessibleName(QStringLiteral("Открыть папку"));
    miEdit = pm->addAction(QStringLiteral("Переименовать..."));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miSave = pm->addAction(QStringLiteral("Сохранить в файл..."));
    miSave->setObjectName(QStringLiteral("miSave"));
    pm->addSeparator();
    miDel = pm->addAction(QStringLiteral("Удалить..."));
    miDel->setObjectName(QStringLiteral("miDel"));
    // These two buttons are not base fields, so WireButtons does not know them and they are
    // connected here, each handler run through RunShowingErrors.
    connect(btOpenFolder, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btOpenFolderClick(); }); });
    connect(btWebCam, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btWebCamClick(); }); });
    WireButtons();
    // The frame starts with no source and with the folder button hidden.
    ClearSource(0);
}

void TframDBFlsLst::setFolderButtonVisible(bool visible)
{
    // A tool bar shows and hides its widgets through their actions.
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == btOpenFolder)
            action->setVisible(visible);
}

void TframDBFlsLst::ClearSource(int mode)
{
    // The frame's mode is always reset to 0; the argument only decides whether the folder button
    // is shown.
    ClearSourceMode();
    setFolderButtonVisible(mode == 2);
}

void TframDBFlsLst::SetFolder(const QString& folder)
{
    // An empty folder is ignored: the previous folder and the button's visibility stay as they
    // were.
    if (folder.isEmpty())
        return;
    TFolderListFrame::SetFolder(folder);
    // Any folder that is set shows the button, even after ClearSource hid it; the click still does
    // nothing unless Mode() is 2.
    setFolderButtonVisible(true);
}

void TframDBFlsLst::UpdateButtons()
{
    // The base class sets its own buttons first; the two extra buttons then follow the same
    // enabled flag.
    TFolderListFrame::UpdateButtons();
    btWebCam->setEnabled(Enabled());
    btOpenFolder->setEnabled(Enabled());
}

// With no name filters every file in the folder is listed.
QStringList TframDBFlsLst::NameFilters() const { return {}; }

TThumbJob TframDBFlsLst::JobFor(const QString& path) const
{
    // Only a ".jpg" suffix, in any case, gets a decoded thumbnail: "a.JPG" does, while "a.jpeg"
    // and "a.png" show a type icon.
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("JPG"))
        return {path, true, {}};
    // The icon of the type, told by the file's name (the file itself is not opened), is looked up
    // here, on the GUI thread, and handed over.
    const QIcon icon = TFileDialog::IconProvider().icon(QFileInfo(path));
    // When there is no icon the job carries a null image.
    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(ThumbSide, ThumbSide).toImage();
    return {path, false, image};
}

// The whole source is read into memory. Pictures are converted and written as ".jpg", and other
// files are copied byte for byte under their own extension. The result is false when the source
// can't be read, the conversion fails, the name can't be fitted or the target already exists.
bool TframDBFlsLst::AddFile(const QString& source, const QDateTime& batch, int& position)
{
    const QFileInfo info(source);
    const QString extension = extensionOf(source);
    const bool picture =
        extension == QLatin1String(".jpg") || extension == QLatin1String(".bmp") || extension == QLatin1String(".png");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    if (picture) {
        QByteArray jpeg;
        if (!PictureToJpeg(bytes, jpeg))
            return false;
        bytes = jpeg;
    }
    const QString targetExtension = picture ? QStringLiteral(".jpg") : extension;
    // The added date and position must fit in a file name: the source's own name is cut.
    const QString tail = QStringLiteral(" - ") + MakeItemName(batch, 0) + targetExtension;
    const QString base = FitFileName(info.completeBaseName(), tail);
    // An empty result for a non-empty base means nothing fitted. A source whose base is empty,
    // such as ".profile", goes on with an empty base.
    if (base.isEmpty() && !info.completeBaseName().isEmpty())
        return false;
    // Names that exist or are symlinks are skipped: if positions 0 and 1 are taken, position
    // becomes 2, and the caller goes on from there.
    position =
        FreePosition(position, [&](int p) { return base + QStringLiteral(" - ") + MakeItemName(batch, p) + targetExtension; });
    QFile out(Folder() + base + QStringLiteral(" - ") + MakeItemName(batch, position) + targetExtension);
    // NewOnly fails if a file appeared after the check, so an existing file is never overwritten.
    if (!out.open(QIODevice::NewOnly))
        return false;
    // True only when every byte was written.
    return out.write(bytes) == bytes.size();
}

QString TframDBFlsLst::RenamedPath(const QString& path, const QString& answer) const
{
    // The answer replaces the whole base name and the old extension stays: renaming "a.pdf" to "b"
    // gives "<folder>b.pdf".
    return Folder() + answer + extensionOf(path);
}

void TframDBFlsLst::PrepareSaveDialog(QFileDialog& dialog, const QString& path) const
{
    // For "x.pdf" the dialog proposes "x.pdf", appends "pdf" when the user leaves it out, and
    // filters ".pdf (*.pdf)"; a file with no extension leaves the dialog's filter as it is.
    const QString extension = extensionOf(path);
    dialog.selectFile(QFileInfo(path).fileName());
    if (extension.isEmpty())
        return;
    dialog.setDefaultSuffix(extension.mid(1));
    dialog.setNameFilter(extension + QStringLiteral(" (*") + extension + QLatin1Char(')'));
}

void TframDBFlsLst::btOpenFolderClick()
{
    // Works only in mode 2. A missing folder must be confirmed by the user, must be the program's
    // own, and must be created before it is opened; any refusal or failure ends quietly.
    if (Mode() != 2 || Folder().isEmpty())
        return;
    if (!QFileInfo(Folder()).isDir()) {
        if (MessageDlg(fram_dbflslst::rs007, mtConfirmation, mbYesNo) != mrYes || !FolderIsOwn(Folder()) ||
            !ForceFolder(Folder()))
            return;
    }
    ShellOpen(QUrl::fromLocalFile(Folder()));
}

QString TframDBFlsLst::CameraPhotoName() const
{
    const QDateTime now = CurrentDateTime();
    // The milliseconds of the same clock reading serve as the position, so two photos taken within
    // one second get different names.
    return Folder() + QStringLiteral("WebCam - ") + MakeItemName(now, now.time().msec()) + QStringLiteral(".jpg");
}

// Needs mode 2 and a camera window; when the folder can't be readied the user is warned with the
// folder shown in native separators.
void TframDBFlsLst::btWebCamClick()
{
    IWebCamWindow* camera = WebCamWindow();
    if (Mode() != 2 || !camera)
        return;
    if (!ReadyFolder()) {
        MessageDlg(PascalFormat(fram_dbflslst::rs901, {QDir::toNativeSeparators(Folder())}), mtWarning, mbOK);
        return;
    }
    camera->SetOptions(IWebCamWindow::OptAutoConnect);
    // Every photo goes into the folder under its own name; one the folder can no longer take
    // gets no name, so the window reports it unsaved rather than writing it elsewhere.
    camera->SetPhotoFileNameCallBack([this](const QString&) { return ReadyFolder() ? CameraPhotoName() : QString(); });
    // After each photo the worker is stopped, the list is refilled and the worker is started
    // again, so the new file appears and gets its picture.
    camera->SetPhotoTakenCallBack([this](const QString&) {
        StopThumbs();
        FillList();
        StartThumbs();
    });
    camera->ShowModal();
    // The window outlives this frame: it must not call back into it later.
    camera->SetPhotoFileNameCallBack({});
    camera->SetPhotoTakenCallBack({});
}
