// The layout is written in 96-DPI pixels. At another DPI (or a device pixel
// ratio) both front ends scale it with these functions, so a box is scaled
// the same way everywhere and never written down twice.
#pragma once

#include "layout.h"
#include "lcd.h"

#include <array>

namespace offtide {

inline constexpr int kLayoutDpi = 96;

// A length of the layout at dpi, rounded to the nearest pixel.
constexpr int ScaleToDpi(int length, int dpi)
{
    const long long scaled = static_cast<long long>(length) * dpi;
    // Rounded half away from zero, as MulDiv rounds.
    return static_cast<int>(scaled >= 0 ? (scaled + kLayoutDpi / 2) / kLayoutDpi
                                        : (scaled - kLayoutDpi / 2) / kLayoutDpi);
}

constexpr layout::Box ScaleToDpi(const layout::Box& box, int dpi)
{
    return {ScaleToDpi(box.x, dpi), ScaleToDpi(box.y, dpi), ScaleToDpi(box.width, dpi),
            ScaleToDpi(box.height, dpi)};
}

constexpr layout::Size ScaleToDpi(const layout::Size& size, int dpi)
{
    return {ScaleToDpi(size.width, dpi), ScaleToDpi(size.height, dpi)};
}

constexpr layout::Point ScaleToDpi(const layout::Point& point, int dpi)
{
    return {ScaleToDpi(point.x, dpi), ScaleToDpi(point.y, dpi)};
}

// The whole number of device pixels an LCD pixel takes at dpi: rounded
// down, never below 1. A fractional factor would make cells and segments of
// uneven widths; the rest of the box is LCD ground instead.
constexpr int WholePixelFactor(int dpi)
{
    return dpi < 2 * kLayoutDpi ? 1 : dpi / kLayoutDpi;
}

// The same for a device pixel ratio (Qt's devicePixelRatio).
constexpr int WholePixelFactor(double ratio)
{
    return ratio < 2.0 ? 1 : static_cast<int>(ratio);
}

// A picture with a frame `frame` pixels wide on each side, drawn at its size
// scaled to dpi, in nine pieces: a part of the picture and the box it is
// stretched to. The frame's pixels grow by the whole factor, the edges
// stretch along their length only and the middle takes the rest, so each
// line of the frame keeps one width (at 150 % nearest-neighbour scaling
// would make them one and two pixels by turns). At a whole-number scale it
// is the plain scaled picture.
struct PicturePiece {
    layout::Box from;
    layout::Box to;
};
std::array<PicturePiece, 9> FramedPicturePieces(layout::Size picture, int frame, int dpi);

// A display's pixels at a whole factor (each pixel a factor x factor
// square), centred in a width x height box filled with LCD ground. What
// does not fit is cut off evenly on both sides.
Pixmap ScaleIntoBox(const Pixmap& source, int factor, int width, int height);

}  // namespace offtide
