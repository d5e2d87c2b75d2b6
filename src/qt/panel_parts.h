// How the main window draws its parts: the background picture, the two LCD
// displays and the "time left" caption. The window draws them itself, in
// one paint, rather than through a child widget each: a window without
// children is on the screen before Qt's accessibility starts (with Qt 6.4 a
// child shown with it starts it first, and its blocking calls come before
// the map).
#pragma once

#include "lcd.h"

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace offtide::qt {

// LCD pixels the core rendered at where's size, each a whole number of
// device pixels at the device pixel ratio given. Taken by value: at 1x the
// image adopts them without a copy.
void DrawLcd(QPainter& painter, const QRect& where, offtide::Pixmap pixels, qreal ratio);

// The caption, one way in every language: at 1x its built picture where
// there is one (see CaptionPicture), exact and drawn without a font;
// anywhere else, and where no picture is built, its text in the caption
// font at the device's own resolution (the picture would be pixel-doubled
// or smeared). Only what lies inside dirty is drawn of the picture.
void DrawCaption(QPainter& painter, const QRect& where, const QImage& picture, const QString& text, qreal ratio,
                 const QRect& dirty);

}  // namespace offtide::qt
