// Where the windows' controls sit, in client pixels, with their colours and
// fonts: written once here, placed from here by both front ends and checked
// against here by the tests.
#pragma once

#include "lcd.h"
#include "power.h"
#include "table_check.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace offtide::layout {

struct Box {
    int x, y, width, height;
};
// A box in a table (the radio buttons') is written when it has a size.
constexpr bool Filled(const Box& box)
{
    return box.width > 0 && box.height > 0;
}
struct Point {
    int x, y;
};
struct Size {
    int width, height;
};

// Every window's font: "宋体" (the captions' face) at 12 pixels.
inline constexpr int kFontPixels = 12;

// Main window.
inline constexpr Size kMainClient{163, 105};
inline constexpr Rgb kBackgroundColour = 0xC0C0C0;
// The background picture's frame (its bevel and grey band) round its black
// field: pixels on each side.
inline constexpr int kBackgroundFrame = 4;
inline constexpr int kTickIntervalMs = 1000;
inline constexpr Box kSecondsDisplay{104, 56, SecondsDisplay::kWidth, SecondsDisplay::kHeight};
inline constexpr Box kClockDisplay{24, 48, ClockDisplay::kWidth, ClockDisplay::kHeight};
inline constexpr Box kTimeLeftLabel{27, 24, 80, 15};
inline constexpr Rgb kTimeLeftTextColour = 0xFFFF00;
inline constexpr Rgb kTimeLeftGroundColour = 0x000000;  // black
inline constexpr std::string_view kTimeLeftFace = "Fixedsys";
inline constexpr int kTimeLeftFontPixels = 11;

// Set-time dialog. The labels and fields inside the "什么时候" frame are given in the
// frame's coordinates. The labels reach to just before their field: at 12
// pixels "    分:" is wider than a 34-pixel label.
// The dialog's client size and the "做什么" frame (kWhatFrame) follow the
// radio buttons, below.
inline constexpr Box kSetTimeOk{16, 112, 41, 25};
inline constexpr Box kSetTimeCancel{72, 112, 49, 25};
inline constexpr Box kWhenFrame{8, 8, 113, 89};
inline constexpr Box kHoursLabel{22, 24, 40, 13};
inline constexpr Box kMinutesLabel{13, 56, 49, 13};
inline constexpr Box kHoursEdit{64, 24, 33, 21};
inline constexpr Box kMinutesEdit{64, 56, 33, 21};
// A radio button's caption longer than its width here (another
// language's) widens the button up to this far from the frame's right edge.
inline constexpr int kWhatFrameInset = 6;

// The radio buttons, one per action in PowerAction order; their captions
// are the action table's (actions.h).
struct RadioPlace {
    PowerAction action;
    Box box;
};
inline constexpr std::array<RadioPlace, kPowerActionCount> kActionRadios{{
    {PowerAction::Shutdown, {152, 32, 73, 17}},
    {PowerAction::Reboot, {152, 56, 73, 17}},
    {PowerAction::PowerOff, {152, 80, 73, 17}},
    {PowerAction::Logoff, {152, 104, 73, 17}},
    {PowerAction::Sleep, {152, 128, 73, 17}},
    {PowerAction::Hibernate, {152, 152, 73, 17}},
}};
static_assert(CompleteTable(kActionRadios, &RadioPlace::action, &RadioPlace::box),
              "one radio button per PowerAction, in its order");

constexpr const Box& ActionRadio(PowerAction action)
{
    return kActionRadios[static_cast<std::size_t>(action)].box;
}

// The dialog grows with the radio buttons: the "做什么" frame ends this far
// below the last one, the dialog this far below the frame.
inline constexpr int kWhatFrameBelowRadios = 16;
inline constexpr int kSetTimeBelowFrames = 9;

constexpr Box WhatFrameAround(const Box& lastRadio)
{
    constexpr int kTop = 8;
    return {136, kTop, 105, lastRadio.y + lastRadio.height + kWhatFrameBelowRadios - kTop};
}
inline constexpr Box kWhatFrame = WhatFrameAround(kActionRadios.back().box);
inline constexpr Size kSetTimeClient{249, kWhatFrame.y + kWhatFrame.height + kSetTimeBelowFrames};

// box, widened to take neededWidth where it is narrower, but never past
// the right edge of within less inset. A box that fits stays as it is, so
// the table's own language keeps its pixels.
constexpr Box Grown(Box box, int neededWidth, const Box& within, int inset)
{
    if (neededWidth <= box.width)
        return box;
    const int room = within.x + within.width - inset - box.x;
    box.width = neededWidth < room ? neededWidth : (room > box.width ? room : box.width);
    return box;
}

// About box. Labels take the size of their text.
inline constexpr Size kAboutClient{270, 173};
inline constexpr Box kAboutIcon{8, 16, 33, 33};
inline constexpr int kAboutIconSize = 32;
inline constexpr Point kVersionLine{56, 16};
inline constexpr Point kCopyrightLine{56, 40};
inline constexpr Point kWebCaption{20, 128};
inline constexpr Point kWebLine{56, 128};
inline constexpr Point kMailCaption{16, 144};
inline constexpr Point kMailLine{56, 144};
inline constexpr Box kAboutOk{167, 130, 61, 25};

}  // namespace offtide::layout
