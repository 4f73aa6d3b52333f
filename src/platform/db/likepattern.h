#pragma once
// LIKE patterns built from what a user typed: the typed text is bound as a value and its own
// wildcards are taken literally, escaped with the one escape character the statements name
// (ESCAPE '\').
#include <QString>

namespace db {
// A pattern that finds the text anywhere: "%" + the text with "%", "_" and "\" escaped + "%".
QString ContainsLikePattern(const QString& text);
}  // namespace db
