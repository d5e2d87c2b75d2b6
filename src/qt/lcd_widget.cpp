#include "lcd_widget.h"

#include "lcd_image.h"
#include "scale.h"

#include <QPainter>
#include <QtMath>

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
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0) {
        painter.drawImage(0, 0, ToImage(render_(width(), height())));
        return;
    }
    // Drawn at the device's resolution: each LCD pixel a whole number of
    // device pixels (at 1.5 that is 1, centred), never smeared over two.
    const int deviceWidth = qCeil(width() * ratio);
    const int deviceHeight = qCeil(height() * ratio);
    QImage image = ToImage(offtide::ScaleIntoBox(render_(width(), height()),
                                                  offtide::WholePixelFactor(double(ratio)),
                                                  deviceWidth, deviceHeight));
    image.setDevicePixelRatio(ratio);
    painter.drawImage(0, 0, image);
}
