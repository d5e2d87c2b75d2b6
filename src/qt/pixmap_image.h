// The core's pixmaps (0xAARRGGBB) as QImages of the same size: the LCD
// displays' pixels and the pictures the core's reader decodes. Each image
// takes the pixmap's pixels over instead of copying them.
#pragma once

#include "lcd.h"

#include <QImage>

namespace offtide::qt {

// An opaque RGB32 image.
QImage ToImage(offtide::Pixmap pixmap);

// A premultiplied ARGB32 image, for a pixmap whose every pixel is opaque or
// clear 0 (an icon's picture under its mask).
QImage ToPremultipliedImage(offtide::Pixmap pixmap);

}  // namespace offtide::qt
