#pragma once
// What the picture frames share: the names of added files, the picture conversion to JPEG, the
// 64×64 thumbnail, the checks that keep file names inside a frame's folder, and the removal of
// a folder left empty.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// Side of a thumbnail.
inline constexpr int ThumbSide = 64;

// "yyyy-MM-dd HH-mm-ss (nnnn)": the batch time and the 1-based position, four digits.
QString MakeItemName(const QDateTime& batch, int position);

// The longest start of `keep` that, followed by `tail`, makes a file name the file system takes
// (255 bytes); empty when even the tail alone is too long.
QString FitFileName(const QString& keep, const QString& tail);

// True when the folder holds nothing at all (hidden files and sub-folders count); a folder that
// does not exist is not empty.
bool DirIsEmpty(const QString& folder);

// The picture in `source` written as JPEG into `jpeg`; false (and `jpeg` empty) when the bytes are
// not a readable picture.
bool PictureToJpeg(const QByteArray& source, QByteArray& jpeg, int quality = -1);

// The picture scaled so that its larger side is 64, centred on a white 64×64 image.
QImage MakeThumb(const QImage& picture);

// A name the user typed for a file of a folder: not empty, no path separator, not "." or "..",
// no control character. Anything else would leave the folder.
bool IsPlainFileName(const QString& name);

// The folder as a path ending with a separator (empty stays empty).
QString WithTrailingSeparator(const QString& folder);

// Creates the folder with its missing parents; true when it exists afterwards.
bool ForceFolder(const QString& folder);

// Removes the folder when it is empty, never following a link out of its parent.
void RemoveFolderWhenEmpty(const QString& folder);

// A frame's folder may be written in: not a link, and its real place lies directly in its
// parent's real folder (a folder that does not exist yet qualifies). Deleting, renaming and
// adding check it, so that a link standing for a repair's folder never leads them elsewhere.
bool FolderIsOwn(const QString& folder);
