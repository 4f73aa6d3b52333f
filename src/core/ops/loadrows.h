#pragma once
// Goods lines loaded from a tab-separated text file into a receipt's rows. Each line holds a
// folder name, an article, a goods name, a quantity and a price (the fifth field runs to the end
// of the line); numbers are read in the user's locale. The file is read whole and parsed into
// the data module's tbLoadTMC first (lines that don't parse are counted, not loaded), the user
// confirms the count and the sum, then the rows are written: goods not yet known are created in
// the folder the line names, and a line of goods already in the rows at the same price adds its
// quantity to that row.
#include "core/ops/goodstarget.h"
#include "platform/currency.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

class TDataSet;
class TGoodsByName;

// The open dialog's filter chosen: the whole file as UTF-16 (little endian) or as UTF-8.
enum class TRowsFileEncoding { Utf16LE, Utf8 };

// The file's text without its byte-order mark; false when it can't be read or is not text of
// its encoding. The encoding is the byte-order mark's, else UTF-8 when the bytes are valid UTF-8
// text, else the filter's (an odd byte count in UTF-16 or invalid UTF-8 fail).
bool ReadRowsFile(const QString& path, TRowsFileEncoding encoding, QString& text);

// A line not loaded: its number (from 1) and why, in the session's language.
struct TRefusedLine {
    int line = 0;
    QString reason;
};

struct TLoadedRowsSummary {
    int lines = 0;  // lines of the text
    bool empty = false;  // nothing but blanks: nothing to load, nothing refused
    int bad = 0;  // lines not loaded
    QList<TRefusedLine> refused;
    Currency total;  // quantity x price of the lines loaded
    int Loaded() const { return lines - bad; }
};

// The longest folder name, article and goods name a line may carry: the goods columns' width.
inline constexpr int LoadedTextLimit = 255;

// Phase 1: the text's lines into the data module's tbLoadTMC (emptied first). A line is refused
// (counted with its reason, not loaded) when it is empty, a field is missing, the name is empty,
// a text is longer than its column, a number does not read in the locale (group separators
// included), the quantity is not above zero, the price is negative, or either is beyond what an
// entry may hold (more decimals than its field keeps, more than the largest value, a line's
// amount beyond the largest amount; platform/moneyentry.h). progress is told the percentage done.
TLoadedRowsSummary ParseLoadedRows(const QString& text, const QLocale& locale,
                                   const std::function<void(int percent)>& progress = nullptr);

// The goods item of that exact name (not a folder); else one created with the article in the
// folder of that name anywhere in the tree, which is created at the top level when there is
// none.
int FindOrCreateGoods(const QString& folderName, const QString& article, const QString& name);
// The same over goods already read by name (many lines of one file), kept current as goods are
// created.
int FindOrCreateGoods(TGoodsByName& known, const QString& folderName, const QString& article, const QString& name);

// Phase 2: tbLoadTMC into the document's rows, each line posted through the rows' own rules, all
// in one transaction: a refusal or a failure writes nothing (the rows and goods read back as
// stored) and is raised to the caller.
void WriteLoadedRows(TDataSet& rows, const std::function<void(int percent)>& progress = nullptr);

// The whole import of a file into the document's rows: read, parsed, confirmed ("Загружено
// позиций ... на сумму: ...", with each refused line and why, Yes writes), written, under the
// busy window. A file that can't be read, is empty, or holds no line that can be loaded, is
// reported and nothing is written.
void LoadRowsFromTextFile(const TGoodsTarget& document, const QString& path, TRowsFileEncoding encoding);
