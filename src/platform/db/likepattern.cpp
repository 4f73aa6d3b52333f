/*
 * Builds a LIKE pattern that finds the typed text anywhere, with each wildcard and backslash
 * escaped by a backslash.
 */
#include "likepattern.h"

QString db::ContainsLikePattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
