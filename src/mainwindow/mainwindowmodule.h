#pragma once
// The main window in the program: the window with its rights step, the warehouse datasets its
// pages need before the login, and the user filters' editor take their places in the start.
void InstallMainWindowModule();
