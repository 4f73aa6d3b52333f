#pragma once
// A prepared report: its pages with everything placed on them, in millimetres from the page's
// top left corner. It holds no link to a dataset or a template, so it can be shown, printed,
// exported, saved and loaded again at any time.
#include "platform/report/reporttemplate.h"

#include <QByteArray>
#include <QSizeF>
#include <optional>

namespace report {

// A text of a barcode: drawn at its baseline point, centred on it or beginning or ending there.
struct BarcodeLabel {
    QPointF position;  // mm, relative to the barcode's rectangle
    double fontSize = 8;  // points
    HAlign align = HAlign::Center;
    QString text;

    bool operator==(const BarcodeLabel&) const = default;
};

struct PreparedItem {
    enum class Kind : quint8 { Text, Line, Rect, Barcode };
    Kind kind = Kind::Text;
    QRectF rect;  // text, rectangle, barcode
    QLineF line;  // line
    QString text;  // text: as shown; barcode: the encoded data as read by people
    TextStyle style;  // text
    unsigned frame = 0;  // text: FrameSide flags
    double lineWidth = 0;  // frame, line and rectangle pen, mm
    QVector<QRectF> bars;  // barcode: the dark bars, relative to rect
    QVector<BarcodeLabel> labels;

    bool operator==(const PreparedItem&) const = default;
};

struct PreparedPage {
    QSizeF size;  // mm
    QVector<PreparedItem> items;

    bool operator==(const PreparedPage&) const = default;
};

struct PreparedReport {
    QVector<PreparedPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    void clear() { pages.clear(); }
    bool operator==(const PreparedReport&) const = default;
};

// The texts of a page that do not fit their boxes, in the page's order: drawn, they are cut at
// the box's edges.
QVector<PreparedItem> clippedTexts(const PreparedPage& page);

// Our own file of a prepared report. Saving raises EReportError when the file cannot be written;
// loading raises it for a file that cannot be read or is not a prepared report.
void savePreparedReport(const PreparedReport& report, const QString& path);
PreparedReport loadPreparedReport(const QString& path);
QByteArray preparedReportToBytes(const PreparedReport& report);
// Nothing when the bytes are not a whole prepared report.
std::optional<PreparedReport> preparedReportFromBytes(const QByteArray& bytes);

}  // namespace report
