#include "platform/filedialog.h"

#include "platform/dataset/prompter.h"
#include "platform/db/enginefiles.h"
#include "platform/filedialog_rs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QIcon TNameOnlyIconProvider::icon(const QFileInfo& info) const
{
    // Whether it is a folder, the folder's listing has seen already (a look at the entry, which
    // opens nothing).
    if (info.isDir())
        return icon(Folder);
    const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    return themed.isNull() ? icon(File) : themed;
}

QString TNameOnlyIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);  // a folder, a drive or a link: told without reading
    const QMimeType type = m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

namespace filedialog_detail {

NoDesktopDialog::NoDesktopDialog() : m_was(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs))
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void NoDesktopDialog::restore() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_was); }

}  // namespace filedialog_detail

namespace {

QString folderOf(const QString& directory)
{
    if (directory.isEmpty())
        return {};
    const QFileInfo info(directory);
    return info.isDir() ? directory : info.absolutePath();
}

QString proposedName(const QString& directory)
{
    if (directory.isEmpty())
        return {};
    const QFileInfo info(directory);
    return info.isDir() ? QString() : info.fileName();
}

}  // namespace

TFileDialog::TFileDialog(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                         const QString& filter)
    : QFileDialog(parent, caption, folderOf(directory), filter)
{
    restore();
    setObjectName(objectName);
    setOption(QFileDialog::DontUseNativeDialog);
    // Before the events that bring the folder's files in: Qt's own provider never sees them.
    setIconProvider(const_cast<TNameOnlyIconProvider*>(&IconProvider()));
    if (const QString name = proposedName(directory); !name.isEmpty())
        selectFile(name);
}

const TNameOnlyIconProvider& TFileDialog::IconProvider()
{
    static const TNameOnlyIconProvider provider;
    return provider;
}

void TFileDialog::accept()
{
    if (fileMode() != QFileDialog::Directory) {
        for (const QString& file : selectedFiles()) {
            if (db::IsDatabaseFile(file)) {
                MessageDlg(filedialog::rs001.arg(QDir::toNativeSeparators(file)), mtWarning, mbOK);
                return;
            }
        }
    }
    QFileDialog::accept();
}

namespace FileDialogs {

namespace {
QString chosenFile(TFileDialog& dialog, QString* selectedFilter)
{
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}
}  // namespace

QString OpenFileName(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter)
{
    TFileDialog dialog(parent, objectName, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog, selectedFilter);
}

QString SaveFileName(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter)
{
    TFileDialog dialog(parent, objectName, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosenFile(dialog, selectedFilter);
}

QString ExistingFolder(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory)
{
    TFileDialog dialog(parent, objectName, caption, directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace FileDialogs
