#pragma once
// The parameters of an SQL text as the engine numbers them, found without the engine (a
// driver that sends the text elsewhere binds by those numbers): "?" takes the next number,
// "?NNN" the number NNN, ":name", "@name" and "$name" the next number at their first use and
// the same number again at every later one. Quoted texts, quoted names and comments hold none.
#include <QString>
#include <QStringList>

namespace db {

// The names of the parameters without their first character, index i being parameter i + 1:
// "pNm" for ":pNm", "NNN" for "?NNN", empty for "?" (and for numbers no parameter uses).
QStringList sqlParameterNames(const QString& sql);

}  // namespace db
