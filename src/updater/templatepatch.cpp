/*
 * Finds matches in lowered copies of the text and the pattern, and copies the original bytes
 * between matches unchanged.
 */
#include "templatepatch.h"

namespace updater {

QByteArray ReplaceIgnoringCase(const QByteArray& text, const QByteArray& from, const QByteArray& to)
{
    if (from.isEmpty())
        return text;
    const QByteArray lowerText = text.toLower();  // ASCII letters only: UTF-8 sequences are kept
    const QByteArray lowerFrom = from.toLower();
    QByteArray result;
    result.reserve(text.size());
    qsizetype pos = 0;
    // Each search starts after the last match, so matches never overlap: "aa" in "aaa" is replaced
    // once.
    for (qsizetype hit = lowerText.indexOf(lowerFrom); hit >= 0; hit = lowerText.indexOf(lowerFrom, pos)) {
        result.append(text.constData() + pos, hit - pos);
        result.append(to);
        pos = hit + from.size();
    }
    result.append(text.constData() + pos, text.size() - pos);
    return result;
}

}  // namespace updater
