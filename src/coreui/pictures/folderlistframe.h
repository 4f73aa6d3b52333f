#pragma once
// What the picture list frame and the file list frame share: the files of one folder shown as
// 64×64 pictures with their names, thumbnails built by a worker thread, and adding, renaming,
// deleting, saving a copy and opening the files. The two frames differ in which files they show,
// how they add them and the texts they use; each is a small class over this one.
#include "coreui/pictures/thumbworker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class IniFile;
class QAction;
class QFileDialog;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolBar;
class QToolButton;

class TFolderListFrame : public QWidget {
    Q_OBJECT
public:
    // The item data role holding the index of the item's picture in ImgLst (0: the placeholder).
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    ~TFolderListFrame() override;

    QListWidget* lv = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton *btAdd = nullptr, *btRen = nullptr, *btDel = nullptr, *btSaveImg = nullptr, *btRefresh = nullptr;
    QMenu* pm = nullptr;
    QAction *miEdit = nullptr, *miSave = nullptr, *miDel = nullptr;

    // The settings that keep the folder of the last files added (the owner sets them).
    IniFile* Settings = nullptr;

    void SetEnabledState(bool enabled);
    void SetFolder(const QString& folder);
    void FillList();
    void StartThumbs();
    void StopThumbs();
    void ClearList();

    int Mode() const { return m_mode; }
    QString Folder() const { return m_folder; }
    QStringList FileList() const { return m_files; }
    // The pictures of the items: the placeholder first, then each thumbnail as it came in.
    const QList<QImage>& ImgLst() const { return m_images; }
    bool ThumbsRunning() const { return m_runner.Running(); }

signals:
    // The worker ended (by itself or stopped): every thumbnail it could build is in.
    void ThumbsDone();

protected:
    struct Texts {
        const char* section;  // settings section of the last folder
        QString renameCaption, renamePrompt, deleteQuestion, loading, exists, failed;
        QString openFilter;
        QString saveFilter;
    };
    TFolderListFrame(Texts texts, QWidget* parent);

    // ---- what the two frames do differently
    virtual QStringList NameFilters() const = 0;  // empty: every file
    virtual TThumbJob JobFor(const QString& path) const = 0;  // on the GUI thread
    // Adds one chosen file at `position` of the batch (the name moves on to a free one);
    // false when the file was skipped.
    virtual bool AddFile(const QString& source, const QDateTime& batch, int& position) = 0;
    // The first position from `position` on whose name (given by nameOf) is free in the folder.
    template <typename NameOf>
    int FreePosition(int position, NameOf nameOf) const
    {
        while (QFileInfo::exists(Folder() + nameOf(position)) || QFileInfo(Folder() + nameOf(position)).isSymLink())
            ++position;
        return position;
    }
    virtual QString RenamedPath(const QString& path, const QString& answer) const = 0;
    virtual void PrepareSaveDialog(QFileDialog& dialog, const QString& path) const;
    virtual void UpdateButtons();

    // Connects the buttons and menu items the frame made to their handlers.
    void WireButtons();
    QToolButton* AddToolButton(const char* name, const QString& hint, const QIcon& icon);
    // The folder is set, exists or can be created, and is the frame's own.
    bool ReadyFolder() const;
    void ClearSourceMode() { m_mode = 0; }
    QString SelectedPath() const;
    bool Enabled() const { return m_enabled; }

private:
    void btAddClick();
    void btRenClick();
    void btDelClick();
    void btSaveImgClick();
    void btRefreshClick();
    void lvDblClick(QListWidgetItem* item);
    void pmPopup();
    void thumbReady(int index, const QImage& thumb);

    Texts m_texts;
    int m_mode = 0;
    QString m_folder;
    QStringList m_files;
    QList<QImage> m_images;
    bool m_enabled = true;
    TThumbRunner m_runner;
};
