/*
 * Turns a column's declared type text into a field type, with an optional size, and gives each
 * field type a printable name.
 */
#include "fieldtypes.h"

#include <QRegularExpression>

TFieldType fieldTypeFromDeclType(const QString& declType, int* size)
{
    // Captures the base name (letters, underscores and inner spaces) and the first number in an
    // optional bracket. "VARCHAR ( 255 )" gives "VARCHAR" and 255; for "DECIMAL(10,2)" the size is
    // 10 and the second number is dropped.
    static const QRegularExpression sized(
        QStringLiteral("^\\s*([A-Za-z_ ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*\\d+\\s*)?\\))?\\s*$"));
    const QRegularExpressionMatch m = sized.match(declType);
    // If the pattern fails, e.g. "INT8" (a digit in the name), the whole text is used. "int8"
    // still becomes "INT8" and maps to ftInteger, with size 0.
    const QString base = (m.hasMatch() ? m.captured(1) : declType).trimmed().toUpper();
    if (size)
        *size = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    if (base.isEmpty())
        return ftUnknown;
    if (base == QLatin1String("DATETIME") || base == QLatin1String("DATE") || base == QLatin1String("TIMESTAMP"))
        return ftDateTime;
    if (base == QLatin1String("CURRENCY") || base == QLatin1String("MONEY"))
        return ftCurrency;
    if (base == QLatin1String("YESNO") || base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL"))
        return ftBoolean;
    // SQLite's own affinity rules for everything else.
    if (base.contains(QLatin1String("INT")))
        return ftInteger;
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) || base.contains(QLatin1String("TEXT")) ||
        base == QLatin1String("MEMO"))
        return ftString;
    if (base.contains(QLatin1String("BLOB")) || base == QLatin1String("LONGBINARY"))
        return ftBlob;
    if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA")) || base.contains(QLatin1String("DOUB")) ||
        base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL"))
        return ftFloat;
    // A name that nothing above matches, e.g. "GEOMETRY", is treated as text.
    return ftString;
}

const char* fieldTypeName(TFieldType type)
{
    switch (type) {
    case ftString:
        return "String";
    case ftInteger:
        return "Integer";
    case ftFloat:
        return "Float";
    case ftCurrency:
        return "Currency";
    case ftBoolean:
        return "Boolean";
    case ftDateTime:
        return "DateTime";
    case ftBlob:
        return "Blob";
    case ftUnknown:
        break;
    }
    return "Unknown";
}
