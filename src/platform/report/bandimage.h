#pragma once
// One printing of a band: its objects evaluated into prepared items, stretched memos pushing
// the objects below them down, and the band cut in two where a page ends.
#include "platform/report/expressionparser.h"
#include "platform/report/preparedreport.h"

#include <functional>
#include <utility>

namespace report {

// The items of a band, relative to the band's top left corner.
struct BandImage {
    double height = 0;
    QVector<PreparedItem> items;

    void translate(double dx, double dy);
};

// An object printed once: its item, the place the template gives it and how much it grew.
struct PlacedObject {
    PreparedItem item;
    double designTop = 0;
    double designBottom = 0;
    double grownBy = 0;
    bool stretches = false;  // a memo that stretches
};

class ObjectRenderer {
public:
    using EnterRect = std::function<void(ReportObject&)>;
    ObjectRenderer(ExpressionParser& parser, const EnterRect& onEnterRect) : m_parser(parser), m_onEnterRect(onEnterRect) {}

    // Evaluates the object (after OnEnterRect) at an offset within its band.
    PlacedObject render(const ReportObject& object, QPointF offset);

    // The text with each [expression] replaced by its value in the display format. An
    // expression that is unknown or wrong stays as written; Null gives nothing.
    QString expand(const QString& text, const QString& format);

private:
    ExpressionParser& m_parser;
    const EnterRect& m_onEnterRect;
};

// A value as a memo shows it: in the display format when one is given (numbers and money as
// FORMATFLOAT, dates as FORMATDATETIME), otherwise as the language writes it.
QString formatValue(const QVariant& value, const QString& format);

// Lays out the printed objects of a band of the designed height: every object below a memo
// that grew moves down by as much, and the band grows with them. A stretching memo that reaches
// the band's bottom keeps reaching it, so that the cells of a table row stay one height.
BandImage layoutBand(double designHeight, const QVector<PlacedObject>& objects);

// Cuts a band at a height: what lies above it, and what goes on (moved to the top). Memos
// crossing the cut keep their whole lines above it and go on with the rest of their text;
// lines and rectangles are cut in two; a barcode moves down whole.
std::pair<BandImage, BandImage> splitBand(const BandImage& image, double at);

}  // namespace report
