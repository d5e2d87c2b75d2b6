// Any bytes must either be refused or give a picture (or icon) whose pixels
// all lie inside it, without reading past the data or undefined behaviour.
// The program reads only its own pictures, but the reader is its only
// parser of binary input, so it is held to the same standard as the text
// parsers.
#include "bmp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// A picture's pixels come from the data: at least one byte for each
// eight of them, so no picture is larger than the data allows.
void CheckSize(const offtide::Pixmap& picture, std::size_t size)
{
    const auto count = std::size_t(picture.width) * std::size_t(picture.height);
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels.size() != count || count > size * 8)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto picture = offtide::DecodeBmp(bytes)) {
        CheckSize(*picture, size);
        // Every pixel readable, and an opaque colour.
        std::uint32_t all = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                all |= picture->At(x, y);
        if (all > 0xFFFFFFu)
            std::abort();
    }
    // The sizes the program asks for; an icon is as wide as it is high, and
    // each pixel premultiplied: no colour above its alpha, so a clear one
    // is 0 (a picture drawn by its mask is opaque or clear throughout).
    for (const int side : {16, 32}) {
        const auto icon = offtide::DecodeIcon(bytes, side);
        if (!icon)
            continue;
        CheckSize(*icon, size);
        if (icon->width != side || icon->height != side)
            std::abort();
        for (const offtide::Rgb pixel : icon->pixels) {
            const offtide::Rgb alpha = pixel >> 24;
            if (((pixel >> 16) & 0xFF) > alpha || ((pixel >> 8) & 0xFF) > alpha || (pixel & 0xFF) > alpha)
                std::abort();
        }
    }
    return 0;
}
