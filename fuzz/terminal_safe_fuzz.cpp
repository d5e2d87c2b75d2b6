// Whatever bytes an argument holds, what reaches the terminal has no control
// character, no bidirectional override, valid UTF-8 only, and at most the
// allowed number of characters (plus the "…" that says it was cut).
#include "messages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Decodes strictly; aborts on anything a terminal should not get.
std::size_t CheckedLength(const std::string& s)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const int n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                                     : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + std::size_t(n) > s.size())
            std::abort();
        std::int32_t cp = n == 1 ? lead : lead & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80)
                std::abort();
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
            (cp >= 0x2066 && cp <= 0x2069) || (cp >= 0xD800 && cp <= 0xDFFF))
            std::abort();
        i += std::size_t(n);
    }
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kMax = 40;
    if (CheckedLength(offtide::TerminalSafe(text, kMax)) > kMax + 1)
        std::abort();
    return 0;
}
