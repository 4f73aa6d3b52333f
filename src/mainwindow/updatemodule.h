#pragma once
// The update check of the session and the About window: the checker and its periodic timer
// start after login, the main window's update sign follows them, and the commands btAbout and
// imgUpdAvl are registered.
void InstallUpdateModule();
