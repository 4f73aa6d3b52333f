#pragma once
// "vlbrk.cfg" in the program folder: the settings of an installation that are kept beside the
// program rather than in its database (the source of the database password, the messenger's
// click-to-chat address). One reader for all of them.
#include <QString>

// The value of a key of the program folder's "vlbrk.cfg"; the default when the file or the key
// is missing or empty.
QString ProgramCfgValue(const QString& appDir, const QString& section, const QString& key,
                        const QString& defaultValue = QString());

// The messenger's click-to-chat address that the recipient's phone number follows:
// [Ntf] MessengerUrl, WhatsApp's by default.
QString MessengerLinkBase(const QString& appDir);
inline constexpr const char* DefaultMessengerLinkBase = "https://wa.me/";
