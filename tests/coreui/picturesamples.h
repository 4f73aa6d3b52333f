#pragma once
// Picture files for the frames' tests, written in a folder of the test's own.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

inline QImage SamplePicture(int width, int height, const QColor& colour = QColor(200, 30, 30))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes the picture in the format ("PNG", "JPG", "BMP") and returns the path.
inline QString WritePicture(const QString& path, const QImage& image, const char* format)
{
    image.save(path, format);
    return path;
}

inline QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A JPEG file holds only its data: it starts with FF D8 and ends with FF D9.
inline bool IsPlainJpeg(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\xFF\xD8", 2)) && bytes.endsWith(QByteArray("\xFF\xD9", 2));
}
