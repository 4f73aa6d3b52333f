/*
 * Shows the picture files of one folder as icons that start as a placeholder and are replaced by a
 * TThumbRunner's thumbnails as they arrive, with toolbar buttons and a context menu to add,
 * rename, delete, save out and refresh. Row i of the list and m_files[i] describe the same file;
 * m_images holds the placeholder at index 0 and received thumbnails after it, each item's
 * ImageIndexRole pointing there. Every action on the folder stops the runner first, then refills
 * the list and restarts the thumbnails. Nothing is listed until SetFolder has set a folder and
 * mode 2.
 */
#include "coreui/pictures/folderlistframe.h"

#include "core/pascalformat.h"
#include "core/shellopen.h"
#include "core/waitscope.h"
#include "coreui/frm_wait.h"
#include "coreui/pictures/picturefiles.h"
#include "platform/clock.h"
#include "platform/dataset/inputquery.h"
#include "platform/dataset/prompter.h"
#include "platform/filecopy.h"
#include "platform/filedialog.h"
#include "platform/ini/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The picture an item shows until its thumbnail is in: an empty frame.
QImage placeholder()
{
    // A white square with a grey frame from 8 to ThumbSide - 9 on both axes and a peak from its
    // lower-left corner up to the centre and down to the lower-right corner.
    QImage image(ThumbSide, ThumbSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0xB0, 0xB0, 0xB0));
    painter.drawRect(8, 8, ThumbSide - 17, ThumbSide - 17);
    painter.drawLine(8, ThumbSide - 9, ThumbSide / 2, ThumbSide / 2);
    painter.drawLine(ThumbSide / 2, ThumbSide / 2, ThumbSide - 9, ThumbSide - 9);
    return image;
}
}  // namespace

TFolderListFrame::TFolderListFrame(Texts texts, QWidget* parent) : QWidget(parent), m_texts(std::move(texts))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    layout->addWidget(ToolBar1);

    lv = new QListWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setViewMode(QListView::IconMode);
    lv->setIconSize(QSize(ThumbSide, ThumbSide));
    lv->setGridSize(QSize(ThumbSide + 72, ThumbSide + 52));  // room for names on three lines
    lv->setMovement(QListView::Static);
    lv->setResizeMode(QListView::Adjust);
    lv->setWordWrap(true);
    lv->setUniformItemSizes(true);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lv, 1);

    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    // Index 0 of the image store stays this placeholder; StartThumbs and ClearList cut the store
    // back to it.
    m_images << placeholder();

    connect(lv, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(lv, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { lvDblClick(item); });
    connect(lv, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A disabled frame shows no menu; otherwise the menu items follow the selection just
        // before it pops up.
        if (!m_enabled)
            return;
        pmPopup();
        pm->popup(lv->viewport()->mapToGlobal(at));
    });
    connect(&m_runner, &TThumbRunner::ThumbReady, this, &TFolderListFrame::thumbReady);
    connect(&m_runner, &TThumbRunner::Ended, this, &TFolderListFrame::ThumbsDone);
}

// Stops the thumbnail runner before the list and image store it feeds are destroyed.
TFolderListFrame::~TFolderListFrame() { m_runner.Stop(); }

QToolButton* TFolderListFrame::AddToolButton(const char* name, const QString& hint, const QIcon& icon)
{
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    ToolBar1->addWidget(button);
    return button;
}

void TFolderListFrame::WireButtons()
{
    const auto wire = [this](QToolButton* button, QAction* item, void (TFolderListFrame::*click)()) {
        // Each handler runs inside RunShowingErrors; a null button or item is simply not
        // connected, and add and refresh have no menu item.
        const auto run = [this, click] { RunShowingErrors([&] { (this->*click)(); }); };
        if (button)
            connect(button, &QToolButton::clicked, this, run);
        if (item)
            connect(item, &QAction::triggered, this, run);
    };
    wire(btAdd, nullptr, &TFolderListFrame::btAddClick);
    wire(btRen, miEdit, &TFolderListFrame::btRenClick);
    wire(btDel, miDel, &TFolderListFrame::btDelClick);
    wire(btSaveImg, miSave, &TFolderListFrame::btSaveImgClick);
    wire(btRefresh, nullptr, &TFolderListFrame::btRefreshClick);
    UpdateButtons();
}

void TFolderListFrame::SetEnabledState(bool enabled)
{
    m_enabled = enabled;
    for (QToolButton* b : {btAdd, btRen, btDel, btSaveImg, btRefresh})
        if (b)
            b->setEnabled(enabled);
    for (QAction* a : {miEdit, miSave, miDel})
        if (a)
            a->setEnabled(enabled);
    // Run last so that rename, save and delete, just enabled with the rest, stay enabled only
    // while an item is selected.
    UpdateButtons();
}

void TFolderListFrame::UpdateButtons()
{
    const bool selected = m_enabled && lv->currentItem() && lv->currentItem()->isSelected();
    btRen->setEnabled(selected);
    btSaveImg->setEnabled(selected);
    btDel->setEnabled(selected);
}

void TFolderListFrame::pmPopup()
{
    const bool selected = m_enabled && lv->currentItem() && lv->currentItem()->isSelected();
    for (QAction* a : {miEdit, miSave, miDel})
        a->setEnabled(selected);
}

void TFolderListFrame::SetFolder(const QString& folder)
{
    // An empty folder is ignored, keeping the previous folder and mode; the list is not filled
    // here, so FillList must follow.
    if (folder.isEmpty())
        return;
    m_folder = WithTrailingSeparator(folder);
    m_mode = 2;
}

void TFolderListFrame::FillList()
{
    lv->clear();
    m_files.clear();
    if (m_mode != 2 || m_folder.isEmpty())
        return;
    const QDir dir(m_folder);
    // Only files of the folder itself that match NameFilters, sorted by name; an item shows the
    // name without its last suffix (a.b.jpg shows as a.b).
    const QFileInfoList entries = dir.entryInfoList(NameFilters(), QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(m_images.constFirst())), entry.completeBaseName(), lv);
        item->setData(ImageIndexRole, 0);
        item->setToolTip(entry.fileName());
        m_files << entry.absoluteFilePath();
    }
    UpdateButtons();
}

void TFolderListFrame::StartThumbs()
{
    m_runner.Stop();
    // Drops the previous run's thumbnails so image indexes restart at 1, and queues one job per
    // row in row order, as thumbReady reads the index it gets as the row.
    m_images.resize(1);
    const QIcon placeholderIcon(QPixmap::fromImage(m_images.constFirst()));
    QList<TThumbJob> jobs;
    for (int i = 0; i < lv->count(); ++i) {
        lv->item(i)->setIcon(placeholderIcon);
        lv->item(i)->setData(ImageIndexRole, 0);
        jobs << JobFor(m_files.value(i));
    }
    m_runner.Start(std::move(jobs));
}

void TFolderListFrame::StopThumbs() { m_runner.Stop(); }

void TFolderListFrame::ClearList()
{
    lv->clear();
    m_files.clear();
    m_images.resize(1);
    UpdateButtons();
}

void TFolderListFrame::thumbReady(int index, const QImage& thumb)
{
    QListWidgetItem* item = lv->item(index);
    // A row that no longer exists after the list changed is skipped.
    if (!item)
        return;
    m_images << thumb;
    item->setIcon(QIcon(QPixmap::fromImage(thumb)));
    // Thumbnails are stored in arrival order: if row 3's comes first it gets image index 1.
    item->setData(ImageIndexRole, int(m_images.size() - 1));
}

bool TFolderListFrame::ReadyFolder() const
{
    // Evaluated left to right, so ForceFolder runs only on a mode-2 folder that FolderIsOwn
    // accepts.
    return m_mode == 2 && !m_folder.isEmpty() && FolderIsOwn(m_folder) && ForceFolder(m_folder);
}

QString TFolderListFrame::SelectedPath() const
{
    QListWidgetItem* item = lv->currentItem();
    if (!item || !item->isSelected())
        return {};
    return m_files.value(lv->row(item));
}

void TFolderListFrame::btAddClick()
{
    TFileDialog dialog(this, QStringLiteral("opd"), QString(),
                       Settings ? Settings->readString(QLatin1String(m_texts.section), QStringLiteral("Path")) : QString(),
                       m_texts.openFilter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // One time, taken before the dialog, is shared by every file of this addition.
    const QDateTime batch = CurrentDateTime();
    if (m_mode != 2 || dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !ReadyFolder())
        return;
    {
        const TWaitScope wait(m_texts.loading);
        TfrmWait::SetProgress(0);
        StopThumbs();
        int last = 0;  // the position the last added file took
        for (int i = 1; i <= chosen.size(); ++i) {
            // A position is at least the file's number in the choice and above the last one added:
            // three files with the first failing ask 1, 2 and 3, last staying 0 after the first.
            int position = qMax(last + 1, i);
            if (AddFile(chosen.at(i - 1), batch, position))
                last = position;
            // With three files the progress reads 33, 67 and 100 percent.
            const int percent = qRound(i * 100.0 / chosen.size());
            TfrmWait::DoWaitText(m_texts.loading + QStringLiteral(" - ") + QString::number(percent) + QLatin1Char('%'));
            TfrmWait::SetProgress(quint8(percent));
        }
        FillList();
        StartThumbs();
    }
    // The next addition opens in the folder of the first file chosen this time.
    if (Settings)
        Settings->writeString(QLatin1String(m_texts.section), QStringLiteral("Path"),
                              WithTrailingSeparator(QFileInfo(chosen.constFirst()).absolutePath()));
}

void TFolderListFrame::btRenClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    const QString caption = lv->currentItem()->text();
    QString answer = caption;
    // The prompt starts with the shown name; a cancel or an unchanged name does nothing.
    if (!InputQuery(m_texts.renameCaption, m_texts.renamePrompt, answer) || answer == caption)
        return;
    StopThumbs();
    if (QFileInfo::exists(path)) {
        const QString target = RenamedPath(path, answer);
        if (!IsPlainFileName(QFileInfo(target).fileName()) || !IsPlainFileName(answer) || !FolderIsOwn(m_folder)) {
            MessageDlg(PascalFormat(m_texts.failed, {answer}), mtWarning, mbOK);
        } else if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            MessageDlg(PascalFormat(m_texts.exists, {answer}), mtInformation, mbOK);
        } else if (!QFile::rename(path, target)) {
            MessageDlg(PascalFormat(m_texts.failed, {answer}), mtWarning, mbOK);
        }
    }
    FillList();
    StartThumbs();
}

void TFolderListFrame::btDelClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    if (MessageDlg(PascalFormat(m_texts.deleteQuestion, {lv->currentItem()->text()}), mtWarning, mbYesNo) != mrYes)
        return;
    StopThumbs();
    // Counted before the removal: when the deleted file was the only item and the folder is left
    // empty, the folder goes too.
    const int items = lv->count();
    if (FolderIsOwn(m_folder)) {
        // The entry itself goes (a link, never what it leads to).
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            QFile::remove(path);
        if (items <= 1 && DirIsEmpty(m_folder))
            RemoveFolderWhenEmpty(m_folder);
    }
    FillList();
    StartThumbs();
}

void TFolderListFrame::PrepareSaveDialog(QFileDialog& dialog, const QString&) const
{
    // A name typed without a suffix gets .jpg; the source path is not used here.
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
}

void TFolderListFrame::btSaveImgClick()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    TFileDialog dialog(this, QStringLiteral("svd"), QString(), QString(), m_texts.saveFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    PrepareSaveDialog(dialog, path);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().constFirst();
    StopThumbs();
    // Copying out leaves the folder unchanged, so the list is not refilled and only the thumbnails
    // start again.
    if (QFileInfo::exists(path) && CopyFileOnto(path, target) == TFileCopy::Failed)
        MessageDlg(PascalFormat(m_texts.failed, {target}), mtWarning, mbOK);
    StartThumbs();
}

void TFolderListFrame::btRefreshClick()
{
    StopThumbs();
    ClearList();
    FillList();
    StartThumbs();
}

void TFolderListFrame::lvDblClick(QListWidgetItem* item)
{
    const QString path = m_files.value(lv->row(item));
    // Opens the file with the system's handler, skipped when the row has no path or the file is
    // gone.
    if (!path.isEmpty() && QFileInfo::exists(path))
        ShellOpen(QUrl::fromLocalFile(path));
}
