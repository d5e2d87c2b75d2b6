#include "bmp.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace offtide {
namespace {

constexpr std::size_t kInfoHeader = 40;

// 0xAARRGGBB with each colour scaled by the alpha, rounded; 0 where clear.
Rgb Premultiplied(Rgb pixel)
{
    const Rgb alpha = pixel >> 24;
    Rgb out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift;
    return out;
}

std::uint32_t Le(std::string_view data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + std::size_t(i)]);
    return value;
}

// What an info header (BITMAPINFOHEADER) says of the picture after it.
struct Dib {
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
    unsigned bits = 0;
    std::size_t entries = 0;  // in the colour table
    std::size_t tableAt = 0;
    std::size_t stride = 0;   // bytes a row, padded to a multiple of 4
};

// The header at `at`. In an icon the height counts the mask below the
// picture too (heightParts 2), and an icon is never stored top-down; only
// an icon's pictures may have 32 bits, their fourth byte the alpha.
std::optional<Dib> ReadInfo(std::string_view data, std::size_t at, int heightParts)
{
    constexpr std::int64_t kMaxSide = 1 << 14;
    if (data.size() < at || data.size() - at < kInfoHeader)
        return std::nullopt;
    const std::uint32_t infoSize = Le(data, at, 4);
    const auto width = static_cast<std::int32_t>(Le(data, at + 4, 4));
    const auto height = static_cast<std::int32_t>(Le(data, at + 8, 4));
    const std::uint32_t planes = Le(data, at + 12, 2);
    const std::uint32_t bits = Le(data, at + 14, 2);
    const std::uint32_t compression = Le(data, at + 16, 4);
    const std::uint32_t coloursUsed = Le(data, at + 32, 4);
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    const bool direct = bits == 24 || (bits == 32 && heightParts == 2);
    if (infoSize < kInfoHeader || planes != 1 || (!indexed && !direct) || compression != 0)
        return std::nullopt;
    if (heightParts != 1 && (height <= 0 || height % heightParts != 0))
        return std::nullopt;
    // A negative height is stored top-down.
    const std::int64_t rows = std::llabs(std::int64_t(height)) / heightParts;
    if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide)
        return std::nullopt;
    // A header size beyond the data would wrap the offsets below.
    if (infoSize > data.size() - at)
        return std::nullopt;

    Dib dib;
    dib.width = width;
    dib.rows = int(rows);
    dib.bottomUp = height > 0;
    dib.bits = bits;
    // The colour table follows the header; no count means all 2^bits. Only
    // indexed pictures have one that matters.
    if (indexed) {
        dib.entries = coloursUsed ? coloursUsed : std::size_t(1) << bits;
        if (dib.entries > std::size_t(1) << bits)
            return std::nullopt;
    }
    dib.tableAt = at + infoSize;
    dib.stride = (std::size_t(width) * bits + 31) / 32 * 4;
    return dib;
}

// One row of an indexed picture into `to`; returns its highest index. The
// leftmost pixel is in a byte's highest bits. With the depth fixed at
// compile time the shifts are constants: the background is read so before
// the window's first frame.
template <unsigned Bits>
unsigned ReadIndexedRow(const unsigned char* from, int width, const std::array<Rgb, 256>& palette, Rgb* to)
{
    constexpr int kPerByte = int(8 / Bits);
    constexpr unsigned kMask = (1u << Bits) - 1;
    unsigned highest = 0;
    const auto pixel = [&](unsigned byte, int k) {
        const unsigned index = (byte >> (8 - Bits * unsigned(k + 1))) & kMask;
        highest = std::max(highest, index);
        *to++ = palette[index];
    };
    int x = 0;
    for (; x + kPerByte <= width; x += kPerByte, ++from)
        for (int k = 0; k < kPerByte; ++k)
            pixel(*from, k);
    for (int k = 0; x < width; ++k, ++x)  // the first pixels of the last byte
        pixel(*from, k);
    return highest;
}

// The pixels, which start at `offset`, after the colour table.
std::optional<Pixmap> ReadPixels(std::string_view data, const Dib& dib, std::size_t offset)
{
    if (offset < dib.tableAt + dib.entries * 4 || offset > data.size() ||
        (data.size() - offset) / dib.stride < std::size_t(dib.rows))
        return std::nullopt;

    std::array<Rgb, 256> palette{};
    const auto* entry = reinterpret_cast<const unsigned char*>(data.data()) + dib.tableAt;
    for (std::size_t i = 0; i < dib.entries; ++i, entry += 4)  // blue, green, red, unused
        palette[i] = Rgb(entry[0]) | Rgb(entry[1]) << 8 | Rgb(entry[2]) << 16;

    Pixmap picture(dib.width, dib.rows, 0);
    Rgb* to = picture.pixels.data();
    unsigned highest = 0;
    for (int y = 0; y < picture.height; ++y) {
        const int stored = dib.bottomUp ? picture.height - 1 - y : y;
        const auto* from = reinterpret_cast<const unsigned char*>(data.data()) + offset + std::size_t(stored) * dib.stride;
        if (dib.bits == 24) {
            for (int x = 0; x < picture.width; ++x, from += 3)  // blue, green, red
                *to++ = Rgb(from[0]) | Rgb(from[1]) << 8 | Rgb(from[2]) << 16;
            continue;
        }
        if (dib.bits == 32) {
            for (int x = 0; x < picture.width; ++x, from += 4)  // blue, green, red, alpha
                *to++ = Rgb(from[0]) | Rgb(from[1]) << 8 | Rgb(from[2]) << 16 | Rgb(from[3]) << 24;
            continue;
        }
        switch (dib.bits) {
        case 1:
            highest = std::max(highest, ReadIndexedRow<1>(from, picture.width, palette, to));
            break;
        case 4:
            highest = std::max(highest, ReadIndexedRow<4>(from, picture.width, palette, to));
            break;
        default:
            highest = std::max(highest, ReadIndexedRow<8>(from, picture.width, palette, to));
            break;
        }
        to += picture.width;
    }
    // An index past the colour table is no picture; the table has room for
    // any index, so the check can wait until every row is read.
    if (dib.entries && highest >= dib.entries)
        return std::nullopt;
    return picture;
}

}  // namespace

std::optional<Pixmap> DecodeBmp(std::string_view data)
{
    constexpr std::size_t kFileHeader = 14;
    if (data.size() < kFileHeader + kInfoHeader || data.substr(0, 2) != "BM")
        return std::nullopt;
    const auto dib = ReadInfo(data, kFileHeader, 1);
    if (!dib)
        return std::nullopt;
    return ReadPixels(data, *dib, Le(data, 10, 4));
}

std::optional<Pixmap> DecodeIcon(std::string_view data, int size)
{
    constexpr std::size_t kDirectory = 6;
    constexpr std::size_t kEntry = 16;
    if (size <= 0 || size > 256 || data.size() < kDirectory || Le(data, 0, 2) != 0 || Le(data, 2, 2) != 1)
        return std::nullopt;
    const std::size_t count = Le(data, 4, 2);
    if ((data.size() - kDirectory) / kEntry < count)
        return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kDirectory + i * kEntry;
        // The directory's sizes are one byte each, 0 for 256.
        if (Le(data, at, 1) != unsigned(size % 256) || Le(data, at + 1, 1) != unsigned(size % 256))
            continue;
        const std::uint32_t bytes = Le(data, at + 8, 4);
        const std::uint32_t offset = Le(data, at + 12, 4);
        if (offset > data.size() || bytes > data.size() - offset)
            return std::nullopt;
        // Header, colour table, the picture's rows, then the mask's: one
        // bit a pixel, set where the picture is clear; both bottom-up.
        const std::string_view image = data.substr(offset, bytes);
        const auto dib = ReadInfo(image, 0, 2);
        if (!dib || dib->width != size || dib->rows != size)
            return std::nullopt;
        const std::size_t pixelsAt = dib->tableAt + dib->entries * 4;
        auto picture = ReadPixels(image, *dib, pixelsAt);
        if (!picture)
            return std::nullopt;
        const std::size_t maskAt = pixelsAt + dib->stride * std::size_t(size);
        const std::size_t maskStride = (std::size_t(size) + 31) / 32 * 4;
        if ((image.size() - maskAt) / maskStride < std::size_t(size))
            return std::nullopt;
        // A picture with alpha is drawn by it, premultiplied, as Windows
        // draws it; one whose alpha is 0 throughout by the mask.
        if (std::any_of(picture->pixels.begin(), picture->pixels.end(), [](Rgb p) { return p >> 24; })) {
            for (Rgb& pixel : picture->pixels)
                pixel = Premultiplied(pixel);
            return picture;
        }
        const auto* mask = reinterpret_cast<const unsigned char*>(image.data()) + maskAt;
        for (int y = 0; y < size; ++y) {
            const unsigned char* row = mask + std::size_t(size - 1 - y) * maskStride;
            for (int x = 0; x < size; ++x) {
                Rgb& pixel = picture->pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
                pixel = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : (pixel & 0xFFFFFFu) | 0xFF000000u;
            }
        }
        return picture;
    }
    return std::nullopt;
}

}  // namespace offtide
