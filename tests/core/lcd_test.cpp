#include "lcd.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using offtide::kLcdGroundColour;
using offtide::kUnlitSegmentColour;
using offtide::kDigitColour;
using offtide::LcdCellSize;
using offtide::Pixmap;

TEST(ClockDisplayTest, IgnoresValuesItCannotShow)
{
    offtide::ClockDisplay clock;
    EXPECT_EQ(clock.Text(), "00:00");
    clock.SetHours(7);
    clock.SetMinutes(5);
    EXPECT_EQ(clock.Text(), "07:05");
    clock.SetHours(99);
    EXPECT_EQ(clock.Text(), "99:05");
    for (std::int32_t bad : {-1, 100, std::numeric_limits<std::int32_t>::min()})
        clock.SetHours(bad);
    for (std::int32_t bad : {-1, 60, std::numeric_limits<std::int32_t>::max()})
        clock.SetMinutes(bad);
    EXPECT_EQ(clock.Text(), "99:05");
}

TEST(SecondsDisplayTest, ShowsMagnitudeUpTo99WithLeadingZero)
{
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {0, "00"}, {5, "05"}, {59, "59"}, {99, "99"}, {100, "99"}, {-7, "07"},
        {std::numeric_limits<std::int32_t>::min(), "99"}};
    for (const auto& [value, text] : cases) {
        offtide::SecondsDisplay num;
        num.SetValue(value);
        EXPECT_EQ(num.Text(), text) << value;
    }
}

TEST(LcdLayoutTest, CellsAreCentredWithOffsetsRoundedDown)
{
    EXPECT_EQ(offtide::ClockCellOrigins(73), (std::array<int, 5>{3, 18, 33, 41, 56}));
    EXPECT_EQ(offtide::CellTop(26, offtide::kLargeCell), 1);
    EXPECT_EQ(offtide::SecondsCellOrigins(25), (std::array<int, 2>{4, 13}));
    EXPECT_EQ(offtide::CellTop(17, offtide::kSmallCell), 2);
}

// Reads a digit cell back the way a person looks at it: a segment counts as
// lit when its centre pixel is lime. Returns the lit segments as letters.
std::string LitSegments(const Pixmap& p, int ox, int oy, const LcdCellSize& c)
{
    const int t = c.stroke;
    const int mid = (c.height - t) / 2;
    const int cx = c.width / 2;
    const int upper = (t + mid) / 2;
    const int lower = (mid + t + c.height - t) / 2;
    const struct { char name; int x, y; } probes[] = {
        {'a', cx, 0}, {'b', c.width - 1, upper}, {'c', c.width - 1, lower}, {'d', cx, c.height - 1},
        {'e', 0, lower}, {'f', 0, upper}, {'g', cx, mid}};
    std::string lit;
    for (const auto& s : probes)
        if (p.At(ox + s.x, oy + s.y) == kDigitColour)
            lit += s.name;
    return lit;
}

// The usual seven-segment shapes, spelled out independently of the renderer.
const char* const kShapes[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                 "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};

TEST(LcdRenderTest, ClockDigitsReadBackAsTheTimeShown)
{
    for (int h = 0; h < 10; ++h) {
        offtide::ClockDisplay clock;
        clock.SetHours(h * 11);  // 00, 11, ... 99
        clock.SetMinutes((9 - h) * 6 + h % 6);
        const Pixmap p = offtide::RenderClock(clock);
        ASSERT_EQ(p.width, 73);
        ASSERT_EQ(p.height, 26);
        const std::string text = clock.Text();
        const int xs[] = {3, 18, 41, 56};
        const char digits[] = {text[0], text[1], text[3], text[4]};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(LitSegments(p, xs[i], 1, offtide::kLargeCell), kShapes[digits[i] - '0'])
                << text << " cell " << i;
    }
}

TEST(LcdRenderTest, NumberDigitsReadBack)
{
    for (int v : {0, 7, 42, 59, 88}) {
        offtide::SecondsDisplay num;
        num.SetValue(v);
        const Pixmap p = offtide::RenderSeconds(num);
        ASSERT_EQ(p.width, 25);
        ASSERT_EQ(p.height, 17);
        EXPECT_EQ(LitSegments(p, 4, 2, offtide::kSmallCell), kShapes[v / 10]) << v;
        EXPECT_EQ(LitSegments(p, 13, 2, offtide::kSmallCell), kShapes[v % 10]) << v;
    }
}

TEST(LcdRenderTest, UnlitSegmentsAreADottedGhostOnBlack)
{
    offtide::ClockDisplay clock;  // 00:00: every middle segment is unlit
    const Pixmap p = offtide::RenderClock(clock);
    // The middle bar of the first cell: x 5..13, y 12..13 in control pixels.
    int ghost = 0, black = 0;
    for (int y = 12; y <= 13; ++y) {
        for (int x = 5; x <= 13; ++x) {
            const auto c = p.At(x, y);
            ASSERT_TRUE(c == kUnlitSegmentColour || c == kLcdGroundColour) << x << ',' << y;
            (c == kUnlitSegmentColour ? ghost : black)++;
            // Dots alternate, so no two neighbours along the bar are both green.
            if (x > 5) {
                EXPECT_FALSE(c == kUnlitSegmentColour && p.At(x - 1, y) == kUnlitSegmentColour);
            }
        }
    }
    EXPECT_GT(ghost, 0);
    EXPECT_GT(black, 0);
}

// A control of any size, smaller than its row of digits too: the digits are
// cut at its edges, never drawn past them, and the ghost's dots keep to the
// control's even squares wherever a segment is cut.
TEST(LcdRenderTest, AnySizeIsCutAtItsEdges)
{
    offtide::ClockDisplay clock;
    clock.SetHours(10);
    clock.SetMinutes(7);
    offtide::SecondsDisplay seconds;
    seconds.SetValue(41);
    const struct {
        int width, height;
    } sizes[] = {{0, 0}, {1, 1}, {5, 30}, {80, 10}, {20, 20}, {73, 26}, {25, 17}, {120, 40}};
    for (const auto& size : sizes) {
        for (const Pixmap& p : {offtide::RenderClock(clock, size.width, size.height),
                                offtide::RenderSeconds(seconds, size.width, size.height)}) {
            ASSERT_EQ(p.width, size.width);
            ASSERT_EQ(p.height, size.height);
            ASSERT_EQ(p.pixels.size(), std::size_t(size.width) * size.height);
            int lit = 0;
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    const auto c = p.At(x, y);
                    ASSERT_TRUE(c == kDigitColour || c == kUnlitSegmentColour || c == kLcdGroundColour)
                        << size.width << 'x' << size.height << " at " << x << ',' << y;
                    EXPECT_FALSE(c == kUnlitSegmentColour && (x + y) % 2 != 0)
                        << size.width << 'x' << size.height << " at " << x << ',' << y;
                    lit += c == kDigitColour;
                }
            }
            if (size.width >= 20 && size.height >= 20) {
                EXPECT_GT(lit, 0) << size.width << 'x' << size.height;
            }
        }
    }
}

TEST(LcdRenderTest, ColonIsTwoLitDotsAndGapsStayBlack)
{
    const Pixmap p = offtide::RenderClock(offtide::ClockDisplay{});
    int lit = 0;
    for (int y = 1; y < 25; ++y)
        for (int x = 33; x < 39; ++x)
            lit += p.At(x, y) == kDigitColour;
    EXPECT_EQ(lit, 8);  // two 2x2 dots
    EXPECT_EQ(p.At(35, 1 + 7), kDigitColour);
    EXPECT_EQ(p.At(35, 1 + 15), kDigitColour);
    EXPECT_EQ(p.At(35, 1 + 11), kLcdGroundColour);
    // Margins and the 2-pixel gaps between cells are plain ground.
    for (int x : {0, 1, 2, 16, 17, 31, 32, 39, 40, 54, 55, 69, 70, 71, 72})
        for (int y = 0; y < 26; ++y)
            EXPECT_EQ(p.At(x, y), kLcdGroundColour) << x << ',' << y;
    for (int x = 0; x < 73; ++x) {
        EXPECT_EQ(p.At(x, 0), kLcdGroundColour);
        EXPECT_EQ(p.At(x, 25), kLcdGroundColour);
    }
}

}  // namespace

// A wait for a program: every cell a dash (the middle segment), the
// colon as always.
TEST(LcdRenderTest, DashesAreTheMiddleSegmentOfEveryCell)
{
    offtide::ClockDisplay clock;
    clock.SetHours(12);
    clock.SetMinutes(34);
    clock.SetDashes(true);
    offtide::SecondsDisplay num;
    num.SetValue(56);
    num.SetDashes(true);
    EXPECT_EQ(clock.Text(), "--:--");
    EXPECT_EQ(num.Text(), "--");
    const Pixmap p = offtide::RenderClock(clock);
    for (int x : {3, 18, 41, 56})
        EXPECT_EQ(LitSegments(p, x, 1, offtide::kLargeCell), "g") << x;
    const Pixmap s = offtide::RenderSeconds(num);
    EXPECT_EQ(LitSegments(s, 4, 2, offtide::kSmallCell), "g");
    EXPECT_EQ(LitSegments(s, 13, 2, offtide::kSmallCell), "g");
    // Dashes off: the digits it held come back.
    clock.SetDashes(false);
    EXPECT_EQ(clock.Text(), "12:34");
}
