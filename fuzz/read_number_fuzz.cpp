// Any text must read as some number without undefined behaviour, and agree
// with a slow reference that works on unbounded magnitudes.
#include "read_number.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::int64_t Clamp(long double v)
{
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    return v < lo ? lo : v > hi ? hi : static_cast<std::int64_t>(v);
}

std::int64_t Reference(std::string_view t)
{
    std::size_t i = t.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return 0;
    long double v = 0;
    if (t[i] == '$') {
        for (++i; i < t.size(); ++i) {
            const char c = t[i];
            int d = (c >= '0' && c <= '9') ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0)
                break;
            v = std::min(v * 16 + d, 1e12L);
        }
        return Clamp(v);
    }
    bool neg = false;
    if (t[i] == '-' || t[i] == '+')
        neg = t[i++] == '-';
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        v = std::min(v * 10 + (t[i] - '0'), 1e12L);
    return Clamp(i == t.size() && neg ? -v : v);
}

// The text with each full-width form (U+FF01 to U+FF5E, and the
// ideographic space) put back as the ASCII it stands for, found by
// comparing with each form's UTF-8.
std::string Halfwidth(std::string_view t)
{
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
        if (t.substr(i, 3) == "\xE3\x80\x80") {
            out += ' ';
            i += 3;
            continue;
        }
        bool replaced = false;
        for (char c = '!'; c <= '~' && !replaced && t[i] == '\xEF'; ++c) {
            const std::uint32_t cp = 0xFF01 + std::uint32_t(c - '!');
            const char utf8[3] = {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
            if (t.substr(i, 3) == std::string_view(utf8, 3)) {
                out += c;
                i += 3;
                replaced = true;
            }
        }
        if (!replaced)
            out += t[i++];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (offtide::ReadNumber(text) != Reference(Halfwidth(text)))
        std::abort();
    return 0;
}
