// Every fact about each power action, one row per action in PowerAction
// order: what the command line calls it, what the set-time dialog shows
// for it and where, and what the program says about it. Adding an action is
// one row here and one in each front end's platform table.
#pragma once

#include "language.h"
#include "layout.h"
#include "power.h"
#include "table_check.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace offtide {

// What the machine does after the request. Ending is for good; a sleep comes
// back to the same session, so the request's answer is the wake-up.
enum class Afterwards { Ends = 1, Wakes };

struct ActionFacts {
    PowerAction action;
    // On the command line; matched exactly and case-sensitively.
    std::string_view keyword;
    // The set-time dialog's radio button, its blanks part of it, and its
    // place in the dialog.
    Text radioCaption;
    layout::Box radio;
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
    {PowerAction::Shutdown, "shut", {TextId::ShutdownRadio}, {152, 32, 73, 17}, {TextId::ShutdownVerb},
     {TextId::ShutdownDeed}, {TextId::ShutdownSleepBlock}, {TextId::ShutdownAt}, Afterwards::Ends},
    {PowerAction::Reboot, "reboot", {TextId::RebootRadio}, {152, 56, 73, 17}, {TextId::RebootVerb},
     {TextId::RebootDeed}, {TextId::RebootSleepBlock}, {TextId::RebootAt}, Afterwards::Ends},
    {PowerAction::PowerOff, "power", {TextId::PowerOffRadio}, {152, 80, 73, 17}, {TextId::PowerOffVerb},
     {TextId::PowerOffDeed}, {TextId::PowerOffSleepBlock}, {TextId::PowerOffAt}, Afterwards::Ends},
    {PowerAction::Logoff, "log", {TextId::LogoffRadio}, {152, 104, 73, 17}, {TextId::LogoffVerb},
     {TextId::LogoffDeed}, {TextId::LogoffSleepBlock}, {TextId::LogoffAt}, Afterwards::Ends},
    {PowerAction::Sleep, "sleep", {TextId::SleepRadio}, {152, 128, 73, 17}, {TextId::SleepVerb},
     {TextId::SleepDeed}, {TextId::SleepSleepBlock}, {TextId::SleepAt}, Afterwards::Wakes,
     {TextId::SleepUnavailable}},
    {PowerAction::Hibernate, "hibernate", {TextId::HibernateRadio}, {152, 152, 73, 17}, {TextId::HibernateVerb},
     {TextId::HibernateDeed}, {TextId::HibernateSleepBlock}, {TextId::HibernateAt},
     Afterwards::Wakes, {TextId::HibernateUnavailable}},
}};
static_assert(CompleteTable(kActions, &ActionFacts::action, &ActionFacts::keyword, &ActionFacts::radioCaption,
                            &ActionFacts::radio, &ActionFacts::failureVerb, &ActionFacts::warningDeed,
                            &ActionFacts::sleepBlockReason, &ActionFacts::endsAt, &ActionFacts::afterwards),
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

namespace layout {

// The set-time dialog grows with the action table: the "做什么" frame ends
// this far below the last radio button, the dialog this far below the frame.
inline constexpr int kWhatFrameBelowRadios = 16;
inline constexpr int kSetTimeBelowFrames = 9;

constexpr Box WhatFrameAround(const Box& lastRadio)
{
    constexpr int kTop = 8;
    return {136, kTop, 105, lastRadio.y + lastRadio.height + kWhatFrameBelowRadios - kTop};
}
inline constexpr Box kWhatFrame = WhatFrameAround(kActions.back().radio);
inline constexpr Size kSetTimeClient{249, kWhatFrame.y + kWhatFrame.height + kSetTimeBelowFrames};

}  // namespace layout

}  // namespace offtide
