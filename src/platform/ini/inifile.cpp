#include "inifile.h"

#include <QFile>
#include <QSaveFile>

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        setText(QString::fromUtf8(file.readAll()));
}

static bool isComment(const QString& trimmedLine)
{
    return trimmedLine.startsWith(QLatin1Char(';'));
}

void IniFile::setText(const QString& text)
{
    m_sections.clear();
    m_leadingComments.clear();
    Section* current = nullptr;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (isComment(trimmed)) {
            if (current)
                current->entries.append({trimmed, QString(), true});
            else
                m_leadingComments << trimmed;
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            current = &sectionFor(trimmed.mid(1, trimmed.size() - 2));
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : trimmed.mid(eq + 1).trimmed();
        bool replaced = false;
        for (Entry& e : current->entries) {
            if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->entries.append({key, value, false});
    }
}

QString IniFile::text() const
{
    QString out;
    for (const QString& comment : m_leadingComments)
        out += comment + QLatin1Char('\n');
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        out += QLatin1Char('[') + m_sections[i].name + QLatin1String("]\n");
        for (const Entry& e : m_sections[i].entries)
            out += (e.comment ? e.key : e.key + QLatin1Char('=') + e.value) + QLatin1Char('\n');
    }
    return out;
}

bool IniFile::updateFile() const
{
    if (m_fileName.isEmpty())
        return false;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text().toUtf8());
    return file.commit();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section& IniFile::sectionFor(const QString& name)
{
    for (Section& s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    m_sections.append({name, {}});
    return m_sections.last();
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const QString text = readString(section, key).trimmed();
    const int value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Section& s = sectionFor(section);
    for (Entry& e : s.entries) {
        if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    }
    s.entries.append({key, value, false});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.comment && e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section& s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.comment)
                names << e.key;
    return names;
}

void IniFile::eraseSection(const QString& section)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            return;
        }
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    for (Section& s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            for (qsizetype i = 0; i < s.entries.size(); ++i)
                if (!s.entries[i].comment && s.entries[i].key.compare(key, Qt::CaseInsensitive) == 0) {
                    s.entries.removeAt(i);
                    return;
                }
}

void IniFile::clear()
{
    m_sections.clear();
    m_leadingComments.clear();
}
