#include "scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using offtide::Pixmap;
using offtide::ScaleToDpi;
using offtide::WholePixelFactor;
namespace layout = offtide::layout;

TEST(ScaleTest, LengthsRoundToTheNearestPixel)
{
    struct Case {
        int length, dpi, expected;
    };
    for (const Case c : {Case{163, 96, 163}, Case{163, 192, 326}, Case{105, 192, 210},
                         Case{163, 144, 245},  // 244.5 rounds up
                         Case{13, 120, 16},    // 16.25
                         Case{-12, 144, -18}, Case{-1, 144, -2}, Case{0, 288, 0}})
        EXPECT_EQ(ScaleToDpi(c.length, c.dpi), c.expected) << c.length << " at " << c.dpi;
}

TEST(ScaleTest, BoxesScaleEveryEdgeAlike)
{
    constexpr layout::Box clock = ScaleToDpi(layout::kClockDisplay, 192);
    EXPECT_EQ(clock.x, 2 * layout::kClockDisplay.x);
    EXPECT_EQ(clock.y, 2 * layout::kClockDisplay.y);
    EXPECT_EQ(clock.width, 2 * layout::kClockDisplay.width);
    EXPECT_EQ(clock.height, 2 * layout::kClockDisplay.height);
    constexpr layout::Size main = ScaleToDpi(layout::kMainClient, 192);
    EXPECT_EQ(main.width, 326);
    EXPECT_EQ(main.height, 210);
}

// The background's nine pieces tile its scaled size; the frame's pieces are
// the frame at the whole factor, and at a whole-number scale every piece is
// its part of the picture at that scale.
TEST(ScaleTest, FramedPictureKeepsItsFrameWhole)
{
    constexpr layout::Size picture{151, 99};
    constexpr int frame = 4;
    for (const int dpi : {96, 120, 144, 192, 240, 288}) {
        SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
        const int factor = WholePixelFactor(dpi);
        const layout::Size scaled = ScaleToDpi(picture, dpi);
        const auto pieces = offtide::FramedPicturePieces(picture, frame, dpi);
        std::vector<int> covered(std::size_t(scaled.width) * scaled.height, 0);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& [from, to] = pieces[i];
            const bool frameColumn = i % 3 != 1, frameRow = i / 3 != 1;
            if (frameColumn) {
                EXPECT_EQ(from.width, frame) << i;
                EXPECT_EQ(to.width, frame * factor) << i;
            }
            if (frameRow) {
                EXPECT_EQ(from.height, frame) << i;
                EXPECT_EQ(to.height, frame * factor) << i;
            }
            if (dpi % 96 == 0) {
                EXPECT_EQ(to.x, from.x * factor) << i;
                EXPECT_EQ(to.width, from.width * factor) << i;
                EXPECT_EQ(to.height, from.height * factor) << i;
            }
            for (int y = to.y; y < to.y + to.height; ++y)
                for (int x = to.x; x < to.x + to.width; ++x)
                    ++covered[std::size_t(y) * scaled.width + x];
        }
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ptrdiff_t(covered.size()))
            << "every pixel once";
    }
    // A picture smaller than its frame: the frame halves it, nothing is negative.
    for (const auto& [from, to] : offtide::FramedPicturePieces({5, 3}, frame, 144)) {
        EXPECT_GE(from.width, 0);
        EXPECT_GE(to.width, 0);
        EXPECT_GE(to.height, 0);
    }
}

TEST(ScaleTest, WholePixelFactorRoundsDown)
{
    struct Case {
        int dpi;
        double ratio;
        int expected;
    };
    for (const Case c : {Case{96, 1.0, 1}, Case{120, 1.25, 1}, Case{144, 1.5, 1}, Case{191, 1.99, 1},
                         Case{192, 2.0, 2}, Case{240, 2.5, 2}, Case{288, 3.0, 3}, Case{48, 0.5, 1},
                         Case{0, 0.0, 1}}) {
        EXPECT_EQ(WholePixelFactor(c.dpi), c.expected) << c.dpi;
        EXPECT_EQ(WholePixelFactor(c.ratio), c.expected) << c.ratio;
    }
}

Pixmap Checker(int w, int h)
{
    Pixmap p(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.Set(x, y, offtide::Rgb(0x010000 * x + y + 1));
    return p;
}

// Each source pixel becomes a factor x factor square, the picture centred
// (the odd pixel of a leftover goes right and below), the rest LCD ground.
TEST(ScaleTest, IntoBoxMakesWholeSquaresCentred)
{
    struct Case {
        int factor, width, height, left, top;
    };
    const Pixmap source = Checker(3, 2);
    for (const Case c : {Case{1, 3, 2, 0, 0}, Case{2, 6, 4, 0, 0}, Case{2, 9, 5, 1, 0},
                         Case{1, 5, 3, 1, 0}, Case{3, 9, 6, 0, 0}, Case{2, 4, 4, -1, 0}}) {
        const Pixmap out = offtide::ScaleIntoBox(source, c.factor, c.width, c.height);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int sx = x - c.left, sy = y - c.top;
                const bool inside = sx >= 0 && sy >= 0 && sx < 3 * c.factor && sy < 2 * c.factor;
                const offtide::Rgb expected =
                    inside ? source.At(sx / c.factor, sy / c.factor) : offtide::kLcdGroundColour;
                ASSERT_EQ(out.At(x, y), expected)
                    << "factor " << c.factor << " box " << c.width << "x" << c.height << " at " << x
                    << "," << y;
            }
    }
}

}  // namespace
