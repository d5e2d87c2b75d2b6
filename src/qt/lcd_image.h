// The core draws the LCD displays; the widgets only show its pixels.
#pragma once

#include "lcd.h"

#include <QImage>

// A core pixmap (0x00RRGGBB) as an opaque RGB32 image of the same size. The
// image takes the pixmap's pixels over instead of copying them.
QImage ToImage(offtide::Pixmap pixmap);
