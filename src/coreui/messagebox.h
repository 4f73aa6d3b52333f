#pragma once
// The program's message boxes: the window layer's shower of the prompter
// (platform/dataset/prompter.h). Installed once by the application object.
void InstallMessageBoxes();
