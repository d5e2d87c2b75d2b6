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
};

// The words are the catalogues' (po/*.po), named here.
inline constexpr std::array<ActionFacts, kPowerActionCount> kActions{{
    {PowerAction::Shutdown, "shut", {TextId::ShutdownRadio}, {152, 32, 73, 17}, {TextId::ShutdownVerb},
     {TextId::ShutdownDeed}, {TextId::ShutdownSleepBlock},
     {TextId::ShutdownAt}},
    {PowerAction::Reboot, "reboot", {TextId::RebootRadio}, {152, 56, 73, 17}, {TextId::RebootVerb},
     {TextId::RebootDeed}, {TextId::RebootSleepBlock},
     {TextId::RebootAt}},
    {PowerAction::PowerOff, "power", {TextId::PowerOffRadio}, {152, 80, 73, 17}, {TextId::PowerOffVerb},
     {TextId::PowerOffDeed}, {TextId::PowerOffSleepBlock},
     {TextId::PowerOffAt}},
    {PowerAction::Logoff, "log", {TextId::LogoffRadio}, {152, 104, 73, 17}, {TextId::LogoffVerb},
     {TextId::LogoffDeed}, {TextId::LogoffSleepBlock},
     {TextId::LogoffAt}},
}};
static_assert(CompleteTable(kActions, &ActionFacts::action, &ActionFacts::keyword, &ActionFacts::radioCaption,
                            &ActionFacts::radio, &ActionFacts::failureVerb, &ActionFacts::warningDeed,
                            &ActionFacts::sleepBlockReason, &ActionFacts::endsAt),
              "one complete row per PowerAction, in its order");

constexpr const ActionFacts& Facts(PowerAction action)
{
    return kActions[static_cast<std::size_t>(action)];
}

}  // namespace offtide
