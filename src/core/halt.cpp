/*
 * Ends the process on a fatal error unless a handler is installed. With a handler, it is called
 * and EHalt is thrown so the caller can unwind. Without one, the before-exit clean-up runs, stdout
 * is flushed and _Exit ends the process, skipping destructors and atexit work.
 */
#include "halt.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {
HaltHooks::Handler g_handler;
std::function<void()> g_beforeExit;

[[noreturn]] void endProcess(int exitCode)
{
    if (g_beforeExit)
        g_beforeExit();
    std::fflush(stdout);
    std::_Exit(exitCode);
}
}  // namespace

HaltHooks::Handler HaltHooks::setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

void HaltHooks::setBeforeExit(std::function<void()> cleanUp) { g_beforeExit = std::move(cleanUp); }

void HaltProgram(int exitCode)
{
    if (g_handler) {
        g_handler(QString(), exitCode);
        // Thrown even when the handler returns, so the [[noreturn]] promise still holds.
        throw EHalt(QString(), exitCode);
    }
    endProcess(exitCode);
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
    endProcess(exitCode);
}
