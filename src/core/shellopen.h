#pragma once
// Opens a link (a web address, a mail link) with the desktop's handler, as the shell's "open"
// verb did. One place, so that the whole program opens links alike and tests can take them.
#include <QUrl>

#include <functional>

// True when the desktop took the link.
bool ShellOpen(const QUrl& url);

// Replaces the desktop's handler (tests catch the links); an empty one puts it back.
using TShellOpener = std::function<bool(const QUrl& url)>;
void SetShellOpener(TShellOpener opener);
