#pragma once
// Ending the process on a fatal start-up error. The message goes to a message box and to
// standard error (where a Linux user or a support script looks), then the process ends with a
// non-zero exit code. Tests install a handler that throws instead of ending the process.
#include "platform/dataset/prompter.h"
#include "platform/errors.h"

#include <functional>

// Thrown by the test handler in place of ending the process.
class EHalt : public EAppError {
public:
    EHalt(const QString& message, int exitCode) : EAppError(message), exitCode(exitCode) {}
    int exitCode;
};

inline constexpr int FatalExitCode = 1;

// Shows the message (type, OK, the application's title as caption), writes it to standard
// error and ends the process with exitCode.
[[noreturn]] void FatalStop(const QString& message, TMsgDlgType type, int exitCode = FatalExitCode);
// Ends the process at once.
[[noreturn]] void HaltProgram(int exitCode);

namespace HaltHooks {
// Replaces how the process ends (tests throw EHalt); returns the previous handler.
using Handler = std::function<void(const QString& message, int exitCode)>;
Handler setHandler(Handler handler);
// Runs right before the process ends (the clean-up of this process's temporary folder).
void setBeforeExit(std::function<void()> cleanUp);
}  // namespace HaltHooks
