// The program as a whole: the countdown and the three windows, created in
// their fixed order (main window first, its FormCreate inside), and the one
// message loop. The UI test builds the same object with fakes.
#pragma once

#include "countdown.h"
#include "desktop_win32.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "message_window.h"

#include <optional>
#include <string>
#include <vector>

namespace offtide::win32 {

class Application {
public:
    // sleep and notify may be null: then the countdown runs without a sleep
    // block, and the last minute without a balloon.
    Application(PowerControl& power, MessageSink& messages, SleepBlock* sleep = nullptr,
                NotifyCalls* notify = nullptr);
    ~Application();

    // Creates Form1 (running FormCreate with args), then Form2 and Form3,
    // both hidden. False when a window could not be made.
    bool Create(std::vector<std::string> args);
    // Shows the main window and runs the message loop until it is closed.
    int Run(int showCommand);

    Countdown& Model() { return countdown_; }
    TForm1& Form1() { return form1_; }
    TForm2& Form2() { return form2_; }
    TForm3& Form3() { return form3_; }

private:
    // Before the countdown, which withdraws the warning as it goes.
    std::optional<Win32Warning> warning_;
    Countdown countdown_;
    // Destroyed in reverse: the dialogs before the main window.
    TForm1 form1_;
    TForm2 form2_;
    TForm3 form3_;
    MessageSink& messages_;
};

// The controls' window classes, as the manifest's common controls make
// them; before any window with controls.
void InitControlClasses();

// The command line's arguments after the program's own path, as UTF-8,
// split by the program's own rule rather than CommandLineToArgvW's.
std::vector<std::string> ArgumentsOf(std::wstring_view commandLine);

}  // namespace offtide::win32
