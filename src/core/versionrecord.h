#pragma once
// The version record every program of the project carries: a few named texts (the file's version
// among them) in a section of their own of the executable, so that another program reads them
// from the file without running it; the updater checks the installed program's version so.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The section that holds the record, and the record's form: "key\0value\0" pairs.
#define VLBRK_VERSION_SECTION ".vlbrk_version"
#define VLBRK_VERSION_RECORD_TEXT(fileVersion)                                                                                   \
    "CompanyName\0"                                                                                                              \
    "Velbrosket\0"                                                                                                               \
    "FileDescription\0"                                                                                                          \
    "Velbrosket\0"                                                                                                               \
    "FileVersion\0" fileVersion "\0"                                                                                             \
    "ProductName\0"                                                                                                              \
    "Velbrosket\0"                                                                                                               \
    "ProductVersion\0" fileVersion "\0"
// Defines a record under a C name; the compiler keeps it even when the program never reads it.
#define VLBRK_VERSION_RECORD(symbol, fileVersion)                                                                                \
    extern "C" __attribute__((section(VLBRK_VERSION_SECTION), used)) const char symbol[] = VLBRK_VERSION_RECORD_TEXT(fileVersion)

// The name of this build's own record. The programs' link names it as required, so that each
// of them carries the record although it is taken from a static library.
inline constexpr const char* OwnVersionRecordSymbol = "vlbrk_version_record";

// The keys a record is read for, in this order.
const QStringList& VersionRecordKeys();

// The key-value pairs of a record's bytes, in their order; a damaged end is dropped.
QList<QPair<QString, QString>> ParseVersionRecord(const QByteArray& bytes);

// The bytes of a named section of an executable (ELF) file; empty when the file is no such
// executable, has no such section or can't be read.
QByteArray ReadExecutableSection(const QString& path, const QByteArray& sectionName);

// The "FileVersion" of this program's own record: the build's version ("2025.12.01.1602").
QString OwnFileVersion();

// The version record of a file, read as soon as the file name is set: every key of
// VersionRecordKeys() with its value (empty when the record lacks it); both lists are empty
// for a file without a record.
class TFileVersionInfo {
public:
    TFileVersionInfo() = default;
    explicit TFileVersionInfo(const QString& fileName) { setFileName(fileName); }

    void setFileName(const QString& fileName);
    const QString& fileName() const { return m_fileName; }

    const QStringList& keys() const { return m_keys; }
    const QStringList& values() const { return m_values; }
    // The value of the key equal to the given one in any letter case; empty when there is none.
    QString value(const QString& key) const;

private:
    QString m_fileName;
    QStringList m_keys;
    QStringList m_values;
};
