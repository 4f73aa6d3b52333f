#pragma once
// A report template as read from its file: the page, the bands in the order they print and
// the objects on them. Sizes and positions are millimetres; an object's position is relative
// to its band (or to its cell, inside a column block). See docs/report-templates.md.
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

namespace report {

enum class ObjectKind { Memo, Line, Rect, Barcode };
enum class BarcodeType { Ean13, Code39 };

enum FrameSide : unsigned {
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15,
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Middle, Bottom };

// How a text is drawn: the same values serve the template's memos and the prepared pages.
struct TextStyle {
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = true;

    bool operator==(const TextStyle&) const = default;
};

// One object of a band. OnEnterRect receives a copy of it for every time it is printed and may
// change that copy (its text, a barcode's type and check digit).
struct ReportObject {
    ObjectKind kind = ObjectKind::Memo;
    QString name;  // from the template; "<kind> at line N" when it has none
    bool nameGiven = false;  // the name stands in the template (a made-up one is not written back)
    int sourceLine = 0;  // line of the template file
    QRectF rect;  // memo, rectangle, barcode
    QLineF line;  // line
    QString text;  // memo and barcode: text with [expression] parts
    TextStyle style;  // memo
    bool stretch = false;  // memo: grows to hold its text, pushing the objects below it down
    QString format;  // memo: display format of the values of its expressions
    unsigned frame = 0;  // memo: FrameSide flags
    double lineWidth = 0.2;  // frame, line and rectangle pen, mm
    BarcodeType barcodeType = BarcodeType::Ean13;
    bool checksum = true;  // barcode: see docs/report-templates.md
};

// Objects repeated side by side, one cell per record of a dataset (the columns of a cross table).
struct ColumnBlock {
    QString dataset;
    double x = 0;  // left of the first cell within the band
    double width = 0;  // width of each cell
    QVector<ReportObject> objects;
    int sourceLine = 0;
};

enum class BandType {
    Title,
    Summary,
    PageHeader,
    PageFooter,
    DataHeader,  // before the first row of its data
    Row,  // once per row: the master band of a top-level data, the detail band of a nested one
    DataFooter,  // after the last row of its data
    GroupHeader,
    GroupFooter,
};

// A SUM or COUNT written in a footer: it adds up the rows of one row band.
struct Aggregate {
    enum Kind { Sum, Count } kind = Sum;
    QString argument;  // SUM's expression as written
    QString bandName;  // the row band named in the call; empty for the default one
    const struct Band* source = nullptr;  // the row band whose rows count
};

struct Band {
    BandType type = BandType::Title;
    QString name;
    double height = 0;
    QVector<ReportObject> objects;
    QVector<ColumnBlock> columns;
    QVector<Aggregate> aggregates;  // SUM and COUNT of its objects
    bool usesPageNumber = false;  // its texts mention the page number
    bool repeat = false;  // a data header: printed again at the top of each page its rows go on to
    int sourceLine = 0;
};

struct Group {
    QString expression;
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
    int sourceLine = 0;
};

// The rows of one dataset: its header, its groups (outermost first), its row band, the data
// nested in it (details, read again from their first row for every row) and its footer.
struct DataSection {
    QString dataset;
    std::unique_ptr<Band> header;
    std::vector<Group> groups;
    std::unique_ptr<Band> row;
    std::vector<std::unique_ptr<DataSection>> details;
    std::unique_ptr<Band> footer;
    int sourceLine = 0;
};

// The title, the summary and top-level data in the order of the file.
struct BodyItem {
    std::unique_ptr<Band> band;
    std::unique_ptr<DataSection> data;
};

struct PageSetup {
    double width = 210;
    double height = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    int columns = 1;
    double columnGap = 0;

    double printableWidth() const { return width - leftMargin - rightMargin; }
    double columnWidth() const { return (printableWidth() - columnGap * (columns - 1)) / columns; }
};

struct ReportTemplate {
    QString fileName;
    PageSetup page;
    std::unique_ptr<Band> pageHeader;
    std::unique_ptr<Band> pageFooter;
    std::vector<BodyItem> body;
    bool usesTotalPages = false;  // preparing runs twice to know the number of pages
};

}  // namespace report
