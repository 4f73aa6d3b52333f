#pragma once
// A program folder of a test's own: a temporary folder with the program's database in it (made
// by the program's schema code), the start-up state built for it, a fatal stop raising EHalt
// instead of ending the process, and every prompt recorded and answered with `answer`. On the
// test server (testserver.h) the folder's settings name a new database of the server instead.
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
    TestProgramFolder()
    {
        InitGunit(dir.path(), dir.filePath(QStringLiteral("config")));
        if (testserver::Active()) {
            server = std::make_unique<testserver::Database>();
            QFile cfg(dir.filePath(QStringLiteral("vlbrk.cfg")));
            if (!cfg.open(QIODevice::WriteOnly))
                qFatal("The program folder's settings can't be written");
            cfg.write("[DB]\nServer=" + server->Connection().toUtf8() + '\n');
        }
        CreateProgramDatabase(AppDir);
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
};
