#pragma once

#include <QString>

// The longest start of the text whose UTF-8 takes at most maxBytes, never cut inside a character
// (file names and texts handed to code with a byte limit).
QString LeftUtf8Bytes(const QString& text, qsizetype maxBytes);
