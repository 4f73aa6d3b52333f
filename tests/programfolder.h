#pragma once
// A program folder of a test's own: a temporary folder with the program's database in it (made
// by the program's schema code), the start-up state built for it, a fatal stop raising EHalt
// instead of ending the process, and every prompt recorded and answered with `answer`. On the
// test server (testserver.h) the folder's settings name a new database of the server instead.
// The database's files are guarded (lockguard.h): a test that let anything but the engine look
// at them fails.
#include "lockguard.h"
#include "testserver.h"

#include "core/databasefile.h"
#include "core/gunit.h"
#include "core/halt.h"
#include "core/schema.h"
#include "platform/dataset/prompter.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestProgramFolder {
public:
    TestProgramFolder() : TestProgramFolder(QString()) {}
    // The program on a folder whose database another process made (a test running the program
    // as a copy of its own); the workplace's settings stay in a folder of this one's.
    explicit TestProgramFolder(const QString& existing)
    {
        InitGunit(existing.isEmpty() ? dir.path() : existing, dir.filePath(QStringLiteral("config")));
        if (existing.isEmpty()) {
            if (testserver::Active()) {
                server = std::make_unique<testserver::Database>();
                QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
                if (!cfg.open(QIODevice::WriteOnly))
                    qFatal("The program folder's settings can't be written");
                cfg.write("[DB]\nServer=" + server->Connection().toUtf8() + '\n');
            }
            CreateProgramDatabase(AppDir);
        }
        guard = std::make_unique<DatabaseFilesGuard>(AppDir);
        HaltHooks::setHandler([](const QString& message, int code) { throw EHalt(message, code); });
        answers = std::make_unique<ScopedPromptAnswerer>([this](const TPrompt& prompt) {
            prompts << prompt;
            return answer;
        });
    }
    ~TestProgramFolder()
    {
        answers.reset();
        HaltHooks::setHandler({});
        guard->check();
    }
    TestProgramFolder(const TestProgramFolder&) = delete;
    TestProgramFolder& operator=(const TestProgramFolder&) = delete;

    QStringList promptTexts() const
    {
        QStringList texts;
        for (const TPrompt& p : prompts)
            texts << p.text;
        return texts;
    }

    QTemporaryDir dir;
    std::unique_ptr<testserver::Database> server;  // on the test server: the folder's database
    QList<TPrompt> prompts;
    TModalResult answer = mrOk;
    std::unique_ptr<ScopedPromptAnswerer> answers;
    std::unique_ptr<DatabaseFilesGuard> guard;
};
