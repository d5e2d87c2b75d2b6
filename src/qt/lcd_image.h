// The core draws the LCD displays; the widgets only show its pixels.
#pragma once

#include "lcd.h"

#include <QImage>
#include <QString>

// A core pixmap (0xAARRGGBB) as an opaque RGB32 image of the same size. The
// image takes the pixmap's pixels over instead of copying them.
QImage ToImage(offtide::Pixmap pixmap);

// One of the program's BMP pictures, read by the core's reader from the
// resource data where it lies (the resources are stored uncompressed);
// a null image when it is missing or not readable.
QImage ResourcePicture(const QString& path);

// The size x size picture of one of the program's icons (res/*.ico), read
// by the core's reader, clear where its mask says; a null image when the
// icon is missing or has no readable picture of that size.
QImage ResourceIconPicture(const QString& path, int size);
