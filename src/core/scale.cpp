#include "scale.h"

namespace offtide {

Pixmap ScaleIntoBox(const Pixmap& source, int factor, int width, int height)
{
    if (factor < 1)
        factor = 1;
    Pixmap out(width, height, kLcdGroundColour);
    const int left = (width - source.width * factor) / 2;
    const int top = (height - source.height * factor) / 2;
    for (int y = 0; y < height; ++y) {
        const int sy = y - top;
        if (sy < 0 || sy >= source.height * factor)
            continue;
        for (int x = 0; x < width; ++x) {
            const int sx = x - left;
            if (sx >= 0 && sx < source.width * factor)
                out.Set(x, y, source.At(sx / factor, sy / factor));
        }
    }
    return out;
}

}  // namespace offtide
