/*
 * Splits SQL text into a flat list of tokens that together cover every character, so joining their
 * texts gives back the input. The other functions work on that list: they step over spaces and
 * comments, test a token for a given word or punctuation, and write names and text literals in a
 * form the server reads as meant. tokenize picks each token's kind from its first one or two
 * characters and then extends the token as far as that kind allows. plainName builds on the
 * reserved-word set to decide whether a name can stay bare or must go through quotedName.
 */
#include "pgtokens.h"

#include <QRegularExpression>
#include <QSet>

namespace db::pg {

// Any character at or above 0x80 starts a word, not only letters, so non-ASCII text outside quotes
// stays inside words.
static bool wordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
// Digits and $ may continue a word but never start one, so "a$1" is one word while "$1" goes to
// the parameter branches.
static bool wordPart(QChar c) { return wordStart(c) || c.isDigit() || c == QLatin1Char('$'); }

QList<Token> tokenize(const QString& sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // The lambda reads i by reference, so it must run after i has moved past the token; the
    // token's text is then exactly sql[from, i).
    auto add = [&](Token::Type type, qsizetype from, QString name = QString()) {
        tokens.append(Token{type, sql.mid(from, i - from), std::move(name)});
    };
    while (i < n) {
        const qsizetype from = i;
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            add(Token::Space, from);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            add(Token::Comment, from);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            add(Token::Comment, from);
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            add(Token::String, from);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // A bracket closes on "]", while " and ` close on themselves. Only those two quote
            // marks can be doubled: "a""b" gives the name a"b, but [a]]b] ends at the first ],
            // giving the name a.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString name;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        name += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql.at(i++);
            }
            add(Token::Name, from, name);
        } else if (wordStart(c)) {
            while (i < n && wordPart(sql.at(i)))
                ++i;
            add(Token::Word, from);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql.at(i + 1).isDigit())) {
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('.') ||
                             ((sql.at(i) == QLatin1Char('+') || sql.at(i) == QLatin1Char('-')) &&
                              (sql.at(i - 1) == QLatin1Char('e') || sql.at(i - 1) == QLatin1Char('E')))))
                ++i;
            add(Token::Number, from);
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n &&
                   wordStart(sql.at(i + 1)) && !(c == QLatin1Char(':') && i > 0 && sql.at(i - 1) == QLatin1Char(':'))) {
            ++i;
            // A parameter name stops at $, unlike a word, and the name stored leaves out its mark:
            // ":id" is stored with the name id.
            while (i < n && (wordPart(sql.at(i)) && sql.at(i) != QLatin1Char('$')))
                ++i;
            add(Token::Param, from, sql.mid(from + 1, i - from - 1));
        } else if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && sql.at(i).isDigit())
                ++i;
            add(Token::Param, from, QString());
        } else {
            // Two-character operators are matched before single characters: "<=" is one token, but
            // "=<" gives two.
            static const QStringList twoChars{QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="),
                                              QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("||"),
                                              QStringLiteral("::"), QStringLiteral("<<"), QStringLiteral(">>")};
            i += i + 1 < n && twoChars.contains(sql.mid(i, 2)) ? 2 : 1;
            add(Token::Punct, from);
        }
    }
    return tokens;
}

bool significant(const Token& t) { return t.type != Token::Space && t.type != Token::Comment; }

// Index of the next (or previous) significant token, -1 when none.
qsizetype nextSignificant(const QList<Token>& tokens, qsizetype i)
{
    // The search starts after i, so passing -1 starts from the first token. It returns -1 when
    // only spaces and comments remain.
    for (++i; i < tokens.size(); ++i)
        if (significant(tokens.at(i)))
            return i;
    return -1;
}
qsizetype previousSignificant(const QList<Token>& tokens, qsizetype i)
{
    // The search starts before i, so passing tokens.size() starts from the last token.
    for (--i; i >= 0; --i)
        if (significant(tokens.at(i)))
            return i;
    return -1;
}

// The range check lets callers pass the -1 from the search functions directly, which yields false.
// Only Word tokens match, so a quoted "select" never matches the word SELECT.
bool isWord(const QList<Token>& tokens, qsizetype i, const char* upper)
{
    return i >= 0 && i < tokens.size() && tokens.at(i).type == Token::Word &&
           tokens.at(i).text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}
bool isPunct(const QList<Token>& tokens, qsizetype i, const char* text)
{
    // The text must match in full, so checking for "<" does not match a "<=" token.
    return i >= 0 && i < tokens.size() && tokens.at(i).type == Token::Punct && tokens.at(i).text == QLatin1String(text);
}

// The server's reserved words: a name spelled like one is quoted.
const QSet<QString>& reservedWords()
{
    // The set is built only once, on the first call, as a function-local static.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w : {"all",
                              "analyse",
                              "analyze",
                              "and",
                              "any",
                              "array",
                              "as",
                              "asc",
                              "asymmetric",
                              "both",
                              "case",
                              "cast",
                              "check",
                              "collate",
                              "column",
                              "constraint",
                              "create",
                              "current_catalog",
                              "current_date",
                              "current_role",
                              "current_time",
                              "current_timestamp",
                              "current_user",
                              "default",
                              "deferrable",
                              "desc",
                              "distinct",
                              "do",
                              "else",
                              "end",
                              "except",
                              "false",
                              "fetch",
                              "for",
                              "foreign",
                              "from",
                              "grant",
                              "group",
                              "having",
                              "in",
                              "initially",
                              "intersect",
                              "into",
                              "lateral",
                              "leading",
                              "limit",
                              "localtime",
                              "localtimestamp",
                              "not",
                              "null",
                              "offset",
                              "on",
                              "only",
                              "or",
                              "order",
                              "placing",
                              "primary",
                              "references",
                              "returning",
                              "select",
                              "session_user",
                              "some",
                              "symmetric",
                              "table",
                              "then",
                              "to",
                              "trailing",
                              "true",
                              "union",
                              "unique",
                              "user",
                              "using",
                              "variadic",
                              "when",
                              "where",
                              "window",
                              "with",
                              "authorization",
                              "binary",
                              "collation",
                              "concurrently",
                              "cross",
                              "current_schema",
                              "freeze",
                              "full",
                              "ilike",
                              "inner",
                              "is",
                              "isnull",
                              "join",
                              "left",
                              "like",
                              "natural",
                              "notnull",
                              "outer",
                              "overlaps",
                              "right",
                              "similar",
                              "tablesample",
                              "verbose"})
            s.insert(QLatin1String(w));
        return s;
    }();
    return words;
}

// The pattern takes lower-case input only. "my_col$" passes, while "Abc", "1a" and the reserved
// word "order" all fail and must be quoted.
bool plainName(const QString& lower)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    return plain.match(lower).hasMatch() && !reservedWords().contains(lower);
}

QString quotedName(const QString& name)
{
    // Embedded double quotes are doubled: the name a"b is written as "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString sqlString(const QString& text)
{
    // Embedded single quotes are doubled, so it's becomes 'it''s'. Other characters, backslashes
    // included, pass through unchanged.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The name a token stands for (a word or a quoted name).
QString tokenName(const Token& t) { return t.type == Token::Name ? t.name : t.text; }

}  // namespace db::pg
