/*
 * Draws the number display from its current state whenever Qt asks for a paint.
 */
#include "vr_num_widget.h"

#include "lcd_image.h"

#include <QPainter>

VrNumWidget::VrNumWidget(const offtide::VrNum& num, QWidget* parent)
    : QWidget(parent), num_(num)
{
    setFixedSize(offtide::VrNum::kWidth, offtide::VrNum::kHeight);
    // No background is erased first, so the image must fill the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VrNumWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, ToImage(offtide::RenderNum(num_, width(), height())));
}
