#pragma once
// TframDBImgLst: the pictures (JPEG files) of one folder as 64×64 thumbnails with their names:
// pictures are added from files (stored as JPEG under the batch's time and position), renamed,
// deleted, saved as copies and opened with the desktop's viewer. The goods photo page shows the
// photos of a goods item with it.
#include "coreui/pictures/folderlistframe.h"

class TframDBImgLst : public TFolderListFrame {
    Q_OBJECT
public:
    explicit TframDBImgLst(QWidget* parent = nullptr);

    void ClearSource() { ClearSourceMode(); }

protected:
    QStringList NameFilters() const override;
    TThumbJob JobFor(const QString& path) const override;
    bool AddFile(const QString& source, const QDateTime& batch, int& position) override;
    QString RenamedPath(const QString& path, const QString& answer) const override;
};
