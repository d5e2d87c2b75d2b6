// The two LCD displays of the main window: what they show for the values they
// are given, and their pixels. Front ends only copy the pixels to the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace offtide {

// 0xAARRGGBB: red, green and blue in the layout of a 32-bit top-down
// Windows DIB, whose top byte GDI does not use. The LCD's colours are opaque
// (0xFF on top), which makes its pixels QImage::Format_RGB32 as they stand.
using Rgb = std::uint32_t;

inline constexpr Rgb kLcdGroundColour = 0xFF000000;
inline constexpr Rgb kDigitColour = 0xFF00FF00;
inline constexpr Rgb kUnlitSegmentColour = 0xFF008000;

struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row from the top

    Pixmap() = default;
    Pixmap(int w, int h, Rgb fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    Rgb At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    void Set(int x, int y, Rgb c) { pixels[std::size_t(y) * width + x] = c; }
};

// Hours and minutes as "HH:MM"; it changes only when told to. A value it
// cannot show is ignored and the field keeps what it showed before. Dashes
// ("--:--") stand for a time nobody knows yet: a wait for a program's end.
class ClockDisplay {
public:
    static constexpr int kWidth = 73;
    static constexpr int kHeight = 26;
    static constexpr int kMaxHours = 99;

    void SetHours(std::int32_t hours);
    void SetMinutes(std::int32_t minutes);
    int Hours() const { return hours_; }
    int Minutes() const { return minutes_; }
    void SetDashes(bool dashes) { dashes_ = dashes; }
    bool Dashes() const { return dashes_; }
    std::string Text() const;  // "01:30", "--:--"

private:
    int hours_ = 0;
    int minutes_ = 0;
    bool dashes_ = false;
};

// A two-digit number with leading zero: shows the magnitude, at most 99.
class SecondsDisplay {
public:
    static constexpr int kWidth = 25;
    static constexpr int kHeight = 17;

    void SetValue(std::int32_t value) { value_ = value; }
    std::int32_t Value() const { return value_; }
    int Shown() const;         // 0..99
    void SetDashes(bool dashes) { dashes_ = dashes; }
    bool Dashes() const { return dashes_; }
    std::string Text() const;  // "05", "--"

private:
    std::int32_t value_ = 0;
    bool dashes_ = false;
};

// Cell geometry, shared by the renderer and the tests that check it.
struct LcdCellSize {
    int width;
    int height;
    int stroke;  // segment thickness
};
inline constexpr LcdCellSize kLargeCell{13, 24, 2};
inline constexpr LcdCellSize kSmallCell{7, 13, 1};
inline constexpr int kColonWidth = 6;
inline constexpr int kCellSpacing = 2;

// Segments a..g as bits 0..6 for a digit 0..9, or for kDash.
inline constexpr int kDash = -1;
std::uint8_t SegmentsOf(int digit);

// The left edges of the cells of a row of cells centred in a control of the
// given width (offsets rounded down), and the row's top edge.
std::array<int, 5> ClockCellOrigins(int controlWidth);  // H, H, colon, M, M
std::array<int, 2> SecondsCellOrigins(int controlWidth);  // tens, units
int CellTop(int controlHeight, const LcdCellSize& cell);

// Draws a control at any size; the main window uses kWidth x kHeight.
Pixmap RenderClock(const ClockDisplay& clock, int width = ClockDisplay::kWidth, int height = ClockDisplay::kHeight);
Pixmap RenderSeconds(const SecondsDisplay& num, int width = SecondsDisplay::kWidth, int height = SecondsDisplay::kHeight);

}  // namespace offtide
