// The program's own texts, shared so both programs say exactly the same.
// Their words are in the catalogues (po/*.po), one per language; here each
// has its name in the code. The blanks inside and around the captions are
// part of them.
#pragma once

#include "language.h"
#include "version.h"

#include <string>
#include <string_view>

namespace offtide {

// Not translated: names and addresses.
inline constexpr std::string_view kProgramTitle = "Offtide";
inline constexpr std::string_view kCaptionFace = "宋体";

inline constexpr Text kOkButtonCaption{TextId::OkButtonCaption};

// Main window.
inline constexpr Text kTimeLeftCaption{TextId::TimeLeftCaption};
inline constexpr Text kSetTimeItemCaption{TextId::SetTimeItemCaption};
inline constexpr Text kAboutItemCaption{TextId::AboutItemCaption};
inline constexpr Text kPauseItemCaption{TextId::PauseItemCaption};
// Also the notification's button; "{1}" is the minutes added (SnoozeCaption).
inline constexpr Text kSnoozeCaption{TextId::SnoozeCaption};
inline constexpr Text kExitItemCaption{TextId::ExitItemCaption};
// The notification icon's menu: the window forward.
inline constexpr Text kShowWindowItemCaption{TextId::ShowWindowItemCaption};

// Set-time dialog.
inline constexpr Text kSetTimeTitle{TextId::SetTimeTitle};
inline constexpr Text kOkCaption{TextId::OkCaption};
inline constexpr Text kCancelCaption{TextId::CancelCaption};
inline constexpr Text kWhenCaption{TextId::WhenCaption};
inline constexpr Text kHoursCaption{TextId::HoursCaption};
inline constexpr Text kMinutesCaption{TextId::MinutesCaption};
inline constexpr Text kWhatCaption{TextId::WhatCaption};
inline constexpr Text kHoursHint{TextId::HoursHint};
inline constexpr Text kMinutesHint{TextId::MinutesHint};
// The "什么时候" frame's rows: after a time, or a wait (its field's hint, and
// for the minutes their unit after the field).
inline constexpr Text kTimeRowCaption{TextId::TimeRowCaption};
inline constexpr Text kProgramRowCaption{TextId::ProgramRowCaption};
inline constexpr Text kQuietRowCaption{TextId::QuietRowCaption};
inline constexpr Text kAwayRowCaption{TextId::AwayRowCaption};
inline constexpr Text kWaitMinutesUnit{TextId::WaitMinutesUnit};
inline constexpr Text kProgramHint{TextId::ProgramHint};
// "{1}" is kMaxTriggerMinutes (WaitMinutesHintText).
inline constexpr Text kWaitMinutesHint{TextId::WaitMinutesHint};
// The radio buttons' captions are in the action table (actions.h).

// About box. Each line must fit the fixed 270-pixel box left of its OK
// button in the 12-pixel caption font; the copyright takes two lines.
inline constexpr Text kAboutTitle{TextId::AboutTitle};
inline constexpr Text kAboutCredit{TextId::AboutCredit};
inline constexpr Text kAboutCopyright{TextId::AboutCopyright};
inline constexpr Text kAboutLicence{TextId::AboutLicence};
inline constexpr Text kAboutWebLabel{TextId::AboutWebLabel};
inline constexpr Text kAboutMailLabel{TextId::AboutMailLabel};

// Main window: resting the pointer on it says where the commands are, and
// while counting down what happens when ("{1}", the action's end-time
// words from the action table) or that it is paused.
inline constexpr Text kMainWindowTooltip{TextId::MainWindowTooltip};
inline constexpr Text kTooltipWithState{TextId::TooltipWithState};
inline constexpr Text kTooltipPaused{TextId::TooltipPaused};
// When the action comes, for the action's "endsAt" sentence: "{1}" is the
// clock time, "{2}" the days until then.
inline constexpr Text kEndToday{TextId::EndToday};
inline constexpr Text kEndTomorrow{TextId::EndTomorrow};
inline constexpr Text kEndInDays{TextId::EndInDays};

// What a screen reader hears of the displays: "{1}" is the time in words.
inline constexpr Text kSpokenLeft{TextId::SpokenLeft};
inline constexpr Text kSpokenPaused{TextId::SpokenPaused};
inline constexpr Text kSpokenUnderAMinute{TextId::SpokenUnderAMinute};
// The last minute, in the action's "endsAt" sentence: "Restart in 1 minute".
inline constexpr Text kSpokenInOneMinute{TextId::SpokenInOneMinute};
inline constexpr Text kSpokenInUnderAMinute{TextId::SpokenInUnderAMinute};
inline constexpr Text kSpokenIdle{TextId::SpokenIdle};
inline constexpr Text kSpokenWaiting{TextId::SpokenWaiting};
inline constexpr Text kSpokenExpired{TextId::SpokenExpired};

// Spans of time: "{1}" is the number.
inline constexpr Text kOneHour{TextId::OneHour};
inline constexpr Text kHours{TextId::Hours};
inline constexpr Text kOneMinute{TextId::OneMinute};
inline constexpr Text kMinutes{TextId::Minutes};
inline constexpr Text kOneSecond{TextId::OneSecond};
inline constexpr Text kSeconds{TextId::Seconds};

// Messages; what they say of each action is in the action table.
inline constexpr Text kRangeMessage{TextId::RangeMessage};
// "{1}" is the action's verb, "{2}" the system's reason.
inline constexpr Text kFailureMessage{TextId::FailureMessage};
inline constexpr Text kFailureWithReason{TextId::FailureWithReason};
// "{1}" is the action's deed, "{2}" the lead time.
inline constexpr Text kWarningMessage{TextId::WarningMessage};
// The same, come later than its minute: "{1}" is the action's deed.
inline constexpr Text kWarningMessageSoon{TextId::WarningMessageSoon};
// Where the notification has no button of its own: "{1}" is the pause
// command's caption.
inline constexpr Text kWarningHowToStop{TextId::WarningHowToStop};
inline constexpr Text kWarningPauseButton{TextId::WarningPauseButton};
inline constexpr Text kWarningShowButton{TextId::WarningShowButton};

// Why a command line was not used (Linux: one line on standard error;
// Windows: a message box).
inline constexpr Text kWrongCountOne{TextId::WrongCountOne};
inline constexpr Text kWrongCountMany{TextId::WrongCountMany};  // "{1}" arguments
inline constexpr Text kUnknownAction{TextId::UnknownAction};    // "{1}" is the keyword
inline constexpr Text kBadClockTime{TextId::BadClockTime};      // "{1}" is the clock time
// A second start whose running Offtide did not take its command line.
inline constexpr Text kInstanceNoAnswerMessage{TextId::InstanceNoAnswerMessage};
// The session bus did not answer the claim in time: this start runs alone.
inline constexpr Text kInstanceBusSilentMessage{TextId::InstanceBusSilentMessage};
// The session bus's name is another user's: this start runs alone.
inline constexpr Text kInstanceOtherUserMessage{TextId::InstanceOtherUserMessage};
inline constexpr Text kNoDisplayMessage{TextId::NoDisplayMessage};
inline constexpr Text kDisplayGoneMessage{TextId::DisplayGoneMessage};
// No sleep block could be taken (Linux, standard error): the error follows.
inline constexpr Text kSleepBlockFailed{TextId::SleepBlockFailed};

// The waits other than a time. Why one was not taken, for a terminal line:
inline constexpr Text kUnknownTrigger{TextId::UnknownTrigger};          // "{1}" the word
inline constexpr Text kBadProcessNumber{TextId::BadProcessNumber};      // "{1}" as typed
inline constexpr Text kTriggerMinutesRange{TextId::TriggerMinutesRange};  // "{1}" word, "{2}" minutes
inline constexpr Text kNoProgramGiven{TextId::NoProgramGiven};
inline constexpr Text kNoSuchProcess{TextId::NoSuchProcess};            // "{1}" the number
inline constexpr Text kNoSuchProgram{TextId::NoSuchProgram};            // "{1}" the name
inline constexpr Text kCannotWatch{TextId::CannotWatch};                // "{1}" program, "{2}" reason
inline constexpr Text kNoIdleService{TextId::NoIdleService};
// A wait that cannot be watched any more (a message box): "{1}" the reason.
inline constexpr Text kWaitFailed{TextId::WaitFailed};
// The wait in the action's "endsAt" sentence: "Restart when ffmpeg has
// ended", "Restart after 15 quiet minutes: 11 to go".
inline constexpr Text kWhenEnded{TextId::WhenEnded};
inline constexpr Text kWhenAllEnded{TextId::WhenAllEnded};
inline constexpr Text kWhenOthersEnded{TextId::WhenOthersEnded};
inline constexpr Text kAfterQuietOne{TextId::AfterQuietOne};
inline constexpr Text kAfterQuiet{TextId::AfterQuiet};
inline constexpr Text kAfterAwayOne{TextId::AfterAwayOne};
inline constexpr Text kAfterAway{TextId::AfterAway};
inline constexpr Text kToGo{TextId::ToGo};
inline constexpr Text kSpokenPausedWait{TextId::SpokenPausedWait};

// "offtide status" and "offtide cancel", for a terminal line.
inline constexpr Text kStatusLeft{TextId::StatusLeft};
inline constexpr Text kStatusPaused{TextId::StatusPaused};
inline constexpr Text kStatusIdle{TextId::StatusIdle};
inline constexpr Text kCancelled{TextId::Cancelled};
inline constexpr Text kNothingToCancel{TextId::NothingToCancel};
inline constexpr Text kNoOfftideRunning{TextId::NoOfftideRunning};

inline constexpr Text kUsageText{TextId::UsageText};

// The About box's copyright lines, with the years and the authors' name
// that the build writes once for every place that names them.
inline std::string AboutCopyrightText()
{
    return Format(kAboutCopyright, {kCopyrightYears, kAuthors});
}

}  // namespace offtide
