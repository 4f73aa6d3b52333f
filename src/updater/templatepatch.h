#pragma once
// The text patch a release may apply to report templates: their dataset names are plain text,
// so a renamed dataset is a replacement of its name.
#include <QByteArray>

namespace updater {

// Every occurrence of `from` in any letter case of its ASCII letters replaced by `to`. The text
// is handled as bytes, so everything else (the UTF-8 of other texts) stays byte for byte.
QByteArray ReplaceIgnoringCase(const QByteArray& text, const QByteArray& from, const QByteArray& to);

}  // namespace updater
