#pragma once
// The lexical side of the server's SQL: the program's statements cut into tokens, and names and
// texts written so the server reads them as meant.
#include <QList>
#include <QSet>
#include <QString>

namespace db::pg {

struct Token {
    enum Type { Space, Comment, String, Name, Word, Number, Param, Punct } type;
    QString text;  // as written
    QString name;  // Name: the name inside its quotes; Param: the name without its mark
};

QList<Token> tokenize(const QString& sql);
bool significant(const Token& t);
// Index of the next (or previous) significant token, -1 when none.
qsizetype nextSignificant(const QList<Token>& tokens, qsizetype i);
qsizetype previousSignificant(const QList<Token>& tokens, qsizetype i);
bool isWord(const QList<Token>& tokens, qsizetype i, const char* upper);
bool isPunct(const QList<Token>& tokens, qsizetype i, const char* text);
// The server's reserved words, lower-case: a name spelled like one is quoted.
const QSet<QString>& reservedWords();
// A lower-case name the server takes unquoted: plain letters and not one of its reserved words.
bool plainName(const QString& lower);
QString quotedName(const QString& name);
QString sqlString(const QString& text);
// The name a token stands for (a word or a quoted name).
QString tokenName(const Token& t);

}  // namespace db::pg
