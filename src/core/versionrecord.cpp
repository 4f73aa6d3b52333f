/*
 * Finds and parses version records. ParseVersionRecord splits "key\0value\0" bytes into ordered
 * pairs. ReadExecutableSection finds a named section of an ELF file through its section header
 * table and the table of section names. TFileVersionInfo joins the two to fill parallel key and
 * value lists for the keys of VersionRecordKeys(). OwnFileVersion parses the record defined in
 * this file directly from memory, without opening any file. Every read goes through readAt or
 * ElfFields, which check bounds, so a short or malformed file makes the lookup return empty bytes.
 */
#include "versionrecord.h"

#include <QFile>
#include <QtEndian>

// This build's record; VLBRK_FILE_VERSION comes from the project's version.
VLBRK_VERSION_RECORD(vlbrk_version_record, VLBRK_FILE_VERSION);

namespace {
// A record is a few dozen bytes; anything far larger is not one.
constexpr qint64 MaxRecordSize = 64 * 1024;

// Reads the fields of the ELF headers in the file's own byte order.
class ElfFields {
public:
    // Keeps a reference to the bytes, not a copy, so the array must outlive the object; in
    // ReadExecutableSection both arrays do.
    ElfFields(const QByteArray& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    // The unsigned field of `size` bytes at `offset`; false when it lies outside the bytes.
    bool read(qsizetype offset, int size, quint64& value) const
    {
        // Example: a 52-byte ELF32 header read for 2 bytes at 0x32 gives 50 + 2 = 52, which still
        // fits.
        if (offset < 0 || offset + size > m_bytes.size())
            return false;
        const auto* p = reinterpret_cast<const uchar*>(m_bytes.constData() + offset);
        // Only 2, 4 and 8 byte fields are read; any other size fails like an out-of-range offset.
        switch (size) {
        case 2:
            value = m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
            return true;
        case 4:
            value = m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
            return true;
        case 8:
            value = m_bigEndian ? qFromBigEndian<quint64>(p) : qFromLittleEndian<quint64>(p);
            return true;
        default:
            return false;
        }
    }

private:
    const QByteArray& m_bytes;
    bool m_bigEndian;
};

// Reads `size` bytes at `offset` of the file, all of them or none.
bool readAt(QFile& file, quint64 offset, quint64 size, QByteArray& out)
{
    // Offset is tested before the subtraction so it cannot wrap, and size is compared with the
    // remaining length rather than adding offset + size; a 100-byte file with offset 90 and size
    // 20 fails because 20 > 10.
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset || !file.seek(qint64(offset)))
        return false;
    out = file.read(qint64(size));
    // A short read returns false, though `out` then holds the partial bytes.
    return quint64(out.size()) == size;
}

// The four fields of one section header entry that the search needs; ELF32 entries widen into
// these 64-bit fields.
struct SectionHeader {
    quint64 name = 0;
    quint64 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
};
}  // namespace

// TFileVersionInfo reports exactly these keys, in this order.
const QStringList& VersionRecordKeys()
{
    static const QStringList keys{"Comments",       "CompanyName",      "FileDescription", "FileVersion",   "InternalName",
                                  "LegalCopyright", "OriginalFilename", "ProductName",     "ProductVersion"};
    return keys;
}

QList<QPair<QString, QString>> ParseVersionRecord(const QByteArray& bytes)
{
    QList<QPair<QString, QString>> pairs;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype keyEnd = bytes.indexOf('\0', pos);
        if (keyEnd < 0)
            break;
        // A key without a terminated value ends parsing, so a cut-off last pair is dropped.
        const qsizetype valueEnd = bytes.indexOf('\0', keyEnd + 1);
        if (valueEnd < 0)
            break;
        const QByteArray key = bytes.mid(pos, keyEnd - pos);
        // Example: "A\0" "1\0" "\0\0" gives ("A","1"), then an empty key at the first padding zero
        // stops the loop; a value may be empty, a key may not.
        if (key.isEmpty())
            break;  // the padding after the last pair
        pairs.append({QString::fromUtf8(key), QString::fromUtf8(bytes.mid(keyEnd + 1, valueEnd - keyEnd - 1))});
        pos = valueEnd + 1;
    }
    return pairs;
}

QByteArray ReadExecutableSection(const QString& path, const QByteArray& sectionName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray header;
    // The 64-byte ELF64 header is tried first; a file shorter than that can still hold the 52-byte
    // ELF32 header.
    if (!readAt(file, 0, 64, header) && !readAt(file, 0, 52, header))
        return {};
    if (!header.startsWith("\x7f"
                           "ELF"))
        return {};
    const bool wide = header.at(4) == 2;  // ELFCLASS64, else ELFCLASS32
    if (!wide && header.at(4) != 1)
        return {};
    // Byte 5 gives the byte order: 1 little-endian, 2 big-endian; all later fields are read in it.
    if (header.at(5) != 1 && header.at(5) != 2)
        return {};
    const ElfFields fields(header, header.at(5) == 2);
    quint64 tableOffset = 0, entrySize = 0, count = 0, namesIndex = 0;
    // Section header table offset, entry size, entry count and name-section index; a 52-byte ELF64
    // header fails the read at 0x3E and returns empty.
    if (!fields.read(wide ? 0x28 : 0x20, wide ? 8 : 4, tableOffset) || !fields.read(wide ? 0x3A : 0x2E, 2, entrySize) ||
        !fields.read(wide ? 0x3C : 0x30, 2, count) || !fields.read(wide ? 0x3E : 0x32, 2, namesIndex))
        return {};
    // These minimums keep every field sectionAt reads inside one entry (ELF64 size ends at 40 of
    // 64, ELF32 at 24 of 40).
    const quint64 minEntry = wide ? 64 : 40;
    if (tableOffset == 0 || count == 0 || entrySize < minEntry || namesIndex >= count)
        return {};
    QByteArray table;
    // Entry size and count are 16-bit values, so their product cannot overflow; a table running
    // past the file's end fails.
    if (!readAt(file, tableOffset, entrySize * count, table))
        return {};
    const ElfFields entries(table, header.at(5) == 2);
    // Example: ELF64 with 64-byte entries, index 3 starts at 192 and its offset field is read at
    // 216.
    auto sectionAt = [&](quint64 index, SectionHeader& s) {
        const qsizetype at = qsizetype(index * entrySize);
        const int word = wide ? 8 : 4;
        return entries.read(at, 4, s.name) && entries.read(at + 4, 4, s.type) &&
               entries.read(at + (wide ? 24 : 16), word, s.offset) && entries.read(at + (wide ? 32 : 20), word, s.size);
    };
    SectionHeader names;
    QByteArray nameTable;
    // The name table is limited to 16 record sizes (1 MiB).
    if (!sectionAt(namesIndex, names) || names.size > MaxRecordSize * 16 || !readAt(file, names.offset, names.size, nameTable))
        return {};
    constexpr quint64 NoBits = 8;  // SHT_NOBITS: the section takes no room in the file
    for (quint64 i = 0; i < count; ++i) {
        SectionHeader s;
        if (!sectionAt(i, s) || s.name >= quint64(nameTable.size()))
            continue;
        const char* name = nameTable.constData() + s.name;
        // The length scan stops at the table's end, so an unterminated last name is not read
        // beyond it; a name that merely starts with the wanted one differs in length and is
        // skipped.
        if (qstrnlen(name, size_t(nameTable.size() - qsizetype(s.name))) != size_t(sectionName.size()) ||
            sectionName != QByteArrayView(name, sectionName.size()))
            continue;
        QByteArray content;
        // The first section with the name decides: if it has no file bytes, is too large or is
        // unreadable, the result is empty and later sections are not searched.
        if (s.type == NoBits || s.size > MaxRecordSize || !readAt(file, s.offset, s.size, content))
            return {};
        return content;
    }
    return {};
}

QString OwnFileVersion()
{
    // Parsed once on first call; the raw-data wrapper includes the literal's terminating zero,
    // which the parser's missing-value check stops at.
    static const QString version = [] {
        for (const auto& [key, value] :
             ParseVersionRecord(QByteArray::fromRawData(vlbrk_version_record, sizeof vlbrk_version_record)))
            if (key.compare(QLatin1String("FileVersion"), Qt::CaseInsensitive) == 0)
                return value;
        return QString();
    }();
    return version;
}

void TFileVersionInfo::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    // Both lists are emptied first, so a file without the section leaves them empty.
    m_keys.clear();
    m_values.clear();
    const QByteArray bytes = ReadExecutableSection(fileName, QByteArrayLiteral(VLBRK_VERSION_SECTION));
    if (bytes.isEmpty())
        return;
    const QList<QPair<QString, QString>> record = ParseVersionRecord(bytes);
    // Once the section is found, every listed key is appended, even if the parsed record is empty;
    // missing keys get empty values.
    for (const QString& key : VersionRecordKeys()) {
        QString found;
        // With duplicate keys in the record, the first match wins.
        for (const auto& [recordKey, value] : record)
            if (recordKey.compare(key, Qt::CaseInsensitive) == 0) {
                found = value;
                break;
            }
        m_keys << key;
        m_values << found;
    }
}

QString TFileVersionInfo::value(const QString& key) const
{
    // A linear case-insensitive scan over at most the nine listed keys.
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return m_values.at(i);
    return {};
}
