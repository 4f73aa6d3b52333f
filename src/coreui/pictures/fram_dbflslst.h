#pragma once
// TframDBFlsLst: the files of one folder (a repair's attachments) as 64×64 pictures: JPEG files
// show a thumbnail, other files the icon of their type (told by their names). Pictures added (lower-case
// .jpg, .bmp, .png) are stored as JPEG, any other file is copied as it is; files are renamed
// keeping their extension, deleted, saved as copies and opened, the folder is opened in the file
// manager, and the camera window takes photos straight into the folder.
#include "coreui/pictures/folderlistframe.h"

class TframDBFlsLst : public TFolderListFrame {
    Q_OBJECT
public:
    explicit TframDBFlsLst(QWidget* parent = nullptr);

    QToolButton *btWebCam = nullptr, *btOpenFolder = nullptr;

    // No source; the folder button stays visible only with mode 2 (the card leaving its files).
    void ClearSource(int mode);
    void SetFolder(const QString& folder);

    // "<folder>WebCam - <time> (<millisecond>).jpg" for a photo taken now.
    QString CameraPhotoName() const;

protected:
    QStringList NameFilters() const override;
    TThumbJob JobFor(const QString& path) const override;
    bool AddFile(const QString& source, const QDateTime& batch, int& position) override;
    QString RenamedPath(const QString& path, const QString& answer) const override;
    void PrepareSaveDialog(QFileDialog& dialog, const QString& path) const override;
    void UpdateButtons() override;

private:
    void setFolderButtonVisible(bool visible);
    void btOpenFolderClick();
    void btWebCamClick();
};

// The prefix of this process's temporary files (its own temporary folder + "vlbrk_tmp_"): set by
// the start, every file named so is deleted when the program ends.
extern QString FilesListTempPrefix;
void InitFilesListTempPrefix();
