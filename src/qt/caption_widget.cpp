#include "caption_widget.h"

#include "layout.h"
#include "window_common.h"

#include <QPainter>

#include <utility>

CaptionWidget::CaptionWidget(std::function<QImage()> picture, QString text, QWidget* parent)
    : ImageWidget(std::move(picture), parent), text_(std::move(text))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaptionWidget::paintEvent(QPaintEvent* event)
{
    if (devicePixelRatioF() == 1.0) {
        ImageWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(offtide::layout::kTimeLeftGroundColour));
    painter.setPen(QColor::fromRgb(offtide::layout::kTimeLeftTextColour));
    painter.setFont(CaptionFont());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}
