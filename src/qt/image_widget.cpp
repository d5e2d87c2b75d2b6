#include "image_widget.h"

#include <QPainter>

#include <utility>

ImageWidget::ImageWidget(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

void ImageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}
