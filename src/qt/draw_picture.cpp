#include "draw_picture.h"

#include <QPainter>

#include <algorithm>

namespace offtide::qt {

void DrawPicture(QPainter& painter, QPoint origin, const QImage& picture, const QRect& where)
{
    // In bands: Qt's raster engine hands a larger blit to a thread pool of
    // its own, whose threads then idle on for 30 s. Seen with Qt 6.4.2
    // (Debian 12), for 163 x 70 pixels and not for 163 x 65; no later Qt
    // checked yet, so no version guard. It can go when, drawn in one piece,
    // a started Offtide shows no thread beyond its own after its first
    // frame (ls /proc/PID/task) on the oldest Qt it is built with.
    constexpr int kBandPixels = 8192;
    // where is in the painter's logical pixels; a picture made for a device
    // pixel ratio has that many of its own pixels to each of them.
    const qreal ratio = picture.devicePixelRatio();
    const QRect logical(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    const QRect part = where.translated(-origin) & logical;
    if (part.isEmpty())
        return;
    const int rows = std::max(1, int(kBandPixels / (part.width() * ratio * ratio)));
    for (int y = part.top(); y <= part.bottom(); y += rows) {
        const QRect band(part.left(), y, part.width(), std::min(rows, part.bottom() + 1 - y));
        const QRectF source(band.x() * ratio, band.y() * ratio, band.width() * ratio, band.height() * ratio);
        painter.drawImage(QRectF(band.translated(origin)), picture, source);
    }
}

}  // namespace offtide::qt
