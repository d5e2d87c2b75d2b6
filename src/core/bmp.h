// Reads the program's own pictures (res/*.bmp) and icons (res/*.ico):
// uncompressed BMP, either 24-bit or with a colour table at 1, 4 or 8 bits
// per pixel, and icons' pictures of 32 bits with alpha, the forms the
// resource script writes. Reading them here, not
// through an image library, keeps the start free of decoder set-up.
#pragma once

#include "lcd.h"

#include <optional>
#include <string_view>

namespace offtide {

// The picture, or nothing when data is not a complete uncompressed BMP of
// 1, 4, 8 or 24 bits per pixel. Every size and offset is checked against
// data, and a pixel whose palette index lies beyond the colour table makes
// the whole picture unreadable. Run-length coded pictures (RLE4, RLE8) and
// bit-field forms are refused: the program never writes them.
std::optional<Pixmap> DecodeBmp(std::string_view data);

// The picture of size x size pixels in an icon file (ICO), as DecodeBmp
// reads pictures or in 32 bits with alpha, with its mask applied: here a
// pixel is 0xFFRRGGBB, or 0 where the mask makes it clear. A 32-bit
// picture whose alpha is not 0 throughout is drawn by its alpha instead,
// as Windows does: its pixels premultiplied 0xAARRGGBB. Nothing when the
// file has no picture of that size or its entry is not a complete picture
// and mask; entries in PNG form are not read.
std::optional<Pixmap> DecodeIcon(std::string_view data, int size);

}  // namespace offtide
