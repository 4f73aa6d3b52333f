#pragma once
// The texts of the printed documents (the memos of report templates) in the session's language.
// A template's text is found in the language's catalogue by the text as the template holds it,
// expressions in brackets included, as window texts are found by their Russian text; a text the
// catalogue lacks (a workshop's own, above all) prints as written. Without a catalogue (a Russian
// session) every text prints as written.
#include "platform/i18n/pocatalog.h"

#include <QString>
#include <memory>

namespace DocumentTexts {
// The catalogue of the session's language; none leaves the texts as written.
void setCatalogue(std::shared_ptr<const PoCatalog> catalogue);
bool hasCatalogue();
}  // namespace DocumentTexts

// The text in the session's language: its translation, or the text itself.
QString DocumentText(const QString& text);
