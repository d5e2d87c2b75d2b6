// The core draws the LCD displays; the widgets only copy its pixels.
#pragma once

#include "lcd.h"

#include <QImage>

// A 1:1 copy of a core pixmap (0x00RRGGBB) as an opaque RGB32 image.
QImage ToImage(const offtide::Pixmap& pixmap);
