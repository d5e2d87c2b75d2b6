#include "image_widget.h"

#include "draw_picture.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace offtide::qt {

ImageWidget::ImageWidget(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {}

void ImageWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // event->rect() bounds the area Qt wants repainted, in widget coordinates.
    DrawPicture(painter, QPoint(0, 0), image_, event->rect());
}

}  // namespace offtide::qt
