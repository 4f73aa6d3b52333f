#pragma once
// The main window's dialogs in the program: each takes its place in the start and, once created,
// offers the pages its services and commands through the command registry.
void InstallMainWindowDialogsModule();
