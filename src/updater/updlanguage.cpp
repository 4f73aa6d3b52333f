/*
 * Picks the desktop's language from the system locale and installs the updater's translations: for
 * any language but Russian it reads the English catalogue from the resources and keeps only the
 * texts named "vlbrkupd." or "dbserver.", and for Russian it installs an empty table.
 */
#include "updlanguage.h"

#include "platform/i18n/pocatalog.h"
#include "platform/i18n/resourcestring.h"

#include <QHash>

namespace updater {

QLocale::Language DesktopLanguage()
{
    // The first of the desktop's UI languages decides; an empty list falls back to the system
    // locale's own language.
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system().language() : QLocale(languages.first()).language();
}

void ApplyUpdaterLanguage(QLocale::Language language)
{
    QHash<QString, QString> byName;
    if (language != QLocale::Russian) {
        const PoCatalog english = PoCatalog::fromFile(QStringLiteral(":/lang/en.po"));
        // A damaged catalogue leaves byName empty, so every text stays as written.
        if (!english.isDamaged())
            for (const ResourceString* string : ResourceStrings::all()) {
                const QString name = QString::fromLatin1(string->name());
                // The updater's own texts, and what it says of a database server it can't reach.
                if (!name.startsWith(QLatin1String("vlbrkupd.")) && !name.startsWith(QLatin1String("dbserver.")))
                    continue;
                const QString translated = english.translate(name, string->defaultText());
                // An empty translation leaves that name out, so its default text stays.
                if (!translated.isEmpty())
                    byName.insert(name, translated);
            }
    }
    // Russian also goes through here, so an empty table replaces any translation installed
    // earlier.
    ResourceStrings::setTranslations(byName);
}

}  // namespace updater
