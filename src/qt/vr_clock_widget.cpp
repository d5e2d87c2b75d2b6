/*
 * Renders the referenced clock afresh at each paint, keeping no picture in between.
 */
#include "vr_clock_widget.h"

#include "lcd_image.h"

#include <QPainter>

VrClockWidget::VrClockWidget(const offtide::VrClock& clock, QWidget* parent)
    : QWidget(parent), clock_(clock)
{
    setFixedSize(offtide::VrClock::kWidth, offtide::VrClock::kHeight);
    // Qt skips erasing the background, so paintEvent must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VrClockWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, ToImage(offtide::RenderClock(clock_, width(), height())));
}
