#include "pixmap_image.h"

#include <utility>
#include <vector>

namespace offtide::qt {

namespace {

QImage Adopt(offtide::Pixmap pixmap, QImage::Format format)
{
    // In place: no second buffer to allocate and fill for every picture and
    // every repaint of a display.
    auto* pixels = new std::vector<offtide::Rgb>(std::move(pixmap.pixels));
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), pixmap.width, pixmap.height,
        qsizetype(pixmap.width) * qsizetype(sizeof(offtide::Rgb)), format,
        [](void* owned) { delete static_cast<std::vector<offtide::Rgb>*>(owned); }, pixels);
}

}  // namespace

QImage ToImage(offtide::Pixmap pixmap)
{
    if (pixmap.width <= 0 || pixmap.height <= 0)
        return QImage();
    for (offtide::Rgb& pixel : pixmap.pixels)
        pixel |= 0xFF000000u;  // RGB32 wants the alpha byte set
    return Adopt(std::move(pixmap), QImage::Format_RGB32);
}

QImage ToPremultipliedImage(offtide::Pixmap pixmap)
{
    // Each pixel is opaque or clear, 0: as premultiplied as it is plain.
    return Adopt(std::move(pixmap), QImage::Format_ARGB32_Premultiplied);
}

}  // namespace offtide::qt
