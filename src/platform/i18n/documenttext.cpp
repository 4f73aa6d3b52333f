/*
 * Holds one process-wide catalogue in a function-local static and translates document texts by
 * their source text through it. A text comes back unchanged when no catalogue is set or nothing
 * translates it.
 */
#include "documenttext.h"

namespace {
std::shared_ptr<const PoCatalog>& installedCatalogue()
{
    static std::shared_ptr<const PoCatalog> catalogue;
    return catalogue;
}
}  // namespace

void DocumentTexts::setCatalogue(std::shared_ptr<const PoCatalog> catalogue) { installedCatalogue() = std::move(catalogue); }

bool DocumentTexts::hasCatalogue() { return bool(installedCatalogue()); }

QString DocumentText(const QString& text)
{
    const std::shared_ptr<const PoCatalog>& catalogue = installedCatalogue();
    if (!catalogue || text.isEmpty())
        return text;
    const QString translated = catalogue->translateSource(text);
    // An empty answer means the catalogue has no usable translation, so the text prints as
    // written.
    return translated.isEmpty() ? text : translated;
}
