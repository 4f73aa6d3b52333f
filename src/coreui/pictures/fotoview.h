#pragma once
// A picture drawn centred in its widget, keeping its proportions: stretched to fill the widget
// (a photo) or at most its own size (a state sign).
#include <QImage>
#include <QWidget>

class TFotoView : public QWidget {
    Q_OBJECT
public:
    TFotoView(bool stretch, QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    QImage Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_stretch;
    QImage m_image;
};
