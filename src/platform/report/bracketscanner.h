#pragma once
// The bracket syntax of notification templates and report memos: "Dear [clntnm], ..." where
// each [expression] is replaced by its value.
#include "platform/report/expressionparser.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace report {

// Index of the "]" that closes the "[" at `open`, or -1 when it is never closed. Brackets nest;
// a bracket inside single or double quotes does not count.
qsizetype closingBracket(QStringView text, qsizetype open);

// closingBracket() for every position of the text at once, in one pass: the index of the "]"
// for each "[" (-1 when never closed), -1 at every other position.
std::vector<qsizetype> closingBrackets(QStringView text);

// Gives the text for a bracketed expression (the text between the brackets), or nothing to
// keep the bracketed part as written.
using BracketExpander = std::function<std::optional<QString>(const QString& expression)>;

// Replaces every bracketed part of the text. A part whose expression begins with one of
// * + - / < = > is kept as written, as is a "[" that is never closed. Scanning goes on after
// the inserted text, so a value that contains "[" is not expanded again.
QString expandBrackets(const QString& text, const BracketExpander& expand);

// The same with values from a parser: the value as text (valueToText, or the caller's own
// form); Null or an error keeps the part.
using ValueText = std::function<QString(const QVariant& value)>;
QString expandBrackets(const QString& text, ExpressionParser& parser, const ValueText& toText = {});

}  // namespace report
