/*
 * Holds one process-wide translator function and passes window texts through it. A text is kept as
 * written when no translator is set, the text is empty or the translator returns an empty string.
 */
#include "windowtext.h"

namespace {
WindowTexts::Translator& installedTranslator()
{
    static WindowTexts::Translator translator;
    return translator;
}
}  // namespace

void WindowTexts::setTranslator(Translator translator) { installedTranslator() = std::move(translator); }

QString WindowText(const QString& text)
{
    const WindowTexts::Translator& translate = installedTranslator();
    if (!translate || text.isEmpty())
        return text;
    const QString translated = translate(text);
    return translated.isEmpty() ? text : translated;
}
