#pragma once
// Another copy of the program on the same database file, as a process of its own: the test
// executable is started again with "--other-copy FOLDER SQL"; it opens the database of the
// program folder FOLDER as the program does, runs the statement and ends.
#include "core/databasefile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <cstdio>

namespace othercopy {

// In main(), before anything else: the other copy's write when the arguments ask for it (its exit
// code), -1 when they do not.
inline int RunIfAsked(int argc, char* argv[])
{
    if (argc != 4 || QByteArray(argv[1]) != "--other-copy")
        return -1;
    try {
        db::Database database;
        OpenProgramDatabase(database, QString::fromLocal8Bit(argv[2]));
        database.exec(QString::fromUtf8(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "other copy: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Runs the statement in another process on the database of the program folder; true when it was
// stored.
inline bool Write(const QString& appDir, const QString& sql)
{
    QProcess copy;
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--other-copy"), appDir, sql});
    if (!copy.waitForFinished(60000)) {
        copy.kill();
        copy.waitForFinished();
        return false;
    }
    if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
        qWarning("%s", copy.readAllStandardError().constData());
        return false;
    }
    return true;
}

}  // namespace othercopy

// QTEST_MAIN for a test whose executable also serves as the other copy.
#define VLBRK_TEST_MAIN_WITH_OTHER_COPY(TestObject)                                                                              \
    QTEST_MAIN_WRAPPER(TestObject,                                                                                               \
                       if (const int otherCopy = othercopy::RunIfAsked(argc, argv); otherCopy >= 0) return otherCopy;            \
                       QTEST_MAIN_SETUP())
