#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace offtide {

// The one text-to-number rule for every input; it never fails. Leading
// spaces (not tabs) are skipped; "$" reads hexadecimal digits; otherwise an
// optional sign and decimal digits. The sign counts only when the digits run
// to the end of the text ("-5" is -5, "-5 " is 5, "2x" is 2, "x7" is 0).
// Values beyond the 32-bit range saturate at the bound instead of wrapping.
// Full-width forms ("１５", "＄１Ｆ", "－５", the ideographic space) read as
// the ASCII they stand for.
std::int32_t ReadNumber(std::string_view text);

// text with the full-width forms of "!" to "~" and the ideographic space
// as the ASCII they stand for ("７：３０" is "7:30"), everything else as it is.
std::string AsciiForms(std::string_view text);

}  // namespace offtide
