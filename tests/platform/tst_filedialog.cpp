// The program's file dialogs on a folder that holds an open database: they show its files by name
// alone (the database files guard sees none of them opened, where Qt's own dialog opens the log
// and its index to tell their types), and they refuse the database's files as a choice. Qt's print
// dialog, adopted, likewise: its completion of the output file, its button for that file, and its
// refusal of the database's files. The engine's lock on the log's index stays all along.
#include "lockguard.h"

#include "platform/dataset/prompter.h"
#include "platform/db/database.h"
#include "platform/filedialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The dialog on the folder until the file is listed in it, as the user sees the folder.
bool shows(QFileDialog& dialog, const QString& folder, const QString& name)
{
    dialog.setDirectory(folder);
    dialog.show();
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const auto listed = [view, name] {
        for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
            if (view->model()->index(row, 0, view->rootIndex()).data().toString() == name)
                return true;
        return false;
    };
    return QTest::qWaitFor(listed, 20000);
}

// Once a file dialog named `name` is the active window: the name typed into its field, Enter.
void typeIntoFileDialogOnceShown(const QString& name, const QString& typed)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
    });
    poll->start();
}

// Qt's print dialog printing to a PDF file, as the report preview makes it (adopted or as it comes).
struct PrintDialog {
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<QPrintDialog> dialog;
    QLineEdit* name = nullptr;

    explicit PrintDialog(bool adopted)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir::home().filePath(QStringLiteral("report.pdf")));
        dialog = std::make_unique<QPrintDialog>(&printer);
        if (adopted)
            FileDialogs::AdoptPrintDialog(*dialog);
        dialog->show();
        name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    }
};

}  // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;
    db::Database m_database;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path();
        m_database.create(QDir(m_folder).filePath(QStringLiteral("vlbrk.mdb")), "k3y");
        m_database.exec(QStringLiteral("CREATE TABLE T (N INTEGER)"));
        m_database.exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        QVERIFY(QFileInfo::exists(QDir(m_folder).filePath(QStringLiteral("vlbrk.mdb-shm"))));
        QFile(QDir(m_folder).filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    }

    // The folder shown in the program's dialog, and in Qt's own as it comes: the guard sees
    // the program's dialog open nothing, and sees Qt's open the log and its index.
    void showsFilesByNameAlone_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("the program's dialog") << true;
        QTest::newRow("Qt's own dialog") << false;
    }
    void showsFilesByNameAlone()
    {
        QFETCH(bool, program);
        DatabaseFilesGuard guard(m_folder);
        std::unique_ptr<QFileDialog> dialog;
        if (program) {
            dialog = std::make_unique<TFileDialog>(nullptr, QStringLiteral("dlgTest"));
        } else {
            dialog = std::make_unique<QFileDialog>();
            dialog->setOption(QFileDialog::DontUseNativeDialog);
        }
        dialog->setViewMode(QFileDialog::Detail);
        QVERIFY(shows(*dialog, m_folder, QStringLiteral("vlbrk.mdb-shm")));
        QTest::qWait(100);  // the views have asked for every type and icon by now
        dialog->reject();
        const QStringList faults = guard.faults();
        if (program) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        } else {
            QVERIFY2(faults.contains(QStringLiteral("vlbrk.mdb-shm was opened read-only and closed")),
                     qPrintable(faults.join(QStringLiteral("; "))));
        }
        // Either way the engine keeps its lock on the log's index: no other copy may take the
        // index for unused while the dialog is open or after.
        QVERIFY(HeldInProcLocks(QDir(m_folder).filePath(QStringLiteral("vlbrk.mdb-shm")), 128));
        QCOMPARE(db::scalar(m_database, QStringLiteral("SELECT Count(*) FROM T")).toInt(), 1);
    }

    // Qt's print dialog completes the output file's name from a folder model of its own: typed up
    // to the program folder, adopted it lists the folder's files by name alone; as it comes it
    // opens the log's index to tell its type.
    void printDialogCompletesByNameAlone_data() { showsFilesByNameAlone_data(); }
    void printDialogCompletesByNameAlone()
    {
        QFETCH(bool, program);
        DatabaseFilesGuard guard(m_folder);
        PrintDialog print(program);
        QVERIFY(print.name && print.name->isEnabled());
        print.name->clear();
        print.name->setFocus();
        QTest::keyClicks(print.name, m_folder + QStringLiteral("/vlbrk.mdb-"));
        auto* model = print.dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        const QString index = QDir(m_folder).filePath(QStringLiteral("vlbrk.mdb-shm"));
        QVERIFY(QTest::qWaitFor([&] { return model->index(index).isValid(); }, 20000));
        QTest::qWait(100);
        print.dialog->reject();
        const QStringList faults = guard.faults();
        if (program) {
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        } else {
            QVERIFY2(faults.contains(QStringLiteral("vlbrk.mdb-shm was opened read-only and closed")),
                     qPrintable(faults.join(QStringLiteral("; "))));
        }
        QVERIFY(HeldInProcLocks(index, 128));
    }

    // The print dialog's button for its output file opens a dialog of the factory; the file
    // chosen there is the one printed to.
    void printDialogAsksForItsFileThroughTheFactory()
    {
        PrintDialog print(true);
        auto* browse = print.dialog->findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
        QVERIFY(browse && print.name);
        const QString chosen = QDir(m_folder).filePath(QStringLiteral("tags.pdf"));
        typeIntoFileDialogOnceShown(QStringLiteral("dlgPrintToFile"), chosen);
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(print.name->text(), chosen);
        print.dialog->reject();
    }

    // Printing to a file of the open database is refused with a message, the dialog stays and the
    // file is untouched; another file is printed to.
    void printDialogRefusesTheDatabasesFiles_data() { refusesTheDatabasesFiles_data(); }
    void printDialogRefusesTheDatabasesFiles()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QStringList told;
        const ScopedPromptAnswerer answers([&told](const TPrompt& prompt) {
            told << prompt.text;
            return mrOk;
        });
        const QString file = QDir(m_folder).filePath(typed);
        const QDateTime modified = QFileInfo(file).lastModified();
        PrintDialog print(true);
        QVERIFY(print.name);
        print.name->setText(file);
        auto* buttons = print.dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(buttons);
        // Qt asks itself whether to replace a file that exists: the user says yes.
        if (!refused)
            QTimer::singleShot(0, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->button(QMessageBox::Yes)->click();
            });
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(print.dialog->result() == QDialog::Accepted, !refused);
        QCOMPARE(print.dialog->isVisible(), refused);
        QCOMPARE(told.size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY2(told.first().contains(typed), qPrintable(told.first()));
            QCOMPARE(QFileInfo(file).lastModified(), modified);
        } else {
            QCOMPARE(print.printer.outputFileName(), file);
        }
    }

    // Types and icons told by the name: a text file is one by its extension, a name without a
    // known one is just data (whatever its bytes), a folder is a folder.
    void typesByName()
    {
        const TNameOnlyIconProvider& icons = TFileDialog::IconProvider();
        const QMimeDatabase types;
        QCOMPARE(icons.type(QFileInfo(QDir(m_folder).filePath(QStringLiteral("notes.txt")))),
                 types.mimeTypeForName(QStringLiteral("text/plain")).comment());
        QCOMPARE(icons.type(QFileInfo(QDir(m_folder).filePath(QStringLiteral("vlbrk.mdb-shm")))),
                 types.mimeTypeForName(QStringLiteral("application/octet-stream")).comment());
        QCOMPARE(icons.type(QFileInfo(m_folder)), QFileIconProvider().type(QFileInfo(m_folder)));
        QVERIFY(!icons.icon(QFileInfo(QDir(m_folder).filePath(QStringLiteral("notes.txt")))).isNull());
        QVERIFY(!icons.icon(QFileInfo(m_folder)).isNull());
    }

    // A file of the open database, chosen or typed, is refused with a message and the dialog stays;
    // another file of the folder is taken.
    void refusesTheDatabasesFiles_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the database") << "vlbrk.mdb" << true;
        QTest::newRow("its log") << "vlbrk.mdb-wal" << true;
        QTest::newRow("the log's index") << "vlbrk.mdb-shm" << true;
        QTest::newRow("a journal not there yet") << "vlbrk.mdb-journal" << true;
        QTest::newRow("another file") << "notes.txt" << false;
    }
    void refusesTheDatabasesFiles()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QStringList told;
        const ScopedPromptAnswerer answers([&told](const TPrompt& prompt) {
            told << prompt.text;
            return mrOk;
        });
        TFileDialog dialog(nullptr, QStringLiteral("svd"), QString(), m_folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QVERIFY(shows(dialog, m_folder, QStringLiteral("notes.txt")));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(dialog.result() == QDialog::Accepted, !refused);
        QCOMPARE(dialog.isVisible(), refused);
        QCOMPARE(told.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(told.first().contains(typed), qPrintable(told.first()));
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
