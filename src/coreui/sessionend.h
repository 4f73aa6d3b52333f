#pragma once
// The desktop session ends under the program (the session manager's SIGTERM, SIGHUP when its
// terminal goes, SIGINT from a terminal): the program ends as after the exit question answered
// Yes, without asking, so that the window state, the user's filters and the database file are
// stored as on any other way out.
//
// Installed once by the start; the signal is turned into an event of the GUI thread.
void InstallSessionEndHandler();
// The session is ending: the exit question is not asked.
bool SessionEnding();
