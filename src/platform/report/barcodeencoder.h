#pragma once
// Barcodes through zint: the bars and texts of a symbol fitted into an object's rectangle.
#include "platform/report/preparedreport.h"

namespace report {

struct EncodedBarcode {
    QVector<QRectF> bars;  // mm, relative to the rectangle
    QVector<BarcodeLabel> labels;  // the text under the bars, as the symbology lays it out
    QString humanText;  // that text in one piece
};

// Encodes the text as the object's symbology into a rectangle of that size. A text the
// symbology refuses raises EReportError naming the object.
EncodedBarcode encodeBarcode(const ReportObject& object, const QString& text, QSizeF size);

QString barcodeTypeName(BarcodeType type);

}  // namespace report
