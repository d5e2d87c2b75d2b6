// Whatever bytes an argument holds, what reaches the terminal has no control
// character, no bidirectional control, valid UTF-8 only, and at most the
// allowed number of characters (plus the "…" that says it was cut).
#include "messages.h"
#include "strict_utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kMax = 40;
    const auto shown = fuzz::StrictDecode(offtide::TerminalSafe(text, kMax));
    for (const std::int32_t cp : shown)
        if (fuzz::IsControl(cp) || fuzz::IsBidiControl(cp))
            std::abort();
    if (shown.size() > kMax + 1)
        std::abort();
    return 0;
}
