// The program as a whole: the countdown and the three windows (the main
// window first, the countdown begun inside it; the dialogs when first shown),
// and the one message loop. The UI test builds the same object with fakes.
#pragma once

#include "accessible_names.h"
#include "countdown.h"
#include "ports/warning.h"
#include "triggers.h"
#include "main_window.h"
#include "set_time_dialog.h"
#include "about_box.h"
#include "message_window.h"

#include <optional>
#include <string>
#include <vector>

namespace offtide::win32 {

class Application {
public:
    // sleep and notify may be null: then the countdown runs without a sleep
    // block, and the last minute without a balloon. The waits are seen with
    // the triggers' ports, which outlive this; a wait whose port is missing
    // is refused. names, if given, names the controls and menu items for a
    // screen reader, and outlives this.
    Application(PowerControl& power, MessageSink& messages, SleepBlock* sleep = nullptr,
                NotifyCalls* notify = nullptr, const TriggerPorts& triggers = {},
                AccessibleNames* names = nullptr);
    ~Application();

    // Creates the main window, starting the countdown with args; the two
    // dialogs come on first use. False when the window could not be made.
    bool Create(std::vector<std::string> args);
    // Shows the main window and runs the message loop until it is closed.
    int Run(int showCommand);

    Countdown& Model() { return countdown_; }
    MainWindow& Main() { return mainWindow_; }
    SetTimeDialog& TimeDialog() { return timeDialog_; }
    AboutBox& About() { return aboutBox_; }

private:
    // Before the countdown, which withdraws the warning as it goes.
    std::optional<Win32Warning> warning_;
    Countdown countdown_;
    // Destroyed in reverse: the dialogs before the main window.
    MainWindow mainWindow_;
    SetTimeDialog timeDialog_;
    AboutBox aboutBox_;
    MessageSink& messages_;
};

// The controls' window classes, as the manifest's common controls make
// them; before any window with controls.
void InitControlClasses();

// The command line's arguments after the program's own path, as UTF-8,
// split by the program's own rule rather than CommandLineToArgvW's.
std::vector<std::string> ArgumentsOf(std::wstring_view commandLine);

}  // namespace offtide::win32
