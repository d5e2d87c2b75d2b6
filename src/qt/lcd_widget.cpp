#include "lcd_widget.h"

#include "lcd_image.h"

#include <QPainter>

#include <utility>

LcdWidget::LcdWidget(Render render, QSize size, QWidget* parent)
    : QWidget(parent), render_(std::move(render))
{
    setFixedSize(size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LcdWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, ToImage(render_(width(), height())));
}
