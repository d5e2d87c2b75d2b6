// Whom the ports ask on the buses: each desktop's own services on the
// session bus (its session manager's end-session calls, its inhibit call),
// and systemd-logind on the system bus.
#pragma once

#include "actions.h"
#include "table_check.h"

#include <QString>

#include <array>
#include <cstddef>
#include <string_view>

namespace offtide::qt {

// A method and its arguments as D-Bus types them: one signature letter per
// value, "i" int32, "u" uint32, "b" boolean.
struct Method {
    std::string_view name;
    std::string_view signature;
    std::array<int, 3> values;
};
constexpr bool Filled(const Method& method)
{
    return !method.name.empty() && method.signature.size() <= method.values.size();
}

// The actions that end the session or the machine, which come first in
// PowerAction. A session manager has no sleep: the sleeps are logind's on
// every desktop.
constexpr std::size_t EndingActions()
{
    std::size_t count = 0;
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        if (facts.afterwards != offtide::Afterwards::Ends)
            break;
        ++count;
    }
    return count;
}
inline constexpr std::size_t kEndingActions = EndingActions();
constexpr bool EndingActionsFirst()
{
    for (const offtide::ActionFacts& facts : offtide::kActions) {
        if ((static_cast<std::size_t>(facts.action) < kEndingActions) != (facts.afterwards == offtide::Afterwards::Ends))
            return false;
    }
    return true;
}
static_assert(EndingActionsFirst(), "the actions that end come first in PowerAction");

// What a session manager is asked for one action: a method, and one to try
// only when the service does not know the first (none when its name is
// empty). Each ends the session the way the desktop's own menu does,
// without a confirmation dialog.
struct EndSessionCall {
    PowerAction action;
    Method method;
    Method fallback;
};

// How a desktop takes a sleep block of its own, given back by the cookie
// its Inhibit answers with. GNOME's session manager: Inhibit(app_id,
// toplevel_xid, reason, flags); org.freedesktop.PowerManagement:
// Inhibit(application, reason).
enum class InhibitCall { None, Session, PowerManagement };

// One desktop service on the session bus: what it owns there and where its
// methods are. A session manager ends sessions (its calls in PowerAction
// order); a service with an inhibit call takes a sleep block of its own
// (sleep_block.h says why).
struct Desktop {
    std::string_view service, path, interface;
    // All empty where it ends no sessions.
    std::array<EndSessionCall, kEndingActions> endSession = {};
    InhibitCall inhibit = InhibitCall::None;
    std::string_view uninhibit = {};
};

constexpr bool EndsSessions(const Desktop& desktop)
{
    return Filled(desktop.endSession[0].method);
}

// KDE's logout(confirm, type, mode): confirm 0 = no dialog; type 0 = log
// out, 1 = reboot, 2 = halt; mode 1 = "try now", which never ends other
// users' sessions.
inline constexpr Method kKdeHalt{"logout", "iii", {0, 2, 1}};
inline constexpr Method kPlasmaHalt{"logoutAndShutdown", "", {}};
// Xfce: allow_save = true; Logout(show_dialog = false, allow_save = true).
inline constexpr Method kXfceHalt{"Shutdown", "b", {1}};
// gnome-session only knows Shutdown/Reboot; MATE's Shutdown is a dialog
// and its RequestShutdown/RequestReboot are not, so those come first.
// Logout(1): no confirmation, inhibitors still honoured.
inline constexpr Method kRequestHalt{"RequestShutdown", "", {}};
inline constexpr Method kRequestReboot{"RequestReboot", "", {}};
inline constexpr Method kGnomeLogout{"Logout", "u", {1}};

// The power port asks the first session manager present on the session
// bus, in this order. Plasma 6 keeps org.kde.ksmserver without logout(), so
// org.kde.Shutdown comes first. Cinnamon before the GNOME-compatible name,
// which it may serve too. The sleep block asks every one present that takes
// inhibitors.
inline constexpr std::array<Desktop, 6> kDesktops{{
    {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown",
     {{{PowerAction::Shutdown, kPlasmaHalt, {}},
       {PowerAction::Reboot, {"logoutAndReboot", "", {}}, {}},
       {PowerAction::PowerOff, kPlasmaHalt, {}},
       {PowerAction::Logoff, {"logout", "", {}}, {}}}}},
    {"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface",
     {{{PowerAction::Shutdown, kKdeHalt, {}},
       {PowerAction::Reboot, {"logout", "iii", {0, 1, 1}}, {}},
       {PowerAction::PowerOff, kKdeHalt, {}},
       {PowerAction::Logoff, {"logout", "iii", {0, 0, 1}}, {}}}}},
    {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager",
     {{{PowerAction::Shutdown, kXfceHalt, {}},
       {PowerAction::Reboot, {"Restart", "b", {1}}, {}},
       {PowerAction::PowerOff, kXfceHalt, {}},
       {PowerAction::Logoff, {"Logout", "bb", {0, 1}}, {}}}}},
    {"org.cinnamon.SessionManager", "/org/cinnamon/SessionManager", "org.cinnamon.SessionManager",
     {{{PowerAction::Shutdown, kRequestHalt, {}},
       {PowerAction::Reboot, kRequestReboot, {}},
       {PowerAction::PowerOff, kRequestHalt, {}},
       {PowerAction::Logoff, kGnomeLogout, {}}}}},
    {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
     {{{PowerAction::Shutdown, kRequestHalt, {"Shutdown", "", {}}},
       {PowerAction::Reboot, kRequestReboot, {"Reboot", "", {}}},
       {PowerAction::PowerOff, kRequestHalt, {"Shutdown", "", {}}},
       {PowerAction::Logoff, kGnomeLogout, {}}}},
     InhibitCall::Session, "Uninhibit"},
    {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
     "org.freedesktop.PowerManagement.Inhibit", {}, InhibitCall::PowerManagement, "UnInhibit"},
}};

constexpr bool EveryDesktopComplete()
{
    for (const Desktop& desktop : kDesktops) {
        if (desktop.service.empty() || desktop.path.empty() || desktop.interface.empty())
            return false;
        if (EndsSessions(desktop) &&
            !offtide::CompleteTable(desktop.endSession, &EndSessionCall::action, &EndSessionCall::method))
            return false;
        for (const EndSessionCall& call : desktop.endSession) {
            if (!EndsSessions(desktop) && (Filled(call.method) || Filled(call.fallback)))
                return false;
        }
        if ((desktop.inhibit == InhibitCall::None) != desktop.uninhibit.empty())
            return false;
        if (!EndsSessions(desktop) && desktop.inhibit == InhibitCall::None)
            return false;
    }
    return true;
}
static_assert(EveryDesktopComplete(),
              "each desktop: one complete end-session call per action that ends, in its order, or none; "
              "an Uninhibit exactly where it has an Inhibit; and one of the two");

// systemd-logind on the system bus: its manager, and each login session's
// own object.
inline const QString kLogind = QStringLiteral("org.freedesktop.login1");
inline const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
inline const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");

}  // namespace offtide::qt
