#pragma once
// An INI document in memory: sections and keys in the order they were read or added,
// looked up ignoring letter case. Loaded from and stored to text or a file.
//
// The text is written as the original program's INI objects wrote it, line by line: the
// section name in square brackets, then one "key=value" line per key, a blank line between
// two sections (none after the last), every line ended by a line feed. Reading trims lines,
// keys and values, skips blank lines, keeps empty sections and keeps ";" comment lines,
// which are written back where they stood.
#include <QString>
#include <QStringList>
#include <QVector>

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
    };
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name);

    QString m_fileName;
    QStringList m_leadingComments;  // comment lines before the first section
    QVector<Section> m_sections;
};
