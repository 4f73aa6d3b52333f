#pragma once
// The interface language, chosen once at start after the database is connected: it translates
// the resource strings, installs the window translator and writes the names of the system
// statuses and of the warranty units into the database in that language.
#include "platform/db/database.h"
#include "platform/i18n/pocatalog.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>

// The values of [Lang] Value in the shared settings.
enum class LangSetting { Automatic = 0, English = 1, Russian = 2, File = 3 };

inline constexpr const char* LanguageFileName = "vlbrk.lng";
inline constexpr const char* EnglishCatalogueResource = ":/lang/en.po";
// The English texts of the program's report templates.
inline constexpr const char* EnglishDocumentsCatalogueResource = ":/lang/templates.en.po";
// The report pack's own Russian catalogue (its texts default to English).
inline constexpr const char* ReportPackRussianCatalogueResource = ":/lang/lr_const.ru.po";

// The language of the desktop's user interface.
QLocale::Language DesktopInterfaceLanguage();

// The language to use for a setting value: File without its file in appDir counts as
// Automatic; Automatic is Russian on a Russian desktop, else English. Unknown values count
// as Automatic.
LangSetting ChooseLanguage(int settingValue, const QString& appDir, QLocale::Language desktopLanguage);

struct AppliedLanguage {
    LangSetting language = LangSetting::Russian;  // English, Russian or File
    bool catalogueInstalled = false;  // a catalogue translates texts and windows
    bool documentsTranslated = false;  // the templates' texts print in the language
    bool catalogueDamaged = false;  // it could not be read whole: texts stay untranslated
    QString catalogueError;
    bool qtCatalogueInstalled = false;  // Qt's own texts are translated too
};

// The units whose resource strings the chosen catalogue translates.
const QStringList& TranslatedUnits();

// Applies the interface language: settingValue is [Lang] Value of the shared settings,
// appDir the program folder. The printed documents follow it: in English the templates' texts
// come from the English documents catalogue, with a catalogue file from that file. The statuses 1 to 9 and the warranty units 1 and 2 of the
// database get their names in that language; a failing write raises EDatabaseError.
// Run once per start; a later call replaces what an earlier one installed.
AppliedLanguage ApplyLanguage(int settingValue, const QString& appDir, db::Database& database,
                              QLocale::Language desktopLanguage = DesktopInterfaceLanguage());

// Only the resource strings in the language a setting value chooses, for a tool without windows
// or database (the first rows of a new database are written in it). A catalogue that can't be
// read whole leaves them as written.
void ApplyResourceLanguage(int settingValue, const QString& appDir,
                           QLocale::Language desktopLanguage = DesktopInterfaceLanguage());

// Writes the localised names of the system statuses and the warranty units where the stored
// name differs; user statuses are left alone.
void LocaliseSystemNames(db::Database& database);

// The window translator is an object of the window layer, which installs how it is put in
// place: with the catalogue of the chosen language, or with none to remove it. Without an
// installer the catalogue still translates WindowText() (grid titles and the like).
using WindowTranslatorInstaller = std::function<void(std::unique_ptr<PoCatalog> catalogue)>;
void SetWindowTranslatorInstaller(WindowTranslatorInstaller installer);

// Back to the texts written in the code: no catalogue, no translated resource strings, the
// templates' texts as written.
void ResetInterfaceLanguage();

// Qt's own texts (buttons of message boxes, standard dialogs) in a language ("ru"), from the
// translations Qt is installed with; English or empty removes them. False when none is loaded.
// ApplyLanguage calls it: Russian for a Russian interface, the language a catalogue file names
// in its header for a file.
bool InstallQtTranslation(const QString& language);
