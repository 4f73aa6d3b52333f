// Thumbnails of a folder of 200 photos (1600 × 1200 JPEG): the time until the list is shown, until
// every thumbnail is in, and the longest stall of the GUI thread meanwhile, beside decoding and
// scaling the same files in a plain loop.
#include "benchfigures.h"

#include "coreui/pictures/fram_dbimglst.h"
#include "coreui/pictures/picturefiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    constexpr int count = 200;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures/"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 1600, 1200);
        gradient.setColorAt(0, QColor::fromHsv(i * 7 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv(i * 13 % 360, 120, 90));
        painter.fillRect(image.rect(), gradient);
        painter.drawText(QRect(0, 0, 1600, 1200), Qt::AlignCenter, QString::number(i));
        painter.end();
        image.save(folder + QStringLiteral("%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "JPG", 85);
    }

    // The plain loop: every file decoded and scaled in turn.
    QElapsedTimer plain;
    plain.start();
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        MakeThumb(QImageReader(file.filePath()).read());
    const double plainMs = double(plain.nsecsElapsed()) / 1e6;

    TframDBImgLst frame;
    frame.resize(800, 600);
    frame.show();
    QCoreApplication::processEvents();

    // The GUI thread's longest gap between two ticks of a 1 ms timer while thumbnails come in.
    QElapsedTimer gap;
    double longestStallMs = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });

    QElapsedTimer total;
    total.start();
    frame.SetFolder(folder);
    frame.FillList();
    frame.StartThumbs();
    QCoreApplication::processEvents();
    const double shownMs = double(total.nsecsElapsed()) / 1e6;
    gap.start();
    ticker.start();
    QEventLoop loop;
    QObject::connect(&frame, &TFolderListFrame::ThumbsDone, &loop, &QEventLoop::quit);
    if (frame.ThumbsRunning())
        loop.exec();
    const double allMs = double(total.nsecsElapsed()) / 1e6;
    ticker.stop();

    std::printf("thumbnails of %d pictures 1600x1200 (items %d, thumbnails %lld)\n", count, int(frame.lv->count()),
                static_cast<long long>(frame.ImgLst().size() - 1));
    std::printf("  list shown after            %9.1f ms\n", shownMs);
    std::printf("  every thumbnail in after    %9.1f ms\n", allMs);
    std::printf("  longest GUI stall           %9.1f ms\n", longestStallMs);
    std::printf("  plain decode+scale loop     %9.1f ms\n", plainMs);
    std::printf("  frame / plain loop          %9.2f\n", allMs / plainMs);
    std::printf("  resident memory             %9.1f MB\n", double(bench::residentBytes()) / (1024.0 * 1024.0));
    return 0;
}
