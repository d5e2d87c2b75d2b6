// The program's own texts, shared so both programs say exactly the same;
// the blanks inside and around the captions are part of them.
#pragma once

#include <string_view>

namespace offtide {

inline constexpr std::string_view kProgramTitle = "Offtide";
inline constexpr std::string_view kCaptionFace = "宋体";
inline constexpr std::string_view kOkButtonCaption = "OK";

// Main window.
inline constexpr std::string_view kTimeLeftCaption = "剩余时间 :";
inline constexpr std::string_view kSetTimeItemCaption = "设定   ";
inline constexpr std::string_view kAboutItemCaption = "关于 ";
inline constexpr std::string_view kPauseItemCaption = "暂停 ";
inline constexpr std::string_view kExitItemCaption = "退出";

// Set-time dialog.
inline constexpr std::string_view kSetTimeTitle = "设定   ";
inline constexpr std::string_view kOkCaption = "确定";
inline constexpr std::string_view kCancelCaption = "撤消";
inline constexpr std::string_view kWhenCaption = "什么时候";
inline constexpr std::string_view kHoursCaption = "   时:";
inline constexpr std::string_view kMinutesCaption = "    分:";
inline constexpr std::string_view kWhatCaption = "做什么";
inline constexpr std::string_view kHoursHint = "The number should be between 0 and 23.";
inline constexpr std::string_view kMinutesHint = "The number should be between 0 and 59.";
// The radio buttons' captions are in the action table (actions.h).

// About box. Each line must fit the fixed 270-pixel box left of its OK
// button in the 12-pixel caption font; the copyright takes two lines.
inline constexpr std::string_view kAboutTitle = "About";
inline constexpr std::string_view kAboutCredit = "(汉化: Offtide 开发者)";
inline constexpr std::string_view kAboutCopyright = "Copyright © 2026\nthe Offtide developers";
inline constexpr std::string_view kAboutWebLabel = "Web :";
inline constexpr std::string_view kAboutWeb = "example.org/offtide";
inline constexpr std::string_view kAboutMailLabel = "e-mail :";
inline constexpr std::string_view kAboutMail = "offtide@example.org";

// Main window: resting the pointer on it says where the commands are.
inline constexpr std::string_view kMainWindowTooltip = "Right-click for the menu";

// What a screen reader hears of the displays: "{}" is the time in words.
inline constexpr std::string_view kSpokenLeft = "{} left";
inline constexpr std::string_view kSpokenPaused = "Paused, {} left";
inline constexpr std::string_view kSpokenOneHour = "1 hour";
inline constexpr std::string_view kSpokenHours = "{} hours";
inline constexpr std::string_view kSpokenOneMinute = "1 minute";
inline constexpr std::string_view kSpokenMinutes = "{} minutes";
inline constexpr std::string_view kSpokenUnderAMinute = "less than a minute";
inline constexpr std::string_view kSpokenIdle = "No countdown set";
inline constexpr std::string_view kSpokenWaiting = "Waiting for the system";
inline constexpr std::string_view kSpokenExpired = "Time is up";

// Messages; what they say of each action is in the action table.
inline constexpr std::string_view kRangeMessage = "The time should be between 0:01 and 99:59.";
inline constexpr std::string_view kFailurePrefix = "Could not ";
// "Offtide will " + the action's deed + " in " + the lead time + ".".
inline constexpr std::string_view kWarningPrefix = "Offtide will ";
// Where the notification has no button of its own.
// ... followed by the pause command's caption in quotes and a full stop.
inline constexpr std::string_view kWarningHowToStop = "To stop it, right-click the Offtide window and choose ";
inline constexpr std::string_view kWarningPauseButton = "Pause";

// Why a command line was not used (Linux: one line on standard error;
// Windows: a message box).
inline constexpr std::string_view kWrongCountMessage = "expected an action, hours and minutes, got ";
inline constexpr std::string_view kUnknownActionMessage = "unknown action \"";
inline constexpr std::string_view kUnknownActionHint = "\": use shut, reboot, power or log";
// A second start whose running Offtide did not take its command line.
inline constexpr std::string_view kInstanceNoAnswerMessage = "another Offtide is running but did not answer";
// The session bus did not answer the claim in time: this start runs alone.
inline constexpr std::string_view kInstanceBusSilentMessage =
    "the session bus does not answer: running without looking for another Offtide";
inline constexpr std::string_view kNoDisplayMessage =
    "cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)";

inline constexpr std::string_view kUsageText =
    "Usage: offtide [ACTION HOURS MINUTES]\n"
    "Counts down HOURS:MINUTES (0:01 to 99:59), then asks the system to act once.\n"
    "ACTION is one of:\n"
    "  shut     shut down\n"
    "  reboot   restart\n"
    "  power    shut down and power off\n"
    "  log      log off\n"
    "Without arguments the countdown is set from the window's menu.\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n";

}  // namespace offtide
