#pragma once
// A second process of the test: the test executable started again as a child with "--child" and
// the arguments of its role, owned by the test object; a child that holds something says "ready"
// once it does.
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

namespace childprocess {

inline QProcess* Start(QObject* owner, const QStringList& arguments)
{
    auto* p = new QProcess(owner);
    p->setProgram(QCoreApplication::applicationFilePath());
    p->setArguments(QStringList{QStringLiteral("--child")} + arguments);
    p->start();
    return p;
}

// Waits until the child said it is ready (a failure of the test when it ended first).
inline void WaitReady(QProcess* p)
{
    QVERIFY(p->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(p->canReadLine() || p->state() == QProcess::NotRunning, 20000);
    QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
}

}  // namespace childprocess
