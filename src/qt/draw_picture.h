// A picture drawn unscaled, the main window's and the About box's alike.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

namespace offtide::qt {

// What of picture, its top-left corner at origin, lies inside where (in
// logical pixels, whatever the picture's device pixel ratio).
void DrawPicture(QPainter& painter, QPoint origin, const QImage& picture, const QRect& where);

}  // namespace offtide::qt
