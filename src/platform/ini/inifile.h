#pragma once
// An INI document in memory: sections and keys in the order they were read or added,
// looked up ignoring letter case. Loaded from and stored to text or a file.
//
// The text is written as the original program's INI objects wrote it, line by line: the
// section name in square brackets, then one "key=value" line per key, a blank line between
// two sections (none after the last), every line ended by a line feed. Reading trims lines,
// keys and values, skips blank lines, keeps empty sections and keeps ";" comment lines,
// which are written back where they stood. Sections and keys are indexed, so reading a long
// document and looking up its keys take time in proportion to its length.
//
// Every value must come back as it was written and stay in its own section, so the writer
// refuses (with EIniError) what the line format cannot keep: a line break in a value or a
// section name; in a key a line break, "=", or a first character "[" or ";"; blanks at either
// end of a key or a value, which reading trims; and half a surrogate pair anywhere, which has
// no UTF-8 form. Escaping or quoting was the alternative; it was not taken because files and
// settings texts written before hold values with backslashes (folders, for one) and may hold
// values in quotes, which an unescaping reader would change, and because earlier copies of the
// program read these same texts without unquoting.
#include "platform/errors.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// A section, key or value that the INI text cannot keep as written.
class EIniError : public EAppError {
public:
    using EAppError::EAppError;
};

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& fileName);  // reads the file when it exists

    void setText(const QString& text);
    QString text() const;

    const QString& fileName() const { return m_fileName; }
    // Writes the document to its file; false when that fails.
    bool updateFile() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    // Binary values: two upper-case hexadecimal digits per byte, nothing between them. A value
    // that is not such text (odd length, another character) reads as empty.
    QByteArray readBinary(const QString& section, const QString& key) const;
    void writeBinary(const QString& section, const QString& key, const QByteArray& value);

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    void clear();

private:
    struct Entry {
        QString key;  // for a comment line: the whole line
        QString value;
        bool comment = false;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
        QHash<QString, qsizetype> keyIndex;  // folded key -> its entry
        const Entry* find(const QString& key) const;
        void set(const QString& key, const QString& value);
        void reindex();
    };
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name);
    void reindexSections();

    QString m_fileName;
    QStringList m_leadingComments;  // comment lines before the first section
    QVector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex;  // folded name -> its section
};
