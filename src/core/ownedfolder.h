#pragma once
// The folders the program keeps for a row inside its file folders (a repair's attachments in
// Files/Rpr/<key>, a model's documentation in Files/MdlDoc/<key>, goods photos in
// Files/Prt/<key>) are removed by one routine that never follows a link: a link standing where
// the folder should be is removed as a link, a link inside it too, and nothing is deleted in a
// folder whose real path does not lie in its parent's.
#include <QString>
#include <QStringList>

struct TOwnedFolderRemoval {
    // Only the files whose names match (all when empty), case ignored.
    QStringList nameFilters;
    // The folders inside it go too, with all they hold (otherwise they stay, and so does it).
    bool withSubfolders = false;
};

// Removes what the rule allows from the folder `name` of `parent` and then the folder when it
// is empty. failed receives the full path of each file that could not be removed. True when the
// folder is gone (or never was).
bool RemoveOwnedFolder(const QString& parent, const QString& name, const TOwnedFolderRemoval& rule,
                       QStringList* failed = nullptr);
