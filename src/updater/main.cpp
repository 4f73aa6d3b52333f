// vlbrkupd: brings an installation of the workshop program to this release.
#include "updater/frm_main.h"
#include "updater/messagebox.h"
#include "updater/updlanguage.h"

#include <QApplication>

// Language and message boxes are set up before the window is built, so its texts and boxes use
// them.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vlbrkupd"));
    updater::ApplyUpdaterLanguage(updater::DesktopLanguage());
    updater::InstallMessageBoxes();

    updater::TfrmMain window;
    // finished ends the event loop, and exec returns its exit code.
    QObject::connect(&window, &updater::TfrmMain::finished, &app, [](int exitCode) { QCoreApplication::exit(exitCode); });
    window.show();
    return app.exec();
}
