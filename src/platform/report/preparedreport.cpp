/*
 * Turns a prepared report into bytes and back, and saves or loads those bytes as a file. Writing
 * puts out an eight-byte magic, a format version and a page count, then each page's size and item
 * count, then every item field by field. Reading walks the same order and checks each count, enum,
 * number and rectangle against fixed bounds before using it, so a damaged or foreign file yields
 * nothing rather than a partial report. Saving and loading wrap the two conversions and turn
 * failures into EReportError naming the file in native form.
 */
#include "preparedreport.h"

#include "platform/report/lr_const_rs.h"
#include "platform/report/reporterror.h"
#include "platform/report/textlayout.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstring>

namespace report {

// Only text items are tested; the text layout decides whether each one overflows its rectangle in
// its style. An empty page gives an empty list.
QVector<PreparedItem> clippedTexts(const PreparedPage& page)
{
    QVector<PreparedItem> clipped;
    for (const PreparedItem& item : page.items)
        if (item.kind == PreparedItem::Kind::Text && layout::textOverflows(item.text, item.style, item.rect))
            clipped.append(item);
    return clipped;
}

namespace {

// Written raw as 8 bytes, without its terminating zero or the length prefix a QByteArray would
// get, and compared byte for byte on load.
constexpr char Magic[] = "VLBRKPRP";
// A file with any other version is refused outright; read and write must list the fields in the
// same order for this number to mean anything.
constexpr quint32 FileVersion = 1;
// Bounds that no real report reaches; a damaged count beyond them is refused before anything
// is allocated for it.
constexpr quint32 MaxPages = 1000000;
constexpr quint32 MaxItems = 1000000;
constexpr quint32 MaxBars = 10000;
constexpr double MaxMillimetres = 100000;
constexpr double MaxFontSize = 1000;

// True for a finite value within plus or minus limit, so NaN, infinities and huge coordinates are
// refused: with the default limit, 100000 passes and 100000.1 does not.
bool sane(double value, double limit = MaxMillimetres) { return std::isfinite(value) && std::abs(value) <= limit; }
bool sane(const QRectF& r) { return sane(r.x()) && sane(r.y()) && sane(r.width()) && sane(r.height()); }
bool sane(const QPointF& p) { return sane(p.x()) && sane(p.y()); }

// Both alignments go out as one byte each; read takes the fields back in exactly this order.
void write(QDataStream& out, const TextStyle& s)
{
    out << s.fontFamily << s.fontSize << s.bold << s.italic << s.underline << quint8(s.hAlign) << quint8(s.vAlign) << s.wrap;
}

bool read(QDataStream& in, TextStyle& s)
{
    quint8 h = 0, v = 0;
    in >> s.fontFamily >> s.fontSize >> s.bold >> s.italic >> s.underline >> h >> v >> s.wrap;
    // Alignment bytes beyond Justify or Bottom are refused before the cast, so the enums never
    // hold a value they do not name.
    if (h > quint8(HAlign::Justify) || v > quint8(VAlign::Bottom))
        return false;
    s.hAlign = HAlign(h);
    s.vAlign = VAlign(v);
    // A font size of zero, below zero, NaN or above 1000 points makes the whole item unreadable.
    return s.fontSize > 0 && sane(s.fontSize, MaxFontSize);
}

void write(QDataStream& out, const PreparedItem& item)
{
    // Every item writes every field whatever its kind, so a text item also carries an empty line
    // and empty bar and label lists; read expects the same.
    out << quint8(item.kind) << item.rect << item.line << item.text;
    write(out, item.style);
    out << quint32(item.frame) << item.lineWidth;
    out << quint32(item.bars.size());
    for (const QRectF& bar : item.bars)
        out << bar;
    out << quint32(item.labels.size());
    for (const BarcodeLabel& label : item.labels)
        out << label.position << label.fontSize << quint8(label.align) << label.text;
}

bool read(QDataStream& in, PreparedItem& item)
{
    quint8 kind = 0;
    quint32 frame = 0, bars = 0, labels = 0;
    in >> kind >> item.rect >> item.line >> item.text;
    // The kind byte is checked before the rest is trusted; a value above Barcode means the stream
    // is not an item.
    if (kind > quint8(PreparedItem::Kind::Barcode) || !read(in, item.style))
        return false;
    item.kind = PreparedItem::Kind(kind);
    in >> frame >> item.lineWidth >> bars;
    // Checked before the bar list is resized, so a damaged count costs at most MaxBars rectangles;
    // the stream status catches a file that ended early.
    if (frame > FrameAll || bars > MaxBars || in.status() != QDataStream::Ok || !sane(item.rect) || !sane(item.line.p1()) ||
        !sane(item.line.p2()) || !sane(item.lineWidth))
        return false;
    item.frame = frame;
    item.bars.resize(bars);
    for (QRectF& bar : item.bars) {
        in >> bar;
        if (!sane(bar))
            return false;
    }
    in >> labels;
    // Labels share the MaxBars bound.
    if (labels > MaxBars || in.status() != QDataStream::Ok)
        return false;
    item.labels.resize(labels);
    for (BarcodeLabel& label : item.labels) {
        quint8 align = 0;
        in >> label.position >> label.fontSize >> align >> label.text;
        // Written as !(size > 0) rather than size <= 0 so that NaN is refused too.
        if (align > quint8(HAlign::Justify) || !sane(label.position) || !(label.fontSize > 0) ||
            !sane(label.fontSize, MaxFontSize))
            return false;
        label.align = HAlign(align);
    }
    // The final status check also covers reads inside the loops whose status was not tested, such
    // as the bars and the last label's text.
    return in.status() == QDataStream::Ok;
}

}  // namespace

// Pins the stream format to Qt 6.4 so the bytes do not depend on the running Qt version; sizes go
// out as quint32 to match what preparedReportFromBytes reads.
QByteArray preparedReportToBytes(const PreparedReport& report)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(Magic, 8);
    out << FileVersion << quint32(report.pages.size());
    for (const PreparedPage& page : report.pages) {
        out << page.size << quint32(page.items.size());
        for (const PreparedItem& item : page.items)
            write(out, item);
    }
    return bytes;
}

// Reads in the order preparedReportToBytes writes and gives nothing at the first wrong magic,
// version, bound or short read.
std::optional<PreparedReport> preparedReportFromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    char magic[8];
    if (in.readRawData(magic, 8) != 8 || memcmp(magic, Magic, 8) != 0)
        return std::nullopt;
    quint32 version = 0, pages = 0;
    in >> version >> pages;
    if (version != FileVersion || pages > MaxPages || in.status() != QDataStream::Ok)
        return std::nullopt;
    PreparedReport report;
    for (quint32 p = 0; p < pages; ++p) {
        PreparedPage page;
        quint32 items = 0;
        in >> page.size >> items;
        if (items > MaxItems || in.status() != QDataStream::Ok || !(page.size.width() > 0) || !(page.size.height() > 0) ||
            !sane(page.size.width()) || !sane(page.size.height()))
            return std::nullopt;
        // Reserves at most 4096 items in advance, so a count near MaxItems in a damaged file
        // allocates only as items are actually read.
        page.items.reserve(int(std::min<quint32>(items, 4096)));
        for (quint32 i = 0; i < items; ++i) {
            PreparedItem item;
            if (!read(in, item))
                return std::nullopt;
            page.items.append(std::move(item));
        }
        report.pages.append(std::move(page));
    }
    // Bytes left after the last page also reject the input: it must be exactly one report.
    if (!in.atEnd())
        return std::nullopt;
    return report;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves an earlier file at the path as it was.
void savePreparedReport(const PreparedReport& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(preparedReportToBytes(report)) < 0 || !file.commit())
        throw EReportError(lr_const::rs031.text().arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The whole file is read into memory first; a file that cannot be opened and bytes that are not a
// report both raise EReportError, with different messages.
PreparedReport loadPreparedReport(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(lr_const::rs032.text().arg(QDir::toNativeSeparators(path), file.errorString()));
    std::optional<PreparedReport> report = preparedReportFromBytes(file.readAll());
    if (!report)
        throw EReportError(lr_const::rs030.arg(QDir::toNativeSeparators(path)));
    return std::move(*report);
}

}  // namespace report
