#include "read_number.h"

#include "utf8.h"

#include <algorithm>
#include <limits>
#include <string>

namespace offtide {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinMagnitude = kMax + 1;  // |INT32_MIN|

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

// An input method in full-width mode types "１５" for 15, and "＄", "－"
// and the ideographic space likewise: read as the ASCII they stand for, a
// number typed that way would otherwise read as 0 without a word.
std::string AsciiForms(std::string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::int32_t cp = NextCodePoint(text, i);
        if (cp == 0x3000)
            ascii += ' ';
        else if (cp >= 0xFF01 && cp <= 0xFF5E)  // the full-width forms of "!" to "~"
            ascii += static_cast<char>(cp - 0xFF01 + '!');
        else
            ascii.append(text.substr(start, i - start));
    }
    return ascii;
}

std::int32_t ReadNumber(std::string_view original)
{
    const std::string ascii = AsciiForms(original);
    const std::string_view text = ascii;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    // The magnitude is kept in 64 bits and capped just past the 32-bit range,
    // so a long run of digits cannot overflow and still saturates.
    std::int64_t value = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        for (int d; i < text.size() && (d = HexDigit(text[i])) >= 0; ++i)
            value = std::min(value * 16 + d, kMinMagnitude);
        return static_cast<std::int32_t>(std::min(value, kMax));
    }

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kMinMagnitude);

    if (i == text.size() && negative)
        return static_cast<std::int32_t>(-value);  // -2^31 fits exactly
    return static_cast<std::int32_t>(std::min(value, kMax));
}

}  // namespace offtide
