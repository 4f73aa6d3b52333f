#pragma once
// Rows kept as the engine gave them. Each row is one run of cells in a large block: numbers as
// numbers, texts as their UTF-8 bytes (a text of Latin and Cyrillic letters alone in a byte a
// letter), turned into QVariant values only when a cell is read.
// A text that repeats in a column (names from joined tables, users, units) is kept once for
// the column; a date-time in the stored form "yyyy-MM-dd HH:mm:ss" takes five bytes. Clearing
// the store releases its blocks at once, whatever the number of rows.
//
// Rows are kept in pages: each page has blocks of its own, so that a page can be released alone
// (a list that keeps only a window of its rows drops the rows it read longest ago). Page 0 is
// there from the start; rows go into the page chosen last.
#include <QVariant>

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every row; rows stored from now on have this many columns.
    void reset(int columns);
    int columnCount() const { return m_columns; }

    // One row, cell by cell in column order, then endRow() stores it and returns where it lies
    // (valid until the next reset).
    void beginRow()
    {
        m_row.clear();
        m_cell = 0;
    }
    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(const char* utf8, int bytes);
    void addBlob(const void* data, int bytes);
    const uchar* endRow();

    // A cell in the stored form: qint64, double, QString or QByteArray; invalid for Null.
    QVariant cell(const uchar* row, int column) const;
    // Every cell of a row, in column order.
    QList<QVariant> cells(const uchar* row) const;
    // A cell's text as the UTF-8 bytes read (bytes set for Text only: without a copy, or for a
    // text kept a byte a letter in a buffer the next call reuses); Other for a cell of another
    // kind, read through cell().
    enum class TextCell { Null, Text, Other };
    TextCell textCell(const uchar* row, int column, std::string_view& bytes) const;

    // Bytes held by the blocks and the repeated texts.
    size_t bytesUsed() const { return m_bytes; }

    // A new empty page, chosen for the rows stored from now on; its number.
    int newPage();
    // Rows stored from now on go into that page.
    void usePage(int page);
    int currentPage() const { return m_page; }
    // Releases the blocks of a page (not page 0): the rows stored in it are gone; rows go into
    // page 0 when it was the one chosen.
    void releasePage(int page);
    // Bytes held by the blocks of a page.
    size_t pageBytes(int page) const;

private:
    struct Block {
        std::unique_ptr<uchar[]> data;
        size_t size = 0;
        size_t used = 0;
    };
    // Texts of one column kept once, found by their bytes.
    struct ColumnTexts {
        std::unordered_map<std::string_view, quint32> index;
        bool open = true;  // still taking new texts
        bool used = true;  // looked up at all: off for a column of mostly different texts
        quint32 hits = 0, misses = 0;
        quint32 last = 0;  // the text of the row before, when it was one of them
        bool lastValid = false;
    };

    uchar* allocate(size_t bytes);
    uchar* allocateIn(std::vector<Block>& blocks, size_t bytes);
    void releaseBlocks(std::vector<Block>& blocks);
    void releaseBlocks();
    void putVarint(quint64 value);
    const uchar* cellStart(const uchar* row, int column) const;
    static const uchar* skipCell(const uchar* p);
    QVariant decode(const uchar* p) const;
    bool putKeptText(const char* utf8, int bytes);

    int m_columns = 0;
    int m_cell = 0;
    std::vector<uchar> m_row;
    std::vector<std::vector<Block>> m_pages;  // the blocks of each page, by page number
    std::vector<int> m_freePages;  // numbers of released pages, for new ones
    int m_page = 0;
    std::vector<Block> m_keptBlocks;  // the repeated texts, for the whole store
    std::vector<ColumnTexts> m_columnTexts;
    std::vector<QVariant> m_texts;  // kept texts as strings, shared by every read
    std::vector<std::string_view> m_keptBytes;  // and as the bytes they were read from
    size_t m_bytes = 0;
    // Where the cells of the row read last begin: a grid reads a row's cells one by one.
    mutable const uchar* m_offsetsRow = nullptr;
    mutable std::vector<const uchar*> m_offsets;
    mutable int m_offsetsKnown = 0;
};
