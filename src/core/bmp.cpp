#include "bmp.h"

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
    if (infoSize < kInfoHeader || planes != 1 || bits != 24 || compression != 0)
        return std::nullopt;
    // A negative height is stored top-down.
    const std::int64_t rows = std::llabs(std::int64_t(height));
    if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide)
        return std::nullopt;
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    if (offset < kFileHeader + infoSize || offset > data.size() ||
        (data.size() - offset) / stride < std::size_t(rows))
        return std::nullopt;

    Pixmap picture(width, int(rows), 0);
    Rgb* to = picture.pixels.data();
    for (int y = 0; y < picture.height; ++y) {
        const int stored = height > 0 ? picture.height - 1 - y : y;
        const auto* from = reinterpret_cast<const unsigned char*>(data.data()) + offset + std::size_t(stored) * stride;
        for (int x = 0; x < picture.width; ++x, from += 3)  // blue, green, red
            *to++ = Rgb(from[0]) | Rgb(from[1]) << 8 | Rgb(from[2]) << 16;
    }
    return picture;
}

}  // namespace offtide
