/*
 * Keeps one image and repaints it centred in the widget, keeping its proportions: in stretch mode
 * it is scaled to fit, otherwise it is scaled down only when larger than the widget.
 */
#include "coreui/pictures/fotoview.h"

#include <QPainter>

TFotoView::TFotoView(bool stretch, QWidget* parent) : QWidget(parent), m_stretch(stretch)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(32, 32);
}

void TFotoView::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void TFotoView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QSize size = m_image.size();
    // Example without stretch: a 48×48 sign in a 200×100 widget stays 48×48 and is drawn at (76,
    // 26); a 400×100 image in the same widget is scaled to 200×50 at (0, 25).
    if (m_stretch || size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
