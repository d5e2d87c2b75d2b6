#include "scale.h"

#include <algorithm>

namespace offtide {

std::array<PicturePiece, 9> FramedPicturePieces(layout::Size picture, int frame, int dpi)
{
    const int factor = WholePixelFactor(dpi);
    const layout::Size scaled = ScaleToDpi(picture, dpi);
    // The three parts along one axis: where each starts and how long it is,
    // in the picture and on the screen.
    struct Span {
        int from, fromLength, to, toLength;
    };
    const auto spans = [&](int length, int scaledLength) {
        const int edge = std::clamp(frame, 0, length / 2);
        const int scaledEdge = std::min(edge * factor, scaledLength / 2);
        return std::array<Span, 3>{Span{0, edge, 0, scaledEdge},
                                   Span{edge, length - 2 * edge, scaledEdge, scaledLength - 2 * scaledEdge},
                                   Span{length - edge, edge, scaledLength - scaledEdge, scaledEdge}};
    };
    const auto across = spans(picture.width, scaled.width);
    const auto down = spans(picture.height, scaled.height);
    std::array<PicturePiece, 9> pieces{};
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t column = 0; column < 3; ++column) {
            const Span& x = across[column];
            const Span& y = down[row];
            pieces[row * 3 + column] = {{x.from, y.from, x.fromLength, y.fromLength},
                                        {x.to, y.to, x.toLength, y.toLength}};
        }
    return pieces;
}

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
