#pragma once
// What the updater's tests drive: the wizard on screen, as a user moves through it, and the
// second processes a test starts (one that holds a session on a folder's database, one that
// updates a folder and is killed after a step).
#include "core/databasefile.h"
#include "platform/db/connection.h"
#include "updater/frm_main.h"
#include "updater/updaterun.h"
#include "updater/updrelease.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

class Wizard {
public:
    explicit Wizard(updater::TUpdRelease release = updater::ThisRelease())
        : window(std::move(release)), finished(&window, &updater::TfrmMain::finished)
    {
        window.show();
        pages = window.findChild<QStackedWidget*>(QStringLiteral("pcMain"));
        folder = window.findChild<QLineEdit*>(QStringLiteral("deDir"));
        next = window.findChild<QPushButton*>(QStringLiteral("btNext"));
        log = window.findChild<QPlainTextEdit*>(QStringLiteral("mUpdLog"));
    }

    QString page() const { return pages->currentWidget()->objectName(); }
    void clickNext() { QTest::mouseClick(next, Qt::LeftButton); }
    // From the release page to the folder page, the folder typed over the default, then Enter.
    void update(const QString& typedFolder)
    {
        clickNext();
        QCOMPARE(page(), QStringLiteral("ts2"));
        QTest::keyClick(folder, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(folder, typedFolder);
        QTest::keyClick(folder, Qt::Key_Return);
    }
    QStringList logLines() const { return log->toPlainText().split(QLatin1Char('\n')); }

    updater::TfrmMain window;
    QSignalSpy finished;
    QStackedWidget* pages = nullptr;
    QLineEdit* folder = nullptr;
    QPushButton* next = nullptr;
    QPlainTextEdit* log = nullptr;
};

// A value read from, and a statement run on, the database of a program folder (the file or the
// server its vlbrk.cfg names), each on a connection of its own.
inline QVariant ProgramDatabaseValue(const QString& folder, const QString& sql)
{
    db::Database database;
    OpenProgramDatabase(database, folder);
    return db::scalar(database, sql);
}
inline void ProgramDatabaseExec(const QString& folder, const QString& sql)
{
    db::Database database;
    OpenProgramDatabase(database, folder);
    database.exec(sql);
}

// A second process that holds a session on a folder's database: "--hold-session FOLDER". It
// prints "ready" once connected and goes when its input closes.
inline int HoldSession(const QString& folder)
{
    db::Database database;
    OpenProgramDatabase(database, folder);
    std::printf("ready\n");
    std::fflush(stdout);
    std::fgetc(stdin);  // until told to go
    return 0;
}

// An update of a folder's installation killed after a step: "--update-killed-after STEP FOLDER
// [templates]".
inline int UpdateKilledAfter(const QString& step, const QString& folder, bool templates)
{
    struct PrintedLog : updater::TUpdLog {
        void Log_Msg(const QString& text) override { std::printf("\n%s", qPrintable(text)); }
        void Log_OK() override { std::printf(" - OK"); }
    } log;
    updater::StepDone = [step](const QString& done) {
        if (done != step)
            return;
        std::printf("\nat %s\n", qPrintable(done));
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    };
    updater::TUpdRelease release = updater::ThisRelease();
    release.UpdRptFull = release.UpdRptPatch = templates;
    try {
        updater::RunUpdate(release, folder, log);
    } catch (const std::exception& e) {
        std::printf("\nstopped: %s\n", e.what());
    }
    std::fflush(stdout);
    return 0;  // not killed: the step never came
}

// The second processes, when the arguments ask for one; -1 when they don't.
inline int RunUpdaterChildIfAsked(int argc, char* argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-session") == 0) {
        QCoreApplication app(argc, argv);
        return HoldSession(QString::fromUtf8(argv[2]));
    }
    if (argc >= 4 && qstrcmp(argv[1], "--update-killed-after") == 0) {
        QCoreApplication app(argc, argv);
        return UpdateKilledAfter(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                                 argc > 4 && qstrcmp(argv[4], "templates") == 0);
    }
    return -1;
}
