#include "lcd_image.h"

#include "bmp.h"

#include <QByteArray>
#include <QResource>

#include <string_view>

#include <utility>
#include <vector>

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

// Uncompressed, the data comes without a copy (QResource documents it).
QByteArray ResourceData(const QString& path)
{
    return QResource(path).uncompressedData();
}

std::string_view View(const QByteArray& data)
{
    return std::string_view(data.constData(), std::size_t(data.size()));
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

QImage ResourcePicture(const QString& path)
{
    const QByteArray data = ResourceData(path);
    auto picture = offtide::DecodeBmp(View(data));
    return picture ? ToImage(std::move(*picture)) : QImage();
}

QImage ResourceIconPicture(const QString& path, int size)
{
    const QByteArray data = ResourceData(path);
    auto icon = offtide::DecodeIcon(View(data), size);
    // Each pixel is opaque or clear, 0: as premultiplied as it is plain.
    return icon ? Adopt(std::move(*icon), QImage::Format_ARGB32_Premultiplied) : QImage();
}
