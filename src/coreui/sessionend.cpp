#include "coreui/sessionend.h"

#include "coreui/startup.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalSockets[2] = {-1, -1};
bool g_ending = false;

extern "C" void onSessionEndSignal(int)
{
    const char byte = 1;
    // Only what is safe inside a signal handler: one write to the socket the GUI thread reads.
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

void endSession()
{
    g_ending = true;
    QWidget* main = Startup::MainForm();
    if (main && main->isVisible())
        main->close();  // the main form's exit routine runs; the session ends with it
    else
        ExitApp(3);  // no session shown yet (the login): end at once, the database closed first
}
}  // namespace

bool SessionEnding() { return g_ending; }

void InstallSessionEndHandler()
{
    if (g_signalSockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSockets) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_signalSockets[1], &byte, 1);
        if (!g_ending)
            endSession();
    });
    struct sigaction action = {};
    action.sa_handler = onSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}
