#pragma once
// A program folder of a test's own: a temporary folder with the program's database in it (made
// by the program's schema code), the start-up state built for it, a fatal stop raising EHalt
// instead of ending the process, and every prompt recorded and answered with `answer`.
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
        CreateDatabase(DatabasePath, DatabaseKey(AppDir));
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
    QList<TPrompt> prompts;
    TModalResult answer = mrOk;
    std::unique_ptr<ScopedPromptAnswerer> answers;
};
