#include "image_widget.h"

#include <QPainter>

#include <algorithm>
#include <utility>

ImageWidget::ImageWidget(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

void ImageWidget::paintEvent(QPaintEvent*)
{
    // In bands: Qt's raster engine hands a larger blit to a thread pool of
    // its own, whose threads then idle on for 30 s (Qt 6.4 did so for
    // 163 x 70 pixels, not for 163 x 65).
    constexpr int kBandPixels = 8192;
    QPainter painter(this);
    const int rows = std::max(1, kBandPixels / std::max(1, image_.width()));
    for (int y = 0; y < image_.height(); y += rows)
        painter.drawImage(QPoint(0, y), image_, QRect(0, y, image_.width(), rows));
}
