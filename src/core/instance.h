// One Offtide per desktop session: what a start makes of its claim on the
// session's one instance, and what the running Offtide makes of a command
// line handed over to it. The front ends only find out what happened (the
// session bus's name, the session's mutex) and carry the answer back; what
// it means is decided here, the same for both.
#pragma once

#include "clock_time.h"
#include "command_line.h"
#include "countdown.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide {

enum class InstanceClaim {
    First,       // this start holds the name or mutex: run, and take later starts' lines
    Alone,       // no session bus, or no mutex could be made: nobody to ask, run
    HandedOver,  // the running Offtide took this start's command line and answered
    NoAnswer,    // held, but its owner did not take the command line (refused, hung, timed out)
    OtherUser,   // held by another user's process: nothing is handed to it, run
};

struct AfterClaim {
    bool run = false;          // go on to the countdown
    int exitStatus = 0;        // otherwise end the start with this status,
    std::string message;       // after saying this (nothing when empty; one terminal-safe line),
    bool isOutput = false;     // as what was asked for (standard output), not as an error
};

// The running Offtide's answer travels as one string: empty when the
// command line was used, kAnswerMark and the text for a question's answer
// (status, cancel), anything else the reason the line was not used.
inline constexpr char kAnswerMark = '=';

// Never two countdowns: a start that could not hand over to a running
// Offtide ends rather than count down beside it. A start that handed over
// ends too, with the running Offtide's answer (TakeHandedOver's): a
// command line it did not use fails the start with the reason, which the
// start shows itself, since it is the one its user is looking at. The
// answer comes from another process, so it is shown as TerminalSafe makes
// it, whoever sent it. A name held by another user runs this start alone,
// saying so (run, with a message). answer
// matters for HandedOver only, and message refers to it. A question
// (query) that nobody runs to answer fails the start, which then has no
// countdown of its own.
AfterClaim AfterInstanceClaim(InstanceClaim claim, std::string_view answer = {},
                              InstanceQuery query = InstanceQuery::None);

// A second start's command line as it is handed over: first its own
// language, so the running Offtide answers in the words this start's user
// reads, marked with kLanguageMark; then the arguments.
inline constexpr char kLanguageMark = '\x1f';
std::vector<std::string> HandOverRequest(const std::vector<std::string>& args, std::size_t language);

struct HandOverTaken {
    std::string answer;          // for the start that handed the line over
    bool bringForward = false;   // a line used or bare brings the window forward
};

// The first start's own command line, read on clock and begun with
// (Countdown::Begin). said hears, once, why it was not used: its
// diagnostic, or why its wait could not begin or its sleep cannot be done;
// empty when there is nothing to say. A sleep is said of once the system
// has answered. The words come for the window, and again in terminalLanguage
// for the terminal (the same words where none is named).
void BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                          std::function<void(std::string why, std::string onTerminal)> said,
                          std::size_t terminalLanguage = kLanguageCount);
// The same, for what is said at once (Countdown::Begin's at-once form);
// the same words go to onTerminal too, in its language.
std::string BeginWithCommandLine(Countdown& countdown, const std::vector<std::string>& args, LocalClock* clock,
                                 WordsIn onTerminal = {});

// The running Offtide's side of a hand-over: a command line read on clock
// (ParseArguments) is applied to the countdown; one with a diagnostic
// leaves the countdown exactly as it was, the keyword's choice included,
// since the start that sent it fails. Returns the answer for the start:
// the diagnostic (or why its wait could not begin), empty when the line
// was used or bare. A question is answered, and "cancel" puts the
// countdown back to waiting for a command; neither brings the window
// forward. A sleep the system cannot do is refused in its words and
// leaves the countdown as it was; taken runs once the system has answered.
// The answer is in the language the request names (HandOverRequest), else
// the running one's; the countdown and its windows keep the running one's.
void TakeHandedOver(Countdown& countdown, const std::vector<std::string>& request, LocalClock* clock,
                    std::function<void(HandOverTaken)> taken);
// The same, for an answer given at once.
HandOverTaken TakeHandedOver(Countdown& countdown, const std::vector<std::string>& request, LocalClock* clock);

}  // namespace offtide
