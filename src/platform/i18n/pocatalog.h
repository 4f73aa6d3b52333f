#pragma once
// A message catalogue in PO format (UTF-8). An entry is identified by its msgctxt or, when it
// has none, by its "#:" references; it is also found by its source text (msgid). Fuzzy entries
// and empty translations translate nothing, as gettext does.
//
// Reading never fails hard: a damaged catalogue keeps the entries read before and after the
// damage, and isDamaged() tells the caller about it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PoCatalog {
public:
    struct Entry {
        QString context;  // msgctxt, empty when absent
        QStringList references;  // "#:" tokens
        QString source;  // msgid
        QString translation;  // msgstr (msgstr[0] of a plural entry)
        bool fuzzy = false;
    };

    PoCatalog() = default;
    static PoCatalog fromData(const QByteArray& data);
    // False when the file cannot be read; the catalogue is then empty.
    static PoCatalog fromFile(const QString& path, bool* readable = nullptr);

    const QList<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The language the header names ("Language: de"), empty when it names none.
    const QString& language() const { return m_language; }

    bool isDamaged() const { return m_damaged; }
    // The first fault found: its line (1-based) and what was wrong.
    int errorLine() const { return m_errorLine; }
    const QString& errorString() const { return m_errorString; }

    // The translation of an identifier (letter case ignored) or, failing that, of the source
    // text; empty when the catalogue has none.
    QString translate(const QString& identifier, const QString& source) const;
    QString translateIdentifier(const QString& identifier) const;
    QString translateSource(const QString& source) const;

private:
    friend class PoReader;
    void add(Entry entry);
    void fail(int line, const QString& message);

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_byIdentifier;  // lower-cased identifier -> entry
    QHash<QString, qsizetype> m_bySource;
    bool m_damaged = false;
    int m_errorLine = 0;
    QString m_errorString;
    QString m_language;
};
