#include "sqlparameters.h"

#include <QByteArray>

namespace db {

namespace {

// The characters the engine allows in a name: letters, digits, '_', '$' and every byte of a
// character beyond ASCII.
bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The end of a quoted part that starts at i with its opening quote (the closing one doubled
// stands for itself).
qsizetype skipQuoted(const QByteArray& s, qsizetype i, char close)
{
    for (++i; i < s.size(); ++i) {
        if (s[i] != close)
            continue;
        if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

}  // namespace

QStringList sqlParameterNames(const QString& sql)
{
    const QByteArray s = sql.toUtf8();
    QStringList names;  // index i: parameter i + 1, with its sign as the engine keeps it
    auto place = [&names](qsizetype number, const QString& name) {
        while (names.size() < number)
            names << QString();
        if (names[number - 1].isEmpty())
            names[number - 1] = name;
    };
    qsizetype i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = skipQuoted(s, i, c);
        } else if (c == '[') {
            i = skipQuoted(s, i, ']');
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            const qsizetype end = s.indexOf('\n', i);
            i = end < 0 ? s.size() : end + 1;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const qsizetype end = s.indexOf("*/", i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else if (c == '?') {
            qsizetype j = i + 1;
            while (j < s.size() && isDigit(static_cast<unsigned char>(s[j])))
                ++j;
            if (j == i + 1) {
                names << QString();
            } else {
                const QByteArray digits = s.mid(i + 1, j - i - 1);
                place(digits.toLongLong(), QLatin1Char('?') + QString::fromLatin1(digits));
            }
            i = j;
        } else if (c == ':' || c == '@' || c == '$') {
            qsizetype j = i + 1;
            while (j < s.size() && isNameByte(static_cast<unsigned char>(s[j])))
                ++j;
            if (j > i + 1) {
                const QString name = QString::fromUtf8(s.mid(i, j - i));
                if (!names.contains(name))  // the same name is the same parameter
                    names << name;
            }
            i = j;
        } else if (isNameByte(static_cast<unsigned char>(c))) {
            // A word ("x" of a blob literal x'..' included) holds no parameter.
            while (i < s.size() && isNameByte(static_cast<unsigned char>(s[i])))
                ++i;
        } else {
            ++i;
        }
    }
    for (QString& name : names)
        name = name.mid(1);
    return names;
}

}  // namespace db
