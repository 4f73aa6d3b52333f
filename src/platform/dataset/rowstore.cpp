/*
 * Keeps query rows as compact tagged byte runs in pooled 64 KiB blocks, and turns a cell back into
 * a QVariant only when it is read. A row is built in m_row by the add* calls in column order, and
 * endRow copies it into a block of the current page. A text goes to the first form that takes it:
 * a packed date-time, an index into the column's kept texts, the one-byte-a-letter form, or plain
 * UTF-8. Readers walk the cells with skipCell, and cellStart caches the offsets of the row read
 * last. Full-size blocks that are released go to a spare list for the whole process, guarded by a
 * mutex, and takeBlock hands them out again.
 */
#include "rowstore.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// A cell is a tag byte and its payload.
enum Tag : uchar {
    TagNull = 0,
    TagInteger = 1,  // zigzag varint
    TagReal = 2,  // 8 bytes
    TagText = 3,  // varint length, UTF-8 bytes
    TagBlob = 4,  // varint length, bytes
    TagKeptText = 5,  // varint index of a text kept for the whole store
    TagDateTime = 6,  // 5 bytes: "yyyy-MM-dd HH:mm:ss" packed
    TagNarrowText = 7,  // varint length, a byte a letter (narrowText)
    // Tested as a bit (tag & TagSmall) before any switch, so every other tag must stay below 0x80;
    // addInteger(5) stores the single byte 0x85.
    TagSmall = 0x80,  // 0x80 | v: the integer v, 0..127
};

// Only blocks of exactly this size are pooled; a row larger than this gets a block of its own
// size, which is freed rather than kept when released.
constexpr size_t BlockSize = 64 * 1024;
// Blocks of lists released lately are kept for the next list (a list refreshed or filtered
// again is read into memory that is already the program's), up to this many bytes.
constexpr size_t SpareBytes = 32 * 1024 * 1024;

// Function-local statics are built on first use and shared by every RowStore in the process,
// whatever thread it runs on.
std::mutex& spareLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::unique_ptr<uchar[]>>& spareBlocks()
{
    static std::vector<std::unique_ptr<uchar[]>> blocks;
    return blocks;
}

// The lock is held only to pop a spare block, not while a new one is allocated; a reused block
// still holds old bytes, which is harmless because readers only touch bytes below a block's used
// mark.
std::unique_ptr<uchar[]> takeBlock()
{
    {
        std::lock_guard<std::mutex> guard(spareLock());
        auto& spare = spareBlocks();
        if (!spare.empty()) {
            std::unique_ptr<uchar[]> block = std::move(spare.back());
            spare.pop_back();
            return block;
        }
    }
    return std::unique_ptr<uchar[]>(new uchar[BlockSize]);
}
// Longer texts never enter a column's kept texts and are always stored inline.
constexpr int KeptTextMaxBytes = 64;
// When a column's index reaches this many texts, putKeptText closes the column to new texts.
constexpr size_t KeptTextsPerColumn = 2048;

// Maps small negatives to small unsigned values (0→0, -1→1, 1→2, -2→3) so their varint stays
// short; zigzag(-3) = 0x…FA ^ 0x…FF = 5, and unzigzag(5) = 2 ^ -1 = -3.
quint64 zigzag(qint64 v) { return (quint64(v) << 1) ^ quint64(v >> 63); }
qint64 unzigzag(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }

// Seven bits per byte, lowest group first, high bit meaning another byte follows; no bound is
// checked, so p must point at bytes written by putVarint. For example, 0xAC 0x02 gives 0x2C | (2
// << 7) = 300.
const uchar* readVarint(const uchar* p, quint64* value)
{
    quint64 v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= quint64(*p++ & 0x7f) << shift;
        shift += 7;
    }
    *value = v | (quint64(*p++) << shift);
    return p;
}

// Accepts exactly n ASCII digits and gives -1 for any other character, so a sign or a space
// rejects the whole date-time.
int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "yyyy-MM-dd HH:mm:ss" in 40 bits; any text of that shape whose parts fit comes back the same.
bool packDateTime(const char* s, int bytes, quint64* packed)
{
    if (bytes != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    const int y = digits(s, 4), mo = digits(s + 5, 2), d = digits(s + 8, 2);
    const int h = digits(s + 11, 2), mi = digits(s + 14, 2), sec = digits(s + 17, 2);
    // The limits are the bit widths of the layout, not calendar limits: seconds and minutes take 6
    // bits, hour and day 5, month 4, and the year the 14 bits from bit 26 up (9999 fits), 40 bits
    // in all, which is why addText writes five bytes.
    if (y < 0 || mo < 0 || mo > 15 || d < 0 || d > 31 || h < 0 || h > 31 || mi < 0 || mi > 63 || sec < 0 || sec > 63)
        return false;
    *packed =
        (quint64(y) << 26) | (quint64(mo) << 22) | (quint64(d) << 17) | (quint64(h) << 12) | (quint64(mi) << 6) | quint64(sec);
    return true;
}

QString unpackDateTime(quint64 v)
{
    // These shifts mirror packDateTime's; the year needs no mask because a packed value never has
    // more than 40 bits.
    const int parts[6] = {int(v >> 26),        int((v >> 22) & 15), int((v >> 17) & 31),
                          int((v >> 12) & 31), int((v >> 6) & 63),  int(v & 63)};
    // The text has a fixed 19 characters; put writes a field's digits right to left and then
    // advances, so a leading zero is kept, for example month 3 becomes "03".
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[i] = QChar(u'0' + value % 10);
            value /= 10;
        }
        out += width;
    };
    put(parts[0], 4);
    *out++ = u'-';
    put(parts[1], 2);
    *out++ = u'-';
    put(parts[2], 2);
    *out++ = u' ';
    put(parts[3], 2);
    *out++ = u':';
    put(parts[4], 2);
    *out++ = u':';
    put(parts[5], 2);
    return text;
}

// A text of Latin and Cyrillic letters alone (most names and addresses of a Russian workshop)
// in a byte a letter instead of UTF-8's two for a Cyrillic one: U+0000..U+007F as they are,
// U+0400..U+047F as 0x80 | (letter - 0x400). The letters the text has; 0 when it has another
// letter, no Cyrillic one (nothing to gain) or is no valid UTF-8.
int narrowLength(const char* utf8, int bytes)
{
    // A lead byte 0xD0 or 0xD1 followed by a continuation byte is a letter in U+0400..U+047F; any
    // other byte of 0x80 or above makes the text unsuitable.
    int letters = 0;
    for (int i = 0; i < bytes; ++letters) {
        const auto b = uchar(utf8[i]);
        if (b < 0x80) {
            ++i;
        } else if ((b == 0xD0 || b == 0xD1) && i + 1 < bytes && (uchar(utf8[i + 1]) & 0xC0) == 0x80) {
            i += 2;
        } else {
            return 0;
        }
    }
    // letters < bytes holds only when at least one two-byte letter was seen: "Дом" (6 bytes, 3
    // letters) gives 3, while "abc" and the empty text give 0 and are stored as plain UTF-8.
    return letters < bytes ? letters : 0;
}

// Relies on narrowLength having accepted the text; bit 6 of the output byte records whether the
// lead byte was 0xD0 or 0xD1. For "Д" (D0 94), the output is 0x80 | 0 | 0x14 = 0x94.
void putNarrow(const char* utf8, int bytes, uchar* out)
{
    for (int i = 0; i < bytes;) {
        const auto b = uchar(utf8[i]);
        if (b < 0x80) {
            *out++ = b;
            ++i;
        } else {
            *out++ = uchar(0x80 | ((b - 0xD0) << 6) | (uchar(utf8[i + 1]) & 0x3F));
            i += 2;
        }
    }
}

// Reverses putNarrow: 0x94 becomes 0x400 + 0x14 = U+0414, and a byte below 0x80 is taken as ASCII.
QString narrowText(const uchar* p, qsizetype letters)
{
    QString text(letters, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < letters; ++i)
        out[i] = p[i] < 0x80 ? char16_t(p[i]) : char16_t(0x400 + (p[i] & 0x7F));
    return text;
}

}  // namespace

// Page 0 exists from construction, so allocate can index m_page before newPage is ever called.
RowStore::RowStore() : m_pages(1) {}
RowStore::~RowStore() { releaseBlocks(); }

// m_bytes is reduced by each block's full size, clamped so that it never wraps below zero. At most
// SpareBytes / BlockSize = 512 standard blocks are pooled; the others, and the moved-from entries,
// are freed when blocks.clear() destroys their unique_ptrs.
void RowStore::releaseBlocks(std::vector<Block>& blocks)
{
    {
        std::lock_guard<std::mutex> guard(spareLock());
        auto& spare = spareBlocks();
        for (Block& b : blocks) {
            m_bytes -= std::min(m_bytes, b.size);
            if (b.size == BlockSize && spare.size() * BlockSize < SpareBytes)
                spare.push_back(std::move(b.data));
        }
    }
    blocks.clear();
}

// Leaves the store as after construction, with one empty page 0 chosen and no released page
// numbers; reset clears the kept-text tables whose views pointed into m_keptBlocks.
void RowStore::releaseBlocks()
{
    for (std::vector<Block>& page : m_pages)
        releaseBlocks(page);
    releaseBlocks(m_keptBlocks);
    m_pages.clear();
    m_pages.resize(1);
    m_freePages.clear();
    m_page = 0;
}

// m_offsetsRow is cleared because pooled blocks are reused: a new row can lie at the address of an
// old one, and a stale cache would give the old row's offsets.
void RowStore::reset(int columns)
{
    releaseBlocks();
    m_columnTexts.clear();
    m_texts.clear();
    m_keptBytes.clear();
    m_columns = columns;
    // Fresh ColumnTexts start open and used, so every column gets its kept texts tried again after
    // a reset.
    m_columnTexts.resize(size_t(columns));
    m_bytes = 0;
    m_offsetsRow = nullptr;
    m_row.clear();
    m_cell = 0;
}

// A released page number is handed out before the vector grows; its block list is already empty,
// because releasePage cleared it.
int RowStore::newPage()
{
    if (m_pages.empty())
        m_pages.resize(1);
    if (!m_freePages.empty()) {
        m_page = m_freePages.back();
        m_freePages.pop_back();
    } else {
        m_page = int(m_pages.size());
        m_pages.emplace_back();
    }
    return m_page;
}

// A number out of range is ignored and the current page stays.
void RowStore::usePage(int page)
{
    if (page >= 0 && page < int(m_pages.size()))
        m_page = page;
}

// Page 0 is never released, so there is always a page for the rows to fall back to.
void RowStore::releasePage(int page)
{
    if (page <= 0 || page >= int(m_pages.size()))
        return;
    releaseBlocks(m_pages[size_t(page)]);
    m_freePages.push_back(page);
    if (page == m_page)
        m_page = 0;
    // The cells of the row read last may have lain there.
    m_offsetsRow = nullptr;
}

// Counts block capacities, not the bytes used in them.
size_t RowStore::pageBytes(int page) const
{
    size_t bytes = 0;
    if (page >= 0 && page < int(m_pages.size()))
        for (const Block& b : m_pages[size_t(page)])
            bytes += b.size;
    return bytes;
}

// Bump allocation in the last block: when it lacks room, a new block is started and the old
// block's tail stays unused. A 70000-byte row gets a 70000-byte block of its own, which is counted
// in m_bytes like any other.
uchar* RowStore::allocateIn(std::vector<Block>& blocks, size_t bytes)
{
    if (blocks.empty() || blocks.back().size - blocks.back().used < bytes) {
        Block block;
        block.size = std::max(bytes, BlockSize);
        if (block.size == BlockSize)
            block.data = takeBlock();
        else
            block.data.reset(new uchar[block.size]);
        m_bytes += block.size;
        blocks.push_back(std::move(block));
    }
    Block& b = blocks.back();
    uchar* p = b.data.get() + b.used;
    b.used += bytes;
    return p;
}

uchar* RowStore::allocate(size_t bytes)
{
    if (m_pages.empty())
        m_pages.resize(1);
    return allocateIn(m_pages[size_t(m_page)], bytes);
}

// Each uchar() cast keeps the low byte, so only the seven low bits plus the continuation flag are
// written, for example 300 becomes 0xAC 0x02.
void RowStore::putVarint(quint64 value)
{
    while (value >= 0x80) {
        m_row.push_back(uchar(value | 0x80));
        value >>= 7;
    }
    m_row.push_back(uchar(value));
}

void RowStore::addNull()
{
    m_row.push_back(TagNull);
    ++m_cell;
}

// 0..127 take a single byte; -1 takes TagInteger and zigzag 1 (two bytes), and 200 takes
// TagInteger and zigzag 400 = 0x90 0x03 (three bytes).
void RowStore::addInteger(qint64 value)
{
    if (value >= 0 && value < 128) {
        m_row.push_back(uchar(TagSmall | value));
    } else {
        m_row.push_back(TagInteger);
        putVarint(zigzag(value));
    }
    ++m_cell;
}

void RowStore::addReal(double value)
{
    m_row.push_back(TagReal);
    const size_t at = m_row.size();
    m_row.resize(at + sizeof value);
    // memcpy writes the double in native byte order without needing the alignment a typed store
    // would need.
    std::memcpy(m_row.data() + at, &value, sizeof value);
    ++m_cell;
}

// Returns false to make addText store the text inline: when the cell is past the column count, the
// text is too long, the column stopped lookups, or a new text meets a closed column.
bool RowStore::putKeptText(const char* utf8, int bytes)
{
    if (m_cell >= m_columns || bytes > KeptTextMaxBytes)
        return false;
    ColumnTexts& column = m_columnTexts[size_t(m_cell)];
    if (!column.used)
        return false;
    const std::string_view key(utf8, size_t(bytes));
    quint32 index = 0;
    // Comparing with the previous row's text first avoids hashing for runs of equal values.
    if (column.lastValid && m_keptBytes[column.last] == key) {
        index = column.last;  // the same text as the row before: the common case
        ++column.hits;
    } else if (auto it = column.index.find(key); it != column.index.end()) {
        index = it->second;
        ++column.hits;
    } else {
        ++column.misses;
        if (!column.open)
            return false;
        if (column.index.size() >= KeptTextsPerColumn) {
            // Full: the texts kept serve on; a column of mostly different texts (numbers,
            // names of many clients) keeps its texts in its rows from now on.
            column.open = false;
            // misses already counts every text inserted plus this one, so lookups stay on only for
            // a column whose repeats found so far at least equal its distinct texts.
            column.used = column.hits >= column.misses;
            return false;
        }
        // The bytes are copied into m_keptBlocks, whose arrays never move, so the string_view keys
        // in the index and in m_keptBytes stay valid until the blocks are released.
        char* copy = reinterpret_cast<char*>(allocateIn(m_keptBlocks, size_t(bytes)));
        std::memcpy(copy, utf8, size_t(bytes));
        index = quint32(m_texts.size());
        const std::string_view kept(copy, size_t(bytes));
        m_texts.push_back(QString::fromUtf8(copy, bytes));
        m_keptBytes.push_back(kept);
        column.index.emplace(kept, index);
        // An estimate charged on top of the block bytes allocateIn already counted, covering the
        // QString and the bookkeeping entries.
        m_bytes += sizeof(QVariant) + sizeof(kept) + 64 + size_t(bytes) * 2;
    }
    column.last = index;
    column.lastValid = true;
    m_row.push_back(TagKeptText);
    putVarint(index);
    return true;
}

void RowStore::addText(const char* utf8, int bytes)
{
    quint64 packed = 0;
    // A date-time is tried before the kept texts, so such a text never enters the column's index.
    if (packDateTime(utf8, bytes, &packed)) {
        m_row.push_back(TagDateTime);
        for (int i = 0; i < 5; ++i)
            m_row.push_back(uchar(packed >> (8 * i)));
    } else if (!putKeptText(utf8, bytes)) {
        // The previous-row fast path then matches only when the previous row's cell really was a
        // kept text.
        if (m_cell < m_columns)
            m_columnTexts[size_t(m_cell)].lastValid = false;
        if (const int letters = narrowLength(utf8, bytes)) {
            m_row.push_back(TagNarrowText);
            putVarint(quint64(letters));
            const size_t at = m_row.size();
            m_row.resize(at + size_t(letters));
            putNarrow(utf8, bytes, m_row.data() + at);
        } else {
            m_row.push_back(TagText);
            putVarint(quint64(bytes));
            m_row.insert(m_row.end(), reinterpret_cast<const uchar*>(utf8), reinterpret_cast<const uchar*>(utf8) + bytes);
        }
    }
    ++m_cell;
}

void RowStore::addBlob(const void* data, int bytes)
{
    m_row.push_back(TagBlob);
    putVarint(quint64(bytes));
    const auto* p = static_cast<const uchar*>(data);
    m_row.insert(m_row.end(), p, p + bytes);
    ++m_cell;
}

// Padding with Null gives every stored row exactly m_columns cells, which cellStart and cells rely
// on; the pointer returned stays valid until its page is released or the store is reset.
const uchar* RowStore::endRow()
{
    while (m_cell < m_columns)
        addNull();
    uchar* p = allocate(m_row.size());
    std::memcpy(p, m_row.data(), m_row.size());
    return p;
}

// The length rules here must match each add* layout: small integers are one byte, a real is tag
// plus 8, a date-time is tag plus 5, and text, narrow text and blob are tag, varint length and
// that many bytes.
const uchar* RowStore::skipCell(const uchar* p)
{
    const uchar tag = *p++;
    if (tag & TagSmall)
        return p;
    quint64 n = 0;
    switch (tag) {
    case TagNull:
        return p;
    case TagInteger:
    case TagKeptText:
        return readVarint(p, &n);
    case TagReal:
        return p + 8;
    case TagDateTime:
        return p + 5;
    default:  // text, narrow text, blob
        p = readVarint(p, &n);
        return p + n;
    }
}

// The cache is keyed by the row's address; reading column 3 and then column 5 of the same row
// walks columns 1..3 and then only 4..5.
const uchar* RowStore::cellStart(const uchar* row, int column) const
{
    if (row != m_offsetsRow) {
        m_offsets.resize(size_t(m_columns));
        m_offsets[0] = row;
        m_offsetsKnown = 1;
        m_offsetsRow = row;
    }
    // Walked as far as asked: a key in the first columns is found without the rest.
    while (m_offsetsKnown <= column) {
        m_offsets[size_t(m_offsetsKnown)] = skipCell(m_offsets[size_t(m_offsetsKnown - 1)]);
        ++m_offsetsKnown;
    }
    return m_offsets[size_t(column)];
}

// A TagNull cell falls to the default and gives an invalid QVariant; a kept text returns the
// shared QString from m_texts, and a date-time comes back as its 19-character text.
QVariant RowStore::decode(const uchar* p) const
{
    const uchar tag = *p++;
    if (tag & TagSmall)
        return QVariant::fromValue<qint64>(tag & 0x7f);
    quint64 n = 0;
    switch (tag) {
    case TagInteger:
        readVarint(p, &n);
        return QVariant::fromValue<qint64>(unzigzag(n));
    case TagReal: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case TagText:
        p = readVarint(p, &n);
        return QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(n));
    case TagNarrowText:
        p = readVarint(p, &n);
        return narrowText(p, qsizetype(n));
    case TagBlob:
        p = readVarint(p, &n);
        return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n));
    case TagKeptText:
        readVarint(p, &n);
        return m_texts[size_t(n)];
    case TagDateTime: {
        quint64 v = 0;
        for (int i = 0; i < 5; ++i)
            v |= quint64(p[i]) << (8 * i);
        return unpackDateTime(v);
    }
    default:
        return QVariant();
    }
}

// Checks the bounds first, because cellStart sizes its cache by m_columns and does not check the
// column itself.
QVariant RowStore::cell(const uchar* row, int column) const
{
    if (!row || column < 0 || column >= m_columns)
        return QVariant();
    return decode(cellStart(row, column));
}

RowStore::TextCell RowStore::textCell(const uchar* row, int column, std::string_view& bytes) const
{
    if (!row || column < 0 || column >= m_columns)
        return TextCell::Other;
    // Walked here, without keeping the row's offsets: a search reads one cell of every row.
    const uchar* p = row;
    for (int c = 0; c < column; ++c)
        p = skipCell(p);
    quint64 n = 0;
    // Bytes for TagText point into the row's block, and for TagKeptText into the kept blocks; both
    // stay valid as long as those blocks do.
    switch (*p) {
    case TagNull:
        return TextCell::Null;
    case TagText:
        p = readVarint(p + 1, &n);
        bytes = std::string_view(reinterpret_cast<const char*>(p), size_t(n));
        return TextCell::Text;
    case TagKeptText:
        readVarint(p + 1, &n);
        bytes = m_keptBytes[size_t(n)];
        return TextCell::Text;
    case TagNarrowText: {
        // Given back as UTF-8 again, in a buffer the next cell reuses.
        p = readVarint(p + 1, &n);
        thread_local std::string widened;
        // Twice the letter count is the most the widened text can take, since each stored letter
        // becomes at most two UTF-8 bytes; the buffer grows but never shrinks.
        if (widened.size() < 2 * n)
            widened.resize(2 * n);
        char* out = widened.data();
        for (const uchar* end = p + n; p < end; ++p) {
            if (*p < 0x80) {
                *out++ = char(*p);
            } else {
                // U+0400..U+047F: 0xD0 or 0xD1, then the letter's low six bits.
                *out++ = char(0xD0u | ((*p >> 6) & 1u));
                *out++ = char(0x80u | (*p & 0x3Fu));
            }
        }
        bytes = std::string_view(widened.data(), size_t(out - widened.data()));
        return TextCell::Text;
    }
    // A date-time is reported as Other even though it was text, because its bytes are no longer
    // stored.
    default:  // a number, a blob, a date-time text kept packed
        return TextCell::Other;
    }
}

// One forward walk, decoding each cell and then skipping it, without touching the offset cache.
QList<QVariant> RowStore::cells(const uchar* row) const
{
    QList<QVariant> values;
    values.reserve(m_columns);
    const uchar* p = row;
    for (int c = 0; c < m_columns; ++c) {
        values.append(decode(p));
        p = skipCell(p);
    }
    return values;
}
