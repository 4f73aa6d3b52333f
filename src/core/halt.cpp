#include "halt.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
HaltHooks::Handler g_handler;
}

HaltHooks::Handler HaltHooks::setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

void HaltProgram(int exitCode)
{
    if (g_handler) {
        g_handler(QString(), exitCode);
        throw EHalt(QString(), exitCode);
    }
    std::fflush(stdout);
    std::_Exit(exitCode);
}

void FatalStop(const QString& message, TMsgDlgType type, int exitCode)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    MessageDlg(message, type, mbOK, QCoreApplication::applicationName());
    if (g_handler) {
        g_handler(message, exitCode);
        throw EHalt(message, exitCode);
    }
    std::fflush(stdout);
    std::_Exit(exitCode);
}
