// Every fact about each power action, one row per action in PowerAction
// order: what the command line calls it, what the set-time dialog shows
// for it, and what the program says about it. Adding an action is one row
// here, one in the layout's radio buttons (layout.h) and one in each front
// end's platform table.
#pragma once

#include "language.h"
#include "power.h"
#include "table_check.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace offtide {

// What the machine does after the request. Ending is for good; a sleep comes
// back to the same session, so the request's answer is the wake-up.
enum class Afterwards { Ends = 1, Wakes };

struct ActionFacts {
    PowerAction action;
    // On the command line; matched exactly and case-sensitively.
    std::string_view keyword;
    // The set-time dialog's radio button, its blanks part of it.
    Text radioCaption;
    // "Could not restart: …"
    Text failureVerb;
    // "Offtide will restart this computer in 1 minute."
    Text warningDeed;
    // What the system's list of sleep blockers shows.
    Text sleepBlockReason;
    // The window's tooltip while counting: "Restart at {1}", the end time.
    Text endsAt;
    Afterwards afterwards;
    // A sleep the system says it cannot do fails with this reason, before
    // it is asked for: "This computer cannot hibernate." Only for a Wakes row.
    Text unavailable = {};
};

// The words are the catalogues' (po/*.po), named here.
inline constexpr std::array<ActionFacts, kPowerActionCount> kActions{{
    {PowerAction::Shutdown, "shut", {TextId::ShutdownRadio}, {TextId::ShutdownVerb},
     {TextId::ShutdownDeed}, {TextId::ShutdownSleepBlock}, {TextId::ShutdownAt}, Afterwards::Ends},
    {PowerAction::Reboot, "reboot", {TextId::RebootRadio}, {TextId::RebootVerb},
     {TextId::RebootDeed}, {TextId::RebootSleepBlock}, {TextId::RebootAt}, Afterwards::Ends},
    {PowerAction::PowerOff, "power", {TextId::PowerOffRadio}, {TextId::PowerOffVerb},
     {TextId::PowerOffDeed}, {TextId::PowerOffSleepBlock}, {TextId::PowerOffAt}, Afterwards::Ends},
    {PowerAction::Logoff, "log", {TextId::LogoffRadio}, {TextId::LogoffVerb},
     {TextId::LogoffDeed}, {TextId::LogoffSleepBlock}, {TextId::LogoffAt}, Afterwards::Ends},
    {PowerAction::Sleep, "sleep", {TextId::SleepRadio}, {TextId::SleepVerb},
     {TextId::SleepDeed}, {TextId::SleepSleepBlock}, {TextId::SleepAt}, Afterwards::Wakes,
     {TextId::SleepUnavailable}},
    {PowerAction::Hibernate, "hibernate", {TextId::HibernateRadio}, {TextId::HibernateVerb},
     {TextId::HibernateDeed}, {TextId::HibernateSleepBlock}, {TextId::HibernateAt},
     Afterwards::Wakes, {TextId::HibernateUnavailable}},
}};
static_assert(CompleteTable(kActions, &ActionFacts::action, &ActionFacts::keyword, &ActionFacts::radioCaption,
                            &ActionFacts::failureVerb, &ActionFacts::warningDeed, &ActionFacts::sleepBlockReason,
                            &ActionFacts::endsAt, &ActionFacts::afterwards),
              "one complete row per PowerAction, in its order");

constexpr bool SleepsSayWhyNot()
{
    for (const ActionFacts& facts : kActions)
        if ((facts.afterwards == Afterwards::Wakes) != Filled(facts.unavailable))
            return false;
    return true;
}
static_assert(SleepsSayWhyNot(), "a reason it cannot be done for each sleep, and only for them");

constexpr const ActionFacts& Facts(PowerAction action)
{
    return kActions[static_cast<std::size_t>(action)];
}

// The command-line keyword for an action. Matching is exact and
// case-sensitive: "Shut" or "shut " are no keyword.
constexpr std::optional<PowerAction> ActionForKeyword(std::string_view word)
{
    for (const ActionFacts& facts : kActions)
        if (facts.keyword == word)
            return facts.action;
    return std::nullopt;
}

}  // namespace offtide
