#include "core/ownedfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Empties a real folder as the rule says, then removes it when nothing is left.
bool removeContent(const QString& path, const TOwnedFolderRemoval& rule, QStringList* failed)
{
    const QDir folder(path);
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : folder.entryInfoList(all)) {
        if (entry.isDir() && !entry.isSymLink()) {
            if (rule.withSubfolders)
                removeContent(entry.filePath(), {{}, true}, failed);
            continue;
        }
        // A file, or a link (to a file or a folder): only the entry itself goes.
        if (entry.isDir() && !rule.withSubfolders)
            continue;  // a link to a folder counts as a subfolder
        if (!rule.nameFilters.isEmpty() && !QDir::match(rule.nameFilters, entry.fileName()))
            continue;
        if (!QFile::remove(entry.filePath()) && failed)
            *failed << QDir::toNativeSeparators(entry.filePath());
    }
    if (!folder.isEmpty(all))
        return false;
    return QDir().rmdir(path);
}

}  // namespace

bool RemoveOwnedFolder(const QString& parent, const QString& name, const TOwnedFolderRemoval& rule, QStringList* failed)
{
    const QString path = QDir(parent).filePath(name);
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);  // the link, never what it leads to
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;  // not a folder of ours: left alone
    // Its real place must be inside the real parent (a folder mounted or bound there is not ours).
    if (QFileInfo(info.canonicalFilePath()).absolutePath() != QFileInfo(parent).canonicalFilePath())
        return false;
    return removeContent(path, rule, failed);
}
