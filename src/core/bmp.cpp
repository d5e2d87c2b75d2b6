#include "bmp.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace offtide {
namespace {

std::uint32_t Le(std::string_view data, std::size_t at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + std::size_t(i)]);
    return value;
}

}  // namespace

std::optional<Pixmap> DecodeBmp(std::string_view data)
{
    constexpr std::size_t kFileHeader = 14;
    constexpr std::size_t kInfoHeader = 40;
    constexpr std::int64_t kMaxSide = 1 << 14;
    if (data.size() < kFileHeader + kInfoHeader || data.substr(0, 2) != "BM")
        return std::nullopt;
    const std::uint32_t offset = Le(data, 10, 4);
    const std::uint32_t infoSize = Le(data, 14, 4);
    const auto width = static_cast<std::int32_t>(Le(data, 18, 4));
    const auto height = static_cast<std::int32_t>(Le(data, 22, 4));
    const std::uint32_t planes = Le(data, 26, 2);
    const std::uint32_t bits = Le(data, 28, 2);
    const std::uint32_t compression = Le(data, 30, 4);
    const std::uint32_t coloursUsed = Le(data, 46, 4);
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (infoSize < kInfoHeader || planes != 1 || (!indexed && bits != 24) || compression != 0)
        return std::nullopt;
    // A negative height is stored top-down.
    const std::int64_t rows = std::llabs(std::int64_t(height));
    if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide)
        return std::nullopt;
    // A header size beyond the data would wrap the offsets below.
    if (infoSize > data.size() - kFileHeader)
        return std::nullopt;

    // The colour table follows the header; no count means all 2^bits. Only
    // indexed pictures have one that matters. The pixels come after it.
    std::size_t entries = 0;
    if (indexed) {
        entries = coloursUsed ? coloursUsed : std::size_t(1) << bits;
        if (entries > std::size_t(1) << bits)
            return std::nullopt;
    }
    const std::size_t tableAt = kFileHeader + infoSize;
    // Each row is padded to a multiple of 4 bytes.
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    if (offset < tableAt + entries * 4 || offset > data.size() ||
        (data.size() - offset) / stride < std::size_t(rows))
        return std::nullopt;

    std::array<Rgb, 256> palette{};
    const auto* entry = reinterpret_cast<const unsigned char*>(data.data()) + tableAt;
    for (std::size_t i = 0; i < entries; ++i, entry += 4)  // blue, green, red, unused
        palette[i] = Rgb(entry[0]) | Rgb(entry[1]) << 8 | Rgb(entry[2]) << 16;

    Pixmap picture(width, int(rows), 0);
    Rgb* to = picture.pixels.data();
    for (int y = 0; y < picture.height; ++y) {
        const int stored = height > 0 ? picture.height - 1 - y : y;
        const auto* from = reinterpret_cast<const unsigned char*>(data.data()) + offset + std::size_t(stored) * stride;
        if (!indexed) {
            for (int x = 0; x < picture.width; ++x, from += 3)  // blue, green, red
                *to++ = Rgb(from[0]) | Rgb(from[1]) << 8 | Rgb(from[2]) << 16;
            continue;
        }
        // The leftmost pixel is in a byte's highest bits.
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t bit = std::size_t(x) * bits;
            const unsigned index = (from[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (index >= entries)
                return std::nullopt;
            *to++ = palette[index];
        }
    }
    return picture;
}

}  // namespace offtide
