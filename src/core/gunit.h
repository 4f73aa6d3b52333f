#pragma once
// The start-up state of the program: folders, the two settings stores, the current user and
// the other values every part of the program reads. Built once by InitGunit before anything
// else runs.
#include "platform/ini/inifile.h"

#include <QString>
#include <memory>

extern QString AppDir;  // folder of the program file, with a trailing separator
extern QString RprDir;  // AppDir + "Files/Rpr/": attached files, one folder per repair
extern QString PrtDir;  // AppDir + "Files/Prt/": photos of goods, one folder per goods item
extern QString MdlDocDir;  // AppDir + "Files/MdlDoc/": documentation folders of models
extern QString DatabasePath;  // AppDir + "vlbrk.mdb"
extern QString LangFilePath;  // AppDir + "vlbrk.lng"
extern QString TempFilePrefix;  // temporary files of this process: its own folder + "vlbrk_tmp_"
// The built-in administrator's login name, compared exactly: it holds every right and cannot be
// renamed.
extern const QString BuiltInUserName;
extern QString CurrentUserName;  // the built-in administrator until the login replaces it
// The user locale's currency symbol, read at start (empty when the locale has none); money
// texts end with it. Tests pin it.
extern QString CurrencySymbol;

// The program settings (text kept in Cfg.Data) and the workplace settings ("Velbrosket.ini").
IniFile& SharedSettings();
IniFile& LocalSettings();

// Builds the start-up state for a program folder; the workplace settings file lives in
// configDir (the user's configuration folder when empty).
void InitGunit(const QString& appDir, const QString& configDir = QString());

// The temporary folders ("vlbrk-" + process id) that sessions which no longer run left in the
// temporary folder given (a killed or crashed process never cleans up): each one of this user
// whose process has ended is removed, links inside it removed and never followed. The folder of
// a live process, this one's included, and anything else stay. Returns how many went.
int RemoveTempFoldersOfEndedSessions(const QString& tempFolder);
