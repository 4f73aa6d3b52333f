/*
 * Turns a report barcode object into bars and text labels through the zint library. It checks
 * EAN-13 input first, then encodes, renders zint's vector form and scales its coordinates into the
 * object's rectangle in mm. Every failure goes through refuse, which throws EReportError naming
 * the object, the text, the type and the reason. The zint symbol is owned by a unique_ptr, so it
 * is deleted on every exit, including a throw.
 */
#include "barcodeencoder.h"

#include "platform/report/lr_const_rs.h"
#include "platform/report/reporterror.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace report {

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

[[noreturn]] void refuse(const ReportObject& object, const QString& text, const QString& reason)
{
    throw EReportError(lr_const::rs022.text().arg(object.name, text, barcodeTypeName(object.barcodeType), reason));
}

// Accepts ASCII digits only; other Unicode digits fail.
bool allDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

}  // namespace

QString barcodeTypeName(BarcodeType type)
{
    // Any type other than Ean13 is named Code 39.
    return type == BarcodeType::Ean13 ? QStringLiteral("EAN-13") : QStringLiteral("Code 39");
}

EncodedBarcode encodeBarcode(const ReportObject& object, const QString& text, QSizeF size)
{
    // zint would also read a shorter text as EAN-8 or an add-on: an EAN-13 object prints EAN-13 only.
    if (object.barcodeType == BarcodeType::Ean13 && (!allDigits(text) || (text.size() != 12 && text.size() != 13)))
        refuse(object, text, lr_const::rs026.text());

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        refuse(object, text, QStringLiteral("out of memory"));
    symbol->symbology = object.barcodeType == BarcodeType::Ean13 ? BARCODE_EANX : BARCODE_CODE39;
    symbol->show_hrt = 1;
    if (object.barcodeType == BarcodeType::Code39)
        symbol->option_2 = object.checksum ? 1 : 0;
    const QByteArray data = text.toUtf8();
    int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // Warnings below ZINT_ERROR still let rendering go on; rendering runs only after encoding
    // succeeded.
    if (result < ZINT_ERROR)
        result = ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR)
        refuse(object, text, QString::fromUtf8(symbol->errtxt));

    const zint_vector* vector = symbol->vector;
    EncodedBarcode encoded;
    encoded.humanText = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    // Without a usable vector the result has its human-readable text but no bars or labels, and no
    // division by zero happens.
    if (!vector || vector->width <= 0 || vector->height <= 0)
        return encoded;
    // Separate x and y scales make the symbol fill the rectangle. Example: a vector 100 units wide
    // in a 50 mm rectangle gives sx = 0.5.
    const double sx = size.width() / vector->width;
    const double sy = size.height() / vector->height;
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7)  // only dark bars are drawn; white is the paper
            continue;
        encoded.bars.append(QRectF(r->x * sx, r->y * sy, r->width * sx, r->height * sy));
    }
    for (const zint_vector_string* s = vector->strings; s; s = s->next) {
        BarcodeLabel label;
        label.position = QPointF(s->x * sx, s->y * sy);
        label.fontSize = s->fsize * std::min(sx, sy) * PointsPerMm;
        // zint's halign value 1 is left, 2 is right, and anything else is centred.
        label.align = s->halign == 1 ? HAlign::Left : s->halign == 2 ? HAlign::Right : HAlign::Center;
        label.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        encoded.labels.append(label);
    }
    return encoded;
}

}  // namespace report
