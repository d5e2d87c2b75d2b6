// The main window's "time left" caption as a picture: made when the
// program is built for the program's own language, drawn with the font
// for any other.
#pragma once

#include <QImage>

QImage CaptionImage();
