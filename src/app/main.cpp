// vlbrk: the workshop program.
#include "core/gunit.h"
#include "core/startup.h"
#include "coreui/frm_auth.h"
#include "mainwindow/frm_main.h"
#include "platform/dataset/prompter.h"

#include <QByteArray>
#include <cstdio>

namespace {
// VLBRK_AUTO_ANSWER=1 (headless runs and tests): every message is printed to standard output
// and answered with OK instead of waiting for a click.
void installAutoAnswerWhenAsked()
{
    if (qEnvironmentVariable("VLBRK_AUTO_ANSWER") != QLatin1String("1"))
        return;
    Prompter::setAnswerer([](const TPrompt& prompt) {
        std::printf("[%s] %s\n", qPrintable(prompt.caption), qPrintable(prompt.text));
        std::fflush(stdout);
        return mrOk;
    });
}
}  // namespace

int main(int argc, char* argv[])
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velbrosket"));
    installAutoAnswerWhenAsked();
    InitGunit(QCoreApplication::applicationDirPath());
    InstallAuthWindow();
    InstallMainWindow();
    return RunStartup(app);
}
