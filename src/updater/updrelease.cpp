/*
 * Fills in this release's settings. It replaces the program file and runs one statement on a
 * database at version 20251114, which sets DBVer to RequiredDBVersion. It leaves templates and
 * user rights alone. It reads the payload's expected hash from a resource file beside the payload.
 */
#include "updrelease.h"

#include "core/schema.h"
#include "updater/vlbrkupd_rs.h"

#include <QFile>

namespace updater {

TUpdRelease ThisRelease()
{
    TUpdRelease r;
    r.UpdExe = true;
    r.UpdDB = true;
    r.UpdRptFull = false;
    r.UpdRptPatch = false;
    r.UpdUsrPrm = false;
    // The release applies only to this exact FileVersion and this DBVer value.
    r.AppVersions = {QStringLiteral("2025.11.14.1025")};
    r.DBVersions = {QStringLiteral("20251114")};
    // Brings the database to the version the new program requires.
    r.DBUpdSQL.insert(QStringLiteral("20251114"),
                      {QStringLiteral("UPDATE DBInfo SET DBVer = '%1';").arg(QString::fromLatin1(RequiredDBVersion))});
    r.RptNames = {QStringLiteral("mrp00")};
    r.PatchedRpts = {QStringLiteral("mrp3"), QStringLiteral("mrp14"), QStringLiteral("mrp17"), QStringLiteral("mrp18")};
    r.PatchFrom = QByteArrayLiteral("qrRpt2.");
    r.PatchTo = QByteArrayLiteral("qrRpt2_1.");
    r.TargetVersion = QStringLiteral("2025.12.01.1602");
    r.TargetDBVersion = QString::fromLatin1(RequiredDBVersion);
    // With this suffix a backup of "mrp3.lrf" is named "mrp3-old-251201.lrf".
    r.BackupSuffix = QStringLiteral("-old-251201");
    r.News = {vlbrkupd::rs040.arg(r.TargetVersion), vlbrkupd::rs041.arg(QString::fromLatin1(RequiredDBVersion)),
              vlbrkupd::rs042.text(), vlbrkupd::rs043.text()};
    r.PayloadResource = QStringLiteral(":/payload/vlbrk");
    QFile hash(QStringLiteral(":/payload/vlbrk.sha256"));
    // A missing hash resource leaves PayloadSha256 empty. trimmed drops surrounding whitespace
    // such as a final newline, and toLower matches the lower-case hex the file hashes are given
    // in.
    if (hash.open(QIODevice::ReadOnly))
        r.PayloadSha256 = hash.readAll().trimmed().toLower();
    r.ReportsResource = QStringLiteral(":/payload/reports");
    return r;
}

}  // namespace updater
