// Every fact about each power action, one row per action in PowerAction
// order: what the command line calls it, what the set-time dialog shows
// for it and where, and what the program says about it. Adding an action is
// one row here and one in each front end's platform table.
#pragma once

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
    std::string_view radioCaption;
    layout::Box radio;
    // "Could not restart: …"
    std::string_view failureVerb;
    // "Offtide will restart this computer in 1 minute."
    std::string_view warningDeed;
    // What the system's list of sleep blockers shows.
    std::string_view sleepBlockReason;
};

inline constexpr std::array<ActionFacts, kPowerActionCount> kActions{{
    {PowerAction::Shutdown, "shut", "关机    ", {152, 32, 73, 17}, "shut down", "shut down this computer",
     "Counting down to shut down"},
    {PowerAction::Reboot, "reboot", "重新启动", {152, 56, 73, 17}, "restart", "restart this computer",
     "Counting down to restart"},
    {PowerAction::PowerOff, "power", "关闭电源", {152, 80, 73, 17}, "power off", "power off this computer",
     "Counting down to power off"},
    {PowerAction::Logoff, "log", "关闭网络", {152, 104, 73, 17}, "log off", "log you off",
     "Counting down to log off"},
}};
static_assert(CompleteTable(kActions, &ActionFacts::action, &ActionFacts::keyword, &ActionFacts::radioCaption,
                            &ActionFacts::radio, &ActionFacts::failureVerb, &ActionFacts::warningDeed,
                            &ActionFacts::sleepBlockReason),
              "one complete row per PowerAction, in its order");

constexpr const ActionFacts& Facts(PowerAction action)
{
    return kActions[static_cast<std::size_t>(action)];
}

}  // namespace offtide
