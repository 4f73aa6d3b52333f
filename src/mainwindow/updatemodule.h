#pragma once
// The update check of the session and the About window: the checker and its periodic timer
// start after login, the main window's update sign follows them, and the commands btAbout and
// imgUpdAvl are registered.
void InstallUpdateModule();
// What the start's step does after login: a checker on this session's connection reloads the
// stored reply, the sign follows it, and the timed checks start when an address is set.
void StartSessionUpdateChecks();
