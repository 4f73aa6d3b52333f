#pragma once
// Enter on a focused push button presses it, in every window of the program: outside dialogs a
// button takes only Space by itself. Installed once by the application object.
void InstallButtonKeys();
