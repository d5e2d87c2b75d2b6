/*
 * Checks how SplitCommandLine breaks one line into arguments. A Case row pairs a line with the
 * arguments it must give and runs through SplitTest; two plain tests add UTF-8 text and wide
 * characters.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct Case {
    std::string line;
    Args expected;
};

// GoogleTest finds this to print a failing row. Without the cast to unsigned char, bytes from 0x80
// up would be negative where char is signed and turn into dots too.
void PrintTo(const Case& c, std::ostream* os)
{
    for (char ch : c.line)
        *os << (static_cast<unsigned char>(ch) < 32 ? '.' : ch);
}

class SplitTest : public testing::TestWithParam<Case> {};

TEST_P(SplitTest, Splits)
{
    EXPECT_EQ(offtide::SplitCommandLine(std::string_view(GetParam().line)), GetParam().expected)
        << '[' << GetParam().line << ']';
}

// Quotes vanish from the result but still make an argument: two empty pairs in a row give one
// empty string.
INSTANTIATE_TEST_SUITE_P(Cases, SplitTest, testing::Values(
    Case{"", {}},
    Case{"   \t ", {}},
    Case{"offtide.exe shut 1 30", {"offtide.exe", "shut", "1", "30"}},
    Case{"  a\t\tb\r\nc  ", {"a", "b", "c"}},
    Case{"a\x01" "b\x1f" "c\x20" "d", {"a", "b", "c", "d"}},  // every code up to 32 separates
    Case{"\"C:\\Program Files\\offtide.exe\" log 0 5", {"C:\\Program Files\\offtide.exe", "log", "0", "5"}},
    Case{"a\"b c\"d e", {"ab cd", "e"}},  // a quoted run joins its neighbours
    Case{"\"unterminated run", {"unterminated run"}},
    Case{"a \"\" b", {"a", "", "b"}},
    Case{"\"\"\"\"", {""}},
    Case{"x \"shut \" 1", {"x", "shut ", "1"}}));

TEST(SplitTest, Utf8BytesAreNotBlanks)
{
    // U+00A0 and CJK text are made of bytes >= 0x80; none of them splits.
    EXPECT_EQ(offtide::SplitCommandLine(std::string_view("p \xC2\xA0\xE5\x85\xB3 1")),
              (Args{"p", "\xC2\xA0\xE5\x85\xB3", "1"}));
}

TEST(SplitTest, WideCharacters)
{
    const auto args = offtide::SplitCommandLine<wchar_t>(L"\"C:\\a b\\offtide.exe\" reboot\t0 \u5173");
    EXPECT_EQ(args, (std::vector<std::wstring>{L"C:\\a b\\offtide.exe", L"reboot", L"0", L"\u5173"}));
}

}  // namespace
