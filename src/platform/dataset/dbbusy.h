#pragma once
// A database whose write lock another copy of the program holds longer than a write waits for
// it (a long maintenance step, a stuck process): told apart from other failures, so that the
// user reads that the file is in use, not that it is damaged or read-only. Every failed write
// is worded here, whichever way it is written.
#include "platform/i18n/resourcestring.h"

#include <QString>
#include <exception>

VLBRK_RESOURCESTRING(frm_dm, rs901, "База данных занята другой копией программы, попробуйте ещё раз.")

// The error is the engine's "busy" or "locked".
bool DatabaseBusy(const std::exception& error);
// The text of a failed write for the user: the busy message for a busy database (with the
// engine's words after it), the error's own message otherwise.
QString WriteFailureText(const std::exception& error);
