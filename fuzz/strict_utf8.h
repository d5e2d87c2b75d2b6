// The fuzz targets read the core's output with a decoder of their own, so
// that a fault in the core's reader cannot hide the same fault in what it
// wrote.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// The code points of s; aborts on anything but valid UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included).
inline std::vector<std::int32_t> StrictDecode(const std::string& s)
{
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < s.size();) {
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
        static constexpr std::int32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            std::abort();
        out.push_back(cp);
        i += std::size_t(n);
    }
    return out;
}

inline bool IsControl(std::int32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

inline bool IsBidiControl(std::int32_t cp)
{
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
           cp == 0x200F || cp == 0x061C;
}

}  // namespace fuzz
