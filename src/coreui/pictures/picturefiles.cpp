/*
 * Helpers the picture frames share. They build batch file names, fit names to the 255-byte limit,
 * and convert picture bytes to JPEG. They draw 64×64 thumbnails and check names typed for a
 * folder. They also check whether a folder may be written in and remove a folder once it is empty.
 */
#include "coreui/pictures/picturefiles.h"

#include "core/ownedfolder.h"
#include "platform/utf8text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

QString MakeItemName(const QDateTime& batch, int position)
{
    // The field width is a minimum: position 7 gives "(0007)", position 12345 gives "(12345)".
    return batch.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(" (") +
           QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0')) + QLatin1Char(')');
}

QString FitFileName(const QString& keep, const QString& tail)
{
    constexpr qsizetype NameMax = 255;  // bytes of a file name (names are UTF-8 here)
    // A tail ".jpg" is 4 bytes, so keep is cut to 251 bytes by LeftUtf8Bytes. A tail of 300 bytes
    // gives a room of -45 and an empty result.
    const qsizetype room = NameMax - QFile::encodeName(tail).size();
    return room < 0 ? QString() : LeftUtf8Bytes(keep, room);
}

bool DirIsEmpty(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    // Hidden and system entries count as contents, while "." and ".." do not.
    return dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool PictureToJpeg(const QByteArray& source, QByteArray& jpeg, int quality)
{
    jpeg.clear();
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // EXIF orientation is not applied, so the JPEG keeps the pixels in their stored order.
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        return false;
    // JPEG has no transparency: transparent parts come out white, as on the thumbnails.
    if (picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        // The picture is painted over white, so half-transparent pixels come out blended with
        // white.
        picture = flat;
    }
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    // With the default of -1, the writer uses its own default quality.
    writer.setQuality(quality);
    if (!writer.write(picture)) {
        out.close();
        // Partly written bytes are dropped, so a failure always leaves jpeg empty.
        jpeg.clear();
        return false;
    }
    return true;
}

QImage MakeThumb(const QImage& picture)
{
    QImage thumb(ThumbSide, ThumbSide, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return thumb;
    // For a 200×100 picture the factor is 0.32, giving 64×32 at (0,16). A 32×16 picture is scaled
    // up by 2 to the same size.
    const double factor = double(ThumbSide) / double(qMax(picture.width(), picture.height()));
    // qMax keeps a very thin picture visible: at 1000×1 the height rounds to 0 and becomes 1.
    const int width = qMax(1, qRound(picture.width() * factor));
    const int height = qMax(1, qRound(picture.height() * factor));
    const QRect target(qRound((ThumbSide - width) / 2.0), qRound((ThumbSide - height) / 2.0), width, height);
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    return thumb;
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A backslash is refused even where it is not a separator, as is any control character.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

bool ForceFolder(const QString& folder) { return QDir().mkpath(folder) && QFileInfo(folder).isDir(); }

void RemoveFolderWhenEmpty(const QString& folder)
{
    // cleanPath drops a trailing slash, so for "a/b/" the file name is "b" and the parent path is
    // that of "a".
    const QFileInfo info(QDir::cleanPath(folder));
    if (!DirIsEmpty(info.filePath()))
        return;
    RemoveOwnedFolder(info.absolutePath(), info.fileName(), TOwnedFolderRemoval());
}

bool FolderIsOwn(const QString& folder)
{
    const QFileInfo info(QDir::cleanPath(folder));
    // The link itself is checked, before anything follows it.
    if (info.isSymLink())
        return false;
    if (!info.exists())
        return true;
    if (!info.isDir())
        return false;
    // Both sides are canonical, so a parent that is itself a link still matches. Only a folder
    // whose real place lies in some other parent fails.
    return QFileInfo(info.canonicalFilePath()).absolutePath() == QFileInfo(info.absolutePath()).canonicalFilePath();
}
