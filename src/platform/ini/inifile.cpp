/*
 * Keeps an INI document as a list of sections, each a list of key and comment entries, with hash
 * indexes from case-folded names to list positions. setText parses text into this through
 * sectionFor and Section::set, and text() writes it back in the same order. The indexes store
 * positions, so every removal from a list is followed by reindexSections or Section::reindex.
 * Writes check names and values first and throw EIniError before anything changes.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Names compare ignoring letter case: the index holds them case-folded.
QString folded(const QString& name) { return name.toCaseFolded(); }

// Called on the trimmed line, so blanks before the ";" still make a comment.
bool isComment(const QString& trimmedLine) { return trimmedLine.startsWith(QLatin1Char(';')); }

// Both characters count, because setText treats a lone carriage return as a line break too.
bool hasLineBreak(const QString& text) { return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')); }

// Reading trims a key and a value of what QString::trimmed() takes away.
bool hasOuterBlanks(const QString& text) { return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace()); }

// Half a surrogate pair becomes a replacement character in the UTF-8 of the file or the database.
bool hasHalfPair(const QString& text) { return !QStringView(text).isValidUtf16(); }

// Only line breaks and half pairs are refused. Reading takes everything between the first and last
// character of the line, so blanks, "=" or "]" inside a name come back as written.
void checkSection(const QString& section)
{
    if (hasLineBreak(section) || hasHalfPair(section))
        throw EIniError(QStringLiteral("A settings section name cannot hold a line break or half a character pair: \"%1\"")
                            .arg(section.simplified()));
}

void checkKey(const QString& section, const QString& key)
{
    checkSection(section);
    // A key starting with "[" could read back as a section line, and one starting with ";" as a
    // comment.
    const bool startsBadly = key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';'));
    // Reading splits at the first "=", so a value may hold "=": "a=b=c" reads as key a with value
    // "b=c", but a key holding "=" could not come back.
    if (hasLineBreak(key) || key.contains(QLatin1Char('=')) || startsBadly || hasHalfPair(key))
        throw EIniError(QStringLiteral("A settings key cannot hold a line break or \"=\" or begin with \"[\" or \";\": %1/%2")
                            .arg(section, key.simplified()));
    if (hasOuterBlanks(key))
        throw EIniError(QStringLiteral("A settings key cannot begin or end with a blank: %1/\"%2\"").arg(section, key));
}

}  // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    // A missing or unreadable file leaves an empty document that keeps its file name, so
    // updateFile can still create the file.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        setText(QString::fromUtf8(file.readAll()));
}

const IniFile::Entry* IniFile::Section::find(const QString& key) const
{
    const auto it = keyIndex.constFind(folded(key));
    // The pointer is valid only until the entries list changes.
    return it == keyIndex.constEnd() ? nullptr : &entries[it.value()];
}

void IniFile::Section::set(const QString& key, const QString& value)
{
    const QString index = folded(key);
    const auto it = keyIndex.constFind(index);
    // An existing key keeps its position and its first spelling, and only the value changes:
    // setting "Port" after "port=1" writes back as port=<new value>.
    if (it != keyIndex.constEnd()) {
        entries[it.value()].value = value;
        return;
    }
    keyIndex.insert(index, entries.size());
    entries.append({key, value, false});
}

// Rebuilds positions after a removal has shifted them. Comment entries are skipped because they
// hold whole lines, not keys.
void IniFile::Section::reindex()
{
    keyIndex.clear();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!entries[i].comment)
            keyIndex.insert(folded(entries[i].key), i);
}

void IniFile::setText(const QString& text)
{
    // File name is kept; sections, indexes and leading comments go.
    clear();
    // -1 means no section has started yet.
    qsizetype current = -1;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // CRLF is replaced first, so each pair becomes one break rather than two; a lone CR then
    // counts as a break too.
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (isComment(trimmed)) {
            // Comments before the first section go to m_leadingComments, which text() writes
            // first.
            if (current >= 0)
                m_sections[current].entries.append({trimmed, QString(), true});
            else
                m_leadingComments << trimmed;
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // A repeated header, in any letter case, continues the first section of that name. The
            // position is kept rather than the reference, since a later append can reallocate
            // m_sections.
            Section& s = sectionFor(trimmed.mid(1, trimmed.size() - 2));
            current = &s - m_sections.data();
            continue;
        }
        // Key lines before any section are dropped.
        if (current < 0)
            continue;
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // A line without "=" is a key with an empty value. A repeated key keeps its first position
        // and takes the last value.
        const QString key = (eq < 0 ? trimmed : trimmed.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : trimmed.mid(eq + 1).trimmed();
        m_sections[current].set(key, value);
    }
}

QString IniFile::text() const
{
    QString out;
    for (const QString& comment : m_leadingComments)
        out += comment + QLatin1Char('\n');
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        // A blank line separates sections; none follows the last one.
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
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text().toUtf8());
    return file.commit();
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    const auto it = m_sectionIndex.constFind(folded(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[it.value()];
}

IniFile::Section& IniFile::sectionFor(const QString& name)
{
    const QString index = folded(name);
    const auto it = m_sectionIndex.constFind(index);
    if (it != m_sectionIndex.constEnd())
        return m_sections[it.value()];
    // Inserted before the append, so the index equals the new section's position.
    m_sectionIndex.insert(index, m_sections.size());
    m_sections.append({name, {}, {}});
    return m_sections.last();
}

void IniFile::reindexSections()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(folded(m_sections[i].name), i);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = findSection(section))
        if (const Entry* e = s->find(key))
            return e->value;
    return defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    bool ok = false;
    const QString text = readString(section, key).trimmed();
    // A leading "$" reads hexadecimal: "$1F" gives 31. A missing key, empty text, a non-number or
    // a value beyond int fails the conversion and returns the default.
    const int value = text.startsWith(QLatin1Char('$')) ? text.mid(1).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any non-zero number is true; text such as "true" is not a number and gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Every check runs before sectionFor, so a refused write leaves the document unchanged.
    checkKey(section, key);
    // The value itself stays out of the messages: it may be a password.
    if (hasLineBreak(value) || hasHalfPair(value))
        throw EIniError(
            QStringLiteral("A settings value cannot hold a line break or half a character pair: %1/%2").arg(section, key));
    if (hasOuterBlanks(value))
        throw EIniError(QStringLiteral("A settings value cannot begin or end with a blank: %1/%2").arg(section, key));
    sectionFor(section).set(key, value);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::readBinary(const QString& section, const QString& key) const
{
    const QString text = readString(section, key);
    // Odd length and lower-case digits are refused, although fromHex would accept lower case: "0a"
    // reads as empty. An absent key reads as empty too.
    if (text.size() % 2 != 0)
        return {};
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return {};
    return QByteArray::fromHex(text.toLatin1());
}

void IniFile::writeBinary(const QString& section, const QString& key, const QByteArray& value)
{
    // Upper case, so readBinary accepts what is written here.
    writeString(section, key, QString::fromLatin1(value.toHex().toUpper()));
}

bool IniFile::sectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && s->find(key);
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
    const auto it = m_sectionIndex.constFind(folded(section));
    if (it == m_sectionIndex.constEnd())
        return;
    // Removing shifts the positions of later sections; key indexes are per section and stay valid.
    m_sections.removeAt(it.value());
    reindexSections();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const auto sit = m_sectionIndex.constFind(folded(section));
    if (sit == m_sectionIndex.constEnd())
        return;
    Section& s = m_sections[sit.value()];
    const auto kit = s.keyIndex.constFind(folded(key));
    if (kit == s.keyIndex.constEnd())
        return;
    // Entries after the removed one shift down, so the section's index is rebuilt, at a cost in
    // proportion to its length.
    s.entries.removeAt(kit.value());
    s.reindex();
}

void IniFile::clear()
{
    // The file name is kept, so updateFile writes the emptied document to the same file.
    m_sections.clear();
    m_sectionIndex.clear();
    m_leadingComments.clear();
}
