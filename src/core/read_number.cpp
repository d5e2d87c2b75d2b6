#include "read_number.h"

#include <algorithm>
#include <limits>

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

std::int32_t ReadNumber(std::string_view text)
{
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
