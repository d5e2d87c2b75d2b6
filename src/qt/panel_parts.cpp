#include "panel_parts.h"

#include "draw_picture.h"
#include "layout.h"
#include "pixmap_image.h"
#include "scale.h"
#include "window_common.h"

#include <QPainter>
#include <QtMath>

#include <utility>

namespace offtide::qt {

void DrawLcd(QPainter& painter, const QRect& where, offtide::Pixmap pixels, qreal ratio)
{
    if (ratio == 1.0) {
        painter.drawImage(where.topLeft(), ToImage(std::move(pixels)));
        return;
    }
    // Drawn at the device's resolution: each LCD pixel a whole number of
    // device pixels (at 1.5 that is 1, centred), never smeared over two.
    const int deviceWidth = qCeil(where.width() * ratio);
    const int deviceHeight = qCeil(where.height() * ratio);
    QImage image = ToImage(
        offtide::ScaleIntoBox(pixels, offtide::WholePixelFactor(double(ratio)), deviceWidth, deviceHeight));
    image.setDevicePixelRatio(ratio);
    painter.drawImage(where.topLeft(), image);
}

void DrawCaption(QPainter& painter, const QRect& where, const QImage& picture, const QString& text, qreal ratio,
                 const QRect& dirty)
{
    namespace place = offtide::layout;
    if (ratio == 1.0 && !picture.isNull()) {
        DrawPicture(painter, where.topLeft(), picture, dirty & where);
        return;
    }
    // At 1x the height of the picture's glyphs, the 11-pixel face they
    // stand in for; scaled, the font every window has (the Windows
    // program's caption, too, takes its main font where it is drawn larger).
    QFont font = CaptionFont();
    if (ratio == 1.0)
        font.setPixelSize(place::kTimeLeftFontPixels);
    painter.save();
    painter.fillRect(where, QColor::fromRgb(place::kTimeLeftGroundColour));
    painter.setPen(QColor::fromRgb(place::kTimeLeftTextColour));
    painter.setFont(font);
    painter.drawText(where, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace offtide::qt
