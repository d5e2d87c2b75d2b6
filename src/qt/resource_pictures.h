// The program's own pictures (res/), read by the core's reader from the
// resource data where it lies: the resources are stored uncompressed.
#pragma once

#include <QImage>
#include <QString>

namespace offtide::qt {

// One of the BMP pictures; a null image when it is missing or not readable.
QImage ResourcePicture(const QString& path);

// The size x size picture of one of the icons (res/*.ico), clear where its
// mask says; a null image when the icon is missing or has no readable
// picture of that size.
QImage ResourceIconPicture(const QString& path, int size);

// The "time left" caption's picture, built in the program's own language
// (tools/make_resources.py): it shows the Chinese caption where no CJK font
// is installed, and without setting up a font before the first frame. A
// null image in any other language, whose caption is drawn with the font.
QImage CaptionPicture();

}  // namespace offtide::qt
