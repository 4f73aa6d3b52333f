#include "platform/filedialog.h"

#include "platform/dataset/prompter.h"
#include "platform/db/enginefiles.h"
#include "platform/filedialog_rs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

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
QString chosenFile(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                   const QString& filter, QString* selectedFilter, QFileDialog::AcceptMode mode)
{
    TFileDialog dialog(parent, objectName, caption, directory, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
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
    return chosenFile(parent, objectName, caption, directory, filter, selectedFilter, QFileDialog::AcceptOpen);
}

QString SaveFileName(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter)
{
    return chosenFile(parent, objectName, caption, directory, filter, selectedFilter, QFileDialog::AcceptSave);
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

void AdoptPrintDialog(QDialog& printDialog)
{
    // The output file's field completes what is typed from a folder model of its own.
    for (QFileSystemModel* model : printDialog.findChildren<QFileSystemModel*>())
        model->setIconProvider(const_cast<TNameOnlyIconProvider*>(&TFileDialog::IconProvider()));

    auto* name = printDialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* printers = printDialog.findChild<QComboBox*>(QStringLiteral("printers"));
    if (!name)
        return;
    // Its button asks for the file through a dialog of this factory; the file chosen is printed
    // to, as with Qt's own (whose question whether to replace the file comes on printing).
    if (auto* browse = printDialog.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"))) {
        QObject::disconnect(browse, SIGNAL(clicked()), nullptr, nullptr);
        QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(browse, &QAbstractButton::clicked, &printDialog, [&printDialog, name, printers] {
            TFileDialog dialog(&printDialog, QStringLiteral("dlgPrintToFile"),
                               QCoreApplication::translate("QPrintDialog", "Print To File ..."), name->text());
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return;
            name->setText(dialog.selectedFiles().constFirst());
            if (printers)
                printers->setCurrentIndex(printers->count() - 1);  // printing to a file
        });
    }
    // Printing to a file of the open database is refused before Qt's own check, which opens the
    // file to see that it can be written.
    auto* buttons = printDialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons && QObject::disconnect(buttons, SIGNAL(accepted()), &printDialog, SLOT(_q_checkFields()))) {
        QObject::connect(buttons, &QDialogButtonBox::accepted, &printDialog, [&printDialog, name] {
            // A relative name: Qt's check opens it in the working folder (the program's), the
            // printing writes it in the home folder.
            for (const QString& file :
                 {QFileInfo(name->text()).absoluteFilePath(), QDir::home().absoluteFilePath(name->text())}) {
                if (name->isEnabled() && db::IsDatabaseFile(file)) {
                    MessageDlg(filedialog::rs001.arg(QDir::toNativeSeparators(file)), mtWarning, mbOK);
                    return;
                }
            }
            QMetaObject::invokeMethod(&printDialog, "_q_checkFields");
        });
    }
}

}  // namespace FileDialogs
