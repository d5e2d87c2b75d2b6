#include "bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

void PutLe(std::string& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// data with the little-endian value written at `at`.
std::string Patched(std::string data, std::size_t at, std::uint32_t value, int bytes)
{
    PutLe(data, at, value, bytes);
    return data;
}

// Bytes a reader must refuse, and what is wrong with them.
struct BadCase {
    const char* name;
    std::string data;
};

// A 24-bit BMP of w x h with the given pixels (0xRRGGBB, top row first).
std::string Bmp(int w, int h, const std::vector<std::uint32_t>& pixels, bool topDown = false)
{
    const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    std::string out(54 + stride * std::size_t(h), '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutLe(out, 2, std::uint32_t(out.size()), 4);
    PutLe(out, 10, 54, 4);
    PutLe(out, 14, 40, 4);
    PutLe(out, 18, std::uint32_t(w), 4);
    PutLe(out, 22, std::uint32_t(topDown ? -h : h), 4);
    PutLe(out, 26, 1, 2);
    PutLe(out, 28, 24, 2);
    for (int y = 0; y < h; ++y) {
        const int stored = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x)
            PutLe(out, 54 + std::size_t(stored) * stride + std::size_t(x) * 3,
                  pixels[std::size_t(y * w + x)], 3);
    }
    return out;
}

// A palette BMP: `bits` per pixel, the colour table `table` (0xRRGGBB) and
// the pixels as indices into it, top row first. The header's colour count is
// `used` (0: the table is all 2^bits). Every bit not taken by a pixel, the
// rest of a row's last byte and the row padding, is set, so a reader that
// looks at them sees indices beyond a short table.
std::string PaletteBmp(int bits, int w, int h, const std::vector<std::uint32_t>& table,
                       const std::vector<unsigned>& indices, bool topDown = false,
                       std::uint32_t used = ~0u)
{
    const std::size_t stride = (std::size_t(w) * std::size_t(bits) + 31) / 32 * 4;
    const std::size_t offset = 54 + 4 * table.size();
    std::string out(offset + stride * std::size_t(h), '\xFF');
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(offset), '\0');
    out[0] = 'B';
    out[1] = 'M';
    PutLe(out, 2, std::uint32_t(out.size()), 4);
    PutLe(out, 10, std::uint32_t(offset), 4);
    PutLe(out, 14, 40, 4);
    PutLe(out, 18, std::uint32_t(w), 4);
    PutLe(out, 22, std::uint32_t(topDown ? -h : h), 4);
    PutLe(out, 26, 1, 2);
    PutLe(out, 28, std::uint32_t(bits), 2);
    PutLe(out, 46, used == ~0u ? std::uint32_t(table.size()) : used, 4);
    for (std::size_t i = 0; i < table.size(); ++i)
        PutLe(out, 54 + 4 * i, table[i], 3);  // blue, green, red; the fourth byte stays 0
    const unsigned mask = (1u << bits) - 1;
    for (int y = 0; y < h; ++y) {
        const int stored = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            const std::size_t bit = std::size_t(x) * std::size_t(bits);
            const int shift = 8 - bits - int(bit % 8);
            auto& byte = reinterpret_cast<unsigned char&>(out[offset + std::size_t(stored) * stride + bit / 8]);
            byte = static_cast<unsigned char>((byte & ~(mask << shift)) | (indices[std::size_t(y * w + x)] << shift));
        }
    }
    return out;
}

// A file of res/, whole; empty when it is missing.
std::string ResourceFile(const char* name)
{
    std::ifstream file(std::string(OFFTIDE_RES_DIR) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// One square picture of an icon file: 4 bits a pixel, its colour table
// (0xRRGGBB), its pixels as indices and which of them are clear, top row
// first.
struct IconPicture {
    int size;
    std::vector<std::uint32_t> table;
    std::vector<unsigned> indices;
    std::vector<bool> clear;
};

// An icon file of the pictures, in the form the resource script writes:
// each a BMP without its file header, twice as high as it is (the picture
// and the mask), the picture's rows and then the mask's, both bottom-up.
std::string Icon(const std::vector<IconPicture>& pictures)
{
    std::string out(6 + 16 * pictures.size(), '\0');
    PutLe(out, 2, 1, 2);
    PutLe(out, 4, std::uint32_t(pictures.size()), 2);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const IconPicture& p = pictures[i];
        std::string image = PaletteBmp(4, p.size, p.size, p.table, p.indices).substr(14);
        PutLe(image, 8, std::uint32_t(2 * p.size), 4);
        // The padding is set, as in PaletteBmp: only the pixels' bits count.
        const std::size_t stride = (std::size_t(p.size) + 31) / 32 * 4;
        std::string mask(stride * std::size_t(p.size), '\xFF');
        for (int y = 0; y < p.size; ++y)
            for (int x = 0; x < p.size; ++x)
                if (!p.clear[std::size_t(y * p.size + x)])
                    mask[std::size_t(p.size - 1 - y) * stride + std::size_t(x) / 8] &= char(~(0x80 >> (x % 8)));
        image += mask;
        const std::size_t entry = 6 + 16 * i;
        PutLe(out, entry, std::uint32_t(p.size % 256), 1);
        PutLe(out, entry + 1, std::uint32_t(p.size % 256), 1);
        PutLe(out, entry + 2, 16, 1);
        PutLe(out, entry + 4, 1, 2);
        PutLe(out, entry + 6, 4, 2);
        PutLe(out, entry + 8, std::uint32_t(image.size()), 4);
        PutLe(out, entry + 12, std::uint32_t(out.size()), 4);
        out += image;
    }
    return out;
}

TEST(BmpTest, ReadsRowsInPictureOrder)
{
    // 3 pixels wide: each row is padded to 12 bytes.
    const std::vector<std::uint32_t> pixels{0xFF0000, 0x00FF00, 0x0000FF,
                                            0x123456, 0xFFFF00, 0x000000};
    for (bool topDown : {false, true}) {
        const auto picture = offtide::DecodeBmp(Bmp(3, 2, pixels, topDown));
        ASSERT_TRUE(picture) << topDown;
        EXPECT_EQ(picture->width, 3);
        EXPECT_EQ(picture->height, 2);
        EXPECT_EQ(picture->pixels, pixels) << topDown;
    }
}

TEST(BmpTest, RefusesWhatIsNotACompletePicture)
{
    const std::string good = Bmp(2, 2, {1, 2, 3, 4});
    std::vector<BadCase> cases{
        {"empty", ""},
        {"no magic", "XX" + good.substr(2)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 54)},
    };
    auto patched = [&](std::size_t at, std::uint32_t value, int bytes) { return Patched(good, at, value, bytes); };
    cases.push_back({"32 bits", patched(28, 32, 2)});
    cases.push_back({"compressed", patched(30, 1, 4)});
    cases.push_back({"zero width", patched(18, 0, 4)});
    cases.push_back({"huge width", patched(18, 0x7FFFFFFF, 4)});
    cases.push_back({"most negative height", patched(22, 0x80000000u, 4)});
    cases.push_back({"offset past the end", patched(10, 0xFFFFFFF0u, 4)});
    cases.push_back({"offset inside the header", patched(10, 20, 4)});
    for (const BadCase& c : cases)
        EXPECT_FALSE(offtide::DecodeBmp(c.data)) << c.name;
}

// Odd widths leave part of a byte and padding after a row's last pixel:
// 1-bit 11 wide uses 11 bits of a 4-byte row, 33 wide one bit of a fifth
// byte (an 8-byte row), 4-bit 3 wide 12 bits, 8-bit 5 wide 5 of 8 bytes.
TEST(BmpTest, LooksUpEachPixelInTheColourTable)
{
    struct Case {
        const char* name;
        int bits;
        int width;
        std::vector<std::uint32_t> table;
        std::vector<unsigned> indices;  // 2 rows
        std::uint32_t used = ~0u;       // the header's colour count, ~0u: the table's size
    };
    const std::vector<std::uint32_t> two{0xFFFF00, 0x000000};
    std::vector<std::uint32_t> sixteen(16), all(256);
    for (std::uint32_t i = 0; i < 16; ++i)
        sixteen[i] = i * 0x111111;
    for (std::uint32_t i = 0; i < 256; ++i)
        all[i] = i << 16 | (255 - i) << 8 | (i ^ 0x5A);
    std::vector<unsigned> stripes(66);
    for (std::size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = (i % 33) % 3 == 0 || i == 32;
    const std::vector<Case> cases{
        {"1-bit, 33 wide", 1, 33, two, stripes},
        {"1-bit", 1, 11, two, {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0,  1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"1-bit, count 0 is both colours", 1, 11, two,
         {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"4-bit, 4 colours", 4, 3, {0x000000, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF}, {3, 2, 1,  0, 1, 3}},
        {"4-bit, 16 colours", 4, 3, sixteen, {15, 0, 9,  6, 10, 1}},
        {"4-bit, count 0 is 16 colours", 4, 3, sixteen, {14, 7, 0,  1, 2, 15}, 0},
        {"8-bit, 3 colours", 8, 5, {0x102030, 0x405060, 0x708090}, {2, 1, 0, 1, 2,  0, 0, 2, 2, 1}},
        {"8-bit, 256 colours", 8, 5, all, {255, 0, 128, 77, 1,  254, 200, 3, 64, 129}},
    };
    for (const Case& c : cases)
        for (bool topDown : {false, true}) {
            const auto picture =
                offtide::DecodeBmp(PaletteBmp(c.bits, c.width, 2, c.table, c.indices, topDown, c.used));
            ASSERT_TRUE(picture) << c.name << (topDown ? ", top-down" : "");
            EXPECT_EQ(picture->width, c.width) << c.name;
            EXPECT_EQ(picture->height, 2) << c.name;
            std::vector<std::uint32_t> want;
            for (unsigned i : c.indices)
                want.push_back(c.table[i]);
            EXPECT_EQ(picture->pixels, want) << c.name << (topDown ? ", top-down" : "");
        }
}

TEST(BmpTest, RefusesABrokenPalettePicture)
{
    const std::vector<std::uint32_t> four{0x000000, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF};
    const std::vector<unsigned> pixels{0, 1, 2, 3, 2, 1};
    const std::string good = PaletteBmp(4, 3, 2, four, pixels);
    ASSERT_TRUE(offtide::DecodeBmp(good));
    const std::vector<BadCase> cases{
        // Index 4 is the first past a 4-entry table, in the last pixel read.
        {"4-bit index past the table", PaletteBmp(4, 3, 2, four, {0, 1, 2, 3, 4, 1})},
        {"4-bit index 15 of 4", PaletteBmp(4, 3, 2, four, {15, 1, 2, 3, 2, 1})},
        {"8-bit index past the table", PaletteBmp(8, 5, 1, {0x112233, 0x445566}, {0, 1, 2, 1, 0})},
        {"1-bit index 1 of 1", PaletteBmp(1, 3, 1, {0x112233}, {0, 1, 0})},
        {"more colours than 4 bits hold", Patched(good, 46, 17, 4)},
        {"17 colours at 4 bits, all in the file", PaletteBmp(4, 3, 2, std::vector<std::uint32_t>(17), pixels)},
        {"257 colours at 8 bits, all in the file", PaletteBmp(8, 3, 2, std::vector<std::uint32_t>(257), pixels)},
        {"2 bits", Patched(good, 28, 2, 2)},
        {"16 bits", Patched(good, 28, 16, 2)},
        {"RLE8", Patched(PaletteBmp(8, 3, 2, four, pixels), 30, 1, 4)},
        {"RLE4", Patched(good, 30, 2, 4)},
        {"bit fields", Patched(good, 30, 3, 4)},
        // A table of 16 black entries reads as pixels of index 0.
        {"pixels inside the colour table",
         Patched(PaletteBmp(4, 3, 2, std::vector<std::uint32_t>(16), pixels), 10, 54 + 4 * 12, 4)},
        {"table past the end", Patched(good.substr(0, 54 + 8), 10, 54, 4)},
        {"a huge header", Patched(good, 14, 0xFFFFFFF0u, 4)},
        {"last row cut short", good.substr(0, good.size() - 1)},
        {"pixels cut off", good.substr(0, 54 + 4 * 4)},
    };
    for (const BadCase& c : cases)
        EXPECT_FALSE(offtide::DecodeBmp(c.data)) << c.name;
}

TEST(BmpTest, ReadsTheProgramsOwnPictures)
{
    struct Case {
        const char* name;
        int bits;
        std::set<std::uint32_t> colours;
    };
    const std::vector<Case> cases{
        {"background.bmp", 4, {0x000000, 0x7F7F7F, 0xBFBFBF, 0xFFFFFF}},
        {"caption.bmp", 1, {0x000000, 0xFFFF00}},
    };
    for (const Case& c : cases) {
        const std::string data = ResourceFile(c.name);
        ASSERT_GE(data.size(), 30u) << c.name;
        EXPECT_EQ(int(std::uint8_t(data[28])), c.bits) << c.name;
        const auto picture = offtide::DecodeBmp(data);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_GT(picture->width, 0) << c.name;
        EXPECT_EQ(std::set<std::uint32_t>(picture->pixels.begin(), picture->pixels.end()), c.colours)
            << c.name;
    }
}

// The icon's pictures come whole, each of its own size, clear where the
// mask says so and opaque elsewhere. 3 and 9 wide leave part of a byte and
// padding after a row, in the picture and in the mask.
TEST(BmpTest, ReadsTheIconOfTheSizeAskedForWithItsMask)
{
    const std::vector<std::uint32_t> table{0x000000, 0xFFFF00, 0x0000FF};
    const IconPicture three{3, table, {0, 1, 2,  1, 1, 1,  2, 0, 0},
                            {true, false, false,  false, false, false,  false, false, true}};
    IconPicture nine{9, table, std::vector<unsigned>(81), std::vector<bool>(81)};
    for (std::size_t i = 0; i < 81; ++i) {
        nine.indices[i] = unsigned(i % 3);
        nine.clear[i] = i % 9 == 8 || i % 7 == 0;
    }
    const std::string file = Icon({nine, three});
    for (const IconPicture& p : {three, nine}) {
        const auto picture = offtide::DecodeIcon(file, p.size);
        ASSERT_TRUE(picture) << p.size;
        EXPECT_EQ(picture->width, p.size);
        EXPECT_EQ(picture->height, p.size);
        std::vector<std::uint32_t> want;
        for (std::size_t i = 0; i < p.indices.size(); ++i)
            want.push_back(p.clear[i] ? 0 : 0xFF000000u | p.table[p.indices[i]]);
        EXPECT_EQ(picture->pixels, want) << p.size;
    }
    EXPECT_FALSE(offtide::DecodeIcon(file, 4));  // no picture of that size
}

// An icon of one 32-bit picture: pixels 0xAARRGGBB, top row first, and
// the mask, set where `clear`.
std::string AlphaIcon(int size, const std::vector<std::uint32_t>& pixels, const std::vector<bool>& clear)
{
    const std::size_t side = std::size_t(size);
    const std::size_t maskStride = (side + 31) / 32 * 4;
    std::string image(40 + 4 * side * side + maskStride * side, '\0');
    PutLe(image, 0, 40, 4);
    PutLe(image, 4, std::uint32_t(size), 4);
    PutLe(image, 8, std::uint32_t(2 * size), 4);
    PutLe(image, 12, 1, 2);
    PutLe(image, 14, 32, 2);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x) {
            const std::size_t stored = side - 1 - y;
            const std::uint32_t argb = pixels[y * side + x];
            // blue, green, red, alpha: 0xAARRGGBB little-endian
            PutLe(image, 40 + 4 * (stored * side + x), argb, 4);
            if (clear[y * side + x])
                image[40 + 4 * side * side + stored * maskStride + x / 8] |= char(0x80 >> (x % 8));
        }
    std::string out(6 + 16, '\0');
    PutLe(out, 2, 1, 2);
    PutLe(out, 4, 1, 2);
    PutLe(out, 6, std::uint32_t(size % 256), 1);
    PutLe(out, 7, std::uint32_t(size % 256), 1);
    PutLe(out, 10, 1, 2);
    PutLe(out, 12, 32, 2);
    PutLe(out, 14, std::uint32_t(image.size()), 4);
    PutLe(out, 18, std::uint32_t(out.size()), 4);
    return out + image;
}

// A 32-bit picture is drawn by its alpha where it has any, premultiplied,
// whatever the mask says, as Windows draws it; with alpha 0 throughout it
// is an older icon, drawn by its mask.
TEST(BmpTest, ReadsA32BitIconByItsAlphaElseByItsMask)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> pixels;
        std::vector<bool> clear;
        std::vector<std::uint32_t> want;
    };
    const std::vector<bool> corners{true, false, true,  false, false, false,  true, false, true};
    const std::vector<Case> cases{
        {"opaque and clear, mask agreeing",
         {0, 0xFFFFFF00, 0,  0xFF000000, 0xFFFFFF00, 0xFF000000,  0, 0xFF0000FF, 0}, corners,
         {0, 0xFFFFFF00, 0,  0xFF000000, 0xFFFFFF00, 0xFF000000,  0, 0xFF0000FF, 0}},
        {"half alpha, premultiplied; clear by alpha where the mask says opaque",
         {0x80FF8040, 0x00FFFFFF, 0xFF102030,  0x01FFFFFF, 0xFF000000, 0xFF000000,  0, 0, 0},
         std::vector<bool>(9, false),
         {0x80804020, 0, 0xFF102030,  0x01010101, 0xFF000000, 0xFF000000,  0, 0, 0}},
        {"alpha beats a mask that says clear",
         {0xFF112233, 0, 0,  0, 0, 0,  0, 0, 0}, std::vector<bool>(9, true),
         {0xFF112233, 0, 0,  0, 0, 0,  0, 0, 0}},
        {"no alpha at all: the mask",
         {0x00000000, 0x00FFFF00, 0x00000000,  0x00112233, 0x00FFFF00, 0x00112233,  0, 0x000000FF, 0}, corners,
         {0, 0xFFFFFF00, 0,  0xFF112233, 0xFFFFFF00, 0xFF112233,  0, 0xFF0000FF, 0}},
    };
    for (const Case& c : cases) {
        const auto picture = offtide::DecodeIcon(AlphaIcon(3, c.pixels, c.clear), 3);
        ASSERT_TRUE(picture) << c.name;
        EXPECT_EQ(picture->pixels, c.want) << c.name;
    }
    const std::string good = AlphaIcon(3, cases[0].pixels, corners);
    EXPECT_FALSE(offtide::DecodeIcon(good.substr(0, good.size() - 1), 3)) << "mask cut short";
    EXPECT_FALSE(offtide::DecodeIcon(good.substr(0, 22 + 40 + 4 * 8), 3)) << "pixels cut short";
    // A BMP file of 32 bits is no picture of ours: only icons have alpha.
    std::string bmp = Bmp(3, 2, std::vector<std::uint32_t>(6));
    ASSERT_TRUE(offtide::DecodeBmp(bmp));
    EXPECT_FALSE(offtide::DecodeBmp(Patched(bmp, 28, 32, 2)));
}

TEST(BmpTest, RefusesABrokenIcon)
{
    const IconPicture picture{3, {0x000000, 0xFFFFFF}, {0, 1, 0,  1, 0, 1,  0, 1, 0},
                              std::vector<bool>(9, false)};
    const std::string good = Icon({picture});
    ASSERT_TRUE(offtide::DecodeIcon(good, 3));
    constexpr std::size_t kImage = 6 + 16;  // the one picture's header
    auto patched = [&](std::size_t at, std::uint32_t value, int bytes) { return Patched(good, at, value, bytes); };
    const std::vector<BadCase> cases{
        {"empty", ""},
        {"a cursor file", patched(2, 2, 2)},
        {"more entries than the directory holds", patched(4, 9, 2)},
        {"entry past the end", patched(6 + 12, std::uint32_t(good.size()) + 1, 4)},
        {"entry longer than the file", patched(6 + 8, std::uint32_t(good.size()), 4)},
        {"height without the mask", patched(kImage + 8, 3, 4)},
        {"height odd", patched(kImage + 8, 7, 4)},
        {"stored top-down", patched(kImage + 8, std::uint32_t(-6), 4)},
        {"wider than the directory says", patched(kImage + 4, 4, 4)},
        {"32 bits", patched(kImage + 14, 32, 2)},
        {"mask cut short", good.substr(0, good.size() - 1)},
        {"PNG inside", good.substr(0, kImage) + "\x89PNG\r\n\x1a\n" + good.substr(kImage + 8)},
    };
    for (const BadCase& c : cases)
        EXPECT_FALSE(offtide::DecodeIcon(c.data, 3)) << c.name;
    EXPECT_FALSE(offtide::DecodeIcon(good, 0));
    EXPECT_FALSE(offtide::DecodeIcon(good, -3));
}

// The window icons: clear corners, an opaque middle, the drawn colours.
TEST(BmpTest, ReadsTheProgramsOwnIcons)
{
    constexpr std::uint32_t kOpaque = 0xFF000000u;
    struct Case {
        const char* name;
        std::set<std::uint32_t> colours;
    };
    const std::vector<Case> cases{
        {"offtide.ico", {0, kOpaque | 0x000000, kOpaque | 0xFFFF00}},
        {"question.ico", {0, kOpaque | 0x000000, kOpaque | 0xFFFFFF, kOpaque | 0x0000FF}},
        {"info.ico", {0, kOpaque | 0x000000, kOpaque | 0xFFFFFF, kOpaque | 0x0000FF}},
    };
    for (const Case& c : cases) {
        const std::string data = ResourceFile(c.name);
        // Every size but 256, a PNG.
        for (int size : {16, 20, 24, 32, 40, 48, 64}) {
            const auto picture = offtide::DecodeIcon(data, size);
            ASSERT_TRUE(picture) << c.name << " " << size;
            EXPECT_EQ(picture->At(0, 0), 0u) << c.name << " " << size;
            EXPECT_EQ(picture->At(size - 1, size - 1), 0u) << c.name << " " << size;
            EXPECT_EQ(picture->At(size / 2, size / 2) & kOpaque, kOpaque) << c.name << " " << size;
            EXPECT_EQ(std::set<std::uint32_t>(picture->pixels.begin(), picture->pixels.end()), c.colours)
                << c.name << " " << size;
        }
    }
}

}  // namespace
