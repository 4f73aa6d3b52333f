#pragma once
// One update of an installation, step by step: every check first, then backups, then the changes,
// so that an update either completes or leaves the database and the files as they were.
#include "platform/errors.h"
#include "updater/updrelease.h"

#include <QString>
#include <functional>

namespace updater {

// Where an update tells what it does: a line per step, " - OK" added once the step is done.
class TUpdLog {
public:
    virtual ~TUpdLog() = default;
    virtual void Log_Msg(const QString& text) = 0;
    virtual void Log_OK() = 0;
};

// An update that stopped, with the message for the user. Back: the folder may be corrected and
// the update tried again; Quit: the release does not apply, the updater ends (exit code 0).
class EUpdStop : public EAppError {
public:
    enum class Then { Back, Quit };
    EUpdStop(const QString& message, Then then) : EAppError(message), then(then) {}
    Then then;
};

struct TUpdResult {
    bool templatesBackedUp = false;  // old templates were kept beside the new ones
};

// The installation folder typed by the user, with its trailing "/".
QString ProgramFolder(const QString& typed);

// Updates the installation in folder (with its trailing "/") as the release says. Raises EUpdStop
// when it stops; the database and the files are then as they were, and the log tells what was
// put back, or the message names the backups that could not be. An update that a run left
// unfinished (it was stopped or a file could not be put back) is finished by the next run.
TUpdResult RunUpdate(const TUpdRelease& release, const QString& folder, TUpdLog& log);

// Called after each step that changes the installation, with its name, and once the temporary
// file of a file being written is complete ("temporary of vlbrk-old-251201.mdb") (tests stop the
// updater there).
extern std::function<void(const QString& step)> StepDone;

}  // namespace updater
