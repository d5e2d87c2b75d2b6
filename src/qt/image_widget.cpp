#include "image_widget.h"

#include <QPainter>

#include <algorithm>
#include <utility>

ImageWidget::ImageWidget(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

ImageWidget::ImageWidget(std::function<QImage()> decode, QWidget* parent) : QWidget(parent), decode_(std::move(decode))
{
}

const QImage& ImageWidget::Image() const
{
    if (decode_)
        image_ = std::exchange(decode_, nullptr)();
    return image_;
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    // In bands: Qt's raster engine hands a larger blit to a thread pool of
    // its own, whose threads then idle on for 30 s. Seen with Qt 6.4.2
    // (Debian 12), for 163 x 70 pixels and not for 163 x 65; no later Qt
    // checked yet, so no version guard. It can go when, drawn in one piece,
    // a started Offtide shows no thread beyond its own after its first
    // frame (ls /proc/PID/task) on the oldest Qt it is built with.
    constexpr int kBandPixels = 8192;
    const QImage& image = Image();
    QPainter painter(this);
    const int rows = std::max(1, kBandPixels / std::max(1, image.width()));
    for (int y = 0; y < image.height(); y += rows)
        painter.drawImage(QPoint(0, y), image, QRect(0, y, image.width(), rows));
}
