#include "lcd_image.h"

QImage ToImage(const offtide::Pixmap& pixmap)
{
    QImage image(pixmap.width, pixmap.height, QImage::Format_RGB32);
    const offtide::Rgb* from = pixmap.pixels.data();
    for (int y = 0; y < pixmap.height; ++y, from += pixmap.width) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x)
            line[x] = from[x] | 0xFF000000u;  // RGB32 wants the alpha byte set
    }
    return image;
}
