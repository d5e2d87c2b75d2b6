#include "bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void PutLe(std::string& out, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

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
    struct Case {
        const char* name;
        std::string data;
    };
    std::vector<Case> cases{
        {"empty", ""},
        {"no magic", "XX" + good.substr(2)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 54)},
    };
    auto patched = [&](std::size_t at, std::uint32_t value, int bytes) {
        std::string d = good;
        PutLe(d, at, value, bytes);
        return d;
    };
    cases.push_back({"32 bits", patched(28, 32, 2)});
    cases.push_back({"compressed", patched(30, 1, 4)});
    cases.push_back({"zero width", patched(18, 0, 4)});
    cases.push_back({"huge width", patched(18, 0x7FFFFFFF, 4)});
    cases.push_back({"most negative height", patched(22, 0x80000000u, 4)});
    cases.push_back({"offset past the end", patched(10, 0xFFFFFFF0u, 4)});
    cases.push_back({"offset inside the header", patched(10, 20, 4)});
    for (const Case& c : cases)
        EXPECT_FALSE(offtide::DecodeBmp(c.data)) << c.name;
}

TEST(BmpTest, ReadsTheProgramsOwnPictures)
{
    for (const char* name : {"background.bmp", "caption.bmp"}) {
        std::ifstream file(std::string(OFFTIDE_RES_DIR) + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const auto picture = offtide::DecodeBmp(bytes.str());
        ASSERT_TRUE(picture) << name;
        EXPECT_GT(picture->width, 0) << name;
    }
}

}  // namespace
