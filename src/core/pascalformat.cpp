/*
 * Expands "%s" and "%N:s" placeholders in one pass over the format, copying every other character
 * as written.
 */
#include "pascalformat.h"

QString PascalFormat(const QString& format, const QStringList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end is copied as is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        int j = i + 1;
        int index = -1;
        while (j < format.size() && format.at(j).isDigit())
            ++j;
        // Digits count as an index only when a colon follows them. Otherwise j goes back to just
        // after the "%".
        if (j > i + 1 && j < format.size() && format.at(j) == QLatin1Char(':')) {
            index = format.mid(i + 1, j - i - 1).toInt();
            ++j;
        } else {
            j = i + 1;
        }
        if (j < format.size() && format.at(j).toLower() == QLatin1Char('s')) {
            if (index >= 0)
                next = index;
            // For example, "%1:s %s" with arguments a, b, c gives "b c". An index past the
            // arguments inserts nothing.
            out += next < args.size() ? args.at(next) : QString();
            ++next;
            i = j;
            continue;
        }
        // Only the "%" is added here. For "%d", the "d" is copied on the next pass.
        out += c;  // not a placeholder this helper knows: kept as written
    }
    return out;
}
