#pragma once
// What one release of the updater does and to which installations it applies: settings compiled
// into each release, with this release's values in ThisRelease().
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace updater {

struct TUpdRelease {
    bool UpdExe = false;  // replace the main program file
    bool UpdDB = false;  // run the database statements
    bool UpdRptFull = false;  // replace the templates of RptNames whole
    bool UpdRptPatch = false;  // patch the templates of PatchedRpts by text replacement
    bool UpdUsrPrm = false;  // clear right 46 in every user's rights text
    QStringList AppVersions;  // installed program versions ("FileVersion") the release applies to
    QStringList DBVersions;  // DBInfo.DBVer values it applies to
    QHash<QString, QStringList> DBUpdSQL;  // per accepted database version: statements run in order
    QStringList RptNames;  // templates replaced whole, from ReportsResource
    QStringList PatchedRpts;  // templates patched when present
    QByteArray PatchFrom, PatchTo;  // the patch: every PatchFrom, in any letter case, becomes PatchTo
    QString TargetVersion;  // the program's version after the update, shown to the user
    QString TargetDBVersion;  // DBInfo.DBVer after the update
    QString BackupSuffix;  // a file's backup is named name + BackupSuffix + extension
    QStringList News;  // the release notes, one line each
    QString PayloadResource;  // the new program file, byte for byte
    QByteArray PayloadSha256;  // its SHA-256 in lower-case hexadecimal, computed by the build
    QString ReportsResource;  // the folder of the templates replaced whole
};

// This release. The payload and its hash are the resources ":/payload/vlbrk" and
// ":/payload/vlbrk.sha256", which the build puts into the updater; without them the hash is empty
// and no payload passes the check.
TUpdRelease ThisRelease();

// The default installation folder.
inline constexpr const char* DefaultProgramFolder = "/opt/Velbrosket/";
// The program file and the database file in the installation folder.
inline constexpr const char* ProgramFileName = "vlbrk";

}  // namespace updater
