/*
 * Reads single keys of the program folder's vlbrk.cfg, falling back to a default.
 */
#include "core/programcfg.h"

#include "platform/ini/inifile.h"

#include <QDir>

QString ProgramCfgValue(const QString& appDir, const QString& section, const QString& key, const QString& defaultValue)
{
    // The file is opened again at each call, so each call reads it afresh.
    const IniFile cfg(QDir(appDir).filePath(QStringLiteral("vlbrk.cfg")));
    const QString value = cfg.readString(section, key);
    // An empty value counts as missing.
    return value.isEmpty() ? defaultValue : value;
}

QString MessengerLinkBase(const QString& appDir)
{
    return ProgramCfgValue(appDir, QStringLiteral("Ntf"), QStringLiteral("MessengerUrl"),
                           QString::fromLatin1(DefaultMessengerLinkBase));
}
