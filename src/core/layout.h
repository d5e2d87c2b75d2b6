// Where the windows' controls sit, in client pixels, with their colours and
// fonts: written once here, placed from here by both front ends and checked
// against here by the tests.
#pragma once

#include "lcd.h"
#include "power.h"

#include <array>
#include <string_view>

namespace offtide::layout {

struct Box {
    int x, y, width, height;
};
struct Point {
    int x, y;
};
struct Size {
    int width, height;
};

// Every window's font: "宋体" (the captions' face) at 12 pixels.
inline constexpr int kFontPixels = 12;

// Main window.
inline constexpr Size kForm1Client{163, 105};
inline constexpr Rgb kForm1Colour = 0xC0C0C0;  // clSilver
inline constexpr int kTimer1IntervalMs = 1000;
inline constexpr Box kForm1VrNum1{104, 56, VrNum::kWidth, VrNum::kHeight};
inline constexpr Box kForm1VrClock1{24, 48, VrClock::kWidth, VrClock::kHeight};
inline constexpr Box kForm1Label1{27, 24, 80, 15};
inline constexpr Rgb kLabel1Text = 0xFFFF00;    // clYellow
inline constexpr Rgb kLabel1Ground = 0x000000;  // black
inline constexpr std::string_view kLabel1Face = "Fixedsys";
inline constexpr int kLabel1FontPixels = 11;

// Set-time dialog. The labels and fields inside GroupBox1 are given in the
// frame's coordinates. The labels reach to just before their field: at 12
// pixels "    分:" is wider than a 34-pixel label.
inline constexpr Size kForm2Client{249, 146};
inline constexpr Box kForm2Button1{16, 112, 41, 25};
inline constexpr Box kForm2Button2{72, 112, 49, 25};
inline constexpr Box kForm2GroupBox1{8, 8, 113, 89};
inline constexpr Box kForm2Label1{22, 24, 40, 13};
inline constexpr Box kForm2Label2{13, 56, 49, 13};
inline constexpr Box kForm2Edit1{64, 24, 33, 21};
inline constexpr Box kForm2Edit2{64, 56, 33, 21};
inline constexpr Box kForm2RadioGroup1{136, 8, 105, 129};
// In PowerAction order.
inline constexpr std::array<Box, kPowerActionCount> kForm2RadioButtons{{
    {152, 32, 73, 17}, {152, 56, 73, 17}, {152, 80, 73, 17}, {152, 104, 73, 17}}};

// About box. Labels take the size of their text.
inline constexpr Size kForm3Client{270, 173};
inline constexpr Box kForm3Image1{8, 16, 33, 33};
inline constexpr int kForm3IconSize = 32;
inline constexpr Point kForm3Label1{56, 16};
inline constexpr Point kForm3Label3{56, 40};
inline constexpr Point kForm3Label5{20, 128};
inline constexpr Point kForm3Label7{56, 128};
inline constexpr Point kForm3Label6{16, 144};
inline constexpr Point kForm3Label8{56, 144};
inline constexpr Box kForm3Button1{167, 130, 61, 25};

}  // namespace offtide::layout
