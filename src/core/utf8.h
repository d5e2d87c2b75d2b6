// Reading UTF-8 a character at a time, for the rules that look at what
// outside text holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace offtide {

// The next UTF-8 character at text[i]: its code point, or -1 for a
// malformed sequence (then one byte is consumed). Advances i.
std::int32_t NextCodePoint(std::string_view text, std::size_t& i);

}  // namespace offtide
