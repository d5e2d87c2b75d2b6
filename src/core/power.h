// What the countdown asks of the operating system at expiry. The core only
// names the request; each front end carries it out and says how it went.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace offtide {

// Order and meaning follow the four radio buttons of the set-time dialog.
enum class PowerAction { Shutdown = 0, Reboot = 1, PowerOff = 2, Logoff = 3 };

inline constexpr int kPowerActionCount = 4;

// The command-line keyword for an action, and back. Matching is exact and
// case-sensitive: "Shut" or "shut " are no keyword.
std::string_view KeywordOf(PowerAction action);
std::optional<PowerAction> ActionForKeyword(std::string_view word);

// The flag ExitWindowsEx takes for an action (EWX_SHUTDOWN, EWX_REBOOT,
// EWX_POWEROFF, EWX_LOGOFF). Kept here as data so both builds agree on it.
std::uint32_t ExitWindowsFlag(PowerAction action);

// "shut down", "restart", ... as used in the failure message.
std::string_view VerbOf(PowerAction action);

struct PowerResult {
    bool ok = true;
    std::string reason;  // the system's own words when !ok

    static PowerResult Success() { return {}; }
    static PowerResult Failure(std::string why) { return {false, std::move(why)}; }
};

// "Could not restart: <reason>", shown to the user when a request fails.
std::string FailureMessage(PowerAction action, std::string_view reason);

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks once, never forced; returns how the system answered.
    virtual PowerResult PowerRequest(PowerAction action) = 0;
};

}  // namespace offtide
