#include "panel_parts.h"

#include "layout.h"
#include "pixmap_image.h"
#include "scale.h"
#include "window_common.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <utility>

void DrawPicture(QPainter& painter, QPoint origin, const QImage& picture, const QRect& where)
{
    // In bands: Qt's raster engine hands a larger blit to a thread pool of
    // its own, whose threads then idle on for 30 s. Seen with Qt 6.4.2
    // (Debian 12), for 163 x 70 pixels and not for 163 x 65; no later Qt
    // checked yet, so no version guard. It can go when, drawn in one piece,
    // a started Offtide shows no thread beyond its own after its first
    // frame (ls /proc/PID/task) on the oldest Qt it is built with.
    constexpr int kBandPixels = 8192;
    const QRect part = where.translated(-origin) & picture.rect();
    if (part.isEmpty())
        return;
    const int rows = std::max(1, kBandPixels / part.width());
    for (int y = part.top(); y <= part.bottom(); y += rows) {
        const QRect band(part.left(), y, part.width(), std::min(rows, part.bottom() + 1 - y));
        painter.drawImage(band.topLeft() + origin, picture, band);
    }
}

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
