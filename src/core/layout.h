// Where the windows' controls sit, in client pixels, with their colours and
// fonts: written once here, placed from here by both front ends and checked
// against here by the tests.
#pragma once

#include "lcd.h"
#include "power.h"
#include "table_check.h"
#include "triggers.h"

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
constexpr int Bottom(const Box& box)
{
    return box.y + box.height;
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

// Set-time dialog. The "什么时候" frame has a row for each way to say when,
// each with its radio button: after a time (the hours and minutes fields
// below it), or one of the waits with its field. Its radio buttons, labels
// and fields are given in the frame's coordinates. The labels reach to just
// before their field: at 12 pixels "    分:" is wider than a 34-pixel label.
// The frames, the buttons below the "什么时候" frame and the dialog's client
// size follow the rows, below.
inline constexpr Box kTimeRadio{8, 20, 145, 17};
inline constexpr Box kHoursLabel{22, 40, 40, 13};
inline constexpr Box kMinutesLabel{13, 64, 49, 13};
inline constexpr Box kHoursEdit{64, 40, 33, 21};
inline constexpr Box kMinutesEdit{64, 64, 33, 21};
// A label's caption longer than its width here (another language's, in
// another face) widens it to the left, its right edge kept, up to this
// far from the frame's left edge.
inline constexpr int kWhenFrameInset = 4;

// box, widened leftwards to take neededWidth where it is narrower, never
// past inset from the left edge of the frame it is placed in. A box that
// fits stays as it is, so the table's own language keeps its pixels.
constexpr Box GrownLeft(Box box, int neededWidth, int inset)
{
    if (neededWidth <= box.width || box.x <= inset)
        return box;
    const int right = box.x + box.width;
    box.x = right - neededWidth > inset ? right - neededWidth : inset;
    box.width = right - box.x;
    return box;
}

// The waits' rows, in TriggerKind order: the program's name in a list
// below its button, the minutes next to theirs, the unit after them.
struct WaitPlace {
    TriggerKind kind;
    Box radio;
    Box field;
};
inline constexpr std::array<WaitPlace, 3> kWaitRows{{
    {TriggerKind::After, {8, 92, 145, 17}, {22, 112, 131, 21}},
    {TriggerKind::Quiet, {8, 142, 70, 17}, {88, 140, 33, 21}},
    {TriggerKind::Away, {8, 170, 70, 17}, {88, 168, 33, 21}},
}};
static_assert(CompleteTable(kWaitRows, &WaitPlace::kind, &WaitPlace::radio, &WaitPlace::field),
              "one row per TriggerKind, in its order");

constexpr const WaitPlace& WaitRow(TriggerKind kind)
{
    return kWaitRows[static_cast<std::size_t>(kind)];
}

// The unit after a minutes field, its text level with the field's.
constexpr Box UnitAfter(const Box& field)
{
    return {field.x + field.width + 3, field.y + 4, 29, 13};
}

// A row's radio button, widened for a longer caption (another
// language's, neededWidth) up to its field beside it, or where its field
// is below it up to kRadioInset from the frame's right edge.
inline constexpr int kRadioInset = 6;
constexpr Box WhenRadio(const Box& radio, const Box& field, int frameWidth, int neededWidth)
{
    const bool beside = field.y < Bottom(radio);
    const Box room{0, 0, beside ? field.x - 2 : frameWidth - kRadioInset, 0};
    return Grown(radio, neededWidth, room, 0);
}

// The "什么时候" frame ends this far below its last field, and the buttons
// this far below the frame, their right edge on the frame's.
inline constexpr int kWhenFrameBelowFields = 12;
inline constexpr int kButtonsBelowWhenFrame = 15;
constexpr Box WhenFrameAround(const Box& lastField)
{
    return {8, 8, 161, lastField.y + lastField.height + kWhenFrameBelowFields};
}
inline constexpr Box kWhenFrame = WhenFrameAround(kWaitRows.back().field);
inline constexpr Box kSetTimeCancel{kWhenFrame.x + kWhenFrame.width - 49,
                                    kWhenFrame.y + kWhenFrame.height + kButtonsBelowWhenFrame, 49, 25};
inline constexpr Box kSetTimeOk{kSetTimeCancel.x - 15 - 41, kSetTimeCancel.y, 41, 25};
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
    {PowerAction::Shutdown, {200, 32, 73, 17}},
    {PowerAction::Reboot, {200, 56, 73, 17}},
    {PowerAction::PowerOff, {200, 80, 73, 17}},
    {PowerAction::Logoff, {200, 104, 73, 17}},
    {PowerAction::Sleep, {200, 128, 73, 17}},
    {PowerAction::Hibernate, {200, 152, 73, 17}},
}};
static_assert(CompleteTable(kActionRadios, &RadioPlace::action, &RadioPlace::box),
              "one radio button per PowerAction, in its order");

constexpr const Box& ActionRadio(PowerAction action)
{
    return kActionRadios[static_cast<std::size_t>(action)].box;
}

// The "做什么" frame ends this far below the last radio button, and at
// least as low as the "什么时候" frame beside it; the dialog ends this far
// below the lower of the frames and the buttons.
inline constexpr int kWhatFrameBelowRadios = 16;
inline constexpr int kSetTimeBelowFrames = 9;

constexpr Box WhatFrameAround(const Box& lastRadio)
{
    constexpr int kTop = 8;
    const int bottom = lastRadio.y + lastRadio.height + kWhatFrameBelowRadios;
    const int beside = kWhenFrame.y + kWhenFrame.height;
    return {kWhenFrame.x + kWhenFrame.width + 15, kTop, 105, (bottom > beside ? bottom : beside) - kTop};
}
inline constexpr Box kWhatFrame = WhatFrameAround(kActionRadios.back().box);
inline constexpr Size kSetTimeClient{
    kWhatFrame.x + kWhatFrame.width + 8,
    (Bottom(kWhatFrame) > Bottom(kSetTimeOk) ? Bottom(kWhatFrame) : Bottom(kSetTimeOk)) + kSetTimeBelowFrames};
static_assert(kActionRadios.front().box.x == kWhatFrame.x + 16, "the radio buttons sit 16 into their frame");

// The "做什么" frame, widened where its widest radio button (another
// language's, in another face) needs more than the table's room; the
// dialog widens with it (SetTimeClientBeside).
constexpr Box WhatFrameFor(int widestRadio)
{
    Box frame = kWhatFrame;
    const int needed = kActionRadios.front().box.x - kWhatFrame.x + widestRadio + kWhatFrameInset;
    if (needed > frame.width)
        frame.width = needed;
    return frame;
}
constexpr Size SetTimeClientBeside(const Box& whatFrame)
{
    return {kSetTimeClient.width + whatFrame.width - kWhatFrame.width, kSetTimeClient.height};
}

// About box. Labels take the size of their text.
inline constexpr Size kAboutClient{270, 173};
inline constexpr Box kAboutIcon{8, 16, 33, 33};
inline constexpr int kAboutIconSize = 32;
inline constexpr Point kVersionLine{56, 16};
inline constexpr Point kCopyrightLine{56, 40};
inline constexpr Point kLicenceLine{56, 80};
inline constexpr Point kWebCaption{20, 128};
inline constexpr Point kWebLine{56, 128};
inline constexpr Point kMailCaption{16, 144};
inline constexpr Point kMailLine{56, 144};
inline constexpr Box kAboutOk{167, 130, 61, 25};
// A caption wider than the room before its line (another language's, in
// another face) moves left, up to this far from the box's left edge.
inline constexpr int kAboutInset = 4;
// "Web :" and "e-mail :" keep this gap before their addresses.
inline constexpr int kAboutCaptionGap = 4;

// Where a caption of textWidth goes: at its point, or moved left to end a
// gap before its line begins. A front end drawing at another scale gives
// the gap and the inset at that scale.
constexpr Point CaptionBefore(Point caption, Point line, int textWidth, int gap = kAboutCaptionGap,
                              int inset = kAboutInset)
{
    const Box box = GrownLeft({caption.x, caption.y, line.x - gap - caption.x, 1}, textWidth, inset);
    return {box.x, caption.y};
}
// The OK button, moved right where the lines beside it, ending at
// linesRight (the first pixel after them), would reach under it; never
// past kAboutInset from the box's right edge.
constexpr Box AboutOkBeside(int linesRight)
{
    Box ok = kAboutOk;
    const int gap = 4;
    const int last = kAboutClient.width - kAboutInset - ok.width;
    if (linesRight + gap > ok.x)
        ok.x = linesRight + gap < last ? linesRight + gap : last;
    return ok;
}

}  // namespace offtide::layout
