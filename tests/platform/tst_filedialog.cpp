// The program's file dialogs on a folder that holds an open database: they show its files by name
// alone (the database files guard sees none of them opened, where Qt's own dialog opens the log
// and its index to tell their types), and they refuse the database's files as a choice.
#include "lockguard.h"

#include "platform/dataset/prompter.h"
#include "platform/db/database.h"
#include "platform/filedialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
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
        QCOMPARE(db::scalar(m_database, QStringLiteral("SELECT Count(*) FROM T")).toInt(), 1);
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
