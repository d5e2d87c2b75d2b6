// What the main window has to change to show the countdown as it is now:
// its tick timer, its two displays, its words, its place above other
// windows and its menu. Both front ends ask after every event that may
// have changed the countdown and only carry the answer out.
#pragma once

#include "countdown.h"
#include "window_words.h"

#include <cstdint>
#include <optional>
#include <string>

namespace offtide {

// The menu's pause and "15 more minutes" items.
struct MenuState {
    bool pauseEnabled = false;
    bool pauseChecked = false;
    bool snoozeEnabled = false;
};
MenuState MenuOf(const Countdown& countdown);

enum class TimerChange {
    Keep,   // as it is: running on in its rhythm, or stopped
    Start,  // (re)start it for a fresh second
    Stop,
};

struct WindowChanges {
    TimerChange timer = TimerChange::Keep;
    // The displays whose digits changed, to be drawn again.
    bool clockDigits = false;
    bool secondsDigits = false;
    // What the time left's words and the tooltip are made of changed: build
    // them again.
    bool words = false;
    // On top of other windows for the last minute's warning; onTopChanged
    // when that has just begun or ended.
    bool onTop = false;
    bool onTopChanged = false;
    // To the front as the warning begins, restored if minimised, but never
    // made the active window: the user may be typing elsewhere, and keys
    // meant there must not be lost to the countdown.
    bool comeForward = false;
    MenuState menu;
};

// Remembers what one window was last told to show.
class WindowFollower {
public:
    // timerRunning: whether the window's tick timer runs now. The first
    // answer changes everything there is to change.
    WindowChanges Follow(const Countdown& countdown, bool timerRunning);

private:
    std::uint32_t timerPhase_ = 0;
    std::string clockDigits_;
    std::string secondsDigits_;
    std::optional<WordsSource> words_;
    bool onTop_ = false;
};

}  // namespace offtide
