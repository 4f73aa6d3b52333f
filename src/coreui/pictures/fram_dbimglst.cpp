/*
 * A picture-list frame built on TFolderListFrame and restricted to JPEG files. The constructor
 * adds its toolbar buttons and popup-menu entries to the base frame. The overrides make the base
 * list only "*.jpg" files and have every thumbnail read from its file. Added files are converted
 * to JPEG and written under a batch name. A renamed file gets the ".jpg" extension back.
 */
#include "coreui/pictures/fram_dbimglst.h"

#include "coreui/pictures/picturefiles.h"
#include "coreui/pictures/pictures_rs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QStyle>
#include <QToolBar>

TframDBImgLst::TframDBImgLst(QWidget* parent)
    : TFolderListFrame({"LoadFoto", fram_dbimglst::rs001, fram_dbimglst::rs002, fram_dbimglst::rs003, fram_dbimglst::rs004,
                        fram_dbimglst::rs005, fram_dbimglst::rs006, QStringLiteral("Pictures (*.jpg *.bmp *.png)"),
                        QStringLiteral("Файлы JPEG (*.jpg)")},
                       parent)
{
    setObjectName(QStringLiteral("framDBImgLst"));
    QStyle* style = QApplication::style();
    btAdd = AddToolButton("btAdd", QStringLiteral("Добавить изображение из файла..."),
                          style->standardIcon(QStyle::SP_FileDialogNewFolder));
    btRen = AddToolButton("btRen", QStringLiteral("Переименовывать изображение..."),
                          style->standardIcon(QStyle::SP_FileDialogDetailedView));
    btDel = AddToolButton("btDel", QStringLiteral("Удалить изображение..."), style->standardIcon(QStyle::SP_TrashIcon));
    ToolBar1->addSeparator();
    btSaveImg = AddToolButton("btSaveImg", QStringLiteral("Сохранить изображение в файл..."),
                              style->standardIcon(QStyle::SP_DialogSaveButton));
    ToolBar1->addSeparator();
    btRefresh = AddToolButton("btRefresh", QStringLiteral("Обновить"), style->standardIcon(QStyle::SP_BrowserReload));
    miEdit = pm->addAction(QStringLiteral("Переименовывать изображение..."));
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miSave = pm->addAction(QStringLiteral("Сохранить изображение в файл..."));
    miSave->setObjectName(QStringLiteral("miSave"));
    pm->addSeparator();
    miDel = pm->addAction(QStringLiteral("Удалить изображение..."));
    miDel->setObjectName(QStringLiteral("miDel"));
    WireButtons();
}

QStringList TframDBImgLst::NameFilters() const { return {QStringLiteral("*.jpg")}; }

// readPicture is true and no icon is given, so the thumbnail worker opens and decodes the file at
// that path itself.
TThumbJob TframDBImgLst::JobFor(const QString& path) const { return {path, true, {}}; }

// Any source the Qt image readers can decode is accepted. It fails before anything is written when
// the file cannot be opened or PictureToJpeg cannot read it.
bool TframDBImgLst::AddFile(const QString& source, const QDateTime& batch, int& position)
{
    QFile in(source);
    QByteArray jpeg;
    if (!in.open(QIODevice::ReadOnly) || !PictureToJpeg(in.readAll(), jpeg))
        return false;
    // The position FreePosition returns for the name-building lambda replaces the caller's,
    // because the reference passes it back.
    position = FreePosition(position, [&](int p) { return MakeItemName(batch, p) + QStringLiteral(".jpg"); });
    QFile out(Folder() + MakeItemName(batch, position) + QStringLiteral(".jpg"));
    // NewOnly makes the open fail when a file of that name already exists, so an existing picture
    // is never overwritten.
    if (!out.open(QIODevice::NewOnly))
        return false;
    // A short write counts as a failure.
    return out.write(jpeg) == jpeg.size();
}

// The old path is not used. An answer "front" becomes Folder() + "front.jpg".
QString TframDBImgLst::RenamedPath(const QString&, const QString& answer) const
{
    return Folder() + answer + QStringLiteral(".jpg");
}
