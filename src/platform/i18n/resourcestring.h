#pragma once
// Texts shown to users: each has a name "unit.rsNNN" and a default text written in the code.
// A loaded catalogue translates them by name; with none loaded the default is shown.
#include <QHash>
#include <QList>
#include <QString>

class ResourceString {
public:
    ResourceString(const char* name, const char* defaultText);
    ResourceString(const ResourceString&) = delete;
    ResourceString& operator=(const ResourceString&) = delete;

    QString text() const;
    operator QString() const { return text(); }
    QString arg(const QString& a) const { return text().arg(a); }

    const char* name() const { return m_name; }
    QString defaultText() const { return QString::fromUtf8(m_default); }

private:
    const char* m_name;
    const char* m_default;
};

namespace ResourceStrings {
// Every resource string of the program, registered when its unit is loaded.
QList<const ResourceString*> all();
// Replaces the translations (name -> text); an empty table restores the defaults.
void setTranslations(const QHash<QString, QString>& byName);
}  // namespace ResourceStrings

// Declares unit.id with its default text, usable as unit::id.
#define VLBRK_RESOURCESTRING(unit, id, text)                                                                                     \
    namespace unit {                                                                                                             \
    inline const ResourceString id{#unit "." #id, text};                                                                         \
    }
