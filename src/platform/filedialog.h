#pragma once
// Every file dialog of the program, the report engine's included, is made here.
//
// A file dialog shows a folder, and Qt's own dialog asks its icon provider for each file's icon
// and type; Qt's provider tells a type by opening the file and reading its first bytes whenever
// the name leaves it open, and the desktop's own dialog, run in this process, does the same.
// Opening and closing a file of the database (its log "-wal", the log's index "-shm") outside the
// engine must never happen in this process (platform/db/enginefiles.h says why), whatever folder
// the user goes to. So the dialogs made here are Qt's own, and they show files by name alone: no
// file of the folder is opened until the user has chosen it, and the files of an open database
// can't be chosen at all (an import read from them, or a copy written over them).
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>

// Icons and type names told by a file's name alone; the file itself is never opened.
class TNameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeDatabase m_types;
};

namespace filedialog_detail {
// Made before the dialog itself: no dialog of the desktop is set up for it meanwhile.
class NoDesktopDialog {
protected:
    NoDesktopDialog();
    void restore();

private:
    bool m_was = false;
};
}  // namespace filedialog_detail

// One of the program's file dialogs, named objectName (tests and the accessibility tree find it
// so). directory may also name a file, which is then proposed.
class TFileDialog final : private filedialog_detail::NoDesktopDialog, public QFileDialog {
public:
    TFileDialog(QWidget* parent, const QString& objectName, const QString& caption = QString(),
                const QString& directory = QString(), const QString& filter = QString());

    // A file of an open database chosen (or typed) is refused with a message; the dialog stays.
    void accept() override;

    // The provider every view of files in the program uses.
    static const TNameOnlyIconProvider& IconProvider();
};

// The questions the program asks through a file dialog; an empty text when cancelled.
namespace FileDialogs {
QString OpenFileName(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter = nullptr);
// A file to write, after the question whether to replace one that exists.
QString SaveFileName(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory,
                     const QString& filter, QString* selectedFilter = nullptr);
QString ExistingFolder(QWidget* parent, const QString& objectName, const QString& caption, const QString& directory);

// Qt's print dialog (before it is shown) made one of the program's: the completion of its output
// file's name shows files by name alone, its button for that file opens a dialog of this factory,
// and a file of the open database is refused as its output.
void AdoptPrintDialog(QDialog& printDialog);
}  // namespace FileDialogs
