/*
 * Registers each constructed ResourceString in one process-wide registry and answers text() from a
 * shared name-to-text table. A shared mutex guards both: lookups and listing take a shared lock,
 * while registration and replacing the table take an exclusive one. A name the table lacks shows
 * its default text.
 */
#include "resourcestring.h"

#include <mutex>
#include <shared_mutex>

namespace {
struct Registry {
    std::shared_mutex mutex;
    QList<const ResourceString*> all;
    QHash<QString, QString> translations;
};

Registry& registry()
{
    static Registry r;
    return r;
}
}  // namespace

ResourceString::ResourceString(const char* name, const char* defaultText) : m_name(name), m_default(defaultText)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // The registry stores the address, which is why copying is deleted.
    r.all.append(this);
}

QString ResourceString::text() const
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    if (!r.translations.isEmpty()) {
        auto it = r.translations.constFind(QLatin1String(m_name));
        if (it != r.translations.constEnd())
            return it.value();
    }
    return QString::fromUtf8(m_default);
}

QList<const ResourceString*> ResourceStrings::all()
{
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    return r.all;
}

void ResourceStrings::setTranslations(const QHash<QString, QString>& byName)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    r.translations = byName;
}
