// Two copies of the program on one database, as the two desks of a workshop run it: while another
// copy commits rows, this copy loads a receipt's rows from a file in the program folder, or shows
// a file dialog on that folder, is cancelled and then writes. Both copies are real processes (this
// executable started again); the other opens the database anew for each row, as a copy started
// meanwhile does. Neither copy may crash, and every row either copy was told was stored is there.
#include "lockguard.h"
#include "mainwindowfixture.h"

#include "core/databasefile.h"
#include "core/dm/warehousedocs.h"
#include "core/schema.h"
#include "coreui/goodsservices.h"
#include "mainwindow/dialogs/loadrowsdialog.h"
#include "mainwindow/warehouse/warehousepage.h"
#include "platform/report/reportpreview.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QToolButton>

#include <cstdio>

namespace {

const QString RowsFile = QStringLiteral("rows.txt");
const QString PagesFile = QStringLiteral("old.vrp");
constexpr int ImportedLines = 1500;
constexpr int RowsWrittenAfter = 60;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Once a file dialog is the active window: it goes to the folder and stays there until the file
// named `shown` is listed in it, the folder shown as a user sees it; then it chooses that file (the
// UTF-8 filter picked when there are two), or is cancelled.
void answerOnceShown(const QString& folder, const QString& shown, bool choose)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        dialog->setDirectory(folder);
        if (dialog->nameFilters().size() > 1)
            dialog->selectNameFilter(dialog->nameFilters().at(1));
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        const auto listed = [view, shown] {
            if (!view || !view->model())
                return false;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                if (view->model()->index(row, 0, view->rootIndex()).data().toString() == shown)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 20000);
        if (!choose) {
            dialog->reject();
            return;
        }
        // Typed into its name field, as a user does (the field has the focus by now).
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(shown);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll->start();
}

// The other copy: a row of the makers' book at a time, each on a connection of its own; "stored N"
// for each row the engine acknowledged. Ends when the file `stop` appears.
int runWritingCopy(const QString& folder, const QString& stop)
{
    for (int n = 1; !QFileInfo::exists(stop); ++n) {
        try {
            db::Database database;
            OpenProgramDatabase(database, folder);
            database.exec(QStringLiteral("INSERT INTO Brnd (BrndNm) VALUES ('copy %1')").arg(n));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "row %d not stored: %s\n", n, e.what());
            continue;
        }
        say(QStringLiteral("stored %1").arg(n));
        QThread::msleep(30);
    }
    return 0;
}

// The user of the copy under test goes on working: rows of the makers' book, "mine N", stored one
// by one; "stored N" for each.
void writeRowsOneByOne()
{
    TDataSet& makers = DM->tbBrnd;
    for (int n = 1; n <= RowsWrittenAfter; ++n) {
        makers.Append();
        makers.FieldByName(QStringLiteral("BrndNm")).SetValue(QStringLiteral("mine %1").arg(n));
        makers.Post();
        say(QStringLiteral("stored %1").arg(n));
        QTest::qWait(20);  // as a user types the next one
    }
}

// The copy under test, started from the program folder as the program is: the receipt opened on
// the warehouse page, "Загрузить позиции из файла..." pressed, the rows file chosen in the folder
// shown, the loaded lines confirmed; then the user goes on working.
int runImportingCopy(const QString& folder, int receipt)
{
    MainWindowFixture f(folder);
    if (!f.startSession(QStringLiteral("Admin"), fixture::AdminPwd))
        return 2;
    DM->tbSthWithUsrPrm.Refresh();
    QObject module;
    Commands().Provide(Services::LoadRowsFromFile, LoadRowsFromFileDialog, &module);
    TWarehousePage& page = *f.window->PageOf<TWarehousePage>();
    if (!f.window->SelectPage(QStringLiteral("tsTMC")) ||
        !DMWarehouseDocs->qrTMCDocLst.Locate(QStringLiteral("TMCDocID"), receipt))
        return 3;
    if (page.DocWaitPageShown())
        page.tmrDSDocScrollTimer();
    answerOnceShown(folder, RowsFile, true);
    QTest::mouseClick(page.btLoadTMC, Qt::LeftButton);
    say(QStringLiteral("imported"));
    writeRowsOneByOne();
    return 0;
}

// The copy under test: the preview's dialog that opens a prepared report shown on the program
// folder and cancelled; then the user goes on working.
int runCancellingCopy(const QString& folder)
{
    MainWindowFixture f(folder);
    report::PreviewWindow preview(report::PreparedReport{}, QStringLiteral("preview"), 1);
    preview.show();
    auto* open = preview.findChild<QToolButton*>(QStringLiteral("btOpen"));
    if (!open)
        return 2;
    answerOnceShown(folder, PagesFile, false);
    QTest::mouseClick(open, Qt::LeftButton);
    preview.close();
    writeRowsOneByOne();
    return 0;
}

}  // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT

    struct Copy {
        QProcess process;
        QStringList stored;  // the numbers of the rows acknowledged
        QString output;
    };

    QTemporaryDir work;
    QString folder;

    // A copy of the program: this executable again, started from the program folder.
    void start(Copy& copy, const QStringList& arguments)
    {
        copy.process.setWorkingDirectory(folder);
        copy.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy.process.start(QCoreApplication::applicationFilePath(), arguments);
        QVERIFY(copy.process.waitForStarted());
    }
    static void finish(Copy& copy)
    {
        QVERIFY2(copy.process.waitForFinished(180000), "a copy of the program did not end");
        copy.output = QString::fromLocal8Bit(copy.process.readAllStandardOutput());
        for (const QString& line : copy.output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("stored ")))
                copy.stored << line.mid(7);
        QVERIFY2(copy.process.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("a copy of the program crashed (signal %1)").arg(copy.process.exitCode())));
        QCOMPARE(copy.process.exitCode(), 0);
    }
    // The names of the makers' book that start with the prefix, by their number.
    QStringList storedMakers(db::Database& database, const QString& prefix)
    {
        QStringList found;
        db::Statement st(database, QStringLiteral("SELECT BrndNm FROM Brnd"));
        while (st.step())
            if (st.text(0).startsWith(prefix))
                found << st.text(0).mid(prefix.size());
        return found;
    }
    void checkEveryRow(const Copy& writer, const Copy& tested)
    {
        db::Database database;
        OpenProgramDatabase(database, folder);
        QCOMPARE(db::scalar(database, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QVERIFY2(writer.stored.size() > 5, "the other copy stored hardly anything meanwhile");
        const QStringList copyRows = storedMakers(database, QStringLiteral("copy "));
        QStringList lost;
        for (const QString& n : writer.stored)
            if (!copyRows.contains(n))
                lost << n;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("the other copy's rows %1 of %2 are lost")
                                                .arg(lost.join(QLatin1Char(',')))
                                                .arg(writer.stored.size())));
        QCOMPARE(tested.stored.size(), RowsWrittenAfter);
        const QStringList mine = storedMakers(database, QStringLiteral("mine "));
        for (const QString& n : tested.stored)
            QVERIFY2(mine.contains(n), qPrintable(QStringLiteral("this copy's row %1 is lost").arg(n)));
    }

private slots:
    void init()
    {
        QVERIFY(work.isValid());
        folder = work.filePath(QStringLiteral("program%1").arg(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(folder));
        CreateDatabase(DatabaseFilePath(folder), DatabaseKey(folder));
    }

    // The rows of a receipt loaded from a file in the program folder while another copy writes
    // (the file dialog showed the folder, the database's own files included); then this copy
    // writes on while the other does.
    void importWhileAnotherCopyWrites()
    {
        int receipt = 0;
        {
            db::Database database;
            OpenProgramDatabase(database, folder);
            database.exec(QStringLiteral("INSERT INTO Sth (SthNm) VALUES ('Склад')"));
            database.exec(QStringLiteral("INSERT INTO TMCDoc (Dt, N, SthI, CurRate) VALUES ('2024-06-02 00:00:00', 'IN', "
                                         "(SELECT Min(SthID) FROM Sth), 1)"));
            receipt = int(database.lastInsertId());
        }
        QFile rows(QDir(folder).filePath(RowsFile));
        QVERIFY(rows.open(QIODevice::WriteOnly));
        for (int line = 1; line <= ImportedLines; ++line)
            rows.write(QStringLiteral("Кабели\tA%1\tКабель %1\t%1\t10\n").arg(line).toUtf8());
        rows.close();

        DatabaseFilesGuard guard(folder);
        Copy writer, importer;
        const QString stop = work.filePath(QStringLiteral("stop-import"));
        start(writer, {QStringLiteral("--writing-copy"), folder, stop});
        start(importer, {QStringLiteral("--importing-copy"), folder, QString::number(receipt)});
        finish(importer);
        QVERIFY2(importer.output.contains(QLatin1String("imported")), qPrintable(importer.output));
        QFile(stop).open(QIODevice::WriteOnly);
        finish(writer);
        checkEveryRow(writer, importer);
        db::Database database;
        OpenProgramDatabase(database, folder);
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT Count(*) FROM TMCMv WHERE TMCDoc = %1").arg(receipt)).toInt(),
                 ImportedLines);
        QCOMPARE(db::scalar(database, QStringLiteral("SELECT Sum(Qnt) FROM TMCMv WHERE TMCDoc = %1").arg(receipt)).toLongLong(),
                 qint64(ImportedLines) * (ImportedLines + 1) / 2);
        const QStringList faults = guard.faults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // A file dialog shown on the program folder and cancelled; then this copy writes rows while
    // the other copy writes.
    void dialogCancelledThenWrites()
    {
        QFile(QDir(folder).filePath(PagesFile)).open(QIODevice::WriteOnly);
        DatabaseFilesGuard guard(folder);
        Copy writer, cancelling;
        const QString stop = work.filePath(QStringLiteral("stop-dialog"));
        start(writer, {QStringLiteral("--writing-copy"), folder, stop});
        start(cancelling, {QStringLiteral("--cancelling-copy"), folder});
        finish(cancelling);
        QFile(stop).open(QIODevice::WriteOnly);
        finish(writer);
        checkEveryRow(writer, cancelling);
        const QStringList faults = guard.faults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

// The roles of this executable started as a copy of the program; -1 when not started as one.
static int runAsCopy(int argc, char* argv[])
{
    const QByteArray role = argc > 2 ? QByteArray(argv[1]) : QByteArray();
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (role == "--writing-copy" && argc == 4) {
        QCoreApplication app(argc, argv);
        return runWritingCopy(folder, QString::fromLocal8Bit(argv[3]));
    }
    if (role == "--importing-copy" && argc == 4) {
        QApplication app(argc, argv);
        return runImportingCopy(folder, QByteArray(argv[3]).toInt());
    }
    if (role == "--cancelling-copy" && argc == 3) {
        QApplication app(argc, argv);
        return runCancellingCopy(folder);
    }
    return -1;
}

QTEST_MAIN_WRAPPER(TestTwoCopies, if (const int copy = runAsCopy(argc, argv); copy >= 0) return copy; QTEST_MAIN_SETUP())

#include "tst_twocopies.moc"
