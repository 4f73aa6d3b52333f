#pragma once
// The updater's message boxes: the shower of the prompter (platform/dataset/prompter.h), so that
// tests answer the same boxes without a screen.
namespace updater {
void InstallMessageBoxes();
}
