/*
 * Holds the values of a clock and a seconds display and turns them into text or into pixels. The
 * setters and Shown limit the numbers to two digits, and the renderers split those into tens and
 * units. Rendering starts from a ground-coloured Pixmap: RowOrigins and CellTop place the cells,
 * SegmentsOf picks the lit segments, and FillRect paints each one clipped to the pixmap. Nothing
 * is cached, so each render call draws the whole control from the display's current state.
 */
#include "lcd.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace offtide {

namespace {

// Both displays keep every value in 0..99. Written out by hand: printf would
// bring a whole formatting library into the Windows program for two digits.
std::string TwoDigits(int value)
{
    // The braces build a string of exactly two characters: 7 gives "07". A value outside 0..99
    // would yield a character that is no digit.
    return {char('0' + value / 10), char('0' + value % 10)};
}

}  // namespace

void ClockDisplay::SetHours(std::int32_t hours)
{
    // This check keeps Hours() / 10 a single digit, which both Text and RenderClock count on.
    if (hours >= 0 && hours <= kMaxHours)
        hours_ = hours;
}

void ClockDisplay::SetMinutes(std::int32_t minutes)
{
    if (minutes >= 0 && minutes <= 59)
        minutes_ = minutes;
}

std::string ClockDisplay::Text() const
{
    // Dashes only hide the numbers: hours_ and minutes_ stay, and show again once dashes are off.
    if (dashes_)
        return "--:--";
    return TwoDigits(hours_) + ':' + TwoDigits(minutes_);
}

// The stored value is left alone, so Value() still returns it: -5 shows as 5, 250 as 99.
int SecondsDisplay::Shown() const
{
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value_));
    return magnitude > 99 ? 99 : static_cast<int>(magnitude);
}

std::string SecondsDisplay::Text() const
{
    if (dashes_)
        return "--";
    return TwoDigits(Shown());
}

std::uint8_t SegmentsOf(int digit)
{
    // Bits: a=0 (top), b=1 (top right), c=2 (bottom right), d=3 (bottom),
    // e=4 (bottom left), f=5 (top left), g=6 (middle).
    static constexpr std::array<std::uint8_t, 10> kDigits{
        0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // Bit 6 alone, the middle segment. Any other value outside 0..9 lights nothing.
    if (digit == kDash)
        return 0x40;
    return (digit >= 0 && digit <= 9) ? kDigits[std::size_t(digit)] : 0;
}

namespace {

// With the clock's widths 13, 13, 6, 13, 13 and four gaps of 2 the total is 66, so a 73-pixel
// control gets the origins 3, 18, 33, 41 and 56. A control narrower than the row can give negative
// origins, which Clipped copes with.
template <std::size_t N>
std::array<int, N> RowOrigins(int controlWidth, const std::array<int, N>& widths)
{
    int total = kCellSpacing * int(N - 1);
    for (int w : widths)
        total += w;
    std::array<int, N> origins{};
    int x = (controlWidth - total) / 2;
    for (std::size_t i = 0; i < N; ++i) {
        origins[i] = x;
        x += widths[i] + kCellSpacing;
    }
    return origins;
}

struct Rect {
    int x0, y0, x1, y1;  // half-open
};

// Segment rectangles within a cell, in the bit order of SegmentsOf.
std::array<Rect, 7> SegmentRects(const LcdCellSize& c)
{
    // The rectangles never overlap, so a ghost segment cannot dot over a lit one. In the large
    // cell (13 by 24, stroke 2) the middle bar covers rows 11 and 12, the upper sides rows 2 to 10
    // and the lower sides rows 13 to 21; the corners belong to no segment.
    const int t = c.stroke;
    const int midTop = (c.height - t) / 2;
    const Rect top{t, 0, c.width - t, t};
    const Rect middle{t, midTop, c.width - t, midTop + t};
    const Rect bottom{t, c.height - t, c.width - t, c.height};
    const Rect upperLeft{0, t, t, midTop};
    const Rect upperRight{c.width - t, t, c.width, midTop};
    const Rect lowerLeft{0, midTop + t, t, c.height - t};
    const Rect lowerRight{c.width - t, midTop + t, c.width, c.height - t};
    return {top, upperRight, lowerRight, bottom, lowerLeft, upperLeft, middle};
}

enum class Ink { kGround, kLit, kGhost };

// r moved by (ox, oy), in the pixmap's pixels: clipped once, not at each
// pixel, since this runs every second.
Rect Clipped(const Pixmap& p, int ox, int oy, const Rect& r)
{
    return {std::max(ox + r.x0, 0), std::max(oy + r.y0, 0), std::min(ox + r.x1, p.width), std::min(oy + r.y1, p.height)};
}

bool IsEmpty(const Rect& r)
{
    // Clipping a rectangle that lies wholly outside the pixmap can leave its edges reversed, hence
    // >= and not ==.
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

Rgb* RowAt(Pixmap& p, int y)
{
    return p.pixels.data() + std::size_t(y) * std::size_t(p.width);
}

void FillRect(Pixmap& p, int ox, int oy, const Rect& r, Ink ink)
{
    const Rect c = Clipped(p, ox, oy, r);
    // Needed before std::fill, which must not get a start beyond its end.
    if (IsEmpty(c))
        return;
    for (int y = c.y0; y < c.y1; ++y) {
        // The ghost's parity is taken from pixmap coordinates, so the dots line up across segments
        // and cells: from x0 = 3 on row 2 the first dot is at x = 4. The pixels between keep what
        // they had, here the ground.
        Rgb* row = RowAt(p, y);
        if (ink != Ink::kGhost) {
            std::fill(row + c.x0, row + c.x1, ink == Ink::kLit ? kDigitColour : kLcdGroundColour);
            continue;
        }
        // The dotted ghost of an unlit segment: the pixels where x + y is even.
        for (int x = c.x0 + ((c.x0 + y) & 1); x < c.x1; x += 2)
            row[x] = kUnlitSegmentColour;
    }
}

void DrawDigit(Pixmap& p, int ox, int oy, const LcdCellSize& cell, int digit)
{
    const std::uint8_t on = SegmentsOf(digit);
    const auto rects = SegmentRects(cell);
    for (int s = 0; s < 7; ++s)
        FillRect(p, ox, oy, rects[std::size_t(s)], (on >> s) & 1 ? Ink::kLit : Ink::kGhost);
}

void DrawColon(Pixmap& p, int ox, int oy)
{
    // In the large cell this puts two 2 by 2 dots at x = 2, with their tops at rows 7 and 15.
    const int t = kLargeCell.stroke;
    const int x = (kColonWidth - t) / 2;
    const int upper = kLargeCell.height / 3 - t / 2;
    const int lower = kLargeCell.height * 2 / 3 - t / 2;
    FillRect(p, ox, oy, {x, upper, x + t, upper + t}, Ink::kLit);
    FillRect(p, ox, oy, {x, lower, x + t, lower + t}, Ink::kLit);
}

}  // namespace

std::array<int, 5> ClockCellOrigins(int controlWidth)
{
    const int d = kLargeCell.width;
    return RowOrigins<5>(controlWidth, {d, d, kColonWidth, d, d});
}

std::array<int, 2> SecondsCellOrigins(int controlWidth)
{
    return RowOrigins<2>(controlWidth, {kSmallCell.width, kSmallCell.width});
}

int CellTop(int controlHeight, const LcdCellSize& cell)
{
    return (controlHeight - cell.height) / 2;
}

Pixmap RenderClock(const ClockDisplay& clock, int width, int height)
{
    Pixmap p(width, height, kLcdGroundColour);
    const auto xs = ClockCellOrigins(width);
    const int y = CellTop(height, kLargeCell);
    const bool dashes = clock.Dashes();
    DrawDigit(p, xs[0], y, kLargeCell, dashes ? kDash : clock.Hours() / 10);
    DrawDigit(p, xs[1], y, kLargeCell, dashes ? kDash : clock.Hours() % 10);
    // Drawn lit in either case, as Text keeps the ':' between dashes.
    DrawColon(p, xs[2], y);
    DrawDigit(p, xs[3], y, kLargeCell, dashes ? kDash : clock.Minutes() / 10);
    DrawDigit(p, xs[4], y, kLargeCell, dashes ? kDash : clock.Minutes() % 10);
    return p;
}

Pixmap RenderSeconds(const SecondsDisplay& num, int width, int height)
{
    Pixmap p(width, height, kLcdGroundColour);
    const auto xs = SecondsCellOrigins(width);
    const int y = CellTop(height, kSmallCell);
    const bool dashes = num.Dashes();
    // Shown() and not Value(): a negative or larger number would give digits SegmentsOf leaves
    // blank.
    DrawDigit(p, xs[0], y, kSmallCell, dashes ? kDash : num.Shown() / 10);
    DrawDigit(p, xs[1], y, kSmallCell, dashes ? kDash : num.Shown() % 10);
    return p;
}

}  // namespace offtide
