// vlbrk: the workshop program. Each part of the program installs itself: its windows take their
// places in the start, and what they offer each other goes through the command registry.
#include "core/gunit.h"
#include "core/proxydriver.h"
#include "coreui/frm_auth.h"
#include "coreui/startup.h"
#include "coreui/webcam/frm_webcam.h"
#include "documents/documentsmodule.h"
#include "mainwindow/dialogs/dialogsmodule.h"
#include "mainwindow/mainwindowmodule.h"
#include "platform/dataset/prompter.h"
#include "refbooks/menu/refbooksmodule.h"

#include <QByteArray>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {
// Tells which windows open, so that a headless run can be followed from outside.
class WindowShowReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow()) {
                std::printf("[window] %s: %s\n", qPrintable(widget->objectName()), qPrintable(widget->windowTitle()));
                std::fflush(stdout);
            }
        }
        return false;
    }
};

// VLBRK_AUTO_ANSWER=1 (headless runs and tests): every message is printed to standard output
// and answered with OK instead of waiting for a click, and every window shown is named there.
void installAutoAnswerWhenAsked()
{
    if (qEnvironmentVariable("VLBRK_AUTO_ANSWER") != QLatin1String("1"))
        return;
    qApp->installEventFilter(new WindowShowReporter);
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
    RegisterProxySqlDriver(AppDir);
    InstallAuthWindow();
    InstallMainWindowModule();
    InstallMainWindowDialogsModule();
    InstallRefBooksModule();
    InstallDocumentsModule();
    InstallWebCamModule();
    return RunStartup(app);
}
