#include "lcd_image.h"

#include "bmp.h"

#include <QByteArray>
#include <QResource>

#include <string_view>

#include <utility>
#include <vector>

QImage ToImage(offtide::Pixmap pixmap)
{
    if (pixmap.width <= 0 || pixmap.height <= 0)
        return QImage();
    // In place: no second buffer to allocate and fill for every picture and
    // every repaint of a display.
    auto* pixels = new std::vector<offtide::Rgb>(std::move(pixmap.pixels));
    for (offtide::Rgb& pixel : *pixels)
        pixel |= 0xFF000000u;  // RGB32 wants the alpha byte set
    return QImage(
        reinterpret_cast<uchar*>(pixels->data()), pixmap.width, pixmap.height,
        qsizetype(pixmap.width) * qsizetype(sizeof(offtide::Rgb)), QImage::Format_RGB32,
        [](void* owned) { delete static_cast<std::vector<offtide::Rgb>*>(owned); }, pixels);
}

QImage ResourcePicture(const QString& path)
{
    // Uncompressed, the data comes without a copy (QResource documents it).
    const QByteArray data = QResource(path).uncompressedData();
    auto picture = offtide::DecodeBmp(std::string_view(data.constData(), std::size_t(data.size())));
    return picture ? ToImage(std::move(*picture)) : QImage();
}
