// The main window's pictures, made into pixel arrays when the program is
// built (picture_array): shown in place, nothing is decoded at start-up.
#pragma once

#include <QImage>

#include <cstdint>

struct Picture {
    int width;
    int height;
    const std::uint32_t* pixels;  // RGB32, row by row from the top
};

extern const Picture kBackgroundPicture;
extern const Picture kCaptionPicture;

// The picture as an image over the program's own copy: read-only, so it is
// never copied.
inline QImage ToImage(const Picture& picture)
{
    return QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width, picture.height,
                  qsizetype(picture.width) * 4, QImage::Format_RGB32);
}
