#pragma once
// The updater speaks the desktop's language: Russian, as its texts are written, on a Russian
// desktop; English from the program's English catalogue on any other.
#include <QLocale>

namespace updater {

QLocale::Language DesktopLanguage();

// Translates the updater's texts for that language; Russian puts back the texts as written.
void ApplyUpdaterLanguage(QLocale::Language language);

}  // namespace updater
