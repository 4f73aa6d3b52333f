/*
 * Opens links through a replaceable function kept in a function-local static; while that function
 * is empty, QDesktopServices opens them.
 */
#include "core/shellopen.h"

#include <QDesktopServices>

namespace {
TShellOpener& opener()
{
    static TShellOpener current;
    return current;
}
}  // namespace

bool ShellOpen(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetShellOpener(TShellOpener replacement) { opener() = std::move(replacement); }
